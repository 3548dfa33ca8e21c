// point_size.cpp: NSPointZVK and NSSizeZVK, the point and size records for host code.
#include <cstddef>

#include "classes/geometry/geometry_classes.h"
#include "classes/geometry/value_class.h"

using namespace valueclass;

namespace {

// NSPointZVK, members in the order of the class definition.
REALproperty pointProperties[] = {
    PropertyRow("Handle", "Ptr", Function(&getStructPtr<NSPointZVKDefinition>), nullptr),
    PropertyRow("Y", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSPoint, y)),
    PropertyRow("X", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSPoint, x)),
};

// Function() turns each function into a plain void pointer, so the compiler cannot compare a row's
// text with its function: the template arguments must match the declared parameters by hand, here
// double, double for x and y. Equal takes nil as (0, 0), so a new point equals nil.
REALmethodDefinition pointMethods[] = {
    MethodRow(Function(&ConstructorPtr<NSPoint>), "Constructor(p as Ptr)"),
    MethodRow(Function(&ConstructorDummy), "Constructor"),
    MethodRow(Function(&ConstructorString<NSPoint, NSPointFromString>), "Constructor(s as string)"),
    MethodRow(Function(&ConstructorValues<NSPoint, NSMakePoint, double, double>),
              "Constructor(x as double, y as double)"),
    MethodRow(Function(&Equal<NSPoint, NSEqualPoints>), "Equal(other as NSPointZVK) as boolean"),
    MethodRow(Function(&StringOf<NSPoint, NSStringFromPoint>), "String as String"),
    MethodRow(Function(&StringOf<NSPoint, NSStringFromPoint>), "Operator_Convert as String"),
};

// getZero takes no object, unlike the functions in pointMethods, which receive self first; it
// therefore belongs in the shared table.
REALmethodDefinition pointSharedMethods[] = {
    MethodRow(Function(&getZero<NSPoint, kNSPointClassName, NSZeroPoint>), "Zero as NSPointZVK"),
};

// NSSizeZVK: String comes before Equal here.
REALproperty sizeProperties[] = {
    PropertyRow("Handle", "Ptr", Function(&getStructPtr<NSSizeZVKDefinition>), nullptr),
    PropertyRow("Height", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSSize, height)),
    PropertyRow("Width", "Double", Function(&getDoubleField), Function(&setDoubleField),
                offsetof(NSSize, width)),
};

// The values constructor takes width before height, the order NSMakeSize expects, although the
// property table lists Height first. String and Operator_Convert use the same function, so both
// give the same text.
REALmethodDefinition sizeMethods[] = {
    MethodRow(Function(&ConstructorPtr<NSSize>), "Constructor(p as Ptr)"),
    MethodRow(Function(&ConstructorDummy), "Constructor"),
    MethodRow(Function(&ConstructorString<NSSize, NSSizeFromString>), "Constructor(s as string)"),
    MethodRow(Function(&ConstructorValues<NSSize, NSMakeSize, double, double>),
              "Constructor(Width as double, Height as double)"),
    MethodRow(Function(&StringOf<NSSize, NSStringFromSize>), "String as String"),
    MethodRow(Function(&Equal<NSSize, NSEqualSizes>), "Equal(other as NSSizeZVK) as boolean"),
    MethodRow(Function(&StringOf<NSSize, NSStringFromSize>), "Operator_Convert as String"),
};

// Each call copies NSZeroSize into a new object, so host code may change the result without
// affecting later calls.
REALmethodDefinition sizeSharedMethods[] = {
    MethodRow(Function(&getZero<NSSize, kNSSizeClassName, NSZeroSize>), "Zero as NSSizeZVK"),
};

}  // namespace

// ClassRow keeps pointers to the three tables, not copies, so they must live as long as this
// record. The Handle getter is bound to this very variable: it adds the forSystemUse found here,
// which is 0 until the host writes it.
REALclassDefinition NSPointZVKDefinition =
    ClassRow<NSPoint>(kNSPointClassName, pointProperties, pointMethods, pointSharedMethods);
REALclassDefinition NSSizeZVKDefinition =
    ClassRow<NSSize>(kNSSizeClassName, sizeProperties, sizeMethods, sizeSharedMethods);
