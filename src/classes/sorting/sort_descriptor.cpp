// sort_descriptor.cpp: the host class "NSSortDescriptorZVK", one Cocoa NSSortDescriptor: by
// which key, in which direction and with which comparison Cocoa orders values.
//
// A subclass implementing the event Comparator gets a descriptor whose comparator calls it. That
// comparator refers to its host object without a reference, and the descriptor may outlive the
// object (a reversed descriptor keeps the comparator; Cocoa may keep either), so the object's
// destructor disarms every comparator made from it: a disarmed comparator answers 0 (the same)
// and calls no host code.
//
// Its instance data is one pointer, the handle: the descriptor, retained once. Objects made by a
// constructor are registered; descriptors from the shared makers and reversedSortDescriptor are
// autoreleased and held by the wrapper NewNSSortDescriptorZVK makes.
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "bridge/cocoa_to_variant.h"
#include "bridge/string_views.h"
#include "bridge/strings.h"
#include "bridge/variants.h"
#include "classes/errors/cocoa_guard.h"
#include "classes/sorting/sort_descriptor.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "registry/factories.h"
#include "registry/registry.h"
#include "plugin/selectors.h"

namespace {

constexpr uint32_t kASCIIEncoding = 0x0600;

// A key argument: nil stays nil; otherwise an autoreleased Cocoa string.
id KeyOf(REALstring key) {
  if (!key) return nil;
  return zvk::msg<id>(reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(key))),
                      Sel("autorelease"));
}

// The selector a host string names (the empty name for nil).
SEL SelectorNamed(REALstring name) {
  rbText text(name);
  return sel_registerName(text.GetUTF8());
}

// The options comparator: compare:options: of the first value with the second.
struct OptionsComparison {
  NSUInteger options;
  NSComparisonResult compare(id first, id second) const {
    return zvk::msg<NSComparisonResult>(first, Sel("compare:options:"), second, options);
  }
};

// The event Comparator, as host code implements it: self and the two values.
using ComparatorEvent = RBInteger (*)(REALobject self, REALobject first, REALobject second);

REALevent Events[] = {
    {"Comparator(obj1 as variant, obj2 as variant) as Integer", 0, 0, nullptr},
};

// The flag an object's event comparators share with it, by object; an entry lives from the
// constructor that made a comparator to the object's destructor.
using Armed = std::shared_ptr<std::atomic<bool>>;
std::mutex armedLock;
std::unordered_map<REALobject, Armed> &ArmedFlags() {
  static auto *flags = new std::unordered_map<REALobject, Armed>();
  return *flags;
}

Armed ArmFor(REALobject self) {
  std::lock_guard<std::mutex> lock(armedLock);
  Armed &flag = ArmedFlags()[self];
  if (!flag) flag = std::make_shared<std::atomic<bool>>(true);
  return flag;
}

void Disarm(REALobject self) {
  std::lock_guard<std::mutex> lock(armedLock);
  auto found = ArmedFlags().find(self);
  if (found == ArmedFlags().end()) return;
  found->second->store(false);
  ArmedFlags().erase(found);
}

// The two values of one comparison as host Variants, given back however the call ends.
struct ComparedValues {
  REALobject first;
  REALobject second = nullptr;
  ComparedValues(id a, id b) : first(NewVariantFromNSObject(a)) {
    second = NewVariantFromNSObject(b);
  }
  ~ComparedValues() {
    if (second) host::REALUnlockObject(second);
    if (first) host::REALUnlockObject(first);
  }
  ComparedValues(const ComparedValues &) = delete;
  ComparedValues &operator=(const ComparedValues &) = delete;
};

// The event comparator. A Cocoa exception inside it (also one raised by the host code of the
// event) is logged and the comparison answers 0: Cocoa's sort goes on with the pair as the same.
struct EventComparison {
  REALobject object;
  ComparatorEvent event;
  Armed armed;
  NSComparisonResult compare(id first, id second) const {
    if (!armed->load()) {
      if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Comparator of a destroyed object");
      return 0;
    }
    NSComparisonResult result = 0;
    bool finished = zvk::guard(
        [&] {
          ComparedValues values(first, second);
          result = event(object, values.first, values.second);
        },
        [](id exception) { LogNSExceptionZVK(exception); });
    if (!finished && DebuggingEnabled)
      LogMessageX("%s%s", kDebugPrefix, "Comparator ended by a Cocoa exception");
    return finished ? result : 0;
  }
};

