// host_arrays.cpp: script arrays crossing into the plugin as host arrays and back.
//
// A script array stays the script's: a call that declares an array parameter gets a host array
// holding copies of the elements, and when the call returns the elements the plugin left there
// are copied back, so a plugin that changes the array in place is seen as host code would see
// it. Array results and array properties arrive as host arrays and become script arrays.
#include "script/interp.h"
#include "xhost/host.h"

namespace qh::script {
namespace {

// The host's element type for a script element type; false where the host has none.
bool elementTypeOf(const Type &element, xhost::ElementType &out) {
  switch (element.base) {
    case Base::Integer:
      out = xhost::ElementType::Integer;
      return true;
    case Base::Int32:
      out = xhost::ElementType::Int32;
      return true;
    case Base::Double:
      out = xhost::ElementType::Double;
      return true;
    case Base::Single:
      out = xhost::ElementType::Single;
      return true;
    case Base::Boolean:
      out = xhost::ElementType::Boolean;
      return true;
    case Base::String:
      out = xhost::ElementType::String;
      return true;
    case Base::Object:
    case Base::Variant:  // the host's Variant arrays hold objects: boxes, objects and nil
      out = xhost::ElementType::Object;
      return true;
    default:
      return false;
  }
}

}  // namespace

xhost::Array Interpreter::arrayToHost(const Value &v, const Type &t, Pos pos) {
  xhost::ElementType type;
  if (!elementTypeOf(t.element(), type))
    throw SyntaxError(pos, "the host has no arrays of " + t.element().name());
  const auto &items = v.arr->items;
  try {
    xhost::Array a = xhost::Array::make(type, static_cast<int64_t>(items.size()) - 1);
    if (t.base == Base::Object && !t.className.empty()) a.declareElementClass(t.className);
    for (size_t i = 0; i < items.size(); ++i) {
      auto at = static_cast<int64_t>(i);
      Value e = convert(items[i], t.element(), pos, "an array element");
      switch (type) {
        case xhost::ElementType::Integer:
        case xhost::ElementType::Int64:
          a.set<int64_t>(at, e.i);
          break;
        case xhost::ElementType::Int32:
          a.set<int32_t>(at, static_cast<int32_t>(e.i));
          break;
        case xhost::ElementType::Double:
          a.set<double>(at, e.d);
          break;
        case xhost::ElementType::Single:
          a.set<float>(at, static_cast<float>(e.d));
          break;
        case xhost::ElementType::Boolean:
          a.set<bool>(at, e.truthy());
          break;
        case xhost::ElementType::String:
          a.set<xhost::String>(at, e.str);
          break;
        case xhost::ElementType::Object:
          a.set<xhost::Object>(at, e.obj ? e.obj->handle : xhost::Object());
          break;
      }
    }
    return a;
  } catch (const xhost::CallError &e) {
    throw SyntaxError(pos, e.what());
  }
}

void Interpreter::arrayFromHost(const xhost::Array &a, Value &target) {
  target.arr->items.clear();
  if (!a) return;
  const Type element = target.arr->element;
  int64_t n = a.count();
  for (int64_t i = 0; i < n; ++i) {
    Value e;
    switch (a.type()) {
      case xhost::ElementType::Integer:
      case xhost::ElementType::Int64:
        e = Value::integer(a.at<int64_t>(i));
        break;
      case xhost::ElementType::Int32:
        e = Value::integer(a.at<int32_t>(i));
        break;
      case xhost::ElementType::Double:
        e = Value::number(a.at<double>(i));
        break;
      case xhost::ElementType::Single:
        e = Value::number(a.at<float>(i));
        break;
      case xhost::ElementType::Boolean:
        e = Value::boolean(a.at<bool>(i));
        break;
      case xhost::ElementType::String:
        e = Value::string(a.at<xhost::String>(i));
        break;
      case xhost::ElementType::Object:
        e = Value::object(a.at<xhost::Object>(i));
        break;
    }
    target.arr->items.push_back(
        element.base == Base::Variant ? e : convert(e, element, {}, "an array element"));
  }
}

Value Interpreter::arrayValue(REALobject array, const Type &t, bool adopt) {
  xhost::Array a = adopt ? xhost::Array::adopt(array) : xhost::Array::borrow(array);
  Value v = Value::array(t.element());
  arrayFromHost(a, v);
  return v;
}

}  // namespace qh::script
