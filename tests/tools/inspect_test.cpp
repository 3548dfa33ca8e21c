// quill-host inspect, run as a user runs it: a child process, its output and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_run.h"
#include <utility>
#include <vector>

namespace {

// Runs the quill-host tool and checks the text it prints and the status it exits with, chiefly for
// its inspect command. Each test hands an argument string to runTool and searches the returned
// output for exact JSON fragments or messages, often once for each row of a table. Two helpers
// build the expected property and method lists. The fragments are compared as plain text, so they
// depend on the tool's key order and on its writing no spaces between the JSON parts.
struct VersionRow {
  const char *hostVersion;
  int interfaceVersion;
  bool module;
};

TEST(InspectTool, InterfaceVersionAndModuleFollowTheHostVersion) {
  // The rows sit on both sides of each step: 2012.99 still gives 10 and 2013.0 gives 11, then
  // 2013.03 gives 12 and 2013.04 gives 13. The module's range has two ends: it is there from
  // 2013.0 to 2999.99 and gone again at 3000.0, although the interface version stays 13.
  const VersionRow rows[] = {
      {"0", 9, false},       {"2011.5", 9, false},  {"2012.0", 10, false}, {"2012.99", 10, false},
      {"2013.0", 11, true},  {"2013.03", 12, true}, {"2013.04", 13, true}, {"2019.0", 13, true},
      {"2020.02", 13, true}, {"2999.99", 13, true}, {"3000.0", 13, false},
  };
  for (const VersionRow &row : rows) {
    ToolRun r = runTool(std::string("inspect --json --host-version ") + row.hostVersion);
    // A failed run ends the whole test here, since its output has nothing to compare; the EXPECT
    // checks below let the remaining rows go on.
    ASSERT_EQ(r.status, 0) << row.hostVersion << "\n" << r.out;
    // The comma closes the number: without it an expected 1 would also be found in 13.
    std::string iv = "\"interfaceVersion\":" + std::to_string(row.interfaceVersion) + ",";
    EXPECT_TRUE(contains(r.out, iv))
        << "host " << row.hostVersion << ": expected " << iv << "\nactual: " << r.out;
    // Both forms are looked for, so that output with neither of them, or with both, fails too.
    bool hasModule = contains(r.out, "\"module\":{\"name\":\"QuillGlobalsZVK\"");
    bool noModule = contains(r.out, "\"module\":null");
    EXPECT_EQ(hasModule, row.module) << "host " << row.hostVersion << "\n" << r.out;
    EXPECT_EQ(noModule, !row.module) << "host " << row.hostVersion << "\n" << r.out;
  }
}

TEST(InspectTool, ModuleCarriesTheDebuggingProperty) {
  ToolRun r = runTool("inspect --json --host-version 2013.04");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "{\"name\":\"Debugging\",\"type\":\"Boolean\",\"flags\":38}"))
      << r.out;
}

// The classes come in the order of the class list; each that is registered takes its place.
TEST(InspectTool, ClassesRegisterInTheClassListsOrder) {
  // Only the relative order counts here; a name that the tool does not report is left out of the
  // comparison further down.
  const std::vector<std::string> order = {"NSSortDescriptorZVK",  "NSRectZVK",
                                          "NSEdgeInsetsZVK",      "NSSizeZVK",
                                          "NSPointZVK",           "NSRangeZVK",
                                          "NSExceptionZVK",       "NSErrorZVK",
                                          "NSAutoreleasePoolZVK", "NSExceptionHandlerZVK"};
  ToolRun r = runTool("inspect --json --host-version 2013.04");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> registered;
  const std::string open = "{\"name\":\"", close = "\",\"superclass\"";
  // Properties and the module open with the same text as a class, so the key after the name
  // decides. For NSRectZVK the name starts 9 characters after at, and both end and quote lie at
  // 18, so it is taken. For a property the next key is not "superclass": end then belongs to a
  // later class or is npos, differs from quote, and the entry is skipped.
  for (size_t at = r.out.find(open); at != std::string::npos; at = r.out.find(open, at + 1)) {
    size_t end = r.out.find(close, at);
    size_t quote = r.out.find('"', at + open.size());
    if (end != std::string::npos && end == quote)
      registered.push_back(r.out.substr(at + open.size(), end - at - open.size()));
  }
  // This is the order list cut down to the names found. A swapped pair, a class reported twice or
  // a class that the list does not know makes the two vectors differ.
  std::vector<std::string> expected;
  for (const std::string &name : order)
    if (std::find(registered.begin(), registered.end(), name) != registered.end())
      expected.push_back(name);
  EXPECT_EQ(registered, expected) << r.out;
  // Two empty vectors would be equal above, so these two names are required outright.
  for (const char *name : {"NSErrorZVK", "NSAutoreleasePoolZVK"})
    EXPECT_NE(std::find(registered.begin(), registered.end(), name), registered.end()) << name;
  EXPECT_TRUE(contains(r.out, "\"name\":\"NSErrorZVK\",\"superclass\":null,\"dataSize\":16"))
      << r.out;
}

