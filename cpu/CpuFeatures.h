#pragma once
// Which instruction sets this CPU offers, for the fast paths' choice at run
// time. The C library works its answer out in the loader before any code
// runs, so it is right even for a choice made during static
// initialisation, and no library runs a CPU probe of its own at load. The
// compiler's probe stands in where there is no such C library header, and
// for clang, whose C++ refuses that header's C helpers.
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif

#if defined(CPU_FEATURE_ACTIVE)
#define LRIT_CPU_HAS(c_library_name, compiler_name) CPU_FEATURE_ACTIVE(c_library_name)
#elif defined(__x86_64__) || defined(__i386__)
#define LRIT_CPU_HAS(c_library_name, compiler_name) (__builtin_cpu_init(), __builtin_cpu_supports(compiler_name))
#else
#define LRIT_CPU_HAS(c_library_name, compiler_name) false
#endif

namespace cpu {

inline bool HasPopcnt() { return LRIT_CPU_HAS(POPCNT, "popcnt"); }
inline bool HasSse41() { return LRIT_CPU_HAS(SSE4_1, "sse4.1"); }
inline bool HasAvx2() { return LRIT_CPU_HAS(AVX2, "avx2"); }

}  // namespace cpu
