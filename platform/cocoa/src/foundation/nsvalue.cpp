// nsvalue.cpp: NSValue, NSNumber, the two CF Booleans and NSNull, with the real platform's
// classes:
//   NSObject > NSValue > NSConcreteValue (what valueWithBytes:objCType: and the makers answer)
//                      > NSNumber > __NSCFNumber (what the number makers answer)
//                                 > __NSCFBoolean (kCFBooleanTrue / kCFBooleanFalse only)
//   NSObject > NSNull (one shared instance, kCFNull)
// A value keeps its type encoding and a copy of its bytes. A number is a value whose encoding
// is one C type; its readers convert as C casts do, floating values saturating at the ends of
// an integer type (NaN reads as 0).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "cocoa/geometry.h"
#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// register_values gives these same numbers to the classes, and the CF...GetTypeID functions at the
// end answer them, so an ID must change in one place for both to agree.
constexpr CFTypeID kCFBooleanTypeID = 21;
constexpr CFTypeID kCFNumberTypeID = 22;
constexpr CFTypeID kCFNullTypeID = 16;

constexpr const char *kEncodingPoint = cocoa::type_encoding<NSPoint>::value;
constexpr const char *kEncodingSize = cocoa::type_encoding<NSSize>::value;
constexpr const char *kEncodingRect = cocoa::type_encoding<NSRect>::value;
constexpr const char *kEncodingRange = cocoa::type_encoding<NSRange>::value;
constexpr const char *kEncodingInsets = cocoa::type_encoding<NSEdgeInsets>::value;

constexpr size_t kInlineBytes = 32;  // enough for every geometry record

// The memory layout shared by NSValue, NSNumber and the two Booleans, overlaid on the object
// itself. size picks the live storage: up to 32 bytes sit in inlineBytes, and anything longer sits
// in heap. Code that needs the bytes goes through bytes_of instead of choosing a field itself.
struct ValueObject : objc_object {
  const char *type;  // interned
  size_t size;
  unsigned char *heap;  // owned when size > kInlineBytes
  alignas(16) unsigned char inlineBytes[kInlineBytes];
};

// An unchecked cast: the caller must already know that the object is an NSValue or a descendant of
// it. NSNull has no such storage and must not come here.
ValueObject *storage(id self) {
  return static_cast<ValueObject *>(self);
}
const unsigned char *bytes_of(id self) {
  ValueObject *v = storage(self);
  return v->size > kInlineBytes ? v->heap : v->inlineBytes;
}

// Encodings live as long as the process; the common ones need no lock.
const char *intern_type(const char *type) {
  // Matching is by content, so a caller's temporary string is replaced by a pointer that stays
  // valid. The stored pointer can then be handed out by objCType without a copy.
  static const char *const kCommon[] = {"c",
                                        "C",
                                        "s",
                                        "S",
                                        "i",
                                        "I",
                                        "l",
                                        "L",
                                        "q",
                                        "Q",
                                        "f",
                                        "d",
                                        "B",
                                        kEncodingPoint,
                                        kEncodingSize,
                                        kEncodingRect,
                                        kEncodingRange,
                                        kEncodingInsets};
  for (const char *common : kCommon) {
    if (strcmp(common, type) == 0) return common;
  }
  // Both objects are allocated and never deleted, so encodings stay readable even while static
  // destructors run at exit. A std::set does not move its elements on insertion, which keeps each
  // c_str() answered earlier valid.
  static std::mutex *lock = new std::mutex;
  static std::set<std::string> *others = new std::set<std::string>;
  std::lock_guard guard(*lock);
  return others->insert(type).first->c_str();
}

// The class is looked up once and cached, so register_values must have run before the first call.
Class concrete_value_class() {
  static Class c = cls("NSConcreteValue");
  return c;
}
Class concrete_number_class() {
  static Class c = cls("__NSCFNumber");
  return c;
}

// Every boxed value and number is built here. The result is owned by the caller, which is why the
// class-side makers wrap it in autorelease. The bytes are copied, so the caller's buffer may go
// away afterwards. bytes must hold at least size bytes and may be null only when size is 0.
id make_value_of(Class c, const char *type, const void *bytes, size_t size) {
  id value = class_createInstance(c, 0);
  ValueObject *v = storage(value);
  v->type = intern_type(type);
  v->size = size;
  unsigned char *target = v->inlineBytes;
  // heap is set only for long values. For the others it keeps the null that class_createInstance
  // leaves by zero-filling, and value_dealloc counts on that. An NSRect is four doubles, 32 bytes,
  // and so just fits inline.
  if (size > kInlineBytes) target = v->heap = new unsigned char[size];
  if (size != 0) memcpy(target, bytes, size);
  return value;
}

// ---- Numbers: what one stored C type reads as.

enum class Kind { signedInt, unsignedInt, floating, none };
// One number held in three forms, so that readers need not switch on the C type again. Integers
// fill s, u and d; floating values fill d alone and leave s and u at 0, so kind must be checked
// before s or u is used. Kind none reads as zero in all three.
struct Scalar {
  Kind kind = Kind::none;
  int64_t s = 0;
  uint64_t u = 0;
  double d = 0;
};

