// registry.h: the process-wide instance registry and the one-time Cocoa start-up.
//
// A Cocoa object that reaches the host is represented by one wrapper object: a host object whose
// instance data begins with the handle, the Cocoa object, held with one retain. As long as a
// wrapper is alive, the registry maps its Cocoa object to it, so that every later conversion of
// the same object gives the same wrapper. Every plugin part of the family in the process uses one
// registry: each asks the class NSException for it (GetInstancesDictionaryZVK), and the run time
// answers that message with one implementation for the whole process.
//
// The registry is a CF dictionary with identity callbacks: keys are Cocoa object addresses,
// values wrapper addresses; it retains nothing, locks nothing and sends no message to a key.
//
// Threads: no locks. Everything here runs on the thread the host called the plugin on.
#ifndef QUILL_REGISTRY_REGISTRY_H
#define QUILL_REGISTRY_REGISTRY_H

#include "cocoa/cfdictionary.h"
#include "cocoa/objc.h"
#include "rb_abi.h"

// This part's view of the shared registry: null until CocoaInit attached it (or for good, when
// NSException does not answer GetInstancesDictionaryZVK). Every registry step is skipped while
// it is null.
extern CFMutableDictionaryRef instances;
// The one-time flags of CocoaInit.
extern bool CocoaInited;
extern bool ExceptionsInitialized;

// The lazy one-time Cocoa start-up, run by the constructors and shared methods of the library's
// classes before their Cocoa work: attaches this part to the shared registry and asks NSException
// to install the uncaught-exception handler (PrepareNSExceptionZVK). Runs once; a step that found
// nothing is not tried again.
void CocoaInit();

// The wrapper registered for object, with a new host lock the caller owns; nil when there is
// none (or no registry).
REALobject FindInstance(id object);

// Records wrapper as the wrapper of object, replacing an earlier entry for the same object. The
// caller has already stored the retained object as the wrapper's handle.
void RegisterInstance(id object, REALobject wrapper);

// The handle of a wrapper whose instance data begins at byte 48 (no host superclass).
inline id &WrapperHandleOf(REALobject wrapper) {
  return *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(wrapper) +
                                 kREALobjectDataOffset);
}
// For the destructor of a wrapper whose handle lies at byte 48: removes the registry entry of
// its handle if the entry names this wrapper (a newer wrapper of the same object keeps its
// entry), releases the handle and clears it. A nil handle changes nothing. Runs inside the
// destructor's guarded region.
void UnregisterInstance(REALobject wrapper);

// The same for a wrapper whose handle lies at another offset in the object (a class deriving
// from a host class, whose data begins where the host says).
void UnregisterInstanceAt(REALobject wrapper, intptr_t handleOffset);

#endif  // QUILL_REGISTRY_REGISTRY_H
