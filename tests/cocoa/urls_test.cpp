// NSURL and CFURL: file URLs from POSIX paths with the platform's escaping, relative paths on the
// current directory, paths back, the strings CFURLCreateWithString refuses, and what NSURL
// answers about each.
#include <unistd.h>

#include <string>

#include "cocoa_test.h"

namespace {

using cocoa_test::cls;
using cocoa_test::ns;
using cocoa_test::sel;
using cocoa_test::str;
using cocoa_test::utf8;

// Checks URLs built from POSIX paths and from strings, asking through both CFURL functions and
// NSURL messages because one object serves both. Small helpers turn results into text and keep
// ownership straight: take releases what a Copy call returned, while strings from Get calls and
// from messages are only read. Missing results become marker texts, which keeps NULL apart from an
// empty string. The tests run from escaping, through relative paths and file makers, to refused
// strings and the parts a URL reports.
class URLsTest : public cocoa_test::CocoaTest {};

// Only a cast: it adds no reference, so the result must not go to take or CFRelease.
CFStringRef cf(const char *text) {
  return reinterpret_cast<CFStringRef>(str(text));
}
// The text of a CF string the caller owns, released here; "<null>" for NULL.
std::string take(CFStringRef s) {
  if (s == nullptr) return "<null>";
  std::string out = utf8(ns(s));
  CFRelease(s);
  return out;
}
std::string text(id s) {
  return s == nil ? "<nil>" : utf8(s);
}
// The Create call returns an owned URL; autoreleasing it lets tests use the result without
// releasing it, and a refused path comes through as nil.
id file_url(const char *path, bool isDirectory) {
  return objc_autorelease(
      const_cast<id>(reinterpret_cast<const objc_object *>(CFURLCreateWithFileSystemPath(
          kCFAllocatorDefault, cf(path), kCFURLPOSIXPathStyle, isDirectory))));
}
std::string representation(id url) {
  // A std::string must not be built from a null pointer, and a URL without a usable path answers
  // one.
  const char *p = cocoa::send<const char *>(url, sel("fileSystemRepresentation"));
  return p == nullptr ? "<null>" : p;
}

TEST_F(URLsTest, FileURLsEscapeThePathBytes) {
  // The path's bytes are escaped one by one: é is C3 A9 and becomes %C3%A9, a literal % becomes
  // %25. isDirectory adds the final slash, and the path read back loses it. Without the flag,
  // /tmp/dir/// shrinks to /tmp/dir, yet ., .. and a double slash inside the path stay as written.
  struct Row {
    const char *path;
    bool isDirectory;
    const char *url;
    const char *back;  // CFURLCopyFileSystemPath
  } rows[] = {
      {"/Users/x", false, "file:///Users/x", "/Users/x"},
      {"/tmp/dir", true, "file:///tmp/dir/", "/tmp/dir"},
      {"/tmp/dir///", false, "file:///tmp/dir", "/tmp/dir"},
      {"/", false, "file:///", "/"},
      {"/a b#c?d%e;f", false, "file:///a%20b%23c%3Fd%25e%3Bf", "/a b#c?d%e;f"},
      {"/:@=+,&$!'()*~-._", false, "file:///:@=+,&$!'()*~-._", "/:@=+,&$!'()*~-._"},
      {"/\"<>[\\]^`{|}", false, "file:///%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D", "/\"<>[\\]^`{|}"},
      {"/caf\xC3\xA9", false, "file:///caf%C3%A9", "/caf\xC3\xA9"},
      {"/a/./../~//b", false, "file:///a/./../~//b", "/a/./../~//b"},
  };
  for (const Row &r : rows) {
    id url = file_url(r.path, r.isDirectory);
    ASSERT_NE(url, nil) << r.path;
    EXPECT_EQ(text(cocoa::send<id>(url, sel("absoluteString"))), r.url) << r.path;
    EXPECT_EQ(utf8(ns(CFURLGetString(reinterpret_cast<CFURLRef>(url)))), r.url);
    EXPECT_EQ(take(CFURLCopyFileSystemPath(reinterpret_cast<CFURLRef>(url), kCFURLPOSIXPathStyle)),
              r.back);
    EXPECT_EQ(representation(url), r.back);
    EXPECT_TRUE(cocoa::send<BOOL>(url, sel("isFileURL"))) << r.path;
  }
  EXPECT_EQ(file_url("", false), nil);
  EXPECT_EQ(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, cf("/x"), kCFURLWindowsPathStyle, false),
      nullptr);
}

