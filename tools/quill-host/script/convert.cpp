// convert.cpp: a value converted to a declared type, as the host language converts on
// assignment and when passing arguments: Integer to Double, Double to Integer (the fraction
// dropped), Integers to narrower Integer types (wrapping), Nil to any object type.
#include <cmath>

#include "script/interp.h"
#include "xhost/arrays.h"

namespace qh::script {
namespace {

int64_t narrow(int64_t v, Base b) {
  switch (b) {
    case Base::Int32:
      return static_cast<int32_t>(v);
    case Base::Int16:
      return static_cast<int16_t>(v);
    case Base::Int8:
      return static_cast<int8_t>(v);
    case Base::UInt32:
      return static_cast<uint32_t>(v);
    case Base::UInt16:
      return static_cast<uint16_t>(v);
    case Base::UInt8:
      return static_cast<uint8_t>(v);
    default:
      return v;
  }
}

int64_t truncated(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(std::trunc(d));
}

bool derivesFrom(const ClassEntry *c, const std::string &name) {
  for (; c; c = c->super)
    if (equalsNoCase(c->name, name)) return true;
  return false;
}

bool elementsFit(const Type &from, const Type &to) {
  if (to.base == Base::Variant) return true;
  if (from.base != to.base) return false;
  if (to.base != Base::Object) return true;
  return to.className.empty() || equalsNoCase(from.className, to.className);
}

}  // namespace

// The conversion of convert, before the result is marked with the scalar type it now has.
Value Interpreter::convertValue(const Value &v, const Type &t, Pos pos, const std::string &what) {
  auto fail = [&]() -> Value {
    throw SyntaxError(
        pos, "type mismatch: " + what + " is " + t.name() + ", the value is " + kindName(v));
  };
  if (t.array) {
    if (v.kind == Kind::Array && elementsFit(v.arr->element, t.element())) return v;
    Value fromHost;
    if (hostArrayAs(v, t, fromHost)) return fromHost;
    return fail();
  }
  // An object of a class with an Operator_Convert of the wanted type converts through it, as
  // host code's assignment does (a Nil one raises NilObjectException).
  if ((v.kind == Kind::Object || (v.isNil() && v.declared)) && t.base != Base::Object &&
      t.base != Base::Variant) {
    Value converted;
    if (v.kind == Kind::Object && variantAs(v, t, converted))
      return convert(converted, t, pos, what);
    if (operatorConvert(v, t, pos, converted)) return converted;
  }
  switch (t.base) {
    case Base::Variant: {
      Value boxed = toVariant(v, pos);
      boxed.declared = nullptr;  // a Variant's object is known by its run-time class
      return boxed;
    }
    case Base::Double:
    case Base::Single: {
      if (!v.isNumber()) return fail();
      double d = v.asDouble();
      return Value::number(t.base == Base::Single ? static_cast<double>(static_cast<float>(d)) : d);
    }
    case Base::Currency:
      // Four decimals, as the host's Currency keeps them.
      return v.isNumber() ? Value::number(std::round(v.asDouble() * 10000.0) / 10000.0) : fail();
    case Base::Boolean:
      return v.kind == Kind::Boolean ? v : fail();
    case Base::String:
    case Base::Text:
      return v.kind == Kind::String ? v : fail();
    case Base::Color:
      return v.kind == Kind::Color ? v : fail();
    case Base::Ptr:
      if (v.kind == Kind::Ptr) return v;
      if (v.kind == Kind::Integer) return Value::pointer(static_cast<uintptr_t>(v.i));
      if (v.isNil()) return Value::pointer(0);
      return fail();
    case Base::TextEncoding:
      return v.kind == Kind::Encoding || v.isNil() ? v : fail();
    case Base::Object:
      if (v.isNil()) return declaredAs(v, t);
      if (v.kind == Kind::Delegate) {
        if (const Member *declaration = catalog_.findDelegate(t.className))
          return delegateObject(v, *declaration, pos);
        return fail();
      }
      if (v.kind != Kind::Object) return fail();
      if (t.className.empty() || isA(v, t)) return declaredAs(v, t);
      return fail();
    default:  // the Integer types
      if (v.kind == Kind::Integer || v.kind == Kind::Ptr)
        return Value::integer(narrow(v.i, t.base));
      if (v.kind == Kind::Double) return Value::integer(narrow(truncated(v.d), t.base));
      return fail();
  }
}

Value Interpreter::convert(const Value &v, const Type &t, Pos pos, const std::string &what) {
  Value out = convertValue(v, t, pos, what);
  if (!t.array && out.kind != Kind::Object && out.kind != Kind::Nil) out.width = t.base;
  return out;
}

// A Variant holding one of the host's arrays (a plugin's Variant result) read as an array of a
// declared type: a script array of its elements, as host code's assignment takes the array.
bool Interpreter::hostArrayAs(const Value &v, const Type &t, Value &out) {
  if (v.kind != Kind::Object || isVariantBox(v)) return false;
  xhost::Array a;
  try {
    a = xhost::Array::borrow(v.objectPtr());
  } catch (const xhost::CallError &) {
    return false;  // an object that is no array
  }
  if (!elementsFit(typeFromName(xhost::elementTypeName(a.type()), false), t.element()))
    return false;
  out = Value::array(t.element());
  arrayFromHost(a, out);
  return true;
}

int Interpreter::fitCost(const Value &v, const Type &t) const {
  if (t.array) {
    if (v.isNil()) return 1;  // host code may hand a plugin a nil array
    if (v.kind != Kind::Array) return -1;
    if (v.arr->element.name() == t.element().name()) return 0;
    return elementsFit(v.arr->element, t.element()) ? 1 : -1;
  }
  switch (t.base) {
    case Base::Variant:
      return 6;
    case Base::Double:
      return v.kind == Kind::Double ? 0 : v.kind == Kind::Integer ? 2 : -1;
    case Base::Currency:
      return v.kind == Kind::Double ? 1 : v.kind == Kind::Integer ? 3 : -1;
    case Base::Single:
      return v.kind == Kind::Double ? 1 : v.kind == Kind::Integer ? 3 : -1;
    case Base::Boolean:
      return v.kind == Kind::Boolean ? 0 : -1;
    case Base::String:
    case Base::Text:
      return v.kind == Kind::String ? 0 : -1;
    case Base::Color:
      return v.kind == Kind::Color ? 0 : -1;
    case Base::Ptr:
      return v.kind == Kind::Ptr ? 0 : v.isNil() ? 1 : v.kind == Kind::Integer ? 2 : -1;
    case Base::TextEncoding:
      return v.kind == Kind::Encoding ? 0 : v.isNil() ? 1 : -1;
    case Base::Object:
      // A value of a declared class fits by that class, as the host's compiler sees it; a Nil
      // written as such fits any class.
      if (v.declared) {
        if (t.className.empty()) return 2;
        if (equalsNoCase(v.declared->name, t.className)) return 0;
        return derivesFrom(v.declared, t.className) ? 1 : -1;
      }
      if (v.isNil()) return 1;
      if (v.kind == Kind::Delegate) return catalog_.findDelegate(t.className) ? 0 : -1;
      if (v.kind != Kind::Object) return -1;
      if (t.className.empty()) return 2;
      if (equalsNoCase(v.obj->className, t.className)) return 0;
      return isA(v, t) ? 1 : -1;
    default:
      if (v.kind == Kind::Integer) return t.base == Base::Integer ? 0 : 1;
      return v.kind == Kind::Double ? 4 : -1;
  }
}

}  // namespace qh::script

