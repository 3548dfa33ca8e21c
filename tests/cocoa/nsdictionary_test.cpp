// Foundation dictionaries: keys found by value, keys copied on the way in, the platform's
// reasons for nil keys and values, the concrete class of each way of making one, the CF
// functions on Foundation dictionaries, and the description.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa/geometry.h"
#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using NSDictionaryTest = CocoaTest;

id mutable_dictionary() {
  return cocoa::send<id>(cls("NSMutableDictionary"), sel("dictionary"));
}
// Takes the key first and the value second, while the message wants them the other way round. The
// swap happens here, so the calls in the tests read as key, then value.
void put(id d, id key, id value) {
  cocoa::send<void>(d, sel("setObject:forKey:"), value, key);
}
// Answers nil for a key that is not there, which the tests use to check for a missing entry.
id get(id d, id key) {
  return cocoa::send<id>(d, sel("objectForKey:"), key);
}
NSUInteger count(id d) {
  return cocoa::send<NSUInteger>(d, sel("count"));
}
id number_int(int v) {
  return cocoa::send<id>(cls("NSNumber"), sel("numberWithInt:"), v);
}
id number_double(double v) {
  return cocoa::send<id>(cls("NSNumber"), sel("numberWithDouble:"), v);
}
id date(double interval) {
  return cocoa::send<id>(cls("NSDate"), sel("dateWithTimeIntervalSinceReferenceDate:"), interval);
}
// The length comes from strlen, so the data ends before the terminating zero, and bytes with a
// zero inside them would be cut short.
id data(const char *bytes) {
  return cocoa::send<id>(cls("NSData"), sel("dataWithBytes:length:"),
                         static_cast<const void *>(bytes), strlen(bytes));
}
// Only x varies, so two calls with the same x give separate objects holding equal rectangles.
id rect_value(double x) {
  return cocoa::send<id>(cls("NSValue"), sel("valueWithRect:"), NSMakeRect(x, 2, 3, 4));
}
// Unlike the helper that takes C strings, this one takes ready objects, so elements of different
// kinds can be mixed. The vector needs to last just through the message.
id array_of(std::vector<id> items, const char *cls_name = "NSArray") {
  return cocoa::send<id>(cls(cls_name), sel("arrayWithObjects:count:"),
                         static_cast<const id *>(items.data()), items.size());
}
std::string description(id obj) {
  return utf8(cocoa::send<id>(obj, sel("description")));
}
// Turning the C string into a std::string makes EXPECT_EQ compare the text; two char pointers
// would be compared by address.
std::string class_of(id obj) {
  return object_getClassName(obj);
}

