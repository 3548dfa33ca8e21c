// host_exceptions_test.cpp: RaiseException and its two fixed shapes through the simulated host,
// the language-level exception guard, and the host strings the messages are built from.
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "core_fixture.h"
#include "plugin/diagnostics.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

// What host code sees after a plugin function ran: the exception left pending, if any.
struct Raised {
  // The text is copied out of the exception, so a Raised can be compared after the call scope has
  // ended.
  std::string className;
  std::optional<std::string> message;  // nullopt: a nil Message
  // Starts at a value that Check rejects, since Check wants the 0 read from the exception.
  int64_t errorNumber = -1;
  // Stays 0 when the message is nil, which is why Check compares it only when there is a message.
  uint32_t encoding = 0;
};

// Opens a call scope, runs the body and then asks the scope for what is pending. raisePending
// turns a pending host exception into a C++ HostException, whose class, message and number are
// copied into a Raised. If it throws nothing the result is nullopt.
std::optional<Raised> RunAsPluginFunction(const std::function<void()> &body) {
  xhost::detail::CallScope scope;
  // Stands outside the try block, so a C++ exception that escapes the body goes on to the test and
  // is not mistaken for a host exception.
  body();
  try {
    scope.raisePending();
  } catch (const xhost::HostException &e) {
    Raised r;
    r.className = e.className();
    xhost::String message = e.exception().property<xhost::String>("Message");
    // A nil Message leaves the optional empty, which keeps it apart from a message with no
    // characters.
    if (message) {
      r.message = message.bytes();
      r.encoding = message.encoding();
    }
    r.errorNumber = e.exception().property<int64_t>("ErrorNumber");
    return r;
  }
  return std::nullopt;
}

// The quotes tell a message that reads nil from a missing one.
std::string Show(const std::optional<std::string> &s) {
  return s ? "\"" + *s + "\"" : "nil";
}

// Each test hands Check a table of small bodies that raise something, and Check runs them one
// after another inside a call scope of the simulated host. What is compared is what host code
// would get: class name, message, error number and encoding. The plugin is started in SetUp, so
// these tests share one fixed host set-up, while ThinHostExceptions leaves the start to each test.
// The inherited TearDown then checks that raising left no host string or object alive.
class HostExceptions : public HostedCoreTest {
 protected:
  void SetUp() override {
    HostedCoreTest::SetUp();
    // Has to come before StartPlugin, which passes config to the host.
    config.hostVersion = 2019.0;
    StartPlugin();
    // Throws away whatever start-up logged, so that a test can compare the whole log with its own
    // lines.
    TakeLog();
  }

  // Runs each body as a plugin function and compares the pending exception's class and message.
  struct Case {
    const char *what;
    std::function<void()> body;
    const char *className;
    std::optional<std::string> message;
  };
  void Check(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      std::optional<Raised> raised = RunAsPluginFunction(c.body);
      // A failure here returns from Check and not from the test: the remaining cases are skipped,
      // but the statements after the Check call still run. The stop is needed because the lines
      // below read through raised.
      ASSERT_TRUE(raised.has_value()) << "nothing was raised";
      EXPECT_EQ(raised->className, c.className);
      EXPECT_EQ(raised->message, c.message)
          << "expected " << Show(c.message) << ", got " << Show(raised->message);
      EXPECT_EQ(raised->errorNumber, 0);
      if (raised->message) {
        EXPECT_EQ(raised->encoding, xhost::kEncodingUTF8);
      }
    }
  }
};

