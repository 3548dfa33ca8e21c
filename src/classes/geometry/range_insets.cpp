// range_insets.cpp: NSRangeZVK and NSEdgeInsetsZVK.
//
// The range record keeps the full 64-bit location and length (a range made from a Cocoa value
// may exceed 32 bits); its properties show the low 32 bits and store 32-bit values widened with
// zeros. Equality and LocationInRange work on all 64 bits.
#include <cstddef>

#include "classes/geometry/geometry_classes.h"
#include "classes/geometry/value_class.h"

using namespace valueclass;

namespace {

NSRange &RangeOf(REALobject self) {
  return *RecordOf<NSRange>(self);
}

// The low halves added, modulo 2^32.
uint32_t getMaxRange(REALobject self, intptr_t) {
  const NSRange &r = RangeOf(self);
  return static_cast<uint32_t>(r.location) + static_cast<uint32_t>(r.length);
}

// location - start in unsigned 64-bit arithmetic: a location before the start wraps to a large
// difference, and a length of 0 holds nothing.
RBBoolean LocationInRange(REALobject self, uint32_t location) {
  const NSRange &r = RangeOf(self);
  return (uint64_t{location} - r.location) < r.length ? 1 : 0;
}

// Both 64-bit fields, in the library itself; nil is {0, 0}.
RBBoolean EqualRange(REALobject self, REALobject other) {
  const NSRange &r = RangeOf(self);
  NSRange o = RecordOrZero<NSRange>(other);
  return r.location == o.location && r.length == o.length ? 1 : 0;
}

// Union and Intersection: a new object holding the platform's full 64-bit answer (nil is
// {0, 0}); guarded, so a Cocoa exception gives nil.
template <NSRange (*Combine)(NSRange, NSRange)>
REALobject CombineRanges(REALobject self, REALobject other) {
  return GuardedCocoa<REALobject>([&]() -> REALobject {
    NSRange combined = Combine(RangeOf(self), RecordOrZero<NSRange>(other));
    return NewValueObject(kNSRangeClassName, combined);
  });
}

REALproperty rangeProperties[] = {
    PropertyRow("Handle", "Ptr", Function(&getStructPtr<NSRangeZVKDefinition>), nullptr),
    PropertyRow("Location", "UInt32", Function(&getUInt32Field), Function(&setUInt32Field),
                offsetof(NSRange, location)),
    PropertyRow("Length", "UInt32", Function(&getUInt32Field), Function(&setUInt32Field),
                offsetof(NSRange, length)),
    PropertyRow("MaxRange", "UInt32", Function(&getMaxRange), nullptr),
};

REALmethodDefinition rangeMethods[] = {
    MethodRow(Function(&ConstructorPtr<NSRange>), "Constructor(p as Ptr)"),
    MethodRow(Function(&ConstructorDummy), "Constructor"),
    MethodRow(Function(&ConstructorString<NSRange, NSRangeFromString>), "Constructor(s as string)"),
    MethodRow(Function(&ConstructorValues<NSRange, NSMakeRange, uint32_t, uint32_t>),
              "Constructor(Location as UInt32, Length as UInt32)"),
    MethodRow(Function(&LocationInRange), "LocationInRange(location as UInt32) as boolean"),
    MethodRow(Function(&EqualRange), "Equal(other as NSRangeZVK) as boolean"),
    MethodRow(Function(&StringOf<NSRange, NSStringFromRange>), "String as String"),
    MethodRow(Function(&CombineRanges<NSUnionRange>), "Union(other as NSRangeZVK) as NSRangeZVK"),
    MethodRow(Function(&CombineRanges<NSIntersectionRange>),
              "Intersection(other as NSRangeZVK) as NSRangeZVK"),
    MethodRow(Function(&StringOf<NSRange, NSStringFromRange>), "Operator_Convert as String"),
};

// NSEdgeInsetsZVK lists its properties Top, Left, Right, Bottom; the record and the constructor
// keep the platform's order top, left, bottom, right. Neither constructor runs the Cocoa
// start-up: nothing here calls Cocoa but the equality.
REALproperty insetsProperties[] = {
    PropertyRow("Handle", "Ptr", Function(&getStructPtr<NSEdgeInsetsZVKDefinition>), nullptr),
    PropertyRow("Top", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSEdgeInsets, top)),
    PropertyRow("Left", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSEdgeInsets, left)),
    PropertyRow("Right", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSEdgeInsets, right)),
    PropertyRow("Bottom", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSEdgeInsets, bottom)),
};

REALmethodDefinition insetsMethods[] = {
    MethodRow(Function(&ConstructorPtr<NSEdgeInsets>), "Constructor(p as Ptr)"),
    MethodRow(
        Function(
            &ConstructorValues<NSEdgeInsets, NSEdgeInsetsMake, double, double, double, double>),
        "Constructor(top as double, left as double, bottom as double, right as double)"),
    MethodRow(Function(&ConstructorNothing), "Constructor"),
    MethodRow(Function(&Equal<NSEdgeInsets, NSEdgeInsetsEqual>),
              "Equal(other as NSEdgeInsetsZVK) as boolean"),
};

}  // namespace

REALclassDefinition NSRangeZVKDefinition =
    ClassRow<NSRange>(kNSRangeClassName, rangeProperties, rangeMethods);
REALclassDefinition NSEdgeInsetsZVKDefinition =
    ClassRow<NSEdgeInsets>(kNSEdgeInsetsClassName, insetsProperties, insetsMethods);
