// nssortdescriptor.cpp: NSSortDescriptor and the key-value reading it compares through
// (valueForKey: / valueForKeyPath: on NSObject, NSDictionary's by its keys).
#include <cstdio>
#include <cstring>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// ---- Key-value reading.

[[noreturn]] void raise_unknown_key(id self, const std::string &key) {
  // The fixed buffer holds only the class name and address, and snprintf cuts it if the class name
  // is very long. The key is appended as a std::string, so it appears in full whatever its length.
  char head[160];
  snprintf(head, sizeof head, "[<%s %p> valueForUndefinedKey:]: ", object_getClassName(self),
           static_cast<void *>(self));
  raise(
      constant_string("NSUnknownKeyException"),
      head + std::string("this class is not key value coding-compliant for the key ") + key + ".");
}

// T must be the getter's real result type, since the message is sent through a function returning
// T. The same T then supplies the encoding and size the number is made from, so the two cannot
// disagree.
template <class T>
id boxed(id self, SEL getter) {
  T value = cocoa::send<T>(self, getter);
  return autorelease(make_number(cocoa::type_encoding<T>::value, &value, sizeof value));
}

// The value of a method named by the key that takes no argument: objects as they are, scalars
// boxed in numbers. "self" answers the receiver.
id value_for_key(id self, SEL, id key) {
  std::string name = utf8_of(key);
  // An empty name, which is also what a nil or non-string key reads as, skips the lookup and ends
  // as an unknown key.
  Method m =
      name.empty() ? nullptr : class_getInstanceMethod(object_getClass(self), sel(name.c_str()));
  const char *types = m == nullptr ? nullptr : method_getTypeEncoding(m);
  // Only getters: the result type, then self and _cmd and nothing more.
  if (types == nullptr || std::strchr(name.c_str(), ':') != nullptr) raise_unknown_key(self, name);
  SEL getter = sel(name.c_str());
  // The encoding starts with the result type: "Q16@0:8" begins with Q, so the result is read as
  // unsigned long long and boxed.
  switch (types[0]) {
    case '@':
      return cocoa::send<id>(self, getter);
    case 'c':
      return boxed<signed char>(self, getter);
    case 'B':
      return boxed<bool>(self, getter);
    case 'i':
      return boxed<int>(self, getter);
    case 'I':
      return boxed<unsigned>(self, getter);
    case 'q':
      return boxed<long long>(self, getter);
    case 'Q':
      return boxed<unsigned long long>(self, getter);
    case 'd':
      return boxed<double>(self, getter);
    case 'f':
      return boxed<float>(self, getter);
    // Results with no case here, such as void, C strings or selectors, count as unknown keys. The
    // getter is not sent, so the key "dealloc" (v16@0:8) raises and destroys nothing.
    default:
      raise_unknown_key(self, name);
  }
}

// The dictionary's contents answer here, not its methods: the key "count" looks up an entry.
id dictionary_value_for_key(id self, SEL, id key) {
  return cocoa::send<id>(self, sel("objectForKey:"), key);
}

// Each dot-separated key in turn; a nil value on the way answers nil.
id value_for_key_path(id self, SEL, id path) {
  std::u16string units = units_of(path);
  id value = self;
  size_t start = 0;
  while (value != nullptr) {
    // For "owner.name" the first dot is at 5, giving "owner" and a new start of 6; the next search
    // finds none, so the rest, "name", is the last key.
    size_t dot = units.find(u'.', start);
    std::u16string part = units.substr(start, dot == std::u16string::npos ? dot : dot - start);
    id key = autorelease(make_string(part));
    // Sent as a message at every step, so a dictionary met midway reads its own entries while
    // other objects use their getters.
    value = cocoa::send<id>(value, sel("valueForKey:"), key);
    // Without this exit, npos + 1 would wrap to 0 and the walk would begin again at the first key.
    if (dot == std::u16string::npos) break;
    start = dot + 1;
  }
  return value;
}

// ---- NSSortDescriptor.

struct DescriptorObject : objc_object {
  id key;  // owned copy; nil compares the objects themselves
  BOOL ascending;
  SEL selector;   // compare: unless given; null with a comparator
  id comparator;  // owned heap block, or nil
};

DescriptorObject *descriptor(id self) {
  return static_cast<DescriptorObject *>(self);
}

// Expects a freshly allocated object: the fields are overwritten without releasing earlier values.
// A nil key or comparator stays nil, because a message to nil answers nil. Copying the comparator
// moves a stack block to the heap, so it outlives the caller's frame.
id setup(id self, id key, BOOL ascending, SEL selector, id comparator) {
  DescriptorObject *d = descriptor(self);
  d->key = cocoa::send<id>(key, sel("copy"));
  d->ascending = ascending ? YES : NO;
  d->selector = selector;
  d->comparator = cocoa::send<id>(comparator, sel("copy"));
  return self;
}

id init_with_key(id self, SEL, id key, BOOL ascending) {
  return setup(self, key, ascending, sel("compare:"), nullptr);
}
id init_with_key_selector(id self, SEL, id key, BOOL ascending, SEL selector) {
  return setup(self, key, ascending, selector, nullptr);
}
id init_with_key_comparator(id self, SEL, id key, BOOL ascending, id comparator) {
  return setup(self, key, ascending, nullptr, comparator);
}

