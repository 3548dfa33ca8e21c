// NSString, CFString, the format engine and NSLog.
#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using StringsTest = CocoaTest;

#define FORMATTED(fmt, ...)                                                              \
  utf8(cocoa::send_variadic<id, id>(cls("NSString"), sel("stringWithFormat:"), str(fmt), \
                                    __VA_ARGS__))

TEST_F(StringsTest, FormatConversions) {
  id obj = cocoa::send<id>(cls("NSObject"), sel("new"));
  char objDescription[64];
  snprintf(objDescription, sizeof objDescription, "<NSObject: %p>", static_cast<void *>(obj));
  struct Row {
    std::string actual;
    std::string expected;
  };
  // Narrowed values wrap: 300 - 256 is 44 for %hhd and 70000 - 65536 is 4464 for %hd. %*d takes
  // its width, 4, from the arguments, and %.3s stops after abc. A lone % at the end prints itself,
  // so the 0 there is unused; it is present because the macro passes on at least one argument.
  const Row rows[] = {
      {FORMATTED("%@|%@", str("text"), nil), "text|(null)"},
      {FORMATTED("[%@]", obj), std::string("[") + objDescription + "]"},
      {FORMATTED("%d %i %u %x %X %o", -3, 4, 5u, 255u, 255u, 8u), "-3 4 5 ff FF 10"},
      {FORMATTED("%ld %lu %lld %qd %zu", LONG_MIN, ULONG_MAX, -1LL, 7LL, size_t{9}),
       "-9223372036854775808 18446744073709551615 -1 7 9"},
      {FORMATTED("%hhd %hd", 300, 70000), "44 4464"},
      {FORMATTED("%5d|%-5d|%05d|%+d", 42, 42, 42, 42), "   42|42   |00042|+42"},
      {FORMATTED("%.2f %e %g %*d", 3.14159, 1e10, 0.5, 4, 7), "3.14 1.000000e+10 0.5    7"},
      {FORMATTED("%s|%s|%.3s", "caf\xc3\xa9", static_cast<const char *>(nullptr), "abcdef"),
       "caf\xc3\xa9|(null)|abc"},
      {FORMATTED("%c%C%%", 'A', 0x263A), "A\xe2\x98\xba%"},
      {FORMATTED("%S", u"h\u00e9"), "h\xc3\xa9"},
      {FORMATTED("%p %p", static_cast<void *>(nullptr), reinterpret_cast<void *>(0xbeef)),
       "0x0 0xbeef"},
      {FORMATTED("100%", 0), "100%"},
  };
  for (const Row &row : rows) EXPECT_EQ(row.actual, row.expected);
  objc_release(obj);
}

TEST_F(StringsTest, NSLogCapturesTheMessageWithoutBanner) {
  cocoa::testing::capture_log(true);
  // Messages left from before would otherwise appear in the comparison. The list survives capture
  // being switched off, so it is read afterwards.
  cocoa::testing::clear_captured_log();
  // The trailing newline is not part of the captured text.
  NSLog(str("A %@: %@, Info: %@\n"), str("NSRangeException"), str("bad index"), nil);
  NSLog(str("plain %d"), 3);
  NSLog(nil);
  cocoa::testing::capture_log(false);
  EXPECT_EQ(cocoa::testing::captured_log(),
            (std::vector<std::string>{"A NSRangeException: bad index, Info: (null)", "plain 3",
                                      "(null)"}));
  cocoa::testing::clear_captured_log();
  EXPECT_TRUE(cocoa::testing::captured_log().empty());
}

TEST_F(StringsTest, NSLogWritesOneBannerLineToStandardError) {
  // exit(0) ends a child process, whose standard error is matched against the pattern. The $ after
  // the last newline shows that a message already ending in one gets no second.
  EXPECT_EXIT(
      {
        NSLog(str("hello %@"), str("world"));
        NSLog(str("ends in newline\n"));
        exit(0);
      },
      ::testing::ExitedWithCode(0),
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
      "cocoa_tests\\[[0-9]+:[0-9]+\\] hello world\n"
      "[0-9]{4}-[0-9: .-]+ cocoa_tests\\[[0-9]+:[0-9]+\\] ends in newline\n$");
}

TEST_F(StringsTest, NSStringBasics) {
  id s = str("h\xc3\xa9llo \xf0\x9f\x98\x80");  // é and an emoji outside the BMP
  // h, é, l, l, o and the space take one unit each and the emoji two, 8 in all, although the UTF-8
  // text has 11 bytes.
  EXPECT_EQ(cocoa::send<NSUInteger>(s, sel("length")), 8u) << "UTF-16 units";
  EXPECT_EQ(cocoa::send<unsigned short>(s, sel("characterAtIndex:"), NSUInteger{1}), 0xE9);
  EXPECT_EQ(cocoa::send<unsigned short>(s, sel("characterAtIndex:"), NSUInteger{6}), 0xD83D);
  EXPECT_EQ(utf8(s), "h\xc3\xa9llo \xf0\x9f\x98\x80");

  id same = str("h\xc3\xa9llo \xf0\x9f\x98\x80");
  // Two separate objects, so the equality and hash checks below depend on content.
  EXPECT_NE(s, same);
  EXPECT_TRUE(cocoa::send<BOOL>(s, sel("isEqualToString:"), same));
  EXPECT_TRUE(cocoa::send<BOOL>(s, sel("isEqual:"), same));
  EXPECT_EQ(cocoa::send<NSUInteger>(s, sel("hash")), cocoa::send<NSUInteger>(same, sel("hash")));
  EXPECT_FALSE(cocoa::send<BOOL>(s, sel("isEqualToString:"), str("hello")));
  EXPECT_FALSE(
      cocoa::send<BOOL>(s, sel("isEqual:"), cocoa::send<id>(cls("NSArray"), sel("array"))));

  EXPECT_EQ(utf8(cocoa::send<id>(str("ab"), sel("stringByAppendingString:"), str("cd"))), "abcd");
  EXPECT_EQ(cocoa::send<id>(cls("NSString"), sel("stringWithUTF8String:"), "\xff\xfe"), nil)
      << "ill-formed UTF-8 gives nil";
  EXPECT_EQ(cocoa::send<id>(s, sel("description")), s);

  id range = nil;
  try {
    (void)cocoa::send<unsigned short>(s, sel("characterAtIndex:"), NSUInteger{8});
  } catch (const objc_thrown_exception &thrown) {
    range = thrown.exception;
    EXPECT_EQ(utf8(cocoa::send<id>(range, sel("name"))), "NSRangeException");
  }
  // Only the pointer is tested, since the exception may be gone once the catch block ends; its
  // name is read inside.
  EXPECT_NE(range, nil);
}

