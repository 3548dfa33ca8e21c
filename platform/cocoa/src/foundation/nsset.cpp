// nsset.cpp: NSSet and NSMutableSet, with the real platform's concrete classes
//   NSSet > __NSSetI, NSMutableSet > __NSSetM
// A set holds each element once by isEqual: (found by hash), retained, and answers its elements
// in the order they first came. The order is a vector; the look-up is a CF dictionary from each
// element to itself, with the CF-type hash and equality and no retains of its own.
#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// The two fields stand for one set and must change together: whatever is in items is also in
// index. Only items owns references, so an element has to leave index before it is released. Both
// are null between alloc and init.
struct SetObject : objc_object {
  std::vector<id> *items;        // owned; retained elements in order
  CFMutableDictionaryRef index;  // owned; element -> element, not retained
};

SetObject *storage(id set) {
  return static_cast<SetObject *>(set);
}
// Valid only after attach_storage; on a set that was allocated but not initialized this
// dereferences null.
std::vector<id> &items_of(id set) {
  return *storage(set)->items;
}

void attach_storage(id set) {
  // Starts from the standard CF callbacks to keep their hash and equality, then clears retain and
  // release, because the vector already holds the reference. The null value callbacks below leave
  // the values unretained as well.
  static const CFDictionaryKeyCallBacks by_value = [] {
    CFDictionaryKeyCallBacks k = kCFTypeDictionaryKeyCallBacks;
    k.retain = nullptr;
    k.release = nullptr;
    return k;
  }();
  // Makes a repeated init harmless: the set keeps the elements it has.
  if (storage(set)->items != nullptr) return;
  storage(set)->items = new std::vector<id>;
  storage(set)->index = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &by_value, nullptr);
}

// Returns the set's own element, which may be a different object from the argument as long as the
// two are equal. The reference is borrowed.
id member_of(id set, id object) {
  if (object == nullptr) return nullptr;
  return const_cast<id>(
      static_cast<const objc_object *>(CFDictionaryGetValue(storage(set)->index, object)));
}

// Adding a, b and then something equal to a leaves a, b: the first one stays and the newcomer is
// not retained. The object must not be null, since member_of answers null for it and the duplicate
// test would let it through.
void add(id set, id object) {
  if (member_of(set, object) != nullptr) return;
  items_of(set).push_back(objc_retain(object));
  CFDictionarySetValue(storage(set)->index, object, object);
}

// The element leaves the set before its reference is dropped.
void remove(id set, id object) {
  // From here on the stored element is used, not the argument, because the pointer search and the
  // release must hit the object the set retained.
  id have = member_of(set, object);
  if (have == nullptr) return;
  CFDictionaryRemoveValue(storage(set)->index, have);
  std::vector<id> &items = items_of(set);
  // The index knows membership but not position, so removal costs a linear search. Erasing in
  // place keeps the order of the others.
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (*it == have) {
      items.erase(it);
      break;
    }
  }
  // Last, because this may destroy the element and run its dealloc; by now neither field refers to
  // it.
  objc_release(have);
}

// Creates the concrete class directly, without init, hence the explicit attach_storage. The caller
// owns the result, and the objects must be non-null.
id make_set_of(const char *className, const id *objects, NSUInteger count) {
  id set = class_createInstance(cls(className), 0);
  attach_storage(set);
  for (NSUInteger i = 0; i < count; ++i) add(set, objects[i]);
  return set;
}

bool makes_mutable_set(id classObject) {
  static Class mutable_set = cls("NSMutableSet");
  return class_inherits(cocoa::rt::as_class(classObject), mutable_set);
}

bool is_mutable_set(id set) {
  static Class mutable_set = cls("NSMutableSet");
  return is_kind_of(set, mutable_set);
}

// For a mutable set and "addObject:" the text reads "*** -[__NSSetM addObject:]: object cannot be
// nil".
[[noreturn]] void raise_nil(id self, const char *selector) {
  raise(NSInvalidArgumentException, std::string("*** -[") + object_getClassName(self) + " " +
                                        selector + "]: object cannot be nil");
}

// ---- Class side.

id alloc_with_zone(id self, SEL, NSZone *) {
  Class c = cocoa::rt::as_class(self);
  // The two public classes are swapped for their concrete ones; any other class, such as a custom
  // subclass, is allocated as itself. Storage comes later, with init.
  if (c == cls("NSSet")) c = cls("__NSSetI");
  if (c == cls("NSMutableSet")) c = cls("__NSSetM");
  return class_createInstance(c, 0);
}

