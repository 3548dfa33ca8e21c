// Build anchor for the plugin entry; replaced by the start-up sequence.
#include "rb_abi.h"
extern "C" __attribute__((visibility("default"))) void REALPluginMain(REALresolver) {}
