// Host Variants to Cocoa objects through +[NSDictionary ZVK_GetVariantAsNSObject:]: the type
// codes, the unsigned refinement, the readers and the properties a thinner host falls back to,
// and the host objects behind code 9 (MemoryBlocks, value objects, wrappers, everything else).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "host_to_cocoa_support.h"
#include "xhost/memory_block.h"

namespace hosttococoa {
namespace {

struct ScalarCase {
  const char *what;
  xhost::Object (*make)();
  const char *expected;  // Show of the result on a full host
  const char *bare;      // Show of the result on a host without readers and typed properties
};

const ScalarCase kScalars[] = {
    {"Integer -5", [] { return xhost::newVariantInteger(-5); }, "NSNumber q -5", "NSNumber q 0"},
    {"Integer min", [] { return xhost::newVariantInteger(std::numeric_limits<int64_t>::min()); },
     "NSNumber q -9223372036854775808", "NSNumber q 0"},
    {"UInt32 max", [] { return xhost::newVariantUInt32(std::numeric_limits<uint32_t>::max()); },
     "NSNumber q 4294967295", "NSNumber q 0"},
    {"UInt64 max", [] { return xhost::newVariantUInt64(std::numeric_limits<uint64_t>::max()); },
     "NSNumber Q 18446744073709551615", "NSNumber q 0"},
    {"Single 1.5", [] { return xhost::newVariantSingle(1.5f); }, "NSNumber f 1.5", "NSNumber f 0"},
    {"Double 0.1", [] { return xhost::newVariantDouble(0.1); }, "NSNumber d 0.1", "NSNumber d 0"},
    {"Boolean true", [] { return xhost::newVariantBoolean(true); }, "NSNumber c 1", "NSNumber c 0"},
    {"Boolean false", [] { return xhost::newVariantBoolean(false); }, "NSNumber c 0",
     "NSNumber c 0"},
    {"String", [] { return xhost::newVariant(xhost::String("h\xc3\xa9llo")); },
     "NSString \"h\xc3\xa9llo\"", "NSString \"\""},
    {"String in Latin-1",
     [] { return xhost::newVariant(xhost::String("\xe9t\xe9", xhost::kEncodingISOLatin1)); },
     "NSString \"\xc3\xa9t\xc3\xa9\"", "NSString \"\""},
    {"empty String", [] { return xhost::newVariant(xhost::String()); }, "NSString \"\"",
     "NSString \"\""},
};

void ExpectScalars(bool bare) {
  for (const ScalarCase &c : kScalars) {
    xhost::Object variant = c.make();
    EXPECT_EQ(Show(ToCocoa(variant)), bare ? c.bare : c.expected) << c.what;
  }
}

class VariantsToCocoa : public conversion::ConversionTest {};

TEST_F(VariantsToCocoa, ScalarsBecomeNumbersOfTheirCTypeAndStringsNSStrings) {
  ExpectScalars(false);
  EXPECT_EQ(ToCocoa(nullptr), nil);
}

// The unsigned classes are told apart from the signed ones by class, not by code: the largest
// UInt32 is no -1, and an Integer -1 stays -1.
TEST_F(VariantsToCocoa, TheUnsignedRefinementGoesByClass) {
  id u32 = ToCocoa(xhost::newVariantUInt32(std::numeric_limits<uint32_t>::max()));
  EXPECT_EQ(cocoa::send<unsigned long long>(u32, Sel("unsignedLongLongValue")), 4294967295ull);
  id minusOne = ToCocoa(xhost::newVariantInteger(-1));
  EXPECT_EQ(cocoa::send<long long>(minusOne, Sel("longLongValue")), -1);
  EXPECT_STREQ(cocoa::send<const char *>(minusOne, Sel("objCType")), "q");
}

// Without VarType the "Type" property decides; without the reader entries the properties of
// the readers ("StringValue", "DoubleValue", ...) are read instead: the results are the same.
class ThinHost : public VariantsToCocoa {
 protected:
  void configure(xhost::Config &config) override {
    config.withheldGlobalMethods = {"VarType"};
    config.withheldEntries = {"VariantToString",  "VariantToDouble", "VariantToSingle",
                              "VariantToBoolean", "VariantToInt32",  "VariantToInt64",
                              "VariantToUInt32",  "VariantToUInt64"};
  }
};

TEST_F(ThinHost, TheTypePropertyAndTheReadersPropertiesGiveTheSameResults) {
  ExpectScalars(false);
}

// With neither reader entries nor typed property getters every value reads as zero, and every
// string as the empty string, not nil.
class BareHost : public ThinHost {
 protected:
  void configure(xhost::Config &config) override {
    ThinHost::configure(config);
    for (const char *getter :
         {"REALGetPropValueString", "REALGetPropValueDouble", "REALGetPropValueSingle",
          "REALGetPropValueBool", "REALGetPropValueInt", "REALGetPropValueInt64",
          "REALGetPropValueUInt32", "REALGetPropValueUInt64"})
      config.withheldEntries.insert(getter);
  }
};

TEST_F(BareHost, ReadersWithheldWithTheirPropertiesGiveZeroValues) {
  ExpectScalars(true);
}

// Without VarType and without a readable "Type" every Variant has code 0, which converts to
// nothing.
class HostWithoutTypes : public ThinHost {
 protected:
  void configure(xhost::Config &config) override {
    ThinHost::configure(config);
    config.withheldEntries.insert("REALGetPropValueInteger");
  }
};

TEST_F(HostWithoutTypes, EveryVariantGivesNil) {
  for (const ScalarCase &c : kScalars) EXPECT_EQ(ToCocoa(c.make()), nil) << c.what;
}

// A crafted class of another part stands for Variants of any code on a host without VarType
// and without reader entries: it answers its code through "Type" and its value through the
// readers' properties "UInt32Value" and "PtrValue".
struct Coded {
  int64_t code;
  uint64_t payload;
};
Coded &CodedOf(REALobject o) {
  return *reinterpret_cast<Coded *>(reinterpret_cast<unsigned char *>(o) + 48);
}
int64_t CodeGetter(REALobject self, intptr_t) {
  return CodedOf(self).code;
}
uint32_t UInt32Getter(REALobject self, intptr_t) {
  return static_cast<uint32_t>(CodedOf(self).payload);
}
void *PtrGetter(REALobject self, intptr_t) {
  return reinterpret_cast<void *>(CodedOf(self).payload);
}
REALproperty ReadOnly(const char *name, const char *type, void *getter) {
  REALproperty p{};
  p.name = name;
  p.type = type;
  p.flags = 6;
  p.getter = getter;
  return p;
}
void CodedValuePartMain(REALresolver resolver) {
  reinterpret_cast<RegisterPluginVersionFn>(resolver("RegisterPluginVersion"))(13);
  static REALproperty properties[] = {
      ReadOnly("Type", "Integer", reinterpret_cast<void *>(&CodeGetter)),
      ReadOnly("UInt32Value", "UInt32", reinterpret_cast<void *>(&UInt32Getter)),
      ReadOnly("PtrValue", "Ptr", reinterpret_cast<void *>(&PtrGetter)),
  };
  static REALclassDefinition d = [] {
    REALclassDefinition c{};
    c.version = 15;
    c.name = "CodedValue";
    c.dataSize = sizeof(Coded);
    c.properties = properties;
    c.propertyCount = std::size(properties);
    return c;
  }();
  reinterpret_cast<void (*)(REALclassDefinition *)>(resolver("PluginRegisterClass"))(&d);
}

class CodedValues : public ThinHost {
 protected:
  void warmUp() override {
    ThinHost::warmUp();
    host().loadStatic("coded values", &CodedValuePartMain);
  }
};

TEST_F(CodedValues, EveryCodeOutsideTheTableGivesNil) {
  // The table's codes, and the unsigned codes a host may give itself.
  const std::vector<int64_t> supported = {2,    3,    4,    5,    6,    7,    8,    9,   11,   16,
                                          18,   19,   20,   21,   23,   26,   37,   38,  4098, 4099,
                                          4100, 4101, 4103, 4104, 4105, 4107, 4134, 102, 103};
  std::vector<int64_t> codes = {-1, int64_t{1} << 40};
  for (int64_t code = 0; code <= 4200; ++code)
    if (std::find(supported.begin(), supported.end(), code) == supported.end())
      codes.push_back(code);
  xhost::Object value = host().newObject("CodedValue");
  int unexpected = 0;
  for (int64_t code : codes) {
    CodedOf(value.get()).code = code;
    if (id converted = ToCocoa(value)) {
      ADD_FAILURE() << "code " << code << " gave " << Show(converted);
      if (++unexpected == 5) break;
    }
  }
  CodedOf(value.get()).code = 8;
  EXPECT_EQ(Show(ToCocoa(value)), "NSString \"\"") << "a code of the table is still read";
}

// The colour's top byte is the host's transparency: 0 is opaque.
TEST_F(CodedValues, ColorsBecomeGenericRGBColors) {
  struct Case {
    uint32_t color;
    double red, green, blue, alpha;
  };
  const Case cases[] = {
      {0x00FF0000u, 1, 0, 0, 1},
      {0xFF000000u, 0, 0, 0, 0},
      {0x80000000u, 0, 0, 0, 1.0 - 128 / 255.0},
      {0x00336699u, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1},
  };
  id generic = cocoa::send<id>(Cls("NSColorSpace"), Sel("genericRGBColorSpace"));
  xhost::Object value = host().newObject("CodedValue");
  for (const Case &c : cases) {
    CodedOf(value.get()) = {16, c.color};
    id color = ToCocoa(value);
    ASSERT_TRUE(IsKind(color, "NSColor")) << std::hex << c.color << ": " << Show(color);
    EXPECT_EQ(cocoa::send<id>(color, Sel("colorSpace")), generic);
    const double got[] = {cocoa::send<double>(color, Sel("redComponent")),
                          cocoa::send<double>(color, Sel("greenComponent")),
                          cocoa::send<double>(color, Sel("blueComponent")),
                          cocoa::send<double>(color, Sel("alphaComponent"))};
    const double expected[] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; ++i)
      EXPECT_DOUBLE_EQ(got[i], expected[i]) << std::hex << c.color << " component " << i;
  }
}

// A pointer Variant's object comes back retained once more and autoreleased; nil stays nil.
TEST_F(CodedValues, APointerIsTheObjectItPointsAt) {
  id object = conversion::New("NSImage");
  xhost::Object value = host().newObject("CodedValue");
  CodedOf(value.get()) = {26, 0};
  EXPECT_EQ(ToCocoa(value), nil);
  CodedOf(value.get()) = {26, reinterpret_cast<uint64_t>(object)};
  CFIndex retains = CFGetRetainCount(object);
  void *pool = objc_autoreleasePoolPush();
  EXPECT_EQ(ToCocoa(value), object);
  EXPECT_EQ(CFGetRetainCount(object), retains + 1);
  objc_autoreleasePoolPop(pool);
  EXPECT_EQ(CFGetRetainCount(object), retains);
}

// ---------------------------------------------------------------------------------------------
// Objects (code 9).

TEST_F(VariantsToCocoa, AMemoryBlockBecomesACopyOfItsBytesAndAnEmptyOneNil) {
  xhost::Object block = xhost::newMemoryBlock("abc");
  id data = ToCocoa(block);
  EXPECT_EQ(Show(data), "NSData 616263");
  auto bytesOf = reinterpret_cast<void *(*)(REALobject)>(xhost::Host::resolve("memoryBlockGetPtr"));
  static_cast<char *>(bytesOf(block.get()))[0] = 'z';
  EXPECT_EQ(Show(data), "NSData 616263") << "the bytes were copied, not shared";
  EXPECT_EQ(ToCocoa(xhost::newMemoryBlock("")), nil);
}

TEST_F(VariantsToCocoa, ValueObjectsBecomeNSValuesOfTheirRecords) {
  xhost::Object point = NewValueObject<NSPoint>("NSPointZVK", {1, 2});
  xhost::Object size = NewValueObject<NSSize>("NSSizeZVK", {3, 4});
  xhost::Object rect = NewValueObject<NSRect>("NSRectZVK", {{1, 2}, {3, 4}});
  xhost::Object range = NewValueObject<NSRange>("NSRangeZVK", {5, 3});
  EXPECT_EQ(Show(ToCocoa(point)), "NSValue {CGPoint=dd} NSPoint: {1, 2}");
  EXPECT_EQ(Show(ToCocoa(size)), "NSValue {CGSize=dd} NSSize: {3, 4}");
  EXPECT_EQ(Show(ToCocoa(rect)),
            "NSValue {CGRect={CGPoint=dd}{CGSize=dd}} NSRect: {{1, 2}, {3, 4}}");
  EXPECT_EQ(Show(ToCocoa(range)), "NSValue {_NSRange=QQ} NSRange: {5, 3}");
}

// A wrapper of one of the family's classes gives back the very object it wraps, without a
// retain of its own; a wrapper subclass is matched through its superclass.
TEST_F(VariantsToCocoa, AWrapperGivesBackItsHandleUnretained) {
  id image = conversion::New("NSImage");
  CFIndex retains = CFGetRetainCount(image);
  for (const char *hostClass : {"NSImageZVK", "NSTextFieldZVK", "CFObjectZVK"}) {
    xhost::Object wrapper = host().newObject(hostClass);
    DataOf<id>(wrapper) = objc_retain(image);
    EXPECT_EQ(ToCocoa(wrapper), image) << hostClass;
    EXPECT_EQ(CFGetRetainCount(image), retains + 1) << hostClass;
  }
  EXPECT_EQ(CFGetRetainCount(image), retains);
}

// Host objects outside the chain (this library's NSEdgeInsetsZVK and NSExceptionZVK among them)
// travel inside a ZVKREALobjectWrapper that holds them until it dies.
TEST_F(VariantsToCocoa, OtherHostObjectsTravelInAnObjectWrapper) {
  for (const char *hostClass : {"NSEdgeInsetsZVK", "NSExceptionZVK", "RuntimeException"}) {
    xhost::Object object = host().newObject(hostClass);
    int64_t references = object.refCount();
    void *pool = objc_autoreleasePoolPush();
    id wrapper = ToCocoa(object);
    ASSERT_TRUE(IsKind(wrapper, "ZVKREALobjectWrapper")) << hostClass << ": " << Show(wrapper);
    EXPECT_EQ(cocoa::send<REALobject>(wrapper, Sel("get")), object.get()) << hostClass;
    EXPECT_EQ(object.refCount(), references + 1) << hostClass;
    objc_autoreleasePoolPop(pool);
    EXPECT_EQ(object.refCount(), references) << hostClass;
  }
}

// With the debug log on, the object chain names the group that matched: a cached wrapper class
// by its label and then with the handle, the object wrapper by its class.
class TracedObjects : public VariantsToCocoa {
 protected:
  void configure(xhost::Config &config) override {
    setenv("ZVKDEBUG", "1", 1);
    VariantsToCocoa::configure(config);
  }
  void TearDown() override {
    unsetenv("ZVKDEBUG");
    VariantsToCocoa::TearDown();
  }
};

TEST_F(TracedObjects, TheChainTracesTheGroupThatMatched) {
  id image = conversion::New("NSImage");
  xhost::Object wrapper = host().newObject("NSImageZVK");
  DataOf<id>(wrapper) = objc_retain(image);
  clearLog();
  ToCocoa(wrapper);
  char withHandle[64];
  std::snprintf(withHandle, sizeof withHandle, "ZVK Debug: NSImage %p", static_cast<void *>(image));
  std::vector<std::string> lines = logLines();
  auto at = std::find(lines.begin(), lines.end(), "ZVK Debug: NSImage");
  ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
  ASSERT_NE(at + 1, lines.end());
  EXPECT_EQ(*(at + 1), withHandle);
  clearLog();
  ToCocoa(host().newObject("RuntimeException"));
  EXPECT_TRUE(logged("ZVK Debug: ZVKREALobjectWrapperClass 0x"))
      << ::testing::PrintToString(logLines());
}

// A class of the cached group registered after its test first ran (while it was missing) is
// never matched by that group: its objects end in the object wrapper.
class LateClasses : public VariantsToCocoa {};

TEST_F(LateClasses, AClassRegisteredAfterItsFirstTestIsNotMatched) {
  xhost::Object other = host().newObject("RuntimeException");
  EXPECT_TRUE(IsKind(ToCocoa(other), "ZVKREALobjectWrapper"));  // every cached test has run
  wrapperpart::Pending() = {{"NSMenuZVK"}};
  host().loadStatic("late part", &wrapperpart::PartMain);
  xhost::Object menu = host().newObject("NSMenuZVK");
  id cocoaMenu = conversion::New("NSMenu");
  DataOf<id>(menu) = objc_retain(cocoaMenu);
  EXPECT_TRUE(IsKind(ToCocoa(menu), "ZVKREALobjectWrapper"));
}

}  // namespace
}  // namespace hosttococoa
