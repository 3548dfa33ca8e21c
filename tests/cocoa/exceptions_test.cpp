// NSException: raising and catching, reasons, call stacks, and the uncaught path.
#include <gmock/gmock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

using ExceptionsTest = CocoaTest;

// The template list `void, id, id` gives the return type and the two fixed arguments, name and
// format; 5UL and the string after them travel as variadic arguments. 5UL has the width `%lu`
// reads and the string object serves `%@`, so the reason comes out as "index 5 of list".
void raise_range_error() {
  cocoa::send_variadic<void, id, id>(cls("NSException"), sel("raise:format:"), NSRangeException,
                                     str("index %lu of %@"), 5UL, str("list"));
}

TEST_F(ExceptionsTest, RaiseFormatIsCaughtAsOneCppType) {
  id e = raised_by(raise_range_error);
  // Stops the test if nothing was raised, because the checks that follow read from e.
  ASSERT_NE(e, nil);
  EXPECT_EQ(name_of(e), "NSRangeException");
  EXPECT_EQ(reason_of(e), "index 5 of list");
  EXPECT_EQ(cocoa::send<id>(e, sel("userInfo")), nil);
  EXPECT_EQ(utf8(cocoa::send<id>(e, sel("description"))), "index 5 of list");
  EXPECT_EQ(cocoa::testing::live_objects("NSException"), 1)
      << "the catch released the throw's reference";
}

// Follows one exception object from creation to catch: it has no call stack until `raise` is sent,
// and the pointer caught must be the very object that was made, not a copy.
TEST_F(ExceptionsTest, ExceptionObjectsRaiseThemselves) {
  id made = cocoa::send<id>(cls("NSException"), sel("exceptionWithName:reason:userInfo:"),
                            str("MyError"), nil, nil);
  EXPECT_EQ(utf8(cocoa::send<id>(made, sel("description"))), "MyError")
      << "name when reason is nil";
  EXPECT_EQ(cocoa::send<id>(made, sel("callStackSymbols")), nil) << "no stack before the throw";
  id caught = raised_by([&] { cocoa::send<void>(made, sel("raise")); });
  EXPECT_EQ(caught, made);
  EXPECT_NE(cocoa::send<id>(made, sel("callStackSymbols")), nil);
  // nil format: the reason is "".
  id empty = raised_by([] {
    cocoa::send_variadic<void, id, id>(cls("NSException"), sel("raise:format:"), NSGenericException,
                                       nil);
  });
  EXPECT_EQ(reason_of(empty), "");
}

TEST_F(ExceptionsTest, ArrayIndexReasonsNameTheConcreteClass) {
  // Builds an autoreleased mutable array of n strings. The capacity of 4 is only a hint, and n may
  // be 0, which gives the empty mutable array some rows need.
  auto mutable_with = [](int n) {
    id m = cocoa::send<id>(cls("NSMutableArray"), sel("arrayWithCapacity:"), NSUInteger{4});
    for (int i = 0; i < n; ++i) cocoa::send<void>(m, sel("addObject:"), str("x"));
    return m;
  };
  // Copying a mutable array gives an immutable one whose concrete class depends on the count: the
  // rows expect __NSSingleObjectArrayI for one element and __NSArrayI for three.
  auto immutable_with = [&](int n) {
    return cocoa::send<id>(mutable_with(n), sel("copy"));  // +1, released below
  };
  struct Row {
    id array;
    NSUInteger index;
    const char *reason;
  };
  // The bounds printed are the first and last valid index, so three elements read [0 .. 2]. Empty
  // arrays have no such pair and get their own wording, which differs between the immutable and
  // the mutable class. The last row passes -1 as an unsigned index, 2^64 - 1, and so checks that
  // the index is printed unsigned.
  const Row rows[] = {
      {cocoa::send<id>(cls("NSArray"), sel("array")), 5,
       "*** -[__NSArray0 objectAtIndex:]: index 5 beyond bounds for empty NSArray"},
      {objc_autorelease(immutable_with(1)), 1,
       "*** -[__NSSingleObjectArrayI objectAtIndex:]: index 1 beyond bounds [0 .. 0]"},
      {objc_autorelease(immutable_with(3)), 5,
       "*** -[__NSArrayI objectAtIndex:]: index 5 beyond bounds [0 .. 2]"},
      {mutable_with(3), 3, "*** -[__NSArrayM objectAtIndex:]: index 3 beyond bounds [0 .. 2]"},
      {mutable_with(0), 0,
       "*** -[__NSArrayM objectAtIndex:]: index 0 beyond bounds for empty array"},
      {mutable_with(1), static_cast<NSUInteger>(-1),
       "*** -[__NSArrayM objectAtIndex:]: index 18446744073709551615 beyond bounds [0 .. 0]"},
  };
  // The reason is streamed into the assertion so that a row which raises nothing can be told from
  // the others.
  for (const Row &row : rows) {
    id e = raised_by([&] { (void)cocoa::send<id>(row.array, sel("objectAtIndex:"), row.index); });
    ASSERT_NE(e, nil) << row.reason;
    EXPECT_EQ(name_of(e), "NSRangeException");
    EXPECT_EQ(reason_of(e), row.reason);
  }
  // The reason names insertObject:atIndex: although addObject: was sent.
  id nilAdd = raised_by([&] { cocoa::send<void>(mutable_with(0), sel("addObject:"), nil); });
  EXPECT_EQ(name_of(nilAdd), "NSInvalidArgumentException");
  EXPECT_EQ(reason_of(nilAdd), "*** -[__NSArrayM insertObject:atIndex:]: object cannot be nil");
}

