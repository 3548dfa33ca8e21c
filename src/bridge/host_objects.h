// host_objects.h: host objects to Cocoa objects.
//
// GetObjectAsNSObject finds the Cocoa object that stands for a host object by a fixed chain of
// tests, the first match deciding: a MemoryBlock becomes an NSData copy of its bytes, a
// FolderItem an NSURL, a Dictionary an NSDictionary; a wrapper of one of the family's host
// classes gives back the Cocoa object it wraps (its handle, the first word of its instance
// data); the geometry value classes become NSValues; any other host object travels inside a
// ZVKREALobjectWrapper. Most classes of the chain belong to other parts of the family and are
// known here by name only: a class the process lacks is never matched.
//
// Owner: the result is not the caller's: a handle is returned without retain and lives as long
// as the wrapper holds it; NSData, NSValue and ZVKREALobjectWrapper results are autoreleased.
// Nothing is raised here; Cocoa exceptions reach the caller's guarded region (a MemoryBlock is
// released on the way). No lock: the cached class references are plain process-wide values.
#ifndef QUILL_BRIDGE_HOST_OBJECTS_H
#define QUILL_BRIDGE_HOST_OBJECTS_H

#include "cocoa/objc.h"
#include "plugin/host_api.h"
#include "rb_abi.h"

// The object (never nil) as a Cocoa object; nil when nothing matches and the process has no
// ZVKREALobjectWrapper, and for a MemoryBlock without bytes.
id GetObjectAsNSObject(REALobject object);

// Whether object is an instance of the host class of that name, asked of the host afresh each
// time; false when the host lacks the class or the operations.
bool REALObjectIsA(REALobject object, const char *className);

// A host class reference looked up the first time it is needed and kept whatever the answer,
// so a class missing at that moment is never matched later.
struct CachedClassRef {
  const char *name;
  bool looked = false;
  REALclassRef ref = nullptr;

  bool IsInstance(REALobject object) {
    if (!looked) {
      looked = true;
      ref = host::REALGetClassRef(name);
    }
    return ref && host::REALObjectIsA(object, ref);
  }
};

#endif  // QUILL_BRIDGE_HOST_OBJECTS_H
