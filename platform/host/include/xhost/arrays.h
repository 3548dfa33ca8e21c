// arrays.h: host arrays from C++ test code: make them from C++ values, read them back.
//
// A host array is a host object (one reference per handle, as xhost::Object) of one element
// type, made as REALCreateArray makes it. Array is its RAII handle; it passes to and from
// plugin methods wherever the declaration says "name() as T" or "as T()".
//
//   xhost::Array texts = xhost::Array::strings({"b", "", "a"});
//   xhost::Array sorted = host.callGlobal<xhost::Array>(
//       "NSStringArraySortZVK(texts() as string, options as integer) as string()", texts, 0L);
//   EXPECT_EQ(sorted.texts(), (std::vector<std::string>{"a", "b"}));
//
// Elements are reached by their C++ type: int32_t (Int32), int64_t (Integer and Int64), float
// (Single), double (Double), bool (Boolean), xhost::String (String), xhost::Object (Object).
// Asking for another type than the array's, or for an index past the upper bound, throws
// CallError.
#ifndef XHOST_ARRAYS_H
#define XHOST_ARRAYS_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rb_abi.h"
#include "xhost/calls.h"
#include "xhost/handles.h"

namespace xhost {

// Element types with their REALCreateArray codes (docs/host-abi.md).
enum class ElementType : int32_t {
  Boolean = 1,
  Int32 = 2,
  String = 3,
  Object = 4,
  Double = 5,
  Single = 6,
  Integer = 11,
  Int64 = 12,
};
const char *elementTypeName(ElementType type);  // "Integer", "String", ...
size_t elementWidth(ElementType type);          // bytes per element in the storage

class Array {
 public:
  Array() = default;  // nil
  // Takes over (adopt) or takes a new reference on (borrow) an array; nil gives a nil handle.
  // CallError if the object is not a host array (adopt releases the reference it was given).
  static Array adopt(REALobject array);
  static Array borrow(REALobject array);
  // A new array as REALCreateArray makes it: every element zero, false or nil; upper bound -1
  // is the empty array. CallError for an upper bound below -1.
  static Array make(ElementType type, int64_t upperBound);
  // New arrays holding these values, element 0 first.
  template <class T>
  static Array of(ElementType type, const std::vector<T> &values);
  static Array integers(std::initializer_list<int64_t> values);  // an Integer array
  static Array strings(const std::vector<String> &values);       // nil elements allowed
  // Each text a new UTF-8 host string; "" is an empty string, not nil.
  static Array strings(std::initializer_list<std::string_view> utf8);
  static Array objects(const std::vector<Object> &values);  // nil elements allowed

  REALobject get() const { return object_.get(); }
  const Object &object() const { return object_; }
  explicit operator bool() const { return static_cast<bool>(object_); }
  REALobject release() { return object_.release(); }

  // The element type and upper bound (-1 when empty). CallError on a nil handle, as for every
  // element access below.
  ElementType type() const;
  int64_t ubound() const;
  int64_t count() const { return ubound() + 1; }

  template <class T>
  T at(int64_t index) const;
  template <class T>
  void set(int64_t index, const T &value) const;  // replaces; a String or Object is locked
  template <class T>
  void insert(int64_t index, const T &value) const;  // 0 ... count(); count() appends
  template <class T>
  std::vector<T> elements() const;
  // A String array's elements as their bytes ("" for nil).
  std::vector<std::string> texts() const;

  // An object array whose elements host code declared of this class: "Date" and "DateTime"
  // give the array the type codes of arrays of dates (VarType 4103) and date-times (4134).
  // CallError for an array of another element type.
  void declareElementClass(const std::string &className) const;
  // The test hook of an array that shrinks while the plugin converts it: at the plugin's
  // queries-th upper-bound query through "RuntimeUBound" (counted from now) the array drops its
  // last element before it answers, as if host code had removed it meanwhile. Once only; 0
  // switches the hook off. The C++ API's own reads do not count.
  void shrinkAfterQueries(int64_t queries) const;

 private:
  explicit Array(Object array) : object_(std::move(array)) {}
  Object object_;
};

// Arrays as arguments and results of plugin members.
template <>
struct AbiOf<Array> {
  static constexpr Abi abi = Abi::Object;
  using C = REALobject;
  static C in(const Array &a) { return a.get(); }
  static Array out(C o) { return Array::adopt(o); }
  static void discard(C o) { detail::unlockResult(o); }
};

template <class T>
Array Array::of(ElementType type, const std::vector<T> &values) {
  Array a = make(type, static_cast<int64_t>(values.size()) - 1);
  for (size_t i = 0; i < values.size(); ++i) a.set<T>(static_cast<int64_t>(i), values[i]);
  return a;
}

template <class T>
std::vector<T> Array::elements() const {
  std::vector<T> out;
  int64_t n = count();
  out.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int64_t i = 0; i < n; ++i) out.push_back(at<T>(i));
  return out;
}

}  // namespace xhost

#endif  // XHOST_ARRAYS_H
