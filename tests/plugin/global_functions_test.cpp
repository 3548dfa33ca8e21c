// The global functions, called by declaration as host code calls them: on a host that gets
// them as the module QuillGlobalsZVK and on one that gets them one by one.
#include <cstring>

#include "plugin_fixture.h"
#include "value_objects.h"

namespace {

using values::Read;
using values::Show;

using GlobalFunctionsTest = PluginTest;

// Hosts from 3000.0 on register each function by itself; the functions are the same.
class SingleFunctionsTest : public GlobalFunctionsTest {
 protected:
  void configure(xhost::Config &config) override { config.hostVersion = 3000.0; }
};

// One row per maker, with the class and field values its object must show. make is a plain
// function pointer, so its lambdas capture nothing and reach the host through Host::get() instead
// of the fixture.
struct MakeRow {
  const char *what;
  xhost::Object (*make)();
  const values::ValueClass *cls;
  std::vector<double> expected;
};

// Both fixtures run this table, so a declaration that resolves on only one kind of host fails in
// the other's test. A nil object ends the whole loop at the ASSERT, because the later checks read
// from it.
void CheckMakers() {
  const MakeRow rows[] = {
      {"NSMakeRectZVK",
       [] {
         return xhost::Host::get().callGlobal<xhost::Object>(
             "NSMakeRectZVK(x as double, y as double, w as double, h as double) as NSRectZVK", 1.0,
             2.0, 3.0, 4.0);
       },
       &values::kRect,
       {1, 2, 3, 4}},
      {"NSMakePointZVK",
       [] {
         return xhost::Host::get().callGlobal<xhost::Object>(
             "NSMakePointZVK(x as double, y as double) as NSPointZVK", -1.5, 2.5);
       },
       &values::kPoint,
       {-1.5, 2.5}},
      {"NSMakeSizeZVK",
       [] {
         return xhost::Host::get().callGlobal<xhost::Object>(
             "NSMakeSizeZVK(w as double, h as double) as NSSizeZVK", 640.0, 480.0);
       },
       &values::kSize,
       {640, 480}},
      {"NSMakeRangeZVK",
       [] {
         return xhost::Host::get().callGlobal<xhost::Object>(
             "NSMakeRangeZVK(location as UInt32, length as UInt32) as NSRangeZVK", 5u, 3u);
       },
       &values::kRange,
       {5, 3}},
  };
  for (const MakeRow &row : rows) {
    xhost::Object o = row.make();
    ASSERT_TRUE(o) << row.what;
    EXPECT_EQ(o.className(), row.cls->name) << row.what;
    EXPECT_EQ(Read(*row.cls, o), row.expected)
        << row.what << ": expected " << Show(row.expected) << ", read " << Show(Read(*row.cls, o));
    // o is still alive while the second object is made, so a reused address cannot make two
    // distinct objects look equal.
    EXPECT_NE(row.make().get(), o.get()) << row.what << " answers a new object each time";
  }
}

TEST_F(GlobalFunctionsTest, MakersStoreTheArgumentsInRecordOrder) {
  CheckMakers();
}

TEST_F(SingleFunctionsTest, MakersStoreTheArgumentsInRecordOrder) {
  CheckMakers();
}

TEST_F(GlobalFunctionsTest, MadeRangeReadsItsLocationAndEnd) {
  xhost::Object r = host().callGlobal<xhost::Object>(
      "NSMakeRangeZVK(location as UInt32, length as UInt32) as NSRangeZVK", 5u, 3u);
  EXPECT_EQ(r.property<uint32_t>("Location"), 5u);
  // The end is one past the last position, location plus length: 5 + 3 = 8.
  EXPECT_EQ(r.property<uint32_t>("MaxRange"), 8u);
  // Widened with zeros: the 64-bit fields hold exactly the 32-bit values.
  xhost::Object big = host().callGlobal<xhost::Object>(
      "NSMakeRangeZVK(location as UInt32, length as UInt32) as NSRangeZVK", 0xFFFFFFFFu, 2u);
  // Whole 64-bit words are compared because sign extension of the location would give
  // 0xFFFFFFFFFFFFFFFF, which a 32-bit read would miss.
  uint64_t record[2];
  std::memcpy(record, big.property<void *>("Handle"), sizeof record);
  EXPECT_EQ(record[0], 0xFFFFFFFFu);
  EXPECT_EQ(record[1], 2u);
}

TEST_F(GlobalFunctionsTest, NSLogWritesOneLinePerCall) {
  // The entire log is compared at the end, so earlier lines have to go first.
  clearLog();
  host().callGlobal("NSLogZVK(message as string)", xhost::String("hello, log"));
  // A null string is not skipped: it still writes a line, reading "(null)".
  host().callGlobal("NSLogZVK(message as string)", xhost::String());
  host().callGlobal("NSLogZVK(message as string)", xhost::String("caf\xC3\xA9"));
  std::vector<std::string> expected{"hello, log", "(null)", "caf\xC3\xA9"};
  EXPECT_EQ(logLines(), expected);
}

}  // namespace
