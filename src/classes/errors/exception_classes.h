// exception_classes.h: the host classes of the Cocoa exceptions, for the class list.
//
//   NSExceptionZVK         the host exception standing for a Cocoa NSException; a subclass of
//                          the host's "RuntimeException" (exception_class.cpp)
//   NSExceptionHandlerZVK  host code's way into the uncaught-exception handler
//                          (exception_handler.cpp)
//   NSErrorZVK             the wrapper of one Cocoa NSError (error_class.cpp)
#ifndef QUILL_CLASSES_ERRORS_EXCEPTION_CLASSES_H
#define QUILL_CLASSES_ERRORS_EXCEPTION_CLASSES_H

#include "cocoa/objc.h"
#include "rb_abi.h"

extern REALclassDefinition NSExceptionZVKDefinition;
extern REALclassDefinition NSExceptionHandlerZVKDefinition;
extern REALclassDefinition NSErrorZVKDefinition;

// Where the handle (the retained Cocoa exception) of an NSExceptionZVK object lies: the class
// derives from a host class, so its data begins at the offset the host wrote into the
// definition's forSystemUse at registration. Null before registration.
id *NSExceptionHandleOf(REALobject exception);

// The installed uncaught-exception handler of this part: tells host code (the CaughtException
// event of the current NSExceptionHandlerZVK object) or the user (an alert), then ends the
// application. Runs on the thread that raised the exception and never returns.
[[noreturn]] void MyNSUncaughtExceptionHandler(id exception);

#endif  // QUILL_CLASSES_ERRORS_EXCEPTION_CLASSES_H
