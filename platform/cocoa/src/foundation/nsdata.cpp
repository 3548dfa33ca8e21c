// nsdata.cpp: NSData and CFData, with the real platform's classes:
//   NSObject > NSData > NSConcreteData (what the Foundation makers answer)
//                     > NSMutableData > __NSCFData (what CFDataCreate answers)
// Every data object keeps its own copy of the bytes.
#include <cstdio>
#include <cstring>
#include <string>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// Stores bytes as an owned array and a length in one layout that the Foundation methods and the CF
// functions share, so either side can read an object the other made. Makers on both sides go
// through make_data_of, which copies the bytes in, and readers take the fields straight from
// storage. An empty object is a null array with length 0, and the readers depend on that pair. The
// methods sit on NSData and the subclasses add none of their own.
constexpr CFTypeID kCFDataTypeID = 20;

struct DataObject : objc_object {
  unsigned char *bytes;  // owned; null when empty
  size_t length;
};

DataObject *storage(id self) {
  return static_cast<DataObject *>(self);
}

// The class is looked up on the first call and then kept, so register_data must have run before
// that call.
Class concrete_data_class() {
  static Class c = cls("NSConcreteData");
  return c;
}

id make_data_of(Class c, const void *bytes, size_t length) {
  // A new instance is filled with zeros, so a length of 0 leaves the null pointer and zero length
  // that mean empty. The caller owns the result.
  id data = class_createInstance(c, 0);
  DataObject *d = storage(data);
  if (length != 0) {
    d->bytes = new unsigned char[length];
    memcpy(d->bytes, bytes, length);
    d->length = length;
  }
  return data;
}

// ---- Class side.

id data_with_bytes(id, SEL, const void *bytes, NSUInteger length) {
  // NULL with a length of 0 is accepted and makes an empty object.
  if (bytes == nullptr && length != 0) {
    raise(NSInvalidArgumentException,
          "*** +[NSData dataWithBytes:length:]: NULL bytes with a length of " +
              std::to_string(length));
  }
  return autorelease(make_data_of(concrete_data_class(), bytes, length));
}
id data_(id, SEL) {
  return autorelease(make_data_of(concrete_data_class(), nullptr, 0));
}
id data_with_data(id, SEL, id other) {
  // nil counts as empty data. Otherwise the bytes are copied into a new object, so the result does
  // not depend on the life of other.
  DataObject *o = other == nullptr ? nullptr : storage(other);
  return autorelease(
      make_data_of(concrete_data_class(), o ? o->bytes : nullptr, o ? o->length : 0));
}

// ---- Instance side.

// The platform answers NULL for an empty data object.
const void *bytes_(id self, SEL) {
  // The pointer leads into the object's own array, so it is valid no longer than the object.
  return storage(self)->bytes;
}
NSUInteger length_(id self, SEL) {
  return storage(self)->length;
}
void get_bytes_length(id self, SEL, void *buffer, NSUInteger length) {
  DataObject *d = storage(self);
  // A request past the end is cut to what exists: asking 8 bytes of a 5-byte object copies 5 and
  // leaves the last 3 of the buffer untouched.
  if (length > d->length) length = d->length;
  if (length != 0) memcpy(buffer, d->bytes, length);
}

BOOL is_equal_to_data(id self, SEL, id other) {
  if (self == other) return YES;
  static Class data_class = cls("NSData");
  // The class test must come before storage(other) reads the fields. It names NSData, so an
  // NSConcreteData and a __NSCFData with the same bytes are equal.
  if (!is_kind_of(other, data_class)) return NO;
  DataObject *a = storage(self), *b = storage(other);
  // Lengths are compared first so that memcmp stays within both arrays, and two empty objects are
  // equal without passing it null pointers.
  return a->length == b->length && (a->length == 0 || memcmp(a->bytes, b->bytes, a->length) == 0)
             ? YES
             : NO;
}

// FNV-1a over at most the first 80 bytes, as the platform hashes a prefix only.
NSUInteger hash_(id self, SEL) {
  DataObject *d = storage(self);
  // Equal data has equal prefixes, so this agrees with isEqual:. Data of the same first 80 bytes
  // shares a hash even when the rest differs.
  return fnv1a(d->bytes, d->length < 80 ? d->length : 80);
}

