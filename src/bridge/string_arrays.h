// string_arrays.h: arrays of strings between the host and Cocoa.
//
// Each string goes through the string converters (strings.h); each element of a host array is
// read with the element read (arrays.h), so once the array self-test has passed the elements come
// straight from the host array's storage.
//
// Neither function has a guarded region of its own: a Cocoa exception (addObject:,
// objectEnumerator, a non-string element) reaches the caller's. Threads: the calling thread.
#ifndef QUILL_BRIDGE_STRING_ARRAYS_H
#define QUILL_BRIDGE_STRING_ARRAYS_H

#include "cocoa/objc.h"
#include "rb_abi.h"

// A host string array as an NSMutableArray of NSString, autoreleased (the caller owns nothing);
// nil when no array can be made. Empty (nil) elements are left out, so the result can hold fewer
// strings than the host array. An index the array no longer has raises the out-of-bounds host
// exception and the next index follows.
id CreateNSStringArray(REALarray array);

// Inserts the strings of an NSArray (any collection answering objectEnumerator) into an empty
// host string array, element i at index i, each through CFString2RBString (the empty string as
// nil). Does nothing for a nil array or collection, or a host that gives no insert procedure.
void FillStringArray(REALarray array, id strings);

#endif  // QUILL_BRIDGE_STRING_ARRAYS_H
