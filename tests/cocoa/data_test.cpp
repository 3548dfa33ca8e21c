// NSData and CFData: a copy of the bytes, NULL bytes when empty, equality by content, the
// description the platform prints, and the CF functions on the same objects.
#include <cstring>
#include <string>

#include "cocoa_test.h"

namespace {

using cocoa_test::cls;
using cocoa_test::sel;
using cocoa_test::utf8;

// Builds byte objects through NSData's class methods and CFDataCreate, then reads them back
// through messages and CF functions on the same pointer. Both routes are held to the same content,
// while null input splits them: NSData raises an exception and CFDataCreate returns NULL. Each
// test makes its own objects, so the tests need no order among themselves.
class DataTest : public cocoa_test::CocoaTest {};

id data(const void *bytes, NSUInteger length) {
  return cocoa::send<id>(cls("NSData"), sel("dataWithBytes:length:"), bytes, length);
}

TEST_F(DataTest, KeepsACopyOfTheBytes) {
  char text[] = "hello";
  id d = data(text, NSUInteger{5});
  text[0] = 'j';
  // This must hold before the read below, which takes five bytes from the raw pointer.
  ASSERT_EQ(cocoa::send<NSUInteger>(d, sel("length")), 5u);
  const void *bytes = cocoa::send<const void *>(d, sel("bytes"));
  // The length is passed explicitly because the five stored bytes include no terminating zero.
  EXPECT_EQ(std::string(static_cast<const char *>(bytes), 5), "hello");
  EXPECT_EQ(utf8(cocoa::send<id>(d, sel("description"))), "{length = 5, bytes = 0x68656c6c6f}");
  EXPECT_STREQ(object_getClassName(d), "NSConcreteData");
  EXPECT_EQ(CFGetTypeID(d), CFDataGetTypeID());
  EXPECT_EQ(cocoa::send<CFTypeID>(d, sel("_cfTypeID")), CFDataGetTypeID());
}

TEST_F(DataTest, EmptyDataHasNoBytes) {
  id empty = cocoa::send<id>(cls("NSData"), sel("data"));
  EXPECT_EQ(cocoa::send<NSUInteger>(empty, sel("length")), 0u);
  EXPECT_EQ(cocoa::send<const void *>(empty, sel("bytes")), nullptr);
  EXPECT_EQ(cocoa::send<const void *>(data(nullptr, NSUInteger{0}), sel("bytes")), nullptr);
  EXPECT_EQ(utf8(cocoa::send<id>(empty, sel("description"))), "{length = 0, bytes = 0x}");
  // A null pointer is accepted with length 0, as above, but raises when the length asks for bytes.
  id e = cocoa_test::raised_by([] { data(nullptr, NSUInteger{3}); });
  EXPECT_EQ(cocoa_test::name_of(e), "NSInvalidArgumentException");
}

TEST_F(DataTest, LongDataPrintsItsEnds) {
  // Thirty bytes are long enough to be shortened: the text keeps the first eight, 00 to 07, and
  // the last eight, 16 to 1d.
  unsigned char bytes[30];
  for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(utf8(cocoa::send<id>(data(bytes, NSUInteger{30}), sel("description"))),
            "{length = 30, bytes = 0x0001020304050607 ... 161718191a1b1c1d}");
}

TEST_F(DataTest, EqualByContent) {
  id a = data("abc", NSUInteger{3}), b = data("abc", NSUInteger{3}), c = data("abd", NSUInteger{3});
  EXPECT_TRUE(cocoa::send<BOOL>(a, sel("isEqual:"), b));
  // Objects that compare equal must hash alike, or lookups in hashed collections would miss them.
  EXPECT_EQ(cocoa::send<NSUInteger>(a, sel("hash")), cocoa::send<NSUInteger>(b, sel("hash")));
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqualToData:"), c));
  // A string with the same characters is still not equal to the data.
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqual:"), cocoa_test::str("abc")));
}

TEST_F(DataTest, CFDataIsAnNSData) {
  const UInt8 bytes[] = {1, 2, 3};
  CFDataRef cf = CFDataCreate(kCFAllocatorDefault, bytes, 3);
  ASSERT_NE(cf, nullptr);
  EXPECT_STREQ(object_getClassName(cocoa_test::ns(cf)), "__NSCFData");
  EXPECT_TRUE(cocoa::send<BOOL>(cocoa_test::ns(cf), sel("isKindOfClass:"), cls("NSData")));
  EXPECT_EQ(CFDataGetLength(cf), 3);
  EXPECT_EQ(memcmp(CFDataGetBytePtr(cf), bytes, 3), 0);
  EXPECT_EQ(cocoa::send<NSUInteger>(cocoa_test::ns(cf), sel("length")), 3u);
  // Balances CFDataCreate, which hands its caller an owned reference.
  CFRelease(cf);
  EXPECT_EQ(CFDataCreate(kCFAllocatorDefault, nullptr, 2), nullptr);
  EXPECT_EQ(CFDataCreate(kCFAllocatorDefault, bytes, -1), nullptr);
}

}  // namespace
