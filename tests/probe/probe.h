// probe.h: what the files of the probe part share.
//
// The probe part is a small plugin library that plays the other parts of the family in one
// process with libquill.so. Like them, it reaches the host only through the resolver it is
// handed, and libquill only through the Cocoa run time: the registry from NSException's
// GetInstancesDictionaryZVK, the converters from NSDictionary's VariantZVK class methods, each
// asked for with respondsToSelector: first. It includes nothing of libquill's sources.
#ifndef QUILL_TESTS_PROBE_PROBE_H
#define QUILL_TESTS_PROBE_PROBE_H

#include <string>

#include "cocoa/objc.h"
#include "rb_abi.h"

namespace probe {

// The resolver REALPluginMain received; entries are looked up at each use (the probe is not
// on a hot path of anything it measures).
extern REALresolver gResolve;

template <class F>
F entry(const char *name) {
  return gResolve ? reinterpret_cast<F>(gResolve(name)) : nullptr;
}

SEL Sel(const char *name);

// Whether cls answers the class message selector.
bool ClassAnswers(const char *className, const char *selector);

// Registers the wrapper classes (wrapper_classes.cpp).
void RegisterWrapperClasses();

// The handle of a wrapper of one of this part's own classes (borrowed), as the part that
// defines a class reads its objects; nil for any other value.
id HandleOfOwnWrapper(REALobject v);

// Registers the module of global functions (probe_functions.cpp).
void RegisterProbeModule();

}  // namespace probe

#endif  // QUILL_TESTS_PROBE_PROBE_H
