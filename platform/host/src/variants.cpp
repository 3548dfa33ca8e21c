// variants.cpp: the host's boxed Variants: one typed value in a host object.
//
// A Variant that holds an object is that object, and one that holds nothing is nil; only the
// plain values are boxed. Every kind of box is a class of its own under the common host class
// "Variant", so a box's type code follows from its class ("_VariantUInt32" answers 2, as an
// Int32 box does, and the plugin tells the two apart by the class). The base level's data (16
// bytes) holds the value: a held host string at 0 (String and Text boxes), the number's bits at
// 8 (a Currency as its value times 10,000, a Color as its 32 bits, a Ptr as its address).
//
// Objects answer codes of their own through VarType: a Date 7, a DateTime 38, a host array 4096
// plus the code of its elements, any other object 9.
//
// The readers convert between kinds as the host language's Variant does: numbers to each other
// (a Double to an integer by truncation toward zero, wrapping to the width), numbers and
// Booleans to text, text to numbers by its leading number ("12abc" is 12, "abc" is 0), text to
// Boolean by the word "True" (compared without regard to case), numbers to Boolean by non-zero.
// A nil Variant or an object that is no box reads as 0, false or nil.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "string_text.h"
#include "xhost/variant.h"

namespace xhost::detail {

namespace {

enum class Kind : uint8_t {
  String,
  Text,
  Boolean,
  Integer,
  Int32,
  UInt32,
  UInt64,
  Single,
  Double,
  Currency,
  Color,
  Ptr,
};

struct KindRow {
  Kind kind;
  const char *className;
  int64_t typeCode;
};
const KindRow kKinds[] = {
    {Kind::String, "_VariantString", kVariantTypeString},
    {Kind::Text, "_VariantText", kVariantTypeText},
    {Kind::Boolean, "_VariantBoolean", kVariantTypeBoolean},
    {Kind::Integer, "_VariantInt64", kVariantTypeInt64},
    {Kind::Int32, "_VariantInt32", kVariantTypeInt32},
    {Kind::UInt32, "_VariantUInt32", kVariantTypeInt32},
    {Kind::UInt64, "_VariantUInt64", kVariantTypeInt64},
    {Kind::Single, "_VariantSingle", kVariantTypeSingle},
    {Kind::Double, "_VariantDouble", kVariantTypeDouble},
    {Kind::Currency, "_VariantCurrency", kVariantTypeCurrency},
    {Kind::Color, "_VariantColor", kVariantTypeColor},
    {Kind::Ptr, "_VariantPtr", kVariantTypePtr},
};
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

constexpr int64_t kStringSlot = 0;
constexpr int64_t kNumberSlot = 8;
constexpr int64_t kVariantDataSize = 16;

HostClass *gVariant = nullptr;
HostClass *gKindClasses[kKindCount] = {};

char *dataOf(REALobject o) {
  return bytesOf(o) + kREALobjectDataOffset;
}
template <class T>
T load(REALobject o, int64_t slot) {
  T v;
  std::memcpy(&v, dataOf(o) + slot, sizeof v);
  return v;
}
template <class T>
void store(REALobject o, int64_t slot, T v) {
  std::memcpy(dataOf(o) + slot, &v, sizeof v);
}

// The kind of a live box; nullptr-like (false) for nil and for objects that are no box. Under
// the state lock.
bool kindOf(REALobject o, const char *what, Kind *kind) {
  if (!o) return false;
  ObjRec &r = liveRecord(o, what);
  for (size_t i = 0; i < kKindCount; ++i)
    if (gKindClasses[i] && r.cls->isKindOf(gKindClasses[i])) {
      *kind = kKinds[i].kind;
      return true;
    }
  return false;
}

// The value of a box, read once under the lock: the number widened, the string held.
struct Value {
  Kind kind = Kind::Integer;
  bool present = false;  // false: nil or no box
  int64_t i = 0;         // Boolean, Integer, Int32, UInt32, Color; Currency times 10,000
  uint64_t u = 0;        // UInt64, Ptr
  double d = 0;          // Single, Double
  std::string text;      // String: the host string's bytes
  uint32_t encoding = kEncodingUTF8;
  REALstring string = nullptr;  // String: the held string itself (not locked here)
};

Value valueOf(REALobject o, const char *what) {
  Value v;
  State &s = state();
  std::lock_guard guard(s.lock);
  if (!kindOf(o, what, &v.kind)) return v;
  v.present = true;
  switch (v.kind) {
    case Kind::String:
    case Kind::Text:
      v.string = load<REALstring>(o, kStringSlot);
      if (v.string) {
        StrRec &r = liveString(v.string, what);
        v.text = r.bytes;
        v.encoding = r.encoding;
      }
      break;
    case Kind::Boolean:
      v.i = load<uint8_t>(o, kNumberSlot) ? 1 : 0;
      break;
    case Kind::Integer:
    case Kind::Currency:
      v.i = load<int64_t>(o, kNumberSlot);
      break;
    case Kind::Int32:
      v.i = load<int32_t>(o, kNumberSlot);
      break;
    case Kind::UInt32:
    case Kind::Color:
      v.i = load<uint32_t>(o, kNumberSlot);
      break;
    case Kind::UInt64:
    case Kind::Ptr:
      v.u = load<uint64_t>(o, kNumberSlot);
      break;
    case Kind::Single:
      v.d = load<float>(o, kNumberSlot);
      break;
    case Kind::Double:
      v.d = load<double>(o, kNumberSlot);
      break;
  }
  return v;
}

// The leading number of a text, as the host language's Val reads it.
double leadingNumber(const std::string &text) {
  const char *p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  return std::strtod(p, nullptr);
}

// A double to a signed integer of 64 bits: truncation toward zero; NaN is 0 and values out of
// range saturate, where a plain cast would be undefined.
int64_t truncated(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}
uint64_t truncatedUnsigned(double d) {
  if (std::isnan(d) || d <= -1.0) return static_cast<uint64_t>(truncated(d));
  if (d >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(d);
}

constexpr double kCurrencyScale = 10000.0;

int64_t asInt64(const Value &v) {
  switch (v.kind) {
    case Kind::String:
    case Kind::Text:
      return truncated(leadingNumber(v.text));
    case Kind::UInt64:
    case Kind::Ptr:
      return static_cast<int64_t>(v.u);
    case Kind::Currency:
      return v.i / 10000;
    case Kind::Single:
    case Kind::Double:
      return truncated(v.d);
    default:
      return v.i;
  }
}
uint64_t asUInt64(const Value &v) {
  switch (v.kind) {
    case Kind::String:
    case Kind::Text:
      return truncatedUnsigned(leadingNumber(v.text));
    case Kind::UInt64:
    case Kind::Ptr:
      return v.u;
    case Kind::Currency:
      return static_cast<uint64_t>(v.i / 10000);
    case Kind::Single:
    case Kind::Double:
      return truncatedUnsigned(v.d);
    default:
      return static_cast<uint64_t>(v.i);
  }
}
double asDouble(const Value &v) {
  switch (v.kind) {
    case Kind::String:
    case Kind::Text:
      return leadingNumber(v.text);
    case Kind::UInt64:
    case Kind::Ptr:
      return static_cast<double>(v.u);
    case Kind::Currency:
      return static_cast<double>(v.i) / kCurrencyScale;
    case Kind::Single:
    case Kind::Double:
      return v.d;
    default:
      return static_cast<double>(v.i);
  }
}
bool asBoolean(const Value &v) {
  switch (v.kind) {
    case Kind::String:
    case Kind::Text:
      return equalsNoCase(v.text, "True");
    case Kind::UInt64:
    case Kind::Ptr:
      return v.u != 0;
    case Kind::Single:
    case Kind::Double:
      return v.d != 0;
    default:
      return v.i != 0;
  }
}

// The shortest text that reads back as the same number.
std::string textOfDouble(double d, bool single) {
  char buf[64];
  std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                                  : std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// A Currency's text: its digits with the four decimals, trailing zeros (and a bare point) dropped.
std::string textOfCurrency(int64_t scaled) {
  uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string text = std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return scaled < 0 ? "-" + text : text;
}

// A Color's text as the host language writes it: &h, then alpha, red, green and blue in hex.
std::string textOfColor(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&h%08X", c);
  return buf;
}

REALobject makeBox(Kind kind) {
  State &s = state();
  HostClass *cls = nullptr;
  {
    std::lock_guard guard(s.lock);
    for (size_t i = 0; i < kKindCount; ++i)
      if (kKinds[i].kind == kind) cls = gKindClasses[i];
  }
  return newInstance(s, cls);
}

template <class T>
REALobject makeNumberBox(Kind kind, T value) {
  REALobject o = makeBox(kind);
  State &s = state();
  std::lock_guard guard(s.lock);
  store<T>(o, kNumberSlot, value);
  return o;
}

void finalizeVariant(REALobject o) {
  REALstring held = load<REALstring>(o, kStringSlot);
  store<REALstring>(o, kStringSlot, nullptr);
  if (held) unlockString(held);
}

void valuesOfVariant(REALobject o, std::vector<REALobject> &, std::vector<REALstring> &strings) {
  if (REALstring held = load<REALstring>(o, kStringSlot)) strings.push_back(held);
}

// The properties the plugin falls back to when a host lacks the reader entries.
RBInteger typeProperty(REALobject o, intptr_t) {
  return variantTypeCode(o);
}
REALstring stringValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantString(o);
}
double doubleValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantDouble(o);
}
float singleValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantSingle(o);
}
RBBoolean booleanValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantBoolean(o);
}
int32_t int32ValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantInt32(o);
}
int64_t longValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantInt64(o);
}
uint32_t uint32ValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantUInt32(o);
}
uint64_t uint64ValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantUInt64(o);
}
void *ptrValueProperty(REALobject o, intptr_t) {
  return reinterpret_cast<void *>(static_cast<uintptr_t>(impl_REALGetVariantUInt64(o)));
}
uint32_t colorValueProperty(REALobject o, intptr_t) {
  return impl_REALGetVariantUInt32(o);
}