struct DebugRow {
  const char *value;
  bool on;
};

TEST(InspectTool, ZvkDebugSwitchesTheLoadLine) {
  // The value 2 and the empty string show that it is not enough for the variable to be set: its
  // text decides.
  const DebugRow rows[] = {{"1", true},   {"true", true}, {"YES", true}, {"Yes", true},
                           {"on", false}, {"2", false},   {"", false}};
  const std::string loadLine = "Loading Quill in Xojo 2013.04 and plugin SDK version 13...";
  for (const DebugRow &row : rows) {
    ToolRun r = runTool("inspect --host-version 2013.04", row.value);
    ASSERT_EQ(r.status, 0) << r.out;
    // Comparing with row.on tests both directions, the line that must appear and the line that
    // must stay away.
    EXPECT_EQ(contains(r.out, loadLine), row.on)
        << "ZVKDEBUG=\"" << row.value << "\" expected the load line " << (row.on ? "" : "not ")
        << "to appear\n"
        << r.out;
  }
  // This run passes no value for the variable and relies on the switch to bring the load line.
  ToolRun r = runTool("inspect --debug --host-version 2013.04");
  EXPECT_TRUE(contains(r.out, loadLine)) << r.out;
}

TEST(InspectTool, BadInputGivesOneLineAndStatus2) {
  ToolRun missing = runTool("inspect --plugin /nonexistent/libnothing.so");
  EXPECT_EQ(missing.status, 2) << missing.out;
  EXPECT_TRUE(contains(missing.out, "/nonexistent/libnothing.so")) << missing.out;
  // Counting newlines holds the report to a single line; a usage text of several lines after it
  // would fail here.
  EXPECT_EQ(std::count(missing.out.begin(), missing.out.end(), '\n'), 1) << missing.out;

  // A shared library without REALPluginMain: the run time itself.
  ToolRun noEntry = runTool(std::string("inspect --plugin ") + QUILL_COCOA_PATH);
  EXPECT_EQ(noEntry.status, 2) << noEntry.out;
  EXPECT_TRUE(contains(noEntry.out, "REALPluginMain")) << noEntry.out;
  EXPECT_EQ(std::count(noEntry.out.begin(), noEntry.out.end(), '\n'), 1) << noEntry.out;

  // A plain number conversion such as strtod would accept nan and the leading part of 2013.0x, so
  // these two check that the tool is stricter than that.
  for (const char *bad : {"abc", "2013.0x", "", "nan"}) {
    // The quotes keep the empty version an argument of its own; without them nothing would follow
    // the switch.
    ToolRun r = runTool(std::string("inspect --host-version '") + bad + "'");
    EXPECT_EQ(r.status, 2) << "version '" << bad << "'\n" << r.out;
    EXPECT_TRUE(contains(r.out, "usage: quill-host")) << r.out;
  }
}

// The value classes and the global functions as the host receives them: every member in the
// order of its class definition, with its declaration and flags.
struct ClassRow {
  const char *name;
  int dataSize;
  std::vector<std::pair<const char *, const char *>> properties;  // name, type
  // Overloads are separate entries, so one name can come several times, as Constructor does.
  std::vector<const char *> methods;
  std::vector<const char *> sharedMethods;
};

// Gives "[]" for no rows. The flags are fixed at 6, so a property with other flags, such as the
// module's Debugging, has to be written out by hand. Names and types go in unescaped and must not
// contain a quote or a backslash.
std::string propertiesJson(const std::vector<std::pair<const char *, const char *>> &rows) {
  std::string out = "[";
  for (const auto &[name, type] : rows) {
    // The opening bracket is the one character there at first, so a length above 1 means that an
    // entry precedes and a comma is due.
    if (out.size() > 1) out += ",";
    out += std::string("{\"name\":\"") + name + "\",\"type\":\"" + type + "\",\"flags\":6}";
  }
  return out + "]";
}

