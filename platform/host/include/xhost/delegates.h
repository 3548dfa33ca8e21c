// delegates.h: the host's delegate objects, as seen from C++ test code and the script host.
//
// Host code hands a plugin a routine as a delegate object of the host class "Delegate"; the
// plugin calls it through the function REALGetDelegateInvoker answers, as
// R invoker(REALobject delegate, args...) with the C signature of the delegate's declaration.
#ifndef XHOST_DELEGATES_H
#define XHOST_DELEGATES_H

#include "xhost/handles.h"

namespace xhost {

// A new delegate object whose invoker is this function; the handle holds the one reference.
Object newDelegate(void *invoker);
// The invoker of a delegate object. Throws CallError for nil or an object that is no delegate.
void *delegateInvoker(const Object &delegate);

}  // namespace xhost

#endif  // XHOST_DELEGATES_H
