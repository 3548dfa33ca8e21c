// memory_block.h: the host's MemoryBlock class, as seen from C++ test code.
//
// A MemoryBlock is a host object that owns a run of bytes; the plugin reaches them through
// REALMemoryBlockGetPtr and REALMemoryBlockGetSize. "MemoryBlock" is a host class like
// "RuntimeException": REALnewInstance("MemoryBlock") makes an empty block.
#ifndef XHOST_MEMORY_BLOCK_H
#define XHOST_MEMORY_BLOCK_H

#include <string>
#include <string_view>

#include "xhost/handles.h"

namespace xhost {

// A new MemoryBlock holding a copy of these bytes; the handle holds the one reference.
Object newMemoryBlock(std::string_view bytes);
// The bytes a MemoryBlock holds now. Throws CallError for nil or an object that is no block.
std::string memoryBlockBytes(const Object &block);

}  // namespace xhost

#endif  // XHOST_MEMORY_BLOCK_H
