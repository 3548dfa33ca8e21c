// memory_blocks.cpp: the host class "MemoryBlock": a size and the bytes the block owns.
//
// The instance data (16 bytes, so that a plugin subclass's data comes after it) holds nothing
// the plugin reads: the bytes are kept beside the object, keyed by it, and dropped when the
// block dies (a freed block's address may be a new block's).
#include <unordered_map>

#include "internal.h"
#include "xhost/memory_block.h"

namespace xhost::detail {
namespace {

constexpr const char *kMemoryBlockClass = "MemoryBlock";

HostClass *gMemoryBlock = nullptr;

std::unordered_map<const void *, std::string> &blockBytes() {
  static auto *bytes = new std::unordered_map<const void *, std::string>;
  return *bytes;
}

// The bytes of a live block; null for a live object that is no block. Under the state lock.
std::string *bytesOfBlock(REALobject o, const char *what) {
  ObjRec &r = liveRecord(o, what);
  if (!gMemoryBlock || !r.cls->isKindOf(gMemoryBlock)) return nullptr;
  return &blockBytes()[o];
}

void finalizeBlock(REALobject o) {
  blockBytes().erase(o);
}

// Raises OutOfMemoryException with this message in the current call from the host.
void raiseOutOfMemory(const std::string &message) {
  REALobject e = impl_REALnewInstance("OutOfMemoryException");
  if (!e) return;
  REALstring text = buildString(message.data(), message.size(), kEncodingUTF8);
  impl_REALSetPropValueString(e, "Message", text);
  unlockString(text);
  raiseFromHostCode(e);
}

// "Constructor(bytes as Integer)": the block holds that many zero bytes (less the configured
// shortfall); a negative size or one above the configured limit raises OutOfMemoryException and
// leaves the block as it was.
void constructWithSize(REALobject self, RBInteger size) {
  int64_t limit, shortfall;
  {
    State &s = state();
    std::lock_guard guard(s.lock);
    limit = s.config.memoryBlockLimit;
    shortfall = s.config.memoryBlockShortfall;
  }
  if (size < 0 || size > limit)
    return raiseOutOfMemory("MemoryBlock: cannot allocate " + std::to_string(size) + " bytes");
  int64_t made = size - shortfall < 0 ? 0 : size - shortfall;
  State &s = state();
  std::lock_guard guard(s.lock);
  std::string *bytes = bytesOfBlock(self, "MemoryBlock.Constructor");
  if (!bytes) fatal("MemoryBlock.Constructor on a %s, which is no MemoryBlock", className(self));
  bytes->assign(static_cast<size_t>(made), '\0');
}

}  // namespace

void installMemoryBlockClass(State &s) {
  auto cls = std::make_unique<HostClass>();
  cls->name = kMemoryBlockClass;
  cls->kind = ClassKind::Builtin;
  cls->ownDataSize = 16;
  cls->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
  cls->finalize = &finalizeBlock;
  REALmethodDefinition constructor{};
  constructor.function = reinterpret_cast<void *>(&constructWithSize);
  constructor.declaration = "Constructor(bytes as Integer)";
  cls->builtinMethods = {constructor};
  gMemoryBlock = cls.get();
  s.byName.emplace(lowerCase(cls->name), cls.get());
  s.classes.push_back(std::move(cls));
}

// The block's bytes, valid until the block changes size or dies; null for nil or an object
// that is no block. A block of no bytes still answers a pointer.
void *impl_REALMemoryBlockGetPtr(REALobject block) {
  if (!block) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  std::string *bytes = bytesOfBlock(block, "REALMemoryBlockGetPtr");
  return bytes ? bytes->data() : nullptr;
}

// The block's size in bytes; 0 for nil or an object that is no block.
RBInteger impl_REALMemoryBlockGetSize(REALobject block) {
  if (!block) return 0;
  State &s = state();
  std::lock_guard guard(s.lock);
  std::string *bytes = bytesOfBlock(block, "REALMemoryBlockGetSize");
  return bytes ? static_cast<RBInteger>(bytes->size()) : 0;
}

}  // namespace xhost::detail

namespace xhost {

Object newMemoryBlock(std::string_view bytes) {
  Object block = Host::get().newObject("MemoryBlock");
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  *detail::bytesOfBlock(block.get(), "newMemoryBlock") = std::string(bytes);
  return block;
}

std::string memoryBlockBytes(const Object &block) {
  if (!block) throw CallError("memoryBlockBytes of nil");
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  std::string *bytes = detail::bytesOfBlock(block.get(), "memoryBlockBytes");
  if (!bytes)
    throw CallError("memoryBlockBytes of a " + block.className() + ", which is no MemoryBlock");
  return *bytes;
}

}  // namespace xhost
