// binding.cpp: members of plugin and host classes, called as host code calls them.
//
// A call picks the overload whose declared parameters fit the arguments best, converts each
// argument to its declared type, and calls the function through libffi with the C signature the
// declaration implies. The call runs inside a host call scope: an exception the plugin raises is
// pending until the function returns and then travels on as a script exception. Arguments are
// lent to the plugin; a String or object result is one reference the script takes over.
#include <cmath>
#include <cstring>

#include "script/interp.h"
#include "script/lexer.h"
#include "script/parser_internal.h"
#include "xhost/host.h"

namespace qh::script {
namespace {

bool assignable(const Expr *e) {
  return e &&
         (e->kind == ExprKind::Name || e->kind == ExprKind::Member || e->kind == ExprKind::Call);
}

// Drops a String or object reference held in C form.
void dropC(xhost::Abi abi, CValue &c) {
  if (abi == xhost::Abi::String && c.str) xhost::String::adopt(c.str);
  if (abi == xhost::Abi::Object && c.obj) xhost::Object::adopt(c.obj);
  std::memset(&c, 0, sizeof c);
}

// Runs f with the C++ type of a binary type: what the host's property API reads and writes.
template <class F>
auto withCType(xhost::Abi abi, F &&f) {
  using xhost::Abi;
  switch (abi) {
    case Abi::I8:
      return f(int8_t{});
    case Abi::I16:
      return f(int16_t{});
    case Abi::I32:
      return f(int32_t{});
    case Abi::U8:
      return f(uint8_t{});
    case Abi::U16:
      return f(uint16_t{});
    case Abi::U32:
      return f(uint32_t{});
    case Abi::U64:
      return f(uint64_t{});
    case Abi::F32:
      return f(float{});
    case Abi::F64:
      return f(double{});
    case Abi::Ptr:
      return f(static_cast<void *>(nullptr));
    case Abi::String:
      return f(xhost::String());
    case Abi::Object:
      return f(xhost::Object());
    default:
      return f(int64_t{});
  }
}

}  // namespace

CValue Interpreter::toC(const Value &v, const Type &t, Pos pos) {
  CValue c;
  std::memset(&c, 0, sizeof c);
  if (t.array) {
    if (v.isNil()) return c;
    throw SyntaxError(pos,
                      "an array crosses into the plugin as a host array, which this host "
                      "does not provide yet");
  }
  switch (t.base) {
    case Base::Integer:
      c.i64 = v.i;
      break;
    case Base::Int32:
      c.i32 = static_cast<int32_t>(v.i);
      break;
    case Base::Int16:
      c.i16 = static_cast<int16_t>(v.i);
      break;
    case Base::Int8:
      c.i8 = static_cast<int8_t>(v.i);
      break;
    case Base::UInt64:
      c.u64 = static_cast<uint64_t>(v.i);
      break;
    case Base::UInt32:
      c.u32 = static_cast<uint32_t>(v.i);
      break;
    case Base::UInt16:
      c.u16 = static_cast<uint16_t>(v.i);
      break;
    case Base::UInt8:
      c.u8 = static_cast<uint8_t>(v.i);
      break;
    case Base::Double:
      c.f64 = v.asDouble();
      break;
    case Base::Single:
      c.f32 = static_cast<float>(v.asDouble());
      break;
    case Base::Boolean:
      c.u8 = v.truthy() ? 1 : 0;
      break;
    case Base::String:
    case Base::Text:
      c.str = v.str.get();
      break;
    case Base::Currency:
      c.i64 = std::llround(v.asDouble() * 10000.0);
      break;
    case Base::Color:
      c.u32 = static_cast<uint32_t>(v.i);
      break;
    case Base::Ptr:
      c.ptr = reinterpret_cast<void *>(static_cast<uintptr_t>(v.i));
      break;
    case Base::Variant:
      if (v.kind == Kind::Object) {
        c.obj = v.objectPtr();
        break;
      }
      [[fallthrough]];
    case Base::TextEncoding:
      if (v.isNil()) break;
      if (v.kind == Kind::Object && Catalog::isA(v.objectPtr(), t.name())) {
        c.obj = v.objectPtr();
        break;
      }
      throw SyntaxError(pos, "a " + t.name() + " argument needs the host's " + t.name() +
                                 " class, which this host does not provide yet");
    case Base::Object:
      if (v.kind == Kind::Delegate)
        throw SyntaxError(pos,
                          "a delegate crosses into the plugin only where the declaration "
                          "names a delegate type");
      c.obj = v.objectPtr();
      break;
  }
  return c;
}

Value Interpreter::fromC(const CValue &c, const Type &t, bool adopt) {
  auto object = [&](REALobject o) {
    return adopt ? Value::adoptObject(o) : Value::borrowObject(o);
  };
  if (t.array) return c.obj ? arrayValue(c.obj, t, adopt) : Value::array(t.element());
  switch (t.base) {
    case Base::Integer:
      return Value::integer(c.i64);
    case Base::Int32:
      return Value::integer(c.i32);
    case Base::Int16:
      return Value::integer(c.i16);
    case Base::Int8:
      return Value::integer(c.i8);
    case Base::UInt64:
      return Value::integer(static_cast<int64_t>(c.u64));
    case Base::UInt32:
      return Value::integer(c.u32);
    case Base::UInt16:
      return Value::integer(c.u16);
    case Base::UInt8:
      return Value::integer(c.u8);
    case Base::Double:
      return Value::number(c.f64);
    case Base::Single:
      return Value::number(c.f32);
    case Base::Boolean:
      return Value::boolean(c.u8 != 0);
    case Base::String:
    case Base::Text:
      return Value::string(adopt ? xhost::String::adopt(c.str) : xhost::String::borrow(c.str));
    case Base::Currency:
      return Value::number(static_cast<double>(c.i64) / 10000.0);
    case Base::Color:
      return Value::color(c.u32);
    case Base::Ptr:
      return Value::pointer(reinterpret_cast<uintptr_t>(c.ptr));
    case Base::Object: {
      Value v = object(c.obj);
      v.declared = classOf(t);  // as declaredAs
      return v;
    }
    default:
      return object(c.obj);
  }
}

namespace {

constexpr size_t kInlineArgs = 16;  // C arguments on the stack; more take a vector

// Whether a member's parameters all take a plain value (no ByRef, no array, no ParamArray), so
// that arguments of fitting kinds cross as they are; found once per member.
bool plainParams(const Member &m) {
  if (m.plainParams < 0) {
    bool plain = true;
    for (size_t i = 0; i < m.sig.params.size(); ++i) {
      const Param &p = m.sig.params[i];
      plain = plain && !p.byRef && !p.paramArray && !m.paramTypes[i].array;
    }
    m.plainParams = plain ? 1 : 0;
  }
  return m.plainParams == 1;
}

}  // namespace

// The argument v in the C form of a parameter of type t where that needs nothing but a cast:
// what convert and toC would give, without making the converted value. True only where the
// overloads' fitCost also takes v for t; false for any other case (a conversion that makes a
// value, boxes or may fail), which the general path takes.
bool Interpreter::directC(const Value &v, const Type &t, CValue &c) const {
  std::memset(&c, 0, sizeof c);
  switch (t.base) {
    case Base::Integer:
    case Base::UInt64:
      if (v.kind != Kind::Integer) return false;
      c.i64 = v.i;
      return true;
    case Base::Int32:
    case Base::UInt32:
      if (v.kind != Kind::Integer) return false;
      c.u32 = static_cast<uint32_t>(v.i);
      return true;
    case Base::Int16:
    case Base::UInt16:
      if (v.kind != Kind::Integer) return false;
      c.u16 = static_cast<uint16_t>(v.i);
      return true;
    case Base::Int8:
    case Base::UInt8:
      if (v.kind != Kind::Integer) return false;
      c.u8 = static_cast<uint8_t>(v.i);
      return true;
    case Base::Double:
      if (!v.isNumber()) return false;
      c.f64 = v.asDouble();
      return true;
    case Base::Single:
      if (!v.isNumber()) return false;
      c.f32 = static_cast<float>(v.asDouble());
      return true;
    case Base::Boolean:
      if (v.kind != Kind::Boolean) return false;
      c.u8 = v.truthy() ? 1 : 0;
      return true;
    case Base::String:
    case Base::Text:
      if (v.kind != Kind::String) return false;
      c.str = v.str.get();
      return true;
    case Base::Color:
      if (v.kind != Kind::Color) return false;
      c.u32 = static_cast<uint32_t>(v.i);
      return true;
    case Base::Object:
      // As fitCost: a value of a declared class fits by that class; then, as convert, the
      // object itself must be of the parameter's class.
      if (v.declared && !t.className.empty() && !declaredFits(v.declared, t)) return false;
      if (v.isNil()) return true;
      if (v.kind != Kind::Object || !(t.className.empty() || isA(v, t))) return false;
      c.obj = v.objectPtr();
      return true;
    default:
      return false;
  }
}

// Whether a value declared as `declared` fits an object parameter of type t by its declared
// class, as fitCost judges it: the class itself or a subclass.
bool Interpreter::declaredFits(const ClassEntry *declared, const Type &t) const {
  const ClassEntry *want = classOf(t);
  for (const ClassEntry *c = declared; c; c = c->super)
    if (c == want || equalsNoCase(c->name, t.className)) return true;
  return false;
}

Value Interpreter::callMembers(const std::vector<const Member *> &candidates, const Value *self,
                               std::vector<Arg> &args, Pos pos, std::string_view owner,
                               std::string_view name) {
  // One declaration whose plain parameters all take their arguments as they are: the choice
  // below would make it, and the arguments need no converted copies.
  if (candidates.size() == 1 && candidates[0]->function && plainParams(*candidates[0]) &&
      args.size() == candidates[0]->sig.params.size()) {
    const Member &only = *candidates[0];
    CValue cargs[kInlineArgs];
    if (args.size() + 1 <= kInlineArgs) {
      size_t n = 0;
      if (self) {
        std::memset(&cargs[n], 0, sizeof cargs[n]);
        cargs[n++].obj = self->objectPtr();
      }
      bool direct = true;
      for (size_t i = 0; i < args.size() && direct; ++i)
        direct = directC(args[i].value, only.paramTypes[i], cargs[n + i]);
      if (direct) return callPlugin(only, self != nullptr, cargs);
    }
  }
  const Member *best = nullptr;
  int bestCost = 0;
  for (const Member *m : candidates) {
    const auto &params = m->sig.params;
    bool paramArray = !params.empty() && params.back().paramArray;
    if (args.size() > params.size() && !paramArray) continue;
    bool ok = true;
    int cost = 0;
    for (size_t i = 0; i < params.size() && ok; ++i) {
      if (params[i].paramArray) {
        // The rest of the arguments, each of the element type, become one host array.
        for (size_t j = i; j < args.size() && ok; ++j) {
          int c = fitCost(args[j].value, m->paramTypes[i]);
          ok = c >= 0;
          cost += c;
        }
      } else if (i < args.size()) {
        int c = fitCost(args[i].value, m->paramTypes[i]);
        ok = c >= 0 && (!params[i].byRef || assignable(args[i].expr));
        cost += c;
      } else {
        ok = params[i].defaultValue || params[i].optional;
      }
    }
    if (ok && (!best || cost < bestCost)) {
      best = m;
      bestCost = cost;
    }
  }
  if (!best) {
    std::string given;
    for (const Arg &a : args) given += (given.empty() ? "" : ", ") + kindName(a.value);
    std::string declared;
    for (const Member *m : candidates) declared += " \"" + m->sig.text + "\"";
    std::string what =
        owner.empty() ? std::string(name) : std::string(owner) + "." + std::string(name);
    throw SyntaxError(pos,
                      "no declaration of " + what + " takes (" + given + "); declared:" + declared);
  }
  if (!best->function) throw SyntaxError(pos, best->what() + " has no function");

  const auto &params = best->sig.params;
  CValue inlineArgs[kInlineArgs];
  std::vector<CValue> moreArgs;
  CValue *cargs = inlineArgs;
  if (params.size() + 1 > kInlineArgs) {
    moreArgs.resize(params.size() + 1);
    cargs = moreArgs.data();
  }
  size_t n = 0;
  if (self) {
    std::memset(&cargs[n], 0, sizeof cargs[n]);
    cargs[n++].obj = self->objectPtr();
  }
  // Arguments given for every parameter, of kinds that cross as they are: no converted values to
  // hold, nothing to write back. The arguments themselves hold what the plugin borrows.
  if (args.size() == params.size() && plainParams(*best)) {
    bool direct = true;
    for (size_t i = 0; i < params.size() && direct; ++i)
      direct = directC(args[i].value, best->paramTypes[i], cargs[n + i]);
    if (direct) return callPlugin(*best, self != nullptr, cargs);
  }

  // Per parameter: the converted value the plugin borrows, a ByRef parameter's slot, a host
  // array made of a script array.
  struct ParamState {
    Value held;
    CValue slot;
  };
  std::vector<ParamState> state(params.size());
  std::vector<xhost::Array> hostArrays;  // by parameter, once one is an array
  auto releaseSlots = [&]() {
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].byRef) dropC(abiOf(best->paramTypes[i]), state[i].slot);
  };
  for (size_t i = 0; i < params.size(); ++i) {
    const Type &declared = best->paramTypes[i];
    Type arrayType;
    const Type *tp = &declared;
    Value &held = state[i].held;
    Pos at = i < args.size() && args[i].expr ? args[i].expr->pos : pos;
    if (params[i].paramArray) {
      held = Value::array(declared);
      for (size_t j = i; j < args.size(); ++j)
        held.arr->items.push_back(convert(args[j].value, declared, at, params[i].name));
      arrayType = declared;
      arrayType.array = true;
      tp = &arrayType;
    } else if (i < args.size() && declared.array && args[i].value.isNil())
      held = Value::nil();  // reaches the plugin as a nil array
    else if (i < args.size())
      held = convert(args[i].value, declared, at, params[i].name);
    else if (params[i].defaultValue)
      held = convert(eval(*params[i].defaultValue), declared, pos, params[i].name);
    else
      held = defaultValue(declared);
    const Type &t = *tp;
    CValue c;
    if (t.array && held.kind == Kind::Array) {
      hostArrays.resize(params.size());
      hostArrays[i] = arrayToHost(held, t, at);
      std::memset(&c, 0, sizeof c);
      c.obj = hostArrays[i].get();
    } else {
      c = toC(held, t, at);
    }
    if (params[i].byRef) {
      // The slot owns its value while the plugin may replace it: it releases what it finds
      // there and stores one reference of its own.
      state[i].slot = c;
      if (abiOf(t) == xhost::Abi::String && c.str) xhost::String(held.str).release();
      if (abiOf(t) == xhost::Abi::Object && c.obj) xhost::Object(held.obj->handle).release();
      std::memset(&c, 0, sizeof c);
      c.ptr = &state[i].slot;
    }
    cargs[n++] = c;
  }

  Value out;
  try {
    out = callPlugin(*best, self != nullptr, cargs);
  } catch (...) {
    releaseSlots();
    throw;
  }
  // The elements the plugin left in the host arrays are the script arrays' now.
  for (size_t i = 0; i < hostArrays.size(); ++i)
    if (hostArrays[i]) arrayFromHost(hostArrays[i], state[i].held);
  for (size_t i = 0; i < params.size(); ++i) {
    if (!params[i].byRef) continue;
    Value back = fromC(state[i].slot, best->paramTypes[i], true);
    std::memset(&state[i].slot, 0, sizeof state[i].slot);
    if (i < args.size()) assign(*args[i].expr, back);
  }
  return out;
}

