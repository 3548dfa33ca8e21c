// variants.cpp: GetVariantAsNSObject, one table from host type code to conversion.
#include "bridge/variants.h"

#include <array>
#include <iterator>

#include "bridge/arrays.h"
#include "bridge/containers_in_conversion.h"
#include "bridge/dates.h"
#include "bridge/host_objects.h"
#include "bridge/strings.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"
#include "plugin/selectors.h"

namespace {

// Turns a host Variant into the matching Foundation or AppKit object. GetVariantAsNSObject asks
// for the type code, refines it for unsigned integers and looks it up in kVariantRows; the
// function found there reads the value through the GetVariant readers defined at the end and
// builds the object. Arrays go through ConvertArray element by element, and arrays of Variants
// come back into GetVariantAsNSObject, so nesting is handled by recursion. ContainerInConversion
// remembers the arrays being built so that this recursion ends on cycles. Selectors and the
// VarType entry are cached in function statics on first use.
constexpr const char kVarTypeDeclaration[] = "VarType(value As Variant) As Integer";

id Autoreleased(id object) {
  static SEL autorelease = Sel("autorelease");
  return zvk::msg<id>(object, autorelease);
}

id EmptyString() {
  return reinterpret_cast<id>(const_cast<__CFString *>(CFSTR("")));
}

// Variants of these classes report the same codes as signed integers, 2 and 3; GetVariantType uses
// the class to tell them apart.
CachedClassRef cVariantUInt32{"_VariantUInt32"};
CachedClassRef cVariantUInt64{"_VariantUInt64"};

// A reader: the host's entry when it has one, else the typed property getter on the property.
template <class T, auto &Entry, auto &PropertyGetter>
T ReadVariant(REALobject value, const char *property) {
  // Older or smaller hosts may lack the direct entry, so its presence is tested on each call
  // before the property is tried.
  if (auto reader = Entry.function()) return reader(value);
  // The getter's result is not looked at: a property it does not write reads as zero, or nil for a
  // string.
  T read{};
  PropertyGetter(value, property, &read);
  return read;
}

// ---------------------------------------------------------------------------------------------
// Numbers, Booleans and strings.

// The NSNumber makers, by row; their selectors are made once.
enum class Maker : uint8_t { Long, UnsignedInt, LongLong, UnsignedLongLong, Float, Double, Bool };
// Indexed by Maker, so both lists must keep the same order: Maker::Double is 5 and picks
// "numberWithDouble:". A shifted entry would pair a selector with an argument of the wrong type.
const char *const kMakerNames[] = {
    "numberWithLong:",     "numberWithUnsignedInt:",
    "numberWithLongLong:", "numberWithUnsignedLongLong:",
    "numberWithFloat:",    "numberWithDouble:",
    "numberWithBool:",
};

// T must be the C type the chosen selector takes, which is why callers spell it out: Int32Value
// passes long for numberWithLong: although its reader returns int32_t.
template <class T>
id Number(Maker maker, T value) {
  static const Class nsnumber = objc_getClass("NSNumber");
  static const auto selectors = [] {
    std::array<SEL, std::size(kMakerNames)> made{};
    for (size_t i = 0; i < made.size(); ++i) made[i] = Sel(kMakerNames[i]);
    return made;
  }();
  return zvk::msg<id>(nsnumber, selectors[static_cast<size_t>(maker)], value);
}

// A held host string as an autoreleased NSString, releasing the string; nil and a string that
// is no text give the constant empty string.
id StringOf(REALstring string) {
  if (!string) return EmptyString();
  rbFreeLater release(nullptr, &string);
  // RBString2CFString hands over one reference, which the autorelease balances. It gives null for
  // bytes that are not text in their encoding, and the next line replaces that with the empty
  // string.
  id text = Autoreleased(reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(string))));
  return text ? text : EmptyString();
}

id Int32Value(REALobject v) {
  return Number<long>(Maker::Long, GetVariantInt32(v));
}
id UInt32Value(REALobject v) {
  return Number<unsigned int>(Maker::UnsignedInt, GetVariantUInt32(v));
}
id Int64Value(REALobject v) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Int64");
  return Number<long long>(Maker::LongLong, GetVariantInt64(v));
}
id UInt64Value(REALobject v) {
  return Number<unsigned long long>(Maker::UnsignedLongLong, GetVariantUInt64(v));
}
id SingleValue(REALobject v) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Single");
  return Number<float>(Maker::Float, GetVariantSingle(v));
}
id DoubleValue(REALobject v) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Double");
  return Number<double>(Maker::Double, GetVariantDouble(v));
}
id BooleanValue(REALobject v) {
  // The comparison folds any nonzero host Boolean into YES, so a stored 2 does not reach
  // numberWithBool: as 2.
  return Number<BOOL>(Maker::Bool, GetVariantBoolean(v) != 0 ? YES : NO);
}
id StringValue(REALobject v) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "kVariantString...");
  return StringOf(GetVariantString(v));
}
// Code 7: the Variant's "DateValue" property, a host Date.
id DateValue(REALobject v) {
  REALobject date = nullptr;
  if (!host::REALGetPropValueObject(v, "DateValue", &date)) return nil;
  // The getter's Date belongs to this function; the guard releases it once NewNSDate has returned,
  // or when an exception passes through.
  rbFreeLater release(&date, nullptr);
  return NewNSDate(date);
}
id DateTimeValue(REALobject v) {
  // The Variant itself is handed on as the DateTime object, with no property read in between as
  // for code 7.
  return NewNSDateFromDateTime(v);
}
id ObjectValue(REALobject v) {
  return GetObjectAsNSObject(v);
}

