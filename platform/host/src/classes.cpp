// classes.cpp: the class table: the host's own classes, what plugins register, the subclasses
// host code defines, and the event identifiers handed out at registration.
//
// Instance layout: every object starts with the 48-byte header. A host class's data follows its
// superclass's; a plugin class's data begins right after the header, or after the data of the
// host classes it derives from, and is shared with its plugin superclasses (a plugin subclass
// reads its superclass's data at the same offset; data of its own would overlap it). That offset
// is what REALRegisterClass writes into forSystemUse: 48 for a class without a host superclass,
// 48 + 32 for a class deriving from "RuntimeException" (the host's Message, Reason and
// ErrorNumber come first). A class whose superclass is not registered yet gets 48 for now; its
// layout, and forSystemUse, are settled when the superclass arrives. Data sizes are rounded up
// to 16 bytes.
#include <cstring>

#include "internal.h"

namespace xhost::detail {
namespace {

int64_t roundUp16(int64_t n) {
  return n <= 0 ? 0 : (n + 15) / 16 * 16;
}

// Where a class level's data begins, given its (settled) superclass.
int64_t dataOffsetUnder(const HostClass *super, ClassKind kind) {
  if (!super) return static_cast<int64_t>(kREALobjectDataOffset);
  if (kind == ClassKind::Builtin || super->kind == ClassKind::Builtin) return super->instanceSize();
  return super->dataOffset;
}

// Counts beyond this are not read: a table that long is a broken record (the plugin's own checks
// report it), and reading it would run past the plugin's data.
constexpr int64_t kMaxTableCount = 10000;

template <class T>
bool readableTable(const T *table, int64_t count) {
  return table && count > 0 && count <= kMaxTableCount;
}

// The host's exception family. RuntimeException's own data: Message, Reason, ErrorNumber and one
// word kept free, 32 bytes.
constexpr int64_t kRuntimeExceptionDataSize = 32;

REALproperty standardProperty(const char *name, const char *type, int64_t offset) {
  REALproperty p{};
  p.name = name;
  p.type = type;
  p.getter = kREALstandardAccessor;
  p.setter = kREALstandardAccessor;
  p.param = offset;
  return p;
}

struct BuiltinRow {
  const char *name;
  const char *superName;
};
const BuiltinRow kBuiltinClasses[] = {
    {"RuntimeException", nullptr},
    {"NilObjectException", "RuntimeException"},
    {"OutOfBoundsException", "RuntimeException"},
    {"UnsupportedOperationException", "RuntimeException"},
    {"OutOfMemoryException", "RuntimeException"},
    {"InvalidArgumentException", "RuntimeException"},
};

HostClass *addClass(State &s, std::unique_ptr<HostClass> cls) {
  HostClass *raw = cls.get();
  s.classes.push_back(std::move(cls));
  if (raw->name.empty()) return raw;
  auto [it, fresh] = s.byName.emplace(lowerCase(raw->name), raw);
  raw->duplicate = !fresh;
  return raw;
}

bool withheld(const State &s, std::string_view name) {
  for (const std::string &w : s.config.withheldClasses)
    if (equalsNoCase(w, name)) return true;
  return false;
}

// Sets cls's layout from its superclass and writes forSystemUse; then does the same for every
// class that waits for cls or derives from it.
void settleLayout(State &s, HostClass *cls) {
  if (!cls->superName.empty() && !cls->super) {
    HostClass *super = findClass(s, cls->superName);
    for (HostClass *c = super; c; c = c->super)
      if (c == cls) fatal("the class %s is its own superclass", cls->name.c_str());
    cls->super = super;
    cls->superResolved = super && super->superResolved;
  } else if (cls->super) {
    cls->superResolved = cls->super->superResolved;
  }
  cls->dataOffset = dataOffsetUnder(cls->superResolved ? cls->super : nullptr, cls->kind);
  forgetLife(cls);
  if (cls->kind == ClassKind::Plugin) cls->def->forSystemUse = cls->dataOffset;
  for (auto &other : s.classes) {
    HostClass *o = other.get();
    if (o == cls) continue;
    bool waits = !o->super && !o->superName.empty() && equalsNoCase(o->superName, cls->name) &&
                 findClass(s, o->superName) == cls;
    if (waits || o->super == cls) settleLayout(s, o);
  }
}

// Plugin interface version 9 gets a pointer to a host record holding the identifier; later
// versions get the identifier itself.
void registerEvents(State &s, HostClass *cls, uint32_t interfaceVersion) {
  REALclassDefinition *def = cls->def;
  if (!readableTable(def->events, def->eventCount)) return;
  for (int64_t i = 0; i < def->eventCount; ++i) {
    REALevent &ev = def->events[i];
    EventDef &e = s.eventDefs.emplace_back();
    e.owner = cls;
    e.identifier = s.nextEventId++;
    if (ev.declaration) {
      e.declaration = ev.declaration;
      e.name = parseDeclaration(ev.declaration).name;
    }
    cls->events.push_back(&e);
    if (interfaceVersion <= 9) {
      EventToken &token = s.eventTokens.emplace_back();
      token.declaration = ev.declaration;
      token.identifier = e.identifier;
      ev.forSystemUse = reinterpret_cast<intptr_t>(&token);
    } else {
      ev.forSystemUse = e.identifier;
    }
  }
}

LoadedPlugin &loadingPlugin(State &s, const char *what) {
  if (s.loadingPlugin < 0) fatal("%s called outside REALPluginMain", what);
  return s.plugins[static_cast<size_t>(s.loadingPlugin)];
}

}  // namespace

bool HostClass::isKindOf(const HostClass *other) const {
  for (const HostClass *c = this; c; c = c->super)
    if (c == other) return true;
  return false;
}

void installBuiltinClasses(State &s) {
  for (const BuiltinRow &row : kBuiltinClasses) {
    auto cls = std::make_unique<HostClass>();
    cls->name = row.name;
    cls->kind = ClassKind::Builtin;
    if (row.superName) {
      cls->superName = row.superName;
      cls->super = findClass(s, row.superName);
    } else {
      cls->ownDataSize = kRuntimeExceptionDataSize;
      cls->builtinProperties = {standardProperty("Message", "String", 0),
                                standardProperty("Reason", "String", 8),
                                standardProperty("ErrorNumber", "Integer", 16)};
    }
    cls->dataOffset = dataOffsetUnder(cls->super, cls->kind);
    addClass(s, std::move(cls));
  }
  installMemoryBlockClass(s);
  installVariantClasses(s);
  installDictionaryClass(s);
  installDateClasses(s);
  installFolderItemClass(s);
  installDelegateClass(s);
}

HostClass *findClass(State &s, std::string_view name) {
  // Code that makes objects asks for one class many times in a row, by the name as registered.
  if (s.lastFound && s.lastFound->name == name) return s.lastFound;
  if (name.empty() || withheld(s, name)) return nullptr;
  auto it = s.byName.find(lowerCase(name));
  if (it == s.byName.end()) return nullptr;
  s.lastFound = it->second;
  return it->second;
}

// ---------------------------------------------------------------------------------------------
// Registration entry points. The records belong to the plugin (static tables or its heap copies)
// and live for the process; the host keeps pointers to them and reads them through rb_abi.h.

void impl_REALRegisterClass(REALclassDefinition *def) {
  State &s = state();
  std::lock_guard guard(s.lock);
  LoadedPlugin &plugin = loadingPlugin(s, "PluginRegisterClass");
  if (!def) fatal("PluginRegisterClass with a nil class definition from %s", plugin.path.c_str());
  plugin.classes.push_back(def);
  auto cls = std::make_unique<HostClass>();
  cls->kind = ClassKind::Plugin;
  cls->def = def;
  cls->pluginIndex = static_cast<size_t>(s.loadingPlugin);
  if (def->name) cls->name = def->name;
  if (def->superName) cls->superName = def->superName;
  cls->ownDataSize = roundUp16(def->dataSize);
  HostClass *raw = addClass(s, std::move(cls));
  if (raw->duplicate) plugin.duplicateClasses.push_back(raw->name);
  registerEvents(s, raw, plugin.interfaceVersion);
  settleLayout(s, raw);
}

void impl_REALRegisterModule(REALmoduleDefinition *def) {
  State &s = state();
  std::lock_guard guard(s.lock);
  LoadedPlugin &plugin = loadingPlugin(s, "PluginRegisterModule");
  if (!def) fatal("PluginRegisterModule with a nil module definition from %s", plugin.path.c_str());
  plugin.modules.push_back(def);
  s.modules.push_back({def, static_cast<size_t>(s.loadingPlugin)});
}

void impl_REALRegisterMethod(REALmethodDefinition *def) {
  State &s = state();
  std::lock_guard guard(s.lock);
  LoadedPlugin &plugin = loadingPlugin(s, "PluginRegisterMethod");
  if (!def) fatal("PluginRegisterMethod with a nil method definition from %s", plugin.path.c_str());
  plugin.globalMethods.push_back(def);
  s.globals.push_back({def, static_cast<size_t>(s.loadingPlugin)});
}

REALclassRef impl_REALGetClassRef(const char *name) {
  if (!name) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  return reinterpret_cast<REALclassRef>(findClass(s, name));
}

RBBoolean impl_REALObjectIsA(REALobject o, REALclassRef ref) {
  if (!o || !ref) return 0;
  State &s = state();
  std::lock_guard guard(s.lock);
  ObjRec &r = liveRecord(o, "RuntimeObjectIsa");
  return r.cls->isKindOf(reinterpret_cast<HostClass *>(ref)) ? 1 : 0;
}

// The implementation of event 'identifier' that o's class supplies: the nearest class level
// between o's class and the class declaring the event that implements it. Nil when none does or
// when o is not of the declaring class.
void *impl_REALGetEventInstance(REALobject o, intptr_t identifier) {
  if (!o) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  ObjRec &r = liveRecord(o, "GetEventInstance");
  intptr_t index = identifier - 0x1001;
  if (index < 0 || index >= static_cast<intptr_t>(s.eventDefs.size()))
    fatal("GetEventInstance on a %s with 0x%lx, which is no event identifier", r.cls->name.c_str(),
          static_cast<unsigned long>(identifier));
  const EventDef &e = s.eventDefs[static_cast<size_t>(index)];
  if (!r.cls->isKindOf(e.owner)) return nullptr;
  for (HostClass *c = r.cls; c && c != e.owner; c = c->super) {
    if (c->kind == ClassKind::Scripted) {
      for (const EventImplementation &impl : c->scriptedEvents)
        if (equalsNoCase(impl.name, e.name)) return impl.function;
    } else if (c->kind == ClassKind::Plugin &&
               readableTable(c->def->eventInstances, c->def->eventInstanceCount)) {
      for (int64_t i = 0; i < c->def->eventInstanceCount; ++i) {
        const REALeventInstance &impl = c->def->eventInstances[i];
        if (impl.name && equalsNoCase(impl.name, e.name)) return impl.implementation;
      }
    }
  }
  return nullptr;
}

}  // namespace xhost::detail

