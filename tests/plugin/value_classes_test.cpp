// The pattern the five value classes share, class by class through one checker per behaviour:
// the record at the Handle address, the constructors, Equal, the string forms, Zero.
#include <cmath>
#include <limits>
#include <optional>

#include "plugin_fixture.h"
#include "value_objects.h"

namespace {

using values::kAllClasses;
using values::Make;
using values::Read;
using values::Show;
using values::ValueClass;

// NaN never equals itself, so a row holding it needs SameBits when it is read back, and makes
// Equal answer false even for two objects built from the same values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ValueClassTest : public PluginTest {
 protected:
  // Linear search of the class table the plugin registered. An entry without a name is skipped
  // before std::string sees it, since building a string from a null pointer is undefined. The
  // result is null when the name is not registered, so callers must check it before use.
  const REALclassDefinition *definition(const char *name) {
    for (const REALclassDefinition *c : plugin().classes)
      if (c->name && std::string(c->name) == name) return c;
    return nullptr;
  }
};

// Ties three views of one record together for each class: the registered layout, the address
// Handle gives, and the properties. Bytes written through the address must show up in the
// properties, and the Ptr constructor must read the same layout back.
TEST_F(ValueClassTest, HandleIsTheRecordAtTheInstanceData) {
  for (const ValueClass *c : kAllClasses) {
    SCOPED_TRACE(c->name);
    const REALclassDefinition *def = definition(c->name);
    ASSERT_NE(def, nullptr);
    // The plugin's data starts this many bytes into the instance; the Handle check below adds the
    // same offset to the object's address, with byte pointers so that the sum counts bytes.
    EXPECT_EQ(def->forSystemUse, 48);
    EXPECT_EQ(def->dataSize, static_cast<int64_t>(c->recordSize));

    xhost::Object o = host().newObject(c->name);
    auto *handle = static_cast<unsigned char *>(o.property<void *>("Handle"));
    EXPECT_EQ(handle, reinterpret_cast<unsigned char *>(o.get()) + def->forSystemUse);

    // Writing the whole record through the Handle changes every field.
    std::vector<double> written =
        c->rangeFields ? std::vector<double>{7, 9} : std::vector<double>{1.5, -2, 3.25, 4e10};
    // Trims the four sample values to the class's field count: a point or size keeps {1.5, -2}.
    // The range has its own whole, non-negative pair because RecordOf converts its fields to
    // uint64_t, which a negative double would not survive.
    written.resize(c->fields.size());
    std::vector<unsigned char> bytes = values::RecordOf(*c, written);
    std::memcpy(handle, bytes.data(), bytes.size());
    EXPECT_EQ(Read(*c, o), written)
        << "expected " << Show(written) << ", read " << Show(Read(*c, o));

    // "Constructor(p as Ptr)" with that address copies the record into another object.
    xhost::Object copy =
        host().newObject(c->name, "Constructor(p as Ptr)", o.property<void *>("Handle"));
    EXPECT_EQ(Read(*c, copy), written) << "copy " << Show(Read(*c, copy));
    // Distinct addresses show that the constructor copied the record and did not keep the pointer
    // it was given.
    EXPECT_NE(copy.property<void *>("Handle"), o.property<void *>("Handle"));
  }
}

// The constructor has to test the pointer before it stores anything: the fields start at 3, so a
// record cleared or partly written ahead of the exception would show in the last check.
TEST_F(ValueClassTest, PtrConstructorWithNilRaisesAndKeepsTheRecord) {
  for (const ValueClass *c : kAllClasses) {
    SCOPED_TRACE(c->name);
    std::vector<double> before(c->fields.size(), 3);
    xhost::Object o = Make(*c, before);
    try {
      // The cast gives the argument the type void *; a bare nullptr would be passed as
      // std::nullptr_t.
      o.call<void>("Constructor(p as Ptr)", static_cast<void *>(nullptr));
      ADD_FAILURE() << "no exception";
    } catch (const xhost::HostException &e) {
      EXPECT_EQ(e.className(), "NilObjectException");
      EXPECT_EQ(e.message(), "pointer is nil");
    }
    EXPECT_EQ(Read(*c, o), before);
  }
}

// Equal treats a nil argument as a record of zeros. An object made with no constructor call and
// one made with the plain constructor must both read as zeros.
TEST_F(ValueClassTest, NewObjectsAreZeroAndEqualToNil) {
  for (const ValueClass *c : kAllClasses) {
    SCOPED_TRACE(c->name);
    std::vector<double> zero(c->fields.size(), 0);
    xhost::Object plain = host().newObject(c->name);
    xhost::Object constructed = host().newObject(c->name, "Constructor");
    EXPECT_EQ(Read(*c, plain), zero);
    EXPECT_EQ(Read(*c, constructed), zero);
    EXPECT_NE(constructed.call<RBBoolean>(values::EqualDeclaration(*c), xhost::Object()), 0);

    // One field off zero is no longer the nil record.
    for (size_t i = 0; i < c->fields.size(); ++i) {
      // Sets one field at a time, so a comparison that left out, say, the rectangle's Height would
      // fail on {0, 0, 0, 1}.
      std::vector<double> one = zero;
      one[i] = 1;
      EXPECT_EQ(Make(*c, one).call<RBBoolean>(values::EqualDeclaration(*c), xhost::Object()), 0)
          << Show(one);
    }
  }
}

