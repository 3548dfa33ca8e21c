// variant.h: the host's Variants, as seen from C++ test code.
//
// A Variant holding an object is the object itself and one holding nothing is nil; the plain
// values are boxed in host objects of the classes under "Variant" ("_VariantString",
// "_VariantInt64", "_VariantUInt32", ...). The plugin makes boxes through "StringToVariant",
// "IntegerToVariant" and the other makers, and reads them through "VariantToString" and the
// other readers, or through the properties "Type", "StringValue", "DoubleValue", ... of a box.
#ifndef XHOST_VARIANT_H
#define XHOST_VARIANT_H

#include <cstdint>
#include <string>

#include "xhost/handles.h"

namespace xhost {

// Type codes, as the property "Type" (boxes) and the global method VarType (any value) answer
// them. Unsigned boxes answer the code of their signed width; their class tells them apart.
// A host array answers kVariantTypeArray plus the code of its elements.
inline constexpr int64_t kVariantTypeNil = 0;
inline constexpr int64_t kVariantTypeInt32 = 2;
inline constexpr int64_t kVariantTypeInt64 = 3;
inline constexpr int64_t kVariantTypeSingle = 4;
inline constexpr int64_t kVariantTypeDouble = 5;
inline constexpr int64_t kVariantTypeCurrency = 6;
inline constexpr int64_t kVariantTypeDate = 7;
inline constexpr int64_t kVariantTypeString = 8;
inline constexpr int64_t kVariantTypeObject = 9;
inline constexpr int64_t kVariantTypeBoolean = 11;
inline constexpr int64_t kVariantTypeColor = 16;
inline constexpr int64_t kVariantTypePtr = 26;
inline constexpr int64_t kVariantTypeText = 37;
inline constexpr int64_t kVariantTypeDateTime = 38;
inline constexpr int64_t kVariantTypeArray = 4096;

// New boxes; the handle holds the one reference. A String box holds its own reference on the
// string (nil is boxed as the empty string).
Object newVariant(const String &value);
Object newVariantInteger(int64_t value);
Object newVariantDouble(double value);
Object newVariantSingle(float value);
Object newVariantBoolean(bool value);
Object newVariantUInt32(uint32_t value);
Object newVariantUInt64(uint64_t value);
// Boxes the plugin never makes but host code hands it: an Int32 ("_VariantInt32"), a Currency
// given in ten-thousandths ("_VariantCurrency": 12.5 is 125000), a Color as its 32 bits (alpha
// in the top byte, 0 opaque), a Ptr, and a Text (held as a host string, as a String box).
Object newVariantInt32(int32_t value);
Object newVariantCurrency(int64_t tenThousandths);
Object newVariantColor(uint32_t value);
Object newVariantPtr(const void *value);
Object newVariantText(const String &value);

// The type code of a value as VarType answers it: 0 for nil, 7 a Date, 38 a DateTime, 4096 + k
// a host array of code-k elements, 9 any other object that is no box.
int64_t variantType(const Object &value);
// The value as text (UTF-8), as "VariantToString" gives it; "" for nil and objects.
std::string variantText(const Object &value);

}  // namespace xhost

#endif  // XHOST_VARIANT_H
