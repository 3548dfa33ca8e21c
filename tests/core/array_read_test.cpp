// The element read of host arrays for every element type, on a host whose array layout the
// self-test accepts (reads from the element storage, each element at its own width) and on one
// whose layout it rejects (reads through the host's procedures and direct-read entries).
//
// Whether a read went to the storage shows when the host's read entries are withheld: the
// storage still gives every element, the host path only zeros and nils.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "bridge/arrays.h"
#include "core_fixture.h"
#include "strings_fixture.h"
#include "xhost/arrays.h"

namespace {

using coretest::RunAsPluginFunction;

struct Param {
  const char *name;
  xhost::ArrayLayout layout;
  double hostVersion;
  bool readersWithheld;  // every read entry but the Integer procedure the self-test needs
};

void PrintTo(const Param &p, std::ostream *os) {
  *os << p.name;
}

const char *const kReadEntries[] = {
    "PluginInt32ArrayGetProc",  "PluginInt64ArrayGetProc",      "PluginSingleArrayGetProc",
    "PluginDoubleArrayGetProc", "PluginBooleanArrayGetProc",    "PluginStringArrayGetProc",
    "PluginObjectArrayGetProc", "RuntimeDirectReadStringArray", "RuntimeDirectReadObjectArray",
};

class ArrayReadTest : public coretest::HostedCoreTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    HostedCoreTest::SetUp();
    const Param &p = GetParam();
    config.hostVersion = p.hostVersion;
    config.arrayLayout = p.layout;
    if (p.readersWithheld)
      for (const char *entry : kReadEntries) config.withheldEntries.insert(entry);
    StartPlugin();
  }
  bool direct() const { return GetParam().layout == xhost::ArrayLayout::Documented; }
  // What a read gives: the element, unless it had to go to a withheld host entry.
  bool readsValues() const { return direct() || !GetParam().readersWithheld; }
};

// One element type: an array of three values and the read of element i as a double-free text.
struct TypeRow {
  const char *type;
  std::function<xhost::Array()> make;
  std::function<std::string(REALarray, RBInteger)> read;
  std::vector<std::string> expected;  // elements 0, 1, 2 as the read shows them
  std::string zero;                   // what a read answers when the host cannot
};

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// A held string or object read is adopted, so that the test releases it.
std::string StringText(REALstring s) {
  xhost::String held = xhost::String::adopt(s);
  return held ? '"' + held.bytes() + '"' : "nil";
}
std::string ObjectText(REALobject o) {
  xhost::Object held = xhost::Object::adopt(o);
  return held ? held.className() : "nil";
}

std::vector<TypeRow> Rows() {
  using xhost::ElementType;
  return {
      {"Int32",
       [] {
         return xhost::Array::of<int32_t>(ElementType::Int32, {-7, 0, 2147483647});
       },
       [](REALarray a, RBInteger i) { return std::to_string(ArrayElementInt32(a, i)); },
       {"-7", "0", "2147483647"},
       "0"},
      {"Int64",
       [] {
         return xhost::Array::of<int64_t>(ElementType::Int64, {-1, int64_t{1} << 40, 3});
       },
       [](REALarray a, RBInteger i) { return std::to_string(ArrayElementInt64(a, i)); },
       {"-1", "1099511627776", "3"},
       "0"},
      {"Integer",
       [] {
         return xhost::Array::integers({12345, -2, 0});
       },
       [](REALarray a, RBInteger i) { return std::to_string(ArrayElementInteger(a, i)); },
       {"12345", "-2", "0"},
       "0"},
      {"Single",
       [] {
         return xhost::Array::of<float>(ElementType::Single, {1.5f, -0.25f, 3e38f});
       },
       [](REALarray a, RBInteger i) { return Num(ArrayElementSingle(a, i)); },
       {"1.5", "-0.25", "3.00000001e+38"},
       "0"},
      {"Double",
       [] {
         return xhost::Array::of<double>(ElementType::Double, {0.1, -1e300, 2});
       },
       [](REALarray a, RBInteger i) { return Num(ArrayElementDouble(a, i)); },
       {"0.1", "-1e+300", "2"},
       "0"},
      {"Boolean",
       [] {
         return xhost::Array::of<bool>(ElementType::Boolean, {true, false, true});
       },
       [](REALarray a, RBInteger i) { return std::to_string(ArrayElementBoolean(a, i) != 0); },
       {"1", "0", "1"},
       "0"},
      {"String by procedure",
       [] {
         return xhost::Array::strings({xhost::String("a"), xhost::String(), xhost::String("c")});
       },
       [](REALarray a, RBInteger i) { return StringText(ArrayElementString(a, i)); },
       {"\"a\"", "nil", "\"c\""},
       "nil"},
      {"String by direct-read entry",
       [] {
         return xhost::Array::strings({xhost::String("a"), xhost::String(), xhost::String("c")});
       },
       [](REALarray a, RBInteger i) { return StringText(ArrayElementStringDirectEntry(a, i)); },
       {"\"a\"", "nil", "\"c\""},
       "nil"},
      {"Object by procedure",
       [] {
         return xhost::Array::objects({xhost::Array::integers({1}).object(), xhost::Object(),
                                       xhost::Array::integers({}).object()});
       },
       [](REALarray a, RBInteger i) { return ObjectText(ArrayElementObject(a, i)); },
       {"Integer()", "nil", "Integer()"},
       "nil"},
      {"Object by direct-read entry",
       [] {
         return xhost::Array::objects({xhost::Array::integers({1}).object(), xhost::Object(),
                                       xhost::Array::integers({}).object()});
       },
       [](REALarray a, RBInteger i) { return ObjectText(ArrayElementObjectDirectEntry(a, i)); },
       {"Integer()", "nil", "Integer()"},
       "nil"},
  };
}

