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

// Type codes, as the property "Type" answers them. Unsigned boxes answer the code of their
// signed width; their class tells them apart.
inline constexpr int64_t kVariantTypeNil = 0;
inline constexpr int64_t kVariantTypeInt32 = 2;
inline constexpr int64_t kVariantTypeInt64 = 3;
inline constexpr int64_t kVariantTypeSingle = 4;
inline constexpr int64_t kVariantTypeDouble = 5;
inline constexpr int64_t kVariantTypeString = 8;
inline constexpr int64_t kVariantTypeObject = 9;
inline constexpr int64_t kVariantTypeBoolean = 11;

// New boxes; the handle holds the one reference. A String box holds its own reference on the
// string (nil is boxed as the empty string).
Object newVariant(const String &value);
Object newVariantInteger(int64_t value);
Object newVariantDouble(double value);
Object newVariantSingle(float value);
Object newVariantBoolean(bool value);
Object newVariantUInt32(uint32_t value);
Object newVariantUInt64(uint64_t value);

// The type code of a value: 0 for nil, 9 for an object that is no box.
int64_t variantType(const Object &value);
// The value as text (UTF-8), as "VariantToString" gives it; "" for nil and objects.
std::string variantText(const Object &value);

}  // namespace xhost

#endif  // XHOST_VARIANT_H