// "{length = 5, bytes = 0x68656c6c6f}"; past 24 bytes the first and last eight are shown
// around " ... ", as current systems print.
id description_(id self, SEL) {
  DataObject *d = storage(self);
  auto hex = [&](size_t from, size_t to) {
    std::string out;
    char pair[3];
    for (size_t i = from; i < to; ++i) {
      snprintf(pair, sizeof pair, "%02x", d->bytes[i]);
      out += pair;
    }
    return out;
  };
  // With 24 bytes the whole content is printed. With 25, bytes 0 to 7 and 17 to 24 are printed and
  // the nine between are left out.
  std::string shown =
      d->length <= 24 ? hex(0, d->length) : hex(0, 8) + " ... " + hex(d->length - 8, d->length);
  return autorelease(
      make_string_utf8("{length = " + std::to_string(d->length) + ", bytes = 0x" + shown + "}"));
}

void dealloc_(id self, SEL) {
  DataObject *d = storage(self);
  delete[] d->bytes;
  d->bytes = nullptr;
  d->length = 0;
  // The class named here is the one this method is registered on. Naming the receiver's own class,
  // such as NSConcreteData, would find this method again.
  cocoa::send_super<void>(self, cls("NSData"), sel("dealloc"));
}

std::span<const MethodRecord> kClassMethods() {
  static const MethodRecord table[] = {
      {"dataWithBytes:length:", imp(data_with_bytes), "@32@0:8r^v16Q24"},
      {"data", imp(data_), "@16@0:8"},
      {"dataWithData:", imp(data_with_data), "@24@0:8@16"},
  };
  return table;
}

std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"bytes", imp(bytes_), "r^v16@0:8"},
      {"length", imp(length_), "Q16@0:8"},
      {"getBytes:length:", imp(get_bytes_length), "v32@0:8^v16Q24"},
      {"isEqualToData:", imp(is_equal_to_data), "c24@0:8@16"},
      {"isEqual:", imp(is_equal_to_data), "c24@0:8@16"},
      {"hash", imp(hash_), "Q16@0:8"},
      {"description", imp(description_), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(dealloc_), "v16@0:8"},
  };
  return table;
}

}  // namespace

id make_data(const void *bytes, size_t length) {
  return make_data_of(concrete_data_class(), bytes, length);
}

void register_data() {
  // NSData is registered before its subclasses, which give a size of 0 because they add no fields
  // to DataObject.
  register_class({"NSData", "NSObject", "Foundation", sizeof(DataObject), kCFDataTypeID,
                  kInstanceMethods(), kClassMethods()});
  register_class({"NSConcreteData", "NSData", "Foundation", 0, 0, {}, {}});
  register_class({"NSMutableData", "NSData", "Foundation", 0, 0, {}, {}});
  register_class({"__NSCFData", "NSMutableData", "CoreFoundation", 0, 0, {}, {}});
}

}  // namespace cocoa::fn

extern "C" {

CFTypeID CFDataGetTypeID(void) {
  return cocoa::fn::kCFDataTypeID;
}

// NULL bytes with a positive length, or a negative length, make nothing.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8 *bytes, CFIndex length) {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  // A C caller may arrive before any class exists, so the bootstrap runs before the class lookup
  // below.
  cocoa::rt::ensure_bootstrap();
  // The object is not autoreleased: the caller owns it, as the Create in the function's name
  // promises.
  return reinterpret_cast<CFDataRef>(
      cocoa::fn::make_data_of(cocoa::fn::cls("__NSCFData"), bytes, static_cast<size_t>(length)));
}

CFIndex CFDataGetLength(CFDataRef data) {
  // NULL stops the program here, whereas the length message sent to nil would answer 0.
  if (data == nullptr) cocoa::rt::fatal("CFDataGetLength() called with NULL");
  return static_cast<CFIndex>(
      cocoa::fn::storage(const_cast<id>(reinterpret_cast<const objc_object *>(data)))->length);
}

const UInt8 *CFDataGetBytePtr(CFDataRef data) {
  if (data == nullptr) cocoa::rt::fatal("CFDataGetBytePtr() called with NULL");
  return cocoa::fn::storage(const_cast<id>(reinterpret_cast<const objc_object *>(data)))->bytes;
}

}  // extern "C"
