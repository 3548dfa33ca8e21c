// host.h: the simulated host runtime, as seen from C++ test code and from quill-host.
//
// One host per process (the entry points a plugin resolves are plain C functions), made with
// xhost::Host::start(config). It loads plugin libraries with dlopen, hands each REALPluginMain
// the resolver, keeps what they registered, creates and counts host objects and strings, and
// raises pending exceptions when a plugin function returns.
#ifndef XHOST_HOST_H
#define XHOST_HOST_H

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rb_abi.h"
#include "xhost/arrays.h"
#include "xhost/calls.h"
#include "xhost/handles.h"

namespace xhost {

// Where an array object keeps the fields the plugin's direct element read relies on
// (rb_abi.h, docs/host-abi.md). Each layout but the first breaks that reliance in one way, which
// the plugin's one-time self-test must notice; the host's own procedures work the same in all.
enum class ArrayLayout : uint8_t {
  Documented,           // as the table says for the running host version
  ExtraReference,       // a fresh array counts 2 references: the host keeps one of its own
  DimensionsElsewhere,  // the number of dimensions is not at byte 64 (that field holds 0)
  OtherVersion,         // the layout of the other side of 2021.0 (dimension width, upper bound)
};

// What kind of host to emulate.
struct Config {
  double hostVersion = 2019.0;            // what "REALGetRBVersion" answers
  bool reportVersion = true;              // false: the resolver has no "REALGetRBVersion"
  bool inRuntime = false;                 // what REALinRuntime answers (false: the IDE loads)
  std::set<std::string> withheldEntries;  // entry names the resolver answers with null
  std::set<std::string> withheldClasses;  // host classes REALnewInstance and lookups refuse
  // Keep the stack of each object's and string's last release, so that a later use of the dead
  // value reports where it died as well. Costs a stack walk per death; benchmarks turn it off.
  bool recordDeathStacks = true;
  // How many dead objects, and how many dead strings, are kept as zombies (their blocks marked
  // dead, so that a later use is caught and named) before the oldest is freed; 0 frees at once.
  size_t quarantine = 65536;
  // Whether REALGetStringCFString (and REALCopyStringCFString) answer a CF string; false makes
  // the plugin build its CF strings from the bytes itself, as with a host that supplies none.
  bool supplyCFStrings = true;
  ArrayLayout arrayLayout = ArrayLayout::Documented;
  // Global methods REALLoadFrameworkMethod does not offer, by name ("GetTrueFolderItem", "LenB",
  // "VarType"), compared without regard to case.
  std::set<std::string> withheldGlobalMethods;
  // Methods of host classes REALLoadObjectMethod does not offer, as "Class.Declaration"
  // ("MemoryBlock.Constructor(bytes as Integer)"), matched as declarations are.
  std::set<std::string> withheldMethods;
  // POSIX paths (and everything inside them) for which the FolderItem constructors raise
  // UnsupportedFormatException and GetTrueFolderItem answers nil: locations the host cannot
  // reach.
  std::set<std::string> unreachablePaths;
  // MemoryBlock "Constructor(bytes as Integer)": sizes above this raise OutOfMemoryException;
  // blocks come out this many bytes smaller than asked (not below 0).
  int64_t memoryBlockLimit = int64_t{1} << 40;
  int64_t memoryBlockShortfall = 0;
};

// A plugin library could not be loaded: no file, not a shared library, no REALPluginMain.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What one plugin library handed the host while REALPluginMain ran.
struct LoadedPlugin {
  std::string path;
  uint32_t interfaceVersion = 0;                // from RegisterPluginVersion; 0 if never called
  std::vector<REALclassDefinition *> classes;   // in registration order
  std::vector<REALmoduleDefinition *> modules;  // in registration order
  std::vector<REALmethodDefinition *> globalMethods;  // single registrations, in order
  // Class names this plugin registered that an earlier registration already held: the earlier
  // class answers for the name (REALnewInstance, lookups); these records still get their
  // forSystemUse written.
  std::vector<std::string> duplicateClasses;
};

// Test code's implementation of one event of a plugin class: the function the plugin obtains
// through REALGetEventInstance. Its C signature is the event's: R e(REALobject self, args...).
struct EventImplementation {
  std::string name;  // the event's name as declared ("CaughtException")
  void *function = nullptr;
};

// A subclass written in host code: a class of its own name deriving from a registered class,
// implementing some of its events. It adds no instance data and no members.
struct SubclassSpec {
  std::string name;
  std::string superName;
  std::vector<EventImplementation> events;
};

// What is alive that no handle of the test holds (directly, or through a String or Object
// property of an object it holds).
struct Balance {
  std::map<std::string, int64_t> objects;  // class name -> live objects
  int64_t strings = 0;                     // live host strings
  int64_t stringData = 0;                  // REALGetStringData records not yet disposed
  bool clean() const { return objects.empty() && strings == 0 && stringData == 0; }
  // "3 NSRectZVK, 1 RuntimeException, 2 strings, 1 string-data record"; "" when clean
  std::string text() const;
};

class Host {
 public:
  // Starts the process's host with this configuration; a second start is a fatal error.
  static Host &start(const Config &config);
  static Host &get();  // the started host; fatal if none

