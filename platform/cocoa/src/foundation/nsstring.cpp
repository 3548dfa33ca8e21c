// nsstring.cpp: NSString and its concrete classes, as on the real platform:
//   NSObject > NSString > NSMutableString > __NSCFString > __NSCFConstantString
// Every string holds UTF-16 units; all ways of making one end in make_string or
// make_string_filled. The instance methods live on NSString and work on the shared storage
// (StringObject).
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

StringObject *storage(id self) {
  return static_cast<StringObject *>(self);
}

Class concrete_string_class() {
  static Class c = cls("__NSCFString");
  return c;
}

}  // namespace

bool utf8_to_units(std::string_view utf8, std::u16string &out) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  out.assign(static_cast<size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), length, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()),
                &status);
  return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// Lone surrogates become U+FFFD.
std::string units_to_utf8(std::u16string_view units) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8WithSub(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), 0xFFFD,
                     nullptr, &status);
  std::string out(static_cast<size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), length, nullptr, units.data(), static_cast<int32_t>(units.size()),
                     0xFFFD, nullptr, &status);
  return out;
}

namespace {

// Strings of up to this many units keep them in the object's own block, after the instance: one
// allocation per string. Longer ones get a block of their own, cut to size once decoded.
constexpr size_t kInlineUnits = 2048;

// Right after the instance: the string classes add nothing to NSString's StringObject. (An
// instance of a subclass with more ivars never has its units there, so the address never
// matches its chars.)
char16_t *inline_units(id str) {
  return reinterpret_cast<char16_t *>(storage(str) + 1);
}

// A heap copy of units, for the strings whose units are not in their own block.
const char16_t *heap_units(std::u16string_view units) {
  if (units.empty()) return nullptr;
  auto *copy = static_cast<char16_t *>(std::malloc(units.size() * sizeof(char16_t)));
  if (copy == nullptr) cocoa::rt::fatal("out of memory for a string of %zu units", units.size());
  std::memcpy(copy, units.data(), units.size() * sizeof(char16_t));
  return copy;
}

void set_units(id self, std::u16string_view units) {
  storage(self)->chars = heap_units(units);
  storage(self)->length = units.size();
}

}  // namespace

StringObject *begin_string(size_t capacity) {
  const bool inside = capacity <= kInlineUnits;
  // The units are written at once: only the header and the instance are zeroed.
  id str = cocoa::rt::create_instance_with_room(concrete_string_class(),
                                                inside ? capacity * sizeof(char16_t) : 0);
  StringObject *s = storage(str);
  if (inside) {
    s->chars = inline_units(str);
  } else {
    auto *chars = static_cast<char16_t *>(std::malloc(capacity * sizeof(char16_t)));
    if (chars == nullptr) cocoa::rt::fatal("out of memory for a string of %zu units", capacity);
    s->chars = chars;
  }
  return s;
}

id end_string(StringObject *str, size_t capacity, size_t length) {
  str->length = length;
  if (str->chars == inline_units(str)) return str;
  if (length == 0) {
    std::free(const_cast<char16_t *>(str->chars));
    str->chars = nullptr;
  } else if (length < capacity - capacity / 4) {
    // Much room left over (UTF-8 of scripts beyond Latin, say): the block is cut to size.
    if (void *cut = std::realloc(const_cast<char16_t *>(str->chars), length * sizeof(char16_t)))
      str->chars = static_cast<char16_t *>(cut);
  }
  return str;
}

void discard_string(StringObject *str) {
  if (str->chars != inline_units(str)) std::free(const_cast<char16_t *>(str->chars));
  str->chars = nullptr;
  cocoa::rt::discard_unseen(str);
}

id make_string(std::u16string_view units) {
  return make_string_filled(units.size(), [&](char16_t *out) -> std::optional<size_t> {
    if (!units.empty()) std::memcpy(out, units.data(), units.size() * sizeof(char16_t));
    return units.size();
  });
}

id make_string_utf8(std::string_view utf8) {
  std::u16string units;
  if (!utf8_to_units(utf8, units)) return nullptr;
  return make_string(units);
}

