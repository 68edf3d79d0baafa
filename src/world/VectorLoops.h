#pragma once
// Marks a function whose loops gain from a build for processors with AVX2; the build that fits
// is picked when the program loads. ThreadSanitizer cannot start a program whose load-time
// choices run before it is set up, so its builds keep the one portable version.

#if defined(__SANITIZE_THREAD__)
#define VELMOR_VECTOR_LOOP
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMOR_VECTOR_LOOP
#endif
#endif
#ifndef VELMOR_VECTOR_LOOP
#define VELMOR_VECTOR_LOOP __attribute__((target_clones("avx2", "default")))
#endif