  const Config &config() const;

  // dlopen + REALPluginMain(resolver). Throws LoadError with one clear line.
  const LoadedPlugin &load(const std::string &path);
  const std::vector<LoadedPlugin> &plugins() const;

  // Runs main as the REALPluginMain of a plugin named name, without dlopen: the host tests'
  // crafted plugins. Otherwise the same as load().
  const LoadedPlugin &loadStatic(const std::string &name, REALPluginMainFn main);

  // The resolver the plugin receives.
  static void *resolve(const char *entryName);
  // Entry names the plugins asked for that no row implements (withheld ones not included).
  std::vector<std::string> unknownEntries() const;

  // A new object of a registered plugin class, a host class or a defined subclass, as host code's
  // New makes it before any Constructor method: instance data zeroed, class constructors run
  // (superclass first). No Constructor method runs, not even a parameterless one (host code's
  // New without arguments would run that; the overload below does). Throws CallError for a class
  // the host does not know (or withholds), HostException when a constructor raised.
  Object newObject(std::string_view className);
  // The same, then the Constructor method that matches the declaration, with these arguments.
  template <class... A>
  Object newObject(std::string_view className, std::string_view constructor, A &&...args);

  // Shared methods of a class, global methods (the modules' and the single registrations, in the
  // order of registration), shared and module properties; see xhost/calls.h.
  template <class R = void, class... A>
  R callShared(std::string_view className, std::string_view declaration, A &&...args);
  template <class R = void, class... A>
  R callGlobal(std::string_view declaration, A &&...args);
  template <class T>
  T sharedProperty(std::string_view className, std::string_view name);
  template <class T>
  void setSharedProperty(std::string_view className, std::string_view name, const T &value);
  template <class T>
  T moduleProperty(std::string_view name);
  template <class T>
  void setModuleProperty(std::string_view name, const T &value);

  // Registers a host-code subclass (events implemented by test code). CallError if the
  // superclass is unknown or the name taken.
  void defineSubclass(const SubclassSpec &spec);

  // Accounting.
  Balance balance() const;
  int64_t liveObjects(std::string_view className) const;  // of exactly this class
  int64_t objectsMade(std::string_view className) const;  // since start, of exactly this class
  int64_t liveStrings() const;
  int64_t stringsMade() const;
  int64_t heldStringData() const;  // REALGetStringData records not yet disposed

 private:
  Host() = default;
};

template <class... A>
Object Host::newObject(std::string_view className, std::string_view constructor, A &&...args) {
  Object o = newObject(className);
  o.call<void>(constructor, std::forward<A>(args)...);
  return o;
}
template <class R, class... A>
R Host::callShared(std::string_view className, std::string_view declaration, A &&...args) {
  return detail::invoke<R>(detail::sharedMethod(className, declaration), nullptr,
                           std::forward<A>(args)...);
}
template <class R, class... A>
R Host::callGlobal(std::string_view declaration, A &&...args) {
  return detail::invoke<R>(detail::globalMethod(declaration), nullptr, std::forward<A>(args)...);
}
template <class T>
T Host::sharedProperty(std::string_view className, std::string_view name) {
  return detail::readProperty<T>(detail::PropertyOwner::Shared, nullptr, className, name);
}
template <class T>
void Host::setSharedProperty(std::string_view className, std::string_view name, const T &value) {
  detail::writeProperty<T>(detail::PropertyOwner::Shared, nullptr, className, name, value);
}
template <class T>
T Host::moduleProperty(std::string_view name) {
  return detail::readProperty<T>(detail::PropertyOwner::Module, nullptr, {}, name);
}
template <class T>
void Host::setModuleProperty(std::string_view name, const T &value) {
  detail::writeProperty<T>(detail::PropertyOwner::Module, nullptr, {}, name, value);
}

}  // namespace xhost

#endif  // XHOST_HOST_H