namespace qh::script {

Value Interpreter::declaredAs(Value v, const Type &t) const {
  if (t.base == Base::Object && !t.array) v.declared = classOf(t);
  return v;
}

const ClassEntry *Interpreter::classOf(const Type &t) const {
  if (t.className.empty()) return nullptr;
  if (!t.entry || t.entryCatalog != &catalog_) {
    t.entry = catalog_.findClass(t.className);
    t.entryCatalog = &catalog_;
  }
  return t.entry;
}

// The catalog's chains are the host's: a class found there is the answer; anything else (a class
// the catalog lacks) is asked of the host.
bool Interpreter::isA(const Value &v, const Type &t) const {
  if (v.kind == Kind::Object)
    if (const ClassEntry *want = classOf(t))
      for (const ClassEntry *c = runtimeClass(v); c; c = c->super)
        if (c == want) return true;
  return Catalog::isA(v.objectPtr(), t.className);
}

const ClassEntry *Interpreter::staticClass(const Value &v) const {
  if (v.declared) return v.declared;
  return v.kind == Kind::Object ? runtimeClass(v) : nullptr;
}

bool Interpreter::operatorConvert(const Value &v, const Type &t, Pos pos, Value &out) {
  std::vector<const Member *> candidates;
  const ClassEntry *cls = staticClass(v);
  for (const ClassEntry *c = cls; c; c = c->super)
    for (const Member &m : c->methods)
      if (equalsNoCase(m.sig.name, "Operator_Convert") && m.sig.params.empty() && m.sig.hasResult &&
          equalsNoCase(m.result.name(), t.name()))
        candidates.push_back(&m);
  if (candidates.empty()) return false;
  if (v.isNil()) raiseHost("NilObjectException", "This object is Nil (Operator_Convert)");
  std::vector<Arg> none;
  out = callMembers(candidates, &v, none, pos, cls->name, "Operator_Convert");
  return true;
}

}  // namespace qh::script