// alloc goes to the receiving class, so a subclass gets an instance of itself.
id make_with_key(id cls, SEL, id key, BOOL ascending) {
  return autorelease(init_with_key(cocoa::send<id>(cls, sel("alloc")), nullptr, key, ascending));
}
id make_with_key_selector(id cls, SEL, id key, BOOL ascending, SEL selector) {
  return autorelease(init_with_key_selector(cocoa::send<id>(cls, sel("alloc")), nullptr, key,
                                            ascending, selector));
}
id make_with_key_comparator(id cls, SEL, id key, BOOL ascending, id comparator) {
  return autorelease(init_with_key_comparator(cocoa::send<id>(cls, sel("alloc")), nullptr, key,
                                              ascending, comparator));
}

id key_(id self, SEL) {
  return descriptor(self)->key;
}
BOOL ascending_(id self, SEL) {
  return descriptor(self)->ascending;
}
SEL selector_(id self, SEL) {
  return descriptor(self)->selector;
}
id comparator_(id self, SEL) {
  return descriptor(self)->comparator;
}

// The values at the key compared by the comparator or the selector; descending swaps
// Ascending and Descending.
NSComparisonResult compare_object(id self, SEL, id first, id second) {
  DescriptorObject *d = descriptor(self);
  id a = first, b = second;
  if (d->key != nullptr) {
    a = cocoa::send<id>(first, sel("valueForKeyPath:"), d->key);
    b = cocoa::send<id>(second, sel("valueForKeyPath:"), d->key);
  }
  // The comparator must be tested first, because descriptors made with one have a null selector
  // that cannot be sent.
  NSComparisonResult r = d->comparator != nullptr
                             ? call_comparator(d->comparator, a, b)
                             : cocoa::send<NSComparisonResult>(a, d->selector, b);
  // Comparing 3 with 5 gives -1; descending turns it into 1, so 5 sorts first. Same is 0 and is
  // unaffected.
  return d->ascending ? r : -r;
}

id reversed(id self, SEL) {
  DescriptorObject *d = descriptor(self);
  // The receiver's own class is used, so reversing a subclass instance gives that subclass. setup
  // takes its own copies, leaving each descriptor to release its own references.
  id made = cocoa::send<id>(object_getClass(self), sel("alloc"));
  return autorelease(setup(made, d->key, d->ascending ? NO : YES, d->selector, d->comparator));
}

void dealloc(id self, SEL) {
  DescriptorObject *d = descriptor(self);
  objc_release(d->key);
  objc_release(d->comparator);
  d->key = d->comparator = nullptr;
  cocoa::send_super<void>(self, cls("NSSortDescriptor"), sel("dealloc"));
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kObjectMethods() {
  static const MethodRecord table[] = {
      {"valueForKey:", imp(value_for_key), "@24@0:8@16"},
      {"valueForKeyPath:", imp(value_for_key_path), "@24@0:8@16"},
  };
  return table;
}
std::span<const MethodRecord> kDictionaryMethods() {
  static const MethodRecord table[] = {
      {"valueForKey:", imp(dictionary_value_for_key), "@24@0:8@16"},
  };
  return table;
}
std::span<const MethodRecord> kDescriptorMethods() {
  // Offsets in the encodings follow the arguments: self 0, _cmd 8, key 16, the BOOL at 24 in a
  // four-byte slot, then the selector or block at 28, for 36 bytes in all.
  static const MethodRecord table[] = {
      {"initWithKey:ascending:", imp(init_with_key), "@28@0:8@16c24"},
      {"initWithKey:ascending:selector:", imp(init_with_key_selector), "@36@0:8@16c24:28"},
      {"initWithKey:ascending:comparator:", imp(init_with_key_comparator), "@36@0:8@16c24@?28"},
      {"key", imp(key_), "@16@0:8"},
      {"ascending", imp(ascending_), "c16@0:8"},
      {"selector", imp(selector_), ":16@0:8"},
      {"comparator", imp(comparator_), "@?16@0:8"},
      {"compareObject:toObject:", imp(compare_object), "q32@0:8@16@24"},
      {"reversedSortDescriptor", imp(reversed), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}
std::span<const MethodRecord> kDescriptorClassMethods() {
  static const MethodRecord table[] = {
      {"sortDescriptorWithKey:ascending:", imp(make_with_key), "@28@0:8@16c24"},
      {"sortDescriptorWithKey:ascending:selector:", imp(make_with_key_selector),
       "@36@0:8@16c24:28"},
      {"sortDescriptorWithKey:ascending:comparator:", imp(make_with_key_comparator),
       "@36@0:8@16c24@?28"},
  };
  return table;
}

}  // namespace

void register_sort_descriptors() {
  add_methods(cls("NSObject"), kObjectMethods());
  // Lookup finds this valueForKey: before NSObject's. valueForKeyPath: is inherited and reaches it
  // through its message sends.
  add_methods(cls("NSDictionary"), kDictionaryMethods());
  Class c = framework_class_with_storage("NSSortDescriptor", sizeof(DescriptorObject));
  add_methods(c, kDescriptorMethods());
  // Class methods belong to the metaclass, which is the class of the class object.
  add_methods(object_getClass(reinterpret_cast<id>(c)), kDescriptorClassMethods());
}

}  // namespace cocoa::fn
