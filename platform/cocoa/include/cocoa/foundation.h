// foundation.h: the Foundation C functions the plugin calls. Objects travel as id; classes and
// methods are reached by name through the run time (cocoa/objc.h) and the typed send.
#ifndef COCOA_FOUNDATION_H
#define COCOA_FOUNDATION_H

#include "cocoa/corefoundation.h"
#include "cocoa/objc.h"

extern "C" {

using NSInteger = long;
using NSUInteger = unsigned long;

// One line to the system log: the format understands %@ (an object's description, "(null)"
// for nil) and the printf conversions.
void NSLog(id format, ...);

}  // extern "C"

#endif  // COCOA_FOUNDATION_H
