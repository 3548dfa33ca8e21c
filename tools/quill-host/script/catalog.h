// catalog.h: the classes and modules a script can name, and their members.
//
// Plugin classes and the module come from the records the plugin registered (the host keeps
// them: xhost::LoadedPlugin); their declarations are read once. Host classes (the
// RuntimeException family today; Variant, Dictionary, Date, MemoryBlock, FolderItem as the host
// grows) are rows of a table here, present when the host answers their name. Script classes are
// added when the script starts. Every kind is reached the same way: by name, up the superclass
// chain.
#ifndef QUILL_HOST_SCRIPT_CATALOG_H
#define QUILL_HOST_SCRIPT_CATALOG_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rb_abi.h"
#include "script/ast.h"
#include "script/ffi.h"
#include "script/parser.h"
#include "script/types.h"
#include "xhost/host.h"

namespace qh::script {

// A method, shared method, global method, event or delegate, with its declaration read.
struct Member {
  Signature sig;
  std::vector<Type> paramTypes;
  Type result;  // meaningful when sig.hasResult
  void *function = nullptr;
  std::string owner;  // the class or module that declares it
  // Its C signature, prepared for libffi on the first call (with the object first, or not).
  mutable std::shared_ptr<const CallPlan> plan;
  mutable bool planWithSelf = false;
  // Whether every parameter takes a plain value (no ByRef, array or ParamArray): -1 not yet known.
  mutable int8_t plainParams = -1;
  std::string what() const { return owner + "." + sig.text; }
};

enum class PropertyScope : uint8_t { Instance, Shared, Module };

struct PropertyEntry {
  PropertyScope scope = PropertyScope::Instance;
  std::string name;
  Type type;
  bool readable = false;
  bool writable = false;
  std::string owner;
  // An instance property, found by the host once and then reached by its accessor.
  mutable xhost::BoundProperty bound;
};

struct ConstantEntry {
  std::string name;
  std::string declaration;  // "kName = 5", kept for messages
  std::string valueText;    // the literal after "="
  std::string owner;
};

enum class ClassKind : uint8_t { Plugin, Host, Script };

struct ClassEntry {
  std::string name;
  // The host's own copy of the name (ObjectRef::className) last seen for an object of exactly
  // this class: the same address is the same name, found without comparing.
  mutable const std::string *hostName = nullptr;
  std::string superName;
  const ClassEntry *super = nullptr;
  ClassKind kind = ClassKind::Plugin;
  std::vector<Member> methods, sharedMethods, events, delegates;
  std::vector<PropertyEntry> properties, sharedProperties;
  std::vector<ConstantEntry> constants;
  // Host classes built by the script's New: how the constructor's arguments map to properties
  // (RuntimeException's message and error number).
  std::vector<std::string> constructorProperties;
  const ClassDef *script = nullptr;  // Script: the class as written
};

struct ModuleEntry {
  std::string name;
  std::vector<Member> methods, delegates;
  std::vector<PropertyEntry> properties;
  std::vector<ConstantEntry> constants;
};

class Catalog {
 public:
  // Reads what the loaded plugins registered and which host classes the host answers.
  void load(const std::vector<xhost::LoadedPlugin> &plugins);

  const ClassEntry *findClass(std::string_view name) const;
  const ModuleEntry *findModule(std::string_view name) const;
  const std::vector<std::unique_ptr<ModuleEntry>> &modules() const { return modules_; }
  // Global methods registered one by one (old hosts), after the modules' own.
  const std::vector<Member> &globalMethods() const { return globals_; }

  // The delegate a class or module declares under this name (the type of a parameter that
  // takes a routine); null when none does.
  const Member *findDelegate(std::string_view name) const;

  // A class of the script, deriving from a class already in the catalog.
  ClassEntry &addScriptClass(const ClassDef &def, const ClassEntry *super);

  // Whether o's class is cls or derives from it (the host's own class test).
  static bool isA(REALobject o, std::string_view className);

 private:
  void addPluginClass(const REALclassDefinition &def);
  std::map<std::string, std::unique_ptr<ClassEntry>> classes_;  // by lower-case name
  std::vector<std::unique_ptr<ModuleEntry>> modules_;
  std::vector<Member> globals_;
};

// Reads one registered declaration; throws SyntaxError naming the owner when it cannot.
Member readMember(const char *declaration, void *function, const std::string &owner);

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_CATALOG_H
