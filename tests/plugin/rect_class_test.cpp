// NSRectZVK beyond the shared pattern: the computed edges, Origin and Size as copies, and the
// rectangle arithmetic, which always answers a new object and leaves the receiver alone.
#include <cmath>
#include <functional>
#include <optional>

#include "plugin_fixture.h"
#include "value_objects.h"

namespace {

using values::kPoint;
using values::kRect;
using values::kSize;
using values::Make;
using values::Read;
using values::Show;

// Rectangles are built in the host from lists in the order x, y, width, height, and read back as
// lists in the same order. Most tests walk a table: each row gets its own receiver, makes one call
// and compares the answer with values worked out by hand. An empty xhost::Object stands for nil
// wherever an argument or property value is expected. Since the warm-up has run the class's
// constructor, the Cocoa start-up lies before the test body and not within it.
class RectTest : public PluginTest {
 protected:
  void warmUp() override { host().newObject("NSRectZVK", "Constructor"); }
};

// Input and expected readings of one rectangle. The six numbers follow the order MaxX, MaxY, MinX,
// MinY, MidX, MidY, and empty is expected as soon as a side is zero, as in {0, 0, 0, 5}.
struct EdgeRow {
  std::vector<double> rect;
  double maxX, maxY, minX, minY, midX, midY;
  bool empty;
};

// Max is origin plus size and Mid is origin plus half the size, with no sorting of the edges: {10,
// 10, -4, -6} gives MaxX 10 - 4 = 6 and MidX 10 - 2 = 8.
TEST_F(RectTest, EdgesComeFromTheRawFields) {
  const EdgeRow rows[] = {
      {{1, 2, 3, 4}, 4, 6, 1, 2, 2.5, 4, false},
      // A negative size enters the formulas unchanged: MaxX lies left of MinX.
      {{10, 10, -4, -6}, 6, 4, 10, 10, 8, 7, true},
      {{0, 0, 0, 5}, 0, 5, 0, 0, 0, 2.5, true},
      {{-1.5, 0.25, 1, 1}, -0.5, 1.25, -1.5, 0.25, -1, 0.75, false},
  };
  for (const EdgeRow &row : rows) {
    xhost::Object r = Make(kRect, row.rect);
    // This order must match the list of property names below, as the two vectors are compared
    // position by position.
    std::vector<double> expected{row.maxX, row.maxY, row.minX, row.minY, row.midX, row.midY};
    std::vector<double> got;
    for (const char *edge : {"MaxX", "MaxY", "MinX", "MinY", "MidX", "MidY"})
      got.push_back(r.property<double>(edge));
    // Exact comparison of doubles works here because the rows use halves and quarters, which
    // binary fractions hold without rounding.
    EXPECT_EQ(got, expected) << Show(row.rect) << ": expected " << Show(expected) << ", read "
                             << Show(got);
    EXPECT_EQ(r.property<RBBoolean>("IsEmpty") != 0, row.empty) << Show(row.rect);
  }
  // The computed edges can be read but not written, so the host refuses the assignment.
  EXPECT_THROW(Make(kRect, {1, 2, 3, 4}).setProperty<double>("MaxX", 1), xhost::CallError);
}

TEST_F(RectTest, OriginAndSizeAreCopies) {
  xhost::Object r = Make(kRect, {1, 2, 3, 4});
  xhost::Object origin = r.property<xhost::Object>("Origin");
  xhost::Object size = r.property<xhost::Object>("Size");
  ASSERT_TRUE(origin && size);
  EXPECT_EQ(origin.className(), "NSPointZVK");
  EXPECT_EQ(size.className(), "NSSizeZVK");
  EXPECT_EQ(Read(kPoint, origin), (std::vector<double>{1, 2}));
  EXPECT_EQ(Read(kSize, size), (std::vector<double>{3, 4}));
  // origin is still held at this point, so a second object cannot have been given its address by
  // reuse.
  EXPECT_NE(r.property<xhost::Object>("Origin").get(), origin.get()) << "each read is new";

  // Changing the copy leaves the rectangle; assigning it back changes only its half.
  origin.setProperty<double>("X", 50);
  size.setProperty<double>("Height", 70);
  EXPECT_EQ(Read(kRect, r), (std::vector<double>{1, 2, 3, 4}));
  // The copy holds {50, 2} by now. Both coordinates are written, though just X differs from
  // before.
  r.setProperty("Origin", origin);
  EXPECT_EQ(Read(kRect, r), (std::vector<double>{50, 2, 3, 4}));
  r.setProperty("Size", size);
  EXPECT_EQ(Read(kRect, r), (std::vector<double>{50, 2, 3, 70}));

  // Assigning nil counts as assigning zeros and affects that half alone: width 3 and height 70
  // survive until Size gets nil too.
  r.setProperty("Origin", xhost::Object());
  EXPECT_EQ(Read(kRect, r), (std::vector<double>{0, 0, 3, 70}));
  r.setProperty("Size", xhost::Object());
  EXPECT_EQ(Read(kRect, r), (std::vector<double>{0, 0, 0, 0}));
}

// One rectangle method that answers a rectangle, called on {0.6, 5.4, 105.7, 24.3} unless the
// row says otherwise.
struct ArithmeticRow {
  const char *what;
  // Runs twice per row on the same receiver, so it must build its argument itself and depend on
  // nothing the first run left behind.
  std::function<xhost::Object(const xhost::Object &)> call;
  std::vector<double> expected;
};

xhost::Object Union(const xhost::Object &r, const xhost::Object &other) {
  return r.call<xhost::Object>("Union(other as NSRectZVK) as NSRectZVK", other);
}
xhost::Object Intersection(const xhost::Object &r, const xhost::Object &other) {
  return r.call<xhost::Object>("Intersection(other as NSRectZVK) as NSRectZVK", other);
}

// The expected values come from the edges of the start rectangle: right 0.6 + 105.7 = 106.3 and
// far y edge 5.4 + 24.3 = 29.7.
TEST_F(RectTest, ArithmeticAnswersNewRectanglesAndKeepsTheReceiver) {
  const std::vector<double> start{0.6, 5.4, 105.7, 24.3};
  // Integral rounds the near edges down and the far edges up: 0.6 to 0, 5.4 to 5, 106.3 to 107 and
  // 29.7 to 30, hence width 107 and height 30 - 5 = 25.
  const ArithmeticRow rows[] = {
      {"Integral",
       [](const xhost::Object &r) { return r.call<xhost::Object>("Integral as NSRectZVK"); },
       {0, 5, 107, 25}},
      {"Inset(1, 2)",
       [](const xhost::Object &r) {
         // The inset is taken from both sides: x grows by 1 and the width shrinks by 2, y grows by
         // 2 and the height shrinks by 4.
         return r.call<xhost::Object>("Inset(dx as double, dy as double) as NSRectZVK", 1.0, 2.0);
       },
       {1.6, 7.4, 103.7, 20.3}},
      {"Union with {200, 0, 10, 10}",
       [](const xhost::Object &r) {
         // The union reaches from 0.6 to 210 in x, so its width is 209.4, and from 0 to 29.7 in y.
         return Union(r, Make(kRect, {200, 0, 10, 10}));
       },
       {0.6, 0, 209.4, 29.7}},
      // nil is the zero rectangle, which is empty: the union is the receiver itself.
      {"Union with nil",
       [](const xhost::Object &r) { return Union(r, xhost::Object()); },
       {0.6, 5.4, 105.7, 24.3}},
      {"Intersection with {100, 20, 50, 50}",
       [](const xhost::Object &r) {
         return Intersection(r, Make(kRect, {100, 20, 50, 50}));
       },
       {100, 20, 0.6 + 105.7 - 100, 5.4 + 24.3 - 20}},
      {"Intersection with nil",
       [](const xhost::Object &r) { return Intersection(r, xhost::Object()); },
       {0, 0, 0, 0}},
  };
  for (const ArithmeticRow &row : rows) {
    xhost::Object r = Make(kRect, start);
    xhost::Object result = row.call(r);
    ASSERT_TRUE(result) << row.what;
    EXPECT_NE(result.get(), r.get()) << row.what;
    EXPECT_EQ(result.className(), "NSRectZVK");
    std::vector<double> got = Read(kRect, result);
    // The sums are not exact in binary, hence the tolerance of 1e-9. A result of the wrong length
    // fails here, before the loop can index past either vector.
    bool close = got.size() == row.expected.size();
    for (size_t i = 0; close && i < got.size(); ++i)
      close = std::fabs(got[i] - row.expected[i]) < 1e-9;
    EXPECT_TRUE(close) << row.what << ": expected " << Show(row.expected) << ", got " << Show(got);
    // The receiver is compared exactly: its fields were stored and never computed with, so even a
    // rounding difference would mean a write.
    EXPECT_EQ(Read(kRect, r), start) << row.what << " changed the receiver";
    // A second call gives another object.
    EXPECT_NE(row.call(r).get(), result.get()) << row.what;
  }
}

struct TestRow {
  const char *what;
  std::vector<double> rect;
  const char *declaration;
  std::optional<std::vector<double>> other;  // nullopt: nil
  // Tells Make whether to build a rectangle or a point. It is not read in the nil rows.
  const values::ValueClass *otherClass;
  bool expected;
};

// The near edges belong to a rectangle and the far edges do not: {0, 0} lies in {0, 0, 10, 10},
// {10, 5} does not, and a rectangle starting at x 10 does not intersect it. A nil point is {0, 0},
// so the answer depends on whether the receiver covers the origin.
TEST_F(RectTest, IntersectsAndContainsAskThePlatform) {
  const char *intersects = "Intersects(other as NSRectZVK) as boolean";
  const char *containsRect = "Contains(other as NSRectZVK) as boolean";
  // Shares its name with the rectangle test above. The parameter type in the declaration tells the
  // two overloads apart.
  const char *containsPoint = "Contains(other as NSPointZVK) as boolean";
  const TestRow rows[] = {
      {"overlap", {0, 0, 10, 10}, intersects, std::vector<double>{5, 5, 10, 10}, &kRect, true},
      {"edges touch", {0, 0, 10, 10}, intersects, std::vector<double>{10, 0, 5, 5}, &kRect, false},
      {"nil is the zero rectangle", {0, 0, 10, 10}, intersects, std::nullopt, &kRect, false},
      {"inside", {0, 0, 10, 10}, containsRect, std::vector<double>{1, 1, 2, 2}, &kRect, true},
      {"itself", {0, 0, 10, 10}, containsRect, std::vector<double>{0, 0, 10, 10}, &kRect, true},
      {"sticks out", {0, 0, 10, 10}, containsRect, std::vector<double>{5, 5, 10, 1}, &kRect, false},
      {"nil rectangle", {0, 0, 10, 10}, containsRect, std::nullopt, &kRect, false},
      {"origin corner", {0, 0, 10, 10}, containsPoint, std::vector<double>{0, 0}, &kPoint, true},
      {"far edge", {0, 0, 10, 10}, containsPoint, std::vector<double>{10, 5}, &kPoint, false},
      {"nil point inside", {-1, -1, 2, 2}, containsPoint, std::nullopt, &kPoint, true},
      {"nil point outside", {1, 1, 2, 2}, containsPoint, std::nullopt, &kPoint, false},
  };
  for (const TestRow &row : rows) {
    xhost::Object r = Make(kRect, row.rect);
    xhost::Object other = row.other ? Make(*row.otherClass, *row.other) : xhost::Object();
    bool got = r.call<RBBoolean>(row.declaration, other) != 0;
    EXPECT_EQ(got, row.expected) << row.what << ": " << row.declaration << " on " << Show(row.rect);
  }
}

}  // namespace