TEST_F(StringsTest, UTF8StringOutlivesItsStringUntilThePoolPops) {
  const long before = cocoa::testing::live_objects("__NSCFString");
  void *pool = objc_autoreleasePoolPush();
  id s = cocoa::send<id>(cocoa::send<id>(cls("NSString"), sel("alloc")), sel("initWithUTF8String:"),
                         "kept");
  const char *p = cocoa::send<const char *>(s, sel("UTF8String"));
  // Gives up the test's only reference. The UTF8String call keeps the string and its bytes alive
  // until the pool pops, so p must not be read after that.
  objc_release(s);
  EXPECT_STREQ(p, "kept");
  EXPECT_EQ(cocoa::testing::live_objects("__NSCFString"), before + 1);
  objc_autoreleasePoolPop(pool);
  EXPECT_EQ(cocoa::testing::live_objects("__NSCFString"), before);
}

TEST_F(StringsTest, CFStringsAreNSStrings) {
  struct Row {
    const char *text;
    CFStringEncoding encoding;
    bool created;
    CFIndex length;
  };
  // A lone 0xC3 opens a two-byte UTF-8 sequence that never ends, so no string is made. The
  // accented text has 5 bytes but 4 units.
  const Row rows[] = {
      {"plain", kCFStringEncodingASCII, true, 5},
      {"caf\xc3\xa9", kCFStringEncodingUTF8, true, 4},
      {"\xc3", kCFStringEncodingUTF8, false, 0},
      {"", kCFStringEncodingUTF8, true, 0},
  };
  for (const Row &row : rows) {
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, row.text, row.encoding);
    EXPECT_EQ(s != nullptr, row.created) << row.text;
    if (s == nullptr) continue;
    EXPECT_EQ(CFStringGetLength(s), row.length) << row.text;
    EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID());
    EXPECT_EQ(CFGetRetainCount(s), 1);
    char buffer[16];
    EXPECT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, row.encoding));
    EXPECT_STREQ(buffer, row.text);
    EXPECT_FALSE(
        CFStringGetCString(s, buffer, static_cast<CFIndex>(strlen(row.text)), row.encoding))
        << "no room for the NUL";
    EXPECT_EQ(cocoa::send<BOOL>(ns(s), sel("isKindOfClass:"), cls("NSString")), YES);
    CFRelease(s);
  }
  char ascii[8];
  CFStringRef accented = CFSTR("caf\xc3\xa9");
  // Eight bytes would be room enough; the call fails because é has no ASCII form.
  EXPECT_FALSE(CFStringGetCString(accented, ascii, sizeof ascii, kCFStringEncodingASCII));
  EXPECT_NE(CFGetTypeID(cocoa::send<id>(cls("NSArray"), sel("array"))), CFStringGetTypeID());
}

TEST_F(StringsTest, ConstantStringsAreInternedAndImmortal) {
  CFStringRef a = CFSTR("NSRangeException");
  // Assembled at run time so that its buffer differs from the literal's: equal pointers then prove
  // a lookup by content.
  std::string spelled = "NSRange";
  spelled += "Exception";
  EXPECT_EQ(a, __CFStringMakeConstantString(spelled.c_str()));
  EXPECT_EQ(ns(a), NSRangeException);
  EXPECT_STREQ(object_getClassName(NSRangeException), "__NSCFConstantString");
  CFRelease(CFRetain(a));
  CFRelease(a);  // releasing a constant once too often is harmless, as on the platform
  EXPECT_EQ(utf8(NSRangeException), "NSRangeException");
}

TEST_F(StringsTest, ArraysJoinAndDescribeTheirElements) {
  id m = cocoa::send<id>(cls("NSMutableArray"), sel("array"));
  cocoa::send<void>(m, sel("addObject:"), str("a"));
  cocoa::send<void>(m, sel("addObject:"), str("two words"));
  EXPECT_EQ(cocoa::send<NSUInteger>(m, sel("count")), 2u);
  EXPECT_EQ(utf8(cocoa::send<id>(m, sel("componentsJoinedByString:"), str(", "))), "a, two words");
  // Only the element containing a space is quoted.
  EXPECT_EQ(utf8(cocoa::send<id>(m, sel("description"))), "(\n    a,\n    \"two words\"\n)");
  EXPECT_EQ(
      utf8(cocoa::send<id>(cocoa::send<id>(cls("NSArray"), sel("array")), sel("description"))),
      "(\n)");
}

}  // namespace
