// The string functions of the global module: NSStringCompareZVK, and NSStringArraySortZVK, which
// moves string arrays between the host and Cocoa: the host array is read element by element into
// Cocoa strings (empty ones left out), sorted by the platform with the options, and a new host
// array is filled from the result.
#include <optional>

#include "plugin_fixture.h"
#include "xhost/arrays.h"

namespace {

constexpr const char *kCompare =
    "NSStringCompareZVK(s as string, t as string, options as integer) as integer";
constexpr const char *kSort =
    "NSStringArraySortZVK(texts() as string, options as integer) as string()";

using StringFunctionsTest = PluginTest;

using Texts = std::vector<std::optional<std::string>>;  // nullopt: a nil element

xhost::Array StringArray(const Texts &texts) {
  std::vector<xhost::String> elements;
  for (const auto &text : texts) elements.push_back(text ? xhost::String(*text) : xhost::String());
  return xhost::Array::strings(elements);
}

std::string Show(const std::vector<std::string> &texts) {
  std::string out = "{";
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", \"" : "\"") + texts[i] + "\"";
  return out + "}";
}

struct CompareRow {
  std::optional<std::string> s, t;  // nullopt: nil, the host's empty string
  int64_t options;
  int64_t expected;
};

TEST_F(StringFunctionsTest, StringCompareHandsTheOptionsToThePlatform) {
  const CompareRow rows[] = {
      {"a", "b", 0, -1},
      {"b", "a", 0, 1},
      {"same", "same", 0, 0},
      {"Apple", "apple", 0, -1},
      {"Apple", "apple", 1, 0},   // case-insensitive
      {"Foo7", "Foo25", 0, 1},    // literal digits
      {"Foo7", "Foo25", 64, -1},  // numeric
      {"Foo7", "foo25", 65, -1},  // both bits
      {std::nullopt, "a", 0, 0},  // the message goes to nil, which answers 0
      {std::nullopt, std::nullopt, 0, 0},
      {"a", std::nullopt, 0, 1},  // a nil argument compares as the empty string
      // A string of no bytes, which a plugin may build, is not nil: it is an empty Cocoa string.
      {"", "a", 0, -1},
      {"", std::nullopt, 0, 0},
  };
  for (const CompareRow &row : rows) {
    xhost::String s = row.s ? xhost::String(*row.s) : xhost::String();
    xhost::String t = row.t ? xhost::String(*row.t) : xhost::String();
    int64_t got = host().callGlobal<int64_t>(kCompare, s, t, row.options);
    EXPECT_EQ(got, row.expected) << "\"" << row.s.value_or("(nil)") << "\" vs \""
                                 << row.t.value_or("(nil)") << "\" options " << row.options;
  }
}

struct SortRow {
  const char *what;
  Texts input;
  int64_t options;
  std::vector<std::string> expected;
};

TEST_F(StringFunctionsTest, SortGivesANewArrayOfTheNonEmptyStrings) {
  const SortRow rows[] = {
      {"nil element dropped", {"b", std::nullopt, "a"}, 0, {"a", "b"}},
      {"strings of no bytes dropped", {"", "b", "", "a", ""}, 0, {"a", "b"}},
      {"empty array", {}, 0, {}},
      {"only empties", {std::nullopt, ""}, 0, {}},
      {"one element", {"x"}, 0, {"x"}},
      {"literal order", {"b", "B", "a", "A"}, 0, {"A", "B", "a", "b"}},
      // Equal under the options: the sort keeps their order.
      {"case-insensitive", {"b", "B", "a", "A"}, 1, {"a", "A", "b", "B"}},
      {"numeric", {"Foo25", "Foo7", "Foo2"}, 64, {"Foo2", "Foo7", "Foo25"}},
      {"digits as text", {"Foo25", "Foo7", "Foo2"}, 0, {"Foo2", "Foo25", "Foo7"}},
      {"non-ASCII",
       {"\xC3\xA9t\xC3\xA9", "abc", "\xE2\x82\xAC"},
       0,
       {"abc", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}},
  };
  for (const SortRow &row : rows) {
    xhost::Array input = StringArray(row.input);
    std::vector<std::string> before = input.texts();
    xhost::Array sorted = host().callGlobal<xhost::Array>(kSort, input, row.options);
    ASSERT_TRUE(sorted) << row.what;
    EXPECT_NE(sorted.get(), input.get()) << row.what;
    EXPECT_EQ(sorted.type(), xhost::ElementType::String) << row.what;
    EXPECT_EQ(sorted.texts(), row.expected)
        << row.what << ": expected " << Show(row.expected) << ", got " << Show(sorted.texts());
    EXPECT_EQ(input.texts(), before) << row.what << ": the argument changed";
    // Every element the plugin inserted is a real string in UTF-8.
    for (const xhost::String &s : sorted.elements<xhost::String>()) {
      EXPECT_TRUE(s) << row.what;
      EXPECT_EQ(s.encoding(), xhost::kEncodingUTF8) << row.what;
    }
  }
}

TEST_F(StringFunctionsTest, SortOfNilRaisesNilObjectException) {
  try {
    host().callGlobal<xhost::Array>(kSort, xhost::Array(), int64_t{0});
    ADD_FAILURE() << "no exception";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "NilObjectException");
    EXPECT_EQ(e.message(), "Array is nil");
  }
}

TEST_F(StringFunctionsTest, ElementsInOtherEncodingsArriveAsText) {
  std::vector<xhost::String> elements{
      xhost::String("\xE9t\xE9", xhost::kEncodingISOLatin1),
      xhost::String("abc", xhost::kEncodingASCII),
      xhost::String(std::string("b\0", 2), xhost::kEncodingUTF16LE),
  };
  xhost::Array sorted =
      host().callGlobal<xhost::Array>(kSort, xhost::Array::strings(elements), int64_t{0});
  EXPECT_EQ(sorted.texts(), (std::vector<std::string>{"abc", "b", "\xC3\xA9t\xC3\xA9"}));
}

// A host without REALCreateArray gets no result array; the strings are still read and sorted.
class NoArrayCreationHost : public StringFunctionsTest {
 protected:
  void configure(xhost::Config &config) override {
    config.withheldEntries.insert("RuntimeArrayCreateSingleDimBoundedArray");
  }
};

TEST_F(NoArrayCreationHost, SortAnswersNil) {
  xhost::Array input = StringArray({"b", "a"});
  EXPECT_FALSE(host().callGlobal<xhost::Array>(kSort, input, int64_t{0}));
  EXPECT_EQ(input.texts(), (std::vector<std::string>{"b", "a"}));
}

// A host that gives no insert procedure: the result array stays empty.
class NoInsertHost : public StringFunctionsTest {
 protected:
  void configure(xhost::Config &config) override {
    config.withheldEntries.insert("PluginStringArrayInsertProc");
  }
};

TEST_F(NoInsertHost, SortAnswersAnEmptyArray) {
  xhost::Array sorted = host().callGlobal<xhost::Array>(kSort, StringArray({"b", "a"}), int64_t{0});
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted.ubound(), -1);
}

}  // namespace
