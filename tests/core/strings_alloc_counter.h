// strings_alloc_counter.h: counts the heap allocations the plugin's own code makes.
//
// The core test binary defines malloc, realloc, free and the operator new family itself; each
// forwards to the next definition in the process (the C and C++ libraries', or the
// AddressSanitizer's), found with dlsym(RTLD_NEXT). While counting is on for the calling thread,
// each allocation is attributed by walking its call stack outwards from the allocating call:
// frames in the C and C++ run-time libraries are passed over, and the first frame that lies in
// this binary (quill_core and the test code) or in libcocoa.so / libxhost.so (the stand-in
// Core Foundation and the simulated host) decides. Only the first kind is counted, so what the
// host does to build a result string, or the stand-in does inside a CF call, is not the
// plugin's allocation, while a std::string the plugin makes (whose code lies in libstdc++) is.
// calloc belongs to calloc_failure.cpp; count it with FailCallocs and PendingCallocFailures.
//
// In a build with AddressSanitizer the sanitizer owns the allocator, and sets itself up through
// the very functions this would define, before any of this binary's instrumented code can run:
// there is no counter then, and the tests that need it skip.
#ifndef QUILL_TESTS_CORE_STRINGS_ALLOC_COUNTER_H
#define QUILL_TESTS_CORE_STRINGS_ALLOC_COUNTER_H

#include <cstdint>

namespace coretest {

// Whether this build counts (false under AddressSanitizer).
bool AllocationCountingAvailable();

// Starts counting on this thread, from 0.
void StartCountingAllocations();
// Stops and answers the allocations counted since the start.
int64_t StopCountingAllocations();

}  // namespace coretest

#endif  // QUILL_TESTS_CORE_STRINGS_ALLOC_COUNTER_H
