// main.cpp: REALPluginMain, the start-up of the library.
//
// The host calls REALPluginMain once when it loads the library. It learns the host version,
// tells the host the plugin interface version, sets the debug switch from the environment and
// registers the classes and then the global functions. Nothing Cocoa-related happens here: the
// Cocoa side starts on the first use of a class.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "classes/geometry/global_module.h"
#include "plugin/checks.h"
#include "plugin/class_list.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"

REALmoduleDefinition *NewModule = nullptr;

namespace {

constexpr const char *kPartName = "Quill";

// Host versions at which the start-up changes its way.
constexpr double kDelegateHost = 2013.0;     // delegates, and the global module from here on
constexpr double kModuleHostLimit = 3000.0;  // hosts from here on get the functions one by one

// The method records of the module carry this group bit on top of their own flags.
constexpr uint32_t kModuleMethodGroup = 0x10;
constexpr uint32_t kModuleFlags = 4;

}  // namespace

uint32_t InterfaceVersionFor(double v) {
  if (v >= 2013.04) return 13;
  if (v >= 2013.03) return 12;
  if (v >= 2013.0) return 11;
  if (v >= 2012.0) return 10;
  return 9;
}

void ReadDebugSwitch() {
  const char *value = std::getenv("ZVKDEBUG");
  if (!value) return;
  if (std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0 ||
      strcasecmp(value, "yes") == 0)
    DebuggingEnabled = true;
}

void WarnAboutBlanks(const char *partName) {
  for (const char *c = partName; *c; ++c)
    if (*c == ' ')
      LogMessageX("%s%s %s", kDebugPrefix, "Warning: plugin name containts space character",
                  partName);
}

void StripDelegateSupport(REALclassDefinition *definition) {
  if (!definition) return;
  if (definition->sharedMethodCount > 0) definition->sharedMethodCount -= 1;
  definition->delegates = nullptr;
  definition->delegateCount = 0;
}

void RegisterGlobalModule(std::span<REALmethodDefinition> methods) {
  char name[100] = {};
  std::snprintf(name, sizeof name - 1, "%s%s", gpartname, "GlobalsZVK");

  NewModule = static_cast<REALmoduleDefinition *>(std::calloc(1, sizeof(REALmoduleDefinition)));
  if (!NewModule) {
    LogMessageX("%s%s", kDebugPrefix, "Warning: Failed to allocate memory for module definition.");
    return;
  }
  // The module gets heap copies of the records, marked with its group bit. An empty table
  // stays nil: a table with no records breaks the count rule.
  REALmethodDefinition *copies = nullptr;
  if (!methods.empty()) {
    copies = static_cast<REALmethodDefinition *>(
        std::calloc(methods.size(), sizeof(REALmethodDefinition)));
    if (!copies) {
      LogMessageX("%s%s", kDebugPrefix,
                  "Warning: Failed to allocate memory for method definitions.");
      return;
    }
    for (size_t i = 0; i < methods.size(); ++i) {
      copies[i] = methods[i];
      copies[i].mFlags |= kModuleMethodGroup;
    }
  }

  REALmoduleDefinition &m = *NewModule;
  m.version = CurrentREALControlVersion;
  m.name = strdup(name);
  m.methods = copies;
  m.methodCount = methods.size();
  m.properties = DebuggingSharedProperties;
  m.propertyCount = std::size(DebuggingSharedProperties);
  m.flags = kModuleFlags;

  CheckModule(NewModule);
  FixModule(NewModule);
  host::REALRegisterModule(NewModule);
}

void RegisterGlobalMethods(std::span<REALmethodDefinition> methods) {
  for (REALmethodDefinition &method : methods) {
    CheckGlobalMethod(&method);
    host::REALRegisterMethod(&method);
  }
}

extern "C" void REALPluginMain(REALresolver resolver) {
  gResolver = resolver;
  if (resolver) {
    auto getVersion = reinterpret_cast<REALGetRBVersionFn>(resolver("REALGetRBVersion"));
    if (getVersion) rbversion_rbversion = getVersion();
  }
  CurrentREALControlVersion = InterfaceVersionFor(rbversion_rbversion);
  if (!resolver) return;

  auto registerVersion =
      reinterpret_cast<RegisterPluginVersionFn>(resolver("RegisterPluginVersion"));
  if (registerVersion) registerVersion(CurrentREALControlVersion);

  gpartname = kPartName;
  ReadDebugSwitch();
  // In the IDE (not in a built application) the debug log names what was loaded into what.
  if (DebuggingEnabled && !host::REALinRuntime())
    LogMessageX("Loading %s in Xojo %.2f and plugin SDK version %d...", gpartname,
                rbversion_rbversion, static_cast<int>(CurrentREALControlVersion));
  WarnAboutBlanks(gpartname);

  if (rbversion_rbversion < kDelegateHost) StripDelegateSupport(sortDescriptorDefinition);
  for (REALclassDefinition *const *definition = classDefinitions; *definition; ++definition)
    MyREALRegisterClass(*definition);

  FixFlags(globalMethods.data(), static_cast<int64_t>(globalMethods.size()));
  if (rbversion_rbversion >= kDelegateHost && rbversion_rbversion < kModuleHostLimit)
    RegisterGlobalModule(globalMethods);
  else
    RegisterGlobalMethods(globalMethods);
}
