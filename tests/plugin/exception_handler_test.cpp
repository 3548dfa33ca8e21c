// NSExceptionHandlerZVK and the uncaught-exception handler through the loaded plugin: when the
// handler is installed, which object's CaughtException event is told, and how the application
// ends (death tests: the handler ends the process).
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "exception_support.h"

namespace exceptiontest {
namespace {

using ::testing::HasSubstr;

const char *const kRaiseException =
    "RaiseException(name as string, reason as string, userInfo as dictionary)";

std::string ImageOf(const void *address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  return path.substr(path.rfind('/') + 1);
}
std::string InstalledHandlerImage() {
  return ImageOf(reinterpret_cast<const void *>(NSGetUncaughtExceptionHandler()));
}
void ForeignHandler(id) {}

// Host code raising a Cocoa exception with NSExceptionZVK.RaiseException.
void RaiseFromHostCode(const char *name, const char *reason) {
  xhost::Host::get().callShared<void>("NSExceptionZVK", kRaiseException, xhost::String(name),
                                      xhost::String(reason), xhost::Object());
}
// The same where nothing catches it: the search for a handler ends here.
void RaiseUncaught(const char *name, const char *reason) noexcept {
  RaiseFromHostCode(name, reason);
}
// The same on a thread of its own, with the pool every Cocoa thread has.
void RaiseUncaughtOnASecondaryThread(const char *name, const char *reason) {
  std::thread thread([&] {
    objc_autoreleasePoolPush();
    RaiseFromHostCode(name, reason);
  });
  thread.join();
}

// Host code's handler subclasses: each event writes what it was told to standard error.
void CaughtExceptionFirst(REALobject, REALobject e, RBBoolean isMainThread) {
  xhost::Object x = xhost::Object::borrow(e);
  std::fprintf(stderr, "first handler: %s, main thread: %d\n",
               x ? Text(x, "Name").value_or("nil").c_str() : "no exception", isMainThread);
}
void CaughtExceptionSecond(REALobject, REALobject e, RBBoolean isMainThread) {
  xhost::Object x = xhost::Object::borrow(e);
  std::fprintf(stderr, "second handler: %s, %s, main thread: %d\n",
               x ? x.className().c_str() : "nil",
               x ? Text(x, "Name").value_or("nil").c_str() : "no exception", isMainThread);
}
void CaughtExceptionAndRaise(REALobject, REALobject, RBBoolean) {
  RaiseFromHostCode("NSGenericException", "raised by the event");
}

// ---------------------------------------------------------------------------------------------
// What the process did before it ended, written when it exits (ExitToShell ends it as exit
// does): the alerts, and whether the log and the alert hold what the handler owes them.
struct Expectation {
  std::string name, reason;
};
Expectation gExpected;

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  lines.push_back(text.substr(start));
  return lines;
}

void ReportAtExit() {
  std::vector<std::string> alerts = cocoa::testing::shown_alerts();
  std::vector<std::string> log = cocoa::testing::captured_log();
  std::fprintf(stderr, "alerts shown: %zu\n", alerts.size());
  const std::string message = "The application quits now due to an unhandled " + gExpected.name +
                              ".\n\n" + gExpected.reason +
                              "\nPlease report to the application developer.";
  bool messageLogged = false, stackLogged = false;
  std::vector<std::string> stack;  // the call stack, as the run time logged it
  for (const std::string &line : log) {
    messageLogged = messageLogged || line == message;
    stackLogged = stackLogged || line.rfind("callStackSymbols: (", 0) == 0;
    if (line.find("*** First throw call stack:") != std::string::npos)
      for (const std::string &frame : Lines(line))
        if (!frame.empty() && frame[0] == '\t') stack.push_back(frame.substr(1));
  }
  std::fprintf(stderr, "message logged: %s, call stack logged: %s\n", messageLogged ? "yes" : "no",
               stackLogged ? "yes" : "no");
  if (alerts.size() != 1) return;
  size_t shownLines = std::min<size_t>(stack.size(), 10);
  std::string expected = "*** NSAlert: " + message + "\n\n";
  for (size_t i = 0; i < shownLines; ++i) expected += (i ? "\n" : "") + stack[i];
  expected += "\n*** NSAlert buttons: OK\n*** NSAlert answers: OK";
  std::fprintf(stderr, "alert shows %zu of %zu call-stack lines: %s\n", shownLines, stack.size(),
               alerts[0] == expected ? "as expected" : "NOT as expected");
  if (alerts[0] != expected)
    std::fprintf(stderr, "expected:\n%s\nactual:\n%s\n", expected.c_str(), alerts[0].c_str());
}

class Handler : public ExceptionTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ExceptionTest::SetUp();
    host().defineSubclass({"FirstHandler",
                           "NSExceptionHandlerZVK",
                           {{"CaughtException", reinterpret_cast<void *>(&CaughtExceptionFirst)}}});
    host().defineSubclass(
        {"SecondHandler",
         "NSExceptionHandlerZVK",
         {{"CaughtException", reinterpret_cast<void *>(&CaughtExceptionSecond)}}});
    host().defineSubclass(
        {"RaisingHandler",
         "NSExceptionHandlerZVK",
         {{"CaughtException", reinterpret_cast<void *>(&CaughtExceptionAndRaise)}}});
  }
  void Disable() { host().callShared<void>("NSExceptionHandlerZVK", "Disable"); }
  void Enable() { host().callShared<void>("NSExceptionHandlerZVK", "Enable"); }
  void Prepare() { cocoa::send<void>(objc_getClass("NSException"), Sel("PrepareNSExceptionZVK")); }
  // The statement of a death test starts here: the report is written when the process ends.
  static void ExpectTheEnd(const char *name, const char *reason) {
    gExpected = {name, reason};
    std::atexit(&ReportAtExit);
  }
};