TEST_P(ArrayReadTest, EveryElementTypeAtItsWidth) {
  for (const TypeRow &row : Rows()) {
    xhost::Array array = row.make();
    for (RBInteger i = 0; i < 3; ++i) {
      std::string got;
      auto pending = RunAsPluginFunction([&] { got = row.read(array.get(), i); });
      EXPECT_FALSE(pending) << row.type << " [" << i << "]: " << pending->message;
      // The Integer procedure stays for the self-test, so Integer reads always find values.
      bool values = readsValues() || std::string(row.type) == "Integer";
      std::string expected = values ? row.expected[static_cast<size_t>(i)] : row.zero;
      EXPECT_EQ(got, expected) << row.type << " [" << i << "]";
    }
  }
  EXPECT_TRUE(ArrayAccessTested);
  EXPECT_EQ(ArrayAccessSuccess, direct());
}

struct BoundsRow {
  RBInteger index;
  const char *message;
};

TEST_P(ArrayReadTest, IndexOutsideTheArrayRaisesAndReadsNothing) {
  xhost::Array array = xhost::Array::strings({"a", "b", "c"});
  const BoundsRow rows[] = {
      {3, "The parameter index  is too big. Range is 0 to 2, but value is 3."},
      {-1, "The parameter index  is too small. Range is 0 to 2, but value is -1."},
  };
  for (const BoundsRow &row : rows) {
    REALstring got = nullptr;
    auto pending =
        RunAsPluginFunction([&] { got = ArrayElementStringDirectEntry(array.get(), row.index); });
    EXPECT_EQ(got, nullptr) << row.index;
    ASSERT_TRUE(pending) << row.index;
    EXPECT_EQ(pending->className, "OutOfBoundsException");
    EXPECT_EQ(pending->message, row.message);
  }
  // An empty array: every index is past the end.
  xhost::Array empty = xhost::Array::make(xhost::ElementType::Integer, -1);
  RBInteger value = -1;
  auto pending = RunAsPluginFunction([&] { value = ArrayElementInteger(empty.get(), 0); });
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->message, "The parameter index  is too big. Range is 0 to -1, but value is 0.");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArrayReadTest,
    ::testing::Values(
        Param{"Documented", xhost::ArrayLayout::Documented, 2019.0, false},
        Param{"DocumentedWithoutReaders", xhost::ArrayLayout::Documented, 2019.0, true},
        Param{"Documented2021WithoutReaders", xhost::ArrayLayout::Documented, 2021.0, true},
        Param{"Broken", xhost::ArrayLayout::ExtraReference, 2019.0, false},
        Param{"BrokenWithoutReaders", xhost::ArrayLayout::DimensionsElsewhere, 2021.0, true}),
    [](const ::testing::TestParamInfo<Param> &info) { return std::string(info.param.name); });

}  // namespace
