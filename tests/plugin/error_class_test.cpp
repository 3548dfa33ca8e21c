// NSErrorZVK through the loaded plugin: errors made by host code, adopted by address and handed
// over from Cocoa, one wrapper per NSError, what the getters read, and the constructors' refusals.
#include <gmock/gmock.h>

#include <string>

#include "exception_support.h"
#include "xhost/variant.h"

namespace exceptiontest {
namespace {

// Creates NSErrorZVK objects through the constructors, the shared method and the conversion from
// Cocoa, then checks their getters and who owns what. Ownership is checked with exact retain
// counts on the NSError and reference counts on the wrapper, so an additional retain or a
// temporary that outlives its statement changes the results. The declarations below select the
// member to call, and the shared one is also compared with the class record, so their text has to
// match the plugin's.
constexpr const char *kConstructor =
    "Constructor(Domain as String, Code as Integer, UserInfo as dictionary = nil)";
constexpr const char *kConstructorHandle = "Constructor(Handle as Integer)";
constexpr const char *kShared =
    "error(Domain as String, Code as Integer, UserInfo as dictionary = nil) as NSErrorZVK";

using ErrorClass = ExceptionTest;

// Gives the address without retaining the error, so the result is good as long as something else,
// usually the wrapper, holds it.
id HandleOf(const xhost::Object &o) {
  return reinterpret_cast<id>(o.property<int64_t>("Handle"));
}
// Passes userInfo in any case, as nil when the caller leaves it out, because the call names the
// full declaration.
xhost::Object SharedError(const char *domain, int64_t code, const xhost::Object &userInfo = {}) {
  return xhost::Host::get().callShared<xhost::Object>("NSErrorZVK", kShared, xhost::String(domain),
                                                      code, userInfo);
}
// The host object for e as every Cocoa value reaches the host: through the conversion that
// other parts of the family reach by the NSDictionary class method.
xhost::Object Converted(id e) {
  // The returned reference belongs to the caller, and adopt takes it over. A second conversion of
  // the same error therefore adds exactly one host reference while its result is alive.
  return xhost::Object::adopt(cocoa::send<REALobject>(objc_getClass("NSDictionary"),
                                                      Sel("ZVK_NewVariantFromNSObject:"), e));
}
// alloc and init hand the caller one reference, which the tests give back with objc_release at
// their end.
id NewCocoaError(const char *domain, NSInteger code) {
  return cocoa::send<id>(cocoa::send<id>(objc_getClass("NSError"), Sel("alloc")),
                         Sel("initWithDomain:code:userInfo:"), Str(domain), code, nil);
}

TEST_F(ErrorClass, IsRegisteredAfterTheExceptionClassWithItsMembers) {
  REALclassDefinition *d = ClassRecord(plugin(), "NSErrorZVK");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->superName, nullptr);
  EXPECT_EQ(d->forSystemUse, 48);
  ASSERT_EQ(d->propertyCount, 8);
  EXPECT_STREQ(d->properties[0].name, "Handle");
  EXPECT_EQ(d->properties[0].setter, kREALstandardAccessor) << "host code may write the handle";
  EXPECT_STREQ(d->properties[7].name, "userInfo");
  ASSERT_EQ(d->sharedPropertyCount, 1);
  EXPECT_STREQ(d->sharedProperties[0].name, "Debugging");
  // The method that makes an error comes first, followed by the 13 constants, which the next test
  // checks by position.
  ASSERT_EQ(d->sharedMethodCount, 14);
  EXPECT_STREQ(d->sharedMethods[0].declaration, kShared);
  int exception = -1, error = -1, handler = -1;
  // Notes the position of the three classes in the plugin's list; the comparisons below fix their
  // relative order and leave room for other classes between them.
  for (int i = 0; i < static_cast<int>(plugin().classes.size()); ++i) {
    std::string name = plugin().classes[i]->name;
    if (name == "NSExceptionZVK") exception = i;
    if (name == "NSErrorZVK") error = i;
    if (name == "NSExceptionHandlerZVK") handler = i;
  }
  EXPECT_LT(exception, error);
  EXPECT_LT(error, handler);
  // A finding about the class definition would name the class in the log, so no line may mention
  // it.
  for (const std::string &line : logLines())
    EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("NSErrorZVK")));
}

