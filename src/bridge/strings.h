// strings.h: host strings built from bytes.
#ifndef QUILL_BRIDGE_STRINGS_H
#define QUILL_BRIDGE_STRINGS_H

#include <cstddef>
#include <cstdint>

#include "rb_abi.h"

// Builds a new host string (owned by the caller) from length bytes in the Core Foundation
// encoding `encoding`; nil for null data, no bytes, a count the host cannot take (2^31 or more)
// or a host that cannot build strings. Carries its own guard against language-level exceptions.
REALstring REALBuildUnicodeString(const char *data, size_t length, uint32_t encoding);

#endif  // QUILL_BRIDGE_STRINGS_H
