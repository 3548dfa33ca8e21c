// properties.cpp: properties by name: of objects (the class chain, host classes included), of
// classes (shared) and of modules.
//
// A standard accessor reads or writes the instance data of the declaring class level at the
// property's offset; a String or Object value held there is locked when stored and released when
// replaced or when the object dies. A custom instance getter is T g(REALobject, intptr_t param),
// a setter void s(REALobject, intptr_t param, T); shared and module accessors are T g() and
// void s(T).
#include <cstring>

#include "internal.h"

namespace xhost::detail {
namespace {

Abi abiOfProperty(const REALproperty &p) {
  if (!p.type) return Abi::Void;
  std::string_view type = p.type;
  bool array = type.size() > 2 && type.substr(type.size() - 2) == "()";
  if (array) type.remove_suffix(2);
  return abiOfType(type, array, false);
}

bool readableProps(const REALproperty *table, int64_t count) {
  return table && count > 0 && count <= 10000;
}

const REALproperty *findIn(const REALproperty *table, int64_t count, std::string_view name) {
  if (!readableProps(table, count)) return nullptr;
  for (int64_t i = 0; i < count; ++i)
    if (table[i].name && equalsNoCase(table[i].name, name)) return &table[i];
  return nullptr;
}

PropertyRef makeRef(const REALproperty *prop, HostClass *owner, REALobject self, bool shared,
                    std::string what) {
  PropertyRef p;
  p.prop = prop;
  p.owner = owner;
  p.self = self;
  p.shared = shared;
  p.type = abiOfProperty(*prop);
  p.what = std::move(what);
  return p;
}

PropertyRef lookupShared(std::string_view className, std::string_view name) {
  State &s = state();
  std::lock_guard guard(s.lock);
  HostClass *cls = findClass(s, className);
  if (!cls) throw CallError("no class " + std::string(className));
  for (HostClass *c = cls; c; c = c->super) {
    if (c->kind != ClassKind::Plugin) continue;
    const REALproperty *p = findIn(c->def->sharedProperties, c->def->sharedPropertyCount, name);
    if (p) return makeRef(p, c, nullptr, true, c->name + "." + p->name);
  }
  throw CallError("the class " + cls->name + " has no shared property " + std::string(name));
}

PropertyRef lookupModule(std::string_view name) {
  State &s = state();
  std::lock_guard guard(s.lock);
  for (const ModuleRec &m : s.modules) {
    if (m.def->propertyCount > 10000) continue;
    const REALproperty *p =
        findIn(m.def->properties, static_cast<int64_t>(m.def->propertyCount), name);
    if (p)
      return makeRef(p, nullptr, nullptr, true,
                     std::string(m.def->name ? m.def->name : "?") + "." + p->name);
  }
  throw CallError("no module has a property " + std::string(name));
}

// Custom accessors by binary type.
template <class C>
C callGetter(const PropertyRef &p) {
  if (p.shared) return reinterpret_cast<C (*)()>(p.prop->getter)();
  return reinterpret_cast<C (*)(REALobject, intptr_t)>(p.prop->getter)(
      p.self, static_cast<intptr_t>(p.prop->param));
}
template <class C>
void callSetter(const PropertyRef &p, const void *in) {
  C value;
  std::memcpy(&value, in, sizeof value);
  if (p.shared)
    reinterpret_cast<void (*)(C)>(p.prop->setter)(value);
  else
    reinterpret_cast<void (*)(REALobject, intptr_t, C)>(p.prop->setter)(
        p.self, static_cast<intptr_t>(p.prop->param), value);
}

template <class F>
void byAbi(Abi abi, F &&f) {
  switch (abi) {
    case Abi::I8:
      return f(int8_t{});
    case Abi::I16:
      return f(int16_t{});
    case Abi::I32:
      return f(int32_t{});
    case Abi::I64:
      return f(int64_t{});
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
      return f(static_cast<REALstring>(nullptr));
    case Abi::Object:
      return f(static_cast<REALobject>(nullptr));
    case Abi::Void:
      fatal("a property without type was read or written");
  }
}

void getValue(const PropertyRef &p, void *out) {
  if (p.standardGetter()) return readStandard(p, out);
  byAbi(p.type, [&](auto tag) {
    auto v = callGetter<decltype(tag)>(p);
    std::memcpy(out, &v, sizeof v);
  });
}

void setValue(const PropertyRef &p, const void *in) {
  if (p.standardSetter()) return writeStandard(p, in);
  byAbi(p.type, [&](auto tag) { callSetter<decltype(tag)>(p, in); });
}

void releaseValue(Abi type, void *value) {
  if (type == Abi::String) unlockString(*static_cast<REALstring *>(value));
  if (type == Abi::Object) unlockObject(*static_cast<REALobject *>(value));
}

// The entry points' common part: a property of o by name, of the given type; false when o is
// nil, the property is unknown, of another type, or lacks the accessor.
bool entryProperty(REALobject o, const char *name, Abi type, bool forSet, PropertyRef &p) {
  if (!o || !name) return false;
  p = lookupProperty(o, name);
  if (!p.prop || p.type != type) return false;
  return forSet ? p.prop->setter != nullptr : p.prop->getter != nullptr;
}

}  // namespace

void *PropertyRef::slot() const {
  int64_t offset = static_cast<int32_t>(prop->param);
  int64_t size = static_cast<int64_t>(abiSize(type));
  if (shared || !owner)
    fatal("%s: a shared or module property with the standard accessor has no instance data",
          what.c_str());
  if (offset < 0 || offset + size > owner->ownDataSize)
    fatal(
        "%s: standard accessor at offset %lld, size %lld, outside the %lld bytes of instance "
        "data of %s",
        what.c_str(), static_cast<long long>(offset), static_cast<long long>(size),
        static_cast<long long>(owner->ownDataSize), owner->name.c_str());
  return bytesOf(self) + owner->dataOffset + offset;
}

PropertyRef lookupProperty(REALobject o, std::string_view name, std::string_view from) {
  State &s = state();
  std::lock_guard guard(s.lock);
  ObjRec &r = liveRecord(o, "property access");
  HostClass *start = r.cls;
  if (!from.empty()) {
    while (start && !equalsNoCase(start->name, from)) start = start->super;
    if (!start) start = r.cls;  // no class of the chain: the object's own
  }
  for (HostClass *c = start; c; c = c->super) {
    const REALproperty *p = nullptr;
    if (c->kind == ClassKind::Plugin)
      p = findIn(c->def->properties, c->def->propertyCount, name);
    else if (c->kind == ClassKind::Builtin)
      p = findIn(c->builtinProperties.data(), static_cast<int64_t>(c->builtinProperties.size()),
                 name);
    if (p) return makeRef(p, c, o, false, c->name + "." + p->name);
  }
  return {};
}

void readStandard(const PropertyRef &p, void *out) {
  State &s = state();
  std::lock_guard guard(s.lock);
  void *slot = p.slot();
  std::memcpy(out, slot, abiSize(p.type));
  if (p.type == Abi::String) lockString(*static_cast<REALstring *>(out));
  if (p.type == Abi::Object) lockObject(*static_cast<REALobject *>(out));
}

void writeStandard(const PropertyRef &p, const void *in) {
  State &s = state();
  std::lock_guard guard(s.lock);
  void *slot = p.slot();
  size_t size = abiSize(p.type);
  if (p.type == Abi::String) lockString(*static_cast<const REALstring *>(in));
  if (p.type == Abi::Object) lockObject(*static_cast<const REALobject *>(in));
  char old[8];
  std::memcpy(old, slot, size);
  std::memcpy(slot, in, size);
  releaseValue(p.type, old);
}

const std::vector<HostClass::ManagedSlot> &managedSlots(HostClass *level) {
  std::call_once(level->managedSlotsFound, [level] {
    const REALproperty *table = nullptr;
    int64_t count = 0;
    if (level->kind == ClassKind::Plugin) {
      table = level->def->properties;
      count = level->def->propertyCount;
    } else if (level->kind == ClassKind::Builtin) {
      table = level->builtinProperties.data();
      count = static_cast<int64_t>(level->builtinProperties.size());
    }
    if (!readableProps(table, count)) return;
    for (int64_t i = 0; i < count; ++i) {
      const REALproperty &p = table[i];
      Abi type = abiOfProperty(p);
      if (type != Abi::String && type != Abi::Object) continue;
      if (p.getter != kREALstandardAccessor && p.setter != kREALstandardAccessor) continue;
      int64_t offset = static_cast<int32_t>(p.param);
      bool inside = offset >= 0 && offset + 8 <= level->ownDataSize;
      level->managedSlots.push_back({&p, type, inside});
    }
  });
  return level->managedSlots;
}

void releaseStandardValues(REALobject o, HostClass *level) {
  for (const HostClass::ManagedSlot &m : managedSlots(level)) {
    // An offset outside the data stops the run here, with the accessor's own message.
    void *slot = m.inside ? bytesOf(o) + level->dataOffset + static_cast<int32_t>(m.prop->param)
                          : makeRef(m.prop, level, o, false, level->name).slot();
    char value[8];
    std::memcpy(value, slot, 8);
    std::memset(slot, 0, 8);
    releaseValue(m.type, value);
  }
}

// ---------------------------------------------------------------------------------------------
// Entry points. A String read through REALGetPropValueString is a reference the caller owns.

// One property read or write through the entry points: false when the object has no such
// property of that type (or no destination was given).
RBBoolean writeEntry(REALobject o, const char *name, Abi type, const void *value) {
  PropertyRef p;
  if (!entryProperty(o, name, type, true, p)) return 0;
  setValue(p, value);
  return 1;
}

RBBoolean readEntry(REALobject o, const char *name, Abi type, void *out) {
  PropertyRef p;
  if (!out || !entryProperty(o, name, type, false, p)) return 0;
  getValue(p, out);
  return 1;
}

RBBoolean impl_REALSetPropValueString(REALobject o, const char *name, REALstring value) {
  return writeEntry(o, name, Abi::String, &value);
}

RBBoolean impl_REALGetPropValueString(REALobject o, const char *name, REALstring *out) {
  return readEntry(o, name, Abi::String, out);
}

RBBoolean impl_REALSetPropValueInteger(REALobject o, const char *name, RBInteger value) {
  return writeEntry(o, name, Abi::I64, &value);
}

RBBoolean impl_REALGetPropValueInteger(REALobject o, const char *name, RBInteger *out) {
  return readEntry(o, name, Abi::I64, out);
}

RBBoolean impl_REALSetPropValueDouble(REALobject o, const char *name, double value) {
  return writeEntry(o, name, Abi::F64, &value);
}

RBBoolean impl_REALGetPropValueDouble(REALobject o, const char *name, double *out) {
  return readEntry(o, name, Abi::F64, out);
}

// The value is lent for the call; an Object read is a reference the caller owns.
RBBoolean impl_REALSetPropValueObject(REALobject o, const char *name, REALobject value) {
  return writeEntry(o, name, Abi::Object, &value);
}

RBBoolean impl_REALGetPropValueObject(REALobject o, const char *name, REALobject *out) {
  return readEntry(o, name, Abi::Object, out);
}

// The typed readers: each reads a property declared with exactly its type.
RBBoolean impl_REALGetPropValueSingle(REALobject o, const char *name, float *out) {
  return readEntry(o, name, Abi::F32, out);
}

RBBoolean impl_REALGetPropValueBoolean(REALobject o, const char *name, RBBoolean *out) {
  return readEntry(o, name, Abi::U8, out);
}

RBBoolean impl_REALGetPropValueInt32(REALobject o, const char *name, int32_t *out) {
  return readEntry(o, name, Abi::I32, out);
}

RBBoolean impl_REALGetPropValueInt64(REALobject o, const char *name, int64_t *out) {
  return readEntry(o, name, Abi::I64, out);
}

RBBoolean impl_REALGetPropValueUInt32(REALobject o, const char *name, uint32_t *out) {
  return readEntry(o, name, Abi::U32, out);
}

RBBoolean impl_REALGetPropValueUInt64(REALobject o, const char *name, uint64_t *out) {
  return readEntry(o, name, Abi::U64, out);
}

RBBoolean impl_REALGetPropValuePtr(REALobject o, const char *name, void **out) {
  return readEntry(o, name, Abi::Ptr, out);
}

// ---------------------------------------------------------------------------------------------
// The C++ API's part.

namespace {

// The property a call through the C++ API reads ("read") or writes ("write"), checked against the
// binary type the caller gave.
PropertyRef apiProperty(PropertyOwner owner, REALobject self, std::string_view className,
                        std::string_view name, Abi type, const char *access) {
  PropertyRef p;
  switch (owner) {
    case PropertyOwner::Instance:
      if (!self)
        throw CallError(std::string(access) + " of property " + std::string(name) +
                        " of a nil object");
      p = lookupProperty(self, name, className);
      if (!p.prop)
        throw CallError(std::string("the class ") + detail::className(self) + " has no property " +
                        std::string(name));
      break;
    case PropertyOwner::Shared:
      p = lookupShared(className, name);
      break;
    case PropertyOwner::Module:
      p = lookupModule(name);
      break;
  }
  if (p.type != type)
    throw CallError(p.what + " is declared as " + (p.prop->type ? p.prop->type : "nothing") + " (" +
                    abiName(p.type) + "); the call " + access + "s " + abiName(type));
  return p;
}

}  // namespace

namespace {

// The accessor's read inside a call scope: what it raises pends until it returns, and the value
// it gave is dropped then.
inline void readThrough(const PropertyRef &p, Abi type, void *out) {
  CallScope scope;
  getValue(p, out);
  if (scope.pending()) {
    releaseValue(type, out);
    std::memset(out, 0, abiSize(type));
    scope.raisePending();
  }
}

// The accessor's part of a read or write, once the property is found.
void readFound(const PropertyRef &p, const std::string &what, Abi type, void *out) {
  if (!p.prop->getter) throw CallError(what + " has no getter");
  if (p.standardGetter() && p.shared)
    throw CallError(what + " is shared but has the standard getter");
  readThrough(p, type, out);
}

void writeFound(const PropertyRef &p, const std::string &what, const void *in) {
  if (!p.prop->setter) throw CallError(what + " is read-only");
  if (p.standardSetter() && p.shared)
    throw CallError(what + " is shared but has the standard setter");
  CallScope scope;
  setValue(p, in);
  scope.raisePending();
}

// A bound property on one object: the object must be alive and of a class chain that holds the
// declaring level, and the type the one it was bound with.
// Whether the live object self's chain holds the level that declares p.
bool onChain(const PropertyRef &p, REALobject self) {
  HostClass *c = liveRecord(self, "property access").cls;
  while (c && c != p.owner) c = c->super;
  return c != nullptr;
}

PropertyRef boundOn(const PropertyRef &p, REALobject self, Abi type, const char *access) {
  if (!self) throw CallError(std::string(access) + " of property " + p.what + " of a nil object");
  // An object of another chain: the property is found by name on it, as Object::property does.
  if (!onChain(p, self))
    return apiProperty(PropertyOwner::Instance, self, p.owner->name, p.prop->name, type, access);
  if (p.type != type)
    throw CallError(p.what + " is declared as " + (p.prop->type ? p.prop->type : "nothing") + " (" +
                    abiName(p.type) + "); the call " + access + "s " + abiName(type));
  PropertyRef at;
  at.prop = p.prop;
  at.owner = p.owner;
  at.self = self;
  at.type = p.type;
  return at;
}

}  // namespace

void getProperty(PropertyOwner owner, REALobject self, std::string_view className,
                 std::string_view name, Abi type, void *out) {
  PropertyRef p = apiProperty(owner, self, className, name, type, "read");
  readFound(p, p.what, type, out);
}

void setProperty(PropertyOwner owner, REALobject self, std::string_view className,
                 std::string_view name, Abi type, const void *in) {
  PropertyRef p = apiProperty(owner, self, className, name, type, "write");
  writeFound(p, p.what, in);
}

std::shared_ptr<const PropertyRef> bindProperty(REALobject self, std::string_view className,
                                                std::string_view name, Abi type) {
  PropertyRef p = apiProperty(PropertyOwner::Instance, self, className, name, type, "bind");
  if (p.standardGetter() || p.standardSetter()) {
    // The accessor's place in the instance data is checked once, here.
    std::lock_guard guard(state().lock);
    (void)p.slot();
  }
  p.self = nullptr;
  return std::make_shared<const PropertyRef>(std::move(p));
}

void getBound(const PropertyRef &p, REALobject self, Abi type, void *out) {
  // The common case, an instance property with a getter read on an object of the chain it was
  // bound on with its own type, is read in place: the checks of boundOn and readFound without
  // the copy; anything else goes the long way and fails there with its message.
  if (self && p.type == type && !p.shared && p.prop->getter && onChain(p, self)) {
    PropertyRef at;
    at.prop = p.prop;
    at.owner = p.owner;
    at.self = self;
    at.type = type;
    return readThrough(at, type, out);
  }
  readFound(boundOn(p, self, type, "read"), p.what, type, out);
}

void setBound(const PropertyRef &p, REALobject self, Abi type, const void *in) {
  writeFound(boundOn(p, self, type, "write"), p.what, in);
}

}  // namespace xhost::detail