// The one flags value goes to every declaration in the list and is written in decimal: 0x14 comes
// out as 20. The text is not escaped here either.
std::string methodsJson(const std::vector<const char *> &declarations, int flags) {
  std::string out = "[";
  for (const char *declaration : declarations) {
    if (out.size() > 1) out += ",";
    out += std::string("{\"declaration\":\"") + declaration +
           "\",\"flags\":" + std::to_string(flags) + "}";
  }
  return out + "]";
}

// One list serves both ways of registering the functions, as methods of the module and one by one,
// so a new function is entered once, at its place in the order.
const std::vector<const char *> kGlobalFunctions = {
    "NSLogZVK(message as string)",
    "NSMakeRectZVK(x as double, y as double, w as double, h as double) as NSRectZVK",
    "NSMakePointZVK(x as double, y as double) as NSPointZVK",
    "NSMakeSizeZVK(w as double, h as double) as NSSizeZVK",
    "NSMakeRangeZVK(location as UInt32, length as UInt32) as NSRangeZVK",
    "NSStringCompareZVK(s as string, t as string, options as integer) as integer",
    "NSStringArraySortZVK(texts() as string, options as integer) as string()",
};

TEST(InspectTool, ValueClassesAndGlobalFunctionsAsRegistered) {
  const ClassRow rows[] = {
      {"NSRectZVK",
       32,
       {{"Handle", "Ptr"},
        {"Origin", "NSPointZVK"},
        {"Size", "NSSizeZVK"},
        {"Y", "Double"},
        {"X", "Double"},
        {"Height", "Double"},
        {"Width", "Double"},
        {"MaxX", "Double"},
        {"MaxY", "Double"},
        {"MinX", "Double"},
        {"MinY", "Double"},
        {"MidX", "Double"},
        {"MidY", "Double"},
        {"IsEmpty", "Boolean"}},
       {"Constructor", "Constructor(p as Ptr)", "Constructor(s as string)",
        "Constructor(X as double, Y as double, W as double, H as double)",
        "Equal(other as NSRectZVK) as boolean", "String as String", "Integral as NSRectZVK",
        "Inset(dx as double, dy as double) as NSRectZVK", "Union(other as NSRectZVK) as NSRectZVK",
        "Intersection(other as NSRectZVK) as NSRectZVK",
        "Intersects(other as NSRectZVK) as boolean", "Contains(other as NSRectZVK) as boolean",
        "Contains(other as NSPointZVK) as boolean", "Operator_Convert as String"},
       {"Zero as NSRectZVK"}},
      {"NSEdgeInsetsZVK",
       32,
       {{"Handle", "Ptr"},
        {"Top", "Double"},
        {"Left", "Double"},
        {"Right", "Double"},
        {"Bottom", "Double"}},
       {"Constructor(p as Ptr)",
        "Constructor(top as double, left as double, bottom as double, right as double)",
        "Constructor", "Equal(other as NSEdgeInsetsZVK) as boolean"},
       {}},
      {"NSSizeZVK",
       16,
       {{"Handle", "Ptr"}, {"Height", "Double"}, {"Width", "Double"}},
       {"Constructor(p as Ptr)", "Constructor", "Constructor(s as string)",
        "Constructor(Width as double, Height as double)", "String as String",
        "Equal(other as NSSizeZVK) as boolean", "Operator_Convert as String"},
       {"Zero as NSSizeZVK"}},
      {"NSPointZVK",
       16,
       {{"Handle", "Ptr"}, {"Y", "Double"}, {"X", "Double"}},
       {"Constructor(p as Ptr)", "Constructor", "Constructor(s as string)",
        "Constructor(x as double, y as double)", "Equal(other as NSPointZVK) as boolean",
        "String as String", "Operator_Convert as String"},
       {"Zero as NSPointZVK"}},
      {"NSRangeZVK",
       16,
       {{"Handle", "Ptr"}, {"Location", "UInt32"}, {"Length", "UInt32"}, {"MaxRange", "UInt32"}},
       {"Constructor(p as Ptr)", "Constructor", "Constructor(s as string)",
        "Constructor(Location as UInt32, Length as UInt32)",
        "LocationInRange(location as UInt32) as boolean", "Equal(other as NSRangeZVK) as boolean",
        "String as String", "Union(other as NSRangeZVK) as NSRangeZVK",
        "Intersection(other as NSRangeZVK) as NSRangeZVK", "Operator_Convert as String"},
       {}},
  };
  ToolRun r = runTool("inspect --json --host-version 2013.04");
  ASSERT_EQ(r.status, 0) << r.out;
  // Zero lies before any class, because the class records stand inside the report's outer object
  // and so begin further on.
  size_t previous = 0;
  for (const ClassRow &row : rows) {
    // The text runs from the brace that opens the class record to the one that closes it, so an
    // added member, a changed flag or a different order means that it is not found. The lists
    // expected to be empty are part of the match for the same reason.
    std::string expected =
        std::string("{\"name\":\"") + row.name +
        "\",\"superclass\":null,\"dataSize\":" + std::to_string(row.dataSize) +
        ",\"flags\":4,\"forSystemUse\":48,\"properties\":" + propertiesJson(row.properties) +
        ",\"methods\":" + methodsJson(row.methods, 4) +
        ",\"sharedProperties\":[],\"sharedMethods\":" + methodsJson(row.sharedMethods, 4) +
        ",\"events\":[],\"delegates\":[],\"constants\":[]}";
    size_t at = r.out.find(expected);
    EXPECT_NE(at, std::string::npos) << "expected\n" << expected << "\nin\n" << r.out;
    // Registered in the order of the class list.
    if (at != std::string::npos) {
      EXPECT_GT(at, previous) << row.name << " registered out of order";
      // The mark moves only on a match, so a class that was not found leaves the next one to be
      // compared with the last that was.
      previous = at;
    }
  }
  std::string module = "\"module\":{\"name\":\"QuillGlobalsZVK\",\"flags\":4,\"methods\":" +
                       methodsJson(kGlobalFunctions, 0x14) +
                       ",\"properties\":[{\"name\":\"Debugging\",\"type\":\"Boolean\","
                       "\"flags\":38}]}";
  EXPECT_TRUE(contains(r.out, module)) << "expected\n" << module << "\nin\n" << r.out;
  // With a module in place, the functions must not be registered a second time one by one.
  EXPECT_TRUE(contains(r.out, "\"globalMethods\":[]")) << r.out;
}