// ---------------------------------------------------------------------------------------------
// Installation.

TEST_F(Handler, TheStartUpInstallsItOnceAndEnableAndDisableFollowHostCode) {
  EXPECT_EQ(InstalledHandlerImage(), "libquill.so") << "installed by the first CocoaInit";
  NSSetUncaughtExceptionHandler(&ForeignHandler);
  Prepare();  // once per process: a second preparation installs nothing
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), &ForeignHandler);
  Disable();  // someone else's handler stays
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), &ForeignHandler);
  Enable();  // replaces whatever is there
  EXPECT_EQ(InstalledHandlerImage(), "libquill.so");
  Disable();  // removes its own
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
  Enable();
  EXPECT_EQ(InstalledHandlerImage(), "libquill.so");
  Disable();
}

// Disable before the first use of any class: the start-up installs nothing, ever.
class HandlerDisabledFirst : public Handler {
 protected:
  void warmUp() override {
    host().callShared<void>("NSExceptionHandlerZVK", "Disable");
    host().newObject("NSExceptionZVK");
  }
};

TEST_F(HandlerDisabledFirst, NothingIsInstalledUntilEnable) {
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
  Prepare();
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
  Enable();
  EXPECT_EQ(InstalledHandlerImage(), "libquill.so");
  Disable();
}

// ---------------------------------------------------------------------------------------------
// The current handler object, as the traces show it, on one host of each plugin interface
// version: 9 (event identifiers through a host record) and each later one (the identifier
// itself).
struct InterfaceHost {
  double hostVersion;
  uint32_t interfaceVersion;
};
void PrintTo(const InterfaceHost &h, std::ostream *os) {
  *os << "host " << h.hostVersion << ", interface version " << h.interfaceVersion;
}

class CurrentHandlerObject : public Handler, public ::testing::WithParamInterface<InterfaceHost> {
 protected:
  // Debugging from the start: on hosts before 2013.0 there is no module to switch it with.
  void configure(xhost::Config &config) override {
    config.hostVersion = GetParam().hostVersion;
    setenv("ZVKDEBUG", "1", 1);
  }
  void TearDown() override {
    unsetenv("ZVKDEBUG");
    Handler::TearDown();
  }
};

std::string Address(const xhost::Object &o) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void *>(o.get()));
  return text;
}

TEST_P(CurrentHandlerObject, OnlyAClassThatImplementsTheEventMakesItsObjectCurrent) {
  ASSERT_EQ(plugin().interfaceVersion, GetParam().interfaceVersion);
  auto traced = [&](const std::string &text) { return logged("ZVK Debug: " + text); };
  {
    xhost::Object plain = host().newObject("NSExceptionHandlerZVK");
    EXPECT_TRUE(traced("Event CaughtException (nil)") || traced("Event CaughtException 0x0"));
    EXPECT_FALSE(traced("globalExceptionHandlerInstance set to"));
    xhost::Object implementing = host().newObject("FirstHandler");
    EXPECT_TRUE(traced("globalExceptionHandlerInstance set to " + Address(implementing)))
        << ::testing::PrintToString(logLines());
    clearLog();
    plain.reset();  // not the current one: nothing changes
    EXPECT_FALSE(traced("globalExceptionHandlerInstance cleared"));
  }
  EXPECT_TRUE(traced("globalExceptionHandlerInstance cleared"));
}