id set_with_objects_count(id self, SEL, const id *objects, NSUInteger count) {
  // Checks everything before creating the set, so raising leaves no half-filled set behind. For
  // {a, nil} the message names objects[1].
  for (NSUInteger i = 0; i < count; ++i) {
    if (objects[i] == nullptr) {
      raise(NSInvalidArgumentException,
            "*** -[__NSPlaceholderSet initWithObjects:count:]: attempt to insert nil object from "
            "objects[" +
                std::to_string(i) + "]");
    }
  }
  return autorelease(
      make_set_of(makes_mutable_set(self) ? "__NSSetM" : "__NSSetI", objects, count));
}
// With a count of 0 the array is never read, so null is fine here.
id set_(id self, SEL) {
  return set_with_objects_count(self, nullptr, nullptr, 0);
}
// The parameter's address serves as an array of one; nil therefore raises, naming objects[0].
id set_with_object(id self, SEL, id object) {
  return set_with_objects_count(self, nullptr, &object, 1);
}
// Uses only the enumerator protocol, so the argument can be anything that answers
// objectEnumerator. The elements are not retained: they must be kept alive by the collection until
// the caller has added them.
std::vector<id> enumerated(id collection) {
  static SEL object_enumerator = sel("objectEnumerator");
  static SEL next_object = sel("nextObject");
  std::vector<id> items;
  id e = cocoa::send<id>(collection, object_enumerator);
  for (id o = cocoa::send<id>(e, next_object); o != nullptr; o = cocoa::send<id>(e, next_object))
    items.push_back(o);
  return items;
}
id set_with_array(id self, SEL, id array) {
  std::vector<id> items = enumerated(array);
  return set_with_objects_count(self, nullptr, items.data(), items.size());
}
// The capacity is only a hint and is ignored, as it is in init_with_capacity.
id set_with_capacity(id self, SEL, NSUInteger) {
  return set_(self, nullptr);
}

// ---- Instance side.

// alloc/init: an empty set.
id set_init(id self, SEL) {
  attach_storage(self);
  return self;
}
id init_with_capacity(id self, SEL, NSUInteger) {
  return set_init(self, nullptr);
}
NSUInteger set_count(id self, SEL) {
  return items_of(self).size();
}
id set_all_objects(id self, SEL) {
  return autorelease(make_array(items_of(self)));
}
// Walks the elements as they were when it was made.
id set_object_enumerator(id self, SEL) {
  static SEL object_enumerator = sel("objectEnumerator");
  return cocoa::send<id>(set_all_objects(self, nullptr), object_enumerator);
}
id set_member(id self, SEL, id object) {
  return member_of(self, object);
}
BOOL set_contains(id self, SEL, id object) {
  return member_of(self, object) != nullptr ? YES : NO;
}
// The oldest element still in the set, or nil when the set is empty.
id set_any_object(id self, SEL) {
  return items_of(self).empty() ? nullptr : items_of(self).front();
}
// Same count, and every element of one is a member of the other.
BOOL set_is_equal(id self, SEL, id other) {
  static Class nsset = cls("NSSet");
  if (self == other) return YES;
  if (other == nullptr || !is_kind_of(other, nsset)) return NO;
  // With equal counts and no duplicates on either side, checking one direction is enough: {a, b}
  // against {a, c} fails at b. Mutable and immutable sets can be equal to each other.
  if (items_of(self).size() != items_of(other).size()) return NO;
  for (id o : items_of(self))
    if (member_of(other, o) == nullptr) return NO;
  return YES;
}
// The platform hashes a set by its count, so equal sets hash alike.
NSUInteger set_hash(id self, SEL) {
  // A mutable set's hash therefore changes as elements come and go, which matters if it is itself
  // a key or an element.
  return items_of(self).size();
}
// "{(\n    a,\n    b\n)}", as the platform prints a set.
id set_description(id self, SEL) {
  // An empty set prints as "{(\n)}"; the comma follows every element but the last.
  std::u16string text = u"{(";
  const std::vector<id> &items = items_of(self);
  for (size_t i = 0; i < items.size(); ++i) {
    text += u"\n    " + item_description(items[i]);
    if (i + 1 < items.size()) text += u",";
  }
  text += u"\n)}";
  return autorelease(make_string(text));
}
id set_copy_with_zone(id self, SEL, NSZone *) {
  // An immutable set can share itself. A mutable one is rebuilt as __NSSetI, so later changes to
  // the original don't reach the copy. Either way the caller owns one reference.
  if (!is_mutable_set(self)) return objc_retain(self);
  return make_set_of("__NSSetI", items_of(self).data(), items_of(self).size());
}
id set_mutable_copy_with_zone(id self, SEL, NSZone *) {
  return make_set_of("__NSSetM", items_of(self).data(), items_of(self).size());
}
void set_dealloc(id self, SEL) {
  SetObject *s = storage(self);
  // Null items means init never ran, and then there is no index to release either.
  if (std::vector<id> *items = s->items) {
    // The fields are cleared and the index is dropped before any element is released: the index
    // holds bare pointers, and an element's dealloc can run other code.
    s->items = nullptr;
    CFRelease(s->index);
    s->index = nullptr;
    for (id o : *items) objc_release(o);
    delete items;
  }
  // Names NSSet, where this method is registered. Starting from the object's own class, such as
  // __NSSetI, would find this same method again.
  cocoa::send_super<void>(self, cls("NSSet"), sel("dealloc"));
}

