// The host's Variants: the makers and readers by entry name, the type codes and classes of the
// boxes, the conversions between kinds, the properties a thinner host falls back to, and the
// string a String box holds.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "host_fixture.h"
#include "xhost/arrays.h"
#include "xhost/calls.h"
#include "xhost/variant.h"

namespace hosttest {
namespace {

using VariantTest = HostTest;

// What every reader answers for one box.
struct Reading {
  // Empty when there is no object at all, as the nil row of the table expects.
  std::string className;
  int64_t type;
  std::string text;
  double dbl;
  int32_t i32;
  int64_t i64;
  uint32_t u32;
  uint64_t u64;
  bool boolean;
};

// Flattens a whole reading into one line, so a single comparison covers all nine answers and a
// failure prints both lines in full. Seventeen significant digits keep neighbouring doubles apart:
// 0.1 prints as 0.10000000000000001, while 0.1f widened to double prints as 0.10000000149011612.
// The buffer cuts the line at 319 characters, so the texts used in cases must stay short or the
// fields after them drop out of the comparison.
std::string describe(const Reading &r) {
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "class %s type %lld text \"%s\" double %.17g int32 %d int64 %lld uint32 %u "
                "uint64 %llu boolean %d",
                r.className.c_str(), static_cast<long long>(r.type), r.text.c_str(), r.dbl, r.i32,
                static_cast<long long>(r.i64), r.u32, static_cast<unsigned long long>(r.u64),
                r.boolean ? 1 : 0);
  return buf;
}

// Puts one box through every reader by its raw pointer. Nil and objects that are no box take the
// same route, so the readers must answer for those too.
Reading readAll(const Entries &api, const xhost::Object &box) {
  Reading r;
  r.className = box.className();
  r.type = xhost::variantType(box);
  // The reader hands over a reference, which adopt takes and gives back at the end of the
  // statement. A string without a text value shows as "?", which cannot be mistaken for the empty
  // text expected of nil.
  r.text = xhost::String::adopt(api.REALGetVariantString(box.get())).text().value_or("?");
  r.dbl = api.REALGetVariantDouble(box.get());
  r.i32 = api.REALGetVariantInt32(box.get());
  r.i64 = api.REALGetVariantInt64(box.get());
  r.u32 = api.REALGetVariantUInt32(box.get());
  r.u64 = api.REALGetVariantUInt64(box.get());
  r.boolean = api.REALGetVariantBoolean(box.get()) != 0;
  return r;
}

// Integers narrow by keeping their low bits: 2^32 + 7 reads as 7 in 32 bits, and -5 reads unsigned
// as 0xFFFFFFFB. Doubles lose their fraction toward zero, so -2.75 gives -2. Beyond the range they
// stop at the limit: 1e300 gives INT64_MAX, whose low 32 bits read as -1. Boolean looks at the
// value before truncation, so 0.1 is true though its integers are 0. For strings, "tRUE" is true
// but "12.5abc" is false, although its leading number is read as 12.5.
TEST_F(VariantTest, EveryMakerBoxesItsKindAndEveryReaderConvertsIt) {
  constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();
  constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char *what;
    // Each row owns its box, so the raw pointers that readAll passes on stay valid through the
    // loop.
    xhost::Object box;
    Reading expected;
  };
  // Currency is made from ten-thousandths: -123456 stands for -12.3456 and 5000 for 0.5. The
  // Boolean maker is given 2 to show that any nonzero input reads back as 1.
  Case cases[] = {
      {"Integer -5",
       xhost::Object::adopt(api.REALNewVariantInteger(-5)),
       {"_VariantInt64", 3, "-5", -5, -5, -5, 0xFFFFFFFBu, 0xFFFFFFFFFFFFFFFBull, true}},
      {"Integer 2^32 + 7",
       xhost::Object::adopt(api.REALNewVariantInteger(4294967303LL)),
       {"_VariantInt64", 3, "4294967303", 4294967303.0, 7, 4294967303LL, 7, 4294967303ull, true}},
      {"UInt32 max",
       xhost::Object::adopt(api.REALNewVariantUInt32(kU32Max)),
       {"_VariantUInt32", 2, "4294967295", 4294967295.0, -1, 4294967295LL, kU32Max, kU32Max, true}},
      {"UInt64 max",
       xhost::Object::adopt(api.REALNewVariantUInt64(kU64Max)),
       {"_VariantUInt64", 3, "18446744073709551615", 18446744073709551615.0, -1, -1, kU32Max,
        kU64Max, true}},
      {"Double -2.75",
       xhost::Object::adopt(api.REALNewVariantDouble(-2.75)),
       {"_VariantDouble", 5, "-2.75", -2.75, -2, -2, 0xFFFFFFFEu, 0xFFFFFFFFFFFFFFFEull, true}},
      {"Double 0.1",
       xhost::Object::adopt(api.REALNewVariantDouble(0.1)),
       {"_VariantDouble", 5, "0.1", 0.1, 0, 0, 0, 0, true}},
      {"Double 1e300",
       xhost::Object::adopt(api.REALNewVariantDouble(1e300)),
       {"_VariantDouble", 5, "1e+300", 1e300, -1, INT64_MAX, kU32Max, kU64Max, true}},
      {"Single 0.1",
       xhost::Object::adopt(api.REALNewVariantSingle(0.1f)),
       {"_VariantSingle", 4, "0.1", static_cast<double>(0.1f), 0, 0, 0, 0, true}},
      {"Boolean true",
       xhost::Object::adopt(api.REALNewVariantBoolean(2)),
       {"_VariantBoolean", 11, "True", 1, 1, 1, 1, 1, true}},
      {"Boolean false",
       xhost::Object::adopt(api.REALNewVariantBoolean(0)),
       {"_VariantBoolean", 11, "False", 0, 0, 0, 0, 0, false}},
      {"String \"12.5abc\"",
       xhost::newVariant(xhost::String("12.5abc")),
       {"_VariantString", 8, "12.5abc", 12.5, 12, 12, 12, 12, false}},
      {"String \"tRUE\"",
       xhost::newVariant(xhost::String("tRUE")),
       {"_VariantString", 8, "tRUE", 0, 0, 0, 0, 0, true}},
      {"String nil",
       xhost::newVariant(xhost::String()),
       {"_VariantString", 8, "", 0, 0, 0, 0, 0, false}},
      {"Int32 -7",
       xhost::newVariantInt32(-7),
       {"_VariantInt32", 2, "-7", -7, -7, -7, 0xFFFFFFF9u, 0xFFFFFFFFFFFFFFF9ull, true}},
      {"Currency -12.3456",
       xhost::newVariantCurrency(-123456),
       {"_VariantCurrency", 6, "-12.3456", -12.3456, -12, -12, 0xFFFFFFF4u, 0xFFFFFFFFFFFFFFF4ull,
        true}},
      {"Currency 0.5",
       xhost::newVariantCurrency(5000),
       {"_VariantCurrency", 6, "0.5", 0.5, 0, 0, 0, 0, true}},
      {"Color &h80FF0000",
       xhost::newVariantColor(0x80FF0000u),
       {"_VariantColor", 16, "&h80FF0000", 2164195328.0, static_cast<int32_t>(0x80FF0000u),
        0x80FF0000LL, 0x80FF0000u, 0x80FF0000ull, true}},
      {"Ptr 4096",
       xhost::newVariantPtr(reinterpret_cast<const void *>(uintptr_t{4096})),
       {"_VariantPtr", 26, "4096", 4096, 4096, 4096, 4096, 4096, true}},
      {"Text \"3 t\"",
       xhost::newVariantText(xhost::String("3 t")),
       {"_VariantText", 37, "3 t", 3, 3, 3, 3, 3, false}},
      {"nil", xhost::Object(), {"", 0, "", 0, 0, 0, 0, 0, false}},
      {"an object that is no box",
       host().newObject("RuntimeException"),
       {"RuntimeException", 9, "", 0, 0, 0, 0, 0, false}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(describe(readAll(api, c.box)), describe(c.expected)) << c.what;
  }
}

// NaN does not stop at a limit as 1e300 does: both 64-bit integer readers answer 0.
TEST_F(VariantTest, NotANumberReadsAsZeroIntegersAndItsOwnText) {
  xhost::Object box =
      xhost::Object::adopt(api.REALNewVariantDouble(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(api.REALGetVariantInt64(box.get()), 0);
  EXPECT_EQ(api.REALGetVariantUInt64(box.get()), 0u);
  EXPECT_TRUE(std::isnan(api.REALGetVariantDouble(box.get())));
  EXPECT_EQ(xhost::variantText(box), "nan");
}

// Follows one string's reference count: 1 for the local handle, 2 once boxed, 3 after a read, 2
// when that read is unlocked, and 1 again when the box dies.
TEST_F(VariantTest, AStringBoxHoldsItsOwnReferenceUntilItDies) {
  xhost::String text("héllo", xhost::kEncodingUTF8);
  EXPECT_EQ(text.refCount(), 1);
  xhost::Object box = xhost::Object::adopt(api.REALNewVariantString(text.get()));
  EXPECT_EQ(text.refCount(), 2) << "the box locks the string it holds";
  // Kept as a raw pointer so that the extra reference can be counted below; it must then be
  // unlocked by hand before the balance is checked.
  REALstring read = api.REALGetVariantString(box.get());
  EXPECT_EQ(read, text.get()) << "a String box answers its own string, not a copy";
  EXPECT_EQ(text.refCount(), 3) << "VariantToString hands the caller a reference";
  api.REALUnlockString(read);
  EXPECT_TRUE(host().balance().clean())
      << "the held box's string counts as held: " << host().balance().text();
  // The local handle still holds the string, so the box's death lowers its count without freeing
  // it, and the number of live strings stays the same.
  int64_t live = host().liveStrings();
  box.reset();
  EXPECT_EQ(text.refCount(), 1) << "the dead box released its string";
  EXPECT_EQ(host().liveStrings(), live);
}

TEST_F(VariantTest, ABoxOfANumberMakesAFreshStringForEachRead) {
  xhost::Object box = xhost::Object::adopt(api.REALNewVariantInteger(42));
  // Taken after the box is made, so that only the strings made by the two reads are counted.
  int64_t before = host().liveStrings();
  // Both strings must stay alive until the checks: if the first were released early, its address
  // could be used again and the pointers might match by chance.
  xhost::String a = xhost::String::adopt(api.REALGetVariantString(box.get()));
  xhost::String b = xhost::String::adopt(api.REALGetVariantString(box.get()));
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a.text(), "42");
  EXPECT_EQ(host().liveStrings(), before + 2);
}

// 4000000000 fits in 32 unsigned bits but not in 32 signed ones, so the signed property shows the
// wrapped value: 4000000000 - 4294967296 = -294967296.
TEST_F(VariantTest, ThePropertiesAnswerAsTheReadersDo) {
  xhost::Object box = xhost::Object::adopt(api.REALNewVariantUInt32(4000000000u));
  // Starts at a value that is no expected code, so a getter that reports success without writing
  // fails the next check.
  RBInteger type = -1;
  ASSERT_TRUE(api.REALGetPropValueInteger(box.get(), "type", &type));
  EXPECT_EQ(type, 2);
  REALstring text = nullptr;
  ASSERT_TRUE(api.REALGetPropValueString(box.get(), "StringValue", &text));
  EXPECT_EQ(xhost::String::adopt(text).text(), "4000000000");
  EXPECT_EQ(box.property<uint32_t>("UInt32Value"), 4000000000u);
  EXPECT_EQ(box.property<int32_t>("Int32Value"), -294967296);
  EXPECT_EQ(box.property<int64_t>("LongValue"), 4000000000LL);
  EXPECT_EQ(box.property<double>("DoubleValue"), 4e9);
  EXPECT_EQ(box.property<RBBoolean>("BooleanValue"), 1);
  uint32_t u32 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  float single = 0;
  RBBoolean boolean = 0;
  EXPECT_TRUE(api.REALGetPropValueUInt32(box.get(), "UInt32Value", &u32));
  EXPECT_TRUE(api.REALGetPropValueInt32(box.get(), "Int32Value", &i32));
  EXPECT_TRUE(api.REALGetPropValueInt64(box.get(), "LongValue", &i64));
  EXPECT_TRUE(api.REALGetPropValueUInt64(box.get(), "UInt64Value", &u64));
  EXPECT_TRUE(api.REALGetPropValueSingle(box.get(), "SingleValue", &single));
  EXPECT_TRUE(api.REALGetPropValueBoolean(box.get(), "BooleanValue", &boolean));
  EXPECT_EQ(u32, 4000000000u);
  EXPECT_EQ(i32, -294967296);
  EXPECT_EQ(i64, 4000000000LL);
  EXPECT_EQ(u64, 4000000000u);
  // Exact equality holds because 4e9 is 1953125 times 2^11, and 1953125 fits in a float's 24-bit
  // significand.
  EXPECT_EQ(single, 4e9f);
  EXPECT_EQ(boolean, 1);
  EXPECT_FALSE(api.REALGetPropValueInt32(box.get(), "UInt32Value", &i32))
      << "a typed reader reads only a property of its own type";
  void *pointer = nullptr;
  EXPECT_FALSE(api.REALGetPropValuePtr(box.get(), "DoubleValue", &pointer));
  // 8 is the code of a String box; the type read afterwards must still be 2.
  EXPECT_FALSE(api.REALSetPropValueInteger(box.get(), "Type", 8)) << "Type cannot be written";
  EXPECT_EQ(xhost::variantType(box), 2);
}

TEST_F(VariantTest, TheGlobalVarTypeAnswersTheTypeCodeOfAnyValue) {
  using VarType = RBInteger (*)(REALobject);
  // The host returns an untyped entry point, so the cast must agree with the declaration in the
  // string: one object in, one integer out.
  auto varType = reinterpret_cast<VarType>(
      api.REALLoadFrameworkMethod(nullptr, "vartype(v as variant) as integer"));
  ASSERT_NE(varType, nullptr) << "found by declaration, without regard to case or names";
  // The temporary box lives until the end of the full expression, so its raw pointer is good for
  // the whole call.
  EXPECT_EQ(varType(xhost::newVariant(xhost::String("x")).get()), xhost::kVariantTypeString);
  EXPECT_EQ(varType(xhost::newVariantUInt32(1).get()), xhost::kVariantTypeInt32);
  EXPECT_EQ(varType(host().newObject("RuntimeException").get()), xhost::kVariantTypeObject);
  EXPECT_EQ(varType(nullptr), xhost::kVariantTypeNil);
  EXPECT_EQ(api.REALLoadFrameworkMethod(nullptr, "VarType(value As Variant) As String"), nullptr)
      << "a declaration with another result is another method";
  EXPECT_EQ(api.REALLoadFrameworkMethod("Strings", "VarType(value As Variant) As Integer"),
            nullptr);
}

// Objects that are no box answer codes of their own: dates, date-times and typed arrays.
TEST_F(VariantTest, DatesDateTimesAndArraysAnswerTheirOwnCodes) {
  // An array's code is 4096 plus the code of its elements: 4096 + 2 for Int32, 4096 + 8 for
  // String. An object array answers 4096 + 9 unless a declared element class gives it a code of
  // its own, such as 4096 + 7 for Date or 4096 + 38 for DateTime.
  xhost::Array dates = xhost::Array::objects({host().newObject("Date")});
  dates.declareElementClass("Date");
  xhost::Array dateTimes = xhost::Array::make(xhost::ElementType::Object, -1);
  dateTimes.declareElementClass("DateTime");
  struct Case {
    const char *what;
    xhost::Object value;
    int64_t code;
  } cases[] = {
      {"Date", host().newObject("Date"), 7},
      {"DateTime", xhost::Object::adopt(api.REALnewInstance("DateTime")), 38},
      {"Int32()", xhost::Array::make(xhost::ElementType::Int32, 0).object(), 4098},
      {"Integer()", xhost::Array::integers({1}).object(), 4099},
      {"Int64()", xhost::Array::make(xhost::ElementType::Int64, 0).object(), 4099},
      {"Single()", xhost::Array::make(xhost::ElementType::Single, 0).object(), 4100},
      {"Double()", xhost::Array::make(xhost::ElementType::Double, 0).object(), 4101},
      {"Date()", dates.object(), 4103},
      {"String()", xhost::Array::strings({"a"}).object(), 4104},
      {"Object()", xhost::Array::objects({}).object(), 4105},
      {"Boolean()", xhost::Array::make(xhost::ElementType::Boolean, 0).object(), 4107},
      {"DateTime()", dateTimes.object(), 4134},
  };
  for (const Case &c : cases) EXPECT_EQ(xhost::variantType(c.value), c.code) << c.what;
  // Only an object array can be given an element class; on an integer array the call throws.
  EXPECT_THROW(xhost::Array::integers({}).declareElementClass("Date"), xhost::CallError);
}

// The properties the plugin reads for dates, pointers and colours.
TEST_F(VariantTest, ADateIsItsOwnDateValueAndBoxesAnswerPtrValueAndColorValue) {
  xhost::Object date = host().newObject("Date");
  REALobject read = nullptr;
  ASSERT_TRUE(api.REALGetPropValueObject(date.get(), "DateValue", &read));
  EXPECT_EQ(read, date.get());
  // The getter returned a second reference to the same date. Without this unlock the balance at
  // the end would not be clean.
  api.REALUnlockObject(read);
  // Only the address matters here; it gives the pointer box a value that can be recognised.
  int marker = 0;
  xhost::Object ptr = xhost::newVariantPtr(&marker);
  EXPECT_EQ(ptr.property<void *>("PtrValue"), &marker);
  EXPECT_EQ(xhost::newVariantColor(0x00123456u).property<uint32_t>("ColorValue"), 0x00123456u);
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();
}

// The type code cannot tell signed from unsigned, since both 64-bit boxes answer 3, so the class
// is what separates them.
TEST_F(VariantTest, TheUnsignedBoxesAreTheirOwnClassesUnderVariant) {
  REALclassRef u32 = api.REALGetClassRef("_VariantUInt32");
  REALclassRef u64 = api.REALGetClassRef("_VariantUInt64");
  REALclassRef variant = api.REALGetClassRef("Variant");
  ASSERT_NE(u32, nullptr);
  ASSERT_NE(u64, nullptr);
  ASSERT_NE(variant, nullptr);
  xhost::Object unsignedBox = xhost::newVariantUInt32(1);
  xhost::Object signedBox = xhost::newVariantInteger(1);
  EXPECT_TRUE(api.REALObjectIsA(unsignedBox.get(), u32));
  EXPECT_FALSE(api.REALObjectIsA(unsignedBox.get(), u64));
  EXPECT_FALSE(api.REALObjectIsA(signedBox.get(), u32));
  EXPECT_TRUE(api.REALObjectIsA(signedBox.get(), variant));
  EXPECT_EQ(xhost::variantType(xhost::newVariantUInt64(1)), xhost::variantType(signedBox))
      << "an unsigned box answers the code of its signed width";
}

TEST_F(VariantTest, NewInstanceOfABoxClassHoldsTheKindsZero) {
  xhost::Object text = xhost::Object::adopt(api.REALnewInstance("_VariantString"));
  // The lower-case name shows that classes are found without regard to case.
  xhost::Object number = xhost::Object::adopt(api.REALnewInstance("_variantdouble"));
  ASSERT_TRUE(text && number);
  EXPECT_EQ(xhost::variantType(text), xhost::kVariantTypeString);
  EXPECT_EQ(api.REALGetVariantString(text.get()), nullptr) << "the empty string is nil";
  EXPECT_EQ(xhost::variantType(number), xhost::kVariantTypeDouble);
  EXPECT_EQ(api.REALGetVariantDouble(number.get()), 0.0);
}

TEST_F(VariantTest, ALeakedBoxShowsInTheBalanceAndADeadOneStopsTheRun) {
  // In this style the death check starts the test again in a child process, so all the steps
  // before it run there a second time.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  xhost::Object box = xhost::newVariantInteger(7);
  REALobject raw = box.get();
  // This second reference has no handle to release it. After the reset it alone keeps the box
  // alive, which is what the balance reports as a leak.
  api.REALLockObject(raw);
  box.reset();
  EXPECT_EQ(host().balance().text(), "1 _VariantInt64");
  api.REALUnlockObject(raw);
  EXPECT_TRUE(host().balance().clean());
  // The pointer is used after its last unlock on purpose: the host must recognise the dead box and
  // stop with a message naming the call and the class.
  EXPECT_DEATH(api.REALGetVariantInt64(raw), "VariantToInt64 of a dead _VariantInt64");
}

}  // namespace
}  // namespace hosttest