// Checks one line against "%-4d%-35s 0x%016lx %s + %lu"; answers what is wrong, or "".
std::string line_format_fault(const std::string &text, NSUInteger index) {
  // The sum is 64, the shortest line that fits: 4 for the index, 35 for the image, a space, 18 for
  // 0x and 16 digits, a space, one symbol character, " + " and one digit. Checking it first keeps
  // the fixed positions read below, up to 58, inside the string.
  if (text.size() < 4 + 35 + 1 + 18 + 1 + 1 + 3 + 1) return "too short";
  std::string number = std::to_string(index);
  if (text.compare(0, number.size(), number) != 0) return "index";
  // Index 12 must be followed by two spaces to fill its four columns; a four-digit index leaves
  // nothing to pad.
  if (text.substr(number.size(), 4 - number.size()) != std::string(4 - number.size(), ' ')) {
    return "index not left-justified in 4 columns";
  }
  if (text[4] == ' ') return "no image name";
  // The image name fills columns 4 to 38, so the separating space is at 39 and the 0x at 40 and
  // 41.
  if (text.substr(39, 3) != " 0x") return "image not left-justified in 35 columns";
  // The sixteen digits take columns 42 to 57. Uppercase is refused separately because isxdigit
  // accepts both cases.
  for (size_t i = 42; i < 58; ++i) {
    if (!isxdigit(static_cast<unsigned char>(text[i])) ||
        isupper(static_cast<unsigned char>(text[i]))) {
      return "address not 16 lowercase hex digits";
    }
  }
  if (text[58] != ' ') return "no space after the address";
  // Searching from the end finds the separator before the offset. The symbol starts at column 59,
  // so a separator at 59 or earlier would mean an empty symbol.
  size_t plus = text.rfind(" + ");
  if (plus == std::string::npos || plus <= 59) return "no symbol + offset";
  // The first space after column 59 has to be the one that opens " + "; an earlier one lies within
  // the symbol.
  if (text.find(' ', 59) != plus) return "symbol with a space";
  if (text.find_first_not_of("0123456789", plus + 3) != std::string::npos)
    return "offset not decimal";
  return "";
}

TEST_F(ExceptionsTest, CallStackSymbolsUseTheMacOSLineFormat) {
  id e = raised_by(raise_range_error);
  id symbols = cocoa::send<id>(e, sel("callStackSymbols"));
  NSUInteger count = cocoa::send<NSUInteger>(symbols, sel("count"));
  ASSERT_GE(count, 3u);
  for (NSUInteger i = 0; i < count; ++i) {
    // The position in the array doubles as the expected frame number, so a skipped or repeated
    // number fails too.
    std::string text = utf8(cocoa::send<id>(symbols, sel("objectAtIndex:"), i));
    EXPECT_EQ(line_format_fault(text, i), "") << text;
  }
  std::string first = utf8(cocoa::send<id>(symbols, sel("objectAtIndex:"), NSUInteger{0}));
  // "libcocoa.so" has 11 characters, so 24 spaces pad it to 35 columns. The frame at the top is
  // the throw function itself, inside the library.
  EXPECT_EQ(first.substr(0, 4 + 35), "0   libcocoa.so                        ");
  EXPECT_THAT(first, HasSubstr(" objc_exception_throw + "));
  std::string joined = utf8(cocoa::send<id>(symbols, sel("componentsJoinedByString:"), str("\n")));
  EXPECT_THAT(joined, HasSubstr("cocoa_tests")) << "the frames go on into the raising binary";
  // Compares pointers: asking again must give the same array, not an equal one built anew.
  EXPECT_EQ(cocoa::send<id>(e, sel("callStackSymbols")), symbols) << "made once";
}

// ---- The uncaught path. Each case ends the process, so each is a death test.

long g_raisingThread = 0;