// A class name the host does not know ends up as RuntimeException with the message kept. A null
// and an empty message both leave Message nil, so a caller cannot hand over an empty text as such.
TEST_F(HostExceptions, RaiseException) {
  Check({
      {"known class", [] { RaiseException("NilObjectException", "Array is nil"); },
       "NilObjectException", "Array is nil"},
      {"unknown class falls back", [] { RaiseException("NoSuchExceptionZVK", "Sorry"); },
       "RuntimeException", "Sorry"},
      {"nil message", [] { RaiseException("UnsupportedOperationException", nullptr); },
       "UnsupportedOperationException", std::nullopt},
      {"empty message builds no string", [] { RaiseException("RuntimeException", ""); },
       "RuntimeException", std::nullopt},
      {"UTF-8 message",
       [] {
         // The literal is split after \x9F because a hex escape takes in every hex digit that
         // follows: the letter e would otherwise become part of the escape.
         RaiseException("RuntimeException",
                        "Gr\xC3\xB6\xC3\x9F"
                        "e \xE2\x9C\x93");
       },
       "RuntimeException",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x9C\x93"},
  });
}

// A negative index is too small, and the other values raised here are too big. The upper end of
// the range is the count less one, so an empty table reads 0 to -1. The last case needs 64 bits
// throughout: 1 << 33 less one is 8589934591 and 1 << 40 is 1099511627776, and a 32-bit step on
// the way would change both.
TEST_F(HostExceptions, OutOfBounds) {
  Check({
      {"negative index", [] { RaiseOutOfBoundsException(-1, 10); }, "OutOfBoundsException",
       "The parameter index  is too small. Range is 0 to 9, but value is -1."},
      {"empty table", [] { RaiseOutOfBoundsException(0, 0); }, "OutOfBoundsException",
       "The parameter index  is too big. Range is 0 to -1, but value is 0."},
      {"index equal to the count", [] { RaiseOutOfBoundsException(10, 10); },
       "OutOfBoundsException",
       "The parameter index  is too big. Range is 0 to 9, but value is 10."},
      {"64-bit values", [] { RaiseOutOfBoundsException(int64_t{1} << 40, int64_t{1} << 33); },
       "OutOfBoundsException",
       "The parameter index  is too big. Range is 0 to 8589934591, but value is 1099511627776."},
  });
}

// Still a bad_alloc by type, so it takes the allocation branch, but with no text to add: the
// message then ends in a full stop where a colon and the description would follow.
struct EmptyBadAlloc : std::bad_alloc {
  const char *what() const noexcept override { return ""; }
};
// A null description has to give the same message as an empty one. Building a std::string from it
// without a check would be undefined.
struct NullBadAlloc : std::bad_alloc {
  const char *what() const noexcept override { return nullptr; }
};
// The base class needs some text to be constructed, so the null comes from the override of what().
struct NullRuntimeError : std::runtime_error {
  NullRuntimeError() : std::runtime_error("") {}
  const char *what() const noexcept override { return nullptr; }
};

// The order in which types are told apart matters. range_error, overflow_error and underflow_error
// derive from runtime_error, and bad_array_new_length from bad_alloc, so a test for the base
// placed first would swallow them. out_of_range and length_error both derive from logic_error, yet
// only the first becomes an OutOfBoundsException. The text std::bad_alloc comes from the standard
// library's what(), which may differ between libraries.
TEST_F(HostExceptions, StandardExceptionsByType) {
  Check({
      {"bad_alloc", [] { RaiseRuntimeException(std::bad_alloc()); }, "OutOfMemoryException",
       "Failed to allocate memory: std::bad_alloc"},
      {"bad_alloc with empty description", [] { RaiseRuntimeException(EmptyBadAlloc()); },
       "OutOfMemoryException", "Failed to allocate memory."},
      {"bad_alloc with null description", [] { RaiseRuntimeException(NullBadAlloc()); },
       "OutOfMemoryException", "Failed to allocate memory."},
      {"bad_array_new_length is an allocation failure",
       [] { RaiseRuntimeException(std::bad_array_new_length()); }, "OutOfMemoryException",
       "Failed to allocate memory: std::bad_array_new_length"},
      {"range_error", [] { RaiseRuntimeException(std::range_error("index 7")); },
       "OutOfBoundsException", "C++ reports range error: index 7"},
      {"out_of_range", [] { RaiseRuntimeException(std::out_of_range("vector::at")); },
       "OutOfBoundsException", "C++ reports range error: vector::at"},
      {"overflow_error", [] { RaiseRuntimeException(std::overflow_error("x")); },
       "OutOfBoundsException", "C++ reports overflow error: x"},
      {"underflow_error", [] { RaiseRuntimeException(std::underflow_error("")); },
       "OutOfBoundsException", "C++ reports underflow error."},
      {"runtime_error", [] { RaiseRuntimeException(std::runtime_error("boom")); },
       "RuntimeException", "C++ Exception: boom"},
      {"length_error is no range error", [] { RaiseRuntimeException(std::length_error("len")); },
       "RuntimeException", "C++ Exception: len"},
      {"logic_error with empty description", [] { RaiseRuntimeException(std::logic_error("")); },
       "RuntimeException", "C++ Exception."},
      {"null description", [] { RaiseRuntimeException(NullRuntimeError()); }, "RuntimeException",
       "C++ Exception."},
  });
}

TEST_F(HostExceptions, GuardTurnsLanguageExceptionsIntoHostExceptions) {
  // Neither 0 nor 7, so the comparisons below prove that the guard's return value was assigned.
  int64_t result = -1;
  Check({
      {"standard exception",
       [&] {
         // The return type is spelled out because a lambda that only throws would be deduced as
         // void, and there would be nothing to assign to result.
         result = GuardLanguageExceptions([]() -> int64_t { throw std::out_of_range("at"); });
       },
       "OutOfBoundsException", "C++ reports range error: at"},
      {"anything else", [&] { result = GuardLanguageExceptions([]() -> int64_t { throw 42; }); },
       "RuntimeException", "Sorry, but there was an unnamed C++ Exception."},
  });
  // After an exception the guard still returns normally, with a zero value: the host exception is
  // left pending and control goes back to the caller.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TakeLog(), Lines{}) << "the unnamed trace is for the debug log only";

  // The same kind of throw again with the switch on: the exception is unchanged, but now a trace
  // line is written.
  DebuggingEnabled = true;
  // This body returns void, so the guard has to work without a result as well.
  Check({{"anything else, debugging", [] { GuardLanguageExceptions([] { throw "text"; }); },
          "RuntimeException", "Sorry, but there was an unnamed C++ Exception."}});
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: Unnamed C++ Exception."});

  // Without an exception nothing is left pending and the body's value comes through unchanged.
  std::optional<Raised> none =
      RunAsPluginFunction([&] { result = GuardLanguageExceptions([] { return int64_t{7}; }); });
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(result, 7);
}

// The length is passed explicitly, so a zero byte inside the text is kept. A null pointer or a
// length of 0 gives no string at all, the same nil that RaiseException leaves for an empty
// message. adopt takes over the built reference, and TearDown would report one left alive.
TEST_F(HostExceptions, UnicodeStringFromBytes) {
  xhost::String abc = xhost::String::adopt(REALBuildUnicodeString("abc", 3, xhost::kEncodingUTF8));
  ASSERT_TRUE(abc);
  EXPECT_EQ(abc.bytes(), "abc");
  EXPECT_EQ(abc.encoding(), xhost::kEncodingUTF8);
  xhost::String inner =
      xhost::String::adopt(REALBuildUnicodeString("a\0b", 3, xhost::kEncodingUTF8));
  // Built with a length too, since a plain literal would end at the zero byte and compare as one
  // character.
  EXPECT_EQ(inner.bytes(), std::string("a\0b", 3));
  EXPECT_FALSE(xhost::String::adopt(REALBuildUnicodeString(nullptr, 3, xhost::kEncodingUTF8)));
  EXPECT_FALSE(xhost::String::adopt(REALBuildUnicodeString("abc", 0, xhost::kEncodingUTF8)));

  // The refusal below is expected as a debug trace, so the switch goes on first. The count 1 << 31
  // is 2147483648, one more than a signed 32-bit integer can hold.
  DebuggingEnabled = true;
  // The count is checked before any byte is read.
  EXPECT_FALSE(
      xhost::String::adopt(REALBuildUnicodeString("a", size_t{1} << 31, xhost::kEncodingUTF8)));
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: Count too big for REALBuildUnicodeString."});
}

// Hosts that lack a part of what a raise needs.
class ThinHostExceptions : public HostedCoreTest {};

TEST_F(ThinHostExceptions, UnknownHostClassFallsBackToRuntimeException) {
  // This fixture does not start the host in SetUp, so a class or an entry can be withheld first.
  // It has to be done before StartPlugin.
  config.withheldClasses = {"OutOfBoundsException"};
  StartPlugin();
  std::optional<Raised> raised = RunAsPluginFunction([] { RaiseOutOfBoundsException(3, 3); });
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "RuntimeException");
  EXPECT_EQ(raised->message, "The parameter index  is too big. Range is 0 to 2, but value is 3.");
}

