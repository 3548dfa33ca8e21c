// nsdictionary.cpp: Foundation's dictionaries, with the real platform's concrete classes, whose
// names appear in exception reasons:
//   NSDictionary > __NSDictionary0 (the empty dictionary, one immortal instance),
//                  __NSSingleEntryDictionaryI, __NSDictionaryI (two or more entries),
//   NSMutableDictionary > __NSDictionaryM
// Each is a CF dictionary (cfdictionary.cpp) made with the CF-type callbacks, so keys are found
// by hash and isEqual:, by value for strings, numbers, dates, data and values, and the CF
// functions work on every one of them. Keys are copied (copyWithZone:) on the way in, values
// retained; nil keys and values raise NSInvalidArgumentException with the platform's reasons.
#include <algorithm>
#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

CFDictionaryRef cf(id d) {
  return reinterpret_cast<CFDictionaryRef>(d);
}
CFMutableDictionaryRef cf_mutable(id d) {
  return reinterpret_cast<CFMutableDictionaryRef>(d);
}
id object(const void *p) {
  return const_cast<id>(static_cast<const objc_object *>(p));
}

struct Entries {
  std::vector<id> keys, values;
};
Entries entries_of(id d) {
  Entries e;
  size_t n = static_cast<size_t>(CFDictionaryGetCount(cf(d)));
  e.keys.resize(n);
  e.values.resize(n);
  CFDictionaryGetKeysAndValues(cf(d),
                               static_cast<const void **>(static_cast<void *>(e.keys.data())),
                               static_cast<const void **>(static_cast<void *>(e.values.data())));
  return e;
}