// Copies through memcpy because the storage is plain bytes: a cast pointer would break the
// aliasing rules. The caller makes sure that sizeof(T) bytes are there.
template <class T>
T load(const unsigned char *bytes) {
  T value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

// The C type of a one-letter number code and its size; 0 for codes that are no number.
size_t scalar_size(const char *type) {
  // The first test guards the second: for an empty string type[1] would lie past the terminator.
  // Longer encodings such as "{CGPoint=dd}" are no scalars either and answer 0.
  if (type[0] == '\0' || type[1] != '\0') return 0;
  switch (type[0]) {
    case 'c':
    case 'C':
    case 'B':
      return 1;
    case 's':
    case 'S':
      return 2;
    case 'i':
    case 'I':
    // The codes l and L mean 32 bits in the encoding scheme; a 64-bit long is encoded as q or Q.
    // scalar_of and size_and_alignment keep to the same widths.
    case 'l':
    case 'L':
    case 'f':
      return 4;
    case 'q':
    case 'Q':
    case 'd':
      return 8;
    default:
      return 0;
  }
}

// Decodes the stored bytes by their encoding. The switch must cover each letter that scalar_size
// accepts, or such a number would read as zero.
Scalar scalar_of(id self) {
  ValueObject *v = storage(self);
  const unsigned char *b = bytes_of(self);
  Scalar out;
  // A struct encoding, or a size that does not match the letter, leaves kind at none. This matters
  // because number_compare lets any NSValue in: a boxed NSRect compared with a number counts as 0
  // there.
  if (scalar_size(v->type) == 0 || scalar_size(v->type) != v->size) return out;
  auto sgn = [&](int64_t x) {
    out.kind = Kind::signedInt;
    out.s = x;
    // The conversion wraps modulo 2^64, so -1 becomes 18446744073709551615. integer_of then cuts u
    // down to the wanted width and gets the right low bits for signed sources as well.
    out.u = static_cast<uint64_t>(x);
    out.d = static_cast<double>(x);
  };
  auto uns = [&](uint64_t x) {
    out.kind = Kind::unsignedInt;
    out.u = x;
    out.s = static_cast<int64_t>(x);
    out.d = static_cast<double>(x);
  };
  switch (v->type[0]) {
    case 'c':
      sgn(load<signed char>(b));
      break;
    case 'C':
      uns(load<unsigned char>(b));
      break;
    case 'B':
      // Any nonzero byte counts as 1, so a stored bool of 2 compares equal to 1.
      uns(load<unsigned char>(b) != 0 ? 1 : 0);
      break;
    case 's':
      sgn(load<short>(b));
      break;
    case 'S':
      uns(load<unsigned short>(b));
      break;
    case 'i':
    case 'l':
      sgn(load<int32_t>(b));
      break;
    case 'I':
    case 'L':
      uns(load<uint32_t>(b));
      break;
    case 'q':
      sgn(load<int64_t>(b));
      break;
    case 'Q':
      uns(load<uint64_t>(b));
      break;
    case 'f':
      out.kind = Kind::floating;
      out.d = load<float>(b);
      break;
    case 'd':
      out.kind = Kind::floating;
      out.d = load<double>(b);
      break;
    default:
      break;
  }
  return out;
}

// An integer reader: integers convert modulo 2^N as C does; floating values saturate at the
// type's ends and NaN reads as 0 (the platform's arm64 behaviour; x86-64 leaves it undefined).
template <class T>
T integer_of(id self) {
  Scalar s = scalar_of(self);
  // Taking the low bits of u works for both signs. An int of 300 read as signed char gives 300 -
  // 256 = 44, and an int of -1 read as unsigned int gives 4294967295. A double of 300.0 read as
  // signed char goes on below and gives 127.
  if (s.kind != Kind::floating) return static_cast<T>(s.u);
  // NaN has to be handled first: it fails both range tests below and would reach the cast, which
  // is undefined for it.
  if (std::isnan(s.d)) return 0;
  if (s.d <= static_cast<double>(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  // The test is >= because the largest 64-bit integers have no exact double: 2^63 - 1 rounds up to
  // 2^63. A value equal to that bound would already overflow the cast, so it must take this
  // branch.
  if (s.d >= static_cast<double>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  return static_cast<T>(s.d);
}

double double_of(id self) {
  Scalar s = scalar_of(self);
  if (s.kind == Kind::signedInt) return static_cast<double>(s.s);
  if (s.kind == Kind::unsignedInt) return static_cast<double>(s.u);
  return s.d;
}

bool is_floating(const Scalar &s) {
  return s.kind == Kind::floating;
}

// Shortest text that reads back as the same value; "nan" never signed, as on the platform.
std::string number_text(id self) {
  Scalar s = scalar_of(self);
  char text[64];
  if (s.kind == Kind::signedInt) {
    snprintf(text, sizeof text, "%" PRId64, s.s);
  } else if (s.kind == Kind::unsignedInt) {
    snprintf(text, sizeof text, "%" PRIu64, s.u);
  } else if (std::isnan(s.d)) {
    return "nan";
  } else if (std::isinf(s.d)) {
    return s.d < 0 ? "-inf" : "inf";
  } else {
    // A float is compared after narrowing. 0.1f widens to about 0.10000000149, and "0.1" reads
    // back as a different double but as the same float, so the loop stops at one digit instead of
    // printing the widening noise.
    bool single = storage(self)->type[0] == 'f';
    // Seventeen significant digits identify any double, so the last round succeeds at the latest.
    // A number with no scalar encoding has d at 0 and comes out as "0".
    for (int precision = 1; precision <= 17; ++precision) {
      snprintf(text, sizeof text, "%.*g", precision, s.d);
      double back = strtod(text, nullptr);
      if (single ? static_cast<float>(back) == static_cast<float>(s.d) : back == s.d) break;
    }
  }
  return text;
}

Class number_class() {
  static Class c = cls("NSNumber");
  return c;
}

// Answers one of two shared objects, so callers may compare Booleans by pointer and must not treat
// the result as a new reference. Both are created together, once, even with several threads
// arriving at the same time.
id boolean(bool value) {
  static id values[2] = {nullptr, nullptr};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 2; ++i) {
      signed char b = static_cast<signed char>(i);
      // The encoding is "c", so a Boolean decodes as a signed integer of 0 or 1. It therefore
      // compares equal to any NSNumber of that value, while its class still tells it apart.
      values[i] = make_value_of(cls("__NSCFBoolean"), "c", &b, 1);
      cocoa::rt::make_immortal(values[i]);
    }
  });
  return values[value ? 1 : 0];
}

// The function-local static makes creation happen once across threads. Each path to an NSNull in
// this code ends here, so pointer comparison with kCFNull works.
id null_object() {
  static id shared = [] {
    id made = class_createInstance(cls("NSNull"), 0);
    cocoa::rt::make_immortal(made);
    return made;
  }();
  return shared;
}

// ---- NSValue, class side.

id value_with_bytes(id, SEL, const void *bytes, const char *type) {
  // The code after both checks uses the pointers they reject, so raise must not return. A
  // zero-size encoding such as "v" is allowed with null bytes, since make_value_of then copies
  // nothing.
  if (type == nullptr)
    raise(NSInvalidArgumentException, "+[NSValue valueWithBytes:objCType:]: NULL type");
  NSUInteger size = 0;
  // The size comes from the encoding alone. The caller's buffer must hold that many bytes, because
  // there is no length argument to check it against.
  NSGetSizeAndAlignment(type, &size, nullptr);
  if (bytes == nullptr && size != 0)
    raise(NSInvalidArgumentException, "+[NSValue valueWithBytes:objCType:]: NULL bytes");
  return autorelease(make_value_of(concrete_value_class(), type, bytes, size));
}

// Boxes a record under the encoding type_encoding gives for its C++ type. record_value compares
// with the same string on the way out, so the two must use the same Record type to meet.
template <class Record>
id value_with_record(id, SEL, Record record) {
  return autorelease(make_value_of(concrete_value_class(), cocoa::type_encoding<Record>::value,
                                   &record, sizeof record));
}

// ---- NSValue, instance side.

// A value or number made with alloc/init holds nothing: the platform answers nil.
id value_init(id self, SEL) {
  // The object from alloc has to be released here, because the caller gets nil and loses its only
  // pointer. Its zero-filled storage has a null heap, so value_dealloc can run on it.
  objc_release(self);
  return nullptr;
}

const char *objc_type(id self, SEL) {
  return storage(self)->type;
}

// Demands the exact size, not just a buffer that is big enough, and raises before anything is
// written.
void get_value_size(id self, SEL, void *buffer, NSUInteger size) {
  ValueObject *v = storage(self);
  if (size != v->size) {
    raise(NSInvalidArgumentException,
          std::string("-[") + object_getClassName(self) + " getValue:size:]: wrong size");
  }
  memcpy(buffer, bytes_of(self), v->size);
}

// Writes the full stored size with no check, so the caller must first learn the size, for example
// from objCType and NSGetSizeAndAlignment.
void get_value(id self, SEL, void *buffer) {
  memcpy(buffer, bytes_of(self), storage(self)->size);
}

// A zero record when the boxed encoding is another one, as on the platform.
template <class Record>
Record record_value(id self, SEL) {
  Record r{};
  // Compares whole encodings, names included: two structs of two doubles each, such as NSPoint and
  // NSSize, do not read as one another.
  if (strcmp(storage(self)->type, cocoa::type_encoding<Record>::value) == 0) {
    memcpy(&r, bytes_of(self), sizeof r);
  }
  return r;
}

BOOL is_equal_to_value(id self, SEL, id other) {
  if (self == other) return YES;
  static Class value_class = cls("NSValue");
  if (!is_kind_of(other, value_class)) return NO;
  ValueObject *a = storage(self), *b = storage(other);
  // Equality is by encoding and raw bytes, not by numeric meaning: points holding 0.0 and -0.0
  // differ. The size test must come before memcmp, which reads a->size bytes from both sides.
  return strcmp(a->type, b->type) == 0 && a->size == b->size &&
                 memcmp(bytes_of(self), bytes_of(other), a->size) == 0
             ? YES
             : NO;
}

// Hashes just the bytes. Equal values have equal bytes and so equal hashes, as collections
// require; values of different types with the same bytes merely collide.
NSUInteger value_hash(id self, SEL) {
  return fnv1a(bytes_of(self), storage(self)->size);
}

// "NSRect: {{0, 0}, {1, 2}}" for the geometry records; the bytes in hex, in groups of four,
// between angle brackets for anything else.
id value_description(id self, SEL) {
  const char *type = storage(self)->type;
  struct Named {
    const char *encoding;
    const char *label;
    id (*text)(id);
  };
  // The lambdas call record_value directly and pass no selector, as it does not use one. The
  // encoding has matched by then, so the zero-record fallback is not taken.
  static const Named kNamed[] = {
      {kEncodingPoint, "NSPoint",
       [](id v) { return NSStringFromPoint(record_value<NSPoint>(v, nullptr)); }},
      {kEncodingSize, "NSSize",
       [](id v) { return NSStringFromSize(record_value<NSSize>(v, nullptr)); }},
      {kEncodingRect, "NSRect",
       [](id v) { return NSStringFromRect(record_value<NSRect>(v, nullptr)); }},
      {kEncodingRange, "NSRange",
       [](id v) { return NSStringFromRange(record_value<NSRange>(v, nullptr)); }},
  };
  for (const Named &n : kNamed) {
    if (strcmp(type, n.encoding) == 0) {
      return autorelease(make_string_utf8(std::string(n.label) + ": " + utf8_of(n.text(self))));
    }
  }
  if (strcmp(type, kEncodingInsets) == 0) {
    NSEdgeInsets e = record_value<NSEdgeInsets>(self, nullptr);
    // Four doubles at %.17g need at most 24 characters each, which fits in 160 together with the
    // label and punctuation.
    char text[160];
    snprintf(text, sizeof text, "NSEdgeInsets: {%.17g, %.17g, %.17g, %.17g}", e.top, e.left,
             e.bottom, e.right);
    return autorelease(make_string_utf8(text));
  }
  std::string text = "<";
  const unsigned char *b = bytes_of(self);
  for (size_t i = 0; i < storage(self)->size; ++i) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", b[i]);
    // The space goes before each fifth byte and not after the fourth, so none trails: six bytes 01
    // to 06 give "<01020304 0506>". A value of size 0 gives "<>".
    if (i != 0 && i % 4 == 0) text += ' ';
    text += hex;
  }
  return autorelease(make_string_utf8(text + ">"));
}

