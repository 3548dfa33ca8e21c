// nsarray.cpp: NSArray, NSMutableArray and their enumerator, with the real platform's concrete
// classes, whose names appear in exception reasons:
//   NSArray > __NSArray0 (the empty array, one immortal instance), __NSSingleObjectArrayI,
//             __NSArrayI (two or more), NSMutableArray > __NSArrayM
//   NSEnumerator > __NSFastEnumerationEnumerator (what objectEnumerator answers)
// Every instance keeps its elements, retained, in one vector (ArrayObject). A mutable array
// counts its changes, so that an enumerator or a sort can tell that it changed under them.
#include <cstdio>
#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

struct ArrayObject : objc_object {
  std::vector<id> *items;
  unsigned long mutations;  // changes of a mutable array since it was made
};

struct EnumeratorObject : objc_object {
  id array;  // retained
  size_t next;
  unsigned long mutations;  // the array's count of changes when the enumerator was made
};

ArrayObject *storage(id self) {
  return static_cast<ArrayObject *>(self);
}

std::vector<id> &items_of(id self) {
  return *storage(self)->items;
}

id new_array_of(const char *className) {
  id array = class_createInstance(cls(className), 0);
  storage(array)->items = new std::vector<id>;
  return array;
}

id empty_array() {
  static id empty = [] {
    id made = new_array_of("__NSArray0");
    cocoa::rt::make_immortal(made);
    return made;
  }();
  return empty;
}

bool is_mutable(id array) {
  static Class mutable_array = cls("NSMutableArray");
  return is_kind_of(array, mutable_array);
}

// The NSRangeException reason the real platform gives for an index past the end of self.
std::string range_reason(id self, const char *selector, NSUInteger index) {
  const char *name = object_getClassName(self);
  size_t count = items_of(self).size();
  std::string klass = name;
  char text[256];
  if (klass == "__NSArray0") {
    snprintf(text, sizeof text, "*** -[%s %s]: index %lu beyond bounds for empty NSArray", name,
             selector, index);
  } else if (count == 0) {
    snprintf(text, sizeof text, "*** -[%s %s]: index %lu beyond bounds for empty array", name,
             selector, index);
  } else {
    snprintf(text, sizeof text, "*** -[%s %s]: index %lu beyond bounds [0 .. %lu]", name, selector,
             index, static_cast<unsigned long>(count - 1));
  }
  return text;
}

[[noreturn]] void raise_nil_object(const char *className) {
  raise(NSInvalidArgumentException,
        std::string("*** -[") + className + " insertObject:atIndex:]: object cannot be nil");
}

// Raised for a literal or a C array of objects holding nil, whatever class is made.
void check_no_nil(const id *objects, NSUInteger count) {
  for (NSUInteger i = 0; i < count; ++i) {
    if (objects[i] == nullptr) {
      raise(NSInvalidArgumentException,
            "*** -[__NSPlaceholderArray initWithObjects:count:]: attempt to insert nil object "
            "from objects[" +
                std::to_string(i) + "]");
    }
  }
}

[[noreturn]] void raise_mutated(id array) {
  char text[160];
  snprintf(text, sizeof text, "*** Collection <%s: %p> was mutated while being enumerated.",
           object_getClassName(array), static_cast<void *>(array));
  raise(NSGenericException, text);
}

id make_mutable_array(const id *objects, NSUInteger count) {
  id array = new_array_of("__NSArrayM");
  for (NSUInteger i = 0; i < count; ++i) items_of(array).push_back(objc_retain(objects[i]));
  return array;
}

// References held on a run of objects for as long as a sort calls out to its comparator, which
// may drop the array's own references.
struct HeldObjects {
  std::vector<id> objects;
  explicit HeldObjects(const std::vector<id> &items) : objects(items) {
    for (id o : objects) objc_retain(o);
  }
  ~HeldObjects() {
    for (id o : objects) objc_release(o);
  }
  HeldObjects(const HeldObjects &) = delete;
  HeldObjects &operator=(const HeldObjects &) = delete;
};

// A bottom-up merge sort: stable (an element moves ahead of an earlier one only when the
// function answers NSOrderedDescending for the earlier one first), and it never reads outside
// the run whatever the function answers. The function is called as f(earlier, later, context).
void merge_sort(std::vector<id> &run, NSSortFunction compare, void *context) {
  size_t n = run.size();
  if (n < 2) return;
  std::vector<id> merged(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi)
        merged[k++] = compare(run[i], run[j], context) == NSOrderedDescending ? run[j++] : run[i++];
      while (i < mid) merged[k++] = run[i++];
      while (j < hi) merged[k++] = run[j++];
    }
    run.swap(merged);
  }
}

void check_function(id self, const char *selector, NSSortFunction compare) {
  if (compare == nullptr) {
    cocoa::rt::fatal("-[%s %s] with a NULL function", object_getClassName(self), selector);
  }
}

