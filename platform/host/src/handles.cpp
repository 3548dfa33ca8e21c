// handles.cpp: xhost::Object and xhost::String. Each handle's reference is also counted in the
// object's or string's record, so the balance can tell the test's references from the rest;
// like the references themselves, the objects' counts take no lock (a string's handles are also
// listed for the balance, under the strings' shared lock).
#include <utility>

#include "internal.h"

namespace xhost {
namespace {

void noteObjectHandle(REALobject o, int64_t delta) {
  if (!o) return;
  detail::liveRecord(o, "an xhost::Object handle").handleRefs += delta;
}

void noteStringHandle(REALstring str, int64_t delta) {
  if (!str) return;
  detail::noteStringHandle(str, delta);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
Object Object::adopt(REALobject o) {
  noteObjectHandle(o, 1);
  return Object(o);
}

Object Object::borrow(REALobject o) {
  detail::lockObject(o);
  noteObjectHandle(o, 1);
  return Object(o);
}

Object::Object(const Object &other) : object_(borrow(other.object_).release()) {
  noteObjectHandle(object_, 1);
}

Object::Object(Object &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

Object &Object::operator=(const Object &other) {
  if (this != &other) {
    Object copy(other);
    std::swap(object_, copy.object_);
  }
  return *this;
}

Object &Object::operator=(Object &&other) noexcept {
  if (this != &other) {
    reset();
    object_ = std::exchange(other.object_, nullptr);
  }
  return *this;
}

Object::~Object() {
  reset();
}

REALobject Object::release() {
  noteObjectHandle(object_, -1);
  return std::exchange(object_, nullptr);
}

void Object::reset() {
  if (!object_) return;
  REALobject o = release();
  detail::unlockObject(o);
}

std::string Object::className() const {
  if (!object_) return {};
  return detail::liveRecord(object_, "className").cls->name;
}

int64_t Object::refCount() const {
  if (!object_) return 0;
  detail::liveRecord(object_, "refCount");
  return std::atomic_ref<int64_t>(detail::header(object_)->refCount).load();
}

// ---------------------------------------------------------------------------------------------
String::String(std::string_view bytes, uint32_t encoding)
    : string_(detail::buildString(bytes.data(), bytes.size(), encoding)) {
  noteStringHandle(string_, 1);
}

String String::adopt(REALstring str) {
  noteStringHandle(str, 1);
  return String(str);
}

String String::borrow(REALstring str) {
  detail::lockString(str);
  noteStringHandle(str, 1);
  return String(str);
}

String::String(const String &other) : string_(borrow(other.string_).release()) {
  noteStringHandle(string_, 1);
}

String::String(String &&other) noexcept : string_(std::exchange(other.string_, nullptr)) {}

String &String::operator=(const String &other) {
  if (this != &other) {
    String copy(other);
    std::swap(string_, copy.string_);
  }
  return *this;
}

String &String::operator=(String &&other) noexcept {
  if (this != &other) {
    reset();
    string_ = std::exchange(other.string_, nullptr);
  }
  return *this;
}

String::~String() {
  reset();
}

REALstring String::release() {
  noteStringHandle(string_, -1);
  return std::exchange(string_, nullptr);
}

void String::reset() {
  if (!string_) return;
  REALstring str = release();
  detail::unlockString(str);
}

std::string String::bytes() const {
  if (!string_) return {};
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
