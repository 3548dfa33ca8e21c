// strings.cpp: host strings built from bytes.
#include "bridge/strings.h"

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

// Handles the UTF-8 case: the bytes go to the host unchanged, with their exact byte count and the
// encoding code as the tag, through REALBuildStringWithEncoding. Other codes are handed on the
// same way, without narrowing single-byte texts to ASCII and without converting UTF-16.
REALstring REALBuildUnicodeString(const char *data, size_t length, uint32_t encoding) {
  return GuardLanguageExceptions([&]() -> REALstring {
    if (!data || length == 0) return nullptr;
    if (length >= (size_t{1} << 31)) {
      if (DebuggingEnabled)
        LogMessageX("%s%s", kDebugPrefix, "Count too big for REALBuildUnicodeString.");
      return nullptr;
    }
    return host::REALBuildStringWithEncoding(data, static_cast<int>(length), encoding);
  });
}
