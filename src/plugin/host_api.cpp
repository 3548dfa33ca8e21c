// host_api.cpp: the process-wide values that describe the host the plugin was loaded into.
#include "plugin/host_api.h"

REALresolver gResolver = nullptr;
double rbversion_rbversion = 0;
uint32_t CurrentREALControlVersion = 0;
const char *gpartname = nullptr;
