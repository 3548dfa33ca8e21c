// variant.cpp: the host's Variants as scripts use them. A plain value assigned to a Variant
// variable or passed as a Variant becomes a host box through the makers ("IntegerToVariant",
// "StringToVariant", ...), as host code's assignment makes one; objects and Nil are Variants as
// they are. A box read as a declared type goes through the readers ("VariantToInt64", ...), so
// that "12" read as an Integer is 12; operators, Print and Str see the value the box holds.
#include "script/interp.h"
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
      box = entry<REALobject (*)(RBInteger)>("IntegerToVariant")(v.i);
      break;
    case Kind::Double:
      box = entry<REALobject (*)(double)>("DoubleToVariant")(v.d);
      break;
    case Kind::Boolean:
      box = entry<REALobject (*)(RBBoolean)>("BooleanToVariant")(v.truthy() ? 1 : 0);
      break;
    case Kind::String:
      box = entry<REALobject (*)(REALstring)>("StringToVariant")(v.str.get());
      break;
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
      return Value::number(entry<double (*)(REALobject)>("VariantToDouble")(o));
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
  } else if (t.base == Base::Double || t.base == Base::Single) {
    out = Value::number(entry<double (*)(REALobject)>("VariantToDouble")(o));
  } else if (t.base == Base::Boolean) {
    out = Value::boolean(entry<RBBoolean (*)(REALobject)>("VariantToBoolean")(o) != 0);
  } else if (t.base == Base::String) {
    out = Value::string(
        xhost::String::adopt(entry<REALstring (*)(REALobject)>("VariantToString")(o)));
  } else {
    return false;
  }
  return true;
}

}  // namespace qh::script