// Two distinct objects that are equal by value: a value stored under the first is found by the
// second, setting under the second replaces the value and keeps the first key, and removing by
// the second empties the dictionary.
TEST_F(NSDictionaryTest, KeysAreFoundByEqualObjects) {
  struct Row {
    const char *kind;
    // A function and not an object, because each row needs two separate objects of the same value
    // and calls it twice.
    std::function<id()> make;
  } rows[] = {
      {"ASCII string", [] { return str("key"); }},
      {"empty string", [] { return str(""); }},
      {"non-ASCII string",
       [] {
         // The literal is split because a hex escape takes in each hex digit that follows. Joined
         // up, the e would become part of \x9f and the string would not be the intended one.
         return str(
             "Gr\xc3\xbc\xc3\x9f"
             "e \xf0\x9f\x98\x80");
       }},
      {"integer", [] { return number_int(42); }},
      {"double", [] { return number_double(0.5); }},
      {"date", [] { return date(123456.25); }},
      {"data", [] { return data("bytes"); }},
      {"rect value", [] { return rect_value(1); }},
      {"array",
       [] {
         return array_of({str("a"), number_int(1)});
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    id first = row.make();
    id second = row.make();
    // These are conditions for the rest of the row. With one shared object the lookups would prove
    // nothing about equality by value, and with unequal hashes the second key could not be relied
    // on to find the entry.
    ASSERT_NE(first, second);
    ASSERT_EQ(cocoa::send<NSUInteger>(first, sel("hash")),
              cocoa::send<NSUInteger>(second, sel("hash")));
    id d = mutable_dictionary();
    id one = str("one"), two = str("two");
    put(d, first, one);
    EXPECT_EQ(get(d, second), one);
    // The count stays at 1 after this, so the second key replaced the value and did not add an
    // entry. Asking with the first key then gives the new value.
    put(d, second, two);
    EXPECT_EQ(count(d), 1u);
    EXPECT_EQ(get(d, first), two);
    id kept = cocoa::send<id>(cocoa::send<id>(d, sel("allKeys")), sel("objectAtIndex:"), 0UL);
    EXPECT_TRUE(cocoa::send<BOOL>(kept, sel("isEqual:"), first));
    cocoa::send<void>(d, sel("removeObjectForKey:"), second);
    EXPECT_EQ(count(d), 0u);
  }
  // Numbers are equal across their types, so @1 and @1.0 are one key.
  id d = mutable_dictionary();
  // The stored key 1 is found through 1.0 but not through 1.5, so a double is not cut down to an
  // integer when the keys are compared.
  put(d, number_int(1), str("int"));
  EXPECT_EQ(utf8(get(d, number_double(1.0))), "int");
  EXPECT_EQ(get(d, number_double(1.5)), nil);
}

// A key goes in as its copy: a mutable key changed later does not change the entry, and a key
// that cannot be copied raises before anything changes.
TEST_F(NSDictionaryTest, KeysAreCopied) {
  id d = mutable_dictionary();
  // The key has one element, so its immutable copy is a __NSSingleObjectArrayI, a different object
  // from the one passed in.
  id key = array_of({str("a")}, "NSMutableArray");
  put(d, key, str("value"));
  id kept = cocoa::send<id>(cocoa::send<id>(d, sel("allKeys")), sel("objectAtIndex:"), 0UL);
  EXPECT_NE(kept, key);
  EXPECT_EQ(class_of(kept), "__NSSingleObjectArrayI");
  // The test's array is now a, b, while the stored key is still a alone. The changed array
  // therefore finds nothing, and a new array holding just a finds the value.
  cocoa::send<void>(key, sel("addObject:"), str("b"));
  EXPECT_EQ(get(d, key), nil);
  EXPECT_EQ(utf8(get(d, array_of({str("a")}))), "value");

  // Immutable keys are their own copies.
  id text = str("text");
  put(d, text, str("v"));
  // One reference is from making the string and the other is the dictionary's. A key that was
  // really copied would have left this count at 1.
  EXPECT_EQ(cocoa::send<NSUInteger>(text, sel("retainCount")), 2u);

  id plain = objc_autorelease(cocoa::send<id>(cls("NSObject"), sel("new")));
  id e = raised_by([&] { put(d, plain, str("v")); });
  ASSERT_NE(e, nil);
  EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
  // Looks for a part of the reason and does not compare the whole, because the full text of an
  // unrecognized selector also carries the object's address.
  EXPECT_NE(reason_of(e).find("-[NSObject copyWithZone:]: unrecognized selector"),
            std::string::npos)
      << reason_of(e);
  // The two entries are the array key and the text key, so the failed put has added nothing.
  EXPECT_EQ(count(d), 2u);
}

TEST_F(NSDictionaryTest, NilKeysAndValuesRaiseWithThePlatformsReasons) {
  // The rows that change a dictionary all use this one. Each must raise before it stores anything,
  // which the count of 0 after the loop confirms.
  id d = mutable_dictionary();
  id k = str("k"), v = str("v");
  // With both values good and the nil key at index 1, the reason must say keys[1].
  const id objects[] = {v, v};
  const id keys[] = {k, nil};
  // Used with a count of 1, so the nil in keys[1] is not reached and the reason must name
  // objects[0].
  const id objectsNilFirst[] = {nil};
  struct Row {
    const char *what;
    std::function<void()> body;
    const char *reason;
  } rows[] = {
      {"nil object", [&] { put(d, k, nil); },
       "*** -[__NSDictionaryM setObject:forKey:]: object cannot be nil (key: k)"},
      {"nil key", [&] { put(d, nil, v); },
       "*** -[__NSDictionaryM setObject:forKey:]: key cannot be nil"},
      {"both nil", [&] { put(d, nil, nil); },
       "*** -[__NSDictionaryM setObject:forKey:]: key cannot be nil"},
      {"subscript nil key",
       [&] { cocoa::send<void>(d, sel("setObject:forKeyedSubscript:"), v, nil); },
       "*** -[__NSDictionaryM setObject:forKeyedSubscript:]: key cannot be nil"},
      {"remove nil key", [&] { cocoa::send<void>(d, sel("removeObjectForKey:"), nil); },
       "*** -[__NSDictionaryM removeObjectForKey:]: key cannot be nil"},
      {"literal nil key",
       [&] {
         cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithObjects:forKeys:count:"),
                         static_cast<const id *>(objects), static_cast<const id *>(keys), 2UL);
       },
       "*** -[__NSPlaceholderDictionary initWithObjects:forKeys:count:]: attempt to insert nil "
       "key from keys[1]"},
      {"literal nil object",
       [&] {
         cocoa::send<id>(cls("NSMutableDictionary"), sel("dictionaryWithObjects:forKeys:count:"),
                         static_cast<const id *>(objectsNilFirst), static_cast<const id *>(keys),
                         1UL);
       },
       "*** -[__NSPlaceholderDictionary initWithObjects:forKeys:count:]: attempt to insert nil "
       "object from objects[0]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    id e = raised_by(row.body);
    ASSERT_NE(e, nil);
    EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
    EXPECT_EQ(reason_of(e), row.reason);
  }
  EXPECT_EQ(count(d), 0u);
  // A CF dictionary sent the same message names its own class.
  CFMutableDictionaryRef cfd = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // The dictionary comes from a CF create function, so the test owns it and releases it after
  // reading the reason.
  id e = raised_by([&] { put(ns(cfd), k, nil); });
  EXPECT_EQ(reason_of(e),
            "*** -[__NSCFDictionary setObject:forKey:]: object cannot be nil (key: k)");
  CFRelease(cfd);
}

TEST_F(NSDictionaryTest, ConcreteClassByWayOfMaking) {
  id k1 = str("a"), k2 = str("b"), v = str("v");
  const id keys[] = {k1, k2};
  const id values[] = {v, v};
  // Uses the first n of the two pairs, so n may be 0, 1 or 2. The keys differ, which keeps the
  // count equal to n; that both values are one object makes no difference.
  auto literal = [&](const char *c, NSUInteger n) {
    return cocoa::send<id>(cls(c), sel("dictionaryWithObjects:forKeys:count:"),
                           static_cast<const id *>(values), static_cast<const id *>(keys), n);
  };
  id empty = cocoa::send<id>(cls("NSDictionary"), sel("dictionary"));
  id made = objc_autorelease(
      cocoa::send<id>(cocoa::send<id>(cls("NSMutableDictionary"), sel("alloc")), sel("init")));
  struct Row {
    id dictionary;
    const char *concrete;
    NSUInteger count;
  } rows[] = {
      {empty, "__NSDictionary0", 0},
      {literal("NSDictionary", 0), "__NSDictionary0", 0},
      {literal("NSDictionary", 1), "__NSSingleEntryDictionaryI", 1},
      {literal("NSDictionary", 2), "__NSDictionaryI", 2},
      {cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithObject:forKey:"), v, k1),
       "__NSSingleEntryDictionaryI", 1},
      {literal("NSMutableDictionary", 2), "__NSDictionaryM", 2},
      {mutable_dictionary(), "__NSDictionaryM", 0},
      {cocoa::send<id>(cls("NSMutableDictionary"), sel("dictionaryWithCapacity:"), 100UL),
       "__NSDictionaryM", 0},
      {made, "__NSDictionaryM", 0},
      {objc_autorelease(cocoa::send<id>(literal("NSMutableDictionary", 2), sel("copy"))),
       "__NSDictionaryI", 2},
      {objc_autorelease(cocoa::send<id>(literal("NSDictionary", 1), sel("mutableCopy"))),
       "__NSDictionaryM", 1},
      {cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithDictionary:"),
                       literal("NSMutableDictionary", 2)),
       "__NSDictionaryI", 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.concrete);
    EXPECT_EQ(class_of(row.dictionary), row.concrete);
    EXPECT_EQ(count(row.dictionary), row.count);
  }
  EXPECT_EQ(literal("NSDictionary", 0), empty);  // the one empty dictionary
  id frozen = literal("NSDictionary", 2);
  // copy answers the same object with one more reference, and the release on the next line gives
  // that one back. The dictionary stays usable below through the reference it had before.
  EXPECT_EQ(cocoa::send<id>(frozen, sel("copy")), frozen);
  objc_release(frozen);
  // put sends its message by name whatever the class is, so a change to an immutable dictionary
  // compiles and fails when it runs.
  id e = raised_by([&] { put(frozen, k1, v); });
  EXPECT_NE(reason_of(e).find("-[__NSDictionaryI setObject:forKey:]: unrecognized selector"),
            std::string::npos);
}

// Keys, values and the two enumerators walk the same entries; removal drops the entry's
// references at once.
TEST_F(NSDictionaryTest, EntriesKeysValuesAndRemoval) {
  id d = mutable_dictionary();
  std::vector<id> values;
  for (int i = 0; i < 50; ++i) {
    // The values are kept as pointers and compared as pointers later, which works because a
    // dictionary retains its values and copies only its keys.
    values.push_back(number_double(i + 0.5));
    put(d, number_int(i), values.back());
  }
  id keys = cocoa::send<id>(d, sel("allKeys"));
  id all = cocoa::send<id>(d, sel("allValues"));
  ASSERT_EQ(cocoa::send<NSUInteger>(keys, sel("count")), 50u);
  // Both enumerators must follow the order of allKeys and allValues: position i has to name the
  // same entry in all four. Nothing changes the dictionary until the walk is over.
  id ke = cocoa::send<id>(d, sel("keyEnumerator"));
  id ve = cocoa::send<id>(d, sel("objectEnumerator"));
  for (NSUInteger i = 0; i < 50; ++i) {
    id k = cocoa::send<id>(keys, sel("objectAtIndex:"), i);
    id v = cocoa::send<id>(all, sel("objectAtIndex:"), i);
    EXPECT_EQ(get(d, k), v);
    EXPECT_EQ(cocoa::send<id>(d, sel("objectForKeyedSubscript:"), k), v);
    EXPECT_EQ(cocoa::send<id>(ke, sel("nextObject")), k);
    EXPECT_EQ(cocoa::send<id>(ve, sel("nextObject")), v);
  }
  EXPECT_EQ(cocoa::send<id>(ke, sel("nextObject")), nil);

  id value = values[7];
  // The count is read first and just the difference is checked, because the array from allValues
  // holds the value as well. The key for the removal is a new number equal to 7.
  NSUInteger held = cocoa::send<NSUInteger>(value, sel("retainCount"));
  cocoa::send<void>(d, sel("removeObjectForKey:"), number_int(7));
  EXPECT_EQ(cocoa::send<NSUInteger>(value, sel("retainCount")), held - 1);
  cocoa::send<void>(d, sel("removeObjectForKey:"), number_int(7));  // gone: nothing happens
  cocoa::send<void>(d, sel("setObject:forKeyedSubscript:"), nil, number_int(8));  // removes
  // Fifty entries less keys 7 and 8. The second removal of 7 took nothing away, and setting nil
  // through the subscript removed 8 where setObject:forKey: would have raised.
  EXPECT_EQ(count(d), 48u);
  cocoa::send<void>(d, sel("addEntriesFromDictionary:"),
                    cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithObject:forKey:"),
                                    str("back"), number_int(7)));
  EXPECT_EQ(utf8(get(d, number_int(7))), "back");
  cocoa::send<void>(d, sel("removeAllObjects"));
  EXPECT_EQ(count(d), 0u);
}

