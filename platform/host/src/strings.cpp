// strings.cpp: host strings: bytes, a 32-bit encoding code and a reference count.
//
// The code is a Core Foundation string encoding, or 0xFFFF for raw bytes. REALBuildString makes a
// string without encoding (0xFFFF): the plugin tags it afterwards on hosts that lack
// REALBuildStringWithEncoding. The bytes are kept with a NUL after them, so a reader that wants
// a C string gets the host's own buffer. A string is one block, its record and then its bytes
// (long bytes have a block of their own); the count and the mark are read and written without a
// lock. After the last release the bytes go and the record stays, marked dead, among the newest
// Config::quarantine dead strings of the thread that released it, so a late lock or release is
// reported; older ones are freed.
//
// Making and releasing a string takes no lock: the strings are counted in split counters as the
// objects are, serial numbers come in runs per thread (newSerial), and each thread keeps its own
// dead strings. Only the rare paths (a thread's end, a string that dies under a handle, a handle
// taken or dropped) take the shared lock.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "internal.h"

namespace xhost::detail {
namespace {
constexpr uint64_t kStringMark = 0x474e495254534858ULL;  // "XHSTRING"
constexpr uint64_t kDeadMark = 0x44414544534e4858ULL;    // "XHNSDEAD"

// Bytes up to this many share the record's block; a dead string keeps no more than this.
constexpr size_t kInlineBytes = 128;

char *inlineBytes(StrRec *r) {
  return reinterpret_cast<char *>(r) + sizeof(StrRec);
}

// A dead record let go of: a stale pointer to it no longer reads as a dead string.
void freeDead(StrRec *r) {
  r->magic = 0;
  delete r->deathStack;
  std::free(r);
}

// A ring of the newest dead strings, up to a capacity: answers the one it let go of, or null.
struct DeadRing {
  std::vector<StrRec *> slots;
  size_t next = 0;
  StrRec *keep(StrRec *r, size_t capacity) {
    if (capacity == 0) return r;
    if (slots.size() < capacity) {
      slots.push_back(r);
      return nullptr;
    }
    if (next >= slots.size()) next = 0;
    return std::exchange(slots[next++], r);
  }
};

// The strings made and those alive, counted as the objects are.
SplitCounter stringsMade, stringsLive;

// What the threads share, under its lock: the dead strings of threads that ended, the strings
// that died under a handle, and the strings handles hold.
struct SharedStrings {
  std::mutex lock;
  DeadRing orphans;                      // dead strings of threads that ended
  std::vector<StrRec *> forGood;         // died while a handle held them: never freed
  std::unordered_set<StrRec *> handled;  // held by at least one xhost::String
};
SharedStrings &shared() {
  static auto *s = new SharedStrings;  // outlives every thread's own part
  return *s;
}

// One thread's part: the newest strings it released.
struct ThreadStrings {
  DeadRing dead;

  ~ThreadStrings() {
    SharedStrings &sh = shared();
    State *s = stateIfStarted();
    const size_t capacity = s ? s->config.quarantine : 0;
    std::lock_guard guard(sh.lock);
    // Oldest first, so that the shared ring keeps the newest.
    for (size_t i = 0; i < dead.slots.size(); ++i) {
      StrRec *r = dead.slots[(dead.next + i) % dead.slots.size()];
      if (StrRec *evicted = sh.orphans.keep(r, capacity)) freeDead(evicted);
    }
  }
};
// Each thread's part is made at the first string it buries, and ended with the thread
// through a key of its own: a thread_local object with a destructor would have the C library
// allocate (with calloc, which tests make fail on purpose) at a first use that may come at any
// time. Read on every string's death; initial-exec spares each read a call to the TLS resolver (the
// library is loaded with the program).
__attribute__((tls_model("initial-exec"))) thread_local ThreadStrings *tPart = nullptr;

pthread_key_t threadKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    if (pthread_key_create(&made, [](void *part) {
          tPart = nullptr;  // a string made later in the thread's end makes a new part
          delete static_cast<ThreadStrings *>(part);
        }))
      fatal("no thread key for the host's strings");
    return made;
  }();
  return key;
}

__attribute__((noinline)) ThreadStrings *join() {
  auto *part = new ThreadStrings;
  pthread_setspecific(threadKey(), part);
  return part;
}

ThreadStrings &mine() {
  if (!tPart) [[unlikely]]
    tPart = join();
  return *tPart;
}

[[noreturn]] __attribute__((noinline)) void notLive(REALstring str, const char *what) {
  State *s = stateIfStarted();
  if (s && peekWord(str) == kDeadMark) {
    StrRec &r = *rec(str);
    static const std::vector<void *> none;
    fatalDead(r.deathStack ? *r.deathStack : none,
              "%s of a dead host string (string #%llu at %p): it was released once too often, or "
              "used after its last release",
              what, static_cast<unsigned long long>(r.serial), static_cast<void *>(str));
  }
  fatal("%s of %p, which is no host string", what, static_cast<void *>(str));
}

