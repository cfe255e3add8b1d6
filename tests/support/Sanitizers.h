#pragma once
// Whether the tests run under AddressSanitizer, which makes the code several
// times slower: limits that only guard against a hang (never a speed goal)
// are multiplied by this factor.

namespace kestrova::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int sanitizerSlowdown = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int sanitizerSlowdown = 8;
#else
inline constexpr int sanitizerSlowdown = 1;
#endif
#else
inline constexpr int sanitizerSlowdown = 1;
#endif

} // namespace kestrova::test