TEST(InspectTool, GlobalFunctionsOneByOneWithoutModule) {
  // The two versions lie on either side of the range that has a module, one above it and one
  // below.
  for (const char *version : {"3000.0", "2012.5"}) {
    ToolRun r = runTool(std::string("inspect --json --host-version ") + version);
    ASSERT_EQ(r.status, 0) << version << "\n" << r.out;
    // The flags are 4 here, where the same functions carry 20 as methods of the module.
    std::string single = "\"globalMethods\":" + methodsJson(kGlobalFunctions, 4);
    EXPECT_TRUE(contains(r.out, "\"module\":null")) << version << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, single)) << version << ": expected\n"
                                         << single << "\nin\n"
                                         << r.out;
  }
}

// Several parts of the family load into one host, in the order given, each with its own report;
// the log covers all of them.
TEST(InspectTool, EveryPluginGivenLoadsInOrder) {
  const std::string both =
      std::string("--plugin ") + QUILL_PLUGIN_PATH + " --plugin " + QUILL_TWIN_PLUGIN_PATH;
  ToolRun json = runTool("inspect --json --debug " + both);
  ASSERT_EQ(json.status, 0) << json.out;
  // The closing quote keeps a path that is merely the beginning of the other from matching in its
  // place.
  size_t first = json.out.find(std::string("{\"path\":\"") + QUILL_PLUGIN_PATH + "\"");
  size_t second = json.out.find(std::string("{\"path\":\"") + QUILL_TWIN_PLUGIN_PATH + "\"");
  ASSERT_NE(first, std::string::npos) << json.out;
  ASSERT_NE(second, std::string::npos) << json.out;
  EXPECT_LT(first, second) << json.out;
  // No host version is passed, so 2019 is what the tool takes by itself.
  EXPECT_TRUE(contains(json.out, "\"hostVersion\":2019,\"plugins\":[")) << json.out;
  // Both parts wrote their load line while loading.
  const std::string loadLine = "Loading Quill in Xojo 2019";
  size_t line = json.out.find(loadLine);
  ASSERT_NE(line, std::string::npos) << json.out;
  // The search resumes one character past the first hit, since starting at the hit would find the
  // same line again and pass with one plugin silent.
  EXPECT_NE(json.out.find(loadLine, line + 1), std::string::npos) << json.out;

  ToolRun text = runTool("inspect " + both);
  ASSERT_EQ(text.status, 0) << text.out;
  // The spaces after the label are part of the match, so a change to the column width of the text
  // report has to be followed here.
  first = text.out.find(std::string("plugin:            ") + QUILL_PLUGIN_PATH + "\n");
  second = text.out.find(std::string("plugin:            ") + QUILL_TWIN_PLUGIN_PATH + "\n");
  ASSERT_NE(first, std::string::npos) << text.out;
  ASSERT_NE(second, std::string::npos) << text.out;
  EXPECT_LT(first, second) << text.out;
}