// Runs in the dying child process and reports through stderr, the stream the death tests match. It
// compares the kernel's thread id with the one raise_uncaught stored, and pthread_main_np adds 1
// on the main thread and 0 elsewhere.
void report_handler(id e) {
  bool sameThread = syscall(SYS_gettid) == g_raisingThread;
  fprintf(stderr, "handler saw %s, same thread %s, main %d\n", name_of(e).c_str(),
          sameThread ? "yes" : "no", pthread_main_np());
}

// The buffer is static because stderr still uses it after this function has been left for the exit
// code; a local array would be out of scope by then.
void exit_from_handler(id) {
  static char buffer[256];
  setvbuf(stderr, buffer, _IOFBF, sizeof buffer);  // only exit's flush writes what follows
  fputs("flushed at exit", stderr);
  ExitToShell();
}

void raise_uncaught() {
  // Stored before the raise, since control does not come back here and the handler needs the
  // value.
  g_raisingThread = syscall(SYS_gettid);
  (void)cocoa::send<id>(cocoa::send<id>(cls("NSArray"), sel("array")), sel("objectAtIndex:"),
                        NSUInteger{5});
}

// No handler of the test framework may catch it: noexcept ends the search on this thread.
void raise_uncaught_here() noexcept {
  raise_uncaught();
}

// An extended regular expression, hence the escaped stars, brackets and plus signs; " +" after
// libcocoa.so takes up the column padding. It ends at the start of frame 1, leaving each test to
// match the remaining frames and what follows them.
constexpr const char kTerminating[] =
    "\\*\\*\\* Terminating app due to uncaught exception 'NSRangeException', reason: '\\*\\*\\* "
    "-\\[__NSArray0 objectAtIndex:\\]: index 5 beyond bounds for empty NSArray'\n"
    "\\*\\*\\* First throw call stack:\n\\(\n\t0   libcocoa.so +0x[0-9a-f]{16} "
    "objc_exception_throw \\+ [0-9]+\n\t1   ";

// The "threadsafe" style runs the test binary again for the child instead of continuing from a
// bare fork. The single pattern also fixes the order: the log and its closing parenthesis, the
// handler's line, then the runtime's message.
TEST(UncaughtException, MainThreadLogsThenCallsTheHandlerThenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        NSSetUncaughtExceptionHandler(report_handler);
        raise_uncaught_here();
      },
      std::string(kTerminating) +
          ".*\n\\)\n"
          "handler saw NSRangeException, same thread yes, main 1\n"
          "libc\\+\\+abi: terminating due to uncaught exception of type NSException");
}

// No noexcept wrapper is needed here: an exception that leaves a std::thread's function ends in
// std::terminate on that thread. The handler must therefore report the same thread and main 0.
TEST(UncaughtException, SecondaryThreadCallsTheHandlerOnThatThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        NSSetUncaughtExceptionHandler(report_handler);
        std::thread(raise_uncaught).join();
      },
      std::string(kTerminating) +
          ".*handler saw NSRangeException, same thread yes, main 0\n"
          "libc\\+\\+abi: terminating due to uncaught exception of type NSException");
}

// Buffered text reaches stderr only if the exit flushes stdio, so finding it together with status
// 0 shows an orderly exit. The missing libc++abi line shows that termination went no further than
// the handler.
TEST(UncaughtException, HandlerThatEndsTheProcessExitsWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        NSSetUncaughtExceptionHandler(exit_from_handler);
        std::thread(raise_uncaught).join();
      },
      ::testing::ExitedWithCode(0),
      AllOf(HasSubstr("flushed at exit"), Not(HasSubstr("libc++abi"))));
}

// Covers a C++ exception and an Objective-C object that is not an NSException. Both are logged by
// class instead of by name and reason, and the handler's line must be absent.
TEST(UncaughtException, OtherThrownTypesSkipTheHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        NSSetUncaughtExceptionHandler(report_handler);
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      AllOf(
          HasSubstr("*** Terminating app due to uncaught exception of class 'std::runtime_error'"),
          HasSubstr(
              "libc++abi: terminating due to uncaught exception of type std::runtime_error: boom"),
          Not(HasSubstr("handler saw"))));
  EXPECT_DEATH(
      {
        NSSetUncaughtExceptionHandler(report_handler);
        std::thread([] { objc_exception_throw(ns(CFSTR("not an exception"))); }).join();
      },
      AllOf(HasSubstr(
                "*** Terminating app due to uncaught exception of class '__NSCFConstantString'"),
            Not(HasSubstr("handler saw"))));
}

// The first check expects no handler in this process; the death tests above install theirs in
// child processes. Setting nullptr at the end restores that state for whatever runs next.
TEST(UncaughtException, HandlerIsReadBack) {
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
  NSSetUncaughtExceptionHandler(report_handler);
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), report_handler);
  NSSetUncaughtExceptionHandler(nullptr);
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
}

}  // namespace
