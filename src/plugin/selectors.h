// selectors.h: a selector by its name, as every send of the plugin names one.
#ifndef QUILL_PLUGIN_SELECTORS_H
#define QUILL_PLUGIN_SELECTORS_H

#include "cocoa/objc.h"

inline SEL Sel(const char *name) {
  return sel_registerName(name);
}

#endif  // QUILL_PLUGIN_SELECTORS_H
