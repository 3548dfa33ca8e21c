// handles.cpp: xhost::Object and xhost::String. Each handle's reference is also counted in the
// object's or string's record, so the balance can tell the test's references from the rest;
// like the references themselves, the objects' counts take no lock (a string's handles are also
// listed for the balance, under the strings' shared lock).
#include <utility>

#include "internal.h"

namespace xhost {

// A nil object has no record to count in, so adopt and borrow test for nil before they call this.
void Object::noteHandle(REALobject o, int64_t delta) {
  detail::liveRecord(o, "an xhost::Object handle").handleRefs += delta;
}

void String::noteHandle(REALstring str, int64_t delta) {
  if (!str) return;
  detail::noteStringHandle(str, delta);
}

// ---------------------------------------------------------------------------------------------
Object Object::adopt(REALobject o) {
  // Takes over the reference the caller already holds: an object with one reference still has one,
  // now also counted as a handle's.
  if (o) noteHandle(o, 1);
  return Object(o);
}

Object Object::borrow(REALobject o) {
  // Adds a reference for the handle, so the caller keeps its own: one reference becomes two, one
  // of them a handle's.
  detail::lockObject(o);
  if (o) noteHandle(o, 1);
  return Object(o);
}

REALobject Object::share(REALobject o) {
  detail::lockObject(o);
  noteHandle(o, 1);
  return o;
}

Object &Object::operator=(const Object &other) {
  if (this != &other) {
    // The copy takes its reference before the old one is let go, so a value kept alive only by the
    // old object survives the assignment.
    Object copy(other);
    std::swap(object_, copy.object_);
  }
  return *this;
}

void Object::drop() {
  // The handle is emptied first because the unlock may run a destructor, and the count is lowered
  // while the record is still live, as liveRecord stops the run on a dead one.
  REALobject o = object_;
  object_ = nullptr;
  detail::liveRecord(o, "an xhost::Object handle").handleRefs -= 1;
  detail::unlockObject(o);
}

const std::string &Object::classNameRef() const {
  return detail::liveRecord(object_, "classNameRef").cls->name;
}

std::string Object::className() const {
  if (!object_) return {};
  return detail::liveRecord(object_, "className").cls->name;
}

int64_t Object::refCount() const {
  if (!object_) return 0;
  // Called only for its liveness check; the count itself lies in the object's header.
  detail::liveRecord(object_, "refCount");
  return std::atomic_ref<int64_t>(detail::header(object_)->refCount).load();
}

// ---------------------------------------------------------------------------------------------
String::String(std::string_view bytes, uint32_t encoding)
    : string_(detail::buildString(bytes.data(), bytes.size(), encoding)) {
  // The new string's first reference becomes the handle's, so no lock is needed.
  if (string_) noteHandle(string_, 1);
}

String String::adopt(REALstring str) {
  if (str) noteHandle(str, 1);
  return String(str);
}

String String::borrow(REALstring str) {
  detail::lockString(str);
  if (str) noteHandle(str, 1);
  return String(str);
}

REALstring String::share(REALstring str) {
  detail::lockString(str);
  noteHandle(str, 1);
  return str;
}

String &String::operator=(const String &other) {
  if (this != &other) {
    String copy(other);
    std::swap(string_, copy.string_);
  }
  return *this;
}

void String::drop() {
  REALstring str = string_;
  string_ = nullptr;
  // Must come before the unlock, which may release the last reference.
  noteHandle(str, -1);
  detail::unlockString(str);
}

std::string String::bytes() const {
  if (!string_) return {};
  // Copied, so the result outlives the string.
  return std::string(detail::liveString(string_, "bytes").bytes);
}

uint32_t String::encoding() const {
  if (!string_) return kEncodingRawBytes;
  return detail::liveString(string_, "encoding").encoding;
}

int64_t String::refCount() const {
  if (!string_) return 0;
  return detail::liveString(string_, "refCount").refCount.load();
}

}  // namespace xhost