bool is_string(id obj) {
  static const Class concrete = concrete_string_class();
  static const Class nsstring = cls("NSString");
  return obj != nullptr && (obj->isa == concrete || is_kind_of(obj, nsstring));
}

std::u16string units_of(id str) {
  if (!is_string(str)) return {};
  return std::u16string(storage(str)->units());
}

std::string utf8_of(id str) {
  return units_to_utf8(units_of(str));
}

namespace {

struct ConstantStrings {
  std::mutex lock;
  std::map<std::string, id, std::less<>> strings;
};
ConstantStrings &constants() {
  static ConstantStrings *c = new ConstantStrings;
  return *c;
}

// Bytes that are not UTF-8 are taken as Latin-1, so a constant is never nil.
id make_constant(const char *utf8) {
  std::u16string units;
  if (!utf8_to_units(utf8, units)) {
    units.clear();
    for (const char *p = utf8; *p != '\0'; ++p)
      units += static_cast<char16_t>(static_cast<unsigned char>(*p));
  }
  auto *str = static_cast<StringObject *>(cocoa::rt::allocate_immortal(sizeof(StringObject)));
  str->isa = cls("__NSCFConstantString");
  str->chars = heap_units(units);
  str->length = units.size();
  str->utf8 = strdup(utf8);
  return str;
}

}  // namespace

id constant_string(const char *utf8) {
  cocoa::rt::ensure_bootstrap();
  ConstantStrings &c = constants();
  std::lock_guard guard(c.lock);
  auto it = c.strings.find(std::string_view(utf8));
  if (it != c.strings.end()) return it->second;
  id str = make_constant(utf8);
  c.strings.emplace(utf8, str);
  return str;
}

namespace {

// ---- Class side.

id alloc_with_zone(id self, SEL, NSZone *) {
  Class c = cocoa::rt::as_class(self);
  if (c == cls("NSString") || c == cls("NSMutableString")) c = concrete_string_class();
  return class_createInstance(c, 0);
}

id string_with_utf8(id self, SEL, const char *utf8) {
  id made = cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("initWithUTF8String:"), utf8);
  return autorelease(made);
}

