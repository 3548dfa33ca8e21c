// strings.cpp: host strings: bytes, a 32-bit encoding code and a reference count.
//
// The code is a Core Foundation string encoding, or 0xFFFF for raw bytes. REALBuildString makes a
// string without encoding (0xFFFF): the plugin tags it afterwards on hosts that lack
// REALBuildStringWithEncoding. The bytes are kept with a NUL after them, so a reader that wants
// a C string gets the host's own buffer. A string is one block, its record and then its bytes
// (long bytes have a block of their own); the count and the mark are read and written without a
// lock. After the last release the bytes go and the record stays, marked dead, among the newest
// Config::quarantine dead strings, so a late lock or release is reported; older ones are freed.
#include <cstdlib>
#include <cstring>
#include <new>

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

// Frees the bytes, takes the string out of the live list and into the quarantine, and frees the
// record the quarantine lets go of.
void bury(State &s, StrRec &r) {
  if (r.bytes.data() != inlineBytes(&r)) std::free(const_cast<char *>(r.bytes.data()));
  r.bytes = {};
  r.magic = kDeadMark;
  s.liveStrings.add(-1);
  // A stale pointer to the freed record no longer reads as a dead string.
  void *evicted =
      retire(s.registry.strings, s.registry.deadStrings, r, s.config.recordDeathStacks,
             s.config.quarantine, [](void *block) { static_cast<StrRec *>(block)->magic = 0; });
  std::free(evicted);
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
  s.liveStrings.add(1);
  s.stringsMade.add(1);
  s.registry.strings.add(*r);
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
  return detail::state().liveStrings.load();
}

int64_t Host::stringsMade() const {
  return detail::state().stringsMade.load();
}

}  // namespace xhost
