// NSData to a host MemoryBlock, and every way the host can fail to give one: each ends in one
// "OutOfMemoryException" naming the size, with nothing left alive.
#include "conversion_fixture.h"
#include "xhost/memory_block.h"

namespace conversion {
namespace {

// ConvertInCall joins the exception's class and message with ": ", so this is the whole string it
// returns. The 5 is the length of the data FiveBytes makes, and the two must change together.
constexpr const char *kOutOfMemory =
    "OutOfMemoryException: Failed to allocate a memoryblock with 5 bytes in size.";

id FiveBytes() {
  return cocoa::send<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"),
                         static_cast<const void *>("hello"), NSUInteger{5});
}

using Data = ConversionTest;

// An empty NSData also gives nil, so the exception text is what tells it apart from a failed
// allocation: "" here, kOutOfMemory there.
TEST_F(Data, TheBlockHoldsTheBytesAndEmptyDataGivesNilWithoutException) {
  InCall five = ConvertInCall(FiveBytes());
  EXPECT_EQ(five.exception, "");
  // ASSERT ends the test on nil, before memoryBlockBytes would read from a missing block.
  ASSERT_TRUE(five.value);
  EXPECT_EQ(xhost::memoryBlockBytes(five.value), "hello");
  InCall empty = ConvertInCall(cocoa::send<id>(objc_getClass("NSData"), Sel("data")));
  EXPECT_EQ(empty.exception, "");
  EXPECT_FALSE(empty.value);
}

// One host per test process: each way of failing is a configuration of its own.
struct FailingHost {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only letters
  // and digits.
  const char *what;
  // A plain function pointer, so the lambdas in the table can capture nothing.
  void (*configure)(xhost::Config &);
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const FailingHost &host, std::ostream *out) {
  *out << host.what;
}
const FailingHost kFailingHosts[] = {
    {"NoMemoryBlockClass", [](xhost::Config &c) { c.withheldClasses = {"MemoryBlock"}; }},
    {"NoConstructor",
     [](xhost::Config &c) { c.withheldMethods = {"MemoryBlock.Constructor(bytes as Integer)"}; }},
    {"BlocksTooSmall", [](xhost::Config &c) { c.memoryBlockShortfall = 1; }},
    {"ConstructorRaises", [](xhost::Config &c) { c.memoryBlockLimit = 4; }},
    {"ConstructorRaisesWithoutGuardedCall",
     [](xhost::Config &c) {
       // The limit of 4 lies below the 5 bytes asked for. The same limit is used in the row
       // before, but here the host also lacks the entry for guarded calls, and the result must
       // still be the same exception.
       c.memoryBlockLimit = 4;
       c.withheldEntries = {"PluginCallFunctionWithExceptionHandler"};
     }},
    {"NoBytes", [](xhost::Config &c) { c.withheldEntries = {"memoryBlockGetPtr"}; }},
};

class DataOnAFailingHost : public ConversionTest,
                           public ::testing::WithParamInterface<FailingHost> {
  void configure(xhost::Config &config) override { GetParam().configure(config); }
};

TEST_P(DataOnAFailingHost, GivesNilAndOutOfMemoryEveryTime) {
  // The second round shows that the first failure leaves nothing behind, such as a remembered
  // lookup, that would change the answer.
  for (int attempt = 0; attempt < 2; ++attempt) {
    InCall result = ConvertInCall(FiveBytes());
    EXPECT_FALSE(result.value) << attempt;
    EXPECT_EQ(result.exception, kOutOfMemory) << attempt;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, DataOnAFailingHost, ::testing::ValuesIn(kFailingHosts),
                         [](const auto &info) { return std::string(info.param.what); });

}  // namespace
}  // namespace conversion
