// testing.cpp: the test interface (cocoa/testing.h) over the run time's own accounting.
#include "cocoa/testing.h"

#include "foundation/foundation.h"
#include "runtime/runtime.h"

namespace cocoa::testing {

void capture_log(bool on) {
  cocoa::fn::set_log_capture(on);
}
std::vector<std::string> captured_log() {
  return cocoa::fn::log_captured();
}
void clear_captured_log() {
  cocoa::fn::clear_log_captured();
}

// An unknown name gives 0, the same answer as a registered class with no live instances. The
// look-up ignores framework switches, so classes of a disabled framework are still counted.
long live_objects(const char *className) {
  Class cls = cocoa::rt::class_named(className);
  return cls == nullptr ? 0 : cocoa::rt::live_count(cls);
}

long live_objects_total() {
  return cocoa::rt::live_total();
}

// Classes are counted one after another, so objects made or freed by other threads meanwhile can
// skew the result. A class missing from the map stands for a count of 0.
std::map<std::string, long> live_objects_by_class() {
  std::map<std::string, long> counts;
  for (Class cls : cocoa::rt::all_classes()) {
    long n = cocoa::rt::live_count(cls);
    if (n != 0) counts[cls->name] = n;
  }
  return counts;
}

Baseline live_baseline() {
  return {live_objects_by_class()};
}

std::vector<std::string> alive_beyond(const Baseline &baseline) {
  std::map<std::string, long> now = live_objects_by_class();
  std::map<std::string, long> diff;
  for (const auto &[name, n] : now) diff[name] += n;
  // A class absent from the current counts starts at 0 here: 2 in the baseline and none now gives
  // -2, while 3 then and 5 now gives +2.
  for (const auto &[name, n] : baseline.counts) diff[name] -= n;
  std::vector<std::string> report;
  for (const auto &[name, n] : diff) {
    if (n > 0) report.push_back(name + ": +" + std::to_string(n));
    // The number brings its own minus sign; unchanged classes get no line.
    if (n < 0) report.push_back(name + ": " + std::to_string(n));
  }
  return report;
}

long autoreleased_without_pool() {
  return cocoa::rt::leaked_without_pool();
}

void set_framework_enabled(const char *framework, bool enabled) {
  cocoa::rt::set_framework_enabled(framework, enabled);
}

bool framework_enabled(const char *framework) {
  return cocoa::rt::framework_is_enabled(framework);
}

id new_number_of_type(const char *objCType, const void *bytes, size_t size) {
  // Foundation's classes must be registered before a number can be made.
  cocoa::rt::ensure_bootstrap();
  return cocoa::fn::make_number(objCType, bytes, size);
}

CFTypeRef create_cf_object(const char *typeName) {
  cocoa::rt::ensure_bootstrap();
  return cocoa::fn::create_cf_object(typeName);
}

}  // namespace cocoa::testing
