// host_api.cpp: the process-wide values that describe the host the plugin was loaded into.
#include "plugin/host_api.h"

REALresolver gResolver = nullptr;
double rbversion_rbversion = 0;
uint32_t CurrentREALControlVersion = 0;
const char *gpartname = nullptr;

intptr_t EventIdentifierOf(const REALevent &event) {
  intptr_t word = event.forSystemUse;
  if (word == 0) return 0;
  if (CurrentREALControlVersion == 9) return reinterpret_cast<const intptr_t *>(word)[1];
  return word;
}
