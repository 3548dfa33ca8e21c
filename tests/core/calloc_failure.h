// calloc_failure.h: allocation failures on demand, for the paths that handle them.
//
// The core test binary defines calloc itself: every call goes to the process's real allocator
// (the C library's, or the AddressSanitizer's in a sanitized build, found with
// dlsym(RTLD_NEXT)) unless failures are armed. The plugin's code is the same as in production;
// only this binary's allocator answers differently.
#ifndef QUILL_TESTS_CORE_CALLOC_FAILURE_H
#define QUILL_TESTS_CORE_CALLOC_FAILURE_H

namespace coretest {

// The next `pass` calls of calloc succeed, the `fail` calls after them answer null, and later
// calls succeed again. Meant for one thread: arm it right before the call under test.
void FailCallocs(int pass, int fail);

// Failures armed but not yet used up.
int PendingCallocFailures();

}  // namespace coretest

#endif  // QUILL_TESTS_CORE_CALLOC_FAILURE_H
