// The host class "Dictionary": the members the plugin finds by declaration and calls with the
// dictionary first, the members host code calls, how keys match, the errors, and the references
// the Dictionary holds on its keys and values.
#include <string>
#include <vector>

#include "host_fixture.h"
#include "xhost/arrays.h"
#include "xhost/calls.h"
#include "xhost/variant.h"

namespace hosttest {
namespace {

using DictionaryTest = HostTest;

// Wraps the string in a Variant, since the Dictionary's members take their keys and values as
// Variant objects.
xhost::Object text(const char *s) {
  return xhost::newVariant(xhost::String(s));
}

// Setter and getter are both called Value; the Assigns parameter and the missing return type tell
// them apart, so the full declaration is needed to find the right one.
constexpr const char *kSetter = "Value(key As Variant, Assigns _value As Variant)";
constexpr const char *kGetter = "Value(key As Variant) As Variant";
constexpr const char *kKeyGetter = "Key(index As Integer) As Variant";

TEST_F(DictionaryTest, ThePluginsMembersByDeclarationStoreAndAnswerHeldVariants) {
  xhost::Object d = xhost::Object::adopt(api.REALnewInstance("Dictionary"));
  ASSERT_TRUE(d);
  using Setter = void (*)(REALobject, REALobject, REALobject);
  using Getter = REALobject (*)(REALobject, REALobject);
  using KeyGetter = REALobject (*)(REALobject, RBInteger);
  // Each cast has to match its declaration, with the dictionary as an added first argument. The
  // getters return a REALobject that the caller then owns.
  auto set = reinterpret_cast<Setter>(api.REALLoadObjectMethod(d.get(), kSetter));
  auto get = reinterpret_cast<Getter>(api.REALLoadObjectMethod(d.get(), kGetter));
  auto key = reinterpret_cast<KeyGetter>(api.REALLoadObjectMethod(d.get(), kKeyGetter));
  ASSERT_TRUE(set && get && key);
  EXPECT_NE(reinterpret_cast<void *>(set), reinterpret_cast<void *>(get))
      << "the setter and the getter share a name but are two members";

  xhost::Object k = text("Name");
  xhost::Object v = xhost::newVariantInteger(42);
  set(d.get(), k.get(), v.get());
  set(d.get(), xhost::newVariantDouble(1.5).get(), nullptr);
  // One reference is k's own and the other the Dictionary's. The 1.5 key was a temporary, so from
  // here on the Dictionary alone keeps it alive.
  EXPECT_EQ(k.refCount(), 2) << "the Dictionary holds its key";
  EXPECT_EQ(v.refCount(), 2) << "and its value";

  // Starts at -1 so that a read which wrote nothing couldn't pass for a count.
  RBInteger count = -1;
  ASSERT_TRUE(api.REALGetPropValueInteger(d.get(), "KeyCount", &count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(api.REALGetPropValueInteger(d.get(), "Count", &count));
  EXPECT_EQ(count, 2);

  // adopt takes over the reference the call returned without adding another; wrapping it any other
  // way would upset the counts checked below.
  xhost::Object firstKey = xhost::Object::adopt(key(d.get(), 0));
  EXPECT_EQ(firstKey.get(), k.get()) << "keys come back in the order they were added";
  xhost::Object value = xhost::Object::adopt(get(d.get(), text("NAME").get()));
  EXPECT_EQ(value.get(), v.get()) << "text keys match without regard to case";
  // The three are v, the Dictionary's entry and value.
  EXPECT_EQ(v.refCount(), 3) << "the getter hands the caller a reference";
  xhost::Object secondKey = xhost::Object::adopt(key(d.get(), 1));
  EXPECT_EQ(xhost::variantText(secondKey), "1.5");
  // Null here means a stored nil, since a key that isn't there raises KeyNotFoundException
  // instead.
  EXPECT_EQ(get(d.get(), secondKey.get()), nullptr) << "a nil value is stored as nil";

  // Both counts drop from 3 to 2, as the Dictionary gives up its one reference to each.
  d.reset();
  EXPECT_EQ(k.refCount(), 2) << "the dead Dictionary released its keys (firstKey holds one)";
  EXPECT_EQ(v.refCount(), 2) << "and its values (one reference is still the test's getter's)";
}

TEST_F(DictionaryTest, KeysMatchWithinTheirKindOnly) {
  xhost::Object d = host().newObject("Dictionary");
  struct Case {
    const char *what;
    xhost::Object stored, asked;
    bool matches;
  };
  xhost::Object someObject = host().newObject("RuntimeException");
  // Integers match across width and sign type, Double matches Single and Currency, and String
  // matches Text. Crossing those groups fails even for equal values, as Int64 1 and Double 1 do.
  // Text ignores case letter by letter, so ß isn't expanded to SS. Objects match by identity:
  // another one of the same class is a different key. Currency is given in ten-thousandths, so
  // 5000 is 0.5.
  Case cases[] = {
      {"Int64 1 / UInt32 1", xhost::newVariantInteger(1), xhost::newVariantUInt32(1), true},
      {"Int64 1 / Double 1", xhost::newVariantInteger(1), xhost::newVariantDouble(1), false},
      {"Double 0.5 / Single 0.5", xhost::newVariantDouble(0.5), xhost::newVariantSingle(0.5f),
       true},
      {"Int64 1 / String \"1\"", xhost::newVariantInteger(1), text("1"), false},
      {"String \"Straße\" / \"STRASSE\"", text("Straße"), text("STRASSE"), false},
      {"String \"abc\" / \"ABC\"", text("abc"), text("ABC"), true},
      {"Boolean true / Int64 1", xhost::newVariantBoolean(true), xhost::newVariantInteger(1),
       false},
      {"an object / itself", someObject, someObject, true},
      {"an object / another", someObject, host().newObject("RuntimeException"), false},
      {"nil / nil", xhost::Object(), xhost::Object(), true},
      {"nil / String \"\"", xhost::Object(), text(""), false},
      {"Text \"ab\" / String \"AB\"", xhost::newVariantText(xhost::String("ab")), text("AB"), true},
      {"Int32 -1 / Int64 -1", xhost::newVariantInt32(-1), xhost::newVariantInteger(-1), true},
      {"Currency 0.5 / Double 0.5", xhost::newVariantCurrency(5000), xhost::newVariantDouble(0.5),
       true},
      {"Color &h00FF0000 / itself", xhost::newVariantColor(0xFF0000u),
       xhost::newVariantColor(0xFF0000u), true},
      {"Color &h00000001 / Int64 1", xhost::newVariantColor(1), xhost::newVariantInteger(1), false},
      {"Ptr 1 / Int64 1", xhost::newVariantPtr(reinterpret_cast<const void *>(uintptr_t{1})),
       xhost::newVariantInteger(1), false},
  };
  for (const Case &c : cases) {
    // Emptied before each case, or a key stored by an earlier row could answer for this one.
    d.call("RemoveAll()");
    d.call(kSetter, c.stored, xhost::newVariantInteger(7));
    EXPECT_EQ(d.call<RBBoolean>("HasKey(key As Variant) As Boolean", c.asked) != 0, c.matches)
        << c.what;
  }
}

TEST_F(DictionaryTest, AMissingKeyOrIndexRaisesAndChangesNothing) {
  xhost::Object d = host().newObject("Dictionary");
  // The single entry fixes the numbers below: index 0 is valid, and index 1 is the first one out
  // of bounds.
  d.call(kSetter, text("a"), text("first"));
  try {
    d.call<xhost::Object>(kGetter, text("b"));
    ADD_FAILURE() << "Value of a missing key raised nothing";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "KeyNotFoundException");
    EXPECT_EQ(e.message(), "the Dictionary has no key b");
  }
  try {
    d.call<xhost::Object>(kKeyGetter, int64_t{1});
    ADD_FAILURE() << "Key of a missing index raised nothing";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "OutOfBoundsException");
    EXPECT_EQ(e.message(), "Dictionary.Key: index 1 is out of bounds (the Dictionary has 1 entry)");
  }
  EXPECT_THROW(d.call("Remove(key As Variant)", text("b")), xhost::HostException);
  // Still 1, so neither the failed read nor the failed removal added or dropped an entry.
  EXPECT_EQ(d.property<int64_t>("KeyCount"), 1);
  // Lookup is the way to ask for a key that may be missing: it answers the default where Value
  // would raise.
  EXPECT_EQ(xhost::variantText(
                d.call<xhost::Object>("Lookup(key As Variant, defaultValue As Variant) As Variant",
                                      text("b"), text("fallback"))),
            "fallback");
}

// Many pairs, found by hash: after removals in the middle and appends after them, every key
// still finds its own value and the order of the pairs is kept.
TEST_F(DictionaryTest, ManyPairsStayFoundAcrossRemovalsAndAppends) {
  xhost::Object d = host().newObject("Dictionary");
  // Odd numbers become integer keys and even ones strings, so both kinds share one Dictionary and
  // are hashed side by side.
  auto keyOf = [](int i) {
    return i % 2 ? xhost::newVariantInteger(i)
                 : xhost::newVariant(xhost::String(std::to_string(i)));
  };
  constexpr int kPairs = 600;
  for (int i = 0; i < kPairs; ++i) d.call(kSetter, keyOf(i), xhost::newVariantInteger(i * 10));
  // Takes out 0, 3, 6 and so on up to 597, 200 of the 600 pairs, leaving gaps through the whole
  // order.
  for (int i = 0; i < kPairs; i += 3) d.call("Remove(key As Variant)", keyOf(i));
  d.call(kSetter, keyOf(0), xhost::newVariantInteger(-1));
  for (int i = 0; i < kPairs; ++i) {
    // Multiples of 3 are gone except 0, which was stored again after the removals.
    bool present = i == 0 || i % 3 != 0;
    ASSERT_EQ(d.call<RBBoolean>("HasKey(key As Variant) As Boolean", keyOf(i)) != 0, present) << i;
    // Key 0 is left out of the value check because it now holds -1, not 0 times 10.
    if (present && i) {
      ASSERT_EQ(xhost::variantText(d.call<xhost::Object>(kGetter, keyOf(i))),
                std::to_string(i * 10));
    }
  }
  int64_t count = d.property<int64_t>("KeyCount");
  // 600 less 200 removed plus the one put back is 401.
  EXPECT_EQ(count, kPairs - kPairs / 3 + 1);
  // The string key "0" used to be first; with it removed and appended again, the integer 1 moves
  // to the front.
  EXPECT_EQ(xhost::variantText(d.call<xhost::Object>(kKeyGetter, int64_t{0})), "1");
  EXPECT_EQ(xhost::variantText(d.call<xhost::Object>(kKeyGetter, count - 1)), "0")
      << "the key stored again after its removal is the last pair";
}

TEST_F(DictionaryTest, ReplacingRemovingAndListingKeepTheOrderAndTheReferences) {
  xhost::Object d = host().newObject("Dictionary");
  xhost::Object first = text("one"), replaced = text("uno");
  d.call(kSetter, xhost::newVariantInteger(1), first);
  d.call(kSetter, xhost::newVariantInteger(2), text("two"));
  d.call(kSetter, xhost::newVariantInteger(3), text("three"));
  // An unsigned 1 equals the Int64 1 already stored, so this replaces that entry's value where it
  // stands and doesn't append a fourth pair.
  d.call(kSetter, xhost::newVariantUInt64(1), replaced);
  // Down to the test's own reference, so the Dictionary let go of the old value at the replacement
  // and not at its own end.
  EXPECT_EQ(first.refCount(), 1) << "the replaced value was released";
  d.call("Remove(key As Variant)", xhost::newVariantInteger(2));
  std::vector<std::string> keys, values;
  xhost::Array keyArray = d.call<xhost::Array>("Keys() As Variant()");
  xhost::Array valueArray = d.call<xhost::Array>("Values() As Variant()");
  for (const xhost::Object &k : keyArray.elements<xhost::Object>())
    keys.push_back(xhost::variantText(k));
  for (const xhost::Object &v : valueArray.elements<xhost::Object>())
    values.push_back(xhost::variantText(v));
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(values, (std::vector<std::string>{"uno", "three"}));
  // The text "1" would look the same for both integer types, so the type is checked: it is still
  // Int64, though the replacing call passed a UInt64 key.
  EXPECT_EQ(xhost::variantType(d.call<xhost::Object>(kKeyGetter, int64_t{0})),
            xhost::kVariantTypeInt64)
      << "the key first stored stays when its value is replaced";
}

TEST_F(DictionaryTest, ADictionaryKeptAliveKeepsItsEntriesInTheBalance) {
  xhost::Object d = host().newObject("Dictionary");
  d.call(kSetter, text("k"), xhost::newVariantInteger(1));
  // The key and value were temporaries and survive only through the Dictionary, yet the balance
  // doesn't report them while d holds it.
  EXPECT_TRUE(host().balance().clean())
      << "entries of a held Dictionary count as held: " << host().balance().text();
  // After the lock and reset the raw reference is the sole one left, and no Object owns it. The
  // Dictionary is then reported with what it keeps alive: the integer value, the string Variant
  // used as key and the string inside that.
  REALobject raw = d.get();
  api.REALLockObject(raw);
  d.reset();
  EXPECT_EQ(host().balance().text(), "1 Dictionary, 1 _VariantInt64, 1 _VariantString, 1 string");
  // Gives back that last reference, so the Dictionary dies and releases its entries with it.
  api.REALUnlockObject(raw);
}

}  // namespace
}  // namespace hosttest
