// value.cpp: object references, Str formatting and default values.
#include "script/value.h"

#include <cinttypes>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sanitized.h"

namespace qh::script {
namespace {

// The simulated host marks an object's header at byte 16 with "XHZOMBIE" once it has died; the
// block stays readable, so the script can tell that an object it still holds was released by
// someone else once too often, and report it instead of releasing it again.
bool isZombie(REALobject o) {
  char mark[8];
  std::memcpy(mark, reinterpret_cast<const char *>(o) + 16, sizeof mark);
  return std::memcmp(mark, "XHZOMBIE", sizeof mark) == 0;
}

}  // namespace

std::vector<std::string> &overReleasedObjects() {
  static std::vector<std::string> list;
  return list;
}

ObjectRef::ObjectRef(xhost::Object o) : handle(std::move(o)), className(handle.classNameRef()) {}

ObjectRef::~ObjectRef() {
  REALobject o = handle.get();
  if (o && isZombie(o)) {
    overReleasedObjects().push_back(className);
    // The handle's reference was taken by whoever released once too often: releasing it again
    // would stop the host. Keep the handle for the life of the process instead, reachable, so
    // that a leak checker does not report it a second time.
    static auto *kept = new std::vector<xhost::Object>;
    kept->push_back(std::move(handle));
  }
}

Value Value::adoptObject(REALobject o) {
  return object(xhost::Object::adopt(o));
}

Value Value::borrowObject(REALobject o) {
  return object(xhost::Object::borrow(o));
}

namespace {

// A script makes and drops an ObjectRef with nearly every object it touches: their blocks are
// kept for the next ones made on the same thread, a few of them, rather than given back to the
// allocator each time. The sanitizer build gives every block back, so that a late use of one is
// caught.
template <class T>
struct RecycledAllocator {
  using value_type = T;
  RecycledAllocator() = default;
  template <class U>
  explicit RecycledAllocator(const RecycledAllocator<U> &) {}

  T *allocate(size_t n) {
#ifndef QUILL_HOST_SANITIZED
    Cache &c = cache();
    if (n == 1 && c.first) {
      Block *b = c.first;
      c.first = b->next;
      --c.count;
      return reinterpret_cast<T *>(b);
    }
#endif
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T *p, size_t n) {
#ifndef QUILL_HOST_SANITIZED
    Cache &c = cache();
    if (n == 1 && c.count < kKept) {
      Block *b = reinterpret_cast<Block *>(p);
      b->next = c.first;
      c.first = b;
      ++c.count;
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const RecycledAllocator<U> &) const {
    return true;
  }

 private:
  static_assert(sizeof(T) >= sizeof(void *) && alignof(T) <= alignof(std::max_align_t));
  static constexpr size_t kKept = 64;
  struct Block {
    Block *next;
  };
  // The blocks themselves are not given back when the thread ends: at most kKept of them.
  struct Cache {
    Block *first = nullptr;
    size_t count = 0;
  };
  static Cache &cache() {
    static thread_local Cache c;
    return c;
  }
};

}  // namespace

Value Value::object(xhost::Object o) {
  Value r;
  if (!o) return r;
  r.kind = Kind::Object;
  r.obj = std::allocate_shared<ObjectRef>(RecycledAllocator<ObjectRef>(), std::move(o));
  return r;
}

std::string kindName(const Value &v) {
  switch (v.kind) {
    case Kind::Nil:
      return "Nil";
    case Kind::Integer:
      return "Integer";
    case Kind::Double:
      return "Double";
    case Kind::Boolean:
      return "Boolean";
    case Kind::String:
      return "String";
    case Kind::Color:
      return "Color";
    case Kind::Ptr:
      return "Ptr";
    case Kind::Object:
      return v.obj->className;
    case Kind::Array:
      return v.arr->element.name() + "()";
    case Kind::Delegate:
      return "Delegate";
    case Kind::Encoding:
      return "TextEncoding";
  }
  return "?";
}

// Seven significant digits, as the host's Str: 4 for 4.0, 2.5, 0.3333333, 1.234568e+7 (the
// exponent without leading zeros).
std::string formatDouble(double d) {
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d < 0 ? "-INF" : "INF";
  if (d == 0) return std::signbit(d) ? "-0" : "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", d);
  std::string s = buf;
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  char sign = exponent[0];
  std::string digits = exponent.substr(1);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return mantissa + "e" + sign + digits;
}

std::string formatValue(const Value &v) {
  char buf[64];
  switch (v.kind) {
    case Kind::Integer:
      return std::to_string(v.i);
    case Kind::Double:
      return formatDouble(v.d);
    case Kind::Boolean:
      return v.i ? "True" : "False";
    case Kind::String:
      return v.bytes();
    case Kind::Color:
      std::snprintf(buf, sizeof buf, "&h%08" PRIX32, static_cast<uint32_t>(v.i));
      return buf;
    case Kind::Ptr:
      std::snprintf(buf, sizeof buf, "&h%" PRIX64, static_cast<uint64_t>(v.i));
      return buf;
    default:
      return kindName(v);
  }
}

Value defaultValue(const Type &t) {
  if (t.array) return Value::array(t.element());
  switch (t.base) {
    case Base::Double:
    case Base::Single:
    case Base::Currency:
      return Value::number(0);
    case Base::Boolean:
      return Value::boolean(false);
    case Base::String:
    case Base::Text:
      return Value::string(xhost::String());
    case Base::Color:
      return Value::color(0);
    case Base::Ptr:
      return Value::pointer(0);
    case Base::Object:
    case Base::Variant:
    case Base::TextEncoding:
      return Value::nil();
    default:
      return Value::integer(0);
  }
}

}  // namespace qh::script
