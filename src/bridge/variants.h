// variants.h: host Variants to Cocoa objects.
//
// GetVariantAsNSObject turns one host Variant into the Cocoa object that stands for its value:
// numbers and Booleans become NSNumbers of the matching C type, every string kind an NSString,
// Dates and DateTimes NSDates, a Color an NSColor in the generic RGB space, a typed host array
// an NSMutableArray of converted elements, and an object goes to GetObjectAsNSObject
// (host_objects.h). The Variant's kind is the host's type code, asked of the host's global
// method VarType (or, on a host without it, read from the Variant's "Type" property) and refined
// for the host's unsigned integer classes.
//
// Owner: the result is never the caller's: it is autoreleased, a constant, or what
// GetObjectAsNSObject gives. Nil for nil and for every kind outside the table.
// No guarded region of its own: callers run it inside theirs. No lock: the cached host method,
// class references and reader entries are plain process-wide values written on first use.
#ifndef QUILL_BRIDGE_VARIANTS_H
#define QUILL_BRIDGE_VARIANTS_H

#include <cstdint>

#include "cocoa/objc.h"
#include "rb_abi.h"

// The array flag of host type codes: 4096 + k is an array of elements of code k.
inline constexpr RBInteger kVariantArrayFlag = 4096;

// The codes the refinement gives Variants of the host's unsigned integer classes.
inline constexpr RBInteger kVariantTypeUInt32 = 102;
inline constexpr RBInteger kVariantTypeUInt64 = 103;

id GetVariantAsNSObject(REALobject value);

// The host's type code of the Variant: VarType's answer, else its "Type" property, else 0.
RBInteger GetVariantTypeInternal(REALobject value);
// The same, with codes 2 and 3 turned into 102 and 103 for instances of "_VariantUInt32" and
// "_VariantUInt64".
RBInteger GetVariantType(REALobject value);

// The readers: the host's reader entry when it has one, else the Variant's property of that
// kind ("StringValue", "DoubleValue", ...), else zero (nil for the string). The string is held
// for the caller (REALUnlockString).
REALstring GetVariantString(REALobject value);
double GetVariantDouble(REALobject value);
float GetVariantSingle(REALobject value);
RBBoolean GetVariantBoolean(REALobject value);
int32_t GetVariantInt32(REALobject value);
int64_t GetVariantInt64(REALobject value);
uint32_t GetVariantUInt32(REALobject value);
uint64_t GetVariantUInt64(REALobject value);

#endif  // QUILL_BRIDGE_VARIANTS_H