// The delegate NSComparatorDelegateZVK, as the host calls it: the delegate object, the two values
// and the tag.
using ComparatorDelegate = RBInteger (*)(REALobject delegate, REALobject first, REALobject second,
                                         REALobject tag);

// The delegate comparator: holds the delegate and the tag (each in a ZVKREALobjectWrapper, nil
// for a nil tag) for as long as the comparator lives. Without an invoke function it answers 0.
// Not guarded: a Cocoa exception raised by the delegate's host code ends the comparison that
// started the sort, whose own guard catches it.
struct DelegateComparison {
  id delegate;
  id tag;
  ComparatorDelegate invoke;
  DelegateComparison(id d, id t, ComparatorDelegate i)
      : delegate(objc_retain(d)), tag(objc_retain(t)), invoke(i) {}
  DelegateComparison(const DelegateComparison &o)
      : DelegateComparison(o.delegate, o.tag, o.invoke) {}
  DelegateComparison &operator=(const DelegateComparison &) = delete;
  ~DelegateComparison() {
    objc_release(tag);
    objc_release(delegate);
  }
  NSComparisonResult compare(id first, id second) const {
    if (!invoke) {
      if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Comparator without delegate");
      return 0;
    }
    REALobject target = zvk::msg<REALobject>(delegate, Sel("get"));
    REALobject tagObject = zvk::msg<REALobject>(tag, Sel("get"));
    ComparedValues values(first, second);
    return invoke(target, values.first, values.second, tagObject);
  }
};

id NewDescriptor() {
  return zvk::msg<id>(objc_getClass("NSSortDescriptor"), Sel("alloc"));
}

// Shared makers: an autoreleased descriptor from make(), wrapped; nil after a Cocoa exception.
template <class Make>
REALobject Wrapped(Make &&make) {
  CocoaInit();
  return GuardedCocoa<REALobject>([&]() -> REALobject {
    id made = zvk::msg<id>(make(), Sel("autorelease"));
    return NewNSSortDescriptorZVK(made);
  });
}

REALobject WithSelector(REALstring key, RBBoolean ascending, SEL selector) {
  return Wrapped([&] {
    return zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:selector:"), KeyOf(key),
                        BOOL{ascending != 0}, selector);
  });
}

REALobject SortDescriptorWithKey(REALstring key, RBBoolean ascending) {
  return Wrapped([&] {
    return zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:"), KeyOf(key),
                        BOOL{ascending != 0});
  });
}
REALobject WithLocalizedCaseInsensitiveCompare(REALstring key, RBBoolean ascending) {
  return WithSelector(key, ascending, Sel("localizedCaseInsensitiveCompare:"));
}
REALobject WithCaseInsensitiveCompare(REALstring key, RBBoolean ascending) {
  return WithSelector(key, ascending, Sel("caseInsensitiveCompare:"));
}
REALobject WithLocalizedCompare(REALstring key, RBBoolean ascending) {
  return WithSelector(key, ascending, Sel("localizedCompare:"));
}
REALobject WithCompare(REALstring key, RBBoolean ascending) {
  return WithSelector(key, ascending, Sel("compare:"));
}
REALobject WithCompareOptions(REALstring key, RBBoolean ascending, RBInteger options) {
  return Wrapped([&] {
    zvk::ComparatorBlock<OptionsComparison> block(
        OptionsComparison{static_cast<NSUInteger>(options)});
    return zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:comparator:"), KeyOf(key),
                        BOOL{ascending != 0}, block.get());
  });
}
REALobject WithSelectorName(REALstring key, RBBoolean ascending, REALstring selectorName) {
  CocoaInit();
  return WithSelector(key, ascending, SelectorNamed(selectorName));
}

REALobject WithDelegate(REALstring key, RBBoolean ascending, REALobject delegate, REALobject tag) {
  CocoaInit();
  return Wrapped([&] {
    Class wrapperClass = objc_getClass("ZVKREALobjectWrapper");
    id delegateWrapper = zvk::msg<id>(wrapperClass, Sel("wrap:"), delegate);
    id tagWrapper = zvk::msg<id>(wrapperClass, Sel("wrap:"), tag);
    auto invoke = delegate
                      ? reinterpret_cast<ComparatorDelegate>(host::REALGetDelegateInvoker(delegate))
                      : nullptr;
    zvk::ComparatorBlock<DelegateComparison> block(
        DelegateComparison(delegateWrapper, tagWrapper, invoke));
    return zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:comparator:"), KeyOf(key),
                        BOOL{ascending != 0}, block.get());
  });
}