// The host's colour: red, green and blue bytes, and a top byte of transparency (0 is opaque).
id ColorValue(REALobject v) {
  uint32_t c = GetVariantUInt32(v);
  // 0x40FF8000 gives red 1.0, green 128/255 (about 0.502), blue 0 and alpha 1 - 64/255 (about
  // 0.749). The top byte is inverted because the host counts transparency and NSColor opacity.
  const double components[4] = {
      ((c >> 16) & 255) / 255.0,
      ((c >> 8) & 255) / 255.0,
      (c & 255) / 255.0,
      1.0 - (c >> 24) / 255.0,
  };
  id space = zvk::msg<id>(objc_getClass("NSColorSpace"), Sel("genericRGBColorSpace"));
  return zvk::msg<id>(objc_getClass("NSColor"), Sel("colorWithColorSpace:components:count:"), space,
                      static_cast<const double *>(components), NSInteger{4});
}

// The Variant holds a pointer the caller vouches for as a Cocoa object or nil.
id PointerValue(REALobject v) {
  void *pointer = nullptr;
  host::REALGetPropValuePtr(v, "PtrValue", &pointer);
  id object = static_cast<id>(pointer);
  // Retain followed by autorelease keeps the object alive until the pool drains, even if its other
  // owners let go sooner, and leaves its count balanced. A nil pointer goes through both messages
  // unchanged.
  zvk::msg<id>(object, Sel("retain"));
  return Autoreleased(object);
}

// ---------------------------------------------------------------------------------------------
// Typed arrays: each element read with the element read of its type (arrays.h), converted and
// appended. An element converting to nil is left out.

template <auto &Read, class T, class Made = T>
id NumberElement(Maker maker, REALarray array, RBInteger index) {
  // Made is the type the NSNumber selector expects; for Int32 elements the cast widens int32_t to
  // long and keeps the sign.
  return Number<Made>(maker, static_cast<Made>(Read(array, index)));
}
id Int32Element(REALarray a, RBInteger i) {
  return NumberElement<ArrayElementInt32, int32_t, long>(Maker::Long, a, i);
}
id Int64Element(REALarray a, RBInteger i) {
  return NumberElement<ArrayElementInt64, int64_t, long long>(Maker::LongLong, a, i);
}
id SingleElement(REALarray a, RBInteger i) {
  return NumberElement<ArrayElementSingle, float>(Maker::Float, a, i);
}
id DoubleElement(REALarray a, RBInteger i) {
  return NumberElement<ArrayElementDouble, double>(Maker::Double, a, i);
}
id BooleanElement(REALarray a, RBInteger i) {
  return Number<BOOL>(Maker::Bool, ArrayElementBoolean(a, i) != 0 ? YES : NO);
}
id StringElement(REALarray a, RBInteger i) {
  // StringOf releases the element and never returns nil, so a string array keeps its count: a nil
  // among three elements becomes an empty string. In an object array the same nil is dropped and
  // two objects remain.
  return StringOf(ArrayElementString(a, i));
}
// A held element converted with convert, then released.
template <id (*Convert)(REALobject)>
id ObjectElement(REALarray a, RBInteger i) {
  REALobject element = ArrayElementObject(a, i);
  if (!element) return nil;
  rbFreeLater release(&element, nullptr);
  return Convert(element);
}

id ConvertArray(REALarray array, id (*element)(REALarray, RBInteger)) {
  id result = zvk::msg<id>(objc_getClass("NSMutableArray"), Sel("array"));
  // An array that holds itself, met again among its elements, is this result.
  ContainerInConversion running(array, result);
  // The bound is the last index, not a count; one below 0 skips the loop and gives an empty array.
  // Since nil results are skipped, positions in the result can be lower than the host's indexes.
  RBInteger upperBound = ArrayUBound(array);
  static SEL addObject = Sel("addObject:");
  for (RBInteger i = 0; i <= upperBound; ++i)
    if (id converted = element(array, i)) zvk::msg<void>(result, addObject, converted);
  return result;
}

template <id (*Element)(REALarray, RBInteger)>
id ArrayValue(REALobject v) {
  // Must come before ConvertArray. For an array a holding 1 and a itself, the second element
  // arrives here again, gets the half-built result and is appended to it; without this check the
  // recursion would not end.
  if (void *building = ContainerInConversion::TargetOf(v)) return static_cast<id>(building);
  return ConvertArray(static_cast<REALarray>(v), Element);
}

