/*
 * Checks both directions of unit handling: a number formatted with a fitting unit, and typed text
 * whose unit names are turned into scale factors. Both are driven by tables of cases, and a last
 * test queries the unit tables directly. Values are in the base unit, metres for lengths and
 * seconds for times. The tests share no state; the replacing function edits its buffer in place,
 * so each case gets a fresh one.
 */
#include "QKE_unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Returns the formatted text as a string; len_max must not exceed the 64 bytes of the local
// buffer.
std::string format(double value, int precision, int system, int kind, bool split = false,
                   bool pad = false, int len_max = 64)
{
  char out[64];
  QKE_unit_format_value(out, len_max, value, precision, system, kind, split, pad);
  return out;
}

struct FormatCase {
  double value;
  int precision;
  int system;
  int kind;
  bool split;
  const char *expected;
};

TEST(UnitFormat, BestFittingUnit)
{
  // The chosen unit is the largest that fits the magnitude, sign ignored: 0.02 gives 0.02 / 0.01 =
  // 2cm. Split puts the remainder in a smaller unit, so 1.234 is 1m and 0.234 / 0.01 = 23.4cm. A
  // value just below a unit counts as that unit, so 0.9999995 is 1m and not 100cm. 201.168 is 220
  // * 0.9144, hence 220yd.
  const FormatCase cases[] = {
      {1.5, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "1.5m"},
      {0.02, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "2cm"},
      {1.234, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, true, "1m 23.4cm"},
      {0.0, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "0m"},
      {10.0, 0, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "10m"},
      {0.9999995, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "1m"},
      {2500.0, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "2.5km"},
      {-0.5, 2, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "-50cm"},
      {0.3048, 3, QKE_UNIT_IMPERIAL, QKE_UNIT_LENGTH, false, "1'"},
      {90.0, 1, QKE_UNIT_METRIC, QKE_UNIT_TIME, false, "1.5min"},
      /* Suppressed units are never chosen: not hectometres, dekametres or decimetres. */
      {100.0, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "100m"},
      {20.0, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "20m"},
      {0.1, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, "10cm"},
      {201.168, 3, QKE_UNIT_IMPERIAL, QKE_UNIT_LENGTH, false, "220yd"},
      /* No table: the bare number. */
      {1.5, 3, QKE_UNIT_NONE, QKE_UNIT_LENGTH, false, "1.5"},
      {1.5, 3, QKE_UNIT_METRIC, 0, false, "1.5"},
      /* Split with nothing smaller to give: one unit. */
      {2.0, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, true, "2m"},
  };
  for (const FormatCase &c : cases) {
    EXPECT_EQ(format(c.value, c.precision, c.system, c.kind, c.split), c.expected)
        << c.value << " precision " << c.precision;
  }
}

TEST(UnitFormat, PadKeepsColumnsAligned)
{
  const std::string a = format(1.5, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, true);
  const std::string b = format(1.25, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, false, true);
  EXPECT_EQ(a.substr(0, 4), "1.5m");
  EXPECT_EQ(b.substr(0, 5), "1.25m");
  EXPECT_EQ(a.size(), b.size());
  // After "1.5m" there may be nothing but spaces; here one space makes up for the extra digit of
  // "1.25m".
  EXPECT_EQ(a.find_first_not_of(' ', 4), std::string::npos);
}

TEST(UnitFormat, StaysWithinMaximum)
{
  char out[8];
  // The buffer is larger than the limit of 6 passed below, and the filler in the last two bytes
  // shows any write past that limit.
  std::memset(out, 'x', sizeof(out));
  // Splitting and padding are both on, so the parts that append text have to respect the limit
  // too.
  QKE_unit_format_value(out, 6, 123456.789, 3, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, true, true);
  EXPECT_LT(std::strlen(out), 6u);
  EXPECT_EQ(out[6], 'x');
  EXPECT_EQ(out[7], 'x');
}

struct ReplaceCase {
  const char *text;
  const char *prev;
  int system;
  int kind;
  // 1 when the text was rewritten, 0 when it was left as it came.
  int result;
  const char *expected;
};

