// internal.h: what the files of the simulated host share. Not seen by tests or the plugin.
//
// One process-wide State holds the class table, the object and string records, the loaded
// plugins and the configuration. Every entry point takes the state lock (recursive, because
// constructors and destructors the host runs call back into it) only around bookkeeping; it is
// never held while plugin code runs, except by a constructor or destructor that the bookkeeping
// itself runs, on the same thread.
#ifndef XHOST_SRC_INTERNAL_H
#define XHOST_SRC_INTERNAL_H

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rb_abi.h"
#include "xhost/host.h"
#include "xhost/text.h"

namespace xhost::detail {

using xhost::equalsNoCase;
using xhost::lowerCase;

// ---------------------------------------------------------------------------------------------
// fatal.cpp
// Writes "xhost: fatal: <message>" and a stack trace to standard error and ends the process with
// abort(). The one way the host stops a run it cannot go on with.
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, and then the stack where a dead object or string was released for the last time.
[[noreturn]] void fatalDead(const std::vector<void *> &deathStack, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
std::vector<void *> currentStack();  // empty unless Config::recordDeathStacks

// ---------------------------------------------------------------------------------------------
// text.cpp

// ---------------------------------------------------------------------------------------------
// Declarations (declaration.cpp): the host language's declaration text, as the plugin registers
// it ("Constructor(x as Double, y as Double)", "Width() as Double", "texts() as string").
struct DeclParam {
  std::string name;
  std::string type;  // as written, without "()"
  bool array = false;
  bool byRef = false;
  bool assigns = false;
  bool paramArray = false;
  bool hasDefault = false;
};
struct Declaration {
  std::string name;
  std::vector<DeclParam> params;
  std::string resultType;  // empty: no result
  bool resultArray = false;
  std::string error;  // non-empty: the text could not be read
};
Declaration parseDeclaration(std::string_view text);
// Whether two declarations name the same member: same name, same parameter types (array and
// ByRef marks included), compared without regard to case. Parameter names and defaults do not
// count, nor does the result.
bool sameMember(const Declaration &a, const Declaration &b);
// The binary type of a declared type ("Integer" -> I64, "NSRectZVK" -> Object).
Abi abiOfType(std::string_view type, bool array, bool byRef);
std::string describe(const Declaration &d);  // back to text, normalised

// ---------------------------------------------------------------------------------------------
// Classes (classes.cpp).
enum class ClassKind : uint8_t {
  Builtin,  // a class of the host itself ("RuntimeException")
  Plugin,   // registered by a plugin through REALRegisterClass
  Scripted  // a subclass defined by test code (Host::defineSubclass): host code's own class
};

struct HostClass;

// An event a plugin class declares; its identifier is what REALGetEventInstance receives.
struct EventDef {
  HostClass *owner = nullptr;
  std::string name;
  std::string declaration;
  intptr_t identifier = 0;
};

// The record an event's forSystemUse points to under plugin interface version 9: the second
// word is the identifier.
struct EventToken {
  const char *declaration;
  intptr_t identifier;
};

struct HostClass {
  std::string name;
  std::string superName;  // as registered; empty for a root class
  HostClass *super = nullptr;
  bool superResolved = true;  // false while the superclass is not registered yet
  ClassKind kind = ClassKind::Builtin;
  REALclassDefinition *def = nullptr;  // Plugin: the plugin's record, living for the process
  size_t pluginIndex = SIZE_MAX;       // Plugin: index into State::plugins
  bool duplicate = false;              // Plugin: a second class of a name already registered
  int64_t ownDataSize = 0;             // the bytes this level adds (rounded to 16)
  int64_t dataOffset = kREALobjectDataOffset;        // where this level's instance data begins
  std::vector<REALproperty> builtinProperties;       // Builtin: accessors of the host's own
  std::vector<REALmethodDefinition> builtinMethods;  // Builtin: methods found by declaration
  std::vector<EventImplementation> scriptedEvents;   // Scripted
  std::vector<EventDef *> events;                    // events this class declares
  // Builtin classes whose objects own more than their instance data (arrays, arrays.cpp): run
  // when such an object dies, before its data is overwritten; and asked for the strings and
  // objects it holds, which count as held while it is held (the balance).
  void (*finalize)(REALobject) = nullptr;
  // Builtin: run when New makes such an object, after its data is zeroed (a Date is now).
  void (*initialize)(REALobject) = nullptr;
  void (*heldValues)(REALobject, std::vector<REALobject> &, std::vector<REALstring> &) = nullptr;
  int64_t live = 0;
  int64_t made = 0;

  // A plugin level shares its plugin superclass's data (both begin at the same offset); a host
  // class's data comes before its subclasses'. The block is as large as the largest level needs.
  int64_t instanceSize() const {
    int64_t size = dataOffset + ownDataSize;
    if (kind != ClassKind::Builtin && super && super->kind != ClassKind::Builtin &&
        super->instanceSize() > size)
      size = super->instanceSize();
    return size;
  }
  bool isKindOf(const HostClass *other) const;
};

// ---------------------------------------------------------------------------------------------
// Objects (objects.cpp). The block handed out starts with the 48-byte header of rb_abi.h; the
// host keeps its own record of every object it ever made, also after death (a zombie), so a
// late lock, unlock or property access is caught and named.
enum class ObjState : uint8_t { Live, Dying, Dead };

struct ObjRec {
  REALobject object = nullptr;
  HostClass *cls = nullptr;
  uint64_t serial = 0;
  int64_t handleRefs = 0;  // references held by xhost::Object handles
  int64_t hostRefs = 0;    // references the host keeps itself: it dies when only they are left
  ObjState state = ObjState::Live;
  std::vector<void *> deathStack;
};

inline REALobjectHeader *header(REALobject o) {
  return reinterpret_cast<REALobjectHeader *>(o);
}
inline char *bytesOf(REALobject o) {
  return reinterpret_cast<char *>(o);
}

// ---------------------------------------------------------------------------------------------
// Strings (strings.cpp). The record stays after its last release, emptied, as a zombie.
struct StrRec {
  uint64_t magic = 0;
  int64_t refCount = 1;
  uint32_t encoding = 0xFFFF;
  bool dead = false;
  int64_t handleRefs = 0;
  uint64_t serial = 0;
  std::vector<void *> deathStack;
  std::string bytes;  // the string's bytes; std::string keeps a NUL after them
  // Later: converted forms by encoding, kept while the string lives.
};
inline StrRec *rec(REALstring s) {
  return reinterpret_cast<StrRec *>(s);
}
inline REALstring asString(StrRec *r) {
  return reinterpret_cast<REALstring>(r);
}

// ---------------------------------------------------------------------------------------------
// The process's host.
struct ModuleRec {
  REALmoduleDefinition *def = nullptr;
  size_t pluginIndex = 0;
};
struct GlobalRec {
  REALmethodDefinition *def = nullptr;
  size_t pluginIndex = 0;
};

struct State {
  Config config;
  std::recursive_mutex lock;
  std::vector<LoadedPlugin> plugins;
  std::vector<std::unique_ptr<HostClass>> classes;      // every class, in order of arrival
  std::unordered_map<std::string, HostClass *> byName;  // lower-case name -> first class
  std::deque<EventDef> eventDefs;                       // stable addresses
  std::deque<EventToken> eventTokens;
  intptr_t nextEventId = 0x1001;
  std::vector<ModuleRec> modules;
  std::vector<GlobalRec> globals;
  std::unordered_map<const void *, ObjRec> objects;  // every object ever made
  std::unordered_map<const void *, std::unique_ptr<StrRec>> strings;
  uint64_t nextSerial = 1;
  int64_t liveStrings = 0;
  int64_t stringsMade = 0;
  std::vector<std::string> unknownEntries;  // asked for, but no such entry
  long loadingPlugin = -1;                  // index into plugins while REALPluginMain runs
};

State &state();           // fatal when no host was started
State *stateIfStarted();  // null before Host::start

// classes.cpp
void installBuiltinClasses(State &s);
HostClass *findClass(State &s, std::string_view name);  // withheld classes are not found
const char *className(REALobject o);                    // for messages; "?" if unknown

// objects.cpp
ObjRec &liveRecord(REALobject o, const char *what);  // fatal for a non-object or a dead one
void lockObject(REALobject o);
void unlockObject(REALobject o);
REALobject newInstance(State &s, HostClass *cls);  // runs constructors; one reference

// strings.cpp
StrRec &liveString(REALstring s, const char *what);  // fatal for a non-string or a dead one
REALstring buildString(const void *data, size_t length, uint32_t encoding);
// A string the host makes of text it computed itself (a conversion, a property, a message): nil
// when the text is empty, for nil is the host's empty string. buildString is for the bytes a
// plugin or test code asks for, which may be none.
REALstring textString(const void *data, size_t length, uint32_t encoding);
void lockString(REALstring s);
void unlockString(REALstring s);

// properties.cpp
// Where and how a property is read and written. For instance properties 'self' is the object;
// shared and module properties have no instance.
struct PropertyRef {
  const REALproperty *prop = nullptr;
  HostClass *owner = nullptr;  // the class level that declares it (null for a module)
  REALobject self = nullptr;
  bool shared = false;
  Abi type = Abi::Void;
  std::string what;  // "NSRectZVK.Width", for messages
  bool standardGetter() const { return prop->getter == kREALstandardAccessor; }
  bool standardSetter() const { return prop->setter == kREALstandardAccessor; }
  void *slot() const;  // standard accessor: where the value lies in the instance data
};
// Finds an instance property by name in the class chain of o, from the class named `from` when
// one is given (a class of that chain); nullopt-like: prop null.
PropertyRef lookupProperty(REALobject o, std::string_view name, std::string_view from = {});
// Reads a standard property into out (abiSize bytes); String and Object values gain a reference
// for the caller.
void readStandard(const PropertyRef &p, void *out);
// Writes a standard property from in; String and Object values are locked, the old one released.
void writeStandard(const PropertyRef &p, const void *in);
// Releases the String and Object values of the standard properties of one class level.
void releaseStandardValues(REALobject o, HostClass *level);

// exceptions.cpp
void recordPending(REALobject exception);
// How host code raises e (its own reference, which this takes over): pending in the current call,
// and inside "PluginCallFunctionWithExceptionHandler" the raising code unwinds to that call. The
// raising code must hold nothing it would leak when unwound.
void raiseFromHostCode(REALobject exception);

// arrays.cpp
bool isArray(REALobject o);  // o must be a live object
// kVariantTypeArray plus the type code of the elements of a live host array (object arrays of
// Dates 7, of DateTimes 38, of anything else 9); 0 for an object that is no array. Under the lock.
int64_t arrayTypeCode(REALobject o);

// memory_blocks.cpp
void installMemoryBlockClass(State &s);  // the host class "MemoryBlock"

// variants.cpp
void installVariantClasses(State &s);   // "Variant" and its boxes ("_VariantString", ...)
int64_t variantTypeCode(REALobject o);  // 0 for nil, 9 for an object that is no box

// dictionaries.cpp
void installDictionaryClass(State &s);  // "Dictionary" and "KeyNotFoundException"

// dates.cpp
void installDateClasses(State &s);  // "Date", "DateTime" and "TimeZone"
// The type code of objects of cls: 7 for a Date, 38 for a DateTime (subclasses too), else 0.
int64_t dateTypeCode(const HostClass *cls);

// folder_items.cpp
void installFolderItemClass(State &s);  // "FolderItem" and "UnsupportedFormatException"
void *getTrueFolderItemFunction();      // the global method "GetTrueFolderItem"
void installDelegateClass(State &s);    // the host class "Delegate"

// Entry points: one function per RB_ENTRY_POINTS row, named impl_<operation>.
#define XHOST_DECLARE_ENTRY(op, entry, result, params) result impl_##op params;
RB_ENTRY_POINTS(XHOST_DECLARE_ENTRY)
#undef XHOST_DECLARE_ENTRY
double impl_REALGetRBVersion();
void impl_RegisterPluginVersion(uint32_t version);

}  // namespace xhost::detail

#endif  // XHOST_SRC_INTERNAL_H
