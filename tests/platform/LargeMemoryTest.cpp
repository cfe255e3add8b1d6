#include "platform/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace kestrova {
namespace {

constexpr std::size_t mib = std::size_t(1) << 20;

// A large block given back stays mapped and is handed out again, its bytes as
// they were, to the next request it holds (cut to the request when larger);
// one too large to keep is given back to the system, a new request for it
// getting fresh zeroed memory.
TEST(LargeMemory, BlocksGivenBackAreHandedOutAgainUpToAKeptSize) {
    struct Case {
        std::size_t first;  // bytes of the block given back
        std::size_t second; // bytes asked for next
        bool kept;
    };
    for (const Case c :
         {Case{mib, mib, true}, Case{6 * mib, 3 * mib, true}, Case{12 * mib, 12 * mib, false}}) {
        SCOPED_TRACE(c.first);
        auto* a = static_cast<unsigned char*>(LargeMemory::allocate(c.first));
        ASSERT_NE(a, nullptr);
        std::memset(a, 0xab, c.first);
        LargeMemory::release(a, c.first);
        auto* b = static_cast<unsigned char*>(LargeMemory::allocate(c.second));
        ASSERT_NE(b, nullptr);
        if (c.kept) {
            EXPECT_EQ(b, a);
        }
        EXPECT_EQ(b[0], c.kept ? 0xab : 0);
        EXPECT_EQ(b[c.second - 1], c.kept ? 0xab : 0);
        std::memset(b, 0xcd, c.second); // all of it is still mapped
        LargeMemory::release(b, c.second);
    }
}

} // namespace
} // namespace kestrova