TEST_F(ErrorClass, TheSharedConstantsAreThePlatformsValues) {
  REALclassDefinition *d = ClassRecord(plugin(), "NSErrorZVK");
  // The left column is the name host code uses, the right one the string it stands for. They often
  // differ: NSURLErrorKey gives "NSURL", while NSStringEncodingErrorKey gives its own name. The
  // rows follow the order of registration.
  const char *rows[][2] = {
      {"NSCocoaErrorDomain", "NSCocoaErrorDomain"},
      {"NSPOSIXErrorDomain", "NSPOSIXErrorDomain"},
      {"NSOSStatusErrorDomain", "NSOSStatusErrorDomain"},
      {"NSMachErrorDomain", "NSMachErrorDomain"},
      {"NSUnderlyingErrorKey", "NSUnderlyingError"},
      {"NSLocalizedDescriptionKey", "NSLocalizedDescription"},
      {"NSLocalizedFailureReasonErrorKey", "NSLocalizedFailureReason"},
      {"NSLocalizedRecoverySuggestionErrorKey", "NSLocalizedRecoverySuggestion"},
      {"NSLocalizedRecoveryOptionsErrorKey", "NSLocalizedRecoveryOptions"},
      {"NSRecoveryAttempterErrorKey", "NSRecoveryAttempter"},
      {"NSStringEncodingErrorKey", "NSStringEncodingErrorKey"},
      {"NSURLErrorKey", "NSURL"},
      {"NSFilePathErrorKey", "NSFilePath"},
  };
  for (int i = 0; i < 13; ++i) {
    std::string declaration = std::string(rows[i][0]) + " as String";
    // Shifted by one because entry 0 is the method that makes an error. Row 0 is thus compared
    // with shared method 1, and row 12 with method 13.
    EXPECT_EQ(d->sharedMethods[i + 1].declaration, declaration);
    xhost::String value = host().callShared<xhost::String>("NSErrorZVK", declaration);
    EXPECT_EQ(value.bytes(), rows[i][1]) << declaration;
  }
}

TEST_F(ErrorClass, TheSharedMethodMakesANewErrorEachCall) {
  xhost::Object first = SharedError("MyDomain", 42);
  xhost::Object second = SharedError("MyDomain", 42);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
  // Both wrappers are alive, so different addresses mean two separate NSErrors and not one that
  // was freed and its memory used again.
  EXPECT_NE(HandleOf(first), HandleOf(second));
  EXPECT_EQ(first.property<int64_t>("Code"), 42);
  EXPECT_EQ(Text(first, "Domain"), "MyDomain");
  // Without user info Foundation makes up this text from the domain and the code.
  EXPECT_EQ(Text(first, "LocalizedDescription"),
            "The operation couldn\u2019t be completed. (MyDomain error 42.)");
  EXPECT_EQ(Text(first, "Description"),
            "Error Domain=MyDomain Code=42 \"The operation couldn\u2019t be completed. (MyDomain "
            "error 42.)\"");
  // nullopt stands for a nil string, which is not the same as an empty text.
  EXPECT_EQ(Text(first, "LocalizedFailureReason"), std::nullopt);
  EXPECT_EQ(Text(first, "LocalizedRecoverySuggestion"), std::nullopt);
  EXPECT_FALSE(first.property<xhost::Object>("userInfo"));
  // Held once by its wrapper, after the autoreleased original is gone.
  EXPECT_EQ(CFGetRetainCount(HandleOf(first)), 2);  // the wrapper's and the test pool's
}

TEST_F(ErrorClass, TheConstructorTakesTheUserInfoAndItsTexts) {
  xhost::Object info = host().newObject("Dictionary");
  const char *setter = "Value(key As Variant, Assigns _value As Variant)";
  // The keys are the strings behind the constants, not the constants' names, because NSError looks
  // its texts up by those strings.
  info.call<void>(setter, xhost::newVariant(xhost::String("NSLocalizedFailureReason")),
                  xhost::newVariant(xhost::String("The disk is full.")));
  info.call<void>(setter, xhost::newVariant(xhost::String("NSLocalizedRecoverySuggestion")),
                  xhost::newVariant(xhost::String("Free some space.")));
  xhost::Object e = host().newObject("NSErrorZVK", kConstructor,
                                     xhost::String("NSPOSIXErrorDomain"), int64_t{28}, info);
  EXPECT_EQ(e.property<int64_t>("Code"), 28);
  // With a failure reason in the user info, Foundation puts that reason where the domain and code
  // would otherwise stand.
  EXPECT_EQ(Text(e, "LocalizedDescription"),
            "The operation couldn\u2019t be completed. The disk is full.");
  EXPECT_EQ(Text(e, "LocalizedFailureReason"), "The disk is full.");
  EXPECT_EQ(Text(e, "LocalizedRecoverySuggestion"), "Free some space.");
  xhost::Object back = e.property<xhost::Object>("userInfo");
  ASSERT_TRUE(back);
  EXPECT_EQ(back.className(), "Dictionary");
  EXPECT_EQ(back.property<int64_t>("KeyCount"), 2);
  // The wrapper's reference is the sole one: unlike the shared method, the constructor leaves none
  // behind in the autorelease pool.
  EXPECT_EQ(CFGetRetainCount(HandleOf(e)), 1);
}