// ---- Class side.

id alloc_with_zone(id self, SEL, NSZone *) {
  Class c = cocoa::rt::as_class(self);
  if (c == cls("NSArray")) c = cls("__NSArrayI");
  if (c == cls("NSMutableArray")) c = cls("__NSArrayM");
  return class_createInstance(c, 0);
}

bool makes_mutable(id classObject) {
  static Class mutable_array = cls("NSMutableArray");
  return class_inherits(cocoa::rt::as_class(classObject), mutable_array);
}

id array_(id self, SEL) {
  if (cocoa::rt::as_class(self) == cls("NSArray")) return empty_array();
  return autorelease(cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init")));
}

id array_with_capacity(id self, SEL, NSUInteger) {
  return autorelease(cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init")));
}

id array_with_objects_count(id self, SEL, const id *objects, NSUInteger count) {
  check_no_nil(objects, count);
  if (makes_mutable(self)) return autorelease(make_mutable_array(objects, count));
  return autorelease(make_array(std::vector<id>(objects, objects + count)));
}

id array_with_object(id self, SEL, id object) {
  return array_with_objects_count(self, nullptr, &object, 1);
}

id array_with_array(id self, SEL, id other) {
  std::vector<id> items = other == nullptr ? std::vector<id>() : items_of(other);
  return array_with_objects_count(self, nullptr, items.data(), items.size());
}

// ---- Instance side.

// An immutable array made empty is the one empty array.
id init(id self, SEL) {
  if (object_getClass(self) == cls("__NSArrayI")) {
    objc_release(self);
    return empty_array();
  }
  storage(self)->items = new std::vector<id>;
  return self;
}

id init_with_objects_count(id self, SEL, const id *objects, NSUInteger count) {
  if (object_getClass(self) == cls("__NSArrayI")) {
    objc_release(self);
    check_no_nil(objects, count);
    return make_array(std::vector<id>(objects, objects + count));
  }
  for (NSUInteger i = 0; i < count; ++i) {
    if (objects[i] == nullptr) {
      objc_release(self);
      check_no_nil(objects, count);
    }
  }
  storage(self)->items = new std::vector<id>;
  for (NSUInteger i = 0; i < count; ++i) items_of(self).push_back(objc_retain(objects[i]));
  return self;
}

NSUInteger count(id self, SEL) {
  return items_of(self).size();
}

id object_at(id self, NSUInteger index, const char *selector) {
  const std::vector<id> &items = items_of(self);
  if (index >= items.size()) raise(NSRangeException, range_reason(self, selector, index));
  return items[index];
}

id object_at_index(id self, SEL, NSUInteger index) {
  return object_at(self, index, "objectAtIndex:");
}
id object_at_subscript(id self, SEL, NSUInteger index) {
  return object_at(self, index, "objectAtIndexedSubscript:");
}

id first_object(id self, SEL) {
  const std::vector<id> &items = items_of(self);
  return items.empty() ? nullptr : items.front();
}

id last_object(id self, SEL) {
  const std::vector<id> &items = items_of(self);
  return items.empty() ? nullptr : items.back();
}

id object_enumerator(id self, SEL) {
  id made = class_createInstance(cls("__NSFastEnumerationEnumerator"), 0);
  auto *e = static_cast<EnumeratorObject *>(made);
  e->array = objc_retain(self);
  e->next = 0;
  e->mutations = storage(self)->mutations;
  return autorelease(made);
}

// Same count, and each element isEqual: to the one at the same index. Anything that is not an
// array (nil included) is not equal.
BOOL is_equal_to_array(id self, SEL, id other) {
  static Class nsarray = cls("NSArray");
  if (self == other) return YES;
  if (other == nullptr || !is_kind_of(other, nsarray)) return NO;
  const std::vector<id> &mine = items_of(self);
  const std::vector<id> &theirs = items_of(other);
  if (mine.size() != theirs.size()) return NO;
  static SEL is_equal_sel = sel("isEqual:");
  for (size_t i = 0; i < mine.size(); ++i) {
    if (mine[i] != theirs[i] && !cocoa::send<BOOL>(mine[i], is_equal_sel, theirs[i])) return NO;
  }
  return YES;
}

BOOL is_equal(id self, SEL, id other) {
  return is_equal_to_array(self, nullptr, other);
}

// The real platform hashes an array by its count, so equal arrays hash alike.
NSUInteger hash(id self, SEL) {
  return items_of(self).size();
}

id joined(id self, SEL, id separator) {
  std::u16string sep = units_of(separator);
  std::u16string out;
  const std::vector<id> &items = items_of(self);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += description_of(items[i]);
  }
  return autorelease(make_string(out));
}

// "(\n    a,\n    b\n)", as the real platform prints arrays.
id description(id self, SEL) {
  std::u16string out = u"(";
  const std::vector<id> &items = items_of(self);
  for (size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? u"\n    " : u",\n    ";
    out += item_description(items[i]);
  }
  out += u"\n)";
  return autorelease(make_string(out));
}

id copy_with_zone(id self, SEL, NSZone *) {
  if (is_mutable(self)) return make_array(items_of(self));
  return objc_retain(self);
}

id mutable_copy_with_zone(id self, SEL, NSZone *) {
  const std::vector<id> &items = items_of(self);
  return make_mutable_array(items.data(), items.size());
}

// The elements stay held until the new array holds them too.
id sorted_array_using_function(id self, SEL, NSSortFunction compare, void *context) {
  check_function(self, "sortedArrayUsingFunction:context:", compare);
  HeldObjects held(items_of(self));
  std::vector<id> run = held.objects;
  merge_sort(run, compare, context);
  return autorelease(make_array(run));
}

// The descriptors of an array in order; the first that does not answer Same decides.
NSInteger compare_by_descriptors(id first, id second, void *descriptors) {
  static SEL compareObject = sel("compareObject:toObject:");
  if (descriptors == nullptr) return NSOrderedSame;
  for (id d : items_of(static_cast<id>(descriptors))) {
    NSComparisonResult r = cocoa::send<NSComparisonResult>(d, compareObject, first, second);
    if (r != NSOrderedSame) return r;
  }
  return NSOrderedSame;
}

id sorted_array_using_descriptors(id self, SEL, id descriptors) {
  id held = objc_retain(descriptors);
  id sorted = sorted_array_using_function(self, nullptr, compare_by_descriptors, held);
  objc_release(held);
  return sorted;
}

void dealloc(id self, SEL) {
  std::vector<id> *items = storage(self)->items;
  storage(self)->items = nullptr;
  if (items != nullptr) {
    for (id item : *items) objc_release(item);
    delete items;
  }
  cocoa::send_super<void>(self, cls("NSArray"), sel("dealloc"));
}

// ---- Mutable instance side. Every change bumps the count of changes.

void add_object(id self, SEL, id obj) {
  if (obj == nullptr) raise_nil_object(object_getClassName(self));
  items_of(self).push_back(objc_retain(obj));
  ++storage(self)->mutations;
}

void insert_object_at_index(id self, SEL, id obj, NSUInteger index) {
  if (obj == nullptr) raise_nil_object(object_getClassName(self));
  std::vector<id> &items = items_of(self);
  if (index > items.size()) {
    raise(NSRangeException, range_reason(self, "insertObject:atIndex:", index));
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), objc_retain(obj));
  ++storage(self)->mutations;
}

