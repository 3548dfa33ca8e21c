// seam.h: the porting seam. The three things that have no C form on the real platform, and
// the only place the plugin touches the stand-in run time's own interface (cocoa/msgsend.h,
// cocoa/seam_abi.h). Everything else in src/ calls the run time and Core Foundation through
// their own C names.
//
// A build for the real platform replaces this header with one of the same names where:
//   - msg, msg_super and msg_variadic cast objc_msgSend / objc_msgSendSuper to the signature
//     R(*)(id, SEL, A...) (R(*)(id, SEL, Fixed..., ...) for the variadic form) and call it;
//     objc_msgSend already answers zero for a nil receiver;
//   - guard is an @try / @catch (NSException *) region around body, compiled as Objective-C++;
//   - comparator blocks are real blocks (see the note at the end).
#ifndef QUILL_PLUGIN_SEAM_H
#define QUILL_PLUGIN_SEAM_H

#include <utility>

#include "cocoa/msgsend.h"
#include "cocoa/seam_abi.h"

namespace zvk {

// msg<R>(receiver, sel, args...): sends sel with args; a nil receiver runs nothing and
// answers R's zero value. The receiver may be an object (id) or a class (Class). In builds that
// run tests the argument and result types are checked against the method's registered encoding,
// so pass NSInteger / NSUInteger / BOOL where the method declares them, not int literals.
template <class R, class Receiver, class... A>
inline R msg(Receiver receiver, SEL sel, A... args) {
  return cocoa::send<R>(receiver, sel, args...);
}

// msg_super<R>(self, cls, sel, args...): the superclass's implementation of sel, where cls is
// the class whose method is running (as [super sel] in that method). For -init and -dealloc
// overrides of the plugin's own Cocoa classes.
template <class R, class... A>
inline R msg_super(id self, Class cls, SEL sel, A... args) {
  return cocoa::send_super<R>(self, cls, sel, args...);
}

// msg_variadic<R, Fixed...>(receiver, sel, fixed..., rest...): methods declared with an
// ellipsis (stringWithFormat:, raise:format:). Fixed lists the declared parameter types and is
// given explicitly; the rest follow the C promotions.
template <class R, class... Fixed, class Receiver, class... Rest>
inline R msg_variadic(Receiver receiver, SEL sel, std::type_identity_t<Fixed>... fixed,
                      Rest... rest) {
  return cocoa::send_variadic<R, Fixed...>(receiver, sel, fixed..., rest...);
}

// guard(body, onCocoaException): runs body(); a Cocoa exception (an NSException raised inside
// it, or any object thrown through objc_exception_throw) is caught and onCocoaException(id) is
// called with the exception while it is being handled; the exception object is valid only
// during that call (retain it to keep it). Any other exception passes through unchanged.
// Answers true when body ran to its end, false when a Cocoa exception ended it.
template <class Body, class OnCocoaException>
inline bool guard(Body &&body, OnCocoaException &&onCocoaException) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const objc_thrown_exception &thrown) {
    std::forward<OnCocoaException>(onCocoaException)(thrown.exception);
    return false;
  }
}

// ComparatorBlock<State>(state): a comparator block (NSComparator) for the scope of this object,
// capturing a copy of state; get() is the block to hand to Cocoa, which copies what it keeps.
// Calling the block answers state.compare(first, second). A copy of the block copy-constructs
// State and its release destroys that copy, so State's copy constructor takes the references
// it needs and its destructor gives them back. On the real platform this is a block literal
// capturing a const State by value, which the block ABI copies and destroys the same way.
template <class State>
using ComparatorBlock = cocoa::ComparatorBlock<State>;

}  // namespace zvk

#endif  // QUILL_PLUGIN_SEAM_H
