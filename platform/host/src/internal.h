// internal.h: what the files of the simulated host share. Not seen by tests or the plugin.
//
// One process-wide State holds the class table, the sets of live objects and strings, the
// loaded plugins and the configuration. Entry points that read or change the tables take the
// state lock (recursive, because constructors and destructors the host runs call back into it)
// only around bookkeeping; it is never held while plugin code runs, except by a constructor or
// destructor that the bookkeeping itself runs, on the same thread. References and liveness
// checks of objects and strings take no lock: they live in the values' own headers.
#ifndef XHOST_SRC_INTERNAL_H
#define XHOST_SRC_INTERNAL_H

#include <cstdarg>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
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
// The stack of a last release for a dead record to keep, when stacks are recorded and one was
// found; null otherwise.
inline std::vector<void *> *recordedDeathStack(bool record) {
  if (!record) return nullptr;
  std::vector<void *> stack = currentStack();
  return stack.empty() ? nullptr : new std::vector<void *>(std::move(stack));
}

// ---------------------------------------------------------------------------------------------
// Counts that every thread changes at once, on every object and string made and dropped: each of
// the first threads to count owns a shard of its own, which it changes with plain loads and
// stores (no locked instruction); later threads share the shards with locked adds. A read sums
// the shards: exact once the counting threads are done.
int threadShard();  // this thread's shard; kOwnShards and above: shared (objects.cpp)
inline constexpr int kOwnShards = 8;

class SplitCounter {
 public:
  void add(int64_t n) {
    int shard = threadShard();
    if (shard < kOwnShards) {
      std::atomic<int64_t> &v = shards_[shard].value;
      v.store(v.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    } else {
      shards_[shard % kOwnShards].shared.fetch_add(n, std::memory_order_relaxed);
    }
  }
  int64_t load() const {
    int64_t sum = 0;
    for (const Shard &s : shards_)
      sum += s.value.load(std::memory_order_relaxed) + s.shared.load(std::memory_order_relaxed);
    return sum;
  }

 private:
  struct alignas(64) Shard {
    std::atomic<int64_t> value{0};   // its own thread's
    std::atomic<int64_t> shared{0};  // the threads beyond kOwnShards'
  };
  Shard shards_[kOwnShards];
};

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
  SplitCounter live;
  SplitCounter made;
  // The String and Object values this level keeps in standard-accessor properties, found once.
  struct ManagedSlot {
    const REALproperty *prop;
    Abi type;            // String or Object
    bool inside = true;  // false: the offset lies outside the level's data
  };
  std::vector<ManagedSlot> managedSlots;
  std::once_flag managedSlotsFound;

  // How objects of this class are made and unmade, resolved at the first New once its layout is
  // settled (settleLayout drops it): the block's size, the constructors from the root down, and
  // what the death of each level runs, from the class up.
  struct Life {
    size_t size = 0;
    std::vector<void (*)(REALobject)> constructors;
    struct Level {
      HostClass *cls;
      void (*destructor)(REALobject);
      void (*finalize)(REALobject);
      const std::vector<ManagedSlot> *managed;
    };
    std::vector<Level> levels;
  };
  std::atomic<const Life *> life{nullptr};
  std::vector<std::unique_ptr<Life>> lives;  // all made, under the state lock: readers may hold one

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
// Tables of atomic words that grow and never move: word i stays where it is for the life of the
// process, so it is read and written without a lock. Chunk c holds 2^(c + kFirstBits) words.
template <class T>
class GrowingTable {
 public:
  GrowingTable() = default;
  GrowingTable(const GrowingTable &) = delete;
  GrowingTable &operator=(const GrowingTable &) = delete;
  ~GrowingTable() {
    for (auto &c : chunks_) delete[] c.load();
  }
  std::atomic<T> &at(size_t i) {
    size_t n = i + (size_t{1} << kFirstBits);
    unsigned c = static_cast<unsigned>(std::bit_width(n)) - 1 - kFirstBits;
    std::atomic<T> *chunk = chunks_[c].load(std::memory_order_acquire);
    if (!chunk) [[unlikely]]
      chunk = grow(c);
    return chunk[n - (size_t{1} << (c + kFirstBits))];
  }

 private:
  static constexpr unsigned kFirstBits = 10;
  std::atomic<T> *grow(unsigned c) {
    auto *fresh = new std::atomic<T>[size_t{1} << (c + kFirstBits)]();
    std::atomic<T> *expected = nullptr;
    if (chunks_[c].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
      return fresh;
    delete[] fresh;  // another thread made it first
    return expected;
  }
  std::atomic<std::atomic<T> *> chunks_[64 - kFirstBits] = {};
};

// The live objects or strings, for the accounting to walk: each record owns a slot of a table
// while it lives. Adding and removing take no lock: each thread keeps a few free slots of its own
// (no locked instruction at all), and beyond them free slots are a stack whose head carries a
// counter against reuse races; a freed slot is the next one taken.
template <class R>
class LiveSet {
 public:
  void add(R &r) {
    uint32_t i = takeSlot();
    r.slot = i;
    slots_.at(i).store(&r, std::memory_order_release);
  }
  void remove(R &r) {
    slots_.at(r.slot).store(nullptr, std::memory_order_relaxed);
    giveSlot(r.slot);
  }
  // Runs f on every record alive now (records added meanwhile may be missed).
  template <class F>
  void forEach(F &&f) {
    size_t end = used_.load(std::memory_order_acquire);
    for (size_t i = 0; i < end; ++i)
      if (R *r = slots_.at(i).load(std::memory_order_acquire)) f(*r);
  }

