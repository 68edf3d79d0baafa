#pragma once
// Marks a function whose loops gain from builds for processors with AVX-512 (x86-64-v4) and AVX2;
// the build that fits is picked when the program loads. Contraction stays off in every build, so
// each gives the same results as the portable one. ThreadSanitizer cannot start a program whose load-time
// choices run before it is set up, so its builds keep the one portable version.

#if defined(__SANITIZE_THREAD__)
#define VELMOR_VECTOR_LOOP
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMOR_VECTOR_LOOP
#endif
#endif
#ifndef VELMOR_VECTOR_LOOP
#define VELMOR_VECTOR_LOOP __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