// ---- Mutable instance side.

void add_object(id self, SEL, id object) {
  if (object == nullptr) raise_nil(self, "addObject:");
  add(self, object);
}
void remove_object(id self, SEL, id object) {
  // Raises although remove would simply find nothing for nil; removing an object that is merely
  // absent does nothing.
  if (object == nullptr) raise_nil(self, "removeObject:");
  remove(self, object);
}
void remove_all_objects(id self, SEL) {
  // Works from a copy because remove erases from the live vector, which would invalidate the
  // loop's iterators. The set still holds each element until its turn comes.
  std::vector<id> items = items_of(self);
  for (id o : items) remove(self, o);
}
void add_objects_from_array(id self, SEL, id array) {
  // No nil check is needed: an enumerator ends at nil, so none can reach add.
  for (id o : enumerated(array)) add(self, o);
}

std::span<const MethodRecord> kSetClassMethods() {
  // NSMutableSet inherits these, which is why the functions look at the receiver to choose the
  // concrete class. The root's alloc reaches the override of allocWithZone:.
  static const MethodRecord table[] = {
      {"allocWithZone:", imp(alloc_with_zone), "@24@0:8^{_NSZone=}16"},
      {"setWithObjects:count:", imp(set_with_objects_count), "@32@0:8r^@16Q24"},
      {"set", imp(set_), "@16@0:8"},
      {"setWithObject:", imp(set_with_object), "@24@0:8@16"},
      {"setWithArray:", imp(set_with_array), "@24@0:8@16"},
  };
  return table;
}
std::span<const MethodRecord> kSetMethods() {
  // isEqualToSet: shares isEqual:'s function and so also accepts nil or an object of another
  // class, answering NO.
  static const MethodRecord table[] = {
      {"init", imp(set_init), "@16@0:8"},
      {"count", imp(set_count), "Q16@0:8"},
      {"allObjects", imp(set_all_objects), "@16@0:8"},
      {"objectEnumerator", imp(set_object_enumerator), "@16@0:8"},
      {"member:", imp(set_member), "@24@0:8@16"},
      {"containsObject:", imp(set_contains), "c24@0:8@16"},
      {"anyObject", imp(set_any_object), "@16@0:8"},
      {"isEqual:", imp(set_is_equal), "c24@0:8@16"},
      {"isEqualToSet:", imp(set_is_equal), "c24@0:8@16"},
      {"hash", imp(set_hash), "Q16@0:8"},
      {"description", imp(set_description), "@16@0:8"},
      {"copyWithZone:", imp(set_copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"mutableCopyWithZone:", imp(set_mutable_copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(set_dealloc), "v16@0:8"},
  };
  return table;
}
std::span<const MethodRecord> kMutableSetClassMethods() {
  static const MethodRecord table[] = {
      {"setWithCapacity:", imp(set_with_capacity), "@24@0:8Q16"},
  };
  return table;
}
std::span<const MethodRecord> kMutableSetMethods() {
  // Registered on NSMutableSet only, so an __NSSetI does not respond to the changing methods.
  static const MethodRecord table[] = {
      {"initWithCapacity:", imp(init_with_capacity), "@24@0:8Q16"},
      {"addObject:", imp(add_object), "v24@0:8@16"},
      {"removeObject:", imp(remove_object), "v24@0:8@16"},
      {"removeAllObjects", imp(remove_all_objects), "v16@0:8"},
      {"addObjectsFromArray:", imp(add_objects_from_array), "v24@0:8@16"},
  };
  return table;
}

}  // namespace

// The result is immutable and owned by the caller. Unlike setWithObjects:count:, nothing here
// checks for null, so the items must not contain any.
id make_set(const std::vector<id> &items) {
  return make_set_of("__NSSetI", items.data(), items.size());
}

void register_sets() {
  // Each class is registered after the superclass it names. Only NSSet states an instance size,
  // since the classes below it add no fields.
  register_class({"NSSet", "NSObject", "Foundation", sizeof(SetObject), kCFSetTypeID, kSetMethods(),
                  kSetClassMethods()});
  register_class({"NSMutableSet", "NSSet", "Foundation", 0, 0, kMutableSetMethods(),
                  kMutableSetClassMethods()});
  register_class({"__NSSetI", "NSSet", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSSetM", "NSMutableSet", "CoreFoundation", 0, 0, {}, {}});
}

}  // namespace cocoa::fn