INSTANTIATE_TEST_SUITE_P(InterfaceVersions, CurrentHandlerObject,
                         ::testing::Values(InterfaceHost{2011.0, 9}, InterfaceHost{2012.0, 10},
                                           InterfaceHost{2013.0, 11}, InterfaceHost{2013.03, 12},
                                           InterfaceHost{2019.0, 13}),
                         [](const ::testing::TestParamInfo<InterfaceHost> &info) {
                           return "Version" + std::to_string(info.param.interfaceVersion);
                         });

// ---------------------------------------------------------------------------------------------
// The uncaught paths. Each ends the process with status 0 (ExitToShell) right after the
// handler's last step.

TEST_F(Handler, TheEventOfTheNewestHandlerObjectIsToldOnTheMainThread) {
  xhost::Object first = host().newObject("FirstHandler");
  xhost::Object second = host().newObject("SecondHandler");
  EXPECT_EXIT(
      {
        ExpectTheEnd("NSInvalidArgumentException", "bad argument");
        RaiseUncaught("NSInvalidArgumentException", "bad argument");
      },
      ::testing::ExitedWithCode(0),
      "second handler: NSExceptionZVK, NSInvalidArgumentException, main thread: 1\n"
      "(.|\n)*alerts shown: 0");
}

TEST_F(Handler, TheEventIsToldOnASecondaryThread) {
  xhost::Object handler = host().newObject("SecondHandler");
  EXPECT_EXIT(
      {
        ExpectTheEnd("NSInvalidArgumentException", "bad argument");
        RaiseUncaughtOnASecondaryThread("NSInvalidArgumentException", "bad argument");
      },
      ::testing::ExitedWithCode(0),
      "second handler: NSExceptionZVK, NSInvalidArgumentException, main thread: 0\n"
      "(.|\n)*alerts shown: 0");
}

// Without a handler object: the message and the call stack are logged, the alert shows the
// message and the first ten call-stack lines, and OK ends the application.
TEST_F(Handler, WithoutHandlerObjectTheAlertShowsTheMessageAndTenStackLines) {
  EXPECT_EXIT(
      {
        ExpectTheEnd("NSRangeException", "index 5 out of reach");
        RaiseUncaught("NSRangeException", "index 5 out of reach");
      },
      ::testing::ExitedWithCode(0),
      "alerts shown: 1\nmessage logged: yes, call stack logged: yes\n"
      "alert shows 10 of (1[1-9]|[2-9][0-9]|[0-9][0-9][0-9]) call-stack lines: as expected");
}

TEST_F(Handler, NoAlertOnASecondaryThread) {
  EXPECT_EXIT(
      {
        ExpectTheEnd("NSRangeException", "index 5 out of reach");
        RaiseUncaughtOnASecondaryThread("NSRangeException", "index 5 out of reach");
      },
      ::testing::ExitedWithCode(0), "alerts shown: 0\nmessage logged: yes, call stack logged: yes");
}

// A handler object of a class without the event is not told; the alert path runs.
TEST_F(Handler, AnObjectWithoutTheEventLeavesTheAlertPath) {
  xhost::Object plain = host().newObject("NSExceptionHandlerZVK");
  EXPECT_EXIT(
      {
        ExpectTheEnd("NSRangeException", "index 5 out of reach");
        RaiseUncaught("NSRangeException", "index 5 out of reach");
      },
      ::testing::ExitedWithCode(0), "alerts shown: 1\nmessage logged: yes");
}

// A Cocoa exception raised by the event's host code is logged, and the alert path runs.
TEST_F(Handler, ACocoaExceptionInTheEventIsLoggedAndTheAlertShown) {
  xhost::Object handler = host().newObject("RaisingHandler");
  EXPECT_EXIT(
      {
        ExpectTheEnd("NSRangeException", "index 5 out of reach");
        std::atexit([] {
          for (const std::string &line : cocoa::testing::captured_log())
            if (line == "raised by the event") std::fprintf(stderr, "event exception logged\n");
        });
        RaiseUncaught("NSRangeException", "index 5 out of reach");
      },
      ::testing::ExitedWithCode(0), "event exception logged\nalerts shown: 1\nmessage logged: yes");
}

TEST_F(Handler, ANilExceptionEndsTheApplicationWithoutAlert) {
  xhost::Object handler = host().newObject("FirstHandler");
  EXPECT_EXIT(
      {
        ExpectTheEnd("", "");
        NSGetUncaughtExceptionHandler()(nil);
      },
      ::testing::ExitedWithCode(0), "^alerts shown: 0\nmessage logged: no");
}

}  // namespace
}  // namespace exceptiontest