struct StoreRow {
  const ValueClass *cls;
  std::vector<double> values;
};

// Nothing is normalised on the way in: negative sizes, infinities, NaN and the sign of zero all
// come back. The range row uses 4294967295, the largest value its UInt32 arguments can carry.
TEST_F(ValueClassTest, ValuesConstructorStoresTheArgumentsAsTheyAre) {
  const StoreRow rows[] = {
      {&values::kPoint, {-0.0, kNaN}},
      {&values::kSize, {-3, kNaN}},
      {&values::kSize, {kInf, -kInf}},
      {&values::kRect, {0.1, -0.0, -5, kNaN}},
      {&values::kRange, {4294967295.0, 0}},
      {&values::kInsets, {1, 2, 3, 4}},
      {&values::kInsets, {-1, kNaN, -0.0, 1e300}},
  };
  for (const StoreRow &row : rows) {
    // Compared with SameBits because == would reject a NaN that was stored correctly and accept +0
    // where -0 was given.
    std::vector<double> read = Read(*row.cls, Make(*row.cls, row.values));
    EXPECT_TRUE(values::SameBits(read, row.values))
        << row.cls->name << ": expected " << Show(row.values) << ", read " << Show(read);
  }
}

struct EqualRow {
  const ValueClass *cls;
  std::vector<double> a, b;
  bool equal;
};