TEST(UnitReplace, UnitNamesBecomeScales)
{
  // A unit name becomes "*scale" followed by a comma, or by a space when an operator comes next,
  // as in "2 *1 +1*0.01,". Case is ignored. Text without a known unit is wrapped whole: "5" after
  // "3cm" becomes "(5)*0.01,", and with no previous text it takes the base unit, which is the foot
  // in the imperial system. The two escaped bytes are the UTF-8 micro sign.
  const ReplaceCase cases[] = {
      {"2m 30cm", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "2*1, 30*0.01,"},
      /* Read once as kilometres, not again as metres. */
      {"1km", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "1*1000,"},
      {"5M", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "5*1,"},
      {"2 meters+1cm", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "2 *1 +1*0.01,"},
      {"3\xC2\xB5m", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "3*1e-06,"},
      /* Imperial input while metric is set. */
      {"5ft", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "5*0.3048,"},
      {"1h 30min", nullptr, QKE_UNIT_NONE, QKE_UNIT_TIME, 1, "1*3600, 30*60,"},
      /* No unit: the unit of the previous text, else the base unit. */
      {"5", "3cm", QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "(5)*0.01,"},
      {"5", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "(5)*1,"},
      {"5", nullptr, QKE_UNIT_IMPERIAL, QKE_UNIT_LENGTH, 1, "(5)*0.3048,"},
      /* Suppressed units are never read. */
      {"3hm", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "(3hm)*1,"},
      {"2dkm", nullptr, QKE_UNIT_METRIC, QKE_UNIT_LENGTH, 1, "(2dkm)*1,"},
      {"2 chains", nullptr, QKE_UNIT_IMPERIAL, QKE_UNIT_LENGTH, 1, "(2 chains)*0.3048,"},
      /* No table. */
      {"2m", nullptr, QKE_UNIT_NONE, QKE_UNIT_LENGTH, 0, "2m"},
      {"2m", nullptr, QKE_UNIT_METRIC, 0, 0, "2m"},
  };
  for (const ReplaceCase &c : cases) {
    char text[64];
    // The function rewrites its argument, so the literal is copied into a writable buffer with
    // room to grow.
    std::strcpy(text, c.text);
    EXPECT_EQ(QKE_unit_replace_string(text, sizeof(text), c.prev, 1.0, c.system, c.kind), c.result)
        << c.text;
    EXPECT_STREQ(text, c.expected) << c.text;
  }
}

TEST(UnitReplace, PreferredScaleDividesTheUnit)
{
  char text[64] = "3km";
  // The factor is divided by the preferred scale: 1000 / 1000 gives "*1".
  EXPECT_EQ(QKE_unit_replace_string(text, sizeof(text), nullptr, 1000.0, QKE_UNIT_METRIC,
                                    QKE_UNIT_LENGTH),
            1);
  EXPECT_STREQ(text, "3*1,");
}

TEST(UnitReplace, ResultThatDoesNotFitLeavesTextUnchanged)
{
  /* "2cm" becomes "2*0.01," (8 bytes with the terminator). */
  char text[7] = "2cm";
  EXPECT_EQ(
      QKE_unit_replace_string(text, sizeof(text), nullptr, 1.0, QKE_UNIT_METRIC, QKE_UNIT_LENGTH),
      0);
  EXPECT_STREQ(text, "2cm");

  // The seven characters and the terminator fill these 8 bytes exactly, so with the case above a
  // limit that is off by one either way is caught.
  char exact[8] = "2CM";
  EXPECT_EQ(
      QKE_unit_replace_string(exact, sizeof(exact), nullptr, 1.0, QKE_UNIT_METRIC, QKE_UNIT_LENGTH),
      1);
  EXPECT_STREQ(exact, "2*0.01,");

  /* A unit-less text too long to wrap in the base unit. */
  std::string long_text(300, '1');
  std::string buffer = long_text;
  // Wrapped as "(...)*1," the text would take 305 characters and fit in 400 bytes, so the refusal
  // comes from the function's own limit and not from the caller's buffer.
  buffer.resize(400, '\0');
  EXPECT_EQ(QKE_unit_replace_string(buffer.data(), int(buffer.size()), nullptr, 1.0,
                                    QKE_UNIT_METRIC, QKE_UNIT_LENGTH),
            0);
  EXPECT_STREQ(buffer.c_str(), long_text.c_str());
}

TEST(UnitTables, Queries)
{
  EXPECT_DOUBLE_EQ(QKE_unit_closest_scalar(1.5, QKE_UNIT_METRIC, QKE_UNIT_LENGTH), 1.0);
  // 150 stays with the metre: the hectometre would be closer but is suppressed.
  EXPECT_DOUBLE_EQ(QKE_unit_closest_scalar(150.0, QKE_UNIT_METRIC, QKE_UNIT_LENGTH), 1.0);
  EXPECT_DOUBLE_EQ(QKE_unit_closest_scalar(0.005, QKE_UNIT_METRIC, QKE_UNIT_LENGTH), 0.001);
  EXPECT_DOUBLE_EQ(QKE_unit_closest_scalar(1.0, QKE_UNIT_NONE, QKE_UNIT_LENGTH), -1.0);
  // A system number outside the tables gives -1, the same as a system without a table.
  EXPECT_DOUBLE_EQ(QKE_unit_closest_scalar(1.0, 7, QKE_UNIT_LENGTH), -1.0);

  const UnitCollection *collection = nullptr;
  int length = -1;
  QKE_unit_get_system(&collection, &length, QKE_UNIT_IMPERIAL, QKE_UNIT_LENGTH);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(length, 8);
  // The length of 8 counts the closing entry with a null name, so the usable units have the
  // indices 0 to 6.
  EXPECT_EQ(collection->units[length - 1].name, nullptr);
  EXPECT_STREQ(QKE_unit_display_name(collection, 4), "Feet");
  EXPECT_DOUBLE_EQ(QKE_unit_scalar(collection, 0), 1609.344);

  // No metric table exists for this kind; both outputs are overwritten, so the imperial table from
  // the call above does not linger.
  QKE_unit_get_system(&collection, &length, QKE_UNIT_METRIC, 2);
  EXPECT_EQ(collection, nullptr);
  EXPECT_EQ(length, 0);
}

} // namespace