TEST(InspectTool, WithheldEntryPointsAreMissingForThePlugin) {
  ToolRun r = runTool("inspect --json --withhold RegisterPluginVersion");
  // Status 0 matters as much as the version: a plugin that cannot reach this entry point must
  // still load and be reported.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\"interfaceVersion\":0,")) << r.out;
}

struct BadSwitchRow {
  std::string args;
  const char *message;
};

TEST(InspectTool, BadSwitchesGiveTheUsageAndStatus2) {
  // Where a switch lacks its value it stands last, so that nothing after it can be taken for one.
  // The two byte counts fail for other reasons, one for its minus sign and one for the letter
  // after the digits.
  const BadSwitchRow rows[] = {
      {"inspect --plugin", "--plugin needs a path"},
      {"inspect --withhold", "--withhold needs the name of a host entry point"},
      {"inspect --withhold-class", "--withhold-class needs a class name"},
      {"run -e 'Print 1' --withhold-class", "--withhold-class needs a class name"},
      {"run -e 'Print 1' --plugin", "--plugin needs a path"},
      {"run -e 'Print 1' --withhold-global", "--withhold-global needs the name of a global method"},
      {"run -e 'Print 1' --unreachable", "--unreachable needs a path"},
      {"inspect --memoryblock-limit -1", "--memoryblock-limit needs a number of bytes"},
      {"inspect --memoryblock-shortfall 12x", "--memoryblock-shortfall needs a number of bytes"},
  };
  for (const BadSwitchRow &row : rows) {
    ToolRun r = runTool(row.args);
    EXPECT_EQ(r.status, 2) << row.args << "\n" << r.out;
    // The newline in the expected text makes the message end its line, so wording added after it
    // fails.
    EXPECT_TRUE(contains(r.out, std::string("quill-host: ") + row.message + "\n"))
        << row.args << "\n"
        << r.out;
    EXPECT_TRUE(contains(r.out, "usage: quill-host")) << row.args << "\n" << r.out;
  }
  // One library named twice is one plugin loaded twice: refused with one line.
  ToolRun twice = runTool(std::string("inspect --plugin ") + QUILL_PLUGIN_PATH + " --plugin " +
                          QUILL_PLUGIN_PATH);
  EXPECT_EQ(twice.status, 2) << twice.out;
  EXPECT_TRUE(contains(twice.out, "already loaded")) << twice.out;
  // A single line also means that no usage text follows, unlike the bad switches above.
  EXPECT_EQ(std::count(twice.out.begin(), twice.out.end(), '\n'), 1) << twice.out;
}

}  // namespace

// The sort-descriptor class comes first; hosts before 2013.0 get it without its last shared
// method and without its delegate.
TEST(InspectTool, SortDescriptorClassFirstAndStrippedOnOldHosts) {
  // The text stops after the declaration, so the flags of this method are not checked here.
  const std::string withDelegate =
      "{\"declaration\":\"sortDescriptorWithKeyComparator(key as string, ascending as boolean, "
      "Comparator as NSComparatorDelegateZVK, tag as variant = nil) as NSSortDescriptorZVK\"";
  const std::string delegate =
      "\"delegates\":[{\"declaration\":\"NSComparatorDelegateZVK(obj1 as Variant, obj2 as "
      "Variant, tag as variant) as Integer\"";
  struct Row {
    const char *version;
    bool delegates;
  } rows[] = {{"2013.04", true}, {"2013.0", true}, {"2012.5", false}};
  for (const Row &row : rows) {
    ToolRun r = runTool(std::string("inspect --json --host-version ") + row.version);
    ASSERT_EQ(r.status, 0) << row.version << "\n" << r.out;
    // The bracket before the record ties the class to the first place in the list, on old hosts as
    // well.
    EXPECT_TRUE(contains(r.out, "\"classes\":[{\"name\":\"NSSortDescriptorZVK\"")) << r.out;
    // For 2012.5 both texts must be absent, so a delegate left behind without its method fails as
    // surely as the reverse.
    EXPECT_EQ(contains(r.out, withDelegate), row.delegates) << row.version << "\n" << r.out;
    EXPECT_EQ(contains(r.out, delegate), row.delegates) << row.version << "\n" << r.out;
  }
}
