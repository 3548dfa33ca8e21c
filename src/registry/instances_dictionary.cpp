// instances_dictionary.cpp: the registry's dictionary and its identity callbacks.
//
// Keys are Cocoa object addresses, values host wrapper addresses. The callbacks make the
// dictionary own nothing and look at nothing but the address: a lookup hashes the key's address
// and compares addresses, sends no message to the key and costs one probe, whatever the object.
#include <cstdint>

#include "registry/services.h"

namespace {

// The dictionary made by this part's implementation of GetInstancesDictionaryZVK; it answers for
// the whole process when this part's category was the first one added.
CFMutableDictionaryRef ginstances = nullptr;

const void *MyCFDictionaryRetainCallBack(CFAllocatorRef, const void *value) {
  return value;  // the wrapper holds the Cocoa object; the registry holds nothing
}

void MyCFDictionaryReleaseCallBack(CFAllocatorRef, const void *) {}

CFStringRef MyCFDictionaryCopyDescriptionCallBack(const void *) {
  return CFSTR("object");
}

Boolean MyCFDictionaryEqualCallBack(const void *value1, const void *value2) {
  return value1 == value2;
}

CFHashCode MyCFDictionaryHashCallBack(const void *value) {
  return reinterpret_cast<uintptr_t>(value);
}

const CFDictionaryKeyCallBacks KeyCallbacks = {
    0,
    MyCFDictionaryRetainCallBack,
    MyCFDictionaryReleaseCallBack,
    MyCFDictionaryCopyDescriptionCallBack,
    MyCFDictionaryEqualCallBack,
    MyCFDictionaryHashCallBack,
};

const CFDictionaryValueCallBacks valueCallBacks = {
    0,
    MyCFDictionaryRetainCallBack,
    MyCFDictionaryReleaseCallBack,
    MyCFDictionaryCopyDescriptionCallBack,
    MyCFDictionaryEqualCallBack,
};

}  // namespace

CFMutableDictionaryRef GetInstancesDictionaryZVK(id, SEL) {
  if (!ginstances)
    ginstances =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 1024, &KeyCallbacks, &valueCallBacks);
  return ginstances;
}
