// strings_fixture.cpp: the overriding resolver and the helpers of the string converter tests.
#include "strings_fixture.h"

#include <cstdio>
#include <functional>
#include <map>

#include "plugin/startup.h"

namespace coretest {
namespace {

// Null until the host calls OverridingMain.
REALresolver gHostResolver = nullptr;

std::map<std::string, void *> &Overrides() {
  static std::map<std::string, void *> overrides;
  return overrides;
}

void *OverridingResolve(const char *entryName) {
  auto it = Overrides().find(entryName);
  // Being in the map decides, not the value: an entry overridden with nullptr answers null and
  // does not fall through to the host.
  if (it != Overrides().end()) return it->second;
  return gHostResolver ? gHostResolver(entryName) : nullptr;
}

void OverridingMain(REALresolver hostResolver) {
  // Stored before REALPluginMain runs, because the plugin may resolve entries during that call and
  // OverridingResolve would answer null for them.
  gHostResolver = hostResolver;
  REALPluginMain(&OverridingResolve);
}

}  // namespace

CFHolder MakeCF(std::u16string_view units) {
  return CFHolder(CFStringCreateWithCharacters(kCFAllocatorDefault,
                                               reinterpret_cast<const UniChar *>(units.data()),
                                               static_cast<CFIndex>(units.size())));
}

std::optional<std::u16string> UnitsOf(CFStringRef string) {
  if (!string) return std::nullopt;
  // Sized beforehand because CFStringGetCharacters copies exactly the range asked for and adds no
  // terminator.
  std::u16string units(static_cast<size_t>(CFStringGetLength(string)), u'\0');
  CFStringGetCharacters(string, CFRangeMake(0, static_cast<CFIndex>(units.size())),
                        reinterpret_cast<UniChar *>(units.data()));
  return units;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char piece[4];
  // unsigned char matters: a negative char would be widened with its sign, and 0xE9 would print as
  // ffffffe9.
  for (unsigned char b : bytes) {
    std::snprintf(piece, sizeof piece, "%02x", b);
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

std::string Hex(std::u16string_view units) {
  std::string out;
  char piece[6];
  for (char16_t u : units) {
    std::snprintf(piece, sizeof piece, "%04x", static_cast<unsigned>(u));
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

std::string Show(const std::optional<std::u16string> &units) {
  // The brackets keep an empty string, "[]", distinct from "nil".
  return units ? '[' + Hex(*units) + ']' : "nil";
}

std::optional<PendingException> RunAsPluginFunction(const std::function<void()> &body) {
  xhost::detail::CallScope scope;
  // Run outside the try, so a C++ exception that escapes the body reaches the test instead of
  // passing for a pending host exception.
  body();
  try {
    scope.raisePending();
  } catch (const xhost::HostException &e) {
    PendingException pending{e.className(), e.message(), 0};
    // e.message() is stored as plain bytes without a tag, so the encoding is read from the
    // exception object's own Message string.
    xhost::String message = e.exception().property<xhost::String>("Message");
    pending.messageEncoding = message.encoding();
    return pending;
  }
  return std::nullopt;
}

void StringsTest::Override(const std::string &entryName, void *function) {
  Overrides()[entryName] = function;
}

void *HostResolve(const char *entryName) {
  return gHostResolver ? gHostResolver(entryName) : nullptr;
}

void StringsTest::Start(double hostVersion) {
  config.hostVersion = hostVersion;
  HostedCoreTest::Start(&OverridingMain);
  // Discards what startup logged, so a test's first TakeLog shows only its own lines.
  TakeLog();
}

}  // namespace coretest
