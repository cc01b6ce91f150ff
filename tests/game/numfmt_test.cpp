// The number texts the player sees and the race messages carry.

#include <gtest/gtest.h>

#include "common/numfmt.h"

// Two formats are pinned by value tables. fixed() drops the sign when a result rounds to zero, so
// -0.001 gives "0.00", and carries into new digits, so 999.995 gives "1000.00". messageNumber()
// cuts 12345678 to 1.234568E+07 and turns to an exponent between 0.0001 and 1e-05.
TEST(NumberTexts, FixedRoundsHalvesAwayFromZeroAndGeneralKeepsSevenDigits) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } fixed[] = {{3.4, 0, "3"},           {2.5, 0, "3"},      {-2.5, 0, "-3"},
                 {0.125, 2, "0.13"},      {20.5, 2, "20.50"}, {-0.001, 2, "0.00"},
                 {999.995, 2, "1000.00"}, {36.0, 0, "36"}};
    for (const auto& c : fixed) EXPECT_EQ(numfmt::fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(numfmt::coins(17), "X 17");
    struct G {
        float value;
        const char* text;
    } general[] = {{15.25f, "15.25"},   {-3.5f, "-3.5"},   {0, "0"},
                   {0.0001f, "0.0001"}, {1e-05f, "1E-05"}, {12345678.f, "1.234568E+07"}};
    for (const auto& g : general) EXPECT_EQ(numfmt::messageNumber(g.value), g.text) << g.value;
}