// The C signature is the same on every call of the member: prepared on the first (a member
// called with and without an object, a constructor and a shared method, gets the one it needs).
const CallPlan &Interpreter::planOf(const Member &m, bool withSelf) {
  const auto &params = m.sig.params;
  if (m.plan && m.planWithSelf == withSelf) return *m.plan;
  std::vector<xhost::Abi> abis;
  if (withSelf) abis.push_back(xhost::Abi::Object);
  for (size_t i = 0; i < params.size(); ++i) {
    Type t = m.paramTypes[i];
    if (params[i].paramArray) t.array = true;
    abis.push_back(params[i].byRef ? xhost::Abi::Ptr : abiOf(t));
  }
  xhost::Abi resultAbi = m.sig.hasResult ? abiOf(m.result) : xhost::Abi::Void;
  m.plan = std::make_shared<const CallPlan>(resultAbi, std::move(abis));
  m.planWithSelf = withSelf;
  return *m.plan;
}

// Calls the member's function with its C arguments inside a host call scope; the result is the
// script's (a String or object result one reference it takes over). A pending exception, or a
// failure of an event handler or delegate the plugin called, is raised once the function has
// returned, its result dropped.
Value Interpreter::callPlugin(const Member &m, bool withSelf, CValue *cargs) {
  const CallPlan &plan = planOf(m, withSelf);
  xhost::Abi resultAbi = m.sig.hasResult ? abiOf(m.result) : xhost::Abi::Void;
  CValue result;
  {
    xhost::detail::CallScope scope;
    plan.call(m.function, cargs, &result);
    if (deferred || scope.pending()) [[unlikely]] {
      dropC(resultAbi, result);
      raiseDeferred();
      try {
        scope.raisePending();
      } catch (const xhost::HostException &e) {
        throw ScriptException{Value::object(e.exception())};
      }
    }
  }
  return m.sig.hasResult ? fromC(result, m.result, true) : Value();
}

