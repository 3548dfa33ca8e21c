// global_module.cpp: the global functions of the library and their table.
//
// A line to the system log, makers of the four geometry value objects, and string comparison and
// sorting with the platform's comparison options (the option mask is handed on unchanged).
#include "classes/geometry/global_module.h"

#include <array>

#include "bridge/arrays.h"
#include "bridge/string_arrays.h"
#include "classes/geometry/geometry_classes.h"
#include "classes/geometry/value_class.h"
#include "cocoa/foundation.h"
#include "plugin/seam.h"

using namespace valueclass;

namespace {

SEL CompareOptionsSelector() {
  static SEL selector = sel_registerName("compare:options:");
  return selector;
}

// NSLogZVK: one system-log line with the message, also for the empty string (nil). Neither guarded
// nor starting Cocoa: NSLog raises nothing.
void rbNSLog(REALstring message) {
  NSLog(reinterpret_cast<id>(const_cast<__CFString *>(CFSTR("%@\n"))),
        AutoreleasedCocoaString(message));
}

REALobject NSMakeRectZVK(double x, double y, double w, double h) {
  return NewValueObject(kNSRectClassName, NSMakeRect(x, y, w, h));
}

REALobject NSMakePointZVK(double x, double y) {
  return NewValueObject(kNSPointClassName, NSMakePoint(x, y));
}

REALobject NSMakeSizeZVK(double w, double h) {
  return NewValueObject(kNSSizeClassName, NSMakeSize(w, h));
}

REALobject NSMakeRangeZVK(uint32_t location, uint32_t length) {
  return NewValueObject(kNSRangeClassName, NSMakeRange(location, length));
}

// s compared with t by compare:options:. A nil s sends the message to nil, which answers 0. Not
// guarded.
RBInteger NSStringCompareZVK(REALstring s, REALstring t, RBInteger options) {
  CocoaInit();
  id first = AutoreleasedCocoaString(s);
  id second = AutoreleasedCocoaString(t);
  return zvk::msg<NSInteger>(first, CompareOptionsSelector(), second,
                             static_cast<NSUInteger>(options));
}

// The sort function of NSStringArraySortZVK: context points at the option mask.
NSInteger Sortieren(id a, id b, void *context) {
  NSUInteger options = static_cast<NSUInteger>(*static_cast<RBInteger *>(context));
  return zvk::msg<NSInteger>(a, CompareOptionsSelector(), b, options);
}

// NSStringArraySortZVK: a new host string array holding the non-empty strings of texts, sorted with
// the options; texts itself is not changed. A Cocoa exception leaves the result nil, or as far as
// it was filled when the exception came while filling it.
REALobject NSStringSortZVK(REALobject texts, RBInteger options) {
  if (!texts) {
    RaiseException("NilObjectException", "Array is nil");
    return nullptr;
  }
  CocoaInit();
  REALobject result = nullptr;
  GuardedCocoa<void>([&] {
    static SEL mutableCopy = sel_registerName("mutableCopy");
    static SEL sortUsingFunction = sel_registerName("sortUsingFunction:context:");
    id strings = CreateNSStringArray(texts);
    id sorted = objc_autorelease(zvk::msg<id>(strings, mutableCopy));
    zvk::msg<void>(sorted, sortUsingFunction, &Sortieren, static_cast<void *>(&options));
    result = host::REALCreateArray(kREALarrayTypeString, -1);
    FillStringArray(result, sorted);
  });
  return result;
}

std::array<REALmethodDefinition, 7> globalMethodRows{
    MethodRow(Function(&rbNSLog), "NSLogZVK(message as string)"),
    MethodRow(Function(&NSMakeRectZVK),
              "NSMakeRectZVK(x as double, y as double, w as double, h as double) as NSRectZVK"),
    MethodRow(Function(&NSMakePointZVK), "NSMakePointZVK(x as double, y as double) as NSPointZVK"),
    MethodRow(Function(&NSMakeSizeZVK), "NSMakeSizeZVK(w as double, h as double) as NSSizeZVK"),
    MethodRow(Function(&NSMakeRangeZVK),
              "NSMakeRangeZVK(location as UInt32, length as UInt32) as NSRangeZVK"),
    MethodRow(Function(&NSStringCompareZVK),
              "NSStringCompareZVK(s as string, t as string, options as integer) as integer"),
    MethodRow(Function(&NSStringSortZVK),
              "NSStringArraySortZVK(texts() as string, options as integer) as string()"),
};

}  // namespace

const std::span<REALmethodDefinition> globalMethods{globalMethodRows};
