// Conversions on hosts that lack one operation each: every step that needs the missing operation
// gives nil (or, for MemoryBlocks, the one OutOfMemoryException), the others go on, and nothing
// is left alive or released once too often.
#include "conversion_fixture.h"
#include "xhost/memory_block.h"

namespace conversion {
namespace {

id Data5() {
  return cocoa::send<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"),
                         static_cast<const void *>("hello"), NSUInteger{5});
}
id Rect() {
  return cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithRect:"), NSMakeRect(1, 2, 3, 4));
}
id Array1() {
  id element = Str("a");
  return cocoa::send<id>(objc_getClass("NSArray"), Sel("arrayWithObjects:count:"), &element,
                         NSUInteger{1});
}
id FileURL() {
  return cocoa::send<id>(objc_getClass("NSURL"), Sel("fileURLWithPath:"), Str("/tmp/f"));
}

std::string Outcome(const InCall &result) {
  std::string outcome = result.value ? result.value.className() : "nil";
  if (result.value && result.value.className() == "Object()")
    outcome += " of " + std::to_string(xhost::Array::borrow(result.value.get()).count());
  if (!result.exception.empty()) outcome += " raising " + result.exception;
  return outcome;
}

struct ThinHost {
  const char *entry;  // the entry the host lacks
  id (*value)();
  const char *expected;
};

const ThinHost kThinHosts[] = {
    {"PluginNewInstance", &Rect, "nil"},
    {"PluginNewInstance", [] { return New("NSColor"); }, "nil"},
    {"PluginNewInstance", [] { return DateAt(0); }, "nil"},
    {"PluginNewInstance", &FileURL, "FolderItem"},  // the host's GetTrueFolderItem makes it
    {"PluginNewInstance", &Data5, "nil"},           // and no exception: none can be made
    {"REALLoadObjectMethod", &Data5,
     "nil raising OutOfMemoryException: Failed to allocate a memoryblock with 5 bytes in size."},
    {"REALLoadObjectMethod", [] { return DateAt(0); }, "Date"},  // the properties are set
    {"REALLoadObjectMethod", &FileURL, "FolderItem"},            // GetTrueFolderItem
    {"memoryBlockGetSize", &Data5,
     "nil raising OutOfMemoryException: Failed to allocate a memoryblock with 5 bytes in size."},
    {"RuntimeArrayCreateSingleDimBoundedArray", &Array1, "nil"},
    {"PluginObjectArrayInsertProc", &Array1, "Object() of 0"},
    {"pluginObjectType", [] { return New("NSWindow"); }, "NSWindowZVK"},
    {"REALSetPropValueString", [] { return Str("text"); }, "_VariantString"},
};

void PrintTo(const ThinHost &host, std::ostream *out) {
  *out << "a host without " << host.entry;
}

class ThinHosts : public ConversionTest, public ::testing::WithParamInterface<ThinHost> {
  void configure(xhost::Config &config) override { config.withheldEntries = {GetParam().entry}; }
};

TEST_P(ThinHosts, OnlyTheStepsThatNeedTheOperationGiveUp) {
  EXPECT_EQ(Outcome(ConvertInCall(GetParam().value())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ThinHosts, ::testing::ValuesIn(kThinHosts), [](const auto &info) {
  return std::string(info.param.entry) + "_" + std::to_string(info.index);
});

}  // namespace
}  // namespace conversion
