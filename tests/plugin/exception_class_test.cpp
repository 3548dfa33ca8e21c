// NSExceptionZVK through the loaded plugin: the host exception that stands for a Cocoa
// NSException, as host code sees it, and the Cocoa exception it holds.
#include <gmock/gmock.h>

#include <vector>

#include "exception_support.h"
#include "xhost/arrays.h"

namespace exceptiontest {
namespace {

using ::testing::HasSubstr;

// A new NSExceptionZVK holding e, as any part of the family makes it: through the NSException
// class method (owned by the caller).
xhost::Object HostExceptionFor(id e) {
  return xhost::Object::adopt(
      cocoa::send<REALobject>(objc_getClass("NSException"), Sel("NewNSExceptionZVK:"), e));
}

// The value in a constant declaration `Name = "Value"`.
std::string ConstantValue(const char *declaration) {
  std::string d = declaration;
  size_t open = d.find('"');
  return d.substr(open + 1, d.rfind('"') - open - 1);
}

using ExceptionClass = ExceptionTest;

TEST_F(ExceptionClass, IsARuntimeExceptionWithItsDataAfterTheHostsData) {
  REALclassDefinition *d = ClassRecord(plugin(), "NSExceptionZVK");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->superName, "RuntimeException");
  EXPECT_EQ(d->forSystemUse, 80);  // after RuntimeException's 32 bytes
  EXPECT_EQ(d->dataSize, 16);      // one pointer, rounded
  ASSERT_EQ(d->methodCount, 2);
  EXPECT_STREQ(d->methods[0].declaration, "callStackSymbols as string()");
  EXPECT_EQ(d->methods[0].mFlags, 0x4u);
  EXPECT_STREQ(d->methods[1].declaration, "Constructor");
  EXPECT_EQ(d->methods[1].mFlags, 0x84u);
  ASSERT_EQ(d->propertyCount, 3);
  const char *properties[][2] = {
      {"Name", "String"}, {"Reason", "String"}, {"UserInfo", "Dictionary"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(d->properties[i].name, properties[i][0]);
    EXPECT_STREQ(d->properties[i].type, properties[i][1]);
    EXPECT_EQ(d->properties[i].setter, nullptr) << "read-only";
  }
  // The definition passed the checks without a finding.
  for (const std::string &line : logLines()) EXPECT_THAT(line, Not(HasSubstr("NSExceptionZVK")));
}

TEST_F(ExceptionClass, OffersTheThirteenExceptionNamesInOrder) {
  const char *names[] = {"NSGenericException",
                         "NSRangeException",
                         "NSInvalidArgumentException",
                         "NSInternalInconsistencyException",
                         "NSMallocException",
                         "NSObjectInaccessibleException",
                         "NSObjectNotAvailableException",
                         "NSDestinationInvalidException",
                         "NSPortTimeoutException",
                         "NSInvalidSendPortException",
                         "NSInvalidReceivePortException",
                         "NSPortSendException",
                         "NSPortReceiveException"};
  REALclassDefinition *d = ClassRecord(plugin(), "NSExceptionZVK");
  ASSERT_EQ(d->constantCount, 13);
  for (int i = 0; i < 13; ++i) {
    std::string expected = std::string(names[i]) + " = \"" + names[i] + "\"";
    EXPECT_EQ(d->constants[i].declaration, expected) << "constant " << i;
  }
}

TEST_F(ExceptionClass, ExposesTheCocoaExceptionItHolds) {
  id e = RaisedRangeException();
  xhost::Object x = HostExceptionFor(e);
  ASSERT_TRUE(x);
  EXPECT_EQ(x.className(), "NSExceptionZVK");
  EXPECT_EQ(Text(x, "Message"),
            std::string("A Cocoa NSRangeException was not handled: ") + kRangeReason)
      << Show(Text(x, "Message"));
  EXPECT_EQ(Text(x, "Name"), "NSRangeException");
  EXPECT_EQ(Text(x, "Reason"), kRangeReason);
  // The class constant and the name agree, as host code compares them.
  REALclassDefinition *d = ClassRecord(plugin(), "NSExceptionZVK");
  EXPECT_EQ(Text(x, "Name"), ConstantValue(d->constants[1].declaration));
  // A range exception carries no user info.
  EXPECT_FALSE(x.property<xhost::Object>("UserInfo"));
}

// Its Reason hides RuntimeException's: code that declared the object a RuntimeException reaches
// the host's own, writable one, and the plugin's keeps the Cocoa reason.
TEST_F(ExceptionClass, RuntimeExceptionsReasonStaysReachableBesideItsOwn) {
  xhost::Object x = HostExceptionFor(RaisedRangeException());
  ASSERT_TRUE(x);
  EXPECT_EQ(x.property<xhost::String>("Reason", "RuntimeException").bytes(), "");
  x.setProperty("Reason", xhost::String("the host's reason"), "RuntimeException");
  EXPECT_EQ(x.property<xhost::String>("Reason", "RuntimeException").bytes(), "the host's reason");
  EXPECT_EQ(Text(x, "Reason"), kRangeReason);
  EXPECT_EQ(x.property<xhost::String>("Reason", "NSExceptionZVK").bytes(), kRangeReason);
  EXPECT_THROW(x.setProperty("Reason", xhost::String("refused")), xhost::CallError);
}

TEST_F(ExceptionClass, CallStackSymbolsAreTheCocoaExceptionsLinesInOrder) {
  id e = RaisedRangeException();
  id lines = cocoa::send<id>(e, Sel("callStackSymbols"));
  NSUInteger count = cocoa::send<NSUInteger>(lines, Sel("count"));
  ASSERT_GT(count, 1u);
  std::vector<std::string> expected;
  for (NSUInteger i = 0; i < count; ++i)
    expected.push_back(Utf8(cocoa::send<id>(lines, Sel("objectAtIndex:"), i)));
  xhost::Object x = HostExceptionFor(e);
  xhost::Array symbols = x.call<xhost::Array>("callStackSymbols() as string()");
  ASSERT_TRUE(symbols);
  EXPECT_EQ(symbols.type(), xhost::ElementType::String);
  EXPECT_EQ(symbols.texts(), expected);
}

TEST_F(ExceptionClass, HoldsItsCocoaExceptionOnceAndReleasesItOnce) {
  id e = RaisedRangeException();
  CFIndex retains = CFGetRetainCount(e);
  {
    xhost::Object x = HostExceptionFor(e);
    EXPECT_EQ(CFGetRetainCount(e), retains + 1);
    xhost::Object copy = x;  // a second host reference holds no second Cocoa one
    EXPECT_EQ(CFGetRetainCount(e), retains + 1);
  }
  EXPECT_EQ(CFGetRetainCount(e), retains);
  EXPECT_EQ(cocoa::send<REALobject>(objc_getClass("NSException"), Sel("NewNSExceptionZVK:"), nil),
            nullptr);
}

// Made by host code with New: no Cocoa exception behind it.
TEST_F(ExceptionClass, AnObjectWithoutCocoaExceptionAnswersNil) {
  xhost::Object x = host().newObject("NSExceptionZVK", "Constructor");
  EXPECT_EQ(Text(x, "Name"), std::nullopt);
  EXPECT_EQ(Text(x, "Reason"), std::nullopt);
  EXPECT_EQ(Text(x, "Message"), std::nullopt);
  EXPECT_FALSE(x.property<xhost::Object>("UserInfo"));
  xhost::Array symbols = x.call<xhost::Array>("callStackSymbols() as string()");
  ASSERT_TRUE(symbols);
  EXPECT_EQ(symbols.type(), xhost::ElementType::String);
  EXPECT_EQ(symbols.ubound(), -1);
}

// A getter whose Cocoa call raises: host code gets the pending NSExceptionZVK, the getter nil,
// and the system log one line for the exception. The handle here is a string, which does not
// answer `name`.
TEST_F(ExceptionClass, AGetterWhoseCocoaCallRaisesRaisesToHostCode) {
  xhost::Object x = host().newObject("NSExceptionZVK");
  id notAnException = objc_retain(Str("not an exception"));
  *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(x.get()) + 80) = notAnException;
  clearLog();
  try {
    x.property<xhost::String>("Name");
    ADD_FAILURE() << "no exception reached host code";
  } catch (const xhost::HostException &raised) {
    EXPECT_EQ(raised.className(), "NSExceptionZVK");
    EXPECT_THAT(raised.message(),
                ::testing::StartsWith("A Cocoa NSInvalidArgumentException was not handled: "
                                      "-[__NSCFString name]: unrecognized selector sent to "
                                      "instance 0x"));
    EXPECT_EQ(Text(raised.exception(), "Name"), "NSInvalidArgumentException");
  }
  int caught = 0;
  for (const std::string &line : logLines())
    caught +=
        line.rfind("A NSInvalidArgumentException: -[__NSCFString name]: unrecognized", 0) == 0;
  EXPECT_EQ(caught, 1) << ::testing::PrintToString(logLines());
}

// RaiseException is not guarded: the Cocoa exception leaves through the host's frames to the
// nearest handler of Cocoa exceptions, here the test's.
TEST_F(ExceptionClass, RaiseExceptionRaisesACocoaException) {
  struct Row {
    const char *name;
    const char *reason;
  };
  const Row rows[] = {{"NSGenericException", "from host code"}, {nullptr, nullptr}};
  for (const Row &row : rows) {
    xhost::String name = row.name ? xhost::String(row.name) : xhost::String();
    xhost::String reason = row.reason ? xhost::String(row.reason) : xhost::String();
    id e = CocoaExceptionOf([&] {
      host().callShared<void>(
          "NSExceptionZVK",
          "RaiseException(name as string, reason as string, userInfo as dictionary)", name, reason,
          xhost::Object());
    });
    ASSERT_NE(e, nil) << "nothing was raised";
    id gotName = cocoa::send<id>(e, Sel("name"));
    id gotReason = cocoa::send<id>(e, Sel("reason"));
    EXPECT_EQ(gotName ? Utf8(gotName) : "<nil>", row.name ? row.name : "<nil>");
    EXPECT_EQ(gotReason ? Utf8(gotReason) : "<nil>", row.reason ? row.reason : "<nil>");
    EXPECT_EQ(cocoa::send<id>(e, Sel("userInfo")), nil);
  }
}

}  // namespace
}  // namespace exceptiontest