// The element leaves the array before its reference is dropped, so a -dealloc it runs sees the
// array without it.
void remove_object_at_index(id self, SEL, NSUInteger index) {
  std::vector<id> &items = items_of(self);
  if (index >= items.size()) {
    raise(NSRangeException, range_reason(self, "removeObjectAtIndex:", index));
  }
  id removed = items[index];
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  ++storage(self)->mutations;
  objc_release(removed);
}

void remove_all_objects(id self, SEL) {
  std::vector<id> removed;
  removed.swap(items_of(self));
  ++storage(self)->mutations;
  for (id o : removed) objc_release(o);
}

// Sorts in place. An exception from the function leaves the array as it was; a function that
// changes the array it sorts gets the platform's mutated-collection exception.
void sort_using_function(id self, SEL, NSSortFunction compare, void *context) {
  check_function(self, "sortUsingFunction:context:", compare);
  unsigned long before = storage(self)->mutations;
  HeldObjects held(items_of(self));
  std::vector<id> run = held.objects;
  merge_sort(run, compare, context);
  if (storage(self)->mutations != before) raise_mutated(self);
  items_of(self) = std::move(run);
  ++storage(self)->mutations;
}

void sort_using_descriptors(id self, SEL, id descriptors) {
  id held = objc_retain(descriptors);
  sort_using_function(self, nullptr, compare_by_descriptors, held);
  objc_release(held);
}

// ---- The enumerator.

// The array's elements in order, then nil for good. The array is kept until the enumerator
// ends, so the objects it answered stay valid as long as the array holds them.
id next_object(id self, SEL) {
  auto *e = static_cast<EnumeratorObject *>(self);
  if (e->array == nullptr) return nullptr;
  if (storage(e->array)->mutations != e->mutations) raise_mutated(e->array);
  const std::vector<id> &items = items_of(e->array);
  if (e->next >= items.size()) return nullptr;
  return items[e->next++];
}

