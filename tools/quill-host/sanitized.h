// sanitized.h: QUILL_HOST_SANITIZED is defined in the AddressSanitizer build, where quill-host
// hands memory back to the allocator as it is (so that the sanitizer watches it) and lets
// requests the allocator cannot meet fail as in the plain build.
#ifndef QUILL_HOST_SANITIZED_H
#define QUILL_HOST_SANITIZED_H

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_HOST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_HOST_SANITIZED 1
#endif
#endif

#endif  // QUILL_HOST_SANITIZED_H