void value_dealloc(id self, SEL) {
  ValueObject *v = storage(self);
  // For inline values heap is null and delete[] does nothing.
  delete[] v->heap;
  v->heap = nullptr;
  // The class named is the one that holds this method, not the object's own class. Instances
  // belong to subclasses, and starting from theirs would find this same method again without end.
  cocoa::send_super<void>(self, cls("NSValue"), sel("dealloc"));
}

// Each type string gives the result, the frame size, then every argument with its offset: in
// "@32@0:8r^v16r*24" self is at 0, the selector at 8, the bytes at 16 and the type at 24. It must
// match the function's real signature. The table is static because the span only points into it.
std::span<const MethodRecord> kValueClassMethods() {
  static const MethodRecord table[] = {
      {"valueWithBytes:objCType:", imp(value_with_bytes), "@32@0:8r^v16r*24"},
      {"value:withObjCType:", imp(value_with_bytes), "@32@0:8r^v16r*24"},
      {"valueWithPoint:", imp(value_with_record<NSPoint>), "@32@0:8{CGPoint=dd}16"},
      {"valueWithSize:", imp(value_with_record<NSSize>), "@32@0:8{CGSize=dd}16"},
      {"valueWithRect:", imp(value_with_record<NSRect>),
       "@48@0:8{CGRect={CGPoint=dd}{CGSize=dd}}16"},
      {"valueWithRange:", imp(value_with_record<NSRange>), "@32@0:8{_NSRange=QQ}16"},
      {"valueWithEdgeInsets:", imp(value_with_record<NSEdgeInsets>),
       "@48@0:8{NSEdgeInsets=dddd}16"},
  };
  return table;
}