Value Interpreter::readProperty(const PropertyEntry &p, const Value *self, Pos pos) {
  if (!p.readable) throw SyntaxError(pos, p.owner + "." + p.name + " cannot be read");
  try {
    Value v = withCType(abiOf(p.type), [&](auto tag) -> Value {
      using T = decltype(tag);
      T raw;
      if (p.scope == PropertyScope::Instance) {
        if (!p.bound) p.bound = xhost::BoundProperty::bind<T>(self->obj->handle, p.name, p.owner);
        raw = p.bound.read<T>(self->obj->handle);
      } else if (p.scope == PropertyScope::Shared)
        raw = xhost::Host::get().sharedProperty<T>(p.owner, p.name);
      else
        raw = xhost::Host::get().moduleProperty<T>(p.name);
      if constexpr (std::is_same_v<T, xhost::String>) {
        return Value::string(std::move(raw));
      } else if constexpr (std::is_same_v<T, xhost::Object>) {
        if (p.type.array) return arrayValue(raw.release(), p.type, true);
        return Value::object(std::move(raw));
      } else {
        CValue c;
        std::memset(&c, 0, sizeof c);
        std::memcpy(&c, &raw, sizeof raw);
        return fromC(c, p.type, false);
      }
    });
    raiseDeferred();
    return v;
  } catch (const xhost::HostException &e) {
    throw ScriptException{Value::object(e.exception())};
  } catch (const xhost::CallError &e) {
    throw SyntaxError(pos, e.what());
  }
}