// Constructors: an object holds one descriptor for life.
bool AlreadyInitialized(REALobject self) {
  if (!WrapperHandleOf(self)) return false;
  RaiseException("UnsupportedOperationException",
                 "Constructor called too often. Object is already initialized.");
  return true;
}

void Store(REALobject self, id descriptor) {
  WrapperHandleOf(self) = descriptor;
  if (!descriptor) return;
  if (DebuggingEnabled)
    LogMessageX("%s%s %p, %p", kDebugPrefix, "RegisterInstance", self, descriptor);
  RegisterInstance(descriptor, self);
}

void ConstructorKey(REALobject self, REALstring key, RBBoolean ascending) {
  if (AlreadyInitialized(self)) return;
  GuardedCocoa<void>([&] {
    intptr_t identifier = EventIdentifierOf(Events[0]);
    auto event =
        identifier == 0
            ? nullptr
            : reinterpret_cast<ComparatorEvent>(host::REALGetEventInstance(self, identifier));
    if (DebuggingEnabled)
      LogMessageX("%s%s %p", kDebugPrefix, "Event Comparator", reinterpret_cast<void *>(event));
    if (event) {
      id cocoaKey = KeyOf(key);
      zvk::ComparatorBlock<EventComparison> block(EventComparison{self, event, ArmFor(self)});
      Store(self, zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:comparator:"), cocoaKey,
                               BOOL{ascending != 0}, block.get()));
      return;
    }
    Store(self, zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:"), KeyOf(key),
                             BOOL{ascending != 0}));
  });
}

void ConstructorSelector(REALobject self, REALstring key, RBBoolean ascending,
                         REALstring selectorName) {
  if (AlreadyInitialized(self)) return;
  GuardedCocoa<void>([&] {
    id cocoaKey = KeyOf(key);
    SEL selector = SelectorNamed(selectorName);
    Store(self, zvk::msg<id>(NewDescriptor(), Sel("initWithKey:ascending:selector:"), cocoaKey,
                             BOOL{ascending != 0}, selector));
  });
}

void Constructor(REALobject) {
  CocoaInit();
}

void Destructor(REALobject self) {
  Disarm(self);
  GuardedCocoa<void>([&] { UnregisterInstance(self); });
}

REALstring GetKey(REALobject self, intptr_t) {
  return GuardedCocoa<REALstring>([&]() -> REALstring {
    id key = zvk::msg<id>(WrapperHandleOf(self), Sel("key"));
    return key ? CFString2RBString(reinterpret_cast<CFStringRef>(key)) : nullptr;
  });
}

RBBoolean GetAscending(REALobject self, intptr_t) {
  return GuardedCocoa<RBBoolean>(
      [&]() -> RBBoolean { return zvk::msg<BOOL>(WrapperHandleOf(self), Sel("ascending")) != 0; });
}

REALstring GetSelector(REALobject self, intptr_t) {
  return GuardedCocoa<REALstring>([&]() -> REALstring {
    SEL selector = zvk::msg<SEL>(WrapperHandleOf(self), Sel("selector"));
    const char *name = selector ? sel_getName(selector) : nullptr;
    if (!name) return nullptr;
    size_t length = std::strlen(name);
    if (DebuggingEnabled && length > 0) {
      for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80) {
          LogMessageX("%s%s %s", kDebugPrefix, "Error: text is not ascii", name);
          break;
        }
      }
    }
    return REALBuildUnicodeString(name, static_cast<int64_t>(length), kASCIIEncoding);
  });
}

RBInteger CompareObject(REALobject self, REALobject first, REALobject second) {
  RBInteger result = -2;
  GuardedCocoa<void>([&] {
    id a = GetVariantAsNSObject(first);
    id b = GetVariantAsNSObject(second);
    result =
        zvk::msg<NSComparisonResult>(WrapperHandleOf(self), Sel("compareObject:toObject:"), a, b);
  });
  return result;
}

