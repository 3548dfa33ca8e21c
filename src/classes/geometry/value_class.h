// value_class.h: the struct-backed value classes (NSPointZVK, NSSizeZVK, NSRectZVK, NSRangeZVK,
// NSEdgeInsetsZVK) and what they share.
//
// A value object is a host object whose instance data is the Cocoa record itself, field for
// field, at byte 48: no handle, no other field, nothing retained, nothing registered, no class
// constructor or destructor. A new object's record is all zero. Each class is a definition record
// plus the members below, instantiated for its record type and its platform functions; the files
// of the classes only list the rows.
//
// Threads: members run on the host's calling thread and touch nothing but the object.
#ifndef QUILL_CLASSES_GEOMETRY_VALUE_CLASS_H
#define QUILL_CLASSES_GEOMETRY_VALUE_CLASS_H

#include <cstdint>
#include <cstring>
#include <span>

#include "bridge/strings.h"
#include "classes/errors/cocoa_guard.h"
#include "cocoa/corefoundation.h"
#include "cocoa/geometry.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "rb_abi.h"
#include "registry/registry.h"

namespace valueclass {

// Flags words of the value classes: console-safe classes and methods, custom accessors.
inline constexpr uint32_t kClassFlags = 0x4;
inline constexpr uint32_t kMethodFlags = 0x4;
inline constexpr uint32_t kPropertyFlags = 0x6;

// The record inside a value object: the instance data at byte 48. Borrowed; lives as long as
// the object.
template <class Record>
Record *RecordOf(REALobject object) {
  return reinterpret_cast<Record *>(reinterpret_cast<unsigned char *>(object) +
                                    kREALobjectDataOffset);
}

// Another value object's record by value; a nil object stands for the all-zero record.
template <class Record>
Record RecordOrZero(REALobject other) {
  return other ? *RecordOf<Record>(other) : Record{};
}

// A new object of the host class className holding value, owned by the caller (one host
// reference); nil when the host cannot make one.
template <class Record>
REALobject NewValueObject(const char *className, const Record &value) {
  REALobject object = host::REALnewInstance(className);
  if (object) *RecordOf<Record>(object) = value;
  return object;
}

// Property accessors. The property record's param holds the field's byte offset in the record,
// so one getter and one setter serve every field of a type.
double getDoubleField(REALobject self, intptr_t offset);
void setDoubleField(REALobject self, intptr_t offset, double value);
// A 64-bit unsigned field shown as 32 bits: the getter gives the low half, the setter stores the
// value widened with zeros.
uint32_t getUInt32Field(REALobject self, intptr_t offset);
void setUInt32Field(REALobject self, intptr_t offset, uint32_t value);

// Handle: the address of the instance data, where the host put it for this class (the offset
// it wrote into the definition's forSystemUse at registration). Host code may read and write the
// record in place through it.
template <const REALclassDefinition &Definition>
void *getStructPtr(REALobject self, intptr_t) {
  return reinterpret_cast<unsigned char *>(self) + Definition.forSystemUse;
}

// "Constructor(p as Ptr)": copies the record's size in bytes from p. A nil p raises
// "NilObjectException" and leaves the record as it is. No Cocoa start-up: nothing Cocoa runs.
template <class Record>
void ConstructorPtr(REALobject self, void *p) {
  if (!p) {
    RaiseException("NilObjectException", "pointer is nil");
    return;
  }
  std::memcpy(RecordOf<Record>(self), p, sizeof(Record));
}

// "Constructor": the Cocoa start-up and nothing else; the record stays zero.
void ConstructorDummy(REALobject self);

// "Constructor" of NSEdgeInsetsZVK: nothing at all.
void ConstructorNothing(REALobject self);

// The constructor with values: the arguments in record order, as they are, made into the record
// by the platform's maker of it.
template <class Record, auto Make, class... Field>
void ConstructorValues(REALobject self, Field... fields) {
  *RecordOf<Record>(self) = Make(fields...);
}

// The host string s as a Cocoa string for the length of the current autorelease pool; nil for
// nil (the host's empty string).
inline id AutoreleasedCocoaString(REALstring s) {
  if (!s) return nil;
  return objc_autorelease(reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(s))));
}

// "Constructor(s as string)": parses s with the platform's parse function and stores what it
// answers; s is not examined first (nil goes to the parser as nil). Guarded: after a Cocoa
// exception the record is as it was.
template <class Record, Record (*Parse)(id)>
void ConstructorString(REALobject self, REALstring s) {
  CocoaInit();
  GuardedCocoa<void>([&] {
    Record parsed = Parse(AutoreleasedCocoaString(s));
    *RecordOf<Record>(self) = parsed;
  });
}

// "String as String" and "Operator_Convert as String": the platform's text of the record as a
// new host string (the caller's reference); nil for a nil text or after a Cocoa exception.
template <class Record, id (*Format)(Record)>
REALstring StringOf(REALobject self) {
  return GuardedCocoa<REALstring>([&]() -> REALstring {
    id text = Format(*RecordOf<Record>(self));
    if (!text) return nullptr;
    return CFString2RBString(reinterpret_cast<CFStringRef>(text));
  });
}

// "Equal(other as ...) as boolean": the platform's equality of the two records, this one first;
// nil stands for the all-zero record. Not guarded: the comparisons raise nothing.
template <class Record, BOOL (*Same)(Record, Record)>
RBBoolean Equal(REALobject self, REALobject other) {
  return Same(*RecordOf<Record>(self), RecordOrZero<Record>(other)) ? 1 : 0;
}

// Shared "Zero as ...": a new object holding the platform's zero record, on every call; nil
// when the host cannot make one.
template <class Record, const char *ClassName, const Record &Zero>
REALobject getZero() {
  return NewValueObject(ClassName, Zero);
}

// Rows of the definition tables.
template <class F>
void *Function(F *function) {
  return reinterpret_cast<void *>(function);
}

inline REALmethodDefinition MethodRow(void *function, const char *declaration) {
  return REALmethodDefinition{function, nullptr, declaration, kMethodFlags, 0, 0, nullptr};
}

// A property with custom accessors; a nil setter makes it read only. param goes to both.
inline REALproperty PropertyRow(const char *name, const char *type, void *getter, void *setter,
                                intptr_t param = 0) {
  return REALproperty{nullptr, name,    type, kPropertyFlags, 0, getter, setter,
                      param,   nullptr, 0,    nullptr,        0, nullptr};
}

// A value class: no superclass, no class constructor or destructor, data size the record's.
template <class Record>
REALclassDefinition ClassRow(const char *name, std::span<REALproperty> properties,
                             std::span<REALmethodDefinition> methods,
                             std::span<REALmethodDefinition> sharedMethods = {}) {
  REALclassDefinition definition{};
  definition.version = 15;
  definition.name = name;
  definition.dataSize = sizeof(Record);
  definition.properties = properties.data();
  definition.propertyCount = static_cast<int64_t>(properties.size());
  definition.methods = methods.data();
  definition.methodCount = static_cast<int64_t>(methods.size());
  definition.mFlags = kClassFlags;
  definition.sharedMethods = sharedMethods.empty() ? nullptr : sharedMethods.data();
  definition.sharedMethodCount = static_cast<int64_t>(sharedMethods.size());
  return definition;
}

}  // namespace valueclass

#endif  // QUILL_CLASSES_GEOMETRY_VALUE_CLASS_H
