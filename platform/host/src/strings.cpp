// strings.cpp: host strings: bytes, a 32-bit encoding code and a reference count.
//
// The code is a Core Foundation string encoding, or 0xFFFF for raw bytes. REALBuildString makes a
// string without encoding (0xFFFF): the plugin tags it afterwards on hosts that lack
// REALBuildStringWithEncoding. The bytes are kept with a NUL after them, so a reader that wants
// a C string gets the host's own buffer. After the last release the record stays, emptied, so a
// late lock or release is reported.
#include <cstring>

#include "internal.h"

namespace xhost::detail {
namespace {
constexpr uint64_t kStringMark = 0x474e495254534858ULL;  // "XHSTRING"
}

StrRec &liveString(REALstring str, const char *what) {
  State &s = state();
  std::lock_guard guard(s.lock);
  auto it = s.strings.find(str);
  if (it == s.strings.end() || it->second->magic != kStringMark)
    fatal("%s of %p, which is no host string", what, static_cast<void *>(str));
  StrRec &r = *it->second;
  if (r.dead)
    fatalDead(r.deathStack,
              "%s of a dead host string (string #%llu at %p): it was released once too often, or "
              "used after its last release",
              what, static_cast<unsigned long long>(r.serial), static_cast<void *>(str));
  return r;
}

REALstring buildString(const void *data, size_t length, uint32_t encoding) {
  State &s = state();
  auto r = std::make_unique<StrRec>();
  r->magic = kStringMark;
  r->encoding = encoding;
  if (length) r->bytes.assign(static_cast<const char *>(data), length);
  std::lock_guard guard(s.lock);
  r->serial = s.nextSerial++;
  REALstring str = asString(r.get());
  s.strings.emplace(str, std::move(r));
  ++s.liveStrings;
  ++s.stringsMade;
  return str;
}

void lockString(REALstring str) {
  if (!str) return;
  State &s = state();
  std::lock_guard guard(s.lock);
  ++liveString(str, "REALLockString").refCount;
}

void unlockString(REALstring str) {
  if (!str) return;
  State &s = state();
  std::lock_guard guard(s.lock);
  StrRec &r = liveString(str, "REALUnlockString");
  if (--r.refCount > 0) return;
  r.dead = true;
  r.deathStack = currentStack();
  std::string().swap(r.bytes);
  --s.liveStrings;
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
  State &s = state();
  std::lock_guard guard(s.lock);
  return liveString(str, "REALGetStringEncoding").encoding;
}

void impl_REALLockString(REALstring str) {
  lockString(str);
}
void impl_REALUnlockString(REALstring str) {
  unlockString(str);
}

void unlockResult(REALstring str) {
  unlockString(str);
}

}  // namespace xhost::detail

namespace xhost {

int64_t Host::liveStrings() const {
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  return s.liveStrings;
}

int64_t Host::stringsMade() const {
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  return s.stringsMade;
}

}  // namespace xhost
