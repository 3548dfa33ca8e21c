// cfdictionary.h: Core Foundation dictionaries under their own C names. A CF dictionary is an
// NSMutableDictionary (toll-free, class __NSCFDictionary); CFRetain and CFRelease count its
// references.
//
// Keys and values are opaque pointers handled only through the callbacks the dictionary was
// made with. A null callback pointer, or a null field in a callback record, means: not
// retained, not released, compared by address, hashed by address. With such callbacks no
// message is ever sent to a key or a value, so any pointer can be a key.
//
// Threads: a mutable dictionary is not locked; one thread at a time may use it.
#ifndef COCOA_CFDICTIONARY_H
#define COCOA_CFDICTIONARY_H

#include "cocoa/corefoundation.h"

extern "C" {

struct __CFDictionary;
using CFDictionaryRef = const __CFDictionary *;
using CFMutableDictionaryRef = __CFDictionary *;

using CFDictionaryRetainCallBack = const void *(*)(CFAllocatorRef allocator, const void *value);
using CFDictionaryReleaseCallBack = void (*)(CFAllocatorRef allocator, const void *value);
using CFDictionaryCopyDescriptionCallBack = CFStringRef (*)(const void *value);
using CFDictionaryEqualCallBack = Boolean (*)(const void *value1, const void *value2);
using CFDictionaryHashCallBack = CFHashCode (*)(const void *value);

// The field order is the platform's: the records are exchanged by address with its callers.
struct CFDictionaryKeyCallBacks {
  CFIndex version;  // 0
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
  CFDictionaryHashCallBack hash;
};
struct CFDictionaryValueCallBacks {
  CFIndex version;  // 0
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
};

// Keys and values that are CF (Cocoa) objects: retained, released, compared with isEqual: and
// hashed with hash.
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFDictionaryGetTypeID(void);

// A new empty dictionary the caller owns (+1). capacity is a hint (0: no limit); the callback
// records are copied. A negative capacity is a fatal error, as on the platform.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks *keyCallBacks,
                                                 const CFDictionaryValueCallBacks *valueCallBacks);
CFIndex CFDictionaryGetCount(CFDictionaryRef dict);
// The value stored under key, borrowed; NULL when there is none.
const void *CFDictionaryGetValue(CFDictionaryRef dict, const void *key);
Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void *key);
// Stores value under key. A new entry retains key and value; an existing entry keeps its key,
// retains the new value and releases the old one.
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void *key, const void *value);
// Fills keys[i] and values[i] with the entries, borrowed, in one order for both; either array
// may be NULL. Each array needs room for CFDictionaryGetCount entries.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void **keys, const void **values);
// Removes the entry of key, releasing its key and value; nothing happens when there is none.
void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void *key);

}  // extern "C"

#endif  // COCOA_CFDICTIONARY_H