// Equality goes field by field, not by meaning: {0, 0, 10, 10} and {10, 10, -10, -10} cover the
// same area, yet they are not equal.
TEST_F(ValueClassTest, EqualComparesTheRecords) {
  const EqualRow rows[] = {
      {&values::kPoint, {1, 2}, {1, 2}, true},
      {&values::kPoint, {1, 2}, {2, 1}, false},
      {&values::kPoint, {-0.0, 0}, {0, 0}, true},  // == on each field: -0 equals 0
      {&values::kPoint, {kNaN, 0}, {kNaN, 0}, false},
      {&values::kSize, {3, 4}, {3, 4}, true},
      {&values::kSize, {3, 4}, {3, 5}, false},
      {&values::kRect, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
      {&values::kRect, {0, 0, 10, 10}, {10, 10, -10, -10}, false},
      {&values::kRange, {5, 10}, {5, 10}, true},
      {&values::kRange, {5, 10}, {5, 11}, false},
      {&values::kInsets, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
      {&values::kInsets, {1, 2, 3, 4}, {1, 2, 4, 3}, false},
  };
  for (const EqualRow &row : rows) {
    xhost::Object a = Make(*row.cls, row.a);
    xhost::Object b = Make(*row.cls, row.b);
    bool got = a.call<RBBoolean>(values::EqualDeclaration(*row.cls), b) != 0;
    EXPECT_EQ(got, row.equal) << row.cls->name << " " << Show(row.a) << " vs " << Show(row.b);
  }
}

struct TextRow {
  const ValueClass *cls;
  std::vector<double> values;
  std::optional<std::string> text;  // nullopt: nil (the empty string)
};

// Doubles are written with up to 17 significant digits, so 0.1 becomes 0.10000000000000001, while
// a range prints whole numbers. The conversion operator is held to the same bytes as the String
// method.
TEST_F(ValueClassTest, StringAndOperatorConvertGiveThePlatformText) {
  const TextRow rows[] = {
      {&values::kPoint, {1, 2.5}, "{1, 2.5}"},
      {&values::kPoint, {0.1, -0.0}, "{0.10000000000000001, -0}"},
      {&values::kSize, {3, kNaN}, "{3, nan}"},
      {&values::kRect, {1, 2, 3, 4}, "{{1, 2}, {3, 4}}"},
      {&values::kRange, {5, 4294967295.0}, "{5, 4294967295}"},
  };
  for (const TextRow &row : rows) {
    xhost::Object o = Make(*row.cls, row.values);
    xhost::String text = o.call<xhost::String>("String as String");
    xhost::String converted = o.call<xhost::String>("Operator_Convert as String");
    EXPECT_EQ(text.bytes(), *row.text) << row.cls->name << " " << Show(row.values);
    EXPECT_EQ(converted.bytes(), text.bytes()) << row.cls->name;
    EXPECT_EQ(text.encoding(), xhost::kEncodingUTF8);
  }
}

struct ParseRow {
  const ValueClass *cls;
  std::optional<std::string> text;  // nullopt: nil, the host's empty string
  std::vector<double> expected;
};

// Parsing is lenient and never raises here: other characters separate numbers, missing numbers
// become 0 and extra ones are ignored. In "4q5d9e3;3" the third number is 9e3, hence 9000. A
// hyphen is a sign for a point ("-0.6") but only a separator for a range, so "1-105" gives 1 and
// 105.
TEST_F(ValueClassTest, StringConstructorStoresWhatThePlatformParses) {
  const ParseRow rows[] = {
      {&values::kPoint, "{0.6, 5.4}", {0.6, 5.4}},
      {&values::kPoint, "-0.6a5.4da}}", {-0.6, 5.4}},
      {&values::kPoint, std::nullopt, {0, 0}},
      {&values::kSize, "4q5", {4, 5}},
      {&values::kSize, "{3}", {3, 0}},
      {&values::kRect, "4q5d9e3;3", {4, 5, 9000, 3}},
      {&values::kRect, "{{1, 2}, {3, 4}}", {1, 2, 3, 4}},
      {&values::kRect, "abc", {0, 0, 0, 0}},
      {&values::kRange, "1-105", {1, 105}},
      {&values::kRange, "15 32 77", {15, 32}},
      {&values::kRange, std::nullopt, {0, 0}},
  };
  for (const ParseRow &row : rows) {
    // The object holds other values first: the parse result replaces them, zeros included.
    xhost::Object o = Make(*row.cls, std::vector<double>(row.cls->fields.size(), 77));
    xhost::String text = row.text ? xhost::String(*row.text) : xhost::String();
    o.call<void>("Constructor(s as string)", text);
    std::vector<double> read = Read(*row.cls, o);
    EXPECT_EQ(read, row.expected) << row.cls->name << " \"" << row.text.value_or("(nil)")
                                  << "\": expected " << Show(row.expected) << ", read "
                                  << Show(read);
  }
}

TEST_F(ValueClassTest, ZeroIsANewObjectOnEveryCall) {
  for (const ValueClass *c : {&values::kPoint, &values::kSize, &values::kRect}) {
    SCOPED_TRACE(c->name);
    std::string declaration = std::string("Zero as ") + c->name;
    // The first object is still held while the second is made, so differing addresses mean two
    // objects and a shared one would be caught.
    xhost::Object first = host().callShared<xhost::Object>(c->name, declaration);
    xhost::Object second = host().callShared<xhost::Object>(c->name, declaration);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first.className(), c->name);
    EXPECT_EQ(Read(*c, first), std::vector<double>(c->fields.size(), 0));
    EXPECT_NE(first.call<RBBoolean>(values::EqualDeclaration(*c), second), 0);
  }
}

// A host that cannot make objects: every member that makes one answers nil and raises nothing.
class NoNewInstanceHost : public ValueClassTest {
 protected:
  void configure(xhost::Config &config) override {
    config.withheldEntries.insert("PluginNewInstance");
  }
};

// The two source objects can still be made, because the host creates them itself; only the
// plugin's own requests for new instances fail.
TEST_F(NoNewInstanceHost, MembersThatMakeObjectsAnswerNil) {
  xhost::Object rect = Make(values::kRect, {1, 2, 3, 4});
  xhost::Object range = Make(values::kRange, {1, 2});
  struct Row {
    const char *what;
    xhost::Object result;
  };
  // The calls run while this table is being built, so an exception from any of them would leave
  // the test here and fail it before the nil checks.
  const Row rows[] = {
      {"NSPointZVK.Zero", host().callShared<xhost::Object>("NSPointZVK", "Zero as NSPointZVK")},
      {"NSSizeZVK.Zero", host().callShared<xhost::Object>("NSSizeZVK", "Zero as NSSizeZVK")},
      {"NSRectZVK.Zero", host().callShared<xhost::Object>("NSRectZVK", "Zero as NSRectZVK")},
      {"Origin", rect.property<xhost::Object>("Origin")},
      {"Size", rect.property<xhost::Object>("Size")},
      {"Integral", rect.call<xhost::Object>("Integral as NSRectZVK")},
      {"Union", rect.call<xhost::Object>("Union(other as NSRectZVK) as NSRectZVK", rect)},
      {"NSRangeZVK.Union",
       range.call<xhost::Object>("Union(other as NSRangeZVK) as NSRangeZVK", range)},
      {"NSMakePointZVK", host().callGlobal<xhost::Object>(
                             "NSMakePointZVK(x as double, y as double) as NSPointZVK", 1.0, 2.0)},
      {"NSMakeRangeZVK",
       host().callGlobal<xhost::Object>(
           "NSMakeRangeZVK(location as UInt32, length as UInt32) as NSRangeZVK", 1u, 2u)},
  };
  for (const Row &row : rows) EXPECT_FALSE(row.result) << row.what;
  // The record the members read is untouched.
  EXPECT_EQ(Read(values::kRect, rect), (std::vector<double>{1, 2, 3, 4}));
}

}  // namespace