void enumerator_dealloc(id self, SEL) {
  auto *e = static_cast<EnumeratorObject *>(self);
  id array = e->array;
  e->array = nullptr;
  objc_release(array);
  cocoa::send_super<void>(self, cls("__NSFastEnumerationEnumerator"), sel("dealloc"));
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kArrayClassMethods() {
  static const MethodRecord table[] = {
      {"allocWithZone:", imp(alloc_with_zone), "@24@0:8^{_NSZone=}16"},
      {"array", imp(array_), "@16@0:8"},
      {"arrayWithObjects:count:", imp(array_with_objects_count), "@32@0:8r^@16Q24"},
      {"arrayWithObject:", imp(array_with_object), "@24@0:8@16"},
      {"arrayWithArray:", imp(array_with_array), "@24@0:8@16"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kArrayMethods() {
  static const MethodRecord table[] = {
      {"init", imp(init), "@16@0:8"},
      {"initWithObjects:count:", imp(init_with_objects_count), "@32@0:8r^@16Q24"},
      {"count", imp(count), "Q16@0:8"},
      {"objectAtIndex:", imp(object_at_index), "@24@0:8Q16"},
      {"objectAtIndexedSubscript:", imp(object_at_subscript), "@24@0:8Q16"},
      {"firstObject", imp(first_object), "@16@0:8"},
      {"lastObject", imp(last_object), "@16@0:8"},
      {"objectEnumerator", imp(object_enumerator), "@16@0:8"},
      {"isEqualToArray:", imp(is_equal_to_array), "c24@0:8@16"},
      {"isEqual:", imp(is_equal), "c24@0:8@16"},
      {"hash", imp(hash), "Q16@0:8"},
      {"componentsJoinedByString:", imp(joined), "@24@0:8@16"},
      {"description", imp(description), "@16@0:8"},
      {"copyWithZone:", imp(copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"mutableCopyWithZone:", imp(mutable_copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"sortedArrayUsingFunction:context:", imp(sorted_array_using_function), "@32@0:8^?16^v24"},
      {"sortedArrayUsingDescriptors:", imp(sorted_array_using_descriptors), "@24@0:8@16"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kMutableClassMethods() {
  static const MethodRecord table[] = {
      {"arrayWithCapacity:", imp(array_with_capacity), "@24@0:8Q16"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kMutableMethods() {
  static const MethodRecord table[] = {
      {"addObject:", imp(add_object), "v24@0:8@16"},
      {"insertObject:atIndex:", imp(insert_object_at_index), "v32@0:8@16Q24"},
      {"removeObjectAtIndex:", imp(remove_object_at_index), "v24@0:8Q16"},
      {"removeAllObjects", imp(remove_all_objects), "v16@0:8"},
      {"sortUsingFunction:context:", imp(sort_using_function), "v32@0:8^?16^v24"},
      {"sortUsingDescriptors:", imp(sort_using_descriptors), "v24@0:8@16"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kEnumeratorMethods() {
  static const MethodRecord table[] = {
      {"nextObject", imp(next_object), "@16@0:8"},
      {"dealloc", imp(enumerator_dealloc), "v16@0:8"},
  };
  return table;
}

// Strings print bare in a collection's description when they are made only of these.
bool prints_bare(const std::u16string &s) {
  if (s.empty()) return false;
  for (char16_t c : s) {
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'.' || c == u'$' || c == u'/' || c == u':' || c == u'-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::u16string item_description(id item) {
  static Class nsstring = cls("NSString");
  std::u16string text = description_of(item);
  if (!is_kind_of(item, nsstring) || prints_bare(text)) {
    // A nested collection's lines move in by one level.
    std::u16string indented;
    for (char16_t c : text) {
      indented += c;
      if (c == u'\n') indented += u"    ";
    }
    return indented;
  }
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  out += u'"';
  return out;
}

id make_array(const std::vector<id> &items) {
  if (items.empty()) return empty_array();
  id array = new_array_of(items.size() == 1 ? "__NSSingleObjectArrayI" : "__NSArrayI");
  for (id item : items) storage(array)->items->push_back(objc_retain(item));
  return array;
}

void register_arrays() {
  register_class({"NSArray", "NSObject", "Foundation", sizeof(ArrayObject), kCFArrayTypeID,
                  kArrayMethods(), kArrayClassMethods()});
  register_class(
      {"NSMutableArray", "NSArray", "Foundation", 0, 0, kMutableMethods(), kMutableClassMethods()});
  register_class({"__NSArray0", "NSArray", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSSingleObjectArrayI", "NSArray", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSArrayI", "NSArray", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSArrayM", "NSMutableArray", "CoreFoundation", 0, 0, {}, {}});
  register_class({"NSEnumerator", "NSObject", "Foundation", 0, 0, {}, {}});
  register_class({"__NSFastEnumerationEnumerator",
                  "NSEnumerator",
                  "Foundation",
                  sizeof(EnumeratorObject),
                  0,
                  kEnumeratorMethods(),
                  {}});
}

}  // namespace cocoa::fn
