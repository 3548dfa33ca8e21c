// objects.cpp: host objects: creation, reference counts, constructors and destructors, zombies.
//
// An object is one zero-filled block: the 48-byte header (dispatch word, class word, a state
// word, the reference count at 24) and then each class level's instance data. Constructors run
// from the root class down, destructors from the object's class up; after the last destructor
// the instance data is overwritten with 0xDB and the block is kept as a zombie, so that a late
// lock, unlock or property access is reported with the class name instead of corrupting memory.
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace xhost::detail {
namespace {

// What the header's first word points at: the host dispatches through its class record, so the
// table only marks the block as a host object for someone reading memory.
const void *const kDispatchTable[4] = {};
constexpr uintptr_t kLiveMark = 0x4a424f54534f4858ULL;  // "XHOSTOBJ"
constexpr uintptr_t kDeadMark = 0x4549424d4f5a4858ULL;  // "XHZOMBIE"

std::vector<HostClass *> chainFromRoot(HostClass *cls) {
  std::vector<HostClass *> chain;
  for (HostClass *c = cls; c; c = c->super) chain.insert(chain.begin(), c);
  return chain;
}

// Runs o's destructors (own class first), then releases the values of the host-managed fields,
// then buries the object. The refcount is 0 throughout; the destructors may lock and unlock o
// but must leave it at 0.
void destroy(State &s, ObjRec &r) {
  REALobject o = r.object;
  HostClass *cls = r.cls;
  r.state = ObjState::Dying;
  for (HostClass *c = cls; c; c = c->super) {
    if (c->kind == ClassKind::Plugin && c->def->destructor) {
      s.lock.unlock();
      c->def->destructor(o);
      s.lock.lock();
    }
    if (c->finalize) c->finalize(o);
    releaseStandardValues(o, c);
  }
  if (header(o)->refCount != 0)
    fatal("a %s was locked by its destructor and kept alive (reference count %lld)",
          cls->name.c_str(), static_cast<long long>(header(o)->refCount));
  r.state = ObjState::Dead;
  r.deathStack = currentStack();
  header(o)->reserved16 = reinterpret_cast<void *>(kDeadMark);
  std::memset(bytesOf(o) + kREALobjectDataOffset, 0xDB,
              static_cast<size_t>(cls->instanceSize()) - kREALobjectDataOffset);
  --cls->live;
}

}  // namespace

ObjRec &liveRecord(REALobject o, const char *what) {
  State &s = state();
  std::lock_guard guard(s.lock);
  auto it = s.objects.find(o);
  if (it == s.objects.end())
    fatal("%s of %p, which is no host object", what, static_cast<void *>(o));
  ObjRec &r = it->second;
  if (r.state == ObjState::Dead)
    fatalDead(r.deathStack,
              "%s of a dead %s (object #%llu at %p): it was released once too often, or used after "
              "its last release",
              what, r.cls->name.c_str(), static_cast<unsigned long long>(r.serial),
              static_cast<void *>(o));
  return r;
}

REALobject newInstance(State &s, HostClass *cls) {
  std::vector<HostClass *> chain;
  REALobject o;
  {
    std::lock_guard guard(s.lock);
    if (!cls->superResolved) return nullptr;
    size_t size = static_cast<size_t>(cls->instanceSize());
    o = static_cast<REALobject>(std::calloc(1, size));
    if (!o) fatal("out of memory for a %s of %zu bytes", cls->name.c_str(), size);
    REALobjectHeader *h = header(o);
    h->vtable = const_cast<void **>(kDispatchTable);
    h->classWord = cls;
    h->reserved16 = reinterpret_cast<void *>(kLiveMark);
    h->refCount = 1;
    ObjRec &r = s.objects[o];
    r.object = o;
    r.cls = cls;
    r.serial = s.nextSerial++;
    ++cls->live;
    ++cls->made;
    chain = chainFromRoot(cls);
  }
  for (HostClass *c : chain) {
    if (c->kind == ClassKind::Builtin && c->initialize) c->initialize(o);
    if (c->kind == ClassKind::Plugin && c->def->constructor) c->def->constructor(o);
  }
  return o;
}

void lockObject(REALobject o) {
  if (!o) return;
  State &s = state();
  std::lock_guard guard(s.lock);
  liveRecord(o, "REALLockObject");
  ++header(o)->refCount;
}

void unlockObject(REALobject o) {
  if (!o) return;
  State &s = state();
  std::lock_guard guard(s.lock);
  ObjRec &r = liveRecord(o, "REALUnlockObject");
  int64_t &count = header(o)->refCount;
  if (count <= 0)
    fatal("REALUnlockObject of a %s that holds no reference (count %lld, in its destructor)",
          r.cls->name.c_str(), static_cast<long long>(count));
  if (--count == r.hostRefs && r.state == ObjState::Live) {
    count = 0;
    destroy(s, r);
  }
}

REALobject impl_REALnewInstance(const char *name) {
  if (!name) return nullptr;
  State &s = state();
  HostClass *cls;
  {
    std::lock_guard guard(s.lock);
    cls = findClass(s, name);
  }
  return cls ? newInstance(s, cls) : nullptr;
}

void impl_REALLockObject(REALobject o) {
  lockObject(o);
}
void impl_REALUnlockObject(REALobject o) {
  unlockObject(o);
}

void unlockResult(REALobject o) {
  unlockObject(o);
}

}  // namespace xhost::detail

namespace xhost {

Object Host::newObject(std::string_view name) {
  using namespace detail;
  State &s = state();
  HostClass *cls;
  {
    std::lock_guard guard(s.lock);
    cls = findClass(s, name);
    if (!cls) throw CallError("newObject: no class " + std::string(name));
    if (!cls->superResolved)
      throw CallError("newObject: " + cls->name + " derives from " + cls->superName +
                      ", which the host does not have");
  }
  CallScope scope;
  Object o = Object::adopt(newInstance(s, cls));
  scope.raisePending();
  return o;
}

int64_t Host::liveObjects(std::string_view name) const {
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  int64_t n = 0;
  for (auto &c : s.classes)
    if (detail::equalsNoCase(c->name, name)) n += c->live;
  return n;
}

int64_t Host::objectsMade(std::string_view name) const {
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  int64_t n = 0;
  for (auto &c : s.classes)
    if (detail::equalsNoCase(c->name, name)) n += c->made;
  return n;
}

}  // namespace xhost