id new_dictionary(const char *className, size_t capacity) {
  return make_dictionary_of(cls(className), capacity, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

id empty_dictionary() {
  static id empty = [] {
    id made = new_dictionary("__NSDictionary0", 0);
    cocoa::rt::make_immortal(made);
    return made;
  }();
  return empty;
}

// Stores a copy of key. The copy is made before anything changes, so a key that cannot be
// copied raises and leaves the dictionary as it was. An existing equal key stays.
void store(id d, id key, id value) {
  static SEL copy_with_zone = sel("copyWithZone:");
  id copied = cocoa::send<id>(key, copy_with_zone, static_cast<NSZone *>(nullptr));
  CFDictionarySetValue(cf_mutable(d), copied, value);
  objc_release(copied);
}

// Releases a dictionary under construction when a key copy raises.
struct Building {
  id made;
  ~Building() { objc_release(made); }
  id take() {
    id d = made;
    made = nullptr;
    return d;
  }
};

id fill(id d, const id *objects, const id *keys, NSUInteger count) {
  Building building{d};
  for (NSUInteger i = 0; i < count; ++i) store(d, keys[i], objects[i]);
  return building.take();
}

// The immutable class by the number of entries given, as the platform picks it.
id make_immutable(const id *objects, const id *keys, NSUInteger count) {
  if (count == 0) return empty_dictionary();
  return fill(new_dictionary(count == 1 ? "__NSSingleEntryDictionaryI" : "__NSDictionaryI", count),
              objects, keys, count);
}

id make_mutable(const id *objects, const id *keys, NSUInteger count, NSUInteger capacity) {
  return fill(new_dictionary("__NSDictionaryM", capacity), objects, keys, count);
}

void check_no_nil(const id *objects, const id *keys, NSUInteger count) {
  for (NSUInteger i = 0; i < count; ++i) {
    const char *what = objects[i] == nullptr ? "object" : keys[i] == nullptr ? "key" : nullptr;
    if (what == nullptr) continue;
    raise(NSInvalidArgumentException,
          std::string("*** -[__NSPlaceholderDictionary initWithObjects:forKeys:count:]: attempt "
                      "to insert nil ") +
              what + " from " + what + "s[" + std::to_string(i) + "]");
  }
}

Class mutable_class() {
  static Class mutable_dictionary = cls("NSMutableDictionary");
  return mutable_dictionary;
}
bool makes_mutable(id classObject) {
  return class_inherits(cocoa::rt::as_class(classObject), mutable_class());
}
bool is_mutable(id d) {
  return is_kind_of(d, mutable_class());
}

std::string proem(id self, const char *selector) {
  return std::string("*** -[") + object_getClassName(self) + " " + selector + "]: ";
}

void check_key(id self, const char *selector, id key) {
  if (key == nullptr)
    raise(NSInvalidArgumentException, proem(self, selector) + "key cannot be nil");
}

// ---- Class side.

id alloc_with_zone(id self, SEL, NSZone *) {
  Class c = cocoa::rt::as_class(self);
  if (c == cls("NSDictionary")) c = cls("__NSDictionaryI");
  if (c == cls("NSMutableDictionary")) c = cls("__NSDictionaryM");
  return class_createInstance(c, 0);
}

id dictionary_with_objects_count(id self, SEL, const id *objects, const id *keys,
                                 NSUInteger count) {
  check_no_nil(objects, keys, count);
  if (makes_mutable(self)) return autorelease(make_mutable(objects, keys, count, count));
  return autorelease(make_immutable(objects, keys, count));
}

id dictionary_(id self, SEL) {
  return dictionary_with_objects_count(self, nullptr, nullptr, nullptr, 0);
}

id dictionary_with_object_for_key(id self, SEL, id object, id key) {
  return dictionary_with_objects_count(self, nullptr, &object, &key, 1);
}

id dictionary_with_dictionary(id self, SEL, id other) {
  Entries e = other == nullptr ? Entries{} : entries_of(other);
  return dictionary_with_objects_count(self, nullptr, e.values.data(), e.keys.data(),
                                       e.keys.size());
}

id dictionary_with_capacity(id, SEL, NSUInteger capacity) {
  return autorelease(make_mutable(nullptr, nullptr, 0, capacity));
}

// ---- Instance side. alloc gives an instance without a table; the init methods answer a made
// dictionary of the same kind in its place.

id init_with_objects_count(id self, SEL, const id *objects, const id *keys, NSUInteger count) {
  bool mutable_ = is_mutable(self);
  objc_release(self);
  check_no_nil(objects, keys, count);
  return mutable_ ? make_mutable(objects, keys, count, count)
                  : make_immutable(objects, keys, count);
}

id init(id self, SEL) {
  return init_with_objects_count(self, nullptr, nullptr, nullptr, 0);
}

id init_with_capacity(id self, SEL, NSUInteger capacity) {
  bool mutable_ = is_mutable(self);
  objc_release(self);
  return mutable_ ? make_mutable(nullptr, nullptr, 0, capacity) : empty_dictionary();
}

id all_values(id self, SEL) {
  return autorelease(make_array(entries_of(self).values));
}

id key_enumerator(id self, SEL) {
  static SEL all_keys = sel("allKeys");
  static SEL object_enumerator = sel("objectEnumerator");
  return cocoa::send<id>(cocoa::send<id>(self, all_keys), object_enumerator);
}

id value_enumerator(id self, SEL) {
  static SEL object_enumerator = sel("objectEnumerator");
  return cocoa::send<id>(all_values(self, nullptr), object_enumerator);
}

id object_for_keyed_subscript(id self, SEL, id key) {
  static SEL object_for_key = sel("objectForKey:");
  return cocoa::send<id>(self, object_for_key, key);
}

// Same count, and each key's value isEqual: to the other's value for it.
BOOL is_equal_to_dictionary(id self, SEL, id other) {
  static Class nsdictionary = cls("NSDictionary");
  static SEL is_equal_sel = sel("isEqual:");
  if (self == other) return YES;
  if (other == nullptr || !is_kind_of(other, nsdictionary)) return NO;
  if (CFDictionaryGetCount(cf(self)) != CFDictionaryGetCount(cf(other))) return NO;
  Entries e = entries_of(self);
  for (size_t i = 0; i < e.keys.size(); ++i) {
    id theirs = object(CFDictionaryGetValue(cf(other), e.keys[i]));
    id mine = e.values[i];
    if (theirs == nullptr) return NO;
    if (theirs != mine && !cocoa::send<BOOL>(mine, is_equal_sel, theirs)) return NO;
  }
  return YES;
}

// The platform hashes a dictionary by its count, so equal dictionaries hash alike.
NSUInteger hash(id self, SEL) {
  return static_cast<NSUInteger>(CFDictionaryGetCount(cf(self)));
}

// "{\n    key = value;\n}", as the platform prints dictionaries; the keys in ascending order
// (compare:) when every key is a string, in the table's order otherwise.
id description(id self, SEL) {
  static Class nsstring = cls("NSString");
  static SEL compare = sel("compare:");
  Entries e = entries_of(self);
  std::vector<size_t> order(e.keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  bool all_strings =
      std::all_of(e.keys.begin(), e.keys.end(), [&](id k) { return is_kind_of(k, nsstring); });
  if (all_strings) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return cocoa::send<NSComparisonResult>(e.keys[a], compare, e.keys[b]) == NSOrderedAscending;
    });
  }
  std::u16string out = u"{\n";
  for (size_t i : order) {
    out += u"    " + item_description(e.keys[i]) + u" = " + item_description(e.values[i]) + u";\n";
  }
  out += u"}";
  return autorelease(make_string(out));
}

id copy_with_zone(id self, SEL, NSZone *) {
  if (!is_mutable(self)) return objc_retain(self);
  Entries e = entries_of(self);
  return make_immutable(e.values.data(), e.keys.data(), e.keys.size());
}

