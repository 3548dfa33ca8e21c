// rect.cpp: NSRectZVK, the rectangle record for host code, with the platform's rectangle
// arithmetic.
//
// Only "Constructor(s as string)" and "String" run guarded: the arithmetic, Equal and IsEmpty
// call platform functions that raise nothing. Methods that answer a rectangle make a new object
// each time and leave this one as it was.
#include <cstddef>

#include "classes/geometry/geometry_classes.h"
#include "classes/geometry/value_class.h"

using namespace valueclass;

namespace {

NSRect &RectOf(REALobject self) {
  return *RecordOf<NSRect>(self);
}

REALobject NewRect(const NSRect &rect) {
  return NewValueObject(kNSRectClassName, rect);
}

// Origin and Size: each read gives a new object holding a copy; assigning copies the given
// object's record in (nil gives zeros) and leaves the other half alone.
REALobject getOrigin(REALobject self, intptr_t) {
  return NewValueObject(kNSPointClassName, RectOf(self).origin);
}
void setOrigin(REALobject self, intptr_t, REALobject point) {
  RectOf(self).origin = RecordOrZero<NSPoint>(point);
}
REALobject getSize(REALobject self, intptr_t) {
  return NewValueObject(kNSSizeClassName, RectOf(self).size);
}
void setSize(REALobject self, intptr_t, REALobject size) {
  RectOf(self).size = RecordOrZero<NSSize>(size);
}

// The edges, from the raw fields in 64-bit floating point: a negative width or height enters
// unchanged, so MaxX may lie left of MinX.
double getMaxX(REALobject self, intptr_t) {
  const NSRect &r = RectOf(self);
  return r.origin.x + r.size.width;
}
double getMaxY(REALobject self, intptr_t) {
  const NSRect &r = RectOf(self);
  return r.origin.y + r.size.height;
}
double getMinX(REALobject self, intptr_t) {
  return RectOf(self).origin.x;
}
double getMinY(REALobject self, intptr_t) {
  return RectOf(self).origin.y;
}
double getMidX(REALobject self, intptr_t) {
  const NSRect &r = RectOf(self);
  return r.origin.x + r.size.width * 0.5;
}
double getMidY(REALobject self, intptr_t) {
  const NSRect &r = RectOf(self);
  return r.origin.y + r.size.height * 0.5;
}
RBBoolean getIsEmpty(REALobject self, intptr_t) {
  return NSIsEmptyRect(RectOf(self)) ? 1 : 0;
}

REALobject Integral(REALobject self) {
  return NewRect(NSIntegralRect(RectOf(self)));
}
REALobject Inset(REALobject self, double dx, double dy) {
  return NewRect(NSInsetRect(RectOf(self), dx, dy));
}
// A nil other is the zero rectangle (or the point (0, 0)), as the platform computes with it.
REALobject Union(REALobject self, REALobject other) {
  return NewRect(NSUnionRect(RectOf(self), RecordOrZero<NSRect>(other)));
}
REALobject Intersection(REALobject self, REALobject other) {
  return NewRect(NSIntersectionRect(RectOf(self), RecordOrZero<NSRect>(other)));
}
RBBoolean Intersects(REALobject self, REALobject other) {
  return NSIntersectsRect(RectOf(self), RecordOrZero<NSRect>(other)) ? 1 : 0;
}
RBBoolean ContainsRect(REALobject self, REALobject other) {
  return NSContainsRect(RectOf(self), RecordOrZero<NSRect>(other)) ? 1 : 0;
}
// The point goes first, this rectangle second.
RBBoolean ContainsPoint(REALobject self, REALobject point) {
  return NSPointInRect(RecordOrZero<NSPoint>(point), RectOf(self)) ? 1 : 0;
}

constexpr intptr_t kX = offsetof(NSRect, origin) + offsetof(NSPoint, x);
constexpr intptr_t kY = offsetof(NSRect, origin) + offsetof(NSPoint, y);
constexpr intptr_t kWidth = offsetof(NSRect, size) + offsetof(NSSize, width);
constexpr intptr_t kHeight = offsetof(NSRect, size) + offsetof(NSSize, height);

// Members in the order of the class definition.
REALproperty rectProperties[] = {
    PropertyRow("Handle", "Ptr", Function(&getStructPtr<NSRectZVKDefinition>), nullptr),
    PropertyRow("Origin", "NSPointZVK", Function(&getOrigin), Function(&setOrigin)),
    PropertyRow("Size", "NSSizeZVK", Function(&getSize), Function(&setSize)),
    PropertyRow("Y", "Double", Function(&getDoubleField), Function(&setDoubleField), kY),
    PropertyRow("X", "Double", Function(&getDoubleField), Function(&setDoubleField), kX),
    PropertyRow("Height", "Double", Function(&getDoubleField), Function(&setDoubleField), kHeight),
    PropertyRow("Width", "Double", Function(&getDoubleField), Function(&setDoubleField), kWidth),
    PropertyRow("MaxX", "Double", Function(&getMaxX), nullptr),
    PropertyRow("MaxY", "Double", Function(&getMaxY), nullptr),
    PropertyRow("MinX", "Double", Function(&getMinX), nullptr),
    PropertyRow("MinY", "Double", Function(&getMinY), nullptr),
    PropertyRow("MidX", "Double", Function(&getMidX), nullptr),
    PropertyRow("MidY", "Double", Function(&getMidY), nullptr),
    PropertyRow("IsEmpty", "Boolean", Function(&getIsEmpty), nullptr),
};

REALmethodDefinition rectMethods[] = {
    MethodRow(Function(&ConstructorDummy), "Constructor"),
    MethodRow(Function(&ConstructorPtr<NSRect>), "Constructor(p as Ptr)"),
    MethodRow(Function(&ConstructorString<NSRect, NSRectFromString>), "Constructor(s as string)"),
    MethodRow(Function(&ConstructorValues<NSRect, NSMakeRect, double, double, double, double>),
              "Constructor(X as double, Y as double, W as double, H as double)"),
    MethodRow(Function(&Equal<NSRect, NSEqualRects>), "Equal(other as NSRectZVK) as boolean"),
    MethodRow(Function(&StringOf<NSRect, NSStringFromRect>), "String as String"),
    MethodRow(Function(&Integral), "Integral as NSRectZVK"),
    MethodRow(Function(&Inset), "Inset(dx as double, dy as double) as NSRectZVK"),
    MethodRow(Function(&Union), "Union(other as NSRectZVK) as NSRectZVK"),
    MethodRow(Function(&Intersection), "Intersection(other as NSRectZVK) as NSRectZVK"),
    MethodRow(Function(&Intersects), "Intersects(other as NSRectZVK) as boolean"),
    MethodRow(Function(&ContainsRect), "Contains(other as NSRectZVK) as boolean"),
    MethodRow(Function(&ContainsPoint), "Contains(other as NSPointZVK) as boolean"),
    MethodRow(Function(&StringOf<NSRect, NSStringFromRect>), "Operator_Convert as String"),
};

REALmethodDefinition rectSharedMethods[] = {
    MethodRow(Function(&getZero<NSRect, kNSRectClassName, NSZeroRect>), "Zero as NSRectZVK"),
};

}  // namespace

REALclassDefinition NSRectZVKDefinition =
    ClassRow<NSRect>(kNSRectClassName, rectProperties, rectMethods, rectSharedMethods);
