// variant.cpp: the host's Variants as scripts use them. A plain value assigned to a Variant
// variable or passed as a Variant becomes a host box through the makers ("IntegerToVariant",
// "StringToVariant", ...), as host code's assignment makes one; objects and Nil are Variants as
// they are. A value keeps the scalar type it was last converted to, and boxes as that kind: an
// Int32 variable's value as an Int32, a Single's as a Single, a Currency, Color, Ptr or Text as
// those kinds (host code's own boxes, made through the host's C++ API where the plugin has no
// maker). A script array becomes a new host array of its elements. A box read as a declared
// type goes through the readers ("VariantToInt64", ...), so that "12" read as an Integer is 12;
// operators, Print and Str see the value the box holds.
#include <cmath>

#include "script/interp.h"
#include "xhost/arrays.h"
#include "xhost/host.h"
#include "xhost/variant.h"

namespace qh::script {
namespace {

template <class F>
F entry(const char *name) {
  return reinterpret_cast<F>(xhost::Host::resolve(name));
}

}  // namespace

bool Interpreter::isVariantBox(const Value &v) const {
  return v.kind == Kind::Object && Catalog::isA(v.objectPtr(), "Variant");
}

Value Interpreter::toVariant(const Value &v, Pos pos) {
  REALobject box = nullptr;
  switch (v.kind) {
    case Kind::Integer:
      switch (v.width) {
        case Base::Int32:
        case Base::Int16:
        case Base::Int8:
          return Value::object(xhost::newVariantInt32(static_cast<int32_t>(v.i)));
        case Base::UInt32:
        case Base::UInt16:
        case Base::UInt8:
          box = entry<REALobject (*)(uint32_t)>("UInt32ToVariant")(static_cast<uint32_t>(v.i));
          break;
        case Base::UInt64:
          box = entry<REALobject (*)(uint64_t)>("UInt64ToVariant")(static_cast<uint64_t>(v.i));
          break;
        default:
          box = entry<REALobject (*)(RBInteger)>("IntegerToVariant")(v.i);
      }
      break;
    case Kind::Double:
      if (v.width == Base::Currency)
        return Value::object(xhost::newVariantCurrency(std::llround(v.d * 10000.0)));
      if (v.width == Base::Single)
        box = entry<REALobject (*)(float)>("SingleToVariant")(static_cast<float>(v.d));
      else
        box = entry<REALobject (*)(double)>("DoubleToVariant")(v.d);
      break;
    case Kind::Boolean:
      box = entry<REALobject (*)(RBBoolean)>("BooleanToVariant")(v.truthy() ? 1 : 0);
      break;
    case Kind::String:
      if (v.width == Base::Text) return Value::object(xhost::newVariantText(v.str));
      box = entry<REALobject (*)(REALstring)>("StringToVariant")(v.str.get());
      break;
    case Kind::Color:
      return Value::object(xhost::newVariantColor(static_cast<uint32_t>(v.i)));
    case Kind::Ptr:
      return Value::object(
          xhost::newVariantPtr(reinterpret_cast<const void *>(static_cast<uintptr_t>(v.i))));
    case Kind::Array: {
      Type t = v.arr->element;
      t.array = true;
      return Value::object(arrayToHost(v, t, pos).object());
    }
    default:
      return v;  // objects and Nil are Variants already; the rest stay the script's own
  }
  if (!box) throw SyntaxError(pos, "the host made no Variant of " + kindName(v));
  return Value::adoptObject(box);
}

Value Interpreter::unboxed(const Value &v) {
  if (!isVariantBox(v)) return v;
  REALobject o = v.objectPtr();
  switch (xhost::variantType(v.obj->handle)) {
    case xhost::kVariantTypeInt32:
    case xhost::kVariantTypeInt64:
      return Value::integer(entry<int64_t (*)(REALobject)>("VariantToInt64")(o));
    case xhost::kVariantTypeSingle:
    case xhost::kVariantTypeDouble:
    case xhost::kVariantTypeCurrency:
      return Value::number(entry<double (*)(REALobject)>("VariantToDouble")(o));
    case xhost::kVariantTypeColor:
      return Value::color(entry<uint32_t (*)(REALobject)>("VariantToUInt32")(o));
    case xhost::kVariantTypePtr:
      return Value::pointer(entry<uint64_t (*)(REALobject)>("VariantToUInt64")(o));
    case xhost::kVariantTypeBoolean:
      return Value::boolean(entry<RBBoolean (*)(REALobject)>("VariantToBoolean")(o) != 0);
    default:
      return Value::string(
          xhost::String::adopt(entry<REALstring (*)(REALobject)>("VariantToString")(o)));
  }
}

bool Interpreter::variantAs(const Value &v, const Type &t, Value &out) {
  if (t.array || !isVariantBox(v)) return false;
  REALobject o = v.objectPtr();
  if (t.isInteger()) {
    out = Value::integer(entry<int64_t (*)(REALobject)>("VariantToInt64")(o));
  } else if (t.base == Base::Color) {
    out = Value::color(entry<uint32_t (*)(REALobject)>("VariantToUInt32")(o));
  } else if (t.base == Base::Ptr) {
    out = Value::pointer(entry<uint64_t (*)(REALobject)>("VariantToUInt64")(o));
  } else if (t.base == Base::Double || t.base == Base::Single || t.base == Base::Currency) {
    out = Value::number(entry<double (*)(REALobject)>("VariantToDouble")(o));
  } else if (t.base == Base::Boolean) {
    out = Value::boolean(entry<RBBoolean (*)(REALobject)>("VariantToBoolean")(o) != 0);
  } else if (t.base == Base::String || t.base == Base::Text) {
    out = Value::string(
        xhost::String::adopt(entry<REALstring (*)(REALobject)>("VariantToString")(o)));
  } else {
    return false;
  }
  return true;
}

}  // namespace qh::script
