#include "platform/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

// A zeroed request served from a kept block holds zeros, not what the block's
// last owner wrote.
TEST(LargeMemory, ZeroedRequestsAreZeroAlsoFromAKeptBlock) {
    for (const std::size_t bytes : {std::size_t(1000), 2 * mib, 5 * mib + 3}) {
        SCOPED_TRACE(bytes);
        auto* a = static_cast<unsigned char*>(LargeMemory::allocate(bytes));
        ASSERT_NE(a, nullptr);
        std::memset(a, 0xab, bytes);
        LargeMemory::release(a, bytes);
        auto* b = static_cast<unsigned char*>(LargeMemory::allocateZeroed(bytes));
        ASSERT_NE(b, nullptr);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            nonZero += b[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        LargeMemory::release(b, bytes);
    }
}

// Lists made or grown to a size with the allocator, and blocks, hold what
// their memory held rather than zeros: their writers fill them. Lists made
// with a value hold it.
TEST(LargeMemory, ListsAndBlocksAreNotZeroedBeforeTheirWriterFillsThem) {
    const auto reused = [](auto make) {
        auto* a = static_cast<unsigned char*>(LargeMemory::allocate(mib));
        std::memset(a, 0xab, mib);
        LargeMemory::release(a, mib);
        return make(a);
    };
    using Bytes = std::vector<unsigned char, LargeMemory::Allocator<unsigned char>>;
    EXPECT_TRUE(reused([](unsigned char* a) {
        const Bytes v(mib);
        return v.data() == a && v.front() == 0xab && v.back() == 0xab;
    }));
    EXPECT_TRUE(reused([](unsigned char* a) {
        Bytes v;
        v.resize(mib);
        return v.data() == a && v[mib / 2] == 0xab;
    }));
    EXPECT_TRUE(reused([](unsigned char* a) {
        const LargeMemory::Block<std::uint16_t> b(mib / 2);
        return static_cast<void*>(b.data()) == a && b.data()[0] == 0xabab && b.size() == mib / 2;
    }));
    EXPECT_TRUE(reused([](unsigned char*) {
        const Bytes v(mib, 7);
        return v.front() == 7 && v.back() == 7;
    }));
}

} // namespace
} // namespace kestrova