TEST_F(URLsTest, RelativePathsResolveOnTheCurrentDirectory) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir("/tmp"), 0);
  id url = file_url("foo/bar", false);
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_NE(url, nil);
  auto ref = reinterpret_cast<CFURLRef>(url);
  EXPECT_EQ(utf8(ns(CFURLGetString(ref))), "foo/bar");
  EXPECT_EQ(text(cocoa::send<id>(url, sel("absoluteString"))), "file:///tmp/foo/bar");
  EXPECT_EQ(text(cocoa::send<id>(url, sel("description"))), "foo/bar -- file:///tmp/");
  EXPECT_EQ(text(cocoa::send<id>(url, sel("relativePath"))), "foo/bar");
  EXPECT_EQ(text(cocoa::send<id>(url, sel("path"))), "/tmp/foo/bar");
  // This call gives the unresolved path, whereas fileSystemRepresentation resolves it against the
  // base.
  EXPECT_EQ(take(CFURLCopyFileSystemPath(ref, kCFURLPOSIXPathStyle)), "foo/bar");
  EXPECT_EQ(representation(url), "/tmp/foo/bar");
  EXPECT_TRUE(cocoa::send<BOOL>(url, sel("isFileURL")));
  CFURLRef absolute = CFURLCopyAbsoluteURL(ref);
  EXPECT_EQ(utf8(ns(CFURLGetString(absolute))), "file:///tmp/foo/bar");
  EXPECT_EQ(CFURLGetBaseURL(absolute), nullptr);
  CFRelease(absolute);
  // An absolute URL is its own absolute URL.
  id plain = file_url("/x", false);
  CFURLRef same = CFURLCopyAbsoluteURL(reinterpret_cast<CFURLRef>(plain));
  // The same object comes back, but with a reference added by the Copy call, which is why it is
  // released.
  EXPECT_EQ(ns(same), plain);
  CFRelease(same);
}

TEST_F(URLsTest, NSURLFileMakers) {
  // No flag is given, so the slash comes from /tmp being an existing directory. The flagged maker
  // below takes NO at its word.
  id dir = cocoa::send<id>(cls("NSURL"), sel("fileURLWithPath:"), str("/tmp"));
  EXPECT_EQ(text(cocoa::send<id>(dir, sel("absoluteString"))), "file:///tmp/");
  id flagged = cocoa::send<id>(cls("NSURL"), sel("fileURLWithPath:isDirectory:"), str("/tmp"), NO);
  EXPECT_EQ(text(cocoa::send<id>(flagged, sel("absoluteString"))), "file:///tmp");
  EXPECT_STREQ(object_getClassName(dir), "NSURL");
  EXPECT_EQ(CFGetTypeID(dir), CFURLGetTypeID());
  EXPECT_EQ(cocoa::send<CFTypeID>(dir, sel("_cfTypeID")), CFURLGetTypeID());
  id e = cocoa_test::raised_by([] { cocoa::send<id>(cls("NSURL"), sel("fileURLWithPath:"), nil); });
  EXPECT_EQ(cocoa_test::reason_of(e), "*** -[NSURL initFileURLWithPath:]: nil string parameter");
  EXPECT_EQ(cocoa_test::name_of(e), "NSInvalidArgumentException");
}

