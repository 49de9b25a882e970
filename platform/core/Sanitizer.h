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

// KELM_UNDEFINED_SANITIZER is defined by the build (KELM_SANITIZE) when the undefined-behaviour
// sanitizer checks the code: under it gcc no longer folds a comparison of an address (a
// function template's, a global's) with null into a constant, so a table check made at
// compile time of such addresses is made by the normal builds only.
