// rb_abi.h: the records and entry points exchanged between the host runtime and a plugin.
//
// This is the one description of the binary interface. The plugin (src/) fills these records
// and calls the entry points through the resolver; the simulated host (platform/host) reads the
// same records and implements the same entry points. Every offset and size both sides agree on
// is pinned by a static_assert below, so a slip in either side fails the build.
//
// All functions use the platform C calling convention (System V x86-64 on the real target).
#ifndef RB_ABI_H
#define RB_ABI_H

#include <cstddef>
#include <cstdint>

extern "C" {

// ---------------------------------------------------------------------------------------------
// Opaque host values. Every one of them is reference counted by the host.
struct REALobjectStruct;
struct REALstringStruct;
struct REALclassRefStruct;
using REALobject = REALobjectStruct *;
using REALstring = REALstringStruct *;
using REALclassRef = REALclassRefStruct *;

using RBBoolean = unsigned char;  // a host Boolean: one byte, non-zero is true
using RBInteger = int64_t;        // the host's Integer on 64-bit targets

// Host object header: every host object starts with these 48 bytes; the instance data of a
// plugin class without a host superclass begins right after it.
struct REALobjectHeader {
  void *vtable;      // 0: the host's dispatch table
  void *classWord;   // 8: the host class
  void *reserved16;  // 16
  int64_t refCount;  // 24: reference count (1 for a fresh object)
  void *reserved32;  // 32
  void *reserved40;  // 40
};
inline constexpr std::size_t kREALobjectDataOffset = 48;
static_assert(sizeof(REALobjectHeader) == kREALobjectDataOffset);
static_assert(offsetof(REALobjectHeader, refCount) == 24);

// ---------------------------------------------------------------------------------------------
// Definition records. Pointers, counts and other fields are 64 bits wide unless noted.

struct REALattribute {  // 16 bytes
  const char *name;
  const char *value;
};

struct REALmethodDefinition {  // 48 bytes
  void *function;
  void *setterFunction;
  const char *declaration;
  uint32_t mFlags;
  uint32_t pad0;
  int64_t attributeCount;
  REALattribute *attributes;
};

// A property getter or setter of all bits set is the host's standard accessor: it reads or
// writes the instance data at the property's offset.
inline void *const kREALstandardAccessor = reinterpret_cast<void *>(~uintptr_t{0});

struct REALproperty {  // 96 bytes
  const char *group;
  const char *name;
  const char *type;
  uint32_t flags;
  uint32_t pad0;
  void *getter;
  void *setter;
  int64_t param;  // offset into the instance data; read as a signed 32-bit number
  void *editor;
  int64_t enumCount;
  const char **enumEntries;
  int64_t attributeCount;
  REALattribute *attributes;
};

struct REALconstant {  // 40 bytes
  const char *declaration;
  const char *defaultValue;
  int64_t flags;
  int64_t attributeCount;
  REALattribute *attributes;
};

// The host fills forSystemUse at registration: for plugin interface version 9 with a pointer to a
// host record whose second word is the event identifier, for later versions with the identifier.
struct REALevent {  // 32 bytes
  const char *declaration;
  intptr_t forSystemUse;
  int64_t attributeCount;
  REALattribute *attributes;
};

struct REALeventInstance {  // 16 bytes
  const char *name;
  void *implementation;
};

struct REALdelegate {  // 32 bytes
  const char *declaration;
  uint32_t flags;
  uint32_t pad0;
  int64_t attributeCount;
  REALattribute *attributes;
};

struct REALenum {  // 56 bytes
  const char *name;
  const char *type;
  uint32_t flags;
  uint32_t pad0;
  const char **entries;
  int64_t entryCount;
  int64_t attributeCount;
  REALattribute *attributes;
};

struct REALstructure {  // 48 bytes; the library registers none, the host only reads the count
  const char *name;
  const char *declaration;
  int64_t fieldCount;
  const char **fields;
  int64_t attributeCount;
  REALattribute *attributes;
};

struct REALclassDefinition {  // 232 bytes
  uint32_t version;
  uint32_t pad0;
  const char *name;
  const char *superName;
  int64_t dataSize;
  intptr_t forSystemUse;  // the host writes the instance-data offset here at registration
  void (*constructor)(REALobject);
  void (*destructor)(REALobject);
  REALproperty *properties;
  int64_t propertyCount;
  REALmethodDefinition *methods;
  int64_t methodCount;
  REALevent *events;
  int64_t eventCount;
  REALeventInstance *eventInstances;
  int64_t eventInstanceCount;
  const char *interfaces;
  REALattribute *attributes;
  int64_t attributeCount;
  REALconstant *constants;
  int64_t constantCount;
  uint32_t mFlags;
  uint32_t pad1;
  REALproperty *sharedProperties;
  int64_t sharedPropertyCount;
  REALmethodDefinition *sharedMethods;
  int64_t sharedMethodCount;
  REALdelegate *delegates;
  int64_t delegateCount;
  REALenum *enums;
  int64_t enumCount;
};

// The module record: the library allocates it zero-filled with 216 bytes; counts are unsigned.
struct REALmoduleDefinition {  // 216 bytes
  uint32_t version;
  uint32_t pad0;
  const char *name;
  REALmethodDefinition *methods;
  uint64_t methodCount;
  REALconstant *constants;
  uint64_t constantCount;
  REALproperty *properties;
  uint64_t propertyCount;
  REALstructure *structures;
  uint64_t structureCount;
  REALenum *enums;
  uint64_t enumCount;
  REALattribute *attributes;
  uint64_t attributeCount;
  REALdelegate *delegates;
  uint64_t delegateCount;
  void *reserved[8];
  uint32_t flags;
  uint32_t pad1;
  void *reserved2[2];
};

// The string-data record filled by REALGetStringData: data pointer and byte length first.
struct REALstringData {  // 24 bytes
  const void *data;
  int64_t length;
  uint32_t encoding;
  uint32_t pad0;
};

// ---------------------------------------------------------------------------------------------
// Layout checks: the host and the plugin read these records at these offsets.

static_assert(sizeof(REALattribute) == 16);
static_assert(sizeof(REALmethodDefinition) == 48);
static_assert(offsetof(REALmethodDefinition, declaration) == 16);
static_assert(offsetof(REALmethodDefinition, mFlags) == 24);
static_assert(offsetof(REALmethodDefinition, attributeCount) == 32);
static_assert(offsetof(REALmethodDefinition, attributes) == 40);
static_assert(sizeof(REALproperty) == 96);
static_assert(offsetof(REALproperty, name) == 8);
static_assert(offsetof(REALproperty, type) == 16);
static_assert(offsetof(REALproperty, flags) == 24);
static_assert(offsetof(REALproperty, getter) == 32);
static_assert(offsetof(REALproperty, setter) == 40);
static_assert(offsetof(REALproperty, param) == 48);
static_assert(offsetof(REALproperty, editor) == 56);
static_assert(offsetof(REALproperty, enumCount) == 64);
static_assert(offsetof(REALproperty, enumEntries) == 72);
static_assert(offsetof(REALproperty, attributeCount) == 80);
static_assert(offsetof(REALproperty, attributes) == 88);
static_assert(sizeof(REALconstant) == 40);
static_assert(offsetof(REALconstant, attributeCount) == 24);
static_assert(offsetof(REALconstant, attributes) == 32);
static_assert(sizeof(REALevent) == 32);
static_assert(offsetof(REALevent, forSystemUse) == 8);
static_assert(offsetof(REALevent, attributeCount) == 16);
static_assert(sizeof(REALeventInstance) == 16);
static_assert(sizeof(REALdelegate) == 32);
static_assert(offsetof(REALdelegate, flags) == 8);
static_assert(offsetof(REALdelegate, attributeCount) == 16);
static_assert(offsetof(REALdelegate, attributes) == 24);
static_assert(sizeof(REALenum) == 56);
static_assert(offsetof(REALenum, flags) == 16);
static_assert(sizeof(REALclassDefinition) == 232);
static_assert(offsetof(REALclassDefinition, name) == 8);
static_assert(offsetof(REALclassDefinition, superName) == 16);
static_assert(offsetof(REALclassDefinition, dataSize) == 24);
static_assert(offsetof(REALclassDefinition, forSystemUse) == 32);
static_assert(offsetof(REALclassDefinition, constructor) == 40);
static_assert(offsetof(REALclassDefinition, destructor) == 48);
static_assert(offsetof(REALclassDefinition, properties) == 56);
static_assert(offsetof(REALclassDefinition, propertyCount) == 64);
static_assert(offsetof(REALclassDefinition, methods) == 72);
static_assert(offsetof(REALclassDefinition, methodCount) == 80);
static_assert(offsetof(REALclassDefinition, events) == 88);
static_assert(offsetof(REALclassDefinition, eventCount) == 96);
static_assert(offsetof(REALclassDefinition, eventInstances) == 104);
static_assert(offsetof(REALclassDefinition, eventInstanceCount) == 112);
static_assert(offsetof(REALclassDefinition, interfaces) == 120);
static_assert(offsetof(REALclassDefinition, attributes) == 128);
static_assert(offsetof(REALclassDefinition, attributeCount) == 136);
static_assert(offsetof(REALclassDefinition, constants) == 144);
static_assert(offsetof(REALclassDefinition, constantCount) == 152);
static_assert(offsetof(REALclassDefinition, mFlags) == 160);
static_assert(offsetof(REALclassDefinition, sharedProperties) == 168);
static_assert(offsetof(REALclassDefinition, sharedPropertyCount) == 176);
static_assert(offsetof(REALclassDefinition, sharedMethods) == 184);
static_assert(offsetof(REALclassDefinition, sharedMethodCount) == 192);
static_assert(offsetof(REALclassDefinition, delegates) == 200);
static_assert(offsetof(REALclassDefinition, delegateCount) == 208);
static_assert(offsetof(REALclassDefinition, enums) == 216);
static_assert(offsetof(REALclassDefinition, enumCount) == 224);
static_assert(sizeof(REALmoduleDefinition) == 216);
static_assert(offsetof(REALmoduleDefinition, name) == 8);
static_assert(offsetof(REALmoduleDefinition, methods) == 16);
static_assert(offsetof(REALmoduleDefinition, methodCount) == 24);
static_assert(offsetof(REALmoduleDefinition, constants) == 32);
static_assert(offsetof(REALmoduleDefinition, constantCount) == 40);
static_assert(offsetof(REALmoduleDefinition, properties) == 48);
static_assert(offsetof(REALmoduleDefinition, propertyCount) == 56);
static_assert(offsetof(REALmoduleDefinition, structures) == 64);
static_assert(offsetof(REALmoduleDefinition, structureCount) == 72);
static_assert(offsetof(REALmoduleDefinition, enums) == 80);
static_assert(offsetof(REALmoduleDefinition, enumCount) == 88);
static_assert(offsetof(REALmoduleDefinition, attributes) == 96);
static_assert(offsetof(REALmoduleDefinition, attributeCount) == 104);
static_assert(offsetof(REALmoduleDefinition, delegates) == 112);
static_assert(offsetof(REALmoduleDefinition, delegateCount) == 120);
static_assert(offsetof(REALmoduleDefinition, flags) == 192);
static_assert(sizeof(REALstringData) == 24);
static_assert(offsetof(REALstringData, length) == 8);

// ---------------------------------------------------------------------------------------------
// Host arrays. An array is a host object: REALLockObject and REALUnlockObject count its
// references, and it passes to and from plugin methods as an object ("texts() as string"). Its
// element type belongs to the array, not to the C type, so every kind of array is a REALarray.
using REALarray = REALobject;
using REALarrayObject = REALarray;
using REALarrayString = REALarray;
using REALarrayInteger = REALarray;
using _REALarrayObject = REALobjectStruct;
using _REALarrayString = REALobjectStruct;
using _REALarrayInteger = REALobjectStruct;

// The array object as the plugin's direct element read relies on it, in bytes from the start
// of the object: the reference count at 24 (REALobjectHeader), the element storage at 56, the
// number of dimensions at 64 (64-bit from host version 2021.0, 32-bit before) and the upper
// bound of the first dimension at 84 (from 2021.0) or 76 (before). The storage holds the
// elements contiguously, element 0 first: Int32 and Single 4 bytes, Int64, Integer and Double 8,
// Boolean 1 (non-zero is true), String and Object one pointer each (nil allowed). The fields
// named hostOwn are the host's own business.
inline constexpr double kREALarrayLayout2021Version = 2021.0;
struct REALarrayLayout2021 {
  REALobjectHeader header;  // 0
  void *hostOwn48;          // 48
  void *elements;           // 56
  int64_t dimensions;       // 64
  int32_t hostOwn72[3];     // 72
  int32_t upperBound;       // 84
};
struct REALarrayLayoutBefore2021 {
  REALobjectHeader header;  // 0
  void *hostOwn48;          // 48
  void *elements;           // 56
  int32_t dimensions;       // 64
  int32_t hostOwn68[2];     // 68
  int32_t upperBound;       // 76
};
static_assert(offsetof(REALarrayLayout2021, header.refCount) == 24);
static_assert(offsetof(REALarrayLayout2021, elements) == 56);
static_assert(offsetof(REALarrayLayout2021, dimensions) == 64);
static_assert(offsetof(REALarrayLayout2021, upperBound) == 84);
static_assert(offsetof(REALarrayLayoutBefore2021, elements) == 56);
static_assert(offsetof(REALarrayLayoutBefore2021, dimensions) == 64);
static_assert(offsetof(REALarrayLayoutBefore2021, upperBound) == 76);

// The procedures that the entries "Plugin<Type>ArrayGetProc", "PluginIntegerArraySetProc" and
// "Plugin<Type>ArrayInsertProc" answer for one array (as void *, nil for an array of another
// element type), to be called through these types with the arguments in the order shown. Reads
// answer a held reference for strings and objects; a set or insert locks what it stores.
using REALArrayGetInt32Proc = int32_t (*)(REALarray array, RBInteger index);
using REALArrayGetInt64Proc = int64_t (*)(REALarray array, RBInteger index);
using REALArrayGetIntegerProc = RBInteger (*)(REALarray array, RBInteger index);
using REALArrayGetSingleProc = float (*)(REALarray array, RBInteger index);
using REALArrayGetDoubleProc = double (*)(REALarray array, RBInteger index);
using REALArrayGetBooleanProc = RBBoolean (*)(REALarray array, RBInteger index);
using REALArrayGetStringProc = REALstring (*)(REALarray array, RBInteger index);
using REALArrayGetObjectProc = REALobject (*)(REALarray array, RBInteger index);
using REALArraySetIntegerProc = void (*)(REALarray array, RBInteger value, RBInteger index);
using REALArrayInsertStringProc = void (*)(REALarray array, RBInteger index, REALstring value);
using REALArrayInsertObjectProc = void (*)(REALarray array, RBInteger index, REALobject value);

// ---------------------------------------------------------------------------------------------
// Entry points. The plugin is handed one resolver; it asks it for each entry by name.
using REALresolver = void *(*)(const char *entryName);

// What "PluginCallFunctionWithExceptionHandler" runs: the function with its parameter, inside
// the host's exception handling. A host exception raised by host code inside it ends the function
// there and is answered (one reference for the caller); nil when none was raised.
using REALGuardedFunction = void (*)(void *parameter);

// The one export of a plugin library.
using REALPluginMainFn = void (*)(REALresolver resolver);

// RB_ENTRY_POINTS(X) lists every entry point as X(operation, "entry name", result, (parameters)).
// The plugin makes one lazily resolved slot per row; the host implements every row with exactly
// this signature. Later parts of the plugin add rows here.
#define RB_ENTRY_POINTS(X)                                                                         \
  X(REALinRuntime, "REALinRuntime", RBBoolean, ())                                                 \
  X(REALRegisterClass, "PluginRegisterClass", void, (REALclassDefinition *))                       \
  X(REALRegisterModule, "PluginRegisterModule", void, (REALmoduleDefinition *))                    \
  X(REALRegisterMethod, "PluginRegisterMethod", void, (REALmethodDefinition *))                    \
  X(REALnewInstance, "PluginNewInstance", REALobject, (const char *))                              \
  X(REALLockObject, "REALLockObject", void, (REALobject))                                          \
  X(REALUnlockObject, "REALUnlockObject", void, (REALobject))                                      \
  X(REALLockString, "REALLockString", void, (REALstring))                                          \
  X(REALUnlockString, "REALUnlockString", void, (REALstring))                                      \
  X(REALBuildString, "REALBuildString", REALstring, (const char *, int))                           \
  X(REALBuildStringWithEncoding, "REALBuildStringWithEncoding", REALstring,                        \
    (const char *, int, uint32_t))                                                                 \
  X(REALGetStringEncoding, "REALGetStringEncoding", uint32_t, (REALstring))                        \
  X(REALSetPropValueString, "REALSetPropValueString", RBBoolean,                                   \
    (REALobject, const char *, REALstring))                                                        \
  X(REALGetPropValueString, "REALGetPropValueString", RBBoolean,                                   \
    (REALobject, const char *, REALstring *))                                                      \
  X(REALSetPropValueInteger, "REALSetPropValueInteger", RBBoolean,                                 \
    (REALobject, const char *, RBInteger))                                                         \
  X(REALGetPropValueInteger, "REALGetPropValueInteger", RBBoolean,                                 \
    (REALobject, const char *, RBInteger *))                                                       \
  X(REALSetPropValueDouble, "REALSetPropValueDouble", RBBoolean,                                   \
    (REALobject, const char *, double))                                                            \
  X(REALGetPropValueDouble, "REALGetPropValueDouble", RBBoolean,                                   \
    (REALobject, const char *, double *))                                                          \
  X(REALSetPropValueObject, "REALSetPropValueObject", RBBoolean,                                   \
    (REALobject, const char *, REALobject))                                                        \
  X(REALGetPropValueObject, "REALGetPropValueObject", RBBoolean,                                   \
    (REALobject, const char *, REALobject *))                                                      \
  X(REALGetPropValueSingle, "REALGetPropValueSingle", RBBoolean,                                   \
    (REALobject, const char *, float *))                                                           \
  X(REALGetPropValueBoolean, "REALGetPropValueBool", RBBoolean,                                    \
    (REALobject, const char *, RBBoolean *))                                                       \
  X(REALGetPropValueInt32, "REALGetPropValueInt", RBBoolean,                                       \
    (REALobject, const char *, int32_t *))                                                         \
  X(REALGetPropValueInt64, "REALGetPropValueInt64", RBBoolean,                                     \
    (REALobject, const char *, int64_t *))                                                         \
  X(REALGetPropValueUInt32, "REALGetPropValueUInt32", RBBoolean,                                   \
    (REALobject, const char *, uint32_t *))                                                        \
  X(REALGetPropValueUInt64, "REALGetPropValueUInt64", RBBoolean,                                   \
    (REALobject, const char *, uint64_t *))                                                        \
  X(REALGetPropValuePtr, "REALGetPropValuePtr", RBBoolean, (REALobject, const char *, void **))    \
  X(REALLoadObjectMethod, "REALLoadObjectMethod", void *, (REALobject, const char *))              \
  X(REALRaiseException, "RuntimeRaiseException", void, (REALobject))                               \
  X(REALCallFunctionWithExceptionHandler, "PluginCallFunctionWithExceptionHandler", REALobject,    \
    (REALGuardedFunction, void *))                                                                 \
  X(REALGetClassRef, "pluginObjectType", REALclassRef, (const char *))                             \
  X(REALObjectIsA, "RuntimeObjectIsa", RBBoolean, (REALobject, REALclassRef))                      \
  X(REALGetEventInstance, "GetEventInstance", void *, (REALobject, intptr_t))                      \
  X(REALGetDelegateInvoker, "PluginGetDelegateInvoker", void *, (REALobject))                      \
  X(REALSetStringEncoding, "REALSetStringEncoding", void, (REALstring, uint32_t))                  \
  X(REALConvertString, "REALConvertString", REALstring, (REALstring, uint32_t))                    \
  X(REALGetStringData, "PluginGetStringData", RBBoolean, (REALstring, uint32_t, REALstringData *)) \
  X(REALDisposeStringData, "PluginDisposeStringData", void, (REALstringData *))                    \
  X(REALGetStringContents, "StringGetCString", const char *, (REALstring))                         \
  X(REALLoadFrameworkMethod, "REALLoadGlobalMethod", void *, (const char *, const char *))         \
  X(REALCopyStringCFString, "REALGetStringCFString", const void *, (REALstring, uint32_t))         \
  X(REALGetStringCFString, "REALGetStringCFString", const void *, (REALstring, uint32_t))          \
  X(REALMemoryBlockGetPtr, "memoryBlockGetPtr", void *, (REALobject))                              \
  X(REALMemoryBlockGetSize, "memoryBlockGetSize", RBInteger, (REALobject))                         \
  X(REALCreateArray, "RuntimeArrayCreateSingleDimBoundedArray", REALarray, (RBInteger, RBInteger)) \
  X(REALGetArrayUBound, "RuntimeUBound", RBInteger, (REALarray))                                   \
  X(REALGetArrayString, "RuntimeDirectReadStringArray", REALstring, (REALarray, RBInteger))        \
  X(REALGetArrayObject, "RuntimeDirectReadObjectArray", REALobject, (REALarray, RBInteger))        \
  X(REALGetArrayValueInt32, "PluginInt32ArrayGetProc", void *, (REALarray))                        \
  X(REALGetArrayValueInt64, "PluginInt64ArrayGetProc", void *, (REALarray))                        \
  X(REALGetArrayValueInteger, "PluginIntegerArrayGetProc", void *, (REALarray))                    \
  X(REALGetArrayValueSingle, "PluginSingleArrayGetProc", void *, (REALarray))                      \
  X(REALGetArrayValueDouble, "PluginDoubleArrayGetProc", void *, (REALarray))                      \
  X(REALGetArrayValueBoolean, "PluginBooleanArrayGetProc", void *, (REALarray))                    \
  X(REALGetArrayValueString, "PluginStringArrayGetProc", void *, (REALarray))                      \
  X(REALGetArrayValueObject, "PluginObjectArrayGetProc", void *, (REALarray))                      \
  X(REALSetArrayValueInteger, "PluginIntegerArraySetProc", void *, (REALarray))                    \
  X(REALInsertArrayValueString, "PluginStringArrayInsertProc", void *, (REALarray))                \
  X(REALInsertArrayValueObject, "PluginObjectArrayInsertProc", void *, (REALarray))                \
  X(REALNewVariantString, "StringToVariant", REALobject, (REALstring))                             \
  X(REALNewVariantInteger, "IntegerToVariant", REALobject, (RBInteger))                            \
  X(REALNewVariantDouble, "DoubleToVariant", REALobject, (double))                                 \
  X(REALNewVariantSingle, "SingleToVariant", REALobject, (float))                                  \
  X(REALNewVariantBoolean, "BooleanToVariant", REALobject, (RBBoolean))                            \
  X(REALNewVariantUInt32, "UInt32ToVariant", REALobject, (uint32_t))                               \
  X(REALNewVariantUInt64, "UInt64ToVariant", REALobject, (uint64_t))                               \
  X(REALGetVariantString, "VariantToString", REALstring, (REALobject))                             \
  X(REALGetVariantDouble, "VariantToDouble", double, (REALobject))                                 \
  X(REALGetVariantSingle, "VariantToSingle", float, (REALobject))                                  \
  X(REALGetVariantBoolean, "VariantToBoolean", RBBoolean, (REALobject))                            \
  X(REALGetVariantInt32, "VariantToInt32", int32_t, (REALobject))                                  \
  X(REALGetVariantInt64, "VariantToInt64", int64_t, (REALobject))                                  \
  X(REALGetVariantUInt32, "VariantToUInt32", uint32_t, (REALobject))                               \
  X(REALGetVariantUInt64, "VariantToUInt64", uint64_t, (REALobject))

// The host's global method "GetTrueFolderItem(path As String, pathMode As Integer) As
// FolderItem": a new FolderItem (one reference for the caller) for the path read in that mode
// (2 a URL, 1 and 3 a POSIX path), nil for a path the host cannot turn into one.
using REALGetTrueFolderItemFn = REALobject (*)(REALstring path, RBInteger pathMode);

// The host's global method "LenB( s as string ) as integer", as REALLoadFrameworkMethod (null
// module name) answers it: the byte length of a string.
using REALLenBFn = RBInteger (*)(REALstring);

// Asked for directly through the resolver, without a slot.
using REALGetRBVersionFn = double (*)();             // "REALGetRBVersion"
using RegisterPluginVersionFn = void (*)(uint32_t);  // "RegisterPluginVersion"

}  // extern "C"

#endif  // RB_ABI_H
