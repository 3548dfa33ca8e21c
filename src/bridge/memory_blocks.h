// memory_blocks.h: Cocoa data to a host MemoryBlock, as a copy.
//
// The MemoryBlock is made inside the host's exception-guarded call, so that a host exception
// raised while allocating does not escape into Cocoa code; whatever goes wrong (the host refuses
// the block, has no constructor, raises, makes it too small, gives no bytes) is reported as one
// "OutOfMemoryException" naming the size.
//
// No guarded region of its own for Cocoa exceptions: callers run it inside theirs. The
// MemoryBlock constructor is looked up once per process; any thread the host calls from.
#ifndef QUILL_BRIDGE_MEMORY_BLOCKS_H
#define QUILL_BRIDGE_MEMORY_BLOCKS_H

#include <cstdint>

#include "cocoa/objc.h"
#include "rb_abi.h"

inline constexpr const char kMemoryBlockConstructor[] = "Constructor(bytes as Integer)";

// What REALNewMemoryBlockWork is handed through the host's guarded call.
struct MemoryBlockRequest {
  int64_t size;       // bytes wanted
  REALobject result;  // nil until a block of at least that size exists; the caller's then
};

// A new MemoryBlock (one reference for the caller) holding a copy of the data's bytes. Nil for
// nil and for data without bytes (no exception); nil with a pending "OutOfMemoryException" when
// no block of that size can be had.
REALobject NSDataRB(id data);

// Makes the block of a MemoryBlockRequest (passed as void * for the host's guarded call) and
// stores it as the result when it holds at least the size wanted.
void REALNewMemoryBlockWork(void *request);

#endif  // QUILL_BRIDGE_MEMORY_BLOCKS_H
