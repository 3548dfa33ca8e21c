// nsblock.cpp: blocks as objects. NSBlock with its stack and heap classes; a copy of a stack
// block is a heap block that holds its own copy of the captured data.
#include <cstring>

#include "cocoa/msgsend.h"
#include "cocoa/seam_abi.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// Turns a callable and its captured data into an object: a fixed header holding the invoke pointer
// and a descriptor, with the captured data behind it in the same allocation. make_block builds
// both kinds, for the C entry point that makes a stack block and for the copy that moves one to
// the heap. The captured type is known to the descriptor alone, so its size, copying and disposal
// go through it, and it must outlive the blocks that point to it. A stack block is ended by
// cocoa_block_end_stack, a heap block by its dealloc.
struct BlockObject : objc_object {
  int flags;
  int reserved;
  void *invoke;
  const cocoa_block_descriptor *descriptor;
};
// The captured data follows the fields, 16-byte aligned.
constexpr size_t kCapturedOffset = (sizeof(BlockObject) + 15) & ~size_t{15};

BlockObject *block_of(id obj) {
  return static_cast<BlockObject *>(obj);
}
void *captured_of(id obj) {
  return reinterpret_cast<unsigned char *>(obj) + kCapturedOffset;
}

id make_block(const char *className, void *invoke, const cocoa_block_descriptor *descriptor,
              const void *captured) {
  // The captured data is requested as extra bytes behind the registered instance size, which is
  // kCapturedOffset, so captured_of finds it there.
  id obj = class_createInstance(cls(className), descriptor->size);
  BlockObject *b = block_of(obj);
  b->invoke = invoke;
  b->descriptor = descriptor;
  // The source keeps its own captured data, which still needs its own dispose after this copy.
  descriptor->copy(captured_of(obj), captured);
  return obj;
}

id stack_copy(id self, SEL) {
  BlockObject *b = block_of(self);
  return make_block("__NSMallocBlock__", b->invoke, b->descriptor, captured_of(self));
}

id heap_copy(id self, SEL) {
  // A heap block already owns its captured data, so a copy is another reference to the same block.
  return objc_retain(self);
}

id copy_with_zone(id self, SEL, NSZone *) {
  // Sending the message picks the copy of the receiver's class: a new heap block for a stack
  // block, a retain for a heap block.
  return cocoa::send<id>(self, sel("copy"));
}

void heap_dealloc(id self, SEL) {
  // The captured data lies inside the object, so it is disposed before the inherited dealloc frees
  // that memory.
  block_of(self)->descriptor->dispose(captured_of(self));
  cocoa::send_super<void>(self, cls("__NSMallocBlock__"), sel("dealloc"));
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kBlockMethods() {
  static const MethodRecord table[] = {
      {"copyWithZone:", imp(copy_with_zone), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}
std::span<const MethodRecord> kStackMethods() {
  static const MethodRecord table[] = {
      {"copy", imp(stack_copy), "@16@0:8"},
  };
  return table;
}
std::span<const MethodRecord> kHeapMethods() {
  static const MethodRecord table[] = {
      {"copy", imp(heap_copy), "@16@0:8"},
      {"dealloc", imp(heap_dealloc), "v16@0:8"},
  };
  return table;
}

}  // namespace

void register_blocks() {
  register_class(
      {"NSBlock", "NSObject", "CoreFoundation", kCapturedOffset, 0, kBlockMethods(), {}});
  register_class({"__NSStackBlock__", "NSBlock", "libsystem_blocks", 0, 0, kStackMethods(), {}});
  register_class({"__NSMallocBlock__", "NSBlock", "libsystem_blocks", 0, 0, kHeapMethods(), {}});
}

NSComparisonResult call_comparator(id block, id first, id second) {
  // The block itself goes in as the hidden first argument, through which the function can reach
  // its captured data.
  auto invoke = reinterpret_cast<NSComparisonResult (*)(id, id, id)>(block_of(block)->invoke);
  return invoke(block, first, second);
}

}  // namespace cocoa::fn

using namespace cocoa::fn;

extern "C" {

id cocoa_block_make_stack(void *invoke, const cocoa_block_descriptor *descriptor,
                          const void *captured) {
  return make_block("__NSStackBlock__", invoke, descriptor, captured);
}

void cocoa_block_end_stack(id block) {
  // This ends the block whatever its retain count, without sending dealloc. Code that wants the
  // block for longer must have copied it first.
  block_of(block)->descriptor->dispose(captured_of(block));
  object_dispose(block);
}

void *cocoa_block_captured(id block) {
  return captured_of(block);
}

void *cocoa_block_invoke_function(id block) {
  return block_of(block)->invoke;
}

}  // extern "C"
