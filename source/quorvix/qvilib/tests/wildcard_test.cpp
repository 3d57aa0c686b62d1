/*
 * Runs a table of pattern and text pairs through the wildcard matcher, covering stars that cross
 * slashes and leading dots, and an unclosed bracket that stands for itself.
 */
#include "QVI_wildcard.h"

#include <gtest/gtest.h>
#include <string>

TEST(WildcardMatch, StarsSetsEscapesAndCase)
{
  const struct {
    const char *pattern, *text;
    int flags;
    bool matches;
  } rows[] = {
      {"*.png", "shot.png", 0, true},
      {"*.png", "shot.png.txt", 0, false},
      {"*.png", "dir/a.png", 0, true},
      {"*rc", ".qvrc", 0, true},
      {"frame?.exr", "frame7.exr", 0, true},
      {"frame?.exr", "frame10.exr", 0, false},
      {"take[0-2]", "take1", 0, true},
      {"take[!0-2]", "take1", 0, false},
      {"a\\*", "a*", 0, true},
      {"a\\*", "ab", 0, false},
      {"*.PNG", "shot.png", 0, false},
      {"*.PNG", "shot.png", QVI_WILDCARD_FOLD_CASE, true},
      {"[", "[", 0, true},
      {"", "", 0, true},
      {"", "x", 0, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.text);
    // The matcher returns 0 for a match, hence the comparison. The whole text must match: "*.png"
    // refuses "shot.png.txt".
    EXPECT_EQ(QVI_wildcard_match(row.pattern, row.text, row.flags) == 0, row.matches);
  }
}