// Frees the bytes, marks the record dead and keeps it among this thread's dead strings (or for
// good, when a handle still holds it), freeing the one that makes room.
void bury(State &s, StrRec &r) {
  if (r.bytes.data() != inlineBytes(&r)) std::free(const_cast<char *>(r.bytes.data()));
  r.bytes = {};
  if (std::vector<void *> *stack = recordedDeathStack(s.config.recordDeathStacks))
    r.deathStack = stack;
  r.magic = kDeadMark;
  stringsLive.add(-1);
  if (r.handleRefs.load(std::memory_order_relaxed) > 0) {
    std::lock_guard guard(shared().lock);
    shared().forGood.push_back(&r);
    return;
  }
  if (StrRec *evicted = mine().dead.keep(&r, s.config.quarantine)) freeDead(evicted);
}

__attribute__((noinline)) void lastRelease(StrRec &r) {
  bury(state(), r);
}

inline StrRec &liveIn(REALstring str, const char *what) {
  if (peekWord(str) != kStringMark) [[unlikely]]
    notLive(str, what);
  return *rec(str);
}

// The entry points' bodies, inlined into them: the hot path is a mark check and one atomic.
inline void lockIn(REALstring str) {
  if (!str) return;
  liveIn(str, "REALLockString").refCount.fetch_add(1, std::memory_order_relaxed);
}

inline void unlockIn(REALstring str) {
  if (!str) return;
  StrRec &r = liveIn(str, "REALUnlockString");
  if (r.refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) [[unlikely]]
    lastRelease(r);
}

}  // namespace

int64_t liveStringCount() {
  return stringsLive.load();
}

int64_t stringsMadeCount() {
  return stringsMade.load();
}

void noteStringHandle(REALstring str, int64_t delta) {
  StrRec &r = liveString(str, "an xhost::String handle");
  SharedStrings &sh = shared();
  std::lock_guard guard(sh.lock);
  if (r.handleRefs.fetch_add(delta, std::memory_order_relaxed) + delta > 0)
    sh.handled.insert(&r);
  else
    sh.handled.erase(&r);
}

std::vector<REALstring> handledStrings() {
  SharedStrings &sh = shared();
  std::lock_guard guard(sh.lock);
  std::vector<REALstring> out;
  out.reserve(sh.handled.size());
  for (StrRec *r : sh.handled) out.push_back(asString(r));
  return out;
}

StrRec &liveString(REALstring str, const char *what) {
  return liveIn(str, what);
}

bool isLiveString(REALstring str) {
  return str && peekWord(str) == kStringMark;
}

REALstring buildString(const void *data, size_t length, uint32_t encoding) {
  State &s = state();
  const bool inside = length <= kInlineBytes;
  void *block = std::malloc(sizeof(StrRec) + (inside ? length + 1 : 0));
  char *bytes = inside ? static_cast<char *>(block) + sizeof(StrRec)
                       : static_cast<char *>(std::malloc(length + 1));
  if (!block || !bytes) fatal("out of memory for a host string of %zu bytes", length);
  StrRec *r = new (block) StrRec;
  if (length) std::memcpy(bytes, data, length);
  bytes[length] = '\0';
  r->bytes = std::string_view(bytes, length);
  r->encoding = encoding;
  r->serial = newSerial(s);
  r->magic = kStringMark;
  stringsLive.add(1);
  stringsMade.add(1);
  return asString(r);
}

void lockString(REALstring str) {
  lockIn(str);
}

void unlockString(REALstring str) {
  unlockIn(str);
}

REALstring textString(const void *data, size_t length, uint32_t encoding) {
  if (!length) return nullptr;
  return buildString(data, length, encoding);
}

// A negative length, or bytes missing for a positive length, builds nothing. Zero bytes build a
// string of no bytes (not nil): the plugin asked for exactly that, and must cope with one.
REALstring impl_REALBuildStringWithEncoding(const char *data, int length, uint32_t encoding) {
  if (length < 0 || (length > 0 && !data)) return nullptr;
  return buildString(data, static_cast<size_t>(length), encoding);
}

REALstring impl_REALBuildString(const char *data, int length) {
  return impl_REALBuildStringWithEncoding(data, length, kEncodingRawBytes);
}

// Nil is the host's empty string; it has no encoding.
uint32_t impl_REALGetStringEncoding(REALstring str) {
  if (!str) return kEncodingRawBytes;
  return liveString(str, "REALGetStringEncoding").encoding;
}

void impl_REALLockString(REALstring str) {
  lockIn(str);
}
void impl_REALUnlockString(REALstring str) {
  unlockIn(str);
}

void unlockResult(REALstring str) {
  unlockString(str);
}

}  // namespace xhost::detail

namespace xhost {

int64_t Host::liveStrings() const {
  detail::state();
  return detail::liveStringCount();
}

int64_t Host::stringsMade() const {
  detail::state();
  return detail::stringsMadeCount();
}

}  // namespace xhost
