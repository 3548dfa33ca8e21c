// seam_abi.h: what the run time offers for the three things that have no C form on the real
// platform: the typed message send, the guarded region and comparator blocks. The plugin wraps
// these in its own small seam header; a build for the real platform replaces that header.
#ifndef COCOA_SEAM_ABI_H
#define COCOA_SEAM_ABI_H

#include <cstddef>
#include <new>
#include <type_traits>

#include "cocoa/objc.h"

extern "C" {

// Finds the implementation that answers sel for self (self not nil). callerTypes is the type
// encoding the caller's C++ signature implies (result type first, then self, _cmd, arguments,
// without offsets); in builds that run tests it is checked against the method's registered
// encoding once per (method, callerTypes) and a mismatch stops the process with a message that
// names both. An unknown selector raises NSInvalidArgumentException with Cocoa's
// "unrecognized selector" reason.
IMP cocoa_msg_lookup(id self, SEL sel, const char *callerTypes);

// The same for a message to super: the search starts at the superclass of cls, the class whose
// method is running (its metaclass side when self is a class object), and the check is the same.
IMP cocoa_msg_lookup_super(id self, Class cls, SEL sel, const char *callerTypes);

// Blocks. A block is an object: isa, flags, the invoke function, the descriptor, then the
// captured data. A stack block lives for one scope of its maker; `copy` of it answers a new heap
// block (+1) whose captured data is made by the descriptor's copy function (which retains what it
// holds); the heap block's last release runs the descriptor's dispose function (which gives
// those references back). `copy` of a heap block retains it.
struct cocoa_block_descriptor {
  size_t size;                               // bytes of captured data
  void (*copy)(void *dst, const void *src);  // constructs a copy of the data at dst
  void (*dispose)(void *captured);           // destroys the data in place
};
// A stack block (class __NSStackBlock__) with a copy of captured made by descriptor->copy.
id cocoa_block_make_stack(void *invoke, const cocoa_block_descriptor *descriptor,
                          const void *captured);
// Ends a stack block: disposes its data and frees it.
void cocoa_block_end_stack(id block);
void *cocoa_block_captured(id block);
void *cocoa_block_invoke_function(id block);

}  // extern "C"

namespace cocoa {

// A comparator block over a copy of State, for the scope of this object (a stack block).
// State::compare(id, id) answers the comparison; copies of the block copy-construct State and
// their release destroys it, so State's copy constructor and destructor hold and give back
// what it refers to.
template <class State>
class ComparatorBlock {
  static_assert(alignof(State) <= 16, "captured data is 16-byte aligned");

 public:
  explicit ComparatorBlock(const State &state)
      : block_(cocoa_block_make_stack(reinterpret_cast<void *>(&invoke), &kDescriptor, &state)) {}
  ~ComparatorBlock() { cocoa_block_end_stack(block_); }
  ComparatorBlock(const ComparatorBlock &) = delete;
  ComparatorBlock &operator=(const ComparatorBlock &) = delete;
  // The block, to pass where Cocoa takes an NSComparator (it copies what it keeps).
  id get() const { return block_; }
  // The captured State of any block made from this class.
  static State &state_of(id block) { return *static_cast<State *>(cocoa_block_captured(block)); }

 private:
  static long invoke(id block, id first, id second) {
    return state_of(block).compare(first, second);
  }
  static void copy(void *dst, const void *src) {
    new (dst) State(*static_cast<const State *>(src));
  }
  static void dispose(void *captured) { static_cast<State *>(captured)->~State(); }
  static constexpr cocoa_block_descriptor kDescriptor{sizeof(State), &copy, &dispose};
  id block_;
};

}  // namespace cocoa

// The C++ exception every raised NSException travels as. It holds one reference on the
// exception object for as long as it lives.
// Default visibility: every library of the process must catch the one type libcocoa throws.
struct __attribute__((visibility("default"))) objc_thrown_exception {
  id exception;
  explicit objc_thrown_exception(id e) : exception(objc_retain(e)) {}
  objc_thrown_exception(const objc_thrown_exception &o) : exception(objc_retain(o.exception)) {}
  objc_thrown_exception &operator=(const objc_thrown_exception &) = delete;
  ~objc_thrown_exception() { objc_release(exception); }
};

#endif  // COCOA_SEAM_ABI_H
