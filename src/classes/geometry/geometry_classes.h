// geometry_classes.h: the five struct-backed value classes, as definition records for the class
// list, and their host class names.
#ifndef QUILL_CLASSES_GEOMETRY_GEOMETRY_CLASSES_H
#define QUILL_CLASSES_GEOMETRY_GEOMETRY_CLASSES_H

#include "rb_abi.h"

// Host class names, as the host knows them.
inline constexpr char kNSPointClassName[] = "NSPointZVK";
inline constexpr char kNSSizeClassName[] = "NSSizeZVK";
inline constexpr char kNSRectClassName[] = "NSRectZVK";
inline constexpr char kNSRangeClassName[] = "NSRangeZVK";
inline constexpr char kNSEdgeInsetsClassName[] = "NSEdgeInsetsZVK";

// Definition records: changed in place by the start-up checks, handed to the host, which writes
// forSystemUse back into them.
extern REALclassDefinition NSPointZVKDefinition;       // NSPoint, 16 bytes
extern REALclassDefinition NSSizeZVKDefinition;        // NSSize, 16 bytes
extern REALclassDefinition NSRectZVKDefinition;        // NSRect, 32 bytes
extern REALclassDefinition NSRangeZVKDefinition;       // NSRange, 16 bytes
extern REALclassDefinition NSEdgeInsetsZVKDefinition;  // NSEdgeInsets, 32 bytes

#endif  // QUILL_CLASSES_GEOMETRY_GEOMETRY_CLASSES_H