// The message is built before the exception object is asked for. When no object can be made, the
// string is already there and has to be released, although nothing is raised.
TEST_F(ThinHostExceptions, WithoutObjectsNothingIsRaisedAndTheMessageIsReleased) {
  config.withheldEntries = {"PluginNewInstance"};
  StartPlugin();
  // Read after start-up, so that strings made while starting do not count and the difference of 1
  // is the message.
  const int64_t stringsBefore = xhost::Host::get().stringsMade();
  std::optional<Raised> raised =
      RunAsPluginFunction([] { RaiseException("RuntimeException", "lost"); });
  EXPECT_FALSE(raised.has_value());
  EXPECT_EQ(xhost::Host::get().stringsMade(), stringsBefore + 1) << "the message was built";
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0);
}

// One step further than the test above: the object exists and only the raise is impossible. Made
// once and alive zero times means that it was created and then released, and the message with it.
TEST_F(ThinHostExceptions, WithoutRaisingTheObjectIsReleased) {
  config.withheldEntries = {"RuntimeRaiseException"};
  StartPlugin();
  std::optional<Raised> raised =
      RunAsPluginFunction([] { RaiseException("NilObjectException", "lost"); });
  EXPECT_FALSE(raised.has_value());
  EXPECT_EQ(xhost::Host::get().objectsMade("NilObjectException"), 1);
  EXPECT_EQ(xhost::Host::get().liveObjects("NilObjectException"), 0);
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0);
}

}  // namespace
}  // namespace coretest
