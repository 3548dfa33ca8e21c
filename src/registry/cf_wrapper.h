// cf_wrapper.h: the layout the Core Foundation wrapper classes of the family share.
//
// A Core Foundation wrapper's instance data (byte 48) holds pointer-sized fields: the handle
// (the CF object, held with one CFRetain) first, a second field the factories leave alone, and
// in the third the marker, which every CF wrapper class writes into each new object when it is
// created. A factory stores a handle only into an object that carries the marker: that proves
// the object has this layout. Every part of the family uses this one value.
#ifndef QUILL_REGISTRY_CF_WRAPPER_H
#define QUILL_REGISTRY_CF_WRAPPER_H

#include <cstddef>
#include <cstdint>

#include "rb_abi.h"

inline constexpr uint64_t kCFWrapperMarker = 0x5A564B43464F424AULL;  // "ZVKCFOBJ"

inline constexpr size_t kCFWrapperHandleOffset = kREALobjectDataOffset;          // field 0
inline constexpr size_t kCFWrapperMarkerOffset = kREALobjectDataOffset + 2 * 8;  // field 2

#endif  // QUILL_REGISTRY_CF_WRAPPER_H
