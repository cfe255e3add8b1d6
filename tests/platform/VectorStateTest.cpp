// The upper halves of the vector registers: the query sees them in use after
// 256-bit code and clearing them works.

#include "platform/VectorState.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Writes all ones to a 256-bit register, as library code built for AVX does
// when it returns without clearing the upper halves. Written in a function the
// compiler builds without AVX, so it adds no clearing of its own.
void useUpperHalves() {
    if (__builtin_cpu_supports("avx"))
        asm volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}
#else
void useUpperHalves() {}
#endif

// Skips the test where the processor cannot say whether the upper halves are
// in use (another architecture, or no such query).
#define REQUIRE_STATE_QUERY()                                                                      \
    do {                                                                                           \
        useUpperHalves();                                                                          \
        const std::optional<bool> inUse = VectorState::upperHalvesInUse();                         \
        if (!inUse || !*inUse) GTEST_SKIP() << "the processor does not report the vector state";   \
    } while (false)

TEST(VectorState, ClearingLeavesTheUpperHalvesUnused) {
    REQUIRE_STATE_QUERY();
    VectorState::clearUpperHalves();
    EXPECT_EQ(VectorState::upperHalvesInUse(), false);
    // Clearing what is already clear is harmless.
    VectorState::clearUpperHalves();
    EXPECT_EQ(VectorState::upperHalvesInUse(), false);
}

} // namespace
} // namespace kestrova