REALproperty readOnlyProperty(const char *name, const char *type, void *getter) {
  REALproperty p{};
  p.name = name;
  p.type = type;
  p.getter = getter;
  return p;
}

}  // namespace

int64_t variantTypeCode(REALobject o) {
  if (!o) return kVariantTypeNil;
  State &s = state();
  std::lock_guard guard(s.lock);
  Kind kind;
  if (!kindOf(o, "the Variant type", &kind)) {
    HostClass *cls = recordOf(o).cls;  // kindOf found it live
    if (int64_t code = dateTypeCode(cls)) return code;
    if (int64_t code = arrayTypeCode(o, cls)) return code;
    return kVariantTypeObject;
  }
  for (const KindRow &row : kKinds)
    if (row.kind == kind) return row.typeCode;
  return kVariantTypeObject;
}

void installVariantClasses(State &s) {
  auto base = std::make_unique<HostClass>();
  base->name = "Variant";
  base->kind = ClassKind::Builtin;
  base->ownDataSize = kVariantDataSize;
  base->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
  base->finalize = &finalizeVariant;
  base->heldValues = &valuesOfVariant;
  base->builtinProperties = {
      readOnlyProperty("Type", "Integer", reinterpret_cast<void *>(&typeProperty)),
      readOnlyProperty("StringValue", "String", reinterpret_cast<void *>(&stringValueProperty)),
      readOnlyProperty("DoubleValue", "Double", reinterpret_cast<void *>(&doubleValueProperty)),
      readOnlyProperty("SingleValue", "Single", reinterpret_cast<void *>(&singleValueProperty)),
      readOnlyProperty("BooleanValue", "Boolean", reinterpret_cast<void *>(&booleanValueProperty)),
      readOnlyProperty("Int32Value", "Int32", reinterpret_cast<void *>(&int32ValueProperty)),
      readOnlyProperty("LongValue", "Int64", reinterpret_cast<void *>(&longValueProperty)),
      readOnlyProperty("UInt32Value", "UInt32", reinterpret_cast<void *>(&uint32ValueProperty)),
      readOnlyProperty("UInt64Value", "UInt64", reinterpret_cast<void *>(&uint64ValueProperty)),
      readOnlyProperty("PtrValue", "Ptr", reinterpret_cast<void *>(&ptrValueProperty)),
      readOnlyProperty("ColorValue", "Color", reinterpret_cast<void *>(&colorValueProperty)),
  };
  gVariant = base.get();
  s.byName.emplace(lowerCase(base->name), base.get());
  s.classes.push_back(std::move(base));
  for (size_t i = 0; i < kKindCount; ++i) {
    auto cls = std::make_unique<HostClass>();
    cls->name = kKinds[i].className;
    cls->superName = gVariant->name;
    cls->super = gVariant;
    cls->kind = ClassKind::Builtin;
    cls->dataOffset = gVariant->instanceSize();
    gKindClasses[i] = cls.get();
    s.byName.emplace(lowerCase(cls->name), cls.get());
    s.classes.push_back(std::move(cls));
  }
}

