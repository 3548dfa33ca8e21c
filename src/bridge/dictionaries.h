// dictionaries.h: Cocoa dictionaries to host Dictionaries and back.
//
// The host Dictionary is reached only through members looked up by declaration, kept in a small
// cache keyed by the dictionary's class (its first two pointer words), so that dictionaries of
// one class share the looked-up methods across conversions and one of another class looks them
// up again. Every key and value goes through NewVariantFromNSObject on the way to the host and
// through GetVariantAsNSObject on the way to Cocoa.
//
// Nothing is raised here; Cocoa exceptions reach the caller's guarded region. The cache is a set
// of plain process-wide variables, used from the thread that calls the plugin.
#ifndef QUILL_BRIDGE_DICTIONARIES_H
#define QUILL_BRIDGE_DICTIONARIES_H

#include "cocoa/objc.h"
#include "rb_abi.h"

// A new host Dictionary (one reference for the caller) holding the converted pairs; an empty
// one for an empty dictionary; nil for nil and when the host cannot make a Dictionary. Pairs the
// host gives no setter for are dropped.
REALobject NSDictionaryRB(id dictionary);

// An NSDictionary holding the host Dictionary's pairs, each key and value through
// GetVariantAsNSObject; a key or value converting to nil is stored as NSNull, and an entry whose
// key the host does not give is left out. Autoreleased: an NSMutableDictionary when the
// Dictionary has entries, the empty immutable NSDictionary when it has none (or its count cannot
// be read); nil for nil.
id NewNSDictionary(REALobject dictionary);

#endif  // QUILL_BRIDGE_DICTIONARIES_H
