// startup.h: the steps of the plugin's start-up, REALPluginMain.
//
// All of it runs once, at load time, on the host's loading thread.
#ifndef QUILL_PLUGIN_STARTUP_H
#define QUILL_PLUGIN_STARTUP_H

#include <cstdint>
#include <span>

#include "rb_abi.h"

// The library's one export. The host calls it once, with its resolver.
extern "C" __attribute__((visibility("default"))) void REALPluginMain(REALresolver resolver);

// The module record of the global functions; made once at start-up and never freed, nil on
// hosts that get the functions one by one.
extern REALmoduleDefinition *NewModule;

// The plugin interface version for a host version: 9 to 13.
uint32_t InterfaceVersionFor(double hostVersion);

// Switches the debug log on when ZVKDEBUG is "1", "true" or "yes" in any case; any other value
// leaves the switch as it is.
void ReadDebugSwitch();

// One warning line for every blank in the part name, whatever the debug switch: the name of the
// global module is made from it.
void WarnAboutBlanks(const char *partName);

// For hosts before 2013.0: drops the last shared method (the one that takes a delegate) and
// the delegate table of a class definition.
void StripDelegateSupport(REALclassDefinition *definition);

// Registers the global functions as the module "<part name>GlobalsZVK": heap copies of the
// records (flag 0x10 added), the Debugging property, flags 4, checked and adapted like a class.
// An allocation failure is logged and registers nothing.
void RegisterGlobalModule(std::span<REALmethodDefinition> methods);

// Registers the global functions one by one (REALRegisterMethod), each checked first.
void RegisterGlobalMethods(std::span<REALmethodDefinition> methods);

#endif  // QUILL_PLUGIN_STARTUP_H
