// call_stack.cpp: one callStackSymbols line per frame, in the macOS format
//   "%-4d%-35s 0x%016lx %s + %lu"
// index, image base name, address, symbol and the offset into it. A frame outside every
// image reads "???" and "0x0 + <address in decimal>"; a frame in an image whose symbol is not
// exported reads "0x<image base> + <offset from the base>". Symbols are shown as the image
// exports them (C++ names mangled), as on the real platform.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/foundation.h"

namespace cocoa::fn {

std::string call_stack_line(int index, void *address) {
  Dl_info info{};
  const char *image = "???";
  std::string symbol = "0x0";
  unsigned long offset = reinterpret_cast<unsigned long>(address);
  if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
    const char *slash = strrchr(info.dli_fname, '/');
    image = slash != nullptr ? slash + 1 : info.dli_fname;
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
      symbol = info.dli_sname;
      offset = reinterpret_cast<unsigned long>(address) -
               reinterpret_cast<unsigned long>(info.dli_saddr);
    } else {
      char base[32];
      snprintf(base, sizeof base, "0x%lx", reinterpret_cast<unsigned long>(info.dli_fbase));
      symbol = base;
      offset = reinterpret_cast<unsigned long>(address) -
               reinterpret_cast<unsigned long>(info.dli_fbase);
    }
  }
  char prefix[128];
  snprintf(prefix, sizeof prefix, "%-4d%-35s 0x%016lx ", index, image,
           reinterpret_cast<unsigned long>(address));
  return prefix + symbol + " + " + std::to_string(offset);
}

}  // namespace cocoa::fn
