// The guarded region: a Cocoa exception inside a plugin function becomes a pending host
// exception "NSExceptionZVK", is logged once, and the function returns its zero value.
//
// The functions below are guarded functions of the test's own, run as the host runs a plugin
// function (one call scope), with quill_core's start-up registered in the simulated host.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/errors/cocoa_guard.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "core_fixture.h"
#include "plugin/diagnostics.h"
#include "registry/registry.h"

namespace coretest {
namespace {

constexpr const char *kReason =
    "*** -[__NSArray0 objectAtIndex:]: index 5 beyond bounds for empty NSArray";

SEL Sel(const char *name) {
  return sel_registerName(name);
}

// The Cocoa work of every guarded function below: index 5 of an empty array.
id ObjectFiveOfEmptyArray() {
  id empty = cocoa::send<id>(objc_getClass("NSArray"), Sel("array"));
  return cocoa::send<id>(empty, Sel("objectAtIndex:"), NSUInteger{5});
}

// What host code sees once the plugin function has returned.
struct Seen {
  std::string className;  // "" when nothing was raised
  std::optional<std::string> message, name, reason;
};

std::optional<std::string> StringProperty(const xhost::Object &o, const char *name) {
  xhost::String s = o.property<xhost::String>(name);
  if (!s) return std::nullopt;
  return s.bytes();
}

// Runs body as one plugin function called by the host.
Seen RunAsPluginFunction(const std::function<void()> &body) {
  Seen seen;
  xhost::detail::CallScope scope;
  body();
  try {
    scope.raisePending();
  } catch (const xhost::HostException &e) {
    seen.className = e.className();
    seen.message = StringProperty(e.exception(), "Message");
    if (seen.className == "NSExceptionZVK") {
      seen.name = StringProperty(e.exception(), "Name");
      seen.reason = StringProperty(e.exception(), "Reason");
    }
  }
  return seen;
}

std::string Show(const std::optional<std::string> &s) {
  return s ? "\"" + *s + "\"" : "nil";
}

// The log lines in the shape of the caught-exception line.
std::vector<std::string> CaughtLines(const std::vector<std::string> &log) {
  std::vector<std::string> lines;
  for (const std::string &line : log)
    if (line.rfind("A ", 0) == 0) lines.push_back(line);
  return lines;
}

// The registry lives as long as the process: made before the fixture's balance starts.
void MakeTheRegistry() {
  cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                      Sel("GetInstancesDictionaryZVK"));
}

class Guard : public HostedCoreTest {
 protected:
  void SetUp() override {
    MakeTheRegistry();
    HostedCoreTest::SetUp();
    StartPlugin();
    CocoaInit();  // its one-time objects exist before the test's balance counts
    NSSetUncaughtExceptionHandler(nullptr);
    pool_ = objc_autoreleasePoolPush();
    TakeLog();
  }
  void TearDown() override {
    objc_autoreleasePoolPop(pool_);
    DebuggingEnabled = false;
    HostedCoreTest::TearDown();
  }
  void *pool_ = nullptr;
};

// Every result type gives its zero value, and host code sees the same exception each time.
TEST_F(Guard, ACaughtExceptionRaisesNSExceptionZVKAndReturnsZero) {
  struct Row {
    const char *what;
    std::function<bool()> call;  // runs the guarded function; true when it returned zero
  };
  const Row rows[] = {
      {"object",
       [] {
         return GuardedCocoa<REALobject>([] {
                  ObjectFiveOfEmptyArray();
                  return reinterpret_cast<REALobject>(1);
                }) == nullptr;
       }},
      {"string",
       [] {
         return GuardedCocoa<REALstring>([] {
                  ObjectFiveOfEmptyArray();
                  return reinterpret_cast<REALstring>(1);
                }) == nullptr;
       }},
      {"integer",
       [] {
         return GuardedCocoa<int64_t>([] {
                  ObjectFiveOfEmptyArray();
                  return int64_t{7};
                }) == 0;
       }},
      {"boolean",
       [] {
         return GuardedCocoa<RBBoolean>([] {
                  ObjectFiveOfEmptyArray();
                  return RBBoolean{1};
                }) == 0;
       }},
      {"double",
       [] {
         return GuardedCocoa<double>([] {
                  ObjectFiveOfEmptyArray();
                  return 2.5;
                }) == 0.0;
       }},
      {"procedure",
       [] {
         bool after = false;
         GuardedCocoa<void>([&] {
           ObjectFiveOfEmptyArray();
           after = true;
         });
         return !after;
       }},
  };
  const std::string message = std::string("A Cocoa NSRangeException was not handled: ") + kReason;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    bool zero = false;
    Seen seen = RunAsPluginFunction([&] { zero = row.call(); });
    EXPECT_TRUE(zero) << "the function's result is not its zero value";
    EXPECT_EQ(seen.className, "NSExceptionZVK");
    EXPECT_EQ(seen.message, message) << "got " << Show(seen.message);
    EXPECT_EQ(seen.name, "NSRangeException") << "got " << Show(seen.name);
    EXPECT_EQ(seen.reason, kReason) << "got " << Show(seen.reason);
    EXPECT_EQ(CaughtLines(TakeLog()), std::vector<std::string>{std::string("A NSRangeException: ") +
                                                               kReason + ", Info: (null)"});
  }
}

