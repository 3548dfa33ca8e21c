// nsautoreleasepool.cpp: NSAutoreleasePool, the object form of objc_autoreleasePoolPush/Pop.
// -init pushes; -drain and -release end the pool object, and its -dealloc pops. Pools nest per
// thread: ending a pool first ends every pool object opened inside it and still open, innermost
// first, as the platform does; those objects are gone with it.
#include <algorithm>
#include <vector>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

struct PoolObject : objc_object {
  void *token;
};

// The pool objects open on this thread, outermost first.
thread_local std::vector<id> t_open;

id init(id self, SEL) {
  static_cast<PoolObject *>(self)->token = objc_autoreleasePoolPush();
  t_open.push_back(self);
  return self;
}

void drain(id self, SEL) {
  objc_release(self);
}

void dealloc(id self, SEL) {
  auto *pool = static_cast<PoolObject *>(self);
  auto at = std::find(t_open.begin(), t_open.end(), self);
  if (at != t_open.end()) {
    while (t_open.back() != self) cocoa::send<void>(t_open.back(), sel("dealloc"));
    t_open.pop_back();
  }
  if (pool->token != nullptr) objc_autoreleasePoolPop(pool->token);
  pool->token = nullptr;
  cocoa::send_super<void>(self, cls("NSAutoreleasePool"), sel("dealloc"));
}

id refuse_retain(id self, SEL) {
  raise(NSInvalidArgumentException,
        "*** -[NSAutoreleasePool retain]: Cannot retain an autorelease pool");
  return self;
}

id refuse_autorelease(id self, SEL) {
  raise(NSInvalidArgumentException,
        "*** -[NSAutoreleasePool autorelease]: Cannot autorelease an autorelease pool");
  return self;
}

void add_object(id, SEL, id obj) {
  objc_autorelease(obj);
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"init", imp(init), "@16@0:8"},
      {"drain", imp(drain), "v16@0:8"},
      {"release", imp(drain), "Vv16@0:8"},
      {"dealloc", imp(dealloc), "v16@0:8"},
      {"retain", imp(refuse_retain), "@16@0:8"},
      {"autorelease", imp(refuse_autorelease), "@16@0:8"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kClassMethods() {
  static const MethodRecord table[] = {
      {"addObject:", imp(add_object), "v24@0:8@16"},
  };
  return table;
}

}  // namespace

void register_autorelease_pool() {
  register_class({"NSAutoreleasePool", "NSObject", "Foundation", sizeof(PoolObject), 0,
                  kInstanceMethods(), kClassMethods()});
}

}  // namespace cocoa::fn
