#include "zvo/Crypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using zvo::Crypt::unscrambleText;

TEST(Crypt, EmptyInputGivesEmptyText) { EXPECT_EQ(unscrambleText(std::string_view{}), ""); }

// The key starts at n mod 256 and is incremented before each byte, so a run of
// zero bytes unscrambles to the key sequence itself.
TEST(Crypt, KeySequenceWrapsAtLengthsAroundTheByteSize) {
    for (size_t n : {255u, 256u, 257u}) {
        std::vector<uint8_t> zeros(n, 0);
        std::string out = unscrambleText(zeros);
        ASSERT_EQ(out.size(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(static_cast<uint8_t>(out[i]), static_cast<uint8_t>(n + 1 + i)) << n << ":" << i;
    }
}

TEST(Crypt, IsItsOwnInverseAndKeepsZeroBytes) {
    for (size_t n : {1u, 5u, 255u, 256u, 257u, 2134u}) {
        std::vector<uint8_t> plain(n);
        for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 37 + 11);
        std::string once = unscrambleText(plain);
        std::string twice = unscrambleText(once);
        ASSERT_EQ(twice.size(), n);
        EXPECT_EQ(0, std::memcmp(twice.data(), plain.data(), n)) << n;
    }
    // A stored byte equal to its key byte gives a zero byte that stays in the text.
    const uint8_t stored[] = {4, 'a' ^ 5, 'b' ^ 6};  // n = 3: keys 4, 5, 6
    std::string out = unscrambleText(stored);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out.substr(1), "ab");
}
