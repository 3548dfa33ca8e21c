// The converter services of NSDictionary(VariantZVK) serve another part of the family before
// any class of this library has run its Cocoa start-up: the conversions work, without the
// registry, so a Cocoa object converted twice gives two wrappers.
#include "host_to_cocoa_support.h"

namespace hosttococoa {
namespace {

class ServicesBeforeStart : public PluginTest {
 protected:
  // The other part's wrappers leave the shared registry when they die, which makes it exist;
  // this library stays unattached.
  void warmUp() override {
    wrapperpart::Load(host(), wrapperpart::StandardClasses());
    cocoa::send<CFMutableDictionaryRef>(Cls("NSException"), Sel("GetInstancesDictionaryZVK"));
  }
};

TEST_F(ServicesBeforeStart, ConversionsRunWithoutTheRegistry) {
  EXPECT_EQ(Show(ToCocoa(xhost::newVariantDouble(2.5))), "NSNumber d 2.5");
  id image = conversion::New("NSImage");
  xhost::Object first = conversion::Convert(image);
  xhost::Object second = conversion::Convert(image);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.className(), "NSImageZVK");
  EXPECT_NE(first.get(), second.get()) << "nothing is recorded before the start-up";
  EXPECT_EQ(ToCocoa(first), image);
  id array = CreateVariantArray(xhost::Array::objects({first, second}), true);
  EXPECT_EQ(Show(array), "NSArray (2) NSImage, NSImage");
}

}  // namespace
}  // namespace hosttococoa