REALobject ReversedSortDescriptor(REALobject self) {
  return GuardedCocoa<REALobject>([&]() -> REALobject {
    return NewNSSortDescriptorZVK(
        zvk::msg<id>(WrapperHandleOf(self), Sel("reversedSortDescriptor")));
  });
}

template <class F>
void *Fn(F function) {
  return reinterpret_cast<void *>(function);
}

constexpr uint32_t kMethodFlags = 0x4;
constexpr uint32_t kConstructorFlags = 0x84;
constexpr uint32_t kPropertyFlags = 0x6;

REALproperty Properties[] = {
    {nullptr, "Handle", "Integer", kPropertyFlags, 0, kREALstandardAccessor, kREALstandardAccessor,
     0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "key", "String", kPropertyFlags, 0, Fn(&GetKey), nullptr, 0, nullptr, 0, nullptr, 0,
     nullptr},
    {nullptr, "ascending", "Boolean", kPropertyFlags, 0, Fn(&GetAscending), nullptr, 0, nullptr, 0,
     nullptr, 0, nullptr},
    {nullptr, "selector", "String", kPropertyFlags, 0, Fn(&GetSelector), nullptr, 0, nullptr, 0,
     nullptr, 0, nullptr},
};

REALmethodDefinition Methods[] = {
    {Fn(&CompareObject), nullptr, "compareObject(obj1 as variant, obj2 as variant) as Integer",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&ReversedSortDescriptor), nullptr, "reversedSortDescriptor as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&ConstructorKey), nullptr, "Constructor(key as string, ascending as boolean)",
     kConstructorFlags, 0, 0, nullptr},
    {Fn(&ConstructorSelector), nullptr,
     "Constructor(key as string, ascending as boolean, SelectorName as String)", kConstructorFlags,
     0, 0, nullptr},
};

REALmethodDefinition SharedMethods[] = {
    {Fn(&SortDescriptorWithKey), nullptr,
     "sortDescriptorWithKey(key as string, ascending as boolean) as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&WithLocalizedCaseInsensitiveCompare), nullptr,
     "sortDescriptorWithKeyWithLocalizedCaseInsensitiveCompare(key as string, ascending as "
     "boolean) as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&WithCaseInsensitiveCompare), nullptr,
     "sortDescriptorWithKeyWithCaseInsensitiveCompare(key as string, ascending as boolean) as "
     "NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&WithLocalizedCompare), nullptr,
     "sortDescriptorWithKeyWithLocalizedCompare(key as string, ascending as boolean) as "
     "NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&WithCompare), nullptr,
     "sortDescriptorWithKeyWithCompare(key as string, ascending as boolean) as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&WithCompareOptions), nullptr,
     "sortDescriptorWithKeyWithCompare(key as string, ascending as boolean, Options as Integer) "
     "as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    {Fn(&WithSelectorName), nullptr,
     "sortDescriptorWithKeyWithSelector(key as string, ascending as boolean, SelectorName as "
     "String) as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
    // Last: hosts that cannot take delegates are given the methods before this one.
    {Fn(&WithDelegate), nullptr,
     "sortDescriptorWithKeyComparator(key as string, ascending as boolean, Comparator as "
     "NSComparatorDelegateZVK, tag as variant = nil) as NSSortDescriptorZVK",
     kMethodFlags, 0, 0, nullptr},
};

REALdelegate Delegates[] = {
    {"NSComparatorDelegateZVK(obj1 as Variant, obj2 as Variant, tag as variant) as Integer",
     kMethodFlags, 0, 0, nullptr},
};

}  // namespace

REALclassDefinition NSSortDescriptorZVKDefinition = {
    .version = 15,
    .pad0 = 0,
    .name = "NSSortDescriptorZVK",
    .superName = nullptr,
    .dataSize = sizeof(id),
    .forSystemUse = 0,
    .constructor = &Constructor,
    .destructor = &Destructor,
    .properties = Properties,
    .propertyCount = std::size(Properties),
    .methods = Methods,
    .methodCount = std::size(Methods),
    .events = Events,
    .eventCount = std::size(Events),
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
    .sharedMethods = SharedMethods,
    .sharedMethodCount = std::size(SharedMethods),
    .delegates = Delegates,
    .delegateCount = std::size(Delegates),
    .enums = nullptr,
    .enumCount = 0,
};
