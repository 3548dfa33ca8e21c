// autorelease_pool_class.cpp: the host class "NSAutoreleasePoolZVK", host code's scope for
// Cocoa's autoreleased objects.
//
// Constructing an object opens a Cocoa autorelease pool, its handle; destroying the object
// releases the pool, which releases what was autoreleased into it. Pools nest per thread, and
// releasing a pool also releases the pools opened inside it that are still open. The host may
// destroy the objects in any order, so this file keeps the open pool objects of each thread: when
// an outer one ends, the objects of the inner ones lose their handle (their pool went with it),
// and their own destruction later sends nothing to Cocoa.
#include <algorithm>
#include <iterator>
#include <vector>

#include "classes/errors/cocoa_guard.h"
#include "classes/pools/pool_classes.h"
#include "plugin/diagnostics.h"
#include "registry/registry.h"
#include "plugin/selectors.h"

namespace {

// The objects of this thread whose pool is open, outermost first.
thread_local std::vector<REALobject> t_openPools;

void PoolConstructor(REALobject) {
  CocoaInit();
}

// The pools of the objects opened after self ended with self's: those objects forget them.
void ForgetInnerPools(REALobject self) {
  auto at = std::find(t_openPools.begin(), t_openPools.end(), self);
  if (at == t_openPools.end()) return;
  for (auto inner = std::next(at); inner != t_openPools.end(); ++inner) {
    id pool = WrapperHandleOf(*inner);
    if (instances && CFDictionaryGetValue(instances, pool) == *inner)
      CFDictionaryRemoveValue(instances, pool);
    WrapperHandleOf(*inner) = nil;
  }
  t_openPools.erase(at, t_openPools.end());
}

void PoolDestructor(REALobject self) {
  if (!WrapperHandleOf(self)) return;
  GuardedCocoa<void>([&] { UnregisterInstance(self); });
  // A release that raised leaves the handle set, and the inner objects their pools.
  if (!WrapperHandleOf(self)) ForgetInnerPools(self);
}

void Constructor(REALobject self) {
  if (WrapperHandleOf(self)) {
    RaiseException("UnsupportedOperationException",
                   "Constructor called too often. Object is already initialized.");
    return;
  }
  CocoaInit();
  GuardedCocoa<void>([&] {
    id pool = zvk::msg<id>(
        zvk::msg<id>(reinterpret_cast<id>(objc_getClass("NSAutoreleasePool")), Sel("alloc")),
        Sel("init"));
    WrapperHandleOf(self) = pool;
    if (!pool) return;
    t_openPools.push_back(self);
    RegisterInstance(pool, self);
  });
}

template <class F>
void *Fn(F function) {
  return reinterpret_cast<void *>(function);
}

REALproperty PoolProperties[] = {
    {nullptr, "Handle", "Integer", 0x6, 0, kREALstandardAccessor, kREALstandardAccessor, 0, nullptr,
     0, nullptr, 0, nullptr},
};

REALmethodDefinition PoolMethods[] = {
    {Fn(&Constructor), nullptr, "Constructor", 0x4, 0, 0, nullptr},
};

}  // namespace

REALclassDefinition NSAutoreleasePoolZVKDefinition = {
    .version = 15,
    .pad0 = 0,
    .name = "NSAutoreleasePoolZVK",
    .superName = nullptr,
    .dataSize = sizeof(id),
    .forSystemUse = 0,
    .constructor = &PoolConstructor,
    .destructor = &PoolDestructor,
    .properties = PoolProperties,
    .propertyCount = std::size(PoolProperties),
    .methods = PoolMethods,
    .methodCount = std::size(PoolMethods),
    .events = nullptr,
    .eventCount = 0,
    .eventInstances = nullptr,
    .eventInstanceCount = 0,
    .interfaces = nullptr,
    .attributes = nullptr,
    .attributeCount = 0,
    .constants = nullptr,
    .constantCount = 0,
    .mFlags = 0x4,
    .pad1 = 0,
    .sharedProperties = nullptr,
    .sharedPropertyCount = 0,
    .sharedMethods = nullptr,
    .sharedMethodCount = 0,
    .delegates = nullptr,
    .delegateCount = 0,
    .enums = nullptr,
    .enumCount = 0,
};
