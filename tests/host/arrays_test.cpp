// Host arrays: the object layout the plugin's direct element read relies on, by host version and
// in the broken layouts; element widths in the storage; the entry points and the procedures they
// answer; strings and objects held by arrays; the C++ Array handle.
#include <cstring>
#include <functional>

#include "host_fixture.h"

namespace hosttest {
namespace {

using xhost::Array;
using xhost::ArrayLayout;
using xhost::ElementType;

template <class T>
T fieldAt(REALarray array, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const char *>(array) + offset, sizeof value);
  return value;
}

const unsigned char *storageOf(REALarray array) {
  return fieldAt<const unsigned char *>(array, 56);
}

// ---------------------------------------------------------------------------------------------
// The layout of a fresh Integer array of upper bound 1234, read as the direct element read
// reads it on the running host version: 64-bit dimension count and upper bound at 84 from
// 2021.0, 32-bit dimension count and upper bound at 76 before.
struct LayoutRow {
  double hostVersion;
  ArrayLayout layout;
  int64_t refCount;
  int64_t dimensions;
  int32_t upperBoundField;
};

std::string layoutName(ArrayLayout layout) {
  switch (layout) {
    case ArrayLayout::Documented:
      return "Documented";
    case ArrayLayout::ExtraReference:
      return "ExtraReference";
    case ArrayLayout::DimensionsElsewhere:
      return "DimensionsElsewhere";
    case ArrayLayout::OtherVersion:
      return "OtherVersion";
  }
  return "?";
}

void PrintTo(const LayoutRow &row, std::ostream *os) {
  *os << row.hostVersion << " " << layoutName(row.layout);
}

class ArrayLayoutTest : public HostTest, public ::testing::WithParamInterface<LayoutRow> {
  void configure(xhost::Config &c) override {
    c.hostVersion = GetParam().hostVersion;
    c.arrayLayout = GetParam().layout;
  }
};

TEST_P(ArrayLayoutTest, FreshIntegerArrayAsTheDirectReadSeesIt) {
  const LayoutRow &row = GetParam();
  REALarray array = api.REALCreateArray(11, 1234);
  ASSERT_NE(array, nullptr);
  bool wide = row.hostVersion >= 2021.0;
  int64_t dimensions = wide ? fieldAt<int64_t>(array, 64) : fieldAt<int32_t>(array, 64);
  int32_t upperBound = fieldAt<int32_t>(array, wide ? 84 : 76);
  EXPECT_EQ(fieldAt<int64_t>(array, 24), row.refCount) << "reference count at 24";
  EXPECT_EQ(dimensions, row.dimensions) << "number of dimensions at 64";
  EXPECT_EQ(upperBound, row.upperBoundField) << "upper bound at " << (wide ? 84 : 76);
  EXPECT_NE(storageOf(array), nullptr) << "element storage at 56";
  // Whatever the layout, the host's own answers stay right.
  EXPECT_EQ(api.REALGetArrayUBound(array), 1234);
  // The other era's upper-bound offset never holds the upper bound in a documented layout, so a
  // plugin that picks the wrong offset for the version fails its self-test.
  if (row.layout == ArrayLayout::Documented) {
    EXPECT_NE(fieldAt<int32_t>(array, wide ? 76 : 84), 1234);
  }
  api.REALUnlockObject(array);
  EXPECT_EQ(host().liveObjects("Integer()"), 0) << "the caller's release ends the array";
}

INSTANTIATE_TEST_SUITE_P(
    ByVersion, ArrayLayoutTest,
    ::testing::Values(LayoutRow{2019.0, ArrayLayout::Documented, 1, 1, 1234},
                      LayoutRow{2020.02, ArrayLayout::Documented, 1, 1, 1234},
                      LayoutRow{2021.0, ArrayLayout::Documented, 1, 1, 1234},
                      LayoutRow{2023.1, ArrayLayout::Documented, 1, 1, 1234},
                      LayoutRow{2021.0, ArrayLayout::ExtraReference, 2, 1, 1234},
                      LayoutRow{2020.02, ArrayLayout::ExtraReference, 2, 1, 1234},
                      LayoutRow{2021.0, ArrayLayout::DimensionsElsewhere, 1, 0, 1234},
                      LayoutRow{2019.0, ArrayLayout::DimensionsElsewhere, 1, 0, 1234},
                      // The other era's layout: the count (1235) where the upper bound belongs.
                      LayoutRow{2021.0, ArrayLayout::OtherVersion, 1, 1, 1235},
                      LayoutRow{2020.02, ArrayLayout::OtherVersion, 1, 1, 1235}),
    [](const ::testing::TestParamInfo<LayoutRow> &info) {
      std::string version = std::to_string(static_cast<int>(info.param.hostVersion * 100));
      return "Host" + version + "_" + layoutName(info.param.layout);
    });

// ---------------------------------------------------------------------------------------------
class ArrayTest : public HostTest {
 protected:
  // A CallScope for calls of the host's procedures outside a call from the host: the pending
  // exception they raise lands there.
  template <class F>
  std::string raisedBy(F &&f) {
    xhost::detail::CallScope scope;
    f();
    try {
      scope.raisePending();
    } catch (const xhost::HostException &e) {
      return e.className() + ": " + e.message();
    }
    return "nothing raised";
  }
};

// Each element type: its width in the storage and its values there, element 0 first.
TEST_F(ArrayTest, ElementWidthsInTheStorage) {
  xhost::String s("text");
  xhost::Object o = host().newObject("RuntimeException");
  struct Row {
    Array array;
    size_t width;
    std::vector<unsigned char> expected;  // the storage bytes of elements 0 and 1
  };
  auto bytesOf = [](auto a, auto b) {
    std::vector<unsigned char> out(sizeof a + sizeof b);
    std::memcpy(out.data(), &a, sizeof a);
    std::memcpy(out.data() + sizeof a, &b, sizeof b);
    return out;
  };
  Row rows[] = {
      {Array::of<int32_t>(ElementType::Int32, {-2, 70000}), 4,
       bytesOf(int32_t{-2}, int32_t{70000})},
      {Array::of<int64_t>(ElementType::Int64, {-3, 1LL << 40}), 8,
       bytesOf(int64_t{-3}, int64_t{1LL << 40})},
      {Array::integers({5, -6}), 8, bytesOf(int64_t{5}, int64_t{-6})},
      {Array::of<float>(ElementType::Single, {1.5f, -2.25f}), 4, bytesOf(1.5f, -2.25f)},
      {Array::of<double>(ElementType::Double, {0.1, 1e300}), 8, bytesOf(0.1, 1e300)},
      {Array::of<bool>(ElementType::Boolean, {true, false}), 1, {1, 0}},
      {Array::strings({s, xhost::String()}), 8, bytesOf(s.get(), static_cast<REALstring>(nullptr))},
      {Array::objects({xhost::Object(), o}), 8, bytesOf(static_cast<REALobject>(nullptr), o.get())},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(xhost::elementTypeName(row.array.type()));
    EXPECT_EQ(xhost::elementWidth(row.array.type()), row.width);
    ASSERT_NE(storageOf(row.array.get()), nullptr);
    std::vector<unsigned char> actual(storageOf(row.array.get()),
                                      storageOf(row.array.get()) + 2 * row.width);
    EXPECT_EQ(actual, row.expected);
  }
}

TEST_F(ArrayTest, CreationCodesAndBounds) {
  struct Row {
    RBInteger code;
    const char *className;
  };
  const Row rows[] = {{1, "Boolean()"}, {2, "Int32()"},  {3, "String()"},   {4, "Object()"},
                      {5, "Double()"},  {6, "Single()"}, {11, "Integer()"}, {12, "Int64()"}};
  for (const Row &row : rows) {
    Array a = Array::adopt(api.REALCreateArray(row.code, 2));
    EXPECT_EQ(a.object().className(), row.className) << "code " << row.code;
    EXPECT_EQ(a.ubound(), 2);
  }
  EXPECT_EQ(api.REALCreateArray(7, 0), nullptr) << "no such element type";
  EXPECT_EQ(api.REALCreateArray(0, 0), nullptr);
  EXPECT_EQ(api.REALCreateArray(11, -2), nullptr) << "an upper bound below -1";
  Array empty = Array::adopt(api.REALCreateArray(3, -1));
  EXPECT_EQ(api.REALGetArrayUBound(empty.get()), -1);
  EXPECT_EQ(storageOf(empty.get()), nullptr) << "an empty array has no storage";
  EXPECT_EQ(api.REALGetArrayUBound(nullptr), -1);
  Array zeros = Array::adopt(api.REALCreateArray(11, 3));
  EXPECT_EQ(zeros.elements<int64_t>(), (std::vector<int64_t>{0, 0, 0, 0}));
  Array nils = Array::adopt(api.REALCreateArray(4, 1));
  EXPECT_FALSE(nils.at<xhost::Object>(0));
  EXPECT_FALSE(nils.at<xhost::Object>(1));
}

// Each entry answers the procedure of an array of its own element type only.
TEST_F(ArrayTest, ProceduresOnlyForTheirOwnElementType) {
  using Entry = void *(*)(REALarray);
  struct Row {
    const char *entry;
    Entry get;
    ElementType own;
  };
  const Row rows[] = {
      {"PluginInt32ArrayGetProc", api.REALGetArrayValueInt32, ElementType::Int32},
      {"PluginInt64ArrayGetProc", api.REALGetArrayValueInt64, ElementType::Int64},
      {"PluginIntegerArrayGetProc", api.REALGetArrayValueInteger, ElementType::Integer},
      {"PluginSingleArrayGetProc", api.REALGetArrayValueSingle, ElementType::Single},
      {"PluginDoubleArrayGetProc", api.REALGetArrayValueDouble, ElementType::Double},
      {"PluginBooleanArrayGetProc", api.REALGetArrayValueBoolean, ElementType::Boolean},
      {"PluginStringArrayGetProc", api.REALGetArrayValueString, ElementType::String},
      {"PluginObjectArrayGetProc", api.REALGetArrayValueObject, ElementType::Object},
      {"PluginIntegerArraySetProc", api.REALSetArrayValueInteger, ElementType::Integer},
      {"PluginStringArrayInsertProc", api.REALInsertArrayValueString, ElementType::String},
      {"PluginObjectArrayInsertProc", api.REALInsertArrayValueObject, ElementType::Object},
  };
  const ElementType all[] = {ElementType::Boolean, ElementType::Int32,  ElementType::String,
                             ElementType::Object,  ElementType::Double, ElementType::Single,
                             ElementType::Integer, ElementType::Int64};
  std::vector<Array> arrays;
  for (ElementType t : all) arrays.push_back(Array::make(t, 0));
  for (const Row &row : rows) {
    ASSERT_NE(row.get, nullptr) << row.entry;
    for (const Array &a : arrays) {
      bool own = a.type() == row.own;
      EXPECT_EQ(row.get(a.get()) != nullptr, own)
          << row.entry << " for a " << xhost::elementTypeName(a.type()) << " array";
    }
    EXPECT_EQ(row.get(nullptr), nullptr) << row.entry << " for nil";
  }
}

// The procedures read what the storage holds, write with (array, value, index) and insert with
// (array, index, value); a held array's storage and upper-bound field follow every insert.
TEST_F(ArrayTest, ProceduresReadWriteAndInsert) {
  Array numbers = Array::integers({10, 20, 30});
  auto set = reinterpret_cast<REALArraySetIntegerProc>(api.REALSetArrayValueInteger(numbers.get()));
  auto getInteger =
      reinterpret_cast<REALArrayGetIntegerProc>(api.REALGetArrayValueInteger(numbers.get()));
  set(numbers.get(), 99, 2);
  EXPECT_EQ(getInteger(numbers.get(), 2), 99);
  EXPECT_EQ(numbers.elements<int64_t>(), (std::vector<int64_t>{10, 20, 99}));

  Array reals = Array::of<double>(ElementType::Double, {0.5, -4.0});
  Array singles = Array::of<float>(ElementType::Single, {2.5f});
  Array flags = Array::of<bool>(ElementType::Boolean, {false, true});
  Array small = Array::of<int32_t>(ElementType::Int32, {-7});
  Array wide = Array::of<int64_t>(ElementType::Int64, {1LL << 50});
  EXPECT_EQ(reinterpret_cast<REALArrayGetDoubleProc>(api.REALGetArrayValueDouble(reals.get()))(
                reals.get(), 1),
            -4.0);
  EXPECT_EQ(reinterpret_cast<REALArrayGetSingleProc>(api.REALGetArrayValueSingle(singles.get()))(
                singles.get(), 0),
            2.5f);
  EXPECT_EQ(reinterpret_cast<REALArrayGetBooleanProc>(api.REALGetArrayValueBoolean(flags.get()))(
                flags.get(), 1),
            1);
  EXPECT_EQ(reinterpret_cast<REALArrayGetInt32Proc>(api.REALGetArrayValueInt32(small.get()))(
                small.get(), 0),
            -7);
  EXPECT_EQ(reinterpret_cast<REALArrayGetInt64Proc>(api.REALGetArrayValueInt64(wide.get()))(
                wide.get(), 0),
            1LL << 50);

  Array texts = Array::make(ElementType::String, -1);
  auto insert =
      reinterpret_cast<REALArrayInsertStringProc>(api.REALInsertArrayValueString(texts.get()));
  xhost::String a("a"), b("b"), c("c");
  insert(texts.get(), 0, b.get());  // appends to the empty array
  insert(texts.get(), 1, c.get());  // appends
  insert(texts.get(), 0, a.get());  // in front
  insert(texts.get(), 3, nullptr);  // nil: the host's empty string
  EXPECT_EQ(texts.texts(), (std::vector<std::string>{"a", "b", "c", ""}));
  EXPECT_EQ(texts.at<xhost::String>(3).get(), nullptr);
  EXPECT_EQ(fieldAt<int32_t>(texts.get(), 76), 3) << "upper-bound field of a 2019 host";
  const unsigned char *storage = storageOf(texts.get());
  REALstring first;
  std::memcpy(&first, storage, sizeof first);
  EXPECT_EQ(first, a.get()) << "the storage pointer follows the insert";

  // Growing past the first storage block moves it; the field at 56 follows.
  Array objects = Array::make(ElementType::Object, -1);
  auto insertObject =
      reinterpret_cast<REALArrayInsertObjectProc>(api.REALInsertArrayValueObject(objects.get()));
  std::vector<xhost::Object> made;
  for (int i = 0; i < 40; ++i) {
    made.push_back(host().newObject("RuntimeException"));
    insertObject(objects.get(), i, made.back().get());
  }
  EXPECT_EQ(fieldAt<int32_t>(objects.get(), 76), 39);
  for (int i = 0; i < 40; ++i) {
    REALobject stored;
    std::memcpy(&stored, storageOf(objects.get()) + 8 * i, sizeof stored);
    ASSERT_EQ(stored, made[static_cast<size_t>(i)].get()) << "element " << i;
  }
}

// An index the array lacks raises OutOfBoundsException through any procedure, and the call does
// nothing else.
TEST_F(ArrayTest, ProceduresRaiseOutOfBounds) {
  Array numbers = Array::integers({1, 2});
  Array texts = Array::strings({"x"});
  auto get = reinterpret_cast<REALArrayGetIntegerProc>(api.REALGetArrayValueInteger(numbers.get()));
  auto set = reinterpret_cast<REALArraySetIntegerProc>(api.REALSetArrayValueInteger(numbers.get()));
  auto insert =
      reinterpret_cast<REALArrayInsertStringProc>(api.REALInsertArrayValueString(texts.get()));
  auto getString =
      reinterpret_cast<REALArrayGetStringProc>(api.REALGetArrayValueString(texts.get()));
  RBInteger read = 7;
  REALstring readString = nullptr;
  xhost::String y("y");
  struct Row {
    const char *what;
    std::function<void()> call;
    std::string raised;
  };
  const Row rows[] = {
      {"read 2", [&] { read = get(numbers.get(), 2); },
       "OutOfBoundsException: the Integer array read procedure: index 2 is out of bounds (the "
       "array has 2 elements)"},
      {"read -1", [&] { read = get(numbers.get(), -1); },
       "OutOfBoundsException: the Integer array read procedure: index -1 is out of bounds (the "
       "array has 2 elements)"},
      {"write 5", [&] { set(numbers.get(), 42, 5); },
       "OutOfBoundsException: the Integer array write procedure: index 5 is out of bounds (the "
       "array has 2 elements)"},
      {"insert 2", [&] { insert(texts.get(), 2, y.get()); },
       "OutOfBoundsException: the String array insert procedure: index 2 is out of bounds (the "
       "array has 1 element)"},
      {"read string 1", [&] { readString = getString(texts.get(), 1); },
       "OutOfBoundsException: the String array read procedure: index 1 is out of bounds (the "
       "array has 1 element)"},
  };
  for (const Row &row : rows) EXPECT_EQ(raisedBy(row.call), row.raised) << row.what;
  EXPECT_EQ(read, 0);
  EXPECT_EQ(readString, nullptr);
  EXPECT_EQ(numbers.elements<int64_t>(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(texts.texts(), std::vector<std::string>{"x"});
  EXPECT_EQ(y.refCount(), 1) << "nothing inserted, nothing held";
}

// The shrinking hook: at the named query of "RuntimeUBound" the array loses its last element
// (a held one released) and answers the smaller bound from then on; the C++ API's reads do not
// count.
TEST_F(ArrayTest, AnArrayUnderTheShrinkingHookLosesItsLastElementAtTheNamedQuery) {
  xhost::Object last = host().newObject("RuntimeException");
  Array objects = Array::objects({host().newObject("RuntimeException"), last});
  objects.shrinkAfterQueries(2);
  EXPECT_EQ(objects.ubound(), 1) << "the C++ API's read is no query";
  EXPECT_EQ(api.REALGetArrayUBound(objects.get()), 1);
  EXPECT_EQ(last.refCount(), 2);
  EXPECT_EQ(api.REALGetArrayUBound(objects.get()), 0) << "the second query finds it shrunk";
  EXPECT_EQ(last.refCount(), 1) << "the dropped element was released";
  EXPECT_EQ(api.REALGetArrayObject(objects.get(), 1), nullptr);
  EXPECT_EQ(api.REALGetArrayUBound(objects.get()), 0) << "once only";
  Array numbers = Array::integers({1, 2, 3});
  numbers.shrinkAfterQueries(1);
  EXPECT_EQ(api.REALGetArrayUBound(numbers.get()), 1);
  EXPECT_EQ(numbers.elements<int64_t>(), (std::vector<int64_t>{1, 2}));
}

// The direct reads answer a held element, nil for an empty element and for an index the array
// lacks; they are for arrays of their own type only.
TEST_F(ArrayTest, DirectReadsAnswerHeldElements) {
  xhost::String s("held");
  xhost::Object o = host().newObject("RuntimeException");
  Array texts = Array::strings({s, xhost::String()});
  Array objects = Array::objects({o});
  EXPECT_EQ(s.refCount(), 2) << "the array holds its element";
  REALstring read = api.REALGetArrayString(texts.get(), 0);
  EXPECT_EQ(read, s.get());
  EXPECT_EQ(s.refCount(), 3) << "the reader owns one more";
  api.REALUnlockString(read);
  EXPECT_EQ(api.REALGetArrayString(texts.get(), 1), nullptr);
  EXPECT_EQ(api.REALGetArrayString(texts.get(), 2), nullptr);
  EXPECT_EQ(api.REALGetArrayString(texts.get(), -1), nullptr);
  EXPECT_EQ(api.REALGetArrayString(nullptr, 0), nullptr);
  REALobject readObject = api.REALGetArrayObject(objects.get(), 0);
  EXPECT_EQ(readObject, o.get());
  EXPECT_EQ(o.refCount(), 3);
  api.REALUnlockObject(readObject);
  EXPECT_DEATH(api.REALGetArrayString(objects.get(), 0),
               "RuntimeDirectReadStringArray of a Object array");
}

// An array holds each string and object it stores, lets go of a replaced one at once and of the
// rest when it dies; while the test holds the array, its elements count as held.
TEST_F(ArrayTest, HoldsItsStringsAndObjectsUntilItDies) {
  int64_t stringsBefore = host().liveStrings();
  Array texts = Array::strings({"one", "two", "three"});
  Array objects = Array::objects({host().newObject("RuntimeException"), xhost::Object(),
                                  host().newObject("NilObjectException")});
  EXPECT_EQ(host().liveStrings(), stringsBefore + 3);
  EXPECT_EQ(host().liveObjects("RuntimeException"), 1);
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();

  texts.set<xhost::String>(1, xhost::String("deux"));
  EXPECT_EQ(host().liveStrings(), stringsBefore + 3) << "the replaced string is released";
  EXPECT_EQ(texts.texts(), (std::vector<std::string>{"one", "deux", "three"}));
  xhost::Object kept = objects.at<xhost::Object>(2);
  objects.set<xhost::Object>(2, xhost::Object());
  EXPECT_EQ(kept.refCount(), 1) << "only the test's handle is left";

  // An array the test no longer holds, but someone still does, is in the balance with what it
  // holds.
  REALarray leaked = texts.get();
  api.REALLockObject(leaked);
  texts = Array();
  EXPECT_EQ(host().balance().text(), "1 String(), 3 strings");
  api.REALUnlockObject(leaked);
  EXPECT_EQ(host().liveStrings(), stringsBefore);
  objects = Array();
  EXPECT_EQ(host().liveObjects("RuntimeException"), 0);
  EXPECT_EQ(host().liveObjects("Object()"), 0);
}

// A broken layout leaves the host's own answers and lifetimes alone: an array of a host that
// keeps an extra reference dies with the caller's last one.
class ExtraReferenceHostTest : public ArrayTest {
  void configure(xhost::Config &c) override { c.arrayLayout = ArrayLayout::ExtraReference; }
};

TEST_F(ExtraReferenceHostTest, ArrayDiesWithTheLastOutsideReference) {
  xhost::String s("element");
  Array texts = Array::strings({s});
  EXPECT_EQ(texts.object().refCount(), 2);
  Array second = texts;
  EXPECT_EQ(texts.object().refCount(), 3);
  second = Array();
  EXPECT_EQ(s.refCount(), 2);
  texts = Array();
  EXPECT_EQ(host().liveObjects("String()"), 0);
  EXPECT_EQ(s.refCount(), 1) << "its element is released";
}

TEST_F(ArrayTest, NonArraysAndDeadArraysStopTheRun) {
  xhost::Object notArray = host().newObject("RuntimeException");
  EXPECT_DEATH(api.REALGetArrayUBound(notArray.get()),
               "RuntimeUBound of a RuntimeException, "
               "which is no array");
  EXPECT_THROW(Array::borrow(notArray.get()), xhost::CallError);
  api.REALLockObject(notArray.get());
  EXPECT_THROW(Array::adopt(notArray.get()), xhost::CallError);
  EXPECT_EQ(notArray.refCount(), 1) << "adopt let go of the reference it was handed";
  REALarray dead = api.REALCreateArray(11, 0);
  api.REALUnlockObject(dead);
  EXPECT_DEATH(api.REALGetArrayUBound(dead), "RuntimeUBound of a dead Integer\\(\\)");
}

// The handle checks the C++ type against the element type and the index against the bounds.
TEST_F(ArrayTest, HandleRefusesWrongTypesAndIndexes) {
  Array numbers = Array::integers({1, 2, 3});
  Array wide = Array::of<int64_t>(ElementType::Int64, {4});
  EXPECT_EQ(wide.at<int64_t>(0), 4) << "int64_t reaches Int64 arrays as well as Integer ones";
  EXPECT_THROW(numbers.at<int32_t>(0), xhost::CallError);
  EXPECT_THROW(numbers.at<xhost::String>(0), xhost::CallError);
  EXPECT_THROW(numbers.at<int64_t>(3), xhost::CallError);
  EXPECT_THROW(numbers.set<int64_t>(-1, 0), xhost::CallError);
  EXPECT_THROW(Array().ubound(), xhost::CallError);
  EXPECT_THROW(Array::make(ElementType::String, -2), xhost::CallError);
  numbers.insert<int64_t>(3, 4);
  numbers.insert<int64_t>(0, 0);
  EXPECT_EQ(numbers.elements<int64_t>(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_THROW(numbers.insert<int64_t>(6, 9), xhost::CallError);
}

// Arrays pass to and from plugin methods as objects: a crafted global method that answers a new
// array of the string lengths of its argument, through the entry points only.
REALobject lengths(REALobject texts) {
  auto ubound = entry<RBInteger (*)(REALarray)>("RuntimeUBound");
  auto create =
      entry<REALarray (*)(RBInteger, RBInteger)>("RuntimeArrayCreateSingleDimBoundedArray");
  auto read = entry<REALstring (*)(REALarray, RBInteger)>("RuntimeDirectReadStringArray");
  auto setter = entry<void *(*)(REALarray)>("PluginIntegerArraySetProc");
  auto contents = entry<const char *(*)(REALstring)>("StringGetCString");
  auto unlock = entry<void (*)(REALstring)>("REALUnlockString");
  RBInteger last = ubound(texts);
  REALarray out = create(11, last);
  auto set = reinterpret_cast<REALArraySetIntegerProc>(setter(out));
  for (RBInteger i = 0; i <= last; ++i) {
    REALstring s = read(texts, i);
    set(out, s ? static_cast<RBInteger>(std::strlen(contents(s))) : -1, i);
    unlock(s);
  }
  return out;
}

REALmethodDefinition gLengths =
    method(reinterpret_cast<void *>(&lengths), "Lengths(texts() as string) as integer()");

TEST_F(ArrayTest, PassesToAndFromPluginMethods) {
  gGlobals = {&gLengths};
  loadCrafted();
  Array texts = Array::strings({xhost::String("abc"), xhost::String(), xhost::String("")});
  Array result = host().callGlobal<Array>("Lengths(texts() as string) as integer()", texts);
  EXPECT_EQ(result.type(), ElementType::Integer);
  EXPECT_EQ(result.elements<int64_t>(), (std::vector<int64_t>{3, -1, 0}));
  EXPECT_EQ(result.object().refCount(), 1) << "the result's one reference is the handle's";
}

}  // namespace
}  // namespace hosttest