namespace xhost {

void Host::defineSubclass(const SubclassSpec &spec) {
  using namespace detail;
  State &s = state();
  std::lock_guard guard(s.lock);
  if (spec.name.empty()) throw CallError("defineSubclass: a class needs a name");
  if (s.byName.count(lowerCase(spec.name)))
    throw CallError("defineSubclass: the class name " + spec.name + " is taken");
  HostClass *super = findClass(s, spec.superName);
  if (!super) throw CallError("defineSubclass: " + spec.name + ": no superclass " + spec.superName);
  if (!super->superResolved)
    throw CallError("defineSubclass: " + spec.name + ": the superclass " + spec.superName +
                    " waits for its own superclass");
  for (const EventImplementation &impl : spec.events) {
    bool declared = false;
    for (HostClass *c = super; c && !declared; c = c->super)
      for (const EventDef *e : c->events) declared = declared || equalsNoCase(e->name, impl.name);
    if (!declared)
      throw CallError("defineSubclass: " + spec.name + ": no event " + impl.name + " in " +
                      spec.superName + " or its superclasses");
    if (!impl.function)
      throw CallError("defineSubclass: " + spec.name + ": event " + impl.name + " has no function");
  }
  auto cls = std::make_unique<HostClass>();
  cls->name = spec.name;
  cls->superName = spec.superName;
  cls->super = super;
  cls->kind = ClassKind::Scripted;
  cls->scriptedEvents = spec.events;
  cls->dataOffset = dataOffsetUnder(super, cls->kind);
  addClass(s, std::move(cls));
}

}  // namespace xhost
