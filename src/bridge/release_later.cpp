// release_later.cpp: the two scope guards.
#include "bridge/release_later.h"

#include "plugin/host_api.h"

fmCFReleaseLater::~fmCFReleaseLater() {
  // CFRelease stops the process when given NULL, so a guard made with nil, or cleared by its step,
  // skips the call.
  if (object) CFRelease(object);
  object = nullptr;
}

rbFreeLater::~rbFreeLater() {
  if (object) {
    if (*object) host::REALUnlockObject(*object);
    *object = nullptr;
    object = nullptr;
  }
  if (string) {
    if (*string) host::REALUnlockString(*string);
    *string = nullptr;
    string = nullptr;
  }
}
