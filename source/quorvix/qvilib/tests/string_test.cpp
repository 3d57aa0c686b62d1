/*
 * Runs the string helpers on fixed inputs and compares their results with expected values, mostly
 * from tables of rows whose names go to SCOPED_TRACE so that a failure tells its case. Output
 * buffers are usually filled with 'x' before a call, which exposes a missing terminator or a write
 * past the capacity. Strings that the helpers allocate go straight into GuardedText, which frees
 * them at the end of the scope, even when an ASSERT leaves the test early. The tests share no
 * objects and can run in any order.
 */
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include "MEM_guardedalloc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

/* Owns a guarded string for the length of a test. */
struct GuardedText {
  // May be null, since several tests wrap a result that is expected to be null.
  char *text;
  explicit GuardedText(char *t) : text(t) {}
  ~GuardedText()
  {
    if (text != nullptr) {
      MEM_free_block(text);
    }
  }
  // A copy would hold the same pointer, and both destructors would free the block.
  GuardedText(const GuardedText &) = delete;
  GuardedText &operator=(const GuardedText &) = delete;
};

TEST(StrCopyBounded, CutsAndAlwaysTerminates)
{
  struct Row {
    const char *name;
    size_t capacity;
    const char *expected;
  };
  const Row rows[] = {
      {"cut to capacity-1", 4, "abc"},
      {"capacity one gives empty", 1, ""},
      {"exact fit", 7, "abcdef"},
      {"roomy", 32, "abcdef"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char buffer[40];
    // With no zero byte in the buffer beforehand, the terminator that EXPECT_STREQ stops at must
    // come from the copy itself.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(QVI_str_copy_bounded(buffer, "abcdef", row.capacity), buffer);
    EXPECT_STREQ(buffer, row.expected);
    // The capacity counts the terminator, so this index is the first byte the copy must leave
    // alone. With capacity 4, "abc" and its zero fill bytes 0 to 3 and byte 4 stays 'x'. A new row
    // needs a capacity below 40 to keep this read inside the buffer.
    EXPECT_EQ(buffer[row.capacity], 'x') << "wrote past the capacity";
  }
}

TEST(StrCopyBounded, CapacityZeroWritesNothing)
{
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // Capacity zero has no room even for a terminator, so the buffer is not a string afterwards and
  // only its first byte can be checked.
  QVI_str_copy_bounded(buffer, "abc", 0);
  EXPECT_EQ(buffer[0], 'x');
}

TEST(StrFormatBounded, TruncatesAndReportsFullLength)
{
  char buffer[16];
  std::memset(buffer, 'x', sizeof(buffer));
  // The return value is the length of the whole text, 10, although capacity 8 keeps just seven
  // characters and the terminator. A result equal to or above the capacity therefore tells a
  // caller that the text was cut.
  EXPECT_EQ(QVI_str_format_bounded(buffer, 8, "%s", "0123456789"), 10);
  EXPECT_STREQ(buffer, "0123456");
  EXPECT_EQ(buffer[8], 'x');

  EXPECT_EQ(QVI_str_format_bounded(buffer, sizeof(buffer), "%d-%s", 42, "ok"), 5);
  EXPECT_STREQ(buffer, "42-ok");
}

TEST(StrFormatBounded, FormatErrorLeavesAnEmptyText)
{
  char buffer[16];
  std::memset(buffer, 'x', sizeof(buffer));
  /* A non-ASCII wide character cannot be converted in the default "C" locale. */
  EXPECT_EQ(QVI_str_format_bounded(buffer, sizeof(buffer), "%ls", L"caf\u00e9"), -1);
  // Callers may read the buffer even after a result of -1, so the failed call has to leave a
  // terminator in its first byte.
  EXPECT_STREQ(buffer, "");
}

TEST(StrDup, CopiesIntoNamedGuardedBlocks)
{
  GuardedText dup(QVI_str_dup("hello"));
  EXPECT_STREQ(dup.text, "hello");
  // The count is in bytes without the terminator, which the copy adds: three bytes of "hello"
  // become a four-byte block.
  GuardedText part(QVI_str_dup_n("hello", 3));
  EXPECT_STREQ(part.text, "hel");
  GuardedText cat(QVI_str_dup_cat("foo", "bar"));
  EXPECT_STREQ(cat.text, "foobar");
  // Null in gives null out and no block, so there is nothing to own here.
  EXPECT_EQ(QVI_str_dup(nullptr), nullptr);
}

TEST(StrFormatAlloc, HasNoFixedLimitBelowTheBuilders)
{
  const std::string long_text(3000, 'q');
  GuardedText text(QVI_str_format_alloc("<%s>", long_text.c_str()));
  // Building a std::string from null is undefined, so the test has to stop here if the allocation
  // gave nothing.
  ASSERT_NE(text.text, nullptr);
  EXPECT_EQ(std::string(text.text), "<" + long_text + ">");
}

TEST(StrLengthBounded, StopsAtMaximum)
{
  EXPECT_EQ(QVI_str_length_bounded("abc", 10), 3u);
  EXPECT_EQ(QVI_str_length_bounded("abcdef", 4), 4u);
  // There is no zero byte to find, so the maximum alone must stop the scan; looking at a fourth
  // byte would read outside the array.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(QVI_str_length_bounded(unterminated, 3), 3u);
}

/* A cut to a byte limit never ends inside a character. */
TEST(StrUtf8Cut, KeepsWholeCharacters)
{
  const struct {
    const char *text;
    size_t length, expected;
  } rows[] = {
      {"abc", 2, 2},
      {"a\xc3\xa9", 2, 1},         /* half of a two-byte character */
      {"a\xc3\xa9", 3, 3},
      {"\xe2\x82\xac\xe2\x82\xac", 4, 3}, /* one byte of the second three-byte one */
      {"\xe2\x82\xac\xe2\x82\xac", 5, 3},
      {"\xf0\x9f\x98\x80", 3, 0},
      {"\xf0\x9f\x98\x80", 4, 4},
      {"", 0, 0},
      {"\x80\x80\x80\x80\x80", 5, 5}, /* not UTF-8: left as it is */
  };
  for (const auto &row : rows) {
    // Lengths are bytes, not characters. For two three-byte characters and a limit of 4, byte 3
    // starts the second one but its other two bytes do not fit, so the cut moves back to 3.
    EXPECT_EQ(QVI_str_utf8_cut_length(row.text, row.length), row.expected) << row.text;
  }
  char name[] = "ab\xc3\xa9";
  // This form shortens the text in place, hence the writable array. A limit of 3 would keep 0xc3
  // without its second byte, so the terminator lands at index 2.
  QVI_str_utf8_cut(name, 3);
  EXPECT_STREQ(name, "ab");
}

/* A name copied into a field too short for it ends at the last character start that fits; one
 * that fits is copied byte for byte, stray bytes and all. */
TEST(StrCopyBoundedUtf8, CutsOnlyBetweenCharacters)
{
  const struct {
    const char *src;
    size_t capacity;
    const char *expected;
  } rows[] = {
      {"abcdef", 4, "abc"},
      {"ab\xc3\xa9z", 4, "ab"},                 /* the copy would end after 0xc3 */
      {"ab\xc3\xa9z", 5, "ab\xc3\xa9"},
      {"\xe2\x82\xac\xe2\x82\xac", 6, "\xe2\x82\xac"}, /* two bytes of the second */
      {"\xf0\x9f\x98\x80!", 4, ""},
      {"\xf0\x9f\x98\x80!", 5, "\xf0\x9f\x98\x80"},
      {"ab\xc3", 8, "ab\xc3"},                  /* fits: left as it is */
      {"\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80"},
      {"abc", 1, ""},
  };
  for (const auto &row : rows) {
    char dst[16];
    std::memset(dst, 'x', sizeof(dst));
    // The terminator takes one byte of the capacity before characters are fitted. "ab\xc3\xa9z"
    // with capacity 5 has room for four bytes, just enough for the two-byte character, while
    // capacity 4 leaves three and drops it whole.
    QVI_str_copy_bounded_utf8(dst, row.src, row.capacity);
    EXPECT_STREQ(dst, row.expected) << row.src << " in " << row.capacity;
  }
  char untouched[2] = {'q', 'q'};
  QVI_str_copy_bounded_utf8(untouched, "abc", 0);
  EXPECT_EQ(untouched[0], 'q');
}

TEST(StrCompare, CaseInsensitiveAndNatural)
{
  struct Row {
    const char *name;
    const char *a, *b;
    // Expected results of comparing a with b; the loop derives the opposite order by negating
    // them.
    int nocase, natural;
  };
  const Row rows[] = {
      {"equal ignoring case", "Hello", "hELLO", 0, 0},
      {"prefix first", "abc", "abcd", -1, -1},
      {"bytes unsigned", "a\xe9", "az", 1, 1},
      {"file9 before file10", "file9", "file10", 1, -1},
      {"leading zeros equal", "a01", "a1", -1, 0},
      {"B equals b", "B", "b", 0, 0},
      {"number then text", "img2b", "img2a", 1, 1},
      {"huge runs compare exactly", "x123456789012345678901", "x123456789012345678902", -1, -1},
      {"huge run against short", "x99999999999999999999", "x100", 1, 1},
      {"digit against letter", "1", "a", -1, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_str_compare_nocase(row.a, row.b), row.nocase);
    // Swapping the arguments must flip the sign, or a sort using this comparison would get
    // contradictory answers. The results are exactly -1, 0 or 1, so plain negation is enough.
    EXPECT_EQ(QVI_str_compare_nocase(row.b, row.a), -row.nocase);
    // Runs of digits compare by value: 9 is below 10, so "file9" comes first, although '9' is
    // above '1' as a character. Zero does not mean identical text, as "a01" and "a1" show. The
    // 21-digit rows exceed a 64-bit integer, so converting the runs to such numbers would not keep
    // their order.
    EXPECT_EQ(QVI_str_compare_natural(row.a, row.b), row.natural);
    EXPECT_EQ(QVI_str_compare_natural(row.b, row.a), -row.natural);
    EXPECT_EQ(QVI_str_equal_nocase(row.a, row.b), row.nocase == 0 ? 1 : 0);
  }
}

TEST(StrCompareNocaseN, StopsAtNOrTerminator)
{
  EXPECT_EQ(QVI_str_compare_nocase_n("ABCx", "abcy", 3), 0);
  EXPECT_EQ(QVI_str_compare_nocase_n("ABCx", "abcy", 4), -1);
  // Both strings end after two characters, so the count of 5 must not carry the comparison on to
  // "zz" or beyond the end of the shorter literal.
  EXPECT_EQ(QVI_str_compare_nocase_n("ab", "ab\0zz", 5), 0);
  EXPECT_EQ(QVI_str_compare_nocase_n("x", "y", 0), 0);
}

TEST(StrFindNocase, FindsIgnoringCase)
{
  const char *haystack = "Hello World";
  // The result points into the haystack, at index 6 where "World" starts, so it is not a block to
  // free.
  EXPECT_EQ(QVI_str_find_nocase(haystack, "WORLD"), haystack + 6);
  // An empty search text matches at the very start instead of counting as not found.
  EXPECT_EQ(QVI_str_find_nocase(haystack, ""), haystack);
  EXPECT_EQ(QVI_str_find_nocase(haystack, "worlds"), nullptr);
  EXPECT_EQ(QVI_str_find_nocase("", "a"), nullptr);
}

TEST(StrHasSuffixNocase, NeedsAShorterNonEmptySuffix)
{
  struct Row {
    const char *name;
    const char *text, *suffix;
    int expected;
  };
  const Row rows[] = {
      {"case folded", "image.PNG", ".png", 1},     {"not shorter", "png", "png", 0},
      {"empty suffix", "image.png", "", 0},        {"empty text", "", ".png", 0},
      {"other extension", "image.jpg", ".png", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The text must be longer than the suffix: "png" does not count as ending in "png", and an
    // empty suffix matches nothing.
    EXPECT_EQ(QVI_str_has_suffix_nocase(row.text, row.suffix), row.expected);
  }
}

TEST(StrReplaceAll, ReplacesWithoutTouchingTheInput)
{
  struct Row {
    const char *name;
    const char *text, *old_text, *new_text;
    const char *expected; /* null: no result */
  };
  const Row rows[] = {
      {"each match", "aXbXc", "X", "--", "a--b--c"},
      {"to empty", "XX", "X", "", ""},
      {"non-overlapping left to right", "aaaa", "aa", "b", "bb"},
      {"match at both ends", "XaX", "X", "yy", "yyayy"},
      {"absent gives copy", "abc", "X", "y", "abc"},
      {"empty old gives copy", "abc", "", "y", "abc"},
      {"null new gives copy", "abc", "b", nullptr, "abc"},
      {"null old gives copy", "abc", nullptr, "y", "abc"},
      {"empty text", "", "a", "b", nullptr},
      {"null text", nullptr, "a", "b", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* Kept in read-only storage on purpose: a write into the input would fault. */
    const std::string before = row.text ? row.text : "";
    // A search text that is absent, empty or null still yields a new block, so the owner can free
    // the result in every row. Matches are taken from the left without overlap: "aaaa" with "aa"
    // matches at 0 and 2 and gives "bb".
    GuardedText result(QVI_str_replace_all(row.text, row.old_text, row.new_text));
    // Null and empty are different results: removing both letters of "XX" gives an empty string,
    // while an empty input gives null.
    if (row.expected == nullptr) {
      EXPECT_EQ(result.text, nullptr);
    } else {
      ASSERT_NE(result.text, nullptr);
      EXPECT_STREQ(result.text, row.expected);
    }
    if (row.text != nullptr) {
      EXPECT_EQ(before, row.text);
    }
  }
}

TEST(StrReplaceChar, ReplacesEveryOccurrence)
{
  char text[] = "a\\b\\c";
  QVI_str_replace_char(text, '\\', '/');
  EXPECT_STREQ(text, "a/b/c");
  // There is nothing to check afterwards; the call just has to return when given null.
  QVI_str_replace_char(nullptr, 'a', 'b');
}

TEST(StrQuotedAfter, ExtractsTheQuotedName)
{
  struct Row {
    const char *name;
    const char *text, *prefix;
    const char *expected; /* null: no result */
  };
  const Row rows[] = {
      {"bone name", "pose.bones[\"Upper Arm\"].location", "bones[", "Upper Arm"},
      {"empty name", "bones[\"\"]", "bones[", ""},
      {"missing prefix", "pose.constraints[\"A\"]", "bones[", nullptr},
      {"missing closing quote", "bones[\"Arm", "bones[", nullptr},
      {"prefix at the very end", "pose.bones[", "bones[", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The prefix may stand anywhere in the text, and the name is what lies between the quotes
    // after it. Empty quotes give an empty string, whereas a missing prefix or closing quote gives
    // null.
    GuardedText result(QVI_str_quoted_after(row.text, row.prefix));
    if (row.expected == nullptr) {
      EXPECT_EQ(result.text, nullptr);
    } else {
      ASSERT_NE(result.text, nullptr);
      EXPECT_STREQ(result.text, row.expected);
    }
  }
}

TEST(StrTimeFromSeconds, FormatsHoursOnlyWhenPresent)
{
  struct Row {
    const char *name;
    double seconds;
    const char *expected;
  };
  const Row rows[] = {
      {"zero", 0.0, "00:00.00"},
      {"minutes", 65.25, "01:05.25"},
      {"hours", 3725.5, "01:02:05.50"},
      {"cut to eleven characters", 360000.0, "100:00:00.0"},
      {"infinite clamped, still cut", HUGE_VAL, "25000000000"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    // Twelve bytes are enough for the output: at most eleven characters and the terminator. 3725.5
    // seconds is 1 hour, 2 minutes and 5.5 seconds, while 100 hours would need twelve characters
    // and loses its last digit.
    QVI_str_time_from_seconds(row.seconds, buffer);
    EXPECT_STREQ(buffer, row.expected);
    EXPECT_EQ(buffer[12], 'x');
  }
}

TEST(Fnmatch, UsesTheStoredFlagValues)
{
  struct Row {
    const char *name;
    const char *pattern, *text;
    // The flags are plain numbers, so a change in what a stored number means makes these rows
    // fail. In expected, 0 is a match and 1 is none.
    int flags, expected;
  };
  const Row rows[] = {
      {"browser filter folds case", "*abc*", "xxABCyy", 16, 0},
      {"no folding without the flag", "*abc*", "xxABCyy", 0, 1},
      {"path name stops at slash", "*.png", "dir/a.png", 1, 1},
      {"star crosses slash without it", "*.png", "dir/a.png", 0, 0},
      {"period must match literally", "*rc", ".qvrc", 4, 1},
      {"no escape makes backslash literal", "a\\*", "a\\b", 2, 0},
      {"backslash escapes by default", "a\\*", "a\\b", 0, 1},
      {"leading directory", "dir", "dir/file", 8, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fnmatch(row.pattern, row.text, row.flags), row.expected);
  }
}

TEST(Setenv, SetsAndReplaces)
{
  ASSERT_TRUE(QVI_setenv("QVI_STRING_TEST_VAR", "one"));
  EXPECT_STREQ(std::getenv("QVI_STRING_TEST_VAR"), "one");
  // The second call has to overwrite the first value, not keep it.
  ASSERT_TRUE(QVI_setenv("QVI_STRING_TEST_VAR", "two"));
  EXPECT_STREQ(std::getenv("QVI_STRING_TEST_VAR"), "two");
  // The equals sign separates name and value in the environment, so a name containing one must be
  // refused.
  EXPECT_FALSE(QVI_setenv("BAD=NAME", "x"));
}
