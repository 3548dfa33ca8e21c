// objc.h: the Objective-C run-time interface, under the run time's own C names.
//
// This is what plugin code may call. Everything is exported by libcocoa.so, one copy per
// process, so every library loaded into the process shares one class table, one selector table
// and one set of categories.
#ifndef COCOA_OBJC_H
#define COCOA_OBJC_H

#include <cstddef>
#include <cstdint>

extern "C" {

struct objc_object;
struct objc_class;
struct objc_selector;
struct objc_method;
struct objc_ivar;

using id = objc_object *;
using Class = objc_class *;
using SEL = const objc_selector *;
using Method = objc_method *;
using Ivar = objc_ivar *;
using IMP = void (*)();    // cast to the method's real signature before calling
using BOOL = signed char;  // x86-64: BOOL is a signed char, type code 'c'

#define YES static_cast<BOOL>(1)
#define NO static_cast<BOOL>(0)
#define nil nullptr

// Every object starts with its class pointer.
struct objc_object {
  Class isa;
};

// Classes. objc_getClass answers nil when the running system lacks the class.
Class objc_getClass(const char *name);
Class objc_lookUpClass(const char *name);
Class objc_getMetaClass(const char *name);
const char *class_getName(Class cls);
Class class_getSuperclass(Class cls);
BOOL class_isMetaClass(Class cls);
size_t class_getInstanceSize(Class cls);
BOOL class_respondsToSelector(Class cls, SEL sel);
Method class_getInstanceMethod(Class cls, SEL sel);
Method class_getClassMethod(Class cls, SEL sel);
// Adds a method unless the class itself already has one for sel (then answers NO and keeps the
// existing one): the first library to add a selector answers for the whole process.
BOOL class_addMethod(Class cls, SEL sel, IMP imp, const char *types);
IMP class_replaceMethod(Class cls, SEL sel, IMP imp, const char *types);
IMP method_getImplementation(Method m);
const char *method_getTypeEncoding(Method m);
SEL method_getName(Method m);

// Classes made at run time.
Class objc_allocateClassPair(Class superclass, const char *name, size_t extraBytes);
BOOL class_addIvar(Class cls, const char *name, size_t size, uint8_t alignment, const char *types);
void objc_registerClassPair(Class cls);
Ivar class_getInstanceVariable(Class cls, const char *name);
ptrdiff_t ivar_getOffset(Ivar ivar);
const char *ivar_getName(Ivar ivar);

// Objects.
Class object_getClass(id obj);
const char *object_getClassName(id obj);
id class_createInstance(Class cls, size_t extraBytes);
id object_dispose(id obj);

// Selectors: interned, so equal names give the same SEL.
SEL sel_registerName(const char *name);
SEL sel_getUid(const char *name);
const char *sel_getName(SEL sel);
BOOL sel_isEqual(SEL a, SEL b);

// Reference counting and autorelease pools (per thread, nested).
id objc_retain(id obj);
void objc_release(id obj);
id objc_autorelease(id obj);
void *objc_autoreleasePoolPush(void);
void objc_autoreleasePoolPop(void *pool);

// Raises a Cocoa exception: unwinds as one C++ exception type (cocoa/seam_abi.h).
[[noreturn]] void objc_exception_throw(id exception);

}  // extern "C"

#endif  // COCOA_OBJC_H