// ---------------------------------------------------------------------------------------------
// Makers: a new box with one reference for the caller. A String box holds its own reference on
// the string; the empty text (nil, or a string of no characters) is boxed as the host's empty
// string, nil, so that it reads back as nil.

static REALobject makeTextBox(Kind kind, REALstring value, const char *what) {
  REALobject o = makeBox(kind);
  State &s = state();
  std::lock_guard guard(s.lock);
  if (isEmptyText(value, what)) value = nullptr;
  if (value) lockString(value);
  store<REALstring>(o, kStringSlot, value);
  return o;
}

REALobject impl_REALNewVariantString(REALstring value) {
  return makeTextBox(Kind::String, value, "StringToVariant");
}
REALobject impl_REALNewVariantInteger(RBInteger value) {
  return makeNumberBox<int64_t>(Kind::Integer, value);
}
REALobject impl_REALNewVariantDouble(double value) {
  return makeNumberBox<double>(Kind::Double, value);
}
REALobject impl_REALNewVariantSingle(float value) {
  return makeNumberBox<float>(Kind::Single, value);
}
REALobject impl_REALNewVariantBoolean(RBBoolean value) {
  return makeNumberBox<uint8_t>(Kind::Boolean, value ? 1 : 0);
}
REALobject impl_REALNewVariantUInt32(uint32_t value) {
  return makeNumberBox<uint32_t>(Kind::UInt32, value);
}
REALobject impl_REALNewVariantUInt64(uint64_t value) {
  return makeNumberBox<uint64_t>(Kind::UInt64, value);
}

