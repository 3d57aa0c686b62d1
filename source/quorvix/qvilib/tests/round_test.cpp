/*
 * Pins down two rounding rules that differ on ties: rounding to decimal digits sends a tie to the
 * even neighbour, and rounding to a whole number sends it away from zero. Digits are checked by
 * table and against printf, and the sign of zero is checked apart, because -0.0 == 0.0 hides it.
 */
#include "QVI_round.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

TEST(Round, ToDigitsTiesToEven)
{
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char *name;
    double x;
    int digits;
    double expected;
  };
  // Ties are judged on the stored binary value. 0.125 is exact, so it is a true tie between 12 and
  // 13 hundredths and goes to the even 12. Negative digits round left of the point: 1250 is 12.5
  // hundreds and becomes 1200.
  const Row rows[] = {
      {"2.675 is stored below the tie", 2.675, 2, 2.67},
      {"exact tie 0.125 to even", 0.125, 2, 0.12},
      {"exact tie 0.375 to even", 0.375, 2, 0.38},
      {"hundreds", 1234.5, -2, 1200.0},
      {"tie at hundreds to even", 1250.0, -2, 1200.0},
      {"tie at hundreds up to even", 1350.0, -2, 1400.0},
      {"negative tie", -2.5, 0, -2.0},
      {"positive tie", 2.5, 0, 2.0},
      {"odd tie", 3.5, 0, 4.0},
      {"plain", 3.14159, 3, 3.142},
      {"negative plain", -3.14159, 1, -3.1},
      {"overflow keeps x", 1e308, 5, 1e308},
      {"infinity", inf, 2, inf},
      {"below -308 digits", 5.0, -400, 0.0},
      {"most negative digits", 5.0, INT_MIN, 0.0},
      {"many digits keep x", 0.1, 400, 0.1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_round_to_digits(row.x, row.digits), row.expected);
  }
  EXPECT_TRUE(std::signbit(QVI_round_to_digits(-5.0, -400)));
  // NaN compares unequal even to itself, so it cannot be a table row.
  EXPECT_TRUE(std::isnan(QVI_round_to_digits(std::nan(""), 2)));
}

TEST(Round, ToDigitsAgreesWithPrintf)
{
  /* glibc's printf rounds the exact binary value, ties to even, so it is an outside reference
   * for every decimal tie and near-tie among these values (thousandths ending in 5 and odd
   * sixteenths included). */
  for (int i = -3000; i <= 3000; i++) {
    for (const double x : {double(i) / 1000.0, double(i) / 16.0 + 0.005, double(i) * 0.0125}) {
      for (int digits = 0; digits <= 4; digits++) {
        char text[64];
        snprintf(text, sizeof(text), "%.*f", digits, x);
        // strtod turns the printed decimal into the nearest double, and the result must equal
        // exactly that.
        ASSERT_EQ(QVI_round_to_digits(x, digits), strtod(text, nullptr))
            << x << " to " << digits << " digits";
      }
    }
  }
}

TEST(Round, HalfAwayFromZero)
{
  struct Row {
    const char *name;
    double x;
    double expected;
  };
  // The large value is 2^52 + 1, where doubles are already whole numbers; adding 0.5 there would
  // be a tie and round up to 2^52 + 2.
  const Row rows[] = {
      {"-2.5", -2.5, -3.0},
      {"2.5", 2.5, 3.0},
      {"0.5", 0.5, 1.0},
      {"just below a half", 0.49999999999999994, 0.0}, /* x + 0.5 would round up to 1 */
      {"-1.4", -1.4, -1.0},
      {"large", 4503599627370497.0, 4503599627370497.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_round_half_away(row.x), row.expected);
  }
  EXPECT_TRUE(std::signbit(QVI_round_half_away(-0.0)));
  EXPECT_TRUE(std::signbit(QVI_round_half_away(-0.3)));
}

TEST(Round, CopysignTakesNegativeZeroAsNegative)
{
  // A test such as y < 0 would miss this case, as -0.0 is not less than zero; the sign bit has to
  // decide.
  EXPECT_EQ(QVI_copysign(3.0, -0.0), -3.0);
  EXPECT_EQ(QVI_copysign(-3.0, 0.0), 3.0);
  EXPECT_EQ(QVI_copysign(3.0, -7.0), -3.0);
}