// Subclasses inherit this whole table. NSNumber replaces isEqual:, hash and description but keeps
// isEqualToValue:, so an int 1 and a double 1.0 are equal by isEqual: and different by
// isEqualToValue:.
std::span<const MethodRecord> kValueMethods() {
  static const MethodRecord table[] = {
      {"init", imp(value_init), "@16@0:8"},
      {"objCType", imp(objc_type), "r*16@0:8"},
      {"getValue:", imp(get_value), "v24@0:8^v16"},
      {"getValue:size:", imp(get_value_size), "v32@0:8^v16Q24"},
      {"pointValue", imp(record_value<NSPoint>), "{CGPoint=dd}16@0:8"},
      {"sizeValue", imp(record_value<NSSize>), "{CGSize=dd}16@0:8"},
      {"rectValue", imp(record_value<NSRect>), "{CGRect={CGPoint=dd}{CGSize=dd}}16@0:8"},
      {"rangeValue", imp(record_value<NSRange>), "{_NSRange=QQ}16@0:8"},
      {"edgeInsetsValue", imp(record_value<NSEdgeInsets>), "{NSEdgeInsets=dddd}16@0:8"},
      {"isEqualToValue:", imp(is_equal_to_value), "c24@0:8@16"},
      {"isEqual:", imp(is_equal_to_value), "c24@0:8@16"},
      {"hash", imp(value_hash), "Q16@0:8"},
      {"description", imp(value_description), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(value_dealloc), "v16@0:8"},
  };
  return table;
}

