// types.h: the declared types of variables, parameters and results, and the binary type each
// implies when a value crosses into the plugin (Integer -> int64_t, String -> REALstring, ...).
#ifndef QUILL_HOST_SCRIPT_TYPES_H
#define QUILL_HOST_SCRIPT_TYPES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "xhost/handles.h"
#include "xhost/text.h"

namespace qh::script {

enum class Base : uint8_t {
  Integer,  // Integer, Int64
  Int32,
  Int16,
  Int8,
  UInt64,  // UInteger, UInt64
  UInt32,
  UInt16,
  UInt8,  // UInt8, Byte
  Double,
  Single,
  Boolean,
  String,
  Color,
  Ptr,
  Variant,       // any value; the host's Variant class where one crosses into the plugin
  Object,        // an object of `className` ("" for any object)
  TextEncoding,  // the script's own encoding values (Encodings.UTF8)
  Currency,      // a Double kept to four decimals; crosses as its ten-thousandths
  Text,          // a String the host boxes as a Text where it becomes a Variant
};

struct ClassEntry;

struct Type {
  Base base = Base::Variant;
  std::string className;  // Object: the class as written
  bool array = false;     // an array of elements of this type
  // Object: the catalog's entry for className once it was looked up (Interpreter::classOf).
  mutable const ClassEntry *entry = nullptr;
  mutable const void *entryCatalog = nullptr;

  static Type of(Base b) { return Type{b, {}, false, nullptr, nullptr}; }
  static Type object(std::string name) {
    return Type{Base::Object, std::move(name), false, nullptr, nullptr};
  }
  Type element() const { return Type{base, className, false, nullptr, nullptr}; }
  bool isInteger() const { return base <= Base::UInt8; }
  bool isNumber() const { return base <= Base::Single; }
  std::string name() const;  // as the host language writes it: "Integer", "NSRectZVK", "String()"
};

// Reads a type name as declared ("integer", "Int32", "NSPointZVK"); anything that is no
// built-in type is an object type of that name.
Type typeFromName(std::string_view name, bool array);

// The binary type of a value of this type crossing into the plugin; the same table as the
// host's: every class, Variant and array is an object reference.
xhost::Abi abiOf(const Type &t);

using xhost::equalsNoCase;
using xhost::lowerCase;

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_TYPES_H