// Foundation dictionaries and CF dictionaries are one kind of object: the CF functions read a
// Foundation dictionary by value, and a CF dictionary answers the Foundation methods.
TEST_F(NSDictionaryTest, CFFunctionsAndFoundationMethodsMeet) {
  id d = mutable_dictionary();
  put(d, str("k"), str("v"));
  // The pointer is only cast and nothing is converted, so the CF function works on the Foundation
  // object itself.
  EXPECT_EQ(CFDictionaryGetCount(reinterpret_cast<CFDictionaryRef>(d)), 1);
  EXPECT_EQ(utf8(ns(CFDictionaryGetValue(reinterpret_cast<CFDictionaryRef>(d), str("k")))), "v");
  EXPECT_EQ(CFGetTypeID(d), CFDictionaryGetTypeID());

  CFMutableDictionaryRef cfd = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // One entry goes in through the Foundation message and one through the CF function. A count of 2
  // shows that both reach the same entries.
  put(ns(cfd), str("a"), number_int(1));
  CFDictionarySetValue(cfd, str("b"), number_int(2));
  EXPECT_EQ(count(ns(cfd)), 2u);
  id copy = cocoa::send<id>(ns(cfd), sel("copy"));
  EXPECT_EQ(class_of(copy), "__NSDictionaryI");
  EXPECT_TRUE(cocoa::send<BOOL>(ns(cfd), sel("isEqual:"), copy));
  objc_release(copy);
  CFRelease(cfd);
}