// ---- NSNumber.

template <class T>
id number_with(id, SEL, T value) {
  return autorelease(make_number(cocoa::type_encoding<T>::value, &value, sizeof value));
}
// The platform stores every unsigned type in the next wider signed one.
template <class T, class Wider>
id number_promoted(id, SEL, T value) {
  Wider wide = static_cast<Wider>(value);
  return autorelease(make_number(cocoa::type_encoding<Wider>::value, &wide, sizeof wide));
}
id number_with_unsigned_long(id, SEL, unsigned long value) {
  // Values up to 2^63 - 1 are kept as "q", so they look the same as numbers made from a long.
  // Above that no signed type is wide enough and the number stays "Q". number_compare's test for
  // big values is about these.
  if (value <= static_cast<unsigned long>(std::numeric_limits<long>::max())) {
    long wide = static_cast<long>(value);
    return autorelease(make_number("q", &wide, sizeof wide));
  }
  return autorelease(make_number("Q", &value, sizeof value));
}
id number_with_bool(id, SEL, BOOL value) {
  // No autorelease here: the Booleans are shared, and this call has taken no new reference to give
  // up.
  return boolean(value != NO);
}

template <class T>
T read_integer(id self, SEL) {
  return integer_of<T>(self);
}
float float_value(id self, SEL) {
  Scalar s = scalar_of(self);
  // Converts straight from the integer so that rounding happens once. With 2^60 + 2^36 + 1, going
  // through double would drop the 1, leave an exact tie and round down to 2^60, while the direct
  // cast rounds up to 2^60 + 2^37.
  if (s.kind == Kind::signedInt) return static_cast<float>(s.s);
  if (s.kind == Kind::unsignedInt) return static_cast<float>(s.u);
  return static_cast<float>(s.d);
}
double double_value(id self, SEL) {
  return double_of(self);
}
BOOL bool_value(id self, SEL) {
  Scalar s = scalar_of(self);
  // Floating values must be tested on d, since their u is 0. Thus 0.5 reads as YES although its
  // integer value is 0, and NaN also reads as YES because it is unequal to 0.0.
  if (is_floating(s)) return s.d != 0.0 ? YES : NO;
  return s.u != 0 ? YES : NO;
}

id string_value(id self, SEL) {
  return autorelease(make_string_utf8(number_text(self)));
}

// NaN orders above negative numbers (by the sign bit, so -0.0 too) and below the rest.
NSComparisonResult compare_doubles(double a, double b) {
  bool nanA = std::isnan(a), nanB = std::isnan(b);
  if (nanA && nanB) return NSOrderedSame;
  // signbit is used instead of b < 0 because -0.0 < 0 is false. NaN against -0.0 is therefore
  // descending and NaN against 0.0 ascending; the next line mirrors this for swapped arguments.
  if (nanA) return std::signbit(b) ? NSOrderedDescending : NSOrderedAscending;
  if (nanB) return std::signbit(a) ? NSOrderedAscending : NSOrderedDescending;
  if (a < b) return NSOrderedAscending;
  return a > b ? NSOrderedDescending : NSOrderedSame;
}