id mutable_copy_with_zone(id self, SEL, NSZone *) {
  Entries e = entries_of(self);
  return make_mutable(e.values.data(), e.keys.data(), e.keys.size(), e.keys.size());
}

// ---- Mutable instance side.

void set_object_for_key(id self, SEL, id value, id key) {
  check_key(self, "setObject:forKey:", key);
  if (value == nullptr) {
    raise(NSInvalidArgumentException,
          proem(self, "setObject:forKey:") +
              "object cannot be nil (key: " + units_to_utf8(description_of(key)) + ")");
  }
  store(self, key, value);
}

// A nil object removes the key's entry.
void set_object_for_keyed_subscript(id self, SEL, id value, id key) {
  check_key(self, "setObject:forKeyedSubscript:", key);
  if (value == nullptr) {
    CFDictionaryRemoveValue(cf_mutable(self), key);
    return;
  }
  store(self, key, value);
}

void remove_object_for_key(id self, SEL, id key) {
  check_key(self, "removeObjectForKey:", key);
  CFDictionaryRemoveValue(cf_mutable(self), key);
}

void remove_all_objects(id self, SEL) {
  Entries e = entries_of(self);
  for (id k : e.keys) CFDictionaryRemoveValue(cf_mutable(self), k);
}

void add_entries(id self, SEL, id other) {
  if (other == nullptr) return;
  Entries e = entries_of(other);
  for (size_t i = 0; i < e.keys.size(); ++i) store(self, e.keys[i], e.values[i]);
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kClassMethods() {
  static const MethodRecord table[] = {
      {"allocWithZone:", imp(alloc_with_zone), "@24@0:8^{_NSZone=}16"},
      {"dictionary", imp(dictionary_), "@16@0:8"},
      {"dictionaryWithObjects:forKeys:count:", imp(dictionary_with_objects_count),
       "@40@0:8r^@16r^@24Q32"},
      {"dictionaryWithObject:forKey:", imp(dictionary_with_object_for_key), "@32@0:8@16@24"},
      {"dictionaryWithDictionary:", imp(dictionary_with_dictionary), "@24@0:8@16"},
  };
  return table;
}
std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"init", imp(init), "@16@0:8"},
      {"initWithObjects:forKeys:count:", imp(init_with_objects_count), "@40@0:8r^@16r^@24Q32"},
      {"allValues", imp(all_values), "@16@0:8"},
      {"keyEnumerator", imp(key_enumerator), "@16@0:8"},
      {"objectEnumerator", imp(value_enumerator), "@16@0:8"},
      {"objectForKeyedSubscript:", imp(object_for_keyed_subscript), "@24@0:8@16"},
      {"isEqualToDictionary:", imp(is_equal_to_dictionary), "c24@0:8@16"},
      {"isEqual:", imp(is_equal_to_dictionary), "c24@0:8@16"},
      {"hash", imp(hash), "Q16@0:8"},
      {"description", imp(description), "@16@0:8"},
      {"copyWithZone:", imp(copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"mutableCopyWithZone:", imp(mutable_copy_with_zone), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}
std::span<const MethodRecord> kMutableClassMethods() {
  static const MethodRecord table[] = {
      {"dictionaryWithCapacity:", imp(dictionary_with_capacity), "@24@0:8Q16"},
  };
  return table;
}
std::span<const MethodRecord> kMutableMethods() {
  static const MethodRecord table[] = {
      {"initWithCapacity:", imp(init_with_capacity), "@24@0:8Q16"},
      {"setObject:forKey:", imp(set_object_for_key), "v32@0:8@16@24"},
      {"setObject:forKeyedSubscript:", imp(set_object_for_keyed_subscript), "v32@0:8@16@24"},
      {"removeObjectForKey:", imp(remove_object_for_key), "v24@0:8@16"},
      {"removeAllObjects", imp(remove_all_objects), "v16@0:8"},
      {"addEntriesFromDictionary:", imp(add_entries), "v24@0:8@16"},
  };
  return table;
}

}  // namespace

void register_ns_dictionaries() {
  Class dictionary = cls("NSDictionary");
  Class mutable_dictionary = cls("NSMutableDictionary");
  add_methods(dictionary, kInstanceMethods());
  add_methods(dictionary->peer, kClassMethods());
  add_methods(mutable_dictionary, kMutableMethods());
  add_methods(mutable_dictionary->peer, kMutableClassMethods());
  register_class({"__NSDictionary0", "NSDictionary", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSSingleEntryDictionaryI", "NSDictionary", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSDictionaryI", "NSDictionary", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSDictionaryM", "NSMutableDictionary", "CoreFoundation", 0, 0, {}, {}});
}

}  // namespace cocoa::fn