TEST_F(Guard, TheResultOfABodyThatFinishesIsKept) {
  Seen seen;
  int64_t result = 0;
  seen = RunAsPluginFunction([&] { result = GuardedCocoa<int64_t>([] { return int64_t{42}; }); });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen.className, "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_F(Guard, LanguageExceptionsPassThrough) {
  EXPECT_THROW(GuardedCocoa<int64_t>([]() -> int64_t { throw std::out_of_range("not Cocoa"); }),
               std::out_of_range);
  EXPECT_THROW(GuardedCocoaLogging([] { throw std::runtime_error("not Cocoa"); }),
               std::runtime_error);
}

// The log line and the message with nil parts print nil as Cocoa does.
TEST_F(Guard, NilReasonAndUserInfoPrintAsNil) {
  Seen seen = RunAsPluginFunction([] {
    GuardedCocoa<void>([] {
      id e =
          cocoa::send<id>(objc_getClass("NSException"), Sel("exceptionWithName:reason:userInfo:"),
                          NSGenericException, nil, nil);
      cocoa::send<void>(e, Sel("raise"));
    });
  });
  EXPECT_EQ(seen.message, "A Cocoa NSGenericException was not handled: (null)")
      << "got " << Show(seen.message);
  EXPECT_EQ(seen.reason, std::nullopt);
  EXPECT_EQ(CaughtLines(TakeLog()),
            std::vector<std::string>{"A NSGenericException: (null), Info: (null)"});
}

// The logging form raises nothing and carries on after the region.
TEST_F(Guard, TheLoggingFormLogsTheExceptionAndCarriesOn) {
  bool after = false;
  Seen seen = RunAsPluginFunction([&] {
    GuardedCocoaLogging([] { ObjectFiveOfEmptyArray(); });
    after = true;
  });
  EXPECT_TRUE(after);
  EXPECT_EQ(seen.className, "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{kReason});  // "%@": the description
}

// The traces of the whole way: the raise, the host object made for it, host code reading its
// Name and Reason, and its destruction, which releases the Cocoa exception it held.
TEST_F(Guard, TracesWhileDebugging) {
  DebuggingEnabled = true;
  RunAsPluginFunction([] { GuardedCocoa<void>([] { ObjectFiveOfEmptyArray(); }); });
  std::vector<std::string> log = TakeLog();
  ASSERT_FALSE(log.empty());
  const std::string first = log[0];
  const std::string prefix = "ZVK Debug: RaiseNSExceptions ";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  const std::string address = first.substr(prefix.size());
  EXPECT_EQ(log, (std::vector<std::string>{
                     prefix + address,
                     std::string("A NSRangeException: ") + kReason + ", Info: (null)",
                     "ZVK Debug: +[NSException(NewNSExceptionZVK) NewNSExceptionZVK:]",
                     "ZVK Debug: NSExceptionConstructor",
                     "ZVK Debug: RaiseNSExceptions ends " + address,
                     "ZVK Debug: GetName",
                     "ZVK Debug: GetReason",
                     "ZVK Debug: NSExceptionDestructor " + address,
                     "ZVK Debug: UnregisterInstance " + address,
                 }));
}

// ---------------------------------------------------------------------------------------------
// Thinner hosts: what reaches host code when the host lacks a class or an entry.
struct HostCase {
  const char *what;
  std::vector<std::string> withheldEntries;
  std::vector<std::string> withheldClasses;
  const char *className;  // "" : nothing raised
  std::optional<std::string> message;
};

void PrintTo(const HostCase &c, std::ostream *os) {
  *os << c.what;
}

class GuardOnHost : public HostedCoreTest, public ::testing::WithParamInterface<HostCase> {
 protected:
  void SetUp() override {
    MakeTheRegistry();
    HostedCoreTest::SetUp();
    for (const std::string &e : GetParam().withheldEntries) config.withheldEntries.insert(e);
    for (const std::string &c : GetParam().withheldClasses) config.withheldClasses.insert(c);
    StartPlugin();
    CocoaInit();
    NSSetUncaughtExceptionHandler(nullptr);
    pool_ = objc_autoreleasePoolPush();
    TakeLog();
  }
  void TearDown() override {
    objc_autoreleasePoolPop(pool_);
    HostedCoreTest::TearDown();
  }
  void *pool_ = nullptr;
};

TEST_P(GuardOnHost, RaisesWhatTheHostCanMake) {
  const HostCase &c = GetParam();
  bool zero = false;
  Seen seen = RunAsPluginFunction([&] {
    zero = GuardedCocoa<int64_t>([] {
             ObjectFiveOfEmptyArray();
             return int64_t{1};
           }) == 0;
  });
  EXPECT_TRUE(zero);
  EXPECT_EQ(seen.className, c.className);
  EXPECT_EQ(seen.message, c.message)
      << "expected " << Show(c.message) << ", got " << Show(seen.message);
  // Logged once in every case, even when nothing reaches the host.
  EXPECT_EQ(CaughtLines(TakeLog()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, GuardOnHost,
    ::testing::Values(
        HostCase{"full host",
                 {},
                 {},
                 "NSExceptionZVK",
                 std::string("A Cocoa NSRangeException was not handled: ") + kReason},
        // The class method answers nil without its class: only the log line is left.
        HostCase{"no NSExceptionZVK class", {}, {"NSExceptionZVK"}, "", std::nullopt},
        HostCase{
            "no string properties", {"REALSetPropValueString"}, {}, "NSExceptionZVK", std::nullopt},
        HostCase{"no raising", {"RuntimeRaiseException"}, {}, "", std::nullopt},
        HostCase{"no objects", {"PluginNewInstance"}, {}, "", std::nullopt}),
    [](const ::testing::TestParamInfo<HostCase> &info) {
      std::string name;
      for (const char *p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

}  // namespace
}  // namespace coretest