NSComparisonResult number_compare(id self, SEL, id other) {
  if (other == nullptr) {
    raise(NSInvalidArgumentException,
          std::string("*** -[") + object_getClassName(self) + " compare:]: nil argument");
  }
  // An object that is no value is asked for its type as the platform's comparison does: one
  // without raises the unrecognized-selector exception.
  static Class nsvalue = cls("NSValue");
  if (!is_kind_of(other, nsvalue)) cocoa::send<const char *>(other, sel("objCType"));
  Scalar a = scalar_of(self), b = scalar_of(other);
  // One floating side is enough to compare both as doubles, so an int 1 equals a double 1.0. Two
  // integers go on below and are compared exactly.
  if (is_floating(a) || is_floating(b)) return compare_doubles(double_of(self), double_of(other));
  // An unsigned value whose s is negative lies above 2^63 - 1. Comparing s alone would put 2^63,
  // which wraps to -2^63, below -1; a big value instead wins over any that is not big, and two big
  // ones are compared by u.
  bool bigA = a.kind == Kind::unsignedInt && a.s < 0, bigB = b.kind == Kind::unsignedInt && b.s < 0;
  if (bigA || bigB) {
    if (bigA && bigB)
      return a.u < b.u ? NSOrderedAscending : a.u > b.u ? NSOrderedDescending : NSOrderedSame;
    return bigA ? NSOrderedDescending : NSOrderedAscending;
  }
  return a.s < b.s ? NSOrderedAscending : a.s > b.s ? NSOrderedDescending : NSOrderedSame;
}

// Works by numeric value through number_compare, whatever the stored types. The class test comes
// first because number_compare would accept a plain NSValue and would raise for other objects or
// nil.
BOOL number_is_equal(id self, SEL, id other) {
  if (self == other) return YES;
  if (!is_kind_of(other, number_class())) return NO;
  return number_compare(self, nullptr, other) == NSOrderedSame ? YES : NO;
}

// The published CF algorithm: equal numbers hash alike whatever their types.
NSUInteger number_hash(id self, SEL) {
  constexpr NSUInteger kMultiplier = 2654435761u;
  Scalar s = scalar_of(self);
  if (s.kind == Kind::unsignedInt) return s.u * kMultiplier;
  // Negation is done on the unsigned form because the lowest int64 has no positive counterpart;
  // unsigned it gives 2^63. Hashing the magnitude gives -2 and 2 the same hash, as fabs does for
  // floating values below.
  if (s.kind == Kind::signedInt)
    return static_cast<NSUInteger>(s.s < 0 ? -static_cast<uint64_t>(s.s) : s.u) * kMultiplier;
  double d = std::fabs(s.d);
  if (std::isnan(d) || std::isinf(d)) return 0;
  // The integral part multiplies with wrapping; the fraction, scaled to the whole range, is
  // added or taken off (it is at most half the range, so it fits).
  constexpr double kRange = 18446744073709551615.0;  // ULONG_MAX, as a double: 2^64
  double i = std::floor(d + 0.5);
  // fmod keeps the integral part below 2^64, as casting a larger double would be undefined. For
  // 2.0 the part is 2 and the fraction 0, the same hash as the integer 2.
  NSUInteger h = kMultiplier * static_cast<NSUInteger>(std::fmod(i, kRange));
  // i is the nearest integer, so the fraction can be negative: 2.5 gives i = 3 and -0.5, which
  // takes 2^63 off 3 * kMultiplier. The two signs are split because casting a negative double to
  // an unsigned type is undefined.
  double fraction = (d - i) * kRange;
  if (fraction > 0) h += static_cast<NSUInteger>(fraction);
  if (fraction < 0) h -= static_cast<NSUInteger>(-fraction);
  return h;
}

id number_description(id self, SEL) {
  return string_value(self, nullptr);
}

std::span<const MethodRecord> kNumberClassMethods() {
  static const MethodRecord table[] = {
      {"numberWithChar:", imp(number_with<char>), "@20@0:8c16"},
      {"numberWithUnsignedChar:", imp(number_promoted<unsigned char, short>), "@20@0:8C16"},
      {"numberWithShort:", imp(number_with<short>), "@20@0:8s16"},
      {"numberWithUnsignedShort:", imp(number_promoted<unsigned short, int>), "@20@0:8S16"},
      {"numberWithInt:", imp(number_with<int>), "@20@0:8i16"},
      {"numberWithUnsignedInt:", imp(number_promoted<unsigned int, long>), "@20@0:8I16"},
      {"numberWithLong:", imp(number_with<long>), "@24@0:8q16"},
      {"numberWithLongLong:", imp(number_with<long>), "@24@0:8q16"},
      {"numberWithInteger:", imp(number_with<long>), "@24@0:8q16"},
      {"numberWithUnsignedLong:", imp(number_with_unsigned_long), "@24@0:8Q16"},
      {"numberWithUnsignedLongLong:", imp(number_with_unsigned_long), "@24@0:8Q16"},
      {"numberWithUnsignedInteger:", imp(number_with_unsigned_long), "@24@0:8Q16"},
      {"numberWithFloat:", imp(number_with<float>), "@20@0:8f16"},
      {"numberWithDouble:", imp(number_with<double>), "@24@0:8d16"},
      {"numberWithBool:", imp(number_with_bool), "@20@0:8c16"},
  };
  return table;
}

