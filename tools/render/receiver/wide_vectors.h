#pragma once

// The receiver's inner loops work on many filters side by side, and on a
// processor with AVX its vectors hold four doubles instead of two. A function
// marked VELATONE_WIDE_VECTORS is compiled twice on x86-64, for any processor
// and for one with AVX, and the loader picks the version the processor can
// run; the small functions it calls in its loop are marked
// VELATONE_INLINE_IN_WIDE_VECTORS, so that they are compiled into each
// version rather than called from it. Elsewhere the marks are empty. AVX
// brings no fused multiply-add: both versions round every operation alike
// and give the same results bit for bit.

// ThreadSanitizer's runtime is not up yet when the loader runs the
// resolvers that pick a version, and a resolver that touches it crashes the
// program before main; its builds keep the plain loops alone.
#if defined(__SANITIZE_THREAD__)
    #define VELATONE_NO_WIDE_VECTORS 1
#elif defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        #define VELATONE_NO_WIDE_VECTORS 1
    #endif
#endif

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(VELATONE_NO_WIDE_VECTORS)
    #define VELATONE_HAS_WIDE_VECTORS 1
#endif

#if defined(VELATONE_HAS_WIDE_VECTORS)
    #define VELATONE_WIDE_VECTORS __attribute__ ((target_clones ("avx", "default")))
    #define VELATONE_INLINE_IN_WIDE_VECTORS [[gnu::always_inline]] inline
#else
    #define VELATONE_WIDE_VECTORS
    #define VELATONE_INLINE_IN_WIDE_VECTORS inline
#endif

namespace velatone::render::receiver
{
/** Whether this processor runs the wide versions: where it does, more
    filters at once pay; where not, they would no longer fit its registers. */
inline bool hasWideVectors()
{
#if defined(VELATONE_HAS_WIDE_VECTORS)
    static const bool avx = __builtin_cpu_supports ("avx");
    return avx;
#else
    return false;
#endif
}
} // namespace velatone::render::receiver
