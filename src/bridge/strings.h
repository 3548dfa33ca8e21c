// strings.h: every text that crosses between the host and Cocoa: host strings to Core
// Foundation strings and back, host strings built from bytes in a Core Foundation encoding, and
// (string_views.h, release_later.h) the scoped views and guards the other converters use.
//
// The converters are plain functions without a guarded region of their own: callers run them
// inside theirs, so a Cocoa exception (CFStringGetLength on an object that is no string, say)
// reaches the caller's guard. Only REALBuildUnicodeString guards itself, against language-level
// exceptions. All of them run on the thread the host calls from and keep no state beyond the
// host entry points cached on first use.
#ifndef QUILL_BRIDGE_STRINGS_H
#define QUILL_BRIDGE_STRINGS_H

#include <cstdint>

#include "bridge/release_later.h"
#include "bridge/string_views.h"
#include "cocoa/corefoundation.h"
#include "rb_abi.h"

// The host's code for a string without encoding: raw bytes. Every other host code is a Core
// Foundation string encoding.
inline constexpr uint32_t kRBStringEncodingRawBytes = 0xFFFF;

// ---------------------------------------------------------------------------------------------
// RBString2CFString: a host string as a Core Foundation string.
//
// Owner: the caller owns the result (+1) and releases it, or sends it autorelease at once.
// Nil for nil, and when the bytes are not text in their encoding. Raw bytes (0xFFFF) are read as
// Mac Roman, without asking the host. Otherwise the host's own CF string is taken when it has
// one; else the string's bytes are read in its encoding (an odd last byte of UTF-16 dropped).
CFStringRef RBString2CFString(REALstring string);

// ---------------------------------------------------------------------------------------------
// CFString2RBString: a Core Foundation string as a host string in UTF-8.
//
// Owner: the caller owns the result (one host reference); the CF string stays the caller's.
// Nil for nil and for the empty string (nil is the host's empty string), and when the text has
// no UTF-8 form (a lone surrogate). Every character arrives, U+0000 included. Up to 99 UTF-16
// units the conversion uses a stack buffer and makes no heap allocation of its own.
REALstring CFString2RBString(CFStringRef string);

// ---------------------------------------------------------------------------------------------
// REALBuildUnicodeString: a new host string of `count` bytes in the Core Foundation encoding
// `encoding` (or 0xFFFF).
//
// Owner: the caller owns the result (one host reference).
// Single-byte texts (Mac Roman, Latin-1, Windows Latin-1, raw bytes) whose bytes are all below
// 0x80 are tagged ASCII; UTF-16 (0x0100) arrives converted to UTF-8. Nil for null data, a count
// of 0 or less, a count of 2^31 or more (the host takes 32-bit counts), and a host that cannot
// build the string. Carries its own language-level exception guard: an exception becomes a
// pending host exception and the result nil.
REALstring REALBuildUnicodeString(const void *data, int64_t count, uint32_t encoding);

#endif  // QUILL_BRIDGE_STRINGS_H