TEST_F(ErrorClass, AnErrorFromCocoaHasOneWrapper) {
  id e = NewCocoaError("D", 1);
  xhost::Object first = Converted(e);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.className(), "NSErrorZVK");
  // Read before the second conversion, so that the check below measures just what that conversion
  // adds.
  int64_t references = first.refCount();
  xhost::Object again = Converted(e);
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(first.refCount(), references + 1);
  // One reference from NewCocoaError and one from the wrapper. Converting twice must not retain
  // the error twice.
  EXPECT_EQ(CFGetRetainCount(e), 2);
  objc_release(e);
}

// Adopting by Handle makes a second wrapper; the registry names the newer one, and destroying
// the older leaves that entry in place.
TEST_F(ErrorClass, AdoptingByHandleMakesTheNewerWrapperTheRegisteredOne) {
  // The count of e can be followed through the test: 1 when made, 2 with the older wrapper, 3 with
  // the newer, 2 once the older is gone, and 1 after the block has destroyed the newer.
  id e = NewCocoaError("D", 7);
  xhost::Object older = Converted(e);
  {
    xhost::Object newer =
        host().newObject("NSErrorZVK", kConstructorHandle, older.property<int64_t>("Handle"));
    EXPECT_EQ(HandleOf(newer), e);
    EXPECT_EQ(newer.property<int64_t>("Code"), 7);
    EXPECT_EQ(CFGetRetainCount(e), 3);
    // Assigning an empty Object destroys the older wrapper here, while the newer one is still
    // registered for the same error.
    older = xhost::Object();
    EXPECT_EQ(CFGetRetainCount(e), 2);
    // Getting newer back shows that the older wrapper's end did not remove the entry; otherwise
    // the conversion would have made a third wrapper.
    EXPECT_EQ(Converted(e).get(), newer.get());
  }
  EXPECT_EQ(CFGetRetainCount(e), 1);
  objc_release(e);
}

TEST_F(ErrorClass, TheConstructorsRefuseBadInputAndChangeNothing) {
  struct Row {
    const char *what;
    const char *exceptionClass;
    const char *message;
  };
  // Runs the call and expects a host exception with exactly the class and message of the row. A
  // call that raises nothing is reported as a failure, and the test goes on to the next one.
  auto refused = [](const Row &row, auto &&call) {
    try {
      call();
      ADD_FAILURE() << row.what << ": nothing raised";
    } catch (const xhost::HostException &raised) {
      EXPECT_EQ(raised.className(), row.exceptionClass) << row.what;
      EXPECT_EQ(raised.message(), row.message) << row.what;
    }
  };
  const Row twice = {"a second constructor", "UnsupportedOperationException",
                     "Constructor called too often. Object is already initialized."};
  xhost::Object e = host().newObject("NSErrorZVK", kConstructor, xhost::String("First"), int64_t{1},
                                     xhost::Object());
  id first = HandleOf(e);
  refused(twice, [&] {
    e.call<void>(kConstructor, xhost::String("Second"), int64_t{2}, xhost::Object());
  });
  // Even the handle the object already holds is refused, so the check for an initialised object
  // doesn't depend on the argument.
  refused(twice, [&] { e.call<void>(kConstructorHandle, e.property<int64_t>("Handle")); });
  EXPECT_EQ(HandleOf(e), first);
  EXPECT_EQ(e.property<int64_t>("Code"), 1);
  // Still 1, so neither refused call retained the error it was given or released the one in place.
  EXPECT_EQ(CFGetRetainCount(first), 1);

  // A live Cocoa object of the wrong class, which the constructor can ask for its class before it
  // refuses.
  id notAnError = Str("not an error");
  const Row handles[] = {
      {"a nil handle", "NilObjectException", "Handle is nil."},
      {"a string's handle", "UnsupportedOperationException", "Handle is not a NSError!"},
  };
  int64_t addresses[] = {0, reinterpret_cast<int64_t>(notAnError)};
  for (int i = 0; i < 2; ++i) {
    // Made without running a constructor, so the refusal comes from the handle and not from an
    // earlier initialisation.
    xhost::Object empty = host().newObject("NSErrorZVK");
    refused(handles[i], [&] { empty.call<void>(kConstructorHandle, addresses[i]); });
    EXPECT_EQ(HandleOf(empty), nil) << handles[i].what;
  }
}

// An object no constructor filled sends its getters to nil.
TEST_F(ErrorClass, AnEmptyObjectAnswersZeroAndNil) {
  xhost::Object e = host().newObject("NSErrorZVK");
  // In Objective-C a message to nil returns zero or nil, which gives 0 for the code and no text
  // for the strings.
  EXPECT_EQ(e.property<int64_t>("Code"), 0);
  for (const char *property : {"Domain", "LocalizedDescription", "LocalizedFailureReason",
                               "LocalizedRecoverySuggestion", "Description"})
    EXPECT_EQ(Text(e, property), std::nullopt) << property;
  EXPECT_FALSE(e.property<xhost::Object>("userInfo"));
}

}  // namespace
}  // namespace exceptiontest
