// The factories and converters that no host code reaches directly (the generic factory with a
// required class, NewCFObjectZVK on bridged objects, NewNSDate, CFURL2RBFile, NewNSURLfile), and
// nil at every entry, driven through quill_core linked into the test.
#include <cmath>
#include <string>

#include "../plugin/wrapper_part.h"
#include "bridge/arrays.h"
#include "bridge/cocoa_to_variant.h"
#include "bridge/dates.h"
#include "bridge/dictionaries.h"
#include "bridge/folder_items.h"
#include "bridge/memory_blocks.h"
#include "bridge/numbers.h"
#include "bridge/strings.h"
#include "cocoa/foundation.h"
#include "core_fixture.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "registry/cf_factories.h"
#include "registry/factories.h"
#include "registry/registry.h"
#include "xhost/dates.h"
#include "xhost/folder_item.h"

namespace coretest {
namespace {

using wrapperpart::Sel;

// The init result goes to the autorelease pool, so a test never releases it itself, and must not
// use it once TearDown has popped that pool.
id New(const char *className) {
  return objc_autorelease(
      cocoa::send<id>(cocoa::send<id>(objc_getClass(className), Sel("alloc")), Sel("init")));
}
std::string ClassOf(const xhost::Object &o) {
  return o ? o.className() : "nil";
}
// The instant an NSDate names, in seconds since 1970.
double SecondsSince1970(id date) {
  // 978307200 is the number of seconds from 1970-01-01 to 2001-01-01 GMT, the date from which
  // NSDate counts.
  return cocoa::send<double>(date, Sel("timeIntervalSinceReferenceDate")) + 978307200.0;
}
std::string AbsoluteString(id url) {
  id text = cocoa::send<id>(url, Sel("absoluteString"));
  // The bytes belong to the autoreleased string, so they are copied into a std::string before the
  // pool can free them.
  return text ? cocoa::send<const char *>(text, Sel("UTF8String")) : "nil";
}

// Fixture for tests that call the bridge functions directly, outside any plugin function. Derived
// fixtures change the host only through Configure.
class BridgeUnits : public HostedCoreTest {
 protected:
  // Runs before StartPlugin, so an override can still set the host version, withheld entries or
  // unreachable paths in config.
  virtual void Configure() {}
  void SetUp() override {
    Configure();
    StartPlugin();
    wrapperpart::Load(xhost::Host::get(), wrapperpart::StandardClasses());
    CocoaInit();
    void *pool = objc_autoreleasePoolPush();
    // One date is converted and released in a pool of its own, so whatever a first conversion sets
    // up and keeps falls before the balance count starts.
    xhost::Object::adopt(NSDateRB(cocoa::send<id>(objc_getClass("NSDate"), Sel("date"))));
    objc_autoreleasePoolPop(pool);
    HostedCoreTest::SetUp();  // the balance counts from here
    pool_ = objc_autoreleasePoolPush();
  }
  void TearDown() override {
    // The pool is drained before the base class checks the balance; otherwise objects still
    // waiting in it would count as left over.
    objc_autoreleasePoolPop(pool_);
    // The flag is global, so a test that turned tracing on would otherwise pass it on to the next
    // one.
    DebuggingEnabled = false;
    HostedCoreTest::TearDown();
  }
  xhost::Host &host() { return xhost::Host::get(); }
  void *pool_ = nullptr;
};

TEST_F(BridgeUnits, EveryEntryGivesNilForNil) {
  EXPECT_EQ(NewVariantFromNSObject(nil), nullptr);
  EXPECT_EQ(NSNumberToVariant(nil), nullptr);
  EXPECT_EQ(NSDateRB(nil), nullptr);
  EXPECT_EQ(NewNSDate(nullptr), nil);
  EXPECT_EQ(NewNSDateFromDateTime(nullptr), nil);
  EXPECT_EQ(NSDataRB(nil), nullptr);
  EXPECT_EQ(CFURL2RBFile(nullptr), nullptr);
  EXPECT_EQ(NewNSURLfile(nullptr), nil);
  EXPECT_EQ(NSDictionaryRB(nil), nullptr);
  EXPECT_EQ(NewCFObjectZVK(nullptr), nullptr);
  EXPECT_EQ(NewCFObjectWithClassNameZVK(nullptr), nullptr);
  EXPECT_EQ(NewNSObjectZVK(nil), nullptr);
  EXPECT_EQ(NewNSObjectZVK(nil, objc_getClass("NSView")), nullptr);
  EXPECT_EQ(NewNSViewZVK(nil), nullptr);
  EXPECT_EQ(NewNSSortDescriptorZVK(nil), nullptr);
  EXPECT_EQ(NewNSErrorZVK(nil), nullptr);
  EXPECT_EQ(NewNSColorZVK(nil), nullptr);
  // Unlike the other entries, this one answers nil with a real, owned array, which is adopted so
  // that it gets released.
  xhost::Array empty = xhost::Array::adopt(NSArrayToVariantArray(nil));
  EXPECT_EQ(empty.ubound(), -1) << "an empty host array";
}

TEST_F(BridgeUnits, AFixedFactoryReusesTheRegisteredWrapperWhateverItsClass) {
  id color = New("NSColor");
  xhost::Object wrapper = xhost::Object::adopt(NewNSColorZVK(color));
  ASSERT_EQ(ClassOf(wrapper), "NSColorZVK");
  // The image factory gets a color that already has a wrapper and returns that same wrapper, so
  // the registry lookup comes before the factory's own class. The temporary reference is dropped
  // at the end of the statement, while wrapper keeps the object alive.
  EXPECT_EQ(xhost::Object::adopt(NewNSImageZVK(color)).get(), wrapper.get());
  EXPECT_EQ(xhost::Object::adopt(NewNSBoxZVK(New("NSBox"))).get(), nullptr)
      << "the host knows no NSBoxZVK";
}

TEST_F(BridgeUnits, TheErrorRowTracesItsOwnLabelAndLogsTheError) {
  DebuggingEnabled = true;
  // Drops what was logged so far, so that the search below sees only the lines of the two factory
  // calls.
  TakeLog();
  xhost::Object::adopt(NewNSErrorZVK(New("NSError")));
  xhost::Object::adopt(NewNSSortDescriptorZVK(New("NSSortDescriptor")));
  std::vector<std::string> lines = TakeLog();
  auto has = [&](const std::string &text) {
    for (const std::string &line : lines)
      if (line.rfind(text, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("NSError: "));
  // The error factory traces under an internal label, while the sort descriptor factory traces
  // under its own function name.
  EXPECT_TRUE(has("ZVK Debug: NewNSErrorInternal 0x"));
  EXPECT_FALSE(has("ZVK Debug: NewNSErrorZVK"));
  EXPECT_TRUE(has("ZVK Debug: NewNSSortDescriptorZVK 0x"));
}

TEST_F(BridgeUnits, TheRequiredClassDecidesAcceptanceAndReuse) {
  Class view = objc_getClass("NSView");
  id color = New("NSColor");
  xhost::Object registered = xhost::Object::adopt(NewNSColorZVK(color));
  // The color already has a registered wrapper, yet the call gives nil: being registered does not
  // get an object past the required class.
  EXPECT_EQ(NewNSObjectZVK(color, view), nullptr) << "not a view";

  // A view registered under a wrapper of another host class gets a new wrapper, which replaces
  // the old one in the registry; the old one keeps its handle.
  id table = New("NSTableView");
  // The color factory wraps the table view without checking its class, which leaves a registry
  // entry of the wrong host class for the next call to deal with.
  xhost::Object wrong = xhost::Object::adopt(NewNSColorZVK(table));
  ASSERT_EQ(ClassOf(wrong), "NSColorZVK");
  xhost::Object right = xhost::Object::adopt(NewNSObjectZVK(table, view));
  EXPECT_EQ(ClassOf(right), "NSTableViewZVK");
  EXPECT_EQ(xhost::Object::adopt(NewVariantFromNSObject(table)).get(), right.get());
  EXPECT_EQ(wrong.property<int64_t>("Handle"), reinterpret_cast<int64_t>(table));
  // Gives up the older wrapper while the newer one is registered for the same handle. If its
  // cleanup removed the entry by handle alone, the lookup below would no longer find right.
  wrong.reset();
  EXPECT_EQ(xhost::Object::adopt(FindInstance(table)).get(), right.get())
      << "the older wrapper's death leaves the newer entry";
  EXPECT_EQ(xhost::Object::adopt(NewNSObjectZVK(table, view)).get(), right.get())
      << "a registered wrapper of the required class is reused";
}

TEST_F(BridgeUnits, DataObjectsGetTheBinaryDataWrapper) {
  const UInt8 bytes[] = {1, 2, 3};
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, 3);
  xhost::Object wrapper = xhost::Object::adopt(NewCFObjectZVK(data));
  EXPECT_EQ(ClassOf(wrapper), "CFBinaryDataZVK");
  CFRelease(data);
}

TEST_F(BridgeUnits, BridgedFontsGetTheCoreTextWrapperFromTheTypeTable) {
  // The font arrives as a plain CFTypeRef, so only its run-time type can lead to the CTFontZVK
  // wrapper.
  CFTypeRef font = cocoa::testing::create_cf_object("CTFont");
  xhost::Object wrapper = xhost::Object::adopt(NewCFObjectZVK(font));
  EXPECT_EQ(ClassOf(wrapper), "CTFontZVK");
  CFRelease(font);
}

TEST_F(BridgeUnits, HostDatesBecomeTheInstantTheirFieldsNameAtTheirOffset) {
  struct Case {
    double gmtOffset;
    double expectedSince1970;  // 2023-01-15 12:00:00 at that offset
  };
  // The fields stay at 12:00 and only the offset varies: noon at -5 is 17:00 GMT, hence 5 * 3600
  // seconds more. An offset of 0.0001 hours is 0.36 seconds and rounds to none.
  const Case cases[] = {{0, 1673784000},
                        {-5, 1673784000 + 5 * 3600},
                        {5.5, 1673784000 - 5.5 * 3600},
                        {0.0001, 1673784000},          // well under half a second: no offset
                        {-0.000139, 1673784000 + 1}};  // -0.5004 s rounds away from zero
  for (const Case &c : cases) {
    xhost::Object date = xhost::newDate(2023, 1, 15, 12, 0, 0, c.gmtOffset);
    EXPECT_EQ(SecondsSince1970(NewNSDate(date.get())), c.expectedSince1970) << c.gmtOffset;
  }
  xhost::Object dateTime = xhost::newDateTime(1673793015, "GMT+0100");  // 14:30:15 at +1
  EXPECT_EQ(SecondsSince1970(NewNSDateFromDateTime(dateTime.get())), 1673793015);
}

// A date-time keeps the offset its zone has at its own instant, whatever the season now.
TEST_F(BridgeUnits, DateTimesInZonesWithDaylightSavingKeepTheirInstant) {
  // Besides a winter and a summer noon, these are the last second before and the first second
  // after each 2023 clock change in Berlin. In autumn the hour from 02:00 repeats, so the local
  // fields alone cannot tell the two instants apart. The last value shows that a fraction is cut
  // off, not rounded.
  for (double instant : {1673784000.0, 1689422400.0, 1679792399.0, 1679792400.0, 1698541199.0,
                         1698541200.0, 1689422400.9}) {
    xhost::Object dateTime = xhost::newDateTime(instant, "Europe/Berlin");
    EXPECT_EQ(SecondsSince1970(NewNSDateFromDateTime(dateTime.get())), std::floor(instant))
        << instant;
  }
}

// With double properties withheld, the instant cannot be read directly and has to be rebuilt from
// the date fields and the zone's offset.
class WithoutDoubleProperties : public BridgeUnits {
  void Configure() override { config.withheldEntries = {"REALGetPropValueDouble"}; }
};

TEST_F(WithoutDoubleProperties, ADateTimeWithoutItsInstantTakesItsZonesOffset) {
  xhost::Object dateTime = xhost::newDateTime(1673793015, "GMT+0100");  // 14:30:15 at +1
  // The instant is 14:30:15 GMT, so the fields in this zone read 15:30:15; taking off the zone's
  // 3600 seconds gives the instant back.
  EXPECT_EQ(SecondsSince1970(NewNSDateFromDateTime(dateTime.get())), 1673793015);
}

class WithoutObjectProperties : public BridgeUnits {
  void Configure() override {
    // Doubles are withheld as well, because a readable instant would make the zone unnecessary and
    // hide its failure.
    config.withheldEntries = {"REALGetPropValueObject", "REALGetPropValueDouble"};
  }
};

TEST_F(WithoutObjectProperties, ADateTimeWhoseZoneCannotBeReadIsTakenAsGMT) {
  DebuggingEnabled = true;
  xhost::Object dateTime = xhost::newDateTime(1673793015, "GMT+0100");  // 14:30:15 at +1
  // The local fields read 15:30:15 and are taken as GMT, which lands 3600 seconds after the true
  // instant.
  EXPECT_EQ(SecondsSince1970(NewNSDateFromDateTime(dateTime.get())), 1673793015 + 3600);
  bool traced = false;
  for (const std::string &line : TakeLog())
    traced = traced || line.find("ZVK Debug: TimeZone getter failed.") != std::string::npos;
  EXPECT_TRUE(traced);
}

TEST_F(BridgeUnits, FolderItemsBecomeFileURLsOfTheirNativePath) {
  xhost::Object folder = xhost::newFolderItem("/tmp");
  id url = NewNSURLfile(folder.get());
  EXPECT_EQ(AbsoluteString(url), "file:///tmp") << "made as no directory";
  xhost::Object file = xhost::newFolderItem("/tmp/a b");
  EXPECT_EQ(AbsoluteString(NewNSURLfile(file.get())), "file:///tmp/a%20b");
}

// The caller owns the returned URL and must CFRelease it. There is no base URL, so text has to be
// absolute.
CFURLRef URLOf(const char *text) {
  CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, string, nullptr);
  CFRelease(string);
  return url;
}
// Takes over the reference passed in and releases it on return, so it must be given an owned
// object or null, never a borrowed one.
std::string ItemOf(REALobject owned) {
  xhost::Object item = xhost::Object::adopt(owned);
  return item ? xhost::folderItemPath(item) : "nil";
}

class RecentHost : public BridgeUnits {
  void Configure() override {
    config.hostVersion = 2020.0;
    config.unreachablePaths = {"/unreachable"};
  }
};

TEST_F(RecentHost, CFURLsBecomeFolderItemsOfTheirPathOnlyWithoutAURLSecondTry) {
  CFURLRef reachable = URLOf("file:///tmp/x%20y");
  EXPECT_EQ(ItemOf(CFURL2RBFile(reachable)), "/tmp/x y");
  CFURLRef unreachable = URLOf("file:///unreachable/z");
  DebuggingEnabled = true;
  TakeLog();
  // The URL itself is valid; the nil comes from the host, which is configured to find nothing
  // under /unreachable.
  EXPECT_EQ(ItemOf(CFURL2RBFile(unreachable)), "nil");
  int attempts = 0;
  for (const std::string &line : TakeLog())
    attempts += line.find("ZVK Debug: rbGetTrueFolderItem") != std::string::npos;
  // Exactly one lookup shows that the failed path was not tried again as a URL.
  EXPECT_EQ(attempts, 1);
  CFRelease(reachable);
  CFRelease(unreachable);
}

class OlderHost : public BridgeUnits {
  void Configure() override { config.hostVersion = 2019.0; }
};

TEST_F(OlderHost, CFURLsGoToTheHostAsURLStrings) {
  CFURLRef url = URLOf("file:///tmp/x%20y");
  DebuggingEnabled = true;
  TakeLog();
  // The resulting path is the same as on the recent host, so only the trace checked below shows
  // that the URL route was taken.
  EXPECT_EQ(ItemOf(CFURL2RBFile(url)), "/tmp/x y");
  bool urlMode = false;
  for (const std::string &line : TakeLog())
    urlMode = urlMode || line.find("ZVK Debug: pathmode 2") != std::string::npos;
  EXPECT_TRUE(urlMode);
  CFRelease(url);
}

}  // namespace
}  // namespace coretest
