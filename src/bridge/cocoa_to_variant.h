// cocoa_to_variant.h: any Cocoa object to the host value that stands for it.
//
// NewVariantFromNSObject is the one way a Cocoa value reaches host code, from this library and,
// through +[NSDictionary(VariantZVK) ZVK_NewVariantFromNSObject:], from every other part of the
// family. Its order of tests is fixed and the first that matches decides:
//   nil and NSNull -> nil; a registered wrapper -> itself; NSURL -> FolderItem or String;
//   NSString -> String; NSData -> MemoryBlock; NSArray, NSSet -> object array; the two CF
//   Booleans -> Boolean; NSNumber -> the number's host type; NSDate -> Date; NSDictionary ->
//   Dictionary; the class chain -> the wrapper factories; ZVKREALobjectWrapper -> the host
//   object it carries; NSValue of a geometry record -> the value classes; the generic factory;
//   Core Foundation objects -> Core Foundation wrappers; else nil.
// Since class tests use isKindOfClass:, a class's place in the chain decides which wrapper its
// subclasses get (an NSSecureTextField becomes an NSTextFieldZVK).
//
// Owner: the result is owned by the caller (one host reference); Strings and Booleans come boxed
// in Variants. Cocoa exceptions propagate to the caller's guarded region, except those of the
// Core Foundation detection, which are logged and give nil.
// Threads: the host's calling thread; the cached class lookups are set without a lock.
#ifndef QUILL_BRIDGE_COCOA_TO_VARIANT_H
#define QUILL_BRIDGE_COCOA_TO_VARIANT_H

#include "cocoa/objc.h"
#include "rb_abi.h"

REALobject NewVariantFromNSObject(id object);

#endif  // QUILL_BRIDGE_COCOA_TO_VARIANT_H
