// objects.cpp: host objects: creation, reference counts, constructors and destructors, zombies.
//
// An object is one zero-filled block: the host's record (ObjRec), then the 48-byte header
// (dispatch word, class word, the mark at 16, the reference count at 24) and then each class
// level's instance data; the plugin is handed the header. Constructors run from the root class
// down, destructors from the object's class up; after the last destructor the instance data is
// overwritten with 0xDB, the mark turns to the dead one and the block is kept as a zombie, so
// that a late lock, unlock or property access is reported with the class name instead of
// corrupting memory. The newest Config::quarantine zombies are kept; older ones are freed, so a
// long run stays in bounded memory.
//
// Locking and unlocking count in the header atomically and check the mark, without a lock: the
// plugin takes and drops a reference on every registry hit, from any thread.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "internal.h"

namespace xhost::detail {
namespace {

// What the header's first word points at: the host dispatches through its class record, so the
// table only marks the block as a host object for someone reading memory.
const void *const kDispatchTable[4] = {};
constexpr uint64_t kLiveMark = 0x4a424f54534f4858ULL;  // "XHOSTOBJ"
constexpr uint64_t kDeadMark = 0x4549424d4f5a4858ULL;  // "XHZOMBIE"

uint64_t markOf(REALobject o) {
  return peekWord(bytesOf(o) + offsetof(REALobjectHeader, reserved16));
}

std::atomic_ref<int64_t> countOf(REALobject o) {
  return std::atomic_ref<int64_t>(header(o)->refCount);
}

// The stop for a block that is not a live object: a zombie is named with the stack of its
// last release, anything else as no host object.
[[noreturn]] __attribute__((noinline)) void notLive(REALobject o, const char *what) {
  State *s = stateIfStarted();
  if (s && markOf(o) == kDeadMark) {
    ObjRec &r = recordOf(o);
    static const std::vector<void *> none;
    fatalDead(r.deathStack ? *r.deathStack : none,
              "%s of a dead %s (object #%llu at %p): it was released once too often, or used after "
              "its last release",
              what, r.cls->name.c_str(), static_cast<unsigned long long>(r.serial),
              static_cast<void *>(o));
  }
  fatal("%s of %p, which is no host object", what, static_cast<void *>(o));
}

inline void checkLive(REALobject o, const char *what) {
  if (markOf(o) != kLiveMark) [[unlikely]]
    notLive(o, what);
}

// Constructors run from the root; chains are short.
constexpr size_t kMaxChain = 64;

// Takes the dead object out of the live list and into the quarantine; frees the block the
// quarantine lets go of.
void bury(State &s, ObjRec &r) {
  if (std::vector<void *> *stack = recordedDeathStack(s.config.recordDeathStacks))
    r.deathStack = stack;
  s.registry.objects.remove(r);
  auto *evicted = static_cast<ObjRec *>(
      s.registry.deadObjects.keep(&r, r.handleRefs.load() > 0, s.config.quarantine));
  if (!evicted) return;
  delete evicted->deathStack;
  // A stale pointer to the freed block no longer reads as a zombie.
  std::memset(reinterpret_cast<char *>(evicted) + sizeof(ObjRec), 0, kREALobjectDataOffset);
  ::operator delete(evicted);
}

// The class's Life, resolved once: under the state lock on the first New of the class (and again
// after its layout changed), read without it from then on. Null while the superclass is missing.
const HostClass::Life *lifeOf(State &s, HostClass *cls) {
  if (const HostClass::Life *life = cls->life.load(std::memory_order_acquire)) [[likely]]
    return life;
  std::lock_guard guard(s.lock);
  if (const HostClass::Life *life = cls->life.load(std::memory_order_acquire)) return life;
  if (!cls->superResolved) return nullptr;
  auto life = std::make_unique<HostClass::Life>();
  life->size = static_cast<size_t>(cls->instanceSize());
  for (HostClass *c = cls; c; c = c->super) {
    if (life->levels.size() == kMaxChain)
      fatal("the class %s derives through too many levels", cls->name.c_str());
    void (*destructor)(REALobject) = c->kind == ClassKind::Plugin ? c->def->destructor : nullptr;
    life->levels.push_back({c, destructor, c->finalize, &managedSlots(c)});
  }
  for (auto it = life->levels.rbegin(); it != life->levels.rend(); ++it) {
    HostClass *c = it->cls;
    if (c->kind == ClassKind::Builtin && c->initialize) life->constructors.push_back(c->initialize);
    if (c->kind == ClassKind::Plugin && c->def->constructor)
      life->constructors.push_back(c->def->constructor);
  }
  const HostClass::Life *made = life.get();
  cls->lives.push_back(std::move(life));
  cls->life.store(made, std::memory_order_release);
  return made;
}

// Runs o's destructors (own class first), then releases the values of the host-managed fields,
// then buries the object. The refcount is 0 throughout; the destructors may lock and unlock o
// but must leave it at 0.
void destroy(State &s, ObjRec &r) {
  REALobject o = r.object();
  HostClass *cls = r.cls;
  // As it was made, even if a superclass registered since changed the class's layout.
  const HostClass::Life &life = *r.life;
  for (const HostClass::Life::Level &level : life.levels) {
    if (level.destructor) level.destructor(o);
    if (level.finalize) {
      // The host classes keep what they own in tables under the state lock.
      std::lock_guard guard(s.lock);
      level.finalize(o);
    }
    if (!level.managed->empty()) releaseStandardValues(o, level.cls);
  }
  if (int64_t count = countOf(o).load(std::memory_order_acquire); count != 0)
    fatal("a %s was locked by its destructor and kept alive (reference count %lld)",
          cls->name.c_str(), static_cast<long long>(count));
  r.state.store(ObjState::Dead, std::memory_order_release);
  header(o)->reserved16 = reinterpret_cast<void *>(kDeadMark);
  std::memset(bytesOf(o) + kREALobjectDataOffset, 0xDB, life.size - kREALobjectDataOffset);
  cls->live.add(-1);
  bury(s, r);
}

// The release that leaves only the host's own references: the object dies, unless it is dying
// already (a destructor that locked and unlocked it). Only the thread whose release left those
// references gets here, and a destructor's own unlock on that thread: no other thread holds the
// object any more, so its state is read and written without a locked instruction.
__attribute__((noinline)) void lastRelease(ObjRec &r) {
  if (r.state.load(std::memory_order_relaxed) != ObjState::Live) return;
  r.state.store(ObjState::Dying, std::memory_order_relaxed);
  countOf(r.object()).store(0, std::memory_order_relaxed);
  destroy(state(), r);
}

// The entry points' bodies, inlined into them: the hot path is a mark check and one atomic.
inline void lockIn(REALobject o) {
  if (!o) return;
  checkLive(o, "REALLockObject");
  countOf(o).fetch_add(1, std::memory_order_relaxed);
}

inline void unlockIn(REALobject o) {
  if (!o) return;
  checkLive(o, "REALUnlockObject");
  ObjRec &r = recordOf(o);
  int64_t before = countOf(o).fetch_sub(1, std::memory_order_acq_rel);
  if (before <= 0) [[unlikely]]
    fatal("REALUnlockObject of a %s that holds no reference (count %lld, in its destructor)",
          r.cls->name.c_str(), static_cast<long long>(before));
  if (before - 1 == r.hostRefs) [[unlikely]]
    lastRelease(r);
}

}  // namespace

ObjRec &liveRecord(REALobject o, const char *what) {
  checkLive(o, what);
  return recordOf(o);
}

bool isLiveObject(REALobject o) {
  return o && markOf(o) == kLiveMark;
}

const char *className(REALobject o) {
  if (!o || !stateIfStarted()) return "?";
  uint64_t mark = markOf(o);
  return mark == kLiveMark || mark == kDeadMark ? recordOf(o).cls->name.c_str() : "?";
}

REALobject newInstance(State &s, HostClass *cls) {
  const HostClass::Life *life = lifeOf(s, cls);
  if (!life) return nullptr;
  // Not calloc (which a malloc and a memset would also become): a block of a size just freed
  // comes back at once from the allocator's cache, which calloc passes by.
  void *block;
  try {
    block = ::operator new(sizeof(ObjRec) + life->size);
  } catch (const std::bad_alloc &) {
    fatal("out of memory for a %s of %zu bytes", cls->name.c_str(), life->size);
  }
  std::memset(block, 0, sizeof(ObjRec) + life->size);
  ObjRec *r = new (block) ObjRec;
  r->cls = cls;
  r->life = life;
  r->serial = newSerial(s);
  REALobject o = r->object();
  REALobjectHeader *h = header(o);
  h->vtable = const_cast<void **>(kDispatchTable);
  h->classWord = cls;
  h->reserved16 = reinterpret_cast<void *>(kLiveMark);
  h->refCount = 1;
  cls->live.add(1);
  cls->made.add(1);
  s.registry.objects.add(*r);
  for (void (*constructor)(REALobject) : life->constructors) constructor(o);
  return o;
}

// The library is loaded with the program: its thread-local state is reached without a call.
int threadShard() {
  static std::atomic<int> threads{0};
  [[gnu::tls_model("initial-exec")]] static thread_local int shard = -1;
  if (shard < 0) [[unlikely]]
    shard = threads.fetch_add(1, std::memory_order_relaxed);
  return shard;
}

uint64_t newSerial(State &s) {
  constexpr uint64_t kRun = 1024;
  [[gnu::tls_model("initial-exec")]] static thread_local uint64_t next = 0, end = 0;
  if (next == end) {
    next = s.nextSerial.fetch_add(kRun, std::memory_order_relaxed);
    end = next + kRun;
  }
  return next++;
}

void forgetLife(HostClass *cls) {
  cls->life.store(nullptr, std::memory_order_release);
}

void lockObject(REALobject o) {
  lockIn(o);
}

void unlockObject(REALobject o) {
  unlockIn(o);
}

REALobject impl_REALnewInstance(const char *name) {
  if (!name) return nullptr;
  State &s = state();
  // Code that makes objects makes many of one class in a row: the class found last answers
  // for its own name without the lock.
  HostClass *cls = s.lastMade.load(std::memory_order_acquire);
  if (!cls || std::strcmp(cls->name.c_str(), name) != 0) {
    std::lock_guard guard(s.lock);
    cls = findClass(s, name);
    if (!cls) return nullptr;
    s.lastMade.store(cls, std::memory_order_release);
  }
  return newInstance(s, cls);
}

void impl_REALLockObject(REALobject o) {
  lockIn(o);
}
void impl_REALUnlockObject(REALobject o) {
  unlockIn(o);
}

void unlockResult(REALobject o) {
  unlockObject(o);
}

// ---------------------------------------------------------------------------------------------
// The quarantine of dead objects and strings.

void *Quarantine::keep(void *block, bool forGood, size_t capacity) {
  if (forGood) {
    std::lock_guard guard(forGoodLock_);
    forGood_.push_back(block);
    return nullptr;
  }
  if (capacity == 0) return block;
  size_t place = next_.fetch_add(1, std::memory_order_relaxed) % capacity;
  void *evicted = ring_.at(place).exchange(block, std::memory_order_acq_rel);
  // The block let go of a few deaths from now is written then (its marks cleared, the
  // allocator's links) and often handed out again at once: brought near the processor now, so
  // that a full quarantine costs no wait on memory.
  size_t ahead = place + 8 < capacity ? place + 8 : (place + 8) % capacity;
  if (void *soon = ring_.at(ahead).load(std::memory_order_relaxed)) {
    __builtin_prefetch(soon, 1);
    __builtin_prefetch(static_cast<char *>(soon) + 64, 1);
  }
  return evicted;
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
    if (detail::equalsNoCase(c->name, name)) n += c->live.load();
  return n;
}

int64_t Host::objectsMade(std::string_view name) const {
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  int64_t n = 0;
  for (auto &c : s.classes)
    if (detail::equalsNoCase(c->name, name)) n += c->made.load();
  return n;
}

}  // namespace xhost
