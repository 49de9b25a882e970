#pragma once
// KELM_FIXED_TLS before a thread_local variable of one of the project's libraries: the libraries
// are linked with the program, never loaded later, so their thread data can sit at a fixed
// offset and be reached without the lookup call a shared library otherwise makes on every use.
// Meant for data touched on hot paths (blocks taken and freed per object).
#if defined(__GNUC__)
#define KELM_FIXED_TLS __attribute__((tls_model("initial-exec")))
#else
#define KELM_FIXED_TLS
#endif
