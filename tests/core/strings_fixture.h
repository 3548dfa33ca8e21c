// strings_fixture.h: the fixture of the string converter tests.
//
// StringsTest starts the simulated host (its version and withheld entries set per test) and runs
// quill_core's REALPluginMain with a resolver of the test's own in front of the host's: an entry
// the test overrides answers the test's function, every other the host's. So a test can give
// the plugin a host entry that throws, answers oddly or counts its calls, and still check at the
// end (HostedCoreTest) that no host string, string-data record or Cocoa object was left alive.
#ifndef QUILL_TESTS_CORE_STRINGS_FIXTURE_H
#define QUILL_TESTS_CORE_STRINGS_FIXTURE_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cocoa/corefoundation.h"
#include "core_fixture.h"
#include "xhost/host.h"

namespace coretest {

// A CF string the test owns; released when the holder dies.
struct CFReleaser {
  void operator()(const void *cf) const {
    if (cf) CFRelease(cf);
  }
};
using CFHolder = std::unique_ptr<const __CFString, CFReleaser>;

CFHolder MakeCF(std::u16string_view units);
// The string's UTF-16 units; nullopt for nil.
std::optional<std::u16string> UnitsOf(CFStringRef string);
std::string Hex(std::string_view bytes);                       // "61 62 e9"
std::string Hex(std::u16string_view units);                    // "0061 0062 00e9"
std::string Show(const std::optional<std::u16string> &units);  // Hex, or "nil"

// What a pending host exception said, if a body left one.
struct PendingException {
  std::string className;
  std::string message;
  uint32_t messageEncoding = 0;
};
std::optional<PendingException> RunAsPluginFunction(const std::function<void()> &body);

// The host's own function for an entry (what the plugin would get without overrides), to forward
// to from an override; null before Start.
void *HostResolve(const char *entryName);

class StringsTest : public HostedCoreTest {
 protected:
  // Before Start: entry name -> the function the plugin gets for it (nullptr: the host lacks it).
  void Override(const std::string &entryName, void *function);
  // Starts the host with `config` and the plugin behind the overriding resolver; clears the log.
  void Start(double hostVersion);
};

}  // namespace coretest

#endif  // QUILL_TESTS_CORE_STRINGS_FIXTURE_H
