#include "platform/VectorState.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define KESTROVA_X86_VECTOR_STATE 1
#endif

namespace kestrova::VectorState {

#ifdef KESTROVA_X86_VECTOR_STATE
namespace {

// The processor and the system both keep the 256-bit state (libgcc checks the
// operating system's register mask too).
bool hasAvx() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

// XGETBV with ECX = 1 reports which state components are in use.
bool canQueryInUse() {
    static const bool query = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!hasAvx() || __get_cpuid_max(0, nullptr) < 0xD) return false;
        __cpuid_count(0xD, 1, a, b, c, d);
        return (a & (1u << 2)) != 0;
    }();
    return query;
}

__attribute__((target("avx"))) void zeroUpper() {
    _mm256_zeroupper();
}

} // namespace

std::optional<bool> upperHalvesInUse() {
    if (!canQueryInUse()) return std::nullopt;
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    // Component 2 holds the upper halves of registers 0-15.
    return (low & (1u << 2)) != 0;
}

void clearUpperHalves() {
    if (hasAvx()) zeroUpper();
}

#else

std::optional<bool> upperHalvesInUse() {
    return std::nullopt;
}
void clearUpperHalves() {}

#endif

} // namespace kestrova::VectorState
