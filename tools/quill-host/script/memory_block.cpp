// memory_block.cpp: the host's MemoryBlock class, as scripts use it: New MemoryBlock(size),
// Size, and the typed accessors at a byte offset (Byte / UInt8Value, Int32Value, Int64Value,
// DoubleValue, StringValue), read and assigned. The bytes belong to the host's block; the
// script reaches them through REALMemoryBlockGetPtr and REALMemoryBlockGetSize, as the plugin
// does.
#include <cstring>

#include "script/interp.h"
#include "xhost/host.h"
#include "xhost/memory_block.h"

namespace qh::script {
namespace {

using GetPtr = void *(*)(REALobject);
using GetSize = RBInteger (*)(REALobject);

// One typed view of the bytes in a block. A width of 0 means the length is not fixed and comes
// from the script as a second argument; base is the type values are converted to and from.
struct Accessor {
  const char *name;
  size_t width;
  Base base;
};
constexpr Accessor kAccessors[] = {
    {"Byte", 1, Base::UInt8},           {"UInt8Value", 1, Base::UInt8},
    {"Int8Value", 1, Base::Int8},       {"Int16Value", 2, Base::Int16},
    {"UInt16Value", 2, Base::UInt16},   {"Int32Value", 4, Base::Int32},
    {"UInt32Value", 4, Base::UInt32},   {"Int64Value", 8, Base::Integer},
    {"SingleValue", 4, Base::Single},   {"DoubleValue", 8, Base::Double},
    {"BooleanValue", 1, Base::Boolean}, {"StringValue", 0, Base::String},
};

// Names match without regard to case. Null means the name is no accessor, which memoryBlockMember
// reports as false.
const Accessor *accessor(const std::string &name) {
  for (const Accessor &a : kAccessors)
    if (equalsNoCase(a.name, name)) return &a;
  return nullptr;
}

}  // namespace

bool Interpreter::isMemoryBlock(const Value &v) const {
  // The class has to be known to the catalog before isA is asked about it.
  return v.kind == Kind::Object && catalog_.findClass("MemoryBlock") &&
         Catalog::isA(v.objectPtr(), "MemoryBlock");
}

Value Interpreter::newMemoryBlock(std::vector<Arg> &args, Pos pos) {
  if (args.size() > 1) throw SyntaxError(pos, "New MemoryBlock takes a size");
  int64_t size = args.empty() ? 0 : integerArg(args, 0, pos, "MemoryBlock");
  // Checked before the cast to size_t, which would turn -1 into an enormous size.
  if (size < 0) raiseHost("OutOfBoundsException", "a MemoryBlock size is not negative");
  // The new block starts as zero bytes. Without an argument it has size 0.
  return Value::object(xhost::newMemoryBlock(std::string(static_cast<size_t>(size), '\0')));
}

// Reads (value == nullptr) or writes one accessor of a block; false for no such member.
bool Interpreter::memoryBlockMember(const Value &block, const std::string &name,
                                    std::vector<Arg> &args, const Value *value, Pos pos,
                                    Value &out) {
  // Looked up on the first call and kept for later ones.
  static auto getPtr = reinterpret_cast<GetPtr>(xhost::Host::resolve("memoryBlockGetPtr"));
  static auto getSize = reinterpret_cast<GetSize>(xhost::Host::resolve("memoryBlockGetSize"));
  int64_t size = getSize ? getSize(block.objectPtr()) : 0;
  // Size is handled ahead of the table because it takes no offset and cannot be assigned.
  if (equalsNoCase(name, "Size")) {
    if (value) throw SyntaxError(pos, "the Size of a MemoryBlock is fixed in scripts");
    out = Value::integer(size);
    return true;
  }
  const Accessor *a = accessor(name);
  if (!a) return false;
  // The value of an assignment arrives in value, not in args, so reading and writing need the same
  // number of arguments.
  size_t wanted = a->width ? 1 : 2;
  if (args.size() != wanted)
    throw SyntaxError(pos, std::string(a->name) +
                               (a->width ? " takes an offset" : " takes an offset and a length"));
  int64_t offset = integerArg(args, 0, pos, a->name);
  int64_t width = a->width ? static_cast<int64_t>(a->width) : integerArg(args, 1, pos, a->name);
  // Compared without forming offset + width, which can pass the largest Integer.
  if (offset < 0 || width < 0 || offset > size || width > size - offset)
    raiseHost("OutOfBoundsException", std::string(a->name) + ": " + std::to_string(width) +
                                          " bytes at " + std::to_string(offset) +
                                          " lie outside the block of " + std::to_string(size));
  char *bytes = static_cast<char *>(getPtr(block.objectPtr())) + offset;
  Type t = Type::of(a->base);
  if (a->base == Base::String) {
    if (value) {
      Value s = convert(*value, t, pos, a->name);
      std::string b = s.bytes();
      // The text must fill the given length exactly. It is neither cut nor padded, so a wrong
      // length raises before a byte is written.
      if (static_cast<int64_t>(b.size()) != width)
        raiseHost("OutOfBoundsException", "StringValue: the text has " + std::to_string(b.size()) +
                                              " bytes, not " + std::to_string(width));
      std::memcpy(bytes, b.data(), b.size());
    } else {
      // The block does not record what text its bytes are, so the String is marked as raw bytes
      // and a + with text in another encoding joins it raw.
      out = makeString(std::string(bytes, static_cast<size_t>(width)), xhost::kEncodingRawBytes);
    }
    return true;
  }
  CValue c;
  // Narrow accessors fill only part of c, so the rest must be zero before fromC reads it.
  std::memset(&c, 0, sizeof c);
  if (value) {
    c = toC(convert(*value, t, pos, a->name), t, pos);
    // The value is converted before anything is copied, so a conversion that throws leaves the
    // block unchanged. memcpy also works at offsets that are not aligned for the type.
    std::memcpy(bytes, &c, a->width);
  } else {
    std::memcpy(&c, bytes, a->width);
    out = fromC(c, t, false);
  }
  return true;
}

}  // namespace qh::script