TEST_F(NSDictionaryTest, EqualityByEntriesAndHashByCount) {
  id a = mutable_dictionary();
  put(a, str("x"), number_int(1));
  put(a, str("y"), str("two"));
  id b = cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithDictionary:"), a);
  EXPECT_TRUE(cocoa::send<BOOL>(a, sel("isEqual:"), b));
  EXPECT_TRUE(cocoa::send<BOOL>(b, sel("isEqualToDictionary:"), a));
  // The hash is the number of entries, here 2. Changing the value of y leaves the hash as it was
  // but ends the equality, so equal hashes alone do not make dictionaries equal.
  EXPECT_EQ(cocoa::send<NSUInteger>(a, sel("hash")), 2u);
  put(a, str("y"), str("three"));
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqual:"), b));
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqual:"), str("x")));
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqual:"), nil));
  // A dictionary is a key like any other value: by its entries.
  id outer = mutable_dictionary();
  put(outer, b, str("found"));
  // This puts a back to the entries that b has, and b is the key of outer. The lookup then
  // succeeds although a is mutable and b is not.
  put(a, str("y"), str("two"));
  EXPECT_EQ(utf8(get(outer, a)), "found");
}

TEST_F(NSDictionaryTest, DescriptionSortsStringKeysAndQuotesAsThePlatform) {
  id inner = mutable_dictionary();
  put(inner, str("n"), number_int(1));
  id d = mutable_dictionary();
  // The keys go in as zeta, alpha, mid key, so the sorted output cannot be mistaken for the order
  // of insertion.
  put(d, str("zeta"), str("two words"));
  put(d, str("alpha"), inner);
  put(d, str("mid key"), array_of({str("x"), str("y\"z")}));
  // Each level is indented by four more spaces. Dictionary entries end in a semicolon, while array
  // elements are parted by commas with none after the last. A plain word such as x stays bare; a
  // text with a space or a quote is put in quotes, and the inner quote gets a backslash.
  EXPECT_EQ(description(d),
            "{\n"
            "    alpha = {\n"
            "        n = 1;\n"
            "    };\n"
            "    \"mid key\" = (\n"
            "        x,\n"
            "        \"y\\\"z\"\n"
            "    );\n"
            "    zeta = \"two words\";\n"
            "}");
  EXPECT_EQ(description(cocoa::send<id>(cls("NSDictionary"), sel("dictionary"))), "{\n}");
}

}  // namespace
