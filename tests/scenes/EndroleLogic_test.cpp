// The ending's arithmetic without a window: the alpha of a staff page by its
// timer, the share of enemies killed, its three digits and the hint rule.
#include <gtest/gtest.h>

#include "scenes/Endrole.h"

namespace {

TEST(EndrolePageAlpha, FadesInHoldsAndFadesOut) {
    const struct {
        int pageTimer;
        int alpha;
    } cases[] = {
        {300, 0}, {299, 4}, {270, 127}, {241, 250}, {240, 255},
        {150, 255}, {60, 255}, {59, 250}, {30, 127}, {1, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Endrole::PageAlpha(c.pageTimer), c.alpha) << "pageTimer " << c.pageTimer;
    }
    for (int t = 1; t <= Endrole::RoleTimer; t++) {
        ASSERT_GE(Endrole::PageAlpha(t), 0) << t;
        ASSERT_LE(Endrole::PageAlpha(t), 255) << t;
    }
}

TEST(EndroleResult, ShareDigitsAndHint) {
    const struct {
        int total;
        int kills;
        long long share;
        int units, tens, hundreds;
        bool hint;
    } cases[] = {
        {50, 45, 90, 0, 9, 0, true},        // 45 of 50 shows 090 with the hint
        {100, 89, 89, 9, 8, 0, false},      // 89 % has no hint
        {200, 179, 89, 9, 8, 0, false},     // 89.5 % truncates to 89
        {200, 180, 90, 0, 9, 0, true},
        {40, 40, 100, 0, 0, 1, true},       // 100 % shows 100
        {3, 1, 33, 3, 3, 0, false},         // 1 of 3 truncates to 033
        {100, 7, 7, 7, 0, 0, false},        // 007
        {0, 0, 0, 0, 0, 0, false},          // no enemies placed: 000, never a division
        {0, 12, 0, 0, 0, 0, false},
        {-5, 3, 0, 0, 0, 0, false},         // counts from an edited save
        {10, -3, 0, 0, 0, 0, false},
        {1, 2147483647, 214748364700LL, 0, 0, 7, true},  // no overflow in the product
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kills << " of " << c.total);
        long long share = Endrole::KillShare(c.total, c.kills);
        EXPECT_EQ(share, c.share);
        int digits[3] = {-1, -1, -1};
        Endrole::ShareDigits(share, digits);
        EXPECT_EQ(digits[0], c.units);
        EXPECT_EQ(digits[1], c.tens);
        EXPECT_EQ(digits[2], c.hundreds);
        EXPECT_EQ(Endrole::ShowsHint(share), c.hint);
    }
}

}  // namespace
