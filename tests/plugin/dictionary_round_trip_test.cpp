// Host Dictionaries to NSDictionary through +[NSDictionary ZVK_NewNSDictionary:] and back
// through ZVK_NSDictionaryRB:: every key and value comes back with the type and value the
// converters give it, objects outside the chain and registered wrappers as themselves; keys and
// values that convert to nothing, missing members, deep nesting, and a dictionary that holds
// itself on either side.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "host_to_cocoa_support.h"
#include "xhost/dates.h"
#include "xhost/folder_item.h"
#include "xhost/memory_block.h"

namespace hosttococoa {
namespace {

// Builds dictionaries on the host or the Cocoa side, runs them through the converters and compares
// what arrives, mostly as text. PairsOf and Describe call each other, so a whole tree of values
// becomes sorted lines that can be compared with literals. Text can't show whether two objects are
// the same one, so identity is checked on object pointers, and Cocoa results are also read
// directly with messages. Dictionaries that hold themselves must stay away from Describe, which
// would recurse without end, and are emptied by hand at the end of their tests.
constexpr const char *kSetter = "Value(key As Variant, Assigns _value As Variant)";
constexpr const char *kGetter = "Value(key As Variant) As Variant";
constexpr const char *kKeyGetter = "Key(index As Integer) As Variant";

xhost::Object NewDictionary() {
  return xhost::Host::get().newObject("Dictionary");
}
// The assigned value goes last, where the declaration puts its Assigns parameter. Either argument
// may be a nil Object, which stands for a nil Variant.
void Set(const xhost::Object &d, const xhost::Object &key, const xhost::Object &value) {
  d.call<void>(kSetter, key, value);
}
int64_t CountOf(const xhost::Object &d) {
  return d.property<int64_t>("KeyCount");
}
// The index counts from 0, so the last key is at CountOf(d) - 1.
xhost::Object KeyAt(const xhost::Object &d, int64_t index) {
  return d.call<xhost::Object>(kKeyGetter, index);
}
xhost::Object ValueOf(const xhost::Object &d, const xhost::Object &key) {
  return d.call<xhost::Object>(kGetter, key);
}
xhost::Object Text(const char *utf8) {
  return xhost::newVariant(xhost::String(utf8));
}

// A host value as its class and its text, a value object with its record, a Dictionary with its
// pairs, a MemoryBlock with its bytes.
std::string Describe(const xhost::Object &value);
// Looks each value up with the very key object that Key(index) returned, so nil keys and object
// keys are found as well as strings and numbers. Nested Dictionaries come back here through
// Describe.
std::vector<std::string> PairsOf(const xhost::Object &d) {
  std::vector<std::string> pairs;
  for (int64_t i = 0; i < CountOf(d); ++i) {
    xhost::Object key = KeyAt(d, i);
    pairs.push_back(Describe(key) + " => " + Describe(ValueOf(d, key)));
  }
  // Sorting makes the result independent of the order in which the host lists its keys. The
  // comparison is by byte: "Date" comes before "_VariantString", and that before "nil".
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}
// Puts a space before each number, so (1.5, -2) gives " 1.5 -2" and can follow a class name
// directly. %g keeps six significant digits: 1234567 would read 1.23457e+06, so test values must
// differ within those digits.
template <class... Fields>
std::string Numbers(Fields... fields) {
  std::string text;
  for (double field : {static_cast<double>(fields)...}) {
    char number[32];
    std::snprintf(number, sizeof number, " %g", field);
    text += number;
  }
  return text;
}
// Sorts out nil first, then arrays, then plain variants, and goes by class name for what is left.
// The formats are repeated literally in the expected strings of the tests, so a change here means
// changing those too.
std::string Describe(const xhost::Object &value) {
  if (!value) return "nil";
  int64_t type = xhost::variantType(value);
  if (type >= xhost::kVariantTypeArray) {
    xhost::Array array = xhost::Array::borrow(value.get());
    std::string text = std::string(xhost::elementTypeName(array.type())) + " array (";
    // Reading the elements as Objects lets one loop serve arrays of different element types. An
    // empty array gives "( )", while one empty string leaves two spaces before the closing
    // parenthesis, as the "strings" row expects.
    for (const xhost::Object &element : array.elements<xhost::Object>()) {
      text += ' ';
      text += Describe(element);
    }
    return text + " )";
  }
  // A Date has a variant type of its own but passes on to the class names below, where its parts
  // and its offset are written out.
  if (type != xhost::kVariantTypeObject && type != xhost::kVariantTypeDate)
    return value.className() + " " + xhost::variantText(value);
  std::string name = value.className();
  if (name == "MemoryBlock") return name + " \"" + xhost::memoryBlockBytes(value) + "\"";
  // The class name decides which struct DataOf reads, so the two must match. A size can be read as
  // a point because both are two coordinates of the same type: {3, 4} gives "NSSizeZVK 3 4".
  if (name == "NSPointZVK" || name == "NSSizeZVK") {
    NSPoint p = DataOf<NSPoint>(value);
    return name + Numbers(p.x, p.y);
  }
  if (name == "NSRectZVK") {
    NSRect r = DataOf<NSRect>(value);
    return name + Numbers(r.origin.x, r.origin.y, r.size.width, r.size.height);
  }
  if (name == "NSRangeZVK") {
    NSRange r = DataOf<NSRange>(value);
    return name + Numbers(r.location, r.length);
  }
  if (name == "Date") {
    // The offset is in hours and read as a double, since zones can be off by part of an hour.
    // Without it, two dates with the same clock time in different zones would look equal.
    return name + Numbers(value.property<int64_t>("Year"), value.property<int64_t>("Month"),
                          value.property<int64_t>("Day"), value.property<int64_t>("Hour"),
                          value.property<int64_t>("Minute"), value.property<int64_t>("Second"),
                          value.property<double>("GMTOffset"));
  }
  if (name == "FolderItem") return name + " " + value.property<xhost::String>("NativePath").bytes();
  if (name == "Dictionary") {
    // Recurses through PairsOf: a Dictionary with n = 1 reads "Dictionary { _VariantString n =>
    // _VariantInt64 1; }", an empty one "Dictionary { }". Nothing here stops at a Dictionary
    // already visited.
    std::string text = "Dictionary {";
    for (const std::string &pair : PairsOf(value)) {
      text += ' ';
      text += pair;
      text += ';';
    }
    return text + " }";
  }
  // Other classes give their name alone, so a test that cares which object came back has to
  // compare pointers as well.
  return name;
}

// Dates are read in a zone with daylight saving, so that an offset that is not the zone's
// standard one has to come back too.
class DictionaryRoundTrip : public conversion::ConversionTest {
 protected:
  // The zone is in place before the base class configures the host. Berlin is one hour ahead of
  // UTC in winter and two in summer, which gives the July and January rows different offsets.
  void configure(xhost::Config &config) override {
    setenv("TZ", "Europe/Berlin", 1);
    ConversionTest::configure(config);
  }
  // The zone stays set until the base class has finished its own teardown.
  void TearDown() override {
    ConversionTest::TearDown();
    unsetenv("TZ");
  }
};

// Puts all rows into one Dictionary and converts it once, so the pairs must also survive beside
// each other.
TEST_F(DictionaryRoundTrip, EveryKindOfKeyAndValueComesBack) {
  xhost::Object nested = NewDictionary();
  Set(nested, Text("n"), xhost::newVariantInteger(1));
  xhost::Object point = NewValueObject<NSPoint>("NSPointZVK", {1.5, -2});
  xhost::Object other = host().newObject("RuntimeException");
  xhost::Object size = NewValueObject<NSSize>("NSSizeZVK", {3, 4});
  xhost::Object rect = NewValueObject<NSRect>("NSRectZVK", {{1, 2}, {3, 4}});
  xhost::Object range = NewValueObject<NSRange>("NSRangeZVK", {5, 3});
  // Goes through the conversion so that the wrapper is one the plugin has registered; the check
  // after it makes sure that a wrapper class was really chosen.
  xhost::Object wrapper = conversion::Convert(conversion::New("NSImage"));
  ASSERT_EQ(wrapper.className(), "NSImageZVK");
  struct Pair {
    xhost::Object key;
    xhost::Object value;
    std::string expected;  // "key => value" as it comes back
  };
  // Shows where the type changes on the way. Int32 and UInt32 come back as Int64, while the
  // largest UInt64 doesn't fit there and stays UInt64. Currency counts ten-thousandths, so 125000
  // returns as the Double 12.5. The Latin-1 byte E9 returns as the UTF-8 bytes C3 A9. Typed arrays
  // return as Object arrays. The date-time 1673784000 is 12:00 UTC on 15 January 2023, hence 13:00
  // with offset 1. The date key is midnight UTC on 1 January 2001, the instant from which NSDate
  // counts, so its interval is 0.
  const std::vector<Pair> pairs = {
      {Text("text"), Text("h\xc3\xa9llo"), "_VariantString text => _VariantString h\xc3\xa9llo"},
      {Text("empty"), Text(""), "_VariantString empty => _VariantString "},
      {Text("latin1"), xhost::newVariant(xhost::String("\xe9", xhost::kEncodingISOLatin1)),
       "_VariantString latin1 => _VariantString \xc3\xa9"},
      {Text("int min"), xhost::newVariantInteger(std::numeric_limits<int64_t>::min()),
       "_VariantString int min => _VariantInt64 -9223372036854775808"},
      {Text("uint32 max"), xhost::newVariantUInt32(std::numeric_limits<uint32_t>::max()),
       "_VariantString uint32 max => _VariantInt64 4294967295"},
      {Text("uint64 max"), xhost::newVariantUInt64(std::numeric_limits<uint64_t>::max()),
       "_VariantString uint64 max => _VariantUInt64 18446744073709551615"},
      {Text("single"), xhost::newVariantSingle(0.25f),
       "_VariantString single => _VariantSingle 0.25"},
      {Text("double"), xhost::newVariantDouble(-0.1),
       "_VariantString double => _VariantDouble -0.1"},
      {Text("true"), xhost::newVariantBoolean(true), "_VariantString true => _VariantBoolean True"},
      {Text("nil"), xhost::Object(), "_VariantString nil => nil"},
      {Text("block"), xhost::newMemoryBlock("ab"), "_VariantString block => MemoryBlock \"ab\""},
      {Text("folder"), xhost::newFolderItem("/tmp"), "_VariantString folder => FolderItem /tmp"},
      {Text("nested"), nested,
       "_VariantString nested => Dictionary { _VariantString n => _VariantInt64 1; }"},
      {Text("point"), point, "_VariantString point => NSPointZVK 1.5 -2"},
      {Text("other"), other, "_VariantString other => RuntimeException"},
      {Text("int32"), xhost::newVariantInt32(-7), "_VariantString int32 => _VariantInt64 -7"},
      {Text("currency"), xhost::newVariantCurrency(125000),
       "_VariantString currency => _VariantDouble 12.5"},
      {Text("text kind"), xhost::newVariantText(xhost::String("t")),
       "_VariantString text kind => _VariantString t"},
      {Text("color"), xhost::newVariantColor(0x00FF0000u), "_VariantString color => NSColorZVK"},
      {Text("date"), xhost::newDate(2023, 7, 15, 14, 0, 0, 2.0),
       "_VariantString date => Date 2023 7 15 14 0 0 2"},
      {Text("date-time"), xhost::newDateTime(1673784000, "Europe/Berlin"),
       "_VariantString date-time => Date 2023 1 15 13 0 0 1"},
      {Text("integers"), xhost::Array::integers({1, -2}).object(),
       "_VariantString integers => Object array ( _VariantInt64 1 _VariantInt64 -2 )"},
      {Text("doubles"), xhost::Array::of<double>(xhost::ElementType::Double, {0.5}).object(),
       "_VariantString doubles => Object array ( _VariantDouble 0.5 )"},
      {Text("strings"), xhost::Array::strings({"a", ""}).object(),
       "_VariantString strings => Object array ( _VariantString a _VariantString  )"},
      {Text("booleans"), xhost::Array::of<bool>(xhost::ElementType::Boolean, {true}).object(),
       "_VariantString booleans => Object array ( _VariantBoolean True )"},
      {Text("objects"), xhost::Array::objects({Text("x"), other, nested}).object(),
       "_VariantString objects => Object array ( _VariantString x RuntimeException Dictionary { "
       "_VariantString n => _VariantInt64 1; } )"},
      {Text("size"), size, "_VariantString size => NSSizeZVK 3 4"},
      {Text("rect"), rect, "_VariantString rect => NSRectZVK 1 2 3 4"},
      {Text("range"), range, "_VariantString range => NSRangeZVK 5 3"},
      {xhost::newVariantInt32(3), Text("int32 key"), "_VariantInt64 3 => _VariantString int32 key"},
      {xhost::newVariantUInt64(std::numeric_limits<uint64_t>::max()), Text("uint64 key"),
       "_VariantUInt64 18446744073709551615 => _VariantString uint64 key"},
      {xhost::newVariantSingle(0.5f), Text("single key"),
       "_VariantSingle 0.5 => _VariantString single key"},
      {xhost::newDate(2001, 1, 1, 1, 0, 0, 1.0), Text("date key"),
       "Date 2001 1 1 1 0 0 1 => _VariantString date key"},
      {Text("wrapper"), wrapper, "_VariantString wrapper => NSImageZVK"},
      {xhost::newVariantInteger(7), Text("seven"), "_VariantInt64 7 => _VariantString seven"},
      {xhost::newVariantDouble(2.5), Text("d"), "_VariantDouble 2.5 => _VariantString d"},
      {xhost::newVariantBoolean(false), Text("b"), "_VariantBoolean False => _VariantString b"},
      {other, Text("object key"), "RuntimeException => _VariantString object key"},
  };
  // Keys must differ on the Cocoa side too, where NSNumbers compare by value: an Integer key 0
  // would meet the Boolean key False there, and a Double key 0.5 the Single key.
  xhost::Object d = NewDictionary();
  std::vector<std::string> expected;
  for (const Pair &pair : pairs) {
    Set(d, pair.key, pair.value);
    expected.push_back(pair.expected);
  }
  // Same ordering as in PairsOf, so the two vectors can be compared element by element.
  std::sort(expected.begin(), expected.end());

  id cocoaDictionary = NewNSDictionary(d);
  // A Dictionary with entries gives the mutable class; the empty case has a test of its own below.
  ASSERT_TRUE(IsKind(cocoaDictionary, "NSMutableDictionary")) << Show(cocoaDictionary);
  xhost::Object back = NSDictionaryRB(cocoaDictionary);
  ASSERT_TRUE(back);
  EXPECT_EQ(PairsOf(back), expected);

  // Objects outside the chain and registered wrappers come back as the very same objects.
  EXPECT_EQ(ValueOf(back, Text("other")).get(), other.get());
  EXPECT_EQ(ValueOf(back, Text("wrapper")).get(), wrapper.get());
  EXPECT_EQ(Describe(ValueOf(back, other)), "_VariantString object key")
      << "the object key is the same object";
  // Value objects and MemoryBlocks come back as new objects.
  EXPECT_NE(ValueOf(back, Text("point")).get(), point.get());
}

// A key or value that converts to nothing (an empty MemoryBlock) is NSNull in Cocoa, and nil
// again in the host; a pair whose key the host gives as nil is left out.
TEST_F(DictionaryRoundTrip, KeysAndValuesConvertingToNothingAreNSNull) {
  xhost::Object d = NewDictionary();
  // Of the three pairs set here this is the one that disappears, which is why the count below is
  // 2.
  Set(d, xhost::Object(), Text("dropped"));
  // The key is a real object on the host side, so its pair is kept, but it turns into NSNull and
  // comes back as a nil key instead of a MemoryBlock.
  Set(d, xhost::newMemoryBlock(""), Text("under null"));
  Set(d, Text("nil value"), xhost::Object());
  id cocoaDictionary = NewNSDictionary(d);
  // NSNull has a single instance, so comparing pointers is enough to recognise it.
  id null = cocoa::send<id>(Cls("NSNull"), Sel("null"));
  EXPECT_EQ(cocoa::send<NSUInteger>(cocoaDictionary, Sel("count")), 2u);
  EXPECT_EQ(Show(cocoa::send<id>(cocoaDictionary, Sel("objectForKey:"), null)),
            "NSString \"under null\"");
  EXPECT_EQ(cocoa::send<id>(cocoaDictionary, Sel("objectForKey:"), conversion::Str("nil value")),
            null);
  // The order is the sorted one: "_" comes before "n" in ASCII.
  EXPECT_EQ(PairsOf(NSDictionaryRB(cocoaDictionary)),
            (std::vector<std::string>{"_VariantString nil value => nil",
                                      "nil => _VariantString under null"}));
}

// A host whose Dictionary gives no keys by declaration: every entry is left out. The value is
// still asked for under the nil key, which such a host answers with KeyNotFoundException,
// pending when the plugin function returns.
class DictionaryWithoutKeys : public DictionaryRoundTrip {
 protected:
  void configure(xhost::Config &config) override {
    // The entry is the class name, a dot and the text of kKeyGetter. KeyAt and PairsOf depend on
    // that method, so tests of this fixture have to look at the Cocoa side instead.
    config.withheldMethods = {"Dictionary.Key(index As Integer) As Variant"};
  }
};

TEST_F(DictionaryWithoutKeys, EveryEntryIsLeftOut) {
  xhost::Object d = NewDictionary();
  Set(d, Text("a"), xhost::newVariantInteger(1));
  // Declared outside the try block because the dictionary is examined after the exception has been
  // caught.
  id cocoaDictionary = nil;
  std::string raised;
  try {
    // The exception stays pending while the conversion runs on. The scope gathers it, and
    // raisePending throws it once NewNSDictionary has returned and its result is stored.
    xhost::detail::CallScope scope;
    cocoaDictionary = NewNSDictionary(d);
    scope.raisePending();
  } catch (const xhost::HostException &e) {
    raised = e.className();
  }
  EXPECT_EQ(raised, "KeyNotFoundException");
  // The result is mutable although nothing was copied into it, unlike the result for a host
  // Dictionary that is empty from the start.
  ASSERT_TRUE(IsKind(cocoaDictionary, "NSMutableDictionary"));
  EXPECT_EQ(cocoa::send<NSUInteger>(cocoaDictionary, Sel("count")), 0u);
}

// Keeps empty and nil apart in both directions: an empty dictionary gives an empty one, nil gives
// nil.
TEST_F(DictionaryRoundTrip, AnEmptyDictionaryIsTheEmptyImmutableNSDictionary) {
  id empty = NewNSDictionary(NewDictionary());
  ASSERT_TRUE(IsKind(empty, "NSDictionary"));
  // NSMutableDictionary is a subclass of NSDictionary, so the check before this one would hold for
  // either class; this one tells them apart.
  EXPECT_FALSE(IsKind(empty, "NSMutableDictionary"));
  EXPECT_EQ(cocoa::send<NSUInteger>(empty, Sel("count")), 0u);
  xhost::Object back = NSDictionaryRB(empty);
  ASSERT_TRUE(back) << "an empty NSDictionary gives an empty Dictionary, not nil";
  EXPECT_EQ(CountOf(back), 0);
  EXPECT_EQ(NewNSDictionary(xhost::Object()), nil);
  EXPECT_FALSE(NSDictionaryRB(nil));
}

// A host Dictionary that holds itself becomes an NSMutableDictionary that holds itself, and the
// cycle survives the way back.
TEST_F(DictionaryRoundTrip, AHostDictionaryHoldingItselfKeepsItsCycleBothWays) {
  xhost::Object d = NewDictionary();
  Set(d, Text("a"), xhost::newVariantInteger(1));
  Set(d, Text("self"), d);
  id cocoaDictionary = NewNSDictionary(d);
  // Comparing pointers shows that the entry is the outer dictionary itself and not a second
  // conversion of d.
  EXPECT_EQ(cocoa::send<id>(cocoaDictionary, Sel("objectForKey:"), conversion::Str("self")),
            cocoaDictionary);
  xhost::Object back = NSDictionaryRB(cocoaDictionary);
  EXPECT_EQ(ValueOf(back, Text("self")).get(), back.get());
  EXPECT_EQ(xhost::variantText(ValueOf(back, Text("a"))), "1");
  // Reference counting can't free an object that holds itself. There are three such dictionaries
  // by now, d, back and the Cocoa one, and each has to let go of itself.
  d.call<void>("RemoveAll()");
  back.call<void>("RemoveAll()");
  cocoa::send<void>(cocoaDictionary, Sel("removeObjectForKey:"), conversion::Str("self"));
}

// A Cocoa dictionary that holds itself, directly or through another one, becomes a host
// Dictionary that holds itself; the cycle is rebuilt, not followed. Each side breaks its cycle
// at the end, as its owner would.
TEST_F(DictionaryRoundTrip, ACocoaDictionaryHoldingItselfBecomesAHostDictionaryHoldingItself) {
  // The standard callbacks make the dictionary retain its keys and values, so an entry pointing
  // back to its own dictionary is a real ownership cycle. A capacity of 0 sets no limit.
  CFMutableDictionaryRef outer = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFMutableDictionaryRef inner = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // After these three calls outer has three references, from its creation, from itself and from
  // inner; inner has two, from its creation and from outer.
  CFDictionarySetValue(outer, conversion::Str("self"), outer);
  CFDictionarySetValue(outer, conversion::Str("inner"), inner);
  CFDictionarySetValue(inner, conversion::Str("outer"), outer);

  // CFMutableDictionaryRef is toll-free bridged to NSMutableDictionary, so a cast is all the
  // converter needs.
  xhost::Object host = NSDictionaryRB(reinterpret_cast<id>(outer));
  ASSERT_TRUE(host);
  ASSERT_EQ(CountOf(host), 2);
  EXPECT_EQ(ValueOf(host, Text("self")).get(), host.get());
  xhost::Object hostInner = ValueOf(host, Text("inner"));
  ASSERT_EQ(hostInner.className(), "Dictionary");
  // The way back through inner must lead to the same host object, or the cycle would have been
  // unrolled by one level.
  EXPECT_EQ(ValueOf(hostInner, Text("outer")).get(), host.get());

  // Drops host's references to itself and to hostInner, which lives on through the local variable.
  host.call<void>("RemoveAll()");
  hostInner.call<void>("RemoveAll()");
  // Leaves outer with the references from its creation and from inner. The next call takes away
  // the latter, so CFRelease(outer) can free it, and that in turn gives up its reference to inner.
  CFDictionaryRemoveValue(outer, conversion::Str("self"));
  CFDictionaryRemoveValue(inner, conversion::Str("outer"));
  CFRelease(outer);
  CFRelease(inner);
}

// A Dictionary 1,000 levels deep converts level by level, both ways.
TEST_F(DictionaryRoundTrip, ADictionaryAThousandLevelsDeepConvertsBothWays) {
  constexpr int kDepth = 1000;
  xhost::Object top = NewDictionary();
  xhost::Object level = top;
  // top is level 1 and the loop adds 999 more, so the integer 1000 ends up in the thousandth
  // Dictionary.
  for (int i = 1; i < kDepth; ++i) {
    xhost::Object next = NewDictionary();
    Set(level, Text("next"), next);
    level = next;
  }
  Set(level, Text("bottom"), xhost::newVariantInteger(kDepth));
  // From here on the deepest Dictionary is held just by the one above it.
  level.reset();
  xhost::Object back = NSDictionaryRB(NewNSDictionary(top));
  int depth = 1;
  // Walks down in a loop and takes whatever single key a level has. A level with another count or
  // key type ends the walk early, and the depth check below then fails.
  for (xhost::Object d = back; CountOf(d) == 1 && KeyAt(d, 0).className() == "_VariantString";
       ++depth) {
    xhost::Object next = ValueOf(d, KeyAt(d, 0));
    if (next.className() != "Dictionary") {
      EXPECT_EQ(xhost::variantText(next), "1000");
      // Leaving by break skips the increment, so depth stays at the number of the Dictionary that
      // holds the integer: 1000.
      break;
    }
    d = next;
  }
  EXPECT_EQ(depth, kDepth);
}

// RaiseException carries its user info into the Cocoa exception, and the host exception made for
// that Cocoa exception gives it back through UserInfo.
TEST_F(DictionaryRoundTrip, AnExceptionsUserInfoTravelsBothWays) {
  xhost::Object info = NewDictionary();
  Set(info, Text("code"), xhost::newVariantInteger(42));
  Set(info, Text("what"), Text("disk full"));
  id raised = nil;
  try {
    host().callShared<void>("NSExceptionZVK",
                            "RaiseException(name as string, reason as string, userInfo as "
                            "dictionary)",
                            xhost::String("NSGenericException"), xhost::String("why"), info);
  } catch (const objc_thrown_exception &thrown) {
    // The runtime lets go of the exception when the catch block ends. The extra retain, balanced
    // by the autorelease, keeps it usable for the checks that follow.
    raised = objc_autorelease(objc_retain(thrown.exception));
  }
  ASSERT_NE(raised, nil);
  id userInfo = cocoa::send<id>(raised, Sel("userInfo"));
  // "q" is the Objective-C type code of a 64-bit integer, so the code arrives as an integer and
  // not as a double.
  EXPECT_EQ(Show(cocoa::send<id>(userInfo, Sel("objectForKey:"), conversion::Str("code"))),
            "NSNumber q 42");
  // The method returns a reference that belongs to the caller; adopt takes it over without adding
  // another.
  xhost::Object exception = xhost::Object::adopt(
      cocoa::send<REALobject>(Cls("NSException"), Sel("NewNSExceptionZVK:"), raised));
  ASSERT_TRUE(exception);
  EXPECT_EQ(PairsOf(exception.property<xhost::Object>("UserInfo")),
            (std::vector<std::string>{"_VariantString code => _VariantInt64 42",
                                      "_VariantString what => _VariantString disk full"}));
}

}  // namespace
}  // namespace hosttococoa
