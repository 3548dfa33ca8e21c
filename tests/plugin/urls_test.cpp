// NSURL to host values: a file URL becomes the FolderItem of its path when the host can make one
// (through GetTrueFolderItem, or else a FolderItem constructor inside the host's guarded call);
// a URL the host cannot turn into a FolderItem, and any other URL, the String of its absolute form.
#include <cstdlib>

#include "conversion_fixture.h"
#include "xhost/folder_item.h"

namespace conversion {
namespace {

id FileURL(const char *path) {
  return cocoa::send<id>(objc_getClass("NSURL"), Sel("fileURLWithPath:"), Str(path));
}
id URL(const char *text) {
  return cocoa::send<id>(objc_getClass("NSURL"), Sel("URLWithString:"), Str(text));
}

// "FolderItem <path>", "String <text>", or what else came.
std::string Outcome(const InCall &result) {
  std::string outcome;
  if (!result.value)
    outcome = "nil";
  else if (result.value.className() == "FolderItem")
    outcome = "FolderItem " + xhost::folderItemPath(result.value);
  else
    outcome = Describe(result.value);
  if (!result.exception.empty()) outcome += " raising " + result.exception;
  return outcome;
}

struct HostKind {
  const char *what;
  void (*configure)(xhost::Config &);
};
void PrintTo(const HostKind &host, std::ostream *out) {
  *out << host.what;
}

constexpr const char *kFullConstructor =
    "FolderItem.Constructor(path As String, pathMode As FolderItem.PathModes, followAlias As "
    "Boolean)";

// Every host that can make FolderItems one way or another.
const HostKind kHosts[] = {
    {"GlobalMethod", [](xhost::Config &) {}},
    {"FullConstructor", [](xhost::Config &c) { c.withheldGlobalMethods = {"GetTrueFolderItem"}; }},
    {"ModeConstructorOnly",
     [](xhost::Config &c) {
       c.withheldGlobalMethods = {"GetTrueFolderItem"};
       c.withheldMethods = {kFullConstructor};
     }},
    {"OldHost", [](xhost::Config &c) { c.hostVersion = 2012.0; }},
};

class URLs : public ConversionTest, public ::testing::WithParamInterface<HostKind> {
  void configure(xhost::Config &config) override {
    config.unreachablePaths = {"/unreachable"};
    GetParam().configure(config);
  }
};

TEST_P(URLs, FileURLsBecomeFolderItemsAndOtherURLsStrings) {
  struct Case {
    id url;
    const char *expected;
  };
  const Case cases[] = {
      {FileURL("/tmp/some file.txt"), "FolderItem /tmp/some file.txt"},
      {FileURL("/unreachable/x"), "_VariantString file:///unreachable/x"},
      {URL("https://example.com/a?b=c"), "_VariantString https://example.com/a?b=c"},
  };
  for (const Case &c : cases) EXPECT_EQ(Outcome(ConvertInCall(c.url)), c.expected);
  // Twice: the global method, or its absence, is found once and the result is the same.
  EXPECT_EQ(Outcome(ConvertInCall(FileURL("/tmp/y"))), "FolderItem /tmp/y");
}

INSTANTIATE_TEST_SUITE_P(Hosts, URLs, ::testing::ValuesIn(kHosts),
                         [](const auto &info) { return std::string(info.param.what); });

struct ThinHost {
  const char *what;
  void (*configure)(xhost::Config &);
  const char *expected;  // for a file URL of /tmp/z
};
void PrintTo(const ThinHost &host, std::ostream *out) {
  *out << host.what;
}

const ThinHost kThinHosts[] = {
    {"NoFolderItemClass", [](xhost::Config &c) { c.withheldClasses = {"FolderItem"}; },
     "_VariantString file:///tmp/z"},
    {"NoConstructor",
     [](xhost::Config &c) {
       c.withheldMethods = {kFullConstructor,
                            "FolderItem.Constructor(path As String, pathMode As Integer = 0)"};
     },
     "_VariantString file:///tmp/z"},
    {"NoGlobalMethodLoader", [](xhost::Config &c) { c.withheldEntries = {"REALLoadGlobalMethod"}; },
     "FolderItem /tmp/z"},
};

class URLsOnAThinHost : public ConversionTest, public ::testing::WithParamInterface<ThinHost> {
  void configure(xhost::Config &config) override {
    config.withheldGlobalMethods = {"GetTrueFolderItem"};
    GetParam().configure(config);
  }
};

TEST_P(URLsOnAThinHost, FileURLsBecomeFolderItemsWhereTheHostCanStillMakeThem) {
  EXPECT_EQ(Outcome(ConvertInCall(FileURL("/tmp/z"))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Hosts, URLsOnAThinHost, ::testing::ValuesIn(kThinHosts),
                         [](const auto &info) { return std::string(info.param.what); });

// Without the guarded call the constructor's exception is not caught: it stays pending for the
// host code that called, which drops the conversion's result with it.
class URLsWithoutGuardedCall : public ConversionTest {
  void configure(xhost::Config &config) override {
    config.unreachablePaths = {"/unreachable"};
    config.withheldGlobalMethods = {"GetTrueFolderItem"};
    config.withheldEntries = {"PluginCallFunctionWithExceptionHandler"};
  }
};

TEST_F(URLsWithoutGuardedCall, TheConstructorsExceptionReachesTheHostCode) {
  InCall result = ConvertInCall(FileURL("/unreachable/x"));
  EXPECT_EQ(result.exception,
            "UnsupportedFormatException: FolderItem: the host cannot reach \"/unreachable/x\"");
  EXPECT_EQ(Outcome(ConvertInCall(FileURL("/tmp/fine"))), "FolderItem /tmp/fine");
}

class URLTraces : public ConversionTest {
  void configure(xhost::Config &config) override {
    config.hostVersion = 2012.5;  // no module: the log is switched on from the environment
    config.withheldGlobalMethods = {"GetTrueFolderItem"};
    setenv("ZVKDEBUG", "1", 1);
  }
  void TearDown() override {
    unsetenv("ZVKDEBUG");
    ConversionTest::TearDown();
  }
};

TEST_F(URLTraces, OldHostsGetMode1AndTheMissingGlobalMethodIsLookedUpOnce) {
  clearLog();
  ConvertInCall(FileURL("/tmp/a"));
  EXPECT_TRUE(logged("ZVK Debug: pathmode 1"));
  EXPECT_TRUE(logged("ZVK Debug: GetTrueFolderItem missing"));
  clearLog();
  EXPECT_EQ(Outcome(ConvertInCall(FileURL("/tmp/b"))), "FolderItem /tmp/b");
  EXPECT_FALSE(logged("GetTrueFolderItem missing"));
}

}  // namespace
}  // namespace conversion
