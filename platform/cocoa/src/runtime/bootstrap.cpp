// bootstrap.cpp: registers the library's own classes, once, in dependency order. Runs when
// libcocoa is loaded, and earlier if some static initializer needs a class first.
#include <atomic>
#include <mutex>

#include "foundation/foundation.h"
#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

// In order: each part's classes may name the earlier parts' classes as superclasses.
void (*const kParts[])() = {
    cocoa::fn::register_root_class,         // NSObject
    cocoa::fn::register_strings,            // NSString and its concrete classes
    cocoa::fn::register_arrays,             // NSArray, NSMutableArray and theirs
    cocoa::fn::register_exceptions,         // NSException
    cocoa::fn::register_autorelease_pool,   // NSAutoreleasePool
    cocoa::fn::register_dictionaries,       // NSDictionary and the CF dictionary class
    cocoa::fn::register_ns_dictionaries,    // Foundation's dictionary classes and methods
    cocoa::fn::register_values,             // NSValue, NSNumber, the CF Booleans, NSNull
    cocoa::fn::register_data,               // NSData and CFData
    cocoa::fn::register_dates,              // NSDate, NSTimeZone, NSCalendar, NSDateComponents
    cocoa::fn::register_urls,               // NSURL and CFURL
    cocoa::fn::register_errors,             // NSError
    cocoa::fn::register_framework_classes,  // AppKit and the other frameworks' classes by name
    cocoa::fn::register_alert,              // NSAlert's storage and behaviour
    cocoa::fn::register_colors,             // NSColorSpace's and NSColor's
    cocoa::fn::register_sets,               // NSSet, NSMutableSet
    cocoa::fn::register_cf_types,           // __NSCFType, the bridged classes' type ids
    cocoa::fn::register_blocks,             // NSBlock, stack and heap blocks
    cocoa::fn::register_sort_descriptors,   // NSSortDescriptor, key-value reading
};

std::atomic<bool> g_done{false};
thread_local bool t_bootstrapping = false;

}  // namespace

void ensure_bootstrap() {
  if (g_done.load(std::memory_order_acquire) || t_bootstrapping) return;
  static std::mutex *lock = new std::mutex;
  std::lock_guard guard(*lock);
  if (g_done.load(std::memory_order_relaxed)) return;
  t_bootstrapping = true;
  for (auto part : kParts) part();
  t_bootstrapping = false;
  g_done.store(true, std::memory_order_release);
}

namespace {
__attribute__((constructor)) void bootstrap_at_load() {
  ensure_bootstrap();
}
}  // namespace

}  // namespace cocoa::rt
