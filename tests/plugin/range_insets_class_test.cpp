// NSRangeZVK, whose 32-bit properties sit over a 64-bit record, and NSEdgeInsetsZVK, whose
// properties are listed in another order than its record.
#include <cstring>
#include <optional>

#include "plugin_fixture.h"
#include "value_objects.h"

namespace {

using values::kInsets;
using values::kRange;
using values::Make;
using values::Read;
using values::Show;

class RangeTest : public PluginTest {
 protected:
  void warmUp() override { host().newObject("NSRangeZVK", "Constructor"); }
};

// The 64-bit fields as they are, through the Handle address.
struct Wide {
  uint64_t location, length;
};
Wide WideOf(const xhost::Object &range) {
  Wide w;
  std::memcpy(&w, range.property<void *>("Handle"), sizeof w);
  return w;
}
void SetWide(const xhost::Object &range, Wide w) {
  std::memcpy(range.property<void *>("Handle"), &w, sizeof w);
}

TEST_F(RangeTest, PropertiesShowTheLowHalvesAndStoreWidened) {
  xhost::Object r = host().newObject("NSRangeZVK");
  r.setProperty<uint32_t>("Location", 0xFFFFFFFFu);
  r.setProperty<uint32_t>("Length", 1);
  EXPECT_EQ(r.property<uint32_t>("MaxRange"), 0u) << "the low halves add modulo 2^32";
  EXPECT_EQ(WideOf(r).location, 0xFFFFFFFFu);
  EXPECT_EQ(WideOf(r).length, 1u);

  // A range made on the Cocoa side may exceed 32 bits: the properties show the low half.
  const Wide wide{(uint64_t{1} << 32) + 5, (uint64_t{3} << 32) + 7};
  SetWide(r, wide);
  xhost::Object former =
      host().newObject("NSRangeZVK", "Constructor(p as Ptr)", r.property<void *>("Handle"));
  EXPECT_EQ(r.property<uint32_t>("Location"), 5u);
  EXPECT_EQ(r.property<uint32_t>("Length"), 7u);
  EXPECT_EQ(r.property<uint32_t>("MaxRange"), 12u);
  EXPECT_NE(r.call<RBBoolean>("Equal(other as NSRangeZVK) as boolean", former), 0);

  // Storing the value it shows drops the high half: the range is no longer its former self.
  r.setProperty<uint32_t>("Location", 5);
  EXPECT_EQ(WideOf(r).location, 5u);
  EXPECT_EQ(WideOf(r).length, wide.length);
  EXPECT_EQ(r.call<RBBoolean>("Equal(other as NSRangeZVK) as boolean", former), 0);
  EXPECT_THROW(r.setProperty<uint32_t>("MaxRange", 1), xhost::CallError);
}

struct InRangeRow {
  Wide range;
  uint32_t location;
  bool inside;
};

TEST_F(RangeTest, LocationInRangeWorksOnSixtyFourBits) {
  const InRangeRow rows[] = {
      {{5, 10}, 3, false},
      {{5, 10}, 5, true},
      {{5, 10}, 14, true},
      {{5, 10}, 15, false},
      {{5, 0}, 5, false},
      {{0, 1}, 0, true},
      {{0, 0}, 0, false},
      // A start above 32 bits: the argument, widened, lies before it.
      {{(uint64_t{1} << 32) + 5, 10}, 7, false},
      // A length above 32 bits covers every 32-bit location past the start.
      {{2, uint64_t{1} << 33}, 0xFFFFFFFFu, true},
  };
  for (const InRangeRow &row : rows) {
    xhost::Object r = host().newObject("NSRangeZVK");
    SetWide(r, row.range);
    bool got =
        r.call<RBBoolean>("LocationInRange(location as UInt32) as boolean", row.location) != 0;
    EXPECT_EQ(got, row.inside) << "{" << row.range.location << ", " << row.range.length
                               << "} holds " << row.location;
  }
}

struct CombineRow {
  const char *declaration;
  Wide a;
  std::optional<Wide> b;  // nullopt: nil
  Wide expected;
};

TEST_F(RangeTest, UnionAndIntersectionKeepTheFullResult) {
  const char *unite = "Union(other as NSRangeZVK) as NSRangeZVK";
  const char *intersect = "Intersection(other as NSRangeZVK) as NSRangeZVK";
  const CombineRow rows[] = {
      {unite, {2, 3}, Wide{4, 4}, {2, 6}},
      {intersect, {2, 3}, Wide{4, 4}, {4, 1}},
      {unite, {5, 10}, std::nullopt, {0, 15}},  // nil is {0, 0}
      {intersect, {5, 10}, std::nullopt, {0, 0}},
      {unite, {uint64_t{1} << 40, 1}, Wide{uint64_t{1} << 40, 5}, {uint64_t{1} << 40, 5}},
  };
  for (const CombineRow &row : rows) {
    xhost::Object a = host().newObject("NSRangeZVK");
    SetWide(a, row.a);
    xhost::Object b;
    if (row.b) {
      b = host().newObject("NSRangeZVK");
      SetWide(b, *row.b);
    }
    xhost::Object result = a.call<xhost::Object>(row.declaration, b);
    ASSERT_TRUE(result) << row.declaration;
    EXPECT_NE(result.get(), a.get());
    Wide got = WideOf(result);
    EXPECT_TRUE(got.location == row.expected.location && got.length == row.expected.length)
        << row.declaration << " {" << row.a.location << ", " << row.a.length << "}: expected {"
        << row.expected.location << ", " << row.expected.length << "}, got {" << got.location
        << ", " << got.length << "}";
    EXPECT_EQ(WideOf(a).location, row.a.location) << "the receiver is unchanged";
  }
}

TEST_F(RangeTest, StringShowsTheFullRecord) {
  xhost::Object r = host().newObject("NSRangeZVK");
  SetWide(r, {(uint64_t{1} << 32) + 5, 1});
  EXPECT_EQ(r.call<xhost::String>("String as String").bytes(), "{4294967301, 1}");
}

class EdgeInsetsTest : public PluginTest {};

TEST_F(EdgeInsetsTest, PropertiesListTopLeftRightBottomOverTheRecordOrder) {
  xhost::Object insets = Make(kInsets, {1, 2, 3, 4});
  EXPECT_EQ(insets.property<double>("Top"), 1);
  EXPECT_EQ(insets.property<double>("Left"), 2);
  EXPECT_EQ(insets.property<double>("Bottom"), 3);
  EXPECT_EQ(insets.property<double>("Right"), 4);
  double record[4];
  std::memcpy(record, insets.property<void *>("Handle"), sizeof record);
  EXPECT_EQ(std::vector<double>(record, record + 4), (std::vector<double>{1, 2, 3, 4}))
      << "record order: top, left, bottom, right";

  insets.setProperty<double>("Right", 40);
  std::memcpy(record, insets.property<void *>("Handle"), sizeof record);
  EXPECT_EQ(record[3], 40);
  EXPECT_EQ(insets.property<double>("Bottom"), 3);
}

TEST_F(EdgeInsetsTest, ConstructorsTouchNoCocoa) {
  // The default warm-up leaves the Cocoa start-up undone (it runs no "Constructor"). Neither
  // constructor runs it either: if one did, the start-up's registry would be alive beyond the
  // baseline at the end of the test.
  xhost::Object plain = host().newObject("NSEdgeInsetsZVK", "Constructor");
  EXPECT_EQ(Read(kInsets, plain), (std::vector<double>{0, 0, 0, 0}));
  xhost::Object valued = Make(kInsets, {-1, 0.5, 2, 8});
  EXPECT_EQ(Read(kInsets, valued), (std::vector<double>{-1, 0.5, 2, 8}));
  EXPECT_EQ(valued.call<RBBoolean>("Equal(other as NSEdgeInsetsZVK) as boolean", plain), 0);
}

}  // namespace