// isEqual: and hash are replaced together: number_is_equal ignores the stored type, so the
// bytewise hash of NSValue would give equal numbers different hashes. The long and long long
// readers share one instantiation, as both are 64 bits wide here.
std::span<const MethodRecord> kNumberMethods() {
  static const MethodRecord table[] = {
      {"charValue", imp(read_integer<signed char>), "c16@0:8"},
      {"unsignedCharValue", imp(read_integer<unsigned char>), "C16@0:8"},
      {"shortValue", imp(read_integer<short>), "s16@0:8"},
      {"unsignedShortValue", imp(read_integer<unsigned short>), "S16@0:8"},
      {"intValue", imp(read_integer<int>), "i16@0:8"},
      {"unsignedIntValue", imp(read_integer<unsigned int>), "I16@0:8"},
      {"longValue", imp(read_integer<long>), "q16@0:8"},
      {"unsignedLongValue", imp(read_integer<unsigned long>), "Q16@0:8"},
      {"longLongValue", imp(read_integer<long>), "q16@0:8"},
      {"unsignedLongLongValue", imp(read_integer<unsigned long>), "Q16@0:8"},
      {"integerValue", imp(read_integer<long>), "q16@0:8"},
      {"unsignedIntegerValue", imp(read_integer<unsigned long>), "Q16@0:8"},
      {"floatValue", imp(float_value), "f16@0:8"},
      {"doubleValue", imp(double_value), "d16@0:8"},
      {"boolValue", imp(bool_value), "c16@0:8"},
      {"stringValue", imp(string_value), "@16@0:8"},
      {"compare:", imp(number_compare), "q24@0:8@16"},
      {"isEqualToNumber:", imp(number_is_equal), "c24@0:8@16"},
      {"isEqual:", imp(number_is_equal), "c24@0:8@16"},
      {"hash", imp(number_hash), "Q16@0:8"},
      {"description", imp(number_description), "@16@0:8"},
  };
  return table;
}

// ---- NSNull.

id null_class_null(id, SEL) {
  return null_object();
}
// Allocation answers the shared object too, so alloc cannot produce a second NSNull.
id null_alloc(id, SEL, NSZone *) {
  return null_object();
}
id null_description(id, SEL) {
  return constant_string("<null>");
}

