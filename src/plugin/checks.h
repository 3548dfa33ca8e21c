// checks.h: the checks every class and module definition passes before the host sees it.
//
// The host takes whatever it is handed and reports faults in a definition only much later, if
// at all: a wrong count or a standard accessor outside the instance data shows up as a crash
// inside the host. So every definition is checked here first and each fault is written to the
// log (always, whatever the debug switch). A finding never stops the registration. The checks
// also adapt the definition to the running host: flags words for older hosts, the instance data
// size, the record version. Definitions are static tables, changed in place.
//
// Load time only, on the host's loading thread.
#ifndef QUILL_PLUGIN_CHECKS_H
#define QUILL_PLUGIN_CHECKS_H

#include <cstdint>

#include "rb_abi.h"

// Checks, adapts and registers one class definition (REALRegisterClass). Without a part name
// nothing is registered.
void MyREALRegisterClass(REALclassDefinition *definition);

// Log the faults of one member table of the owner ownerName. Nothing is changed.
void CheckMethods(const char *ownerName, const REALmethodDefinition *table, int64_t count);
void CheckProperties(const char *ownerName, const REALproperty *table, int64_t count);
void CheckConstants(const char *ownerName, const REALconstant *table, int64_t count);
void CheckDelegates(const char *ownerName, const REALdelegate *table, int64_t count);

// Apply the flag rules for the running host to every record. A count below 1 or a nil table
// does nothing.
void FixFlags(REALmethodDefinition *table, int64_t count);
void FixFlags(REALproperty *table, int64_t count);

// The flag rules for one flags word, by the host version rbversion_rbversion:
// before 2020.02 the combination 0x8|0x100|0x200 (without 0x400) becomes console-safe 0x4;
// bit 0x40000 is dropped, and replaced by 0x4 on hosts from 2010.029 on.
uint32_t FixFlagsWord(uint32_t flags);

// Logs the faults of a module definition: its name, its table counts, its member tables and
// console-safe members of a console-unsafe module. Nothing is changed.
void CheckModule(const REALmoduleDefinition *module);

// Adapts a module definition to the running host: the default group bit 0x40 on every method,
// property and enum without a group bit, the flag rules on methods and properties, flags 4 for a
// module without flags, and the record version.
void FixModule(REALmoduleDefinition *module);

// Checks one global method registered by itself (without a module): its declaration, its
// function and its attributes.
void CheckGlobalMethod(const REALmethodDefinition *method);

#endif  // QUILL_PLUGIN_CHECKS_H