void Interpreter::writeProperty(const PropertyEntry &p, const Value *self, const Value &v,
                                Pos pos) {
  if (!p.writable) throw SyntaxError(pos, p.owner + "." + p.name + " is read-only");
  Value converted = convert(v, p.type, pos, p.owner + "." + p.name);
  CValue c = toC(converted, p.type, pos);
  try {
    withCType(abiOf(p.type), [&](auto tag) {
      using T = decltype(tag);
      T raw;
      if constexpr (std::is_same_v<T, xhost::String>) {
        raw = converted.str;
      } else if constexpr (std::is_same_v<T, xhost::Object>) {
        if (converted.obj) raw = converted.obj->handle;
      } else {
        std::memcpy(&raw, &c, sizeof raw);
      }
      if (p.scope == PropertyScope::Instance) {
        if (!p.bound) p.bound = xhost::BoundProperty::bind<T>(self->obj->handle, p.name, p.owner);
        p.bound.write(self->obj->handle, raw);
      } else if (p.scope == PropertyScope::Shared)
        xhost::Host::get().setSharedProperty(p.owner, p.name, raw);
      else
        xhost::Host::get().setModuleProperty(p.name, raw);
    });
    raiseDeferred();
  } catch (const xhost::HostException &e) {
    throw ScriptException{Value::object(e.exception())};
  } catch (const xhost::CallError &e) {
    throw SyntaxError(pos, e.what());
  }
}