// ---------------------------------------------------------------------------------------------
// Readers. The String reader hands the caller one reference: the box's own string locked once
// more, or a new string for the text of a number (nil for nil, an empty String box and objects
// that are no box).

REALstring impl_REALGetVariantString(REALobject o) {
  Value v = valueOf(o, "VariantToString");
  if (!v.present) return nullptr;
  std::string text;
  switch (v.kind) {
    case Kind::String:
    case Kind::Text:
      if (v.string) lockString(v.string);
      return v.string;
    case Kind::Boolean:
      text = v.i ? "True" : "False";
      break;
    case Kind::UInt64:
    case Kind::Ptr:
      text = std::to_string(v.u);
      break;
    case Kind::Currency:
      text = textOfCurrency(v.i);
      break;
    case Kind::Color:
      text = textOfColor(static_cast<uint32_t>(v.i));
      break;
    case Kind::Single:
    case Kind::Double:
      text = textOfDouble(v.d, v.kind == Kind::Single);
      break;
    default:
      text = std::to_string(v.i);
  }
  return textString(text.data(), text.size(), kEncodingUTF8);
}
double impl_REALGetVariantDouble(REALobject o) {
  Value v = valueOf(o, "VariantToDouble");
  return v.present ? asDouble(v) : 0.0;
}
float impl_REALGetVariantSingle(REALobject o) {
  Value v = valueOf(o, "VariantToSingle");
  return v.present ? static_cast<float>(asDouble(v)) : 0.0f;
}
RBBoolean impl_REALGetVariantBoolean(REALobject o) {
  Value v = valueOf(o, "VariantToBoolean");
  return v.present && asBoolean(v) ? 1 : 0;
}
int32_t impl_REALGetVariantInt32(REALobject o) {
  Value v = valueOf(o, "VariantToInt32");
  return v.present ? static_cast<int32_t>(asInt64(v)) : 0;
}
int64_t impl_REALGetVariantInt64(REALobject o) {
  Value v = valueOf(o, "VariantToInt64");
  return v.present ? asInt64(v) : 0;
}
uint32_t impl_REALGetVariantUInt32(REALobject o) {
  Value v = valueOf(o, "VariantToUInt32");
  return v.present ? static_cast<uint32_t>(asUInt64(v)) : 0;
}
uint64_t impl_REALGetVariantUInt64(REALobject o) {
  Value v = valueOf(o, "VariantToUInt64");
  return v.present ? asUInt64(v) : 0;
}

}  // namespace xhost::detail

namespace xhost {

Object newVariant(const String &value) {
  return Object::adopt(detail::impl_REALNewVariantString(value.get()));
}
Object newVariantInteger(int64_t value) {
  return Object::adopt(detail::impl_REALNewVariantInteger(value));
}
Object newVariantDouble(double value) {
  return Object::adopt(detail::impl_REALNewVariantDouble(value));
}
Object newVariantSingle(float value) {
  return Object::adopt(detail::impl_REALNewVariantSingle(value));
}
Object newVariantBoolean(bool value) {
  return Object::adopt(detail::impl_REALNewVariantBoolean(value ? 1 : 0));
}
Object newVariantUInt32(uint32_t value) {
  return Object::adopt(detail::impl_REALNewVariantUInt32(value));
}
Object newVariantUInt64(uint64_t value) {
  return Object::adopt(detail::impl_REALNewVariantUInt64(value));
}
Object newVariantInt32(int32_t value) {
  return Object::adopt(detail::makeNumberBox<int32_t>(detail::Kind::Int32, value));
}
Object newVariantCurrency(int64_t tenThousandths) {
  return Object::adopt(detail::makeNumberBox<int64_t>(detail::Kind::Currency, tenThousandths));
}
Object newVariantColor(uint32_t value) {
  return Object::adopt(detail::makeNumberBox<uint32_t>(detail::Kind::Color, value));
}
Object newVariantPtr(const void *value) {
  return Object::adopt(detail::makeNumberBox<uint64_t>(
      detail::Kind::Ptr, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value))));
}
Object newVariantText(const String &value) {
  return Object::adopt(detail::makeTextBox(detail::Kind::Text, value.get(), "a Text Variant"));
}

int64_t variantType(const Object &value) {
  return detail::variantTypeCode(value.get());
}

std::string variantText(const Object &value) {
  return String::adopt(detail::impl_REALGetVariantString(value.get())).text().value_or("");
}

}  // namespace xhost