TEST_F(URLsTest, StringsThePlatformRefuses) {
  // Refused are raw characters that need escaping, control and non-ASCII bytes, a % without two
  // hex digits and a second #. Square brackets pass.
  struct Row {
    const char *text;
    bool made;
  } rows[] = {
      {"http://h/a", true},
      {"http://h/[x]", true},
      {"http://h/a%20b", true},
      {"a#b", true},
      {"", true},
      {"http://h/a b", false},
      {"http://h/\"", false},
      {"http://h/<", false},
      {"http://h/>", false},
      {"http://h/\\", false},
      {"http://h/^", false},
      {"http://h/`", false},
      {"http://h/{", false},
      {"http://h/|", false},
      {"http://h/}", false},
      {"http://h/\t", false},
      {"http://h/\x7F", false},
      {"http://h/caf\xC3\xA9", false},
      {"http://h/%zz", false},
      {"http://h/%4", false},
      {"a#b#c", false},
  };
  for (const Row &r : rows) {
    CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, cf(r.text), nullptr);
    EXPECT_EQ(url != nullptr, r.made) << r.text;
    if (url != nullptr) CFRelease(url);
    id viaClass = cocoa::send<id>(cls("NSURL"), sel("URLWithString:"), str(r.text));
    EXPECT_EQ(viaClass != nil, r.made) << r.text;
  }
}

TEST_F(URLsTest, WhatAURLAnswers) {
  struct Row {
    const char *text;
    bool isFile;
    const char *path;  // CFURLCopyFileSystemPath
    const char *scheme;
    const char *host;
  } rows[] = {
      {"http://h/a%20b/", false, "/a b", "http", "h"},
      {"FILE:///x/y", true, "/x/y", "FILE", ""},
      {"file://localhost/x", true, "/x", "file", "localhost"},
      {"https://u@host:8080/p?q=1#f", false, "/p", "https", "host"},
      {"file:///%FF", true, "<null>", "file", ""},
      {"mailto:a@b", false, "a@b", "mailto", "<nil>"},
  };
  for (const Row &r : rows) {
    id url = cocoa::send<id>(cls("NSURL"), sel("URLWithString:"), str(r.text));
    ASSERT_NE(url, nil) << r.text;
    EXPECT_EQ(cocoa::send<BOOL>(url, sel("isFileURL")) != NO, r.isFile) << r.text;
    EXPECT_EQ(take(CFURLCopyFileSystemPath(reinterpret_cast<CFURLRef>(url), kCFURLPOSIXPathStyle)),
              r.path)
        << r.text;
    EXPECT_EQ(text(cocoa::send<id>(url, sel("scheme"))), r.scheme);
    EXPECT_EQ(text(cocoa::send<id>(url, sel("host"))), r.host) << r.text;
    EXPECT_EQ(text(cocoa::send<id>(url, sel("absoluteString"))), r.text);
  }
  id bad = cocoa::send<id>(cls("NSURL"), sel("URLWithString:"), str("file:///%FF"));
  EXPECT_EQ(cocoa::send<const char *>(bad, sel("fileSystemRepresentation")), nullptr);
  id a = cocoa::send<id>(cls("NSURL"), sel("URLWithString:"), str("http://h/x"));
  id b = cocoa::send<id>(cls("NSURL"), sel("URLWithString:"), str("http://h/x"));
  EXPECT_TRUE(cocoa::send<BOOL>(a, sel("isEqual:"), b));
  EXPECT_EQ(cocoa::send<NSUInteger>(a, sel("hash")), cocoa::send<NSUInteger>(b, sel("hash")));
  // Resolving replaces the base's last component: /a/b loses b and gains c/d.
  id rel =
      cocoa::send<id>(cls("NSURL"), sel("URLWithString:relativeToURL:"), str("c/d"),
                      cocoa::send<id>(cls("NSURL"), sel("URLWithString:"), str("http://h/a/b")));
  EXPECT_EQ(text(cocoa::send<id>(rel, sel("absoluteString"))), "http://h/a/c/d");
}

}  // namespace