// ---------------------------------------------------------------------------------------------
// The type-code table, after the refinement.

struct VariantRow {
  // The code as GetVariantType returns it, with the unsigned kinds already split off.
  RBInteger code;
  id (*convert)(REALobject);
};

// Searched from the top, first match wins, so a code should appear once. An array's code is its
// element's code plus kVariantArrayFlag, and each array row names the element converter to use. A
// code without a row converts to nil.
const VariantRow kVariantRows[] = {
    {2, &Int32Value},
    {kVariantTypeUInt32, &UInt32Value},
    {3, &Int64Value},
    {kVariantTypeUInt64, &UInt64Value},
    {4, &SingleValue},
    {5, &DoubleValue},
    {6, &DoubleValue},
    {7, &DateValue},
    {8, &StringValue},
    {18, &StringValue},
    {19, &StringValue},
    {20, &StringValue},
    {21, &StringValue},
    {23, &StringValue},
    {37, &StringValue},
    {9, &ObjectValue},
    {11, &BooleanValue},
    {16, &ColorValue},
    {26, &PointerValue},
    {38, &DateTimeValue},
    {kVariantArrayFlag + 2, &ArrayValue<Int32Element>},
    {kVariantArrayFlag + 3, &ArrayValue<Int64Element>},
    {kVariantArrayFlag + 4, &ArrayValue<SingleElement>},
    {kVariantArrayFlag + 5, &ArrayValue<DoubleElement>},
    {kVariantArrayFlag + 7, &ArrayValue<ObjectElement<NewNSDate>>},
    {kVariantArrayFlag + 8, &ArrayValue<StringElement>},
    {kVariantArrayFlag + 9, &ArrayValue<ObjectElement<GetVariantAsNSObject>>},
    {kVariantArrayFlag + 11, &ArrayValue<BooleanElement>},
    {kVariantArrayFlag + 38, &ArrayValue<ObjectElement<NewNSDateFromDateTime>>},
};

}  // namespace

RBInteger GetVariantTypeInternal(REALobject value) {
  using VarTypeFn = RBInteger (*)(REALobject);
  static VarTypeFn varType = nullptr;  // looked up again while the host has none
  if (!varType)
    varType =
        reinterpret_cast<VarTypeFn>(host::REALLoadFrameworkMethod(nullptr, kVarTypeDeclaration));
  if (varType) return varType(value);
  // Stays 0 if the property cannot be read; no row has code 0, so such a Variant converts to nil.
  RBInteger type = 0;
  host::REALGetPropValueInteger(value, "Type", &type);
  return type;
}

RBInteger GetVariantType(REALobject value) {
  RBInteger type = GetVariantTypeInternal(value);
  // Without this step an unsigned value such as 3000000000 would go to the signed 32-bit reader,
  // whose range ends at 2147483647. The class is checked only after the code matches.
  if (type == 2 && cVariantUInt32.IsInstance(value)) return kVariantTypeUInt32;
  if (type == 3 && cVariantUInt64.IsInstance(value)) return kVariantTypeUInt64;
  return type;
}

id GetVariantAsNSObject(REALobject value) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "GetVariantAsNSObject", value);
  // Has to precede the type lookup, which passes the value to the host.
  if (!value) return nil;
  RBInteger type = GetVariantType(value);
  for (const VariantRow &row : kVariantRows)
    if (row.code == type) return row.convert(value);
  return nil;
}

// The eight readers: name, value type, reader entry, typed property getter, property.
#define QUILL_VARIANT_READERS(X)                                                        \
  X(String, REALstring, REALGetVariantString, REALGetPropValueString, "StringValue")    \
  X(Double, double, REALGetVariantDouble, REALGetPropValueDouble, "DoubleValue")        \
  X(Single, float, REALGetVariantSingle, REALGetPropValueSingle, "SingleValue")         \
  X(Boolean, RBBoolean, REALGetVariantBoolean, REALGetPropValueBoolean, "BooleanValue") \
  X(Int32, int32_t, REALGetVariantInt32, REALGetPropValueInt32, "Int32Value")           \
  X(Int64, int64_t, REALGetVariantInt64, REALGetPropValueInt64, "LongValue")            \
  X(UInt32, uint32_t, REALGetVariantUInt32, REALGetPropValueUInt32, "UInt32Value")      \
  X(UInt64, uint64_t, REALGetVariantUInt64, REALGetPropValueUInt64, "UInt64Value")

// Makes one public reader per table row. The Int64 row, for example, becomes GetVariantInt64,
// which returns an int64_t from REALGetVariantInt64 or else from the property "LongValue". Type,
// entry and getter in a row must agree, since ReadVariant passes the getter a pointer to that
// type.
#define QUILL_VARIANT_READER(name, type, entry, getter, property)     \
  type GetVariant##name(REALobject v) {                               \
    return ReadVariant<type, host::entry, host::getter>(v, property); \
  }
QUILL_VARIANT_READERS(QUILL_VARIANT_READER)
#undef QUILL_VARIANT_READER
