// nsarray.cpp: NSArray and NSMutableArray with the real platform's concrete classes, whose
// names appear in exception reasons:
//   NSArray > __NSArray0 (the empty array, one immortal instance), __NSSingleObjectArrayI,
//             __NSArrayI (two or more), NSMutableArray > __NSArrayM
// Every instance keeps its elements, retained, in one vector (ArrayObject).
#include <cstdio>
#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

struct ArrayObject : objc_object {
  std::vector<id> *items;
};

ArrayObject *storage(id self) {
  return static_cast<ArrayObject *>(self);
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

// The NSRangeException reason the real platform gives for index past the end of self.
std::string range_reason(id self, const char *selector, NSUInteger index) {
  const char *name = object_getClassName(self);
  size_t count = storage(self)->items->size();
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

// Strings print bare in an array's description when they are made only of these; other
// strings are quoted, with '"' and '\' escaped.
bool prints_bare(const std::u16string &s) {
  if (s.empty()) return false;
  for (char16_t c : s) {
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'.' || c == u'$' || c == u'/' || c == u':' || c == u'-';
    if (!plain) return false;
  }
  return true;
}

// ---- Class side.

id alloc_with_zone(id self, SEL, NSZone *) {
  Class c = cocoa::rt::as_class(self);
  if (c == cls("NSArray")) c = cls("__NSArrayI");
  if (c == cls("NSMutableArray")) c = cls("__NSArrayM");
  return class_createInstance(c, 0);
}

id array_(id self, SEL) {
  if (cocoa::rt::as_class(self) == cls("NSArray")) return empty_array();
  return autorelease(cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init")));
}

id array_with_capacity(id self, SEL, NSUInteger) {
  return autorelease(cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init")));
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

NSUInteger count(id self, SEL) {
  return storage(self)->items->size();
}

id object_at(id self, NSUInteger index, const char *selector) {
  const std::vector<id> &items = *storage(self)->items;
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
  const std::vector<id> &items = *storage(self)->items;
  return items.empty() ? nullptr : items.front();
}

id last_object(id self, SEL) {
  const std::vector<id> &items = *storage(self)->items;
  return items.empty() ? nullptr : items.back();
}

id joined(id self, SEL, id separator) {
  std::u16string sep = units_of(separator);
  std::u16string out;
  const std::vector<id> &items = *storage(self)->items;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += description_of(items[i]);
  }
  return autorelease(make_string(std::move(out)));
}

// "(\n    a,\n    b\n)", as the real platform prints arrays.
id description(id self, SEL) {
  static Class nsstring = cls("NSString");
  std::u16string out = u"(";
  const std::vector<id> &items = *storage(self)->items;
  for (size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? u"\n    " : u",\n    ";
    std::u16string text = description_of(items[i]);
    if (is_kind_of(items[i], nsstring) && !prints_bare(text)) {
      out += u'"';
      for (char16_t c : text) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
      }
      out += u'"';
    } else {
      out += text;
    }
  }
  out += u"\n)";
  return autorelease(make_string(std::move(out)));
}

id copy_with_zone(id self, SEL, NSZone *) {
  if (is_kind_of(self, cls("NSMutableArray"))) return make_array(*storage(self)->items);
  return objc_retain(self);
}

id mutable_copy_with_zone(id self, SEL, NSZone *) {
  id copy = new_array_of("__NSArrayM");
  for (id item : *storage(self)->items) storage(copy)->items->push_back(objc_retain(item));
  return copy;
}

void add_object(id self, SEL, id obj) {
  if (obj == nullptr) {
    raise(NSInvalidArgumentException, std::string("*** -[") + object_getClassName(self) +
                                          " insertObject:atIndex:]: object cannot be nil");
  }
  storage(self)->items->push_back(objc_retain(obj));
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

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kArrayClassMethods() {
  static const MethodRecord table[] = {
      {"allocWithZone:", imp(alloc_with_zone), "@24@0:8^{_NSZone=}16"},
      {"array", imp(array_), "@16@0:8"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kArrayMethods() {
  static const MethodRecord table[] = {
      {"init", imp(init), "@16@0:8"},
      {"count", imp(count), "Q16@0:8"},
      {"objectAtIndex:", imp(object_at_index), "@24@0:8Q16"},
      {"objectAtIndexedSubscript:", imp(object_at_subscript), "@24@0:8Q16"},
      {"firstObject", imp(first_object), "@16@0:8"},
      {"lastObject", imp(last_object), "@16@0:8"},
      {"componentsJoinedByString:", imp(joined), "@24@0:8@16"},
      {"description", imp(description), "@16@0:8"},
      {"copyWithZone:", imp(copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"mutableCopyWithZone:", imp(mutable_copy_with_zone), "@24@0:8^{_NSZone=}16"},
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
  };
  return table;
}

}  // namespace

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
}

}  // namespace cocoa::fn
