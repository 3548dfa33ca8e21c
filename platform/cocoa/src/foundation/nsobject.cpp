// nsobject.cpp: the root class. Class objects reach its instance methods through the root
// metaclass, so only the methods that must answer differently for a class are on both sides.
#include <climits>
#include <cstdio>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

// Walks up the superclass links and counts a class as its own ancestor. A null class or a null
// ancestor gives false.
bool class_inherits(Class c, Class ancestor) {
  for (; c != nullptr; c = c->superclass) {
    if (c == ancestor) return true;
  }
  return false;
}

// Starts from the isa, so for a class object the walk follows its metaclass chain, not the class's
// own ancestors; is_subclass_of_class serves that case.
bool is_kind_of(id obj, Class target) {
  return obj != nullptr && class_inherits(obj->isa, target);
}

id autorelease(id obj) {
  return objc_autorelease(obj);
}

// Serves as copyWithZone: for classes whose instances never change. The added reference gives the
// caller the ownership a copy promises.
id copy_of_immutable(id self, SEL, NSZone *) {
  return objc_retain(self);
}

// 64-bit FNV-1a: each byte is mixed in by XOR before the multiplication, and the unsigned product
// wraps by design. Zero bytes of input return the starting value. Reading as unsigned char keeps
// bytes above 0x7F from being sign-extended.
NSUInteger fnv1a(const void *bytes, size_t length) {
  NSUInteger h = 14695981039346656037ull;
  const auto *b = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < length; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

namespace {

id init(id self, SEL) {
  return self;
}
id retain(id self, SEL) {
  return objc_retain(self);
}
void release(id self, SEL) {
  objc_release(self);
}
id autorelease_(id self, SEL) {
  return objc_autorelease(self);
}

NSUInteger retain_count(id self, SEL) {
  // Immortal objects are not counted, so they report the largest value. For others the count is a
  // snapshot that another thread may change at once.
  if (cocoa::rt::is_immortal(self)) return ULONG_MAX;
  return static_cast<NSUInteger>(cocoa::rt::header_of(self)->refs.load());
}

// The end of every dealloc chain. Overrides must release their fields before sending dealloc to
// super, since the object is gone afterwards.
void dealloc(id self, SEL) {
  cocoa::rt::dispose(self);
}
Class class_(id self, SEL) {
  return object_getClass(self);
}
Class superclass(id self, SEL) {
  return class_getSuperclass(object_getClass(self));
}
id class_name(id self, SEL) {
  return constant_string(object_getClassName(self));
}
id self_(id self, SEL) {
  return self;
}

BOOL is_kind_of_class(id self, SEL, Class target) {
  return is_kind_of(self, target) ? YES : NO;
}
// Exact class only, with no walk: an __NSSetI instance is a kind of NSSet but not a member of it.
BOOL is_member_of_class(id self, SEL, Class target) {
  return self->isa == target ? YES : NO;
}

// Looks in the receiver's isa, so a class object answers for its class methods; instances_respond
// answers for its instances.
BOOL responds_to_selector(id self, SEL, SEL query) {
  return cocoa::rt::responds_to(self->isa, query) ? YES : NO;
}

id description(id self, SEL) {
  char text[256];
  // snprintf cuts a very long class name to fit the buffer instead of overrunning it.
  snprintf(text, sizeof text, "<%s: %p>", object_getClassName(self), static_cast<void *>(self));
  return autorelease(make_string_utf8(text));
}

BOOL is_equal(id self, SEL, id other) {
  return self == other ? YES : NO;
}
// The address agrees with is_equal's identity test. A class that overrides isEqual: must override
// hash too, or equal objects land in different buckets.
NSUInteger hash(id self, SEL) {
  return reinterpret_cast<NSUInteger>(self);
}
// The root class has no copyWithZone: or mutableCopyWithZone: of its own; a class becomes copyable
// by supplying them.
id copy(id self, SEL) {
  return cocoa::send<id>(self, sel("copyWithZone:"), nullptr);
}
id mutable_copy(id self, SEL) {
  return cocoa::send<id>(self, sel("mutableCopyWithZone:"), nullptr);
}

// Class side.
id alloc(id self, SEL) {
  // Going through allocWithZone: gives classes a single method to override; NSSet uses it to
  // substitute its concrete class.
  return cocoa::send<id>(self, sel("allocWithZone:"), static_cast<NSZone *>(nullptr));
}
id alloc_with_zone(id self, SEL, NSZone *) {
  return class_createInstance(cocoa::rt::as_class(self), 0);
}
// Both messages are dispatched, so a subclass's allocWithZone: and init take part. The caller owns
// the result.
id new_(id self, SEL) {
  return cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init"));
}
Class class_self(id self, SEL) {
  return cocoa::rt::as_class(self);
}
Class class_superclass(id self, SEL) {
  return class_getSuperclass(cocoa::rt::as_class(self));
}
id class_class_name(id self, SEL) {
  return constant_string(class_getName(cocoa::rt::as_class(self)));
}

BOOL instances_respond(id self, SEL, SEL query) {
  return cocoa::rt::responds_to(cocoa::rt::as_class(self), query) ? YES : NO;
}

BOOL is_subclass_of_class(id self, SEL, Class target) {
  return class_inherits(cocoa::rt::as_class(self), target) ? YES : NO;
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kInstanceMethods() {
  // debugDescription is bound straight to the root function, so overriding description alone does
  // not change it.
  static const MethodRecord table[] = {
      {"init", imp(init), "@16@0:8"},
      {"retain", imp(retain), "@16@0:8"},
      {"release", imp(release), "Vv16@0:8"},
      {"autorelease", imp(autorelease_), "@16@0:8"},
      {"retainCount", imp(retain_count), "Q16@0:8"},
      {"dealloc", imp(dealloc), "v16@0:8"},
      {"class", imp(class_), "#16@0:8"},
      {"superclass", imp(superclass), "#16@0:8"},
      {"className", imp(class_name), "@16@0:8"},
      {"self", imp(self_), "@16@0:8"},
      {"isKindOfClass:", imp(is_kind_of_class), "c24@0:8#16"},
      {"isMemberOfClass:", imp(is_member_of_class), "c24@0:8#16"},
      {"respondsToSelector:", imp(responds_to_selector), "c24@0:8:16"},
      {"description", imp(description), "@16@0:8"},
      {"debugDescription", imp(description), "@16@0:8"},
      {"isEqual:", imp(is_equal), "c24@0:8@16"},
      {"hash", imp(hash), "Q16@0:8"},
      {"copy", imp(copy), "@16@0:8"},
      {"mutableCopy", imp(mutable_copy), "@16@0:8"},
  };
  return table;
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kClassMethods() {
  // A class describes itself by its bare name, whereas an instance adds its address.
  static const MethodRecord table[] = {
      {"alloc", imp(alloc), "@16@0:8"},
      {"allocWithZone:", imp(alloc_with_zone), "@24@0:8^{_NSZone=}16"},
      {"new", imp(new_), "@16@0:8"},
      {"class", imp(class_self), "#16@0:8"},
      {"superclass", imp(class_superclass), "#16@0:8"},
      {"className", imp(class_class_name), "@16@0:8"},
      {"description", imp(class_class_name), "@16@0:8"},
      {"instancesRespondToSelector:", imp(instances_respond), "c24@0:8:16"},
      {"isSubclassOfClass:", imp(is_subclass_of_class), "c24@0:8#16"},
  };
  return table;
}

}  // namespace

void register_root_class() {
  // The null superclass ends the walk in class_inherits.
  register_class({"NSObject", nullptr, "Foundation", sizeof(objc_object), 1, kInstanceMethods(),
                  kClassMethods()});
}

}  // namespace cocoa::fn
