// testing.h: what tests may ask of the stand-in run time beyond the platform's own interface.
// Nothing here exists on the real platform; plugin code never includes it.
//
// Thread safety: every function may be called from any thread.
#ifndef COCOA_TESTING_H
#define COCOA_TESTING_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "cocoa/corefoundation.h"

namespace cocoa::testing {

// NSLog capture. While on, every NSLog line goes to the capture list instead of standard error:
// the message text only, without the date/program/thread banner and without the one newline
// NSLog appends (a message that itself ends in "\n" is stored without it too).
void capture_log(bool on);
std::vector<std::string> captured_log();
void clear_captured_log();

// NSAlert: the text of every alert that runModal showed (as written to standard error, without
// the last newline), oldest first.
std::vector<std::string> shown_alerts();
void clear_shown_alerts();

// Live-object accounting. Counts are of instances allocated and not yet deallocated, by the
// class they were allocated as. Constant strings, class objects and other immortal objects
// are never counted.
long live_objects(const char *className);
long live_objects_total();
std::map<std::string, long> live_objects_by_class();

// A balance check: take a baseline, run the code under test, then ask what is alive beyond it.
// Each entry reads "ClassName: +N" (N more instances alive than at the baseline); an empty list
// means nothing leaked. Classes with fewer instances than at the baseline are listed as "-N".
struct Baseline {
  std::map<std::string, long> counts;
};
Baseline live_baseline();
std::vector<std::string> alive_beyond(const Baseline &baseline);

// Objects autoreleased with no pool in place on their thread: each was reported with the
// run time's warning line and leaked. The objects are kept reachable, so a leak checker does
// not report them a second time.
long autoreleased_without_pool();

// Frameworks. Classes contributed by the framework class table (AppKit and others) carry a
// framework name; switching a framework off makes objc_getClass, objc_lookUpClass and
// objc_getMetaClass answer nil for its classes, as on a system that lacks the framework.
// Objects that already exist keep working.
void set_framework_enabled(const char *framework, bool enabled);
bool framework_enabled(const char *framework);

// Numbers of any type code, beyond the codes the platform's own makers give (c s i q Q f d):
// an owned (+1) NSNumber whose objCType is exactly objCType, one of "c" "C" "s" "S" "i" "I"
// "l" "L" "q" "Q" "f" "d" "B" or a structure code such as "{?=qq}", holding the value whose
// bytes are given. size must be the C type's size ("l" and "L" are 32-bit, as in encodings;
// a structure code's size as NSGetSizeAndAlignment gives it), else the answer is nil. The
// readers convert as NSNumber's do; a number of a structure code reads as 0 in every reader.
id new_number_of_type(const char *objCType, const void *bytes, size_t size);

// Core Foundation and Core Text objects of every type the plugin tells apart: an owned (+1)
// new object of the type of that name: "CFBag", "CFUUID", "CFCharacterSet", "CFBundle",
// "CFTimeZone", "CFAttributedString", "CFError", "CTFont", "CTFontCollection", "CTFrame",
// "CTFramesetter", "CTGlyphInfo", "CTLine", "CTParagraphStyle", "CTRun", "CTTypesetter",
// "CTRunDelegate", and the bridged ones "CFArray" (one string), "CFDictionary" (one pair),
// "CFString", "CFNumber" (42, "q"), "CFBoolean" (kCFBooleanTrue), "CFData" (4 bytes), "CFSet"
// (one string), "CFDate" (the reference date), "CFURL" (an https URL), "CFNull" (kCFNull);
// also "CFTypeID1", an object whose type id is 1, and "CFOtherType", one of a type id that none
// of those names. nil for any other name. Objects of types without a Foundation class are
// __NSCFType instances; CFCharacterSet, CFAttributedString, CFError and CFTimeZone objects are
// of their Foundation classes' CF subclasses, as on the real platform. Every one answers
// _cfTypeID. The constants (CFBoolean, CFNull) are immortal: releasing them does nothing.
CFTypeRef create_cf_object(const char *typeName);

}  // namespace cocoa::testing

#endif  // COCOA_TESTING_H
