// numbers.h: Cocoa numbers to host Variants.
//
// The Variant's type follows the C type the number was made from (its objCType), so integers keep
// their signedness and width, floats stay single precision and "c" numbers (BOOL) arrive as host
// Booleans. Codes outside the table ("l", "B", structure codes, ...) are read as doubles.
//
// No guarded region of its own: callers run it inside theirs. Stateless; any thread the host
// calls from.
#ifndef QUILL_BRIDGE_NUMBERS_H
#define QUILL_BRIDGE_NUMBERS_H

#include "cocoa/objc.h"
#include "rb_abi.h"

// NSNumberToVariant: a new host Variant holding the number's value, owned by the caller (one
// reference). Nil for nil and when the host lacks the Variant maker the type needs.
REALobject NSNumberToVariant(id number);

#endif  // QUILL_BRIDGE_NUMBERS_H