// A constant's value is a literal written after "=" in its declaration.
Value Interpreter::constantValue(const ConstantEntry &c, Pos pos) {
  try {
    Parser parser(tokenize(c.valueText));
    ExprPtr e = parser.expression();
    if (!parser.atLineEnd()) throw SyntaxError(pos, "");
    return eval(*e);
  } catch (const SyntaxError &) {
    // Not a literal the script reads: the text itself.
    std::string text = c.valueText;
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return makeString(text, xhost::kEncodingUTF8);
  }
}

// New: the host makes the object and runs the class constructors; then the Constructor the
// arguments choose runs: the script class's own, the plugin's, or, for the host's exception
// classes, the message and error number are set as their constructor sets them.
Value Interpreter::newObject(const std::string &className, std::vector<Arg> &args, Pos pos) {
  const ClassEntry *cls = catalog_.findClass(className);
  if (!cls) throw SyntaxError(pos, "unknown class " + className);
  if (equalsNoCase(cls->name, "MemoryBlock")) return newMemoryBlock(args, pos);
  Value obj;
  try {
    obj = Value::object(xhost::Host::get().newObject(cls->name));
  } catch (const xhost::HostException &e) {
    throw ScriptException{Value::object(e.exception())};
  } catch (const xhost::CallError &e) {
    throw SyntaxError(pos, e.what());
  }
  raiseDeferred();
  const ClassEntry *owner = nullptr;
  if (const Routine *r = scriptMethod(cls, "Constructor", owner)) {
    callRoutine(*r, obj, owner, args, pos);
    return obj;
  }
  std::vector<const Member *> constructors;
  for (const ClassEntry *c = cls; c; c = c->super)
    for (const Member &m : c->methods)
      if (equalsNoCase(m.sig.name, "Constructor")) constructors.push_back(&m);
  if (!constructors.empty()) {
    callMembers(constructors, &obj, args, pos, cls->name, "Constructor");
    return obj;
  }
  for (const ClassEntry *c = cls; c; c = c->super) {
    if (c->constructorProperties.empty()) continue;
    if (args.size() > c->constructorProperties.size())
      throw SyntaxError(pos, "New " + cls->name + " takes at most " +
                                 std::to_string(c->constructorProperties.size()) + " arguments");
    for (size_t i = 0; i < args.size(); ++i)
      for (const ClassEntry *level = c; level; level = level->super)
        for (const PropertyEntry &p : level->properties)
          if (equalsNoCase(p.name, c->constructorProperties[i]))
            writeProperty(p, &obj, args[i].value, args[i].expr ? args[i].expr->pos : pos);
    return obj;
  }
  if (!args.empty()) throw SyntaxError(pos, cls->name + " has no Constructor taking arguments");
  return obj;
}

}  // namespace qh::script
