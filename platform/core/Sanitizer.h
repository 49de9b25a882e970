#pragma once
// Whether the program is built with the address sanitizer, as gcc and clang each tell it:
// KELM_ADDRESS_SANITIZER is defined then. Code that keeps freed memory for reuse or replaces
// the allocator stands aside under it, so that the sanitizer sees every allocation and free.
#if defined(__SANITIZE_ADDRESS__)
#define KELM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELM_ADDRESS_SANITIZER 1
#endif
#endif
