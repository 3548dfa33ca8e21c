// foundation.h (internal): what the stand-in's Foundation and Core Foundation files share.
//
// Ownership follows the platform's verbs: make_* and copy_* answer a reference the caller owns
// (+1); *_of and units answer borrowed values that live as long as the object.
#ifndef COCOA_SRC_FOUNDATION_FOUNDATION_H
#define COCOA_SRC_FOUNDATION_FOUNDATION_H

#include <cstdarg>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa/foundation.h"
#include "runtime/runtime.h"

namespace cocoa::fn {

// ---- Class records: a class is a record plus one register call (class_records.cpp).
struct MethodRecord {
  const char *selector;
  IMP imp;
  const char *types;
};
struct ClassRecord {
  const char *name;
  const char *superclass;  // nullptr for a root class
  const char *framework;
  size_t instanceSize;  // 0: the superclass's
  CFTypeID typeID;      // 0: inherited
  std::span<const MethodRecord> instanceMethods;
  std::span<const MethodRecord> classMethods;
};
Class register_class(const ClassRecord &record);
// Adds the methods of a record to a class that already exists.
void add_methods(Class cls, std::span<const MethodRecord> methods);

template <class F>
IMP imp(F function) {
  return reinterpret_cast<IMP>(function);
}
inline SEL sel(const char *name) {
  return sel_registerName(name);
}
inline Class cls(const char *name) {
  return cocoa::rt::class_named(name);
}

// ---- The parts registered at bootstrap, in order (bootstrap.cpp).
void register_root_class();
void register_strings();
void register_arrays();
void register_exceptions();
void register_autorelease_pool();
void register_dictionaries();      // cfdictionary.cpp
void register_ns_dictionaries();   // nsdictionary.cpp: Foundation's own dictionary classes
void register_values();            // nsvalue.cpp: NSValue, NSNumber, the CF Booleans, NSNull
void register_data();              // nsdata.cpp
void register_dates();             // nsdate.cpp: NSDate, NSTimeZone, NSCalendar, NSDateComponents
void register_urls();              // nsurl.cpp: NSURL and CFURL
void register_errors();            // nserror.cpp: NSError
void register_sets();              // nsset.cpp: NSSet, NSMutableSet
void register_cf_types();          // cftypes.cpp: __NSCFType, which classes answer _cfTypeID
void register_blocks();            // nsblock.cpp: NSBlock and its stack and heap classes
void register_sort_descriptors();  // nssortdescriptor.cpp: NSSortDescriptor, valueForKey:
void register_framework_classes();
void register_alert();   // frameworks/alert.cpp
void register_colors();  // frameworks/color.cpp: NSColorSpace, NSColor and its concrete classes
// A class of the framework table given room for instanceSize bytes, before any instance of it
// or of a subclass is made; a missing row is a fatal error.
Class framework_class_with_storage(const char *name, size_t instanceSize);

// ---- Objects.
id autorelease(id obj);
// copyWithZone: of an immutable object: the object itself, retained.
id copy_of_immutable(id self, SEL, NSZone *);
// FNV-1a over bytes: the hash of the objects whose equality is their bytes.
NSUInteger fnv1a(const void *bytes, size_t length);
bool is_kind_of(id obj, Class cls);
// The class is ancestor or one of its subclasses.
bool class_inherits(Class c, Class ancestor);
// The object's description as UTF-16; "(null)" for nil.
std::u16string description_of(id obj);

// ---- Strings (nsstring.cpp). The one core constructor takes UTF-16 units; every other way
// of making a string converts to units first, or decodes straight into a new string's own block
// (make_string_filled).
struct StringObject : objc_object {
  // The units: in the object's own block after the instance (strings made by make_string), or a
  // heap block the string owns (init methods, long strings); null only before init.
  const char16_t *chars;
  size_t length;
  const char *utf8;               // constant strings: the C string they were made from
  std::atomic<char *> utf8Cache;  // UTF8String's buffer, made on first request; owned
  std::u16string_view units() const { return {chars, length}; }
};
id make_string(std::u16string_view units);   // +1 __NSCFString
id make_string_utf8(std::string_view utf8);  // +1, or nil for invalid UTF-8
// +1 __NSCFString whose units `fill(out)` writes into room for `capacity` units, answering how
// many it wrote, or nullopt: then no string is made and the answer is nil.
template <class Fill>
id make_string_filled(size_t capacity, Fill fill);
// make_string_filled's steps: a new string with room for `capacity` units at chars; the string
// once `length` of them are written; and giving up on a string no one has seen.
StringObject *begin_string(size_t capacity);
id end_string(StringObject *str, size_t capacity, size_t length);
void discard_string(StringObject *str);
template <class Fill>
id make_string_filled(size_t capacity, Fill fill) {
  StringObject *str = begin_string(capacity);
  const std::optional<size_t> length = fill(const_cast<char16_t *>(str->chars));
  if (!length) {
    discard_string(str);
    return nullptr;
  }
  return end_string(str, capacity, *length);
}
id constant_string(const char *utf8);  // immortal __NSCFConstantString
// The units of any NSString (nil gives an empty string).
std::u16string units_of(id str);
std::string utf8_of(id str);
bool utf8_to_units(std::string_view utf8, std::u16string &out);
std::string units_to_utf8(std::u16string_view units);
// Whether obj is an NSString: one compare for the concrete string class.
bool is_string(id obj);
constexpr CFTypeID kCFStringTypeID = 7;
constexpr CFTypeID kCFArrayTypeID = 19;
constexpr CFTypeID kCFSetTypeID = 17;

// ---- Comparison (string_compare.cpp): the rules of compare:options: for two runs of units,
// with the current locale's collation when localized. register_strings adds the methods.
NSComparisonResult compare_strings(std::u16string_view receiver, std::u16string_view other,
                                   NSUInteger options, bool localized);
std::span<const MethodRecord> string_comparison_methods();

// ---- Blocks (nsblock.cpp): calls a comparator block with two objects.
NSComparisonResult call_comparator(id block, id first, id second);

// ---- Formatting (format.cpp): stringWithFormat: and NSLog. Objects given to %@ print by
// their description; the printf conversions follow C's.
std::u16string format_units(id format, va_list args);
std::u16string format_units(std::u16string_view format, va_list args);

// ---- Arrays (nsarray.cpp).
id make_array(const std::vector<id> &items);  // +1 immutable; retains the items
// An element's text inside a collection's description: strings quoted (with '"' and '\'
// escaped) unless made only of letters, digits and _ . $ / : -; other objects by their
// description, each line after the first moved in by four spaces.
std::u16string item_description(id item);

// ---- Sets (nsset.cpp).
id make_set(const std::vector<id> &items);  // +1 immutable; retains the items, once each

// ---- Dictionaries (cfdictionary.cpp, nsdictionary.cpp).
// +1 empty dictionary of class c (NSDictionary or a subclass) over a new table with copies of
// the callback records; null records mean address identity and no retains.
id make_dictionary_of(Class c, size_t capacity, const CFDictionaryKeyCallBacks *keyCallBacks,
                      const CFDictionaryValueCallBacks *valueCallBacks);

// ---- Values and numbers (nsvalue.cpp).
// +1 __NSCFNumber whose objCType is type exactly: one number code or a structure code; nil
// when size is not the size of that type.
id make_number(const char *type, const void *bytes, size_t size);
id cf_boolean(bool value);  // kCFBooleanTrue / kCFBooleanFalse, immortal
id cf_null();               // the shared NSNull, immortal

// ---- Data (nsdata.cpp).
id make_data(const void *bytes, size_t length);  // +1 NSConcreteData holding a copy

// ---- Dates (nsdate.cpp). Intervals are seconds since 2001-01-01 00:00:00 UTC.
id make_date(double interval);  // +1 __NSDate
double date_interval_of(id date);
id gregorian_identifier();  // the constant "gregorian"

// ---- Time zones (nsdate.cpp).
id make_zone_for_seconds(long seconds);  // +1 fixed zone; nil beyond ±18 hours

// ---- CF types (cftypes.cpp). Objects of the CF types without a Foundation class are
// __NSCFType instances that carry their type id; that class's typeID is kPerObjectTypeID.
struct CFTypeObject : objc_object {
  CFTypeID typeID;
};
constexpr CFTypeID kPerObjectTypeID = ~CFTypeID{0};
id create_cf_object(const char *typeName);  // +1, see cocoa/testing.h; nil for an unknown name

// ---- Exceptions (nsexception.cpp).
id make_exception(id name, id reason, id userInfo);  // +1
[[noreturn]] void raise(id name, const std::string &reasonUtf8);
[[noreturn]] void raise_owned(id exception);  // takes over the caller's reference
id exception_name(id exception);
id exception_reason(id exception);
// Captures the stack at the first throw; later throws keep the first stack.
void capture_call_stack(id exception);
std::vector<std::string> call_stack_lines(id exception);  // the callStackSymbols texts
std::string call_stack_line(int index, void *address);

// ---- NSLog (nslog.cpp).
void log_units(const std::u16string &message);
void log_utf8(const std::string &message);
void set_log_capture(bool on);
std::vector<std::string> log_captured();
void clear_log_captured();

}  // namespace cocoa::fn

#endif  // COCOA_SRC_FOUNDATION_FOUNDATION_H