std::span<const MethodRecord> kNullClassMethods() {
  static const MethodRecord table[] = {
      {"null", imp(null_class_null), "@16@0:8"},
      {"allocWithZone:", imp(null_alloc), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}
std::span<const MethodRecord> kNullMethods() {
  static const MethodRecord table[] = {
      {"description", imp(null_description), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}

}  // namespace

// Answers an owned number, or null for bad input instead of raising. The size must match the
// encoding exactly: "i" needs 4 bytes.
id make_number(const char *type, const void *bytes, size_t size) {
  if (type == nullptr || (bytes == nullptr && size != 0)) return nullptr;
  size_t wanted = scalar_size(type);
  if (wanted == 0) {
    NSUInteger structSize = 0;
    // Besides the scalar letters one complete struct encoding is accepted. The parser must stop at
    // the end of the string, so a struct followed by more types is refused. Such a number has kind
    // none and reads as 0.
    if (type[0] != '{' || *NSGetSizeAndAlignment(type, &structSize, nullptr) != '\0')
      return nullptr;
    wanted = structSize;
  }
  if (size != wanted) return nullptr;
  return make_value_of(concrete_number_class(), type, bytes, size);
}

// Bootstrap has to come first, because boolean looks its class up by name. These two entry points
// can run during static initialization, before anything else has set up the classes.
id cf_boolean(bool value) {
  cocoa::rt::ensure_bootstrap();
  return boolean(value);
}
id cf_null() {
  cocoa::rt::ensure_bootstrap();
  return null_object();
}

void register_values() {
  // The instance size is stated here for the whole family: make_value_of writes a full ValueObject
  // into instances of the subclasses too, though their own entries add 0. Superclasses are listed
  // before their subclasses.
  register_class({"NSValue", "NSObject", "Foundation", sizeof(ValueObject), 0, kValueMethods(),
                  kValueClassMethods()});
  register_class({"NSConcreteValue", "NSValue", "Foundation", 0, 0, {}, {}});
  register_class({"NSNumber", "NSValue", "Foundation", 0, kCFNumberTypeID, kNumberMethods(),
                  kNumberClassMethods()});
  register_class({"__NSCFNumber", "NSNumber", "CoreFoundation", 0, 0, {}, {}});
  // Though a kind of NSNumber, the Boolean class carries its own type ID, so CF callers can tell a
  // Boolean from a number.
  register_class({"__NSCFBoolean", "NSNumber", "CoreFoundation", 0, kCFBooleanTypeID, {}, {}});
  register_class(
      {"NSNull", "NSObject", "Foundation", 0, kCFNullTypeID, kNullMethods(), kNullClassMethods()});
}

}  // namespace cocoa::fn

namespace {

// One type at p; answers the position after it (and after any frame offset digits).
const char *size_and_alignment(const char *p, size_t &size, size_t &align) {
  while (*p != '\0' && strchr("rnNoORVA", *p) != nullptr) ++p;
  size = 0;
  // Alignment starts at 1 and no path sets it to 0, so the divisions in the struct case cannot
  // divide by zero.
  align = 1;
  auto scalar = [&](size_t n) {
    size = align = n;
    ++p;
  };
  switch (*p) {
    case 'v':
      ++p;
      break;
    case 'c':
    case 'C':
    case 'B':
      scalar(1);
      break;
    case 's':
    case 'S':
      scalar(2);
      break;
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'f':
      scalar(4);
      break;
    case '@':  // also a block (@?) and an object with its class name (@"NSString")
      scalar(8);
      if (*p == '?') {
        ++p;
      } else if (*p == '"') {
        const char *close = strchr(p + 1, '"');
        // A class name without its closing quote takes the rest of the string, so the position
        // cannot run past the terminator.
        p = close != nullptr ? close + 1 : p + strlen(p);
      }
      break;
    case 'q':
    case 'Q':
    case 'd':
    case '#':
    case ':':
    case '*':
    case '?':
      scalar(8);
      break;
    case 'D':
    case 't':
    case 'T':
      scalar(16);
      break;
    case '^': {
      size_t s, a;
      // The pointed-to type is parsed just to find where it ends; its size is dropped, since any
      // pointer takes 8 bytes. The inner call has already skipped the offset digits.
      p = size_and_alignment(p + 1, s, a);
      size = align = 8;
      return p;
    }
    case '[': {
      ++p;
      size_t count = 0;
      while (*p >= '0' && *p <= '9') count = count * 10 + static_cast<size_t>(*p++ - '0');
      size_t s, a;
      p = size_and_alignment(p, s, a);
      // "[4i]" gives a count of 4 and an element size of 4, so 16 bytes with the element's
      // alignment of 4.
      size = count * s;
      align = a;
      if (*p == ']') ++p;
      break;
    }
    case '{':
    case '(': {
      bool isUnion = *p == '(';
      char close = isUnion ? ')' : '}';
      ++p;
      // Skips the record's name. A record with no "=", such as "{Name}", lists no members and ends
      // up with size 0 and alignment 1.
      const char *eq = p;
      while (*eq != '\0' && *eq != '=' && *eq != close) ++eq;
      p = *eq == '=' ? eq + 1 : eq;
      size_t offset = 0;
      while (*p != '\0' && *p != close) {
        size_t s, a;
        const char *next = size_and_alignment(p, s, a);
        // An unknown character does not move the position, so without this the loop would never
        // end.
        if (next == p) break;
        p = next;
        if (a > align) align = a;
        if (isUnion) {
          if (s > offset) offset = s;
        } else {
          // Rounds the offset up to the member's alignment, then adds its size. In "{?=ci}" the
          // char ends at 1, the int moves to 4 and ends at 8. A union instead keeps its largest
          // member, so "(?=ci)" takes 4.
          offset = (offset + a - 1) / a * a + s;
        }
      }
      if (*p == close) ++p;
      // Pads the tail so that array elements stay aligned: "{?=ic}" ends at 5 and becomes 8.
      size = (offset + align - 1) / align * align;
      break;
    }
    case 'b': {
      ++p;
      size_t bits = 0;
      while (*p >= '0' && *p <= '9') bits = bits * 10 + static_cast<size_t>(*p++ - '0');
      size = (bits + 7) / 8;
      return p;
    }
    default:
      return p;
  }
  while (*p >= '0' && *p <= '9') ++p;
  return p;
}

}  // namespace

extern "C" {

// Measures the first type in the string and answers the position after it, so callers can walk a
// list of types or check that nothing follows. Either output pointer may be null; a null type
// gives null and zeros.
const char *NSGetSizeAndAlignment(const char *typePtr, NSUInteger *sizep, NSUInteger *alignp) {
  size_t size = 0, align = 0;
  const char *end = typePtr == nullptr ? nullptr : size_and_alignment(typePtr, size, align);
  if (sizep != nullptr) *sizep = size;
  if (alignp != nullptr) *alignp = align;
  return end;
}

// These run as the library's static initializers, which is why cf_boolean and cf_null bootstrap
// the runtime themselves. They hold the same shared objects that numberWithBool: and +[NSNull
// null] answer.
const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(cocoa::fn::cf_boolean(true));
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(cocoa::fn::cf_boolean(false));
const CFNullRef kCFNull = reinterpret_cast<CFNullRef>(cocoa::fn::cf_null());

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  // CF references point to const, while messages are sent to a plain id, so the const is taken
  // off. The object itself is not changed.
  id b = const_cast<id>(reinterpret_cast<const objc_object *>(boolean));
  return cocoa::send<BOOL>(b, cocoa::fn::sel("boolValue")) != NO;
}

CFTypeID CFBooleanGetTypeID(void) {
  return cocoa::fn::kCFBooleanTypeID;
}
CFTypeID CFNumberGetTypeID(void) {
  return cocoa::fn::kCFNumberTypeID;
}
CFTypeID CFNullGetTypeID(void) {
  return cocoa::fn::kCFNullTypeID;
}

}  // extern "C"