id string_(id self, SEL) {
  return autorelease(cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init")));
}

id string_with_format(id, SEL, id format, ...) {
  va_list ap;
  va_start(ap, format);
  std::u16string units = format_units(format, ap);
  va_end(ap);
  return autorelease(make_string(units));
}

id string_with_string(id, SEL, id other) {
  return autorelease(make_string(units_of(other)));
}

// ---- Instance side.

id init(id self, SEL) {
  set_units(self, {});
  return self;
}

// A NULL or ill-formed C string gives nil, as on the real platform.
id init_with_utf8(id self, SEL, const char *utf8) {
  std::u16string units;
  if (utf8 == nullptr || !utf8_to_units(utf8, units)) {
    objc_release(self);
    return nullptr;
  }
  set_units(self, units);
  return self;
}

id init_with_format(id self, SEL, id format, ...) {
  va_list ap;
  va_start(ap, format);
  set_units(self, format_units(format, ap));
  va_end(ap);
  return self;
}

// The buffer lives as long as the string, and the string is kept at least until the current
// autorelease pool is popped, so the caller may use the pointer that long.
const char *utf8_string(id self, SEL) {
  StringObject *s = storage(self);
  if (s->utf8 != nullptr) return s->utf8;
  char *cached = s->utf8Cache.load(std::memory_order_acquire);
  if (cached == nullptr) {
    std::string utf8 = units_to_utf8(s->units());
    char *made = strdup(utf8.c_str());
    if (s->utf8Cache.compare_exchange_strong(cached, made, std::memory_order_acq_rel)) {
      cached = made;
    } else {
      free(made);
    }
  }
  objc_autorelease(objc_retain(self));
  return cached;
}

NSUInteger length(id self, SEL) {
  return storage(self)->length;
}

unsigned short character_at_index(id self, SEL, NSUInteger index) {
  const std::u16string_view units = storage(self)->units();
  if (index >= units.size()) {
    raise(NSRangeException, std::string("*** -[") + object_getClassName(self) +
                                " characterAtIndex:]: Range or index out of bounds");
  }
  return units[index];
}

BOOL is_equal_to_string(id self, SEL, id other) {
  if (other == nullptr) return NO;
  if (self == other) return YES;
  return storage(self)->units() == units_of(other) ? YES : NO;
}

BOOL is_equal(id self, SEL, id other) {
  if (self == other) return YES;
  if (!is_kind_of(other, cls("NSString"))) return NO;
  return storage(self)->units() == units_of(other) ? YES : NO;
}

// FNV-1a over the units: equal strings hash alike.
NSUInteger hash(id self, SEL) {
  NSUInteger h = 14695981039346656037ull;
  for (char16_t u : storage(self)->units()) {
    h = (h ^ u) * 1099511628211ull;
  }
  return h;
}

id description(id self, SEL) {
  return self;
}
id mutable_copy_with_zone(id self, SEL, NSZone *) {
  return make_string(storage(self)->units());
}

id by_appending(id self, SEL, id other) {
  if (other == nullptr) {
    raise(NSInvalidArgumentException, "*** -[__NSCFString stringByAppendingString:]: nil argument");
  }
  return autorelease(make_string(std::u16string(storage(self)->units()) + units_of(other)));
}

void dealloc(id self, SEL) {
  StringObject *s = storage(self);
  if (s->chars != inline_units(self)) std::free(const_cast<char16_t *>(s->chars));
  s->chars = nullptr;
  s->length = 0;
  // No one else may touch a string in its -dealloc: a plain read of the cache is enough.
  free(s->utf8Cache.load(std::memory_order_acquire));
  s->utf8Cache.store(nullptr, std::memory_order_relaxed);
  // Looked up once: every string's last release comes here.
  static const Class nsstring = cls("NSString");
  static const SEL deallocSel = sel("dealloc");
  cocoa::send_super<void>(self, nsstring, deallocSel);
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kStringClassMethods() {
  static const MethodRecord table[] = {
      {"allocWithZone:", imp(alloc_with_zone), "@24@0:8^{_NSZone=}16"},
      {"stringWithUTF8String:", imp(string_with_utf8), "@24@0:8r*16"},
      {"string", imp(string_), "@16@0:8"},
      {"stringWithFormat:", imp(string_with_format), "@24@0:8@16"},
      {"stringWithString:", imp(string_with_string), "@24@0:8@16"},
  };
  return table;
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kStringMethods() {
  static const MethodRecord table[] = {
      {"init", imp(init), "@16@0:8"},
      {"initWithUTF8String:", imp(init_with_utf8), "@24@0:8r*16"},
      {"initWithFormat:", imp(init_with_format), "@24@0:8@16"},
      {"UTF8String", imp(utf8_string), "r*16@0:8"},
      {"length", imp(length), "Q16@0:8"},
      {"characterAtIndex:", imp(character_at_index), "S24@0:8Q16"},
      {"isEqualToString:", imp(is_equal_to_string), "c24@0:8@16"},
      {"isEqual:", imp(is_equal), "c24@0:8@16"},
      {"hash", imp(hash), "Q16@0:8"},
      {"description", imp(description), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"mutableCopyWithZone:", imp(mutable_copy_with_zone), "@24@0:8^{_NSZone=}16"},
      {"stringByAppendingString:", imp(by_appending), "@24@0:8@16"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}

}  // namespace

void register_strings() {
  Class nsstring = register_class({"NSString", "NSObject", "Foundation", sizeof(StringObject),
                                   kCFStringTypeID, kStringMethods(), kStringClassMethods()});
  static_assert(sizeof(StringObject) % alignof(char16_t) == 0, "the units follow the instance");
  add_methods(nsstring, string_comparison_methods());
  register_class({"NSMutableString", "NSString", "Foundation", 0, 0, {}, {}});
  register_class({"__NSCFString", "NSMutableString", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSCFConstantString", "__NSCFString", "CoreFoundation", 0, 0, {}, {}});
}

}  // namespace cocoa::fn