 private:
  static constexpr uint64_t kNone = 0xFFFFFFFFu;
  struct OwnSlots {
    static constexpr uint32_t kKept = 32;
    uint32_t count = 0;
    uint32_t slots[kKept];
  };
  // This thread's free slots (a thread that ends leaves at most kKept unused). The library is
  // loaded with the program: its thread-local state is reached without a call.
  static OwnSlots &ownSlots() {
    [[gnu::tls_model("initial-exec")]] static thread_local OwnSlots own;
    return own;
  }
  uint32_t takeSlot() {
    OwnSlots &own = ownSlots();
    if (own.count > 0) return own.slots[--own.count];
    uint64_t head = free_.load(std::memory_order_acquire);
    while ((head & kNone) != kNone) {
      uint32_t i = static_cast<uint32_t>(head);
      uint64_t next = links_.at(i).load(std::memory_order_relaxed);
      uint64_t taken = (((head >> 32) + 1) << 32) | next;
      if (free_.compare_exchange_weak(head, taken, std::memory_order_acq_rel,
                                      std::memory_order_acquire))
        return i;
    }
    size_t i = used_.fetch_add(1, std::memory_order_acq_rel);
    if (i >= kNone) fatal("more than %llu host values alive at once", 0xFFFFFFFEull);
    return static_cast<uint32_t>(i);
  }
  void giveSlot(uint32_t i) {
    OwnSlots &own = ownSlots();
    if (own.count < OwnSlots::kKept) {
      own.slots[own.count++] = i;
      return;
    }
    uint64_t head = free_.load(std::memory_order_relaxed);
    for (;;) {
      links_.at(i).store(static_cast<uint32_t>(head), std::memory_order_relaxed);
      uint64_t given = (((head >> 32) + 1) << 32) | i;
      if (free_.compare_exchange_weak(head, given, std::memory_order_release,
                                      std::memory_order_relaxed))
        return;
    }
  }
  GrowingTable<R *> slots_;
  GrowingTable<uint32_t> links_;
  std::atomic<uint64_t> free_{kNone};  // low word: the first free slot; high word: a counter
  std::atomic<size_t> used_{0};        // slots ever handed out
};

// ---------------------------------------------------------------------------------------------
// Objects (objects.cpp). The block handed out starts with the 48-byte header of rb_abi.h: the
// class word, a mark at 16 that tells a live object from a dead one, and the reference count at
// 24, counted atomically without a lock. The host's own words about the object (ObjRec) lie just
// before the header. A dead object keeps its block as a zombie, so a late lock, unlock or
// property access is caught and named, until it is one of more than Config::quarantine newer
// dead objects; then the block is freed.
enum class ObjState : uint8_t { Live, Dying, Dead };

struct alignas(16) ObjRec {
  HostClass *cls = nullptr;
  uint64_t serial = 0;
  std::atomic<int64_t> handleRefs{0};  // references held by xhost::Object handles
  int64_t hostRefs = 0;  // references the host keeps itself: it dies when only they are left
  std::atomic<ObjState> state{ObjState::Live};
  uint32_t slot = 0;                          // Live: its slot in Registry::objects
  const HostClass::Life *life = nullptr;      // how it was made and how it dies
  std::vector<void *> *deathStack = nullptr;  // Dead: the stack of its last release, if recorded
  REALobject object() {
    return reinterpret_cast<REALobject>(reinterpret_cast<char *>(this) + sizeof(ObjRec));
  }
};
static_assert(sizeof(ObjRec) % 16 == 0, "the header after it stays 16-byte aligned");
static_assert(sizeof(ObjRec) == 64, "the host's words take the 64 bytes before the header");

// The word at a place that may not be a live host value at all (a stale or foreign pointer): read
// as the host reads its own marks, outside the sanitizer's view of the caller's memory.
__attribute__((no_sanitize("address"))) inline uint64_t peekWord(const void *at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline REALobjectHeader *header(REALobject o) {
  return reinterpret_cast<REALobjectHeader *>(o);
}
inline char *bytesOf(REALobject o) {
  return reinterpret_cast<char *>(o);
}
inline ObjRec &recordOf(REALobject o) {
  return *reinterpret_cast<ObjRec *>(bytesOf(o) - sizeof(ObjRec));
}

// ---------------------------------------------------------------------------------------------
// Strings (strings.cpp). One block: this record, then the bytes and a NUL when they are short
// (longer bytes have a block of their own, freed at death). A dead string keeps its record,
// marked, among the newest dead strings of the thread that released it, as many as the objects'
// quarantine keeps.
struct StrRec {
  uint64_t magic = 0;  // the live or the dead mark
  std::atomic<int64_t> refCount{1};
  std::atomic<int64_t> handleRefs{0};
  uint64_t serial = 0;
  std::string_view bytes;  // the string's bytes; a NUL follows them
  uint32_t encoding = 0xFFFF;
  std::vector<void *> *deathStack = nullptr;  // dead: the stack of its last release, if recorded
};
inline StrRec *rec(REALstring s) {
  return reinterpret_cast<StrRec *>(s);
}
inline REALstring asString(StrRec *r) {
  return reinterpret_cast<REALstring>(r);
}

// Dead blocks kept as zombies, the newest of them: past the capacity the oldest is let go of. A
// block that died while a handle still held it is kept for good (the handle can never let go of it
// without stopping the run, and whoever holds it may still read its mark). No lock but for the
// blocks kept for good.
class Quarantine {
 public:
  // Keeps a dead block; answers the block it let go of to make room (null when none), which
  // belongs to the caller alone from then on.
  void *keep(void *block, bool forGood, size_t capacity);

 private:
  GrowingTable<void *> ring_;
  std::atomic<uint64_t> next_{0};
  std::mutex forGoodLock_;
  std::vector<void *> forGood_;
};

// What the live and dead objects share: the set the accounting walks and the quarantine (the
// strings keep theirs per thread, strings.cpp).
struct Registry {
  LiveSet<ObjRec> objects;
  Quarantine deadObjects;
};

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
  HostClass *lastFound = nullptr;  // what findClass answered last (classes stay for the process)
  // What REALnewInstance found last, read without the lock: a name maps to one class for good.
  std::atomic<HostClass *> lastMade{nullptr};
  std::deque<EventDef> eventDefs;  // stable addresses
  std::deque<EventToken> eventTokens;
  intptr_t nextEventId = 0x1001;
  std::vector<ModuleRec> modules;
  std::vector<GlobalRec> globals;
  Registry registry;
  std::atomic<uint64_t> nextSerial{1};      // see newSerial
  std::vector<std::string> unknownEntries;  // asked for, but no such entry
  long loadingPlugin = -1;                  // index into plugins while REALPluginMain runs
};

// A serial number no other object or string has: each thread takes a run of them at a time.
uint64_t newSerial(State &s);

State &state();           // fatal when no host was started
State *stateIfStarted();  // null before Host::start

// classes.cpp
void installBuiltinClasses(State &s);
HostClass *findClass(State &s, std::string_view name);  // withheld classes are not found
const char *className(REALobject o);                    // for messages; "?" if unknown

// objects.cpp
ObjRec &liveRecord(REALobject o, const char *what);  // fatal for a non-object or a dead one
bool isLiveObject(REALobject o);                     // false for nil, dead and foreign blocks
void lockObject(REALobject o);
void unlockObject(REALobject o);
REALobject newInstance(State &s, HostClass *cls);  // runs constructors; one reference
void forgetLife(HostClass *cls);  // the class's layout changed (under the state lock)

// strings.cpp
StrRec &liveString(REALstring s, const char *what);  // fatal for a non-string or a dead one
bool isLiveString(REALstring s);                     // false for nil, dead and foreign blocks
REALstring buildString(const void *data, size_t length, uint32_t encoding);
// A string the host makes of text it computed itself (a conversion, a property, a message): nil
// when the text is empty, for nil is the host's empty string. buildString is for the bytes a
// plugin or test code asks for, which may be none.
REALstring textString(const void *data, size_t length, uint32_t encoding);
void lockString(REALstring s);
void unlockString(REALstring s);
// The strings alive, and those ever made, summed over the threads.
int64_t liveStringCount();
int64_t stringsMadeCount();
// An xhost::String handle's reference taken (+1) or given back (-1); and the strings that handles
// hold now.
void noteStringHandle(REALstring s, int64_t delta);
std::vector<REALstring> handledStrings();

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
// The String and Object properties with a standard accessor of one class level (found once).
const std::vector<HostClass::ManagedSlot> &managedSlots(HostClass *level);

// exceptions.cpp
void recordPending(REALobject exception);
// How host code raises e (its own reference, which this takes over): pending in the current call,
// and inside "PluginCallFunctionWithExceptionHandler" the raising code unwinds to that call. The
// raising code must hold nothing it would leak when unwound.
void raiseFromHostCode(REALobject exception);

// arrays.cpp
bool isArray(REALobject o);  // o must be a live object
// kVariantTypeArray plus the type code of the elements of a live host array (object arrays of
// Dates 7, of DateTimes 38, of anything else 9); 0 for an object that is no array. cls is the
// class the caller's liveness check found. Under the lock.
int64_t arrayTypeCode(REALobject o, const HostClass *cls);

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
