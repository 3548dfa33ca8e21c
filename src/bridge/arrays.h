// arrays.h: the one way the plugin reads an element of a host array, and the one-time
// self-test that decides whether it may read the element storage directly.
//
// An element read checks the index against the array's current upper bound (raising the
// host's out-of-bounds exception when it is past it), then reads the element straight from the
// array's storage once the self-test has shown that the host's array object has the layout the
// read relies on, and otherwise asks the host. Writes and inserts always go through the host.
//
// Threads: no lock. The two flags and the cached host entries are plain process-wide values;
// the first element read runs the self-test on the thread that calls the plugin.
#ifndef QUILL_BRIDGE_ARRAYS_H
#define QUILL_BRIDGE_ARRAYS_H

#include <cstdint>
#include <cstring>

#include "cocoa/objc.h"
#include "plugin/host_api.h"
#include "rb_abi.h"

// The self-test has run (set before it starts, so that it runs once, even when it fails).
extern bool ArrayAccessTested;
// The self-test passed: element reads may use the element storage.
extern bool ArrayAccessSuccess;

// Element-type codes of REALCreateArray used by the plugin.
inline constexpr RBInteger kREALarrayTypeString = 3;
inline constexpr RBInteger kREALarrayTypeObject = 4;
inline constexpr RBInteger kREALarrayTypeInteger = 11;

// The self-test body on a fresh Integer array of upper bound 1234 (or nil): two writes and three
// reads through the host, then the layout of the array object for the running host version.
// Sets ArrayAccessSuccess when every check passes; each failed check is a debug trace.
void TestArray(REALarray array);

// The self-test, once per process: traces "TestArray" with the host version, makes the test
// array, runs TestArray on it and releases it. The first element read runs it.
void RunArrayAccessTest();

// The upper bound of a host array, -1 when empty (and for nil); 0 when the host lacks the
// operation.
RBInteger ArrayUBound(REALarray array);

// The element read. Each answers element `index` of `array`, or zero / nil after an index past
// the upper bound (an out-of-bounds host exception is then pending) or when the host cannot
// answer. Strings and objects are held references that the caller releases (REALUnlockString,
// REALUnlockObject), whichever way they were read.
//
// The host path is the array's read procedure of the element type; for strings and objects the
// caller may ask for the host's direct-read entries instead (REALGetArrayString,
// REALGetArrayObject).
int32_t ArrayElementInt32(REALarray array, RBInteger index);
int64_t ArrayElementInt64(REALarray array, RBInteger index);
RBInteger ArrayElementInteger(REALarray array, RBInteger index);
float ArrayElementSingle(REALarray array, RBInteger index);
double ArrayElementDouble(REALarray array, RBInteger index);
RBBoolean ArrayElementBoolean(REALarray array, RBInteger index);
REALstring ArrayElementString(REALarray array, RBInteger index);
REALobject ArrayElementObject(REALarray array, RBInteger index);
REALstring ArrayElementStringDirectEntry(REALarray array, RBInteger index);
REALobject ArrayElementObjectDirectEntry(REALarray array, RBInteger index);

// ---------------------------------------------------------------------------------------------
// Cocoa collections to host object arrays, each element through NewVariantFromNSObject. No
// guarded region of their own: Cocoa exceptions reach the caller's.

// Inserts the conversion of each object of the collection (anything that answers
// objectEnumerator) at index k, k counting from 0: into an empty array, that appends in
// enumeration order. Elements that convert to nil are inserted as nil. A nil array receives
// nothing.
void FillVariantArray(REALarray array, id collection);

// A new host object array (one reference for the caller) of the converted elements, in the
// array's order or the order of the set's allObjects; an empty array for nil or an empty
// collection; nil when the host cannot make an array.
REALarray NSArrayToVariantArray(id array);
REALarray NSSetToVariantArray(id set);

// ---------------------------------------------------------------------------------------------
// Host object arrays to Cocoa arrays, each element through GetVariantAsNSObject. No guarded
// region of its own: Cocoa exceptions reach the caller's.

// An autoreleased NSMutableArray of the converted elements, in order; elements that are nil or
// convert to nil are left out. Nil for a nil array, and for an empty one when
// returnNilOnZeroCount is set.
id CreateVariantArray(REALarray array, bool returnNilOnZeroCount);

#endif  // QUILL_BRIDGE_ARRAYS_H
