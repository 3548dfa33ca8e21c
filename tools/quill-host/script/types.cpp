// types.cpp: type names and their binary types.
#include "script/types.h"

#include <array>
#include <cctype>
#include <iterator>

namespace qh::script {
namespace {

// Translates between declared type names, Base values and the binary types used at the plugin
// boundary, all from one table. typeFromName searches it by name, Type::name and abiOf by base.
// Several names may share a base, and the first row of that base then decides the name and binary
// type given back.
struct Row {
  const char *name;
  Base base;
  xhost::Abi abi;
};
constexpr Row kTypes[] = {
    {"Integer", Base::Integer, xhost::Abi::I64},
    {"Int64", Base::Integer, xhost::Abi::I64},
    {"Int32", Base::Int32, xhost::Abi::I32},
    {"Int16", Base::Int16, xhost::Abi::I16},
    {"Int8", Base::Int8, xhost::Abi::I8},
    {"UInteger", Base::UInt64, xhost::Abi::U64},
    {"UInt64", Base::UInt64, xhost::Abi::U64},
    {"UInt32", Base::UInt32, xhost::Abi::U32},
    {"UInt16", Base::UInt16, xhost::Abi::U16},
    {"UInt8", Base::UInt8, xhost::Abi::U8},
    {"Byte", Base::UInt8, xhost::Abi::U8},
    {"Double", Base::Double, xhost::Abi::F64},
    {"Single", Base::Single, xhost::Abi::F32},
    {"Boolean", Base::Boolean, xhost::Abi::U8},
    {"String", Base::String, xhost::Abi::String},
    {"Color", Base::Color, xhost::Abi::U32},
    {"Ptr", Base::Ptr, xhost::Abi::Ptr},
    {"Variant", Base::Variant, xhost::Abi::Object},
    {"TextEncoding", Base::TextEncoding, xhost::Abi::Object},
    {"Currency", Base::Currency, xhost::Abi::I64},
    {"Text", Base::Text, xhost::Abi::String},
};

}  // namespace

Type typeFromName(std::string_view name, bool array) {
  // "String()" becomes "String" with the array flag set; a bare "()" is too short to count as an
  // array.
  if (name.size() > 2 && name.substr(name.size() - 2) == "()") {
    name.remove_suffix(2);
    array = true;
  }
  for (const Row &r : kTypes)
    if (equalsNoCase(name, r.name)) return Type{r.base, {}, array, nullptr, nullptr};
  if (equalsNoCase(name, "Object")) return Type{Base::Object, {}, array, nullptr, nullptr};
  // No name is rejected here: an unknown one becomes a class name, spelled as written.
  return Type{Base::Object, std::string(name), array, nullptr, nullptr};
}

std::string Type::name() const {
  std::string n;
  if (base == Base::Object) {
    n = className.empty() ? "Object" : className;
  } else {
    // A type declared as Byte is therefore reported as "UInt8", the earlier row.
    for (const Row &r : kTypes)
      if (r.base == base) {
        n = r.name;
        break;
      }
  }
  return array ? n + "()" : n;
}

xhost::Abi abiOf(const Type &t) {
  // Must come before the lookup, since an array's base describes its elements.
  if (t.array) return xhost::Abi::Object;
  // The table by base type, the first row of each base answering.
  static const std::array<xhost::Abi, 256> byBase = [] {
    std::array<xhost::Abi, 256> a;
    a.fill(xhost::Abi::Object);
    // Walking backwards lets the first row of a base write last and win. Base::Object has no row
    // and keeps the fill value.
    for (auto r = std::rbegin(kTypes); r != std::rend(kTypes); ++r)
      a[static_cast<uint8_t>(r->base)] = r->abi;
    return a;
  }();
  return byBase[static_cast<uint8_t>(t.base)];
}

}  // namespace qh::script
