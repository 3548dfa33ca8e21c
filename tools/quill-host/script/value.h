// value.h: the values a script computes with.
//
// Numbers, Booleans and colours are plain. Strings are the host's own strings (an
// xhost::String: bytes with an encoding code), so that the plugin receives exactly what host code
// would pass. Objects are host objects: one ObjectRef holds one host reference, shared by every
// script value that names the object, and gives it back when the last of them goes. Arrays are
// shared as in the host language (assigning an array copies the reference).
#ifndef QUILL_HOST_SCRIPT_VALUE_H
#define QUILL_HOST_SCRIPT_VALUE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/types.h"
#include "xhost/handles.h"

namespace qh::script {

struct Routine;
struct ClassEntry;

// One host reference on a host object, for all the script values that name it.
struct ObjectRef {
  explicit ObjectRef(xhost::Object o);
  ~ObjectRef();
  ObjectRef(const ObjectRef &) = delete;
  ObjectRef &operator=(const ObjectRef &) = delete;
  xhost::Object handle;
  // The host's own name of the class: it outlives the object, so that a fault report can name a
  // dead object's class.
  const std::string &className;
  // The catalog's entry for className, found once (Interpreter::runtimeClass).
  const ClassEntry *entry = nullptr;
  const void *entryCatalog = nullptr;
};

struct Value;
struct ArrayData {
  Type element;
  std::vector<Value> items;
};

// AddressOf: a routine of the script, with the object it was taken from for a method.
struct RoutineRef {
  const Routine *routine = nullptr;
  const ClassEntry *owner = nullptr;  // the script class of a method
  std::shared_ptr<ObjectRef> self;    // the object a method was taken from
};

enum class Kind : uint8_t {
  Nil,
  Integer,
  Double,
  Boolean,
  String,
  Color,
  Ptr,
  Object,
  Array,
  Delegate,
  Encoding,
};

struct Value {
  Kind kind = Kind::Nil;
  int64_t i = 0;  // Integer, Boolean (0/1), Color, Ptr, Encoding (the code)
  double d = 0;   // Double
  xhost::String str;
  std::shared_ptr<ObjectRef> obj;
  std::shared_ptr<ArrayData> arr;
  std::shared_ptr<RoutineRef> fn;
  // The scalar type the value was last converted to (a variable's, a parameter's, an element's):
  // where it becomes a Variant, an Int32 makes an Int32 box, a Single a Single box, a Text a
  // Text box. Base::Variant when no such type is known (a literal, a computed value).
  Base width = Base::Variant;
  // The class the host's compiler knows the value as: the declared type of the variable,
  // parameter, property, element or result it came from (also for Nil). Members and overloads
  // are chosen by it, as compiled host code chooses them; null when only the run-time class is
  // known.
  const ClassEntry *declared = nullptr;

  static Value nil() { return {}; }
  static Value integer(int64_t v) {
    Value r;
    r.kind = Kind::Integer;
    r.i = v;
    return r;
  }
  static Value number(double v) {
    Value r;
    r.kind = Kind::Double;
    r.d = v;
    return r;
  }
  static Value boolean(bool v) {
    Value r;
    r.kind = Kind::Boolean;
    r.i = v ? 1 : 0;
    return r;
  }
  static Value color(uint32_t v) {
    Value r;
    r.kind = Kind::Color;
    r.i = v;
    return r;
  }
  static Value pointer(uintptr_t v) {
    Value r;
    r.kind = Kind::Ptr;
    r.i = static_cast<int64_t>(v);
    return r;
  }
  static Value encoding(uint32_t code) {
    Value r;
    r.kind = Kind::Encoding;
    r.i = code;
    return r;
  }
  static Value string(xhost::String s) {
    Value r;
    r.kind = Kind::String;
    r.str = std::move(s);
    return r;
  }
  // UTF-8 text as host code holds it: the empty text is nil, the host's empty string.
  static Value utf8(const std::string &bytes) {
    return string(bytes.empty() ? xhost::String() : xhost::String(bytes, xhost::kEncodingUTF8));
  }
  // A host object the caller owns one reference on (nil gives Nil).
  static Value adoptObject(REALobject o);
  // A host object lent to the script: takes a reference of its own.
  static Value borrowObject(REALobject o);
  static Value object(xhost::Object o);
  static Value array(Type element) {
    Value r;
    r.kind = Kind::Array;
    r.arr = std::make_shared<ArrayData>();
    r.arr->element = element;
    return r;
  }

  bool isNil() const { return kind == Kind::Nil; }
  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Double; }
  bool truthy() const { return i != 0; }
  double asDouble() const { return kind == Kind::Double ? d : static_cast<double>(i); }
  REALobject objectPtr() const { return obj ? obj->handle.get() : nullptr; }
  std::string bytes() const { return str.bytes(); }  // String: its bytes as they are
};

// What the host language calls the value's type, for messages: "Integer", "NSRectZVK", "Nil".
std::string kindName(const Value &v);

// The value as Str formats it: True/False, 4 for 4.0, 2.5, 1.234568e+7; a string as it is.
std::string formatValue(const Value &v);
std::string formatDouble(double d);

// The default value of a freshly declared variable of this type.
Value defaultValue(const Type &t);

// Host objects that died while the script still held them (released once too often by
// someone else): "NSRectZVK" once per such object. ObjectRef fills it instead of releasing.
std::vector<std::string> &overReleasedObjects();

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_VALUE_H
