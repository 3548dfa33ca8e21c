// services.h: the class methods every plugin part of the family adds to NSException and
// NSDictionary at load time, and the Cocoa class ZVKREALobjectWrapper.
//
// On the real platform these are categories compiled into each part (InstancesZVK, InitZVK,
// NewNSExceptionZVK on NSException, VariantZVK on NSDictionary); here AddCrossPartServices adds
// them when the library is loaded. When several parts add the same selector, the run time keeps the
// first, so every part of the process runs one implementation and shares its state: one registry,
// one handler installation. Plugin code reaches these only by sending the messages to NSException,
// never by calling the functions below directly: whichever part loaded first answers.
//
// Threads: added once at load time; the methods run on the caller's thread, without locks.
#ifndef QUILL_REGISTRY_SERVICES_H
#define QUILL_REGISTRY_SERVICES_H

#include "cocoa/cfdictionary.h"
#include "cocoa/objc.h"
#include "rb_abi.h"

// +[NSException(InstancesZVK) GetInstancesDictionaryZVK], "^{__CFDictionary=}16@0:8": the
// registry, made on the first call and never freed (instances_dictionary.cpp).
CFMutableDictionaryRef GetInstancesDictionaryZVK(id self, SEL cmd);

// +[NSException(InitZVK) PrepareNSExceptionZVK], "v16@0:8": installs the uncaught-exception
// handler once per process (classes/errors/exception_handler.cpp).
void PrepareNSExceptionZVK(id self, SEL cmd);

// +[NSException(NewNSExceptionZVK) NewNSExceptionZVK:], "^{REALobjectStruct=}24@0:8@16": a new
// host "NSExceptionZVK" object holding the Cocoa exception, owned by the caller, or nil
// (classes/errors/exception_bridge.cpp).
REALobject NewNSExceptionZVK(id self, SEL cmd, id exception);

// +[NSDictionary(VariantZVK) ZVK_NewVariantFromNSObject:], "^{REALobjectStruct=}24@0:8@16":
// NewVariantFromNSObject of the object (variant_services.cpp).
REALobject ZVK_NewVariantFromNSObject(id self, SEL cmd, id object);

// +[NSDictionary(VariantZVK) ZVK_NSNumberToVariant:], "^{REALobjectStruct=}24@0:8@16":
// NSNumberToVariant of the number (variant_services.cpp).
REALobject ZVK_NSNumberToVariant(id self, SEL cmd, id number);

// +[NSDictionary(VariantZVK) ZVK_GetVariantAsNSObject:], "@24@0:8^{REALobjectStruct=}16":
// GetVariantAsNSObject of the Variant (variant_services.cpp).
id ZVK_GetVariantAsNSObject(id self, SEL cmd, REALobject value);

// +[NSDictionary(VariantZVK) ZVK_CreateVariantArray:ReturnNilOnZeroCount:],
// "@28@0:8^{_REALarrayObject=}16c24": CreateVariantArray of the host array (variant_services.cpp).
id ZVK_CreateVariantArray(id self, SEL cmd, REALarray array, BOOL returnNilOnZeroCount);

// +[NSDictionary(VariantZVK) ZVK_NSDictionaryRB:], "^{_REALdictionary=}24@0:8@16": NSDictionaryRB
// of the Cocoa dictionary (variant_services.cpp).
REALobject ZVK_NSDictionaryRB(id self, SEL cmd, id dictionary);

// +[NSDictionary(VariantZVK) ZVK_NewNSDictionary:], "@24@0:8^{_REALdictionary=}16": NewNSDictionary
// of the host Dictionary (variant_services.cpp).
id ZVK_NewNSDictionary(id self, SEL cmd, REALobject dictionary);

// +[NSDictionary(VariantZVK) ZVK_FillVariantArray:toArray:], "v32@0:8^{_REALarrayObject=}16@24":
// FillVariantArray of the host array with the collection (variant_services.cpp).
void ZVK_FillVariantArray(id self, SEL cmd, REALarray array, id collection);

// Makes ZVKREALobjectWrapper unless another part of the process made it already; then that
// class serves this part too (object_wrapper.cpp).
void MakeObjectWrapperClass();

#endif  // QUILL_REGISTRY_SERVICES_H
