/*
 * Tests TextString from construction through growth, formatting, slicing and comparison. Most
 * tests are tables of named rows, with the row name traced so that a failure shows which case
 * broke. Exact capacities are checked as well as texts, so a change to the slack or to the fixed
 * buffer sizes fails here. expect_text is the shared check that length, characters and terminator
 * agree.
 */
#include "TextString.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

/* Readable failures: gtest prints a TextString as its text. */
void PrintTo(const TextString &s, std::ostream *os)
{
  *os << '"' << (s.Text() != nullptr ? s.Text() : "(null)") << '"' << " (capacity " << s.Capacity()
      << ")";
}

// Measures the expected text with strlen, so it does not suit texts with embedded zero bytes. A
// failed ASSERT leaves this helper but not the calling test.
static void expect_text(const TextString &s, const char *expected)
{
  ASSERT_NE(s.Text(), nullptr);
  EXPECT_EQ(s.Length(), int(std::strlen(expected)));
  EXPECT_STREQ(s.Text(), expected);
  /* The zero byte behind the text is part of the contract. */
  EXPECT_EQ(s.Text()[s.Length()], '\0');
}

TEST(TextStringConstruct, TextAndCapacityOfEachForm)
{
  struct Row {
    const char *name;
    TextString value;
    const char *text;
    int capacity;
  };
  const char bytes[] = "abcdef";
  // Outside the two fixed 32-byte forms, the capacity is the length plus 8: "hello" gives 5 + 8 =
  // 13 and "abef" gives 4 + 8 = 12. A length of -5 counts as 0 and gives 8.
  const Row rows[] = {
      {"default", TextString(), "", 32},
      {"one character", TextString('q'), "q", 9},
      {"zero-terminated", TextString("hello"), "hello", 13},
      {"empty zero-terminated", TextString(""), "", 8},
      {"byte range", TextString(bytes, 3), "abc", 11},
      {"two byte ranges", TextString(bytes, 2, bytes + 4, 2), "abef", 12},
      {"number", TextString(-1234), "-1234", 32},
      {"copy", TextString(TextString("hello")), "hello", 13},
      {"negative length", TextString(bytes, -5), "", 8},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    expect_text(row.value, row.text);
    EXPECT_EQ(row.value.Capacity(), row.capacity);
  }
}

TEST(TextStringConstruct, NullPointerHasNoBufferUntilTextIsStored)
{
  TextString s(static_cast<const char *>(nullptr));
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Text(), nullptr);
  EXPECT_EQ(s.Capacity(), 0);

  // With capacity 0 even a short append must allocate: 2 + 8 = 10 bytes.
  s.AppendBytes("xy", 2);
  expect_text(s, "xy");
  EXPECT_EQ(s.Capacity(), 10);
}

TEST(TextStringGrow, BufferIsReplacedOnlyWhenTooSmall)
{
  TextString s;
  s.AppendBytes("abc", 3);
  expect_text(s, "abc");
  EXPECT_EQ(s.Capacity(), 32);

  /* 32 bytes hold 31 characters and the terminator; one more needs new length + 8. */
  const std::string fill(28, 'x');
  // 3 + 28 = 31 characters need exactly 32 bytes, so the default buffer still fits.
  s.AppendBytes(fill.c_str(), 28);
  EXPECT_EQ(s.Length(), 31);
  EXPECT_EQ(s.Capacity(), 32);
  s.AppendBytes("y", 1);
  EXPECT_EQ(s.Length(), 32);
  EXPECT_EQ(s.Capacity(), 40);
  EXPECT_EQ(std::string(s.Text()), "abc" + fill + "y");

  /* Setting shorter text keeps the buffer; longer text drops the old text. */
  s.SetBytes("z", 1);
  expect_text(s, "z");
  EXPECT_EQ(s.Capacity(), 40);
  const std::string big(50, 'b');
  // 50 characters need 51 bytes, more than the 40 present, so the new buffer has 50 + 8 = 58.
  s = big.c_str();
  EXPECT_EQ(s.Capacity(), 58);
  EXPECT_EQ(std::string(s.Text()), big);
}

TEST(TextStringGrow, EnsureCapacityKeepsTextOnlyWhenAsked)
{
  TextString kept("abc");
  // The buffer of "abc" has 11 bytes and 101 are needed, so it is replaced by one of 100 + 8.
  kept.EnsureCapacity(100, true);
  expect_text(kept, "abc");
  EXPECT_EQ(kept.Capacity(), 108);

  TextString dropped("abc");
  dropped.EnsureCapacity(100, false);
  EXPECT_EQ(dropped.Capacity(), 108);
  expect_text(dropped, "");

  TextString roomy("abc");
  // The 11 bytes present cover the 6 needed, so the call returns before it looks at keep and the
  // text survives.
  roomy.EnsureCapacity(5, false);
  expect_text(roomy, "abc");
  EXPECT_EQ(roomy.Capacity(), 11);
}

TEST(TextStringGrow, OwnTextAsSource)
{
  /* The source lies in the buffer that the operation replaces or overwrites. */
  TextString doubled("abcd");
  // The 12-byte buffer already has room for 8 characters and the terminator, so this append stays
  // in place and copies characters 0 to 3 to positions 4 to 7.
  doubled.AppendBytes(doubled.Text(), doubled.Length());
  expect_text(doubled, "abcdabcd");

  TextString tail("abcdef");
  // Source positions 2 to 5 overlap target positions 0 to 3, which a plain memcpy must not be
  // given.
  tail.SetBytes(tail.Text() + 2, 4);
  expect_text(tail, "cdef");

  TextString self("same");
  self = self;
  expect_text(self, "same");
}

TEST(TextStringPrintf, FormatsIntoALargeBuffer)
{
  TextString s("old");
  // The 11-byte buffer is below the 2048 threshold, so a buffer of 2048 + 8 bytes takes its place.
  s.Printf("%s=%d", "frames", 25);
  expect_text(s, "frames=25");
  EXPECT_EQ(s.Capacity(), 2056);

  /* Output beyond the buffer is cut to its size minus one. */
  const std::string big(3000, 'p');
  // The 2056-byte size is now kept, which leaves room for 2055 of the 3000 characters.
  s.Printf("%s", big.c_str());
  EXPECT_EQ(s.Length(), 2055);
  EXPECT_EQ(std::string(s.Text()), big.substr(0, 2055));

  TextString own("abc");
  // The argument points into the old buffer, which must stay alive until formatting is done.
  own.Printf("[%s]", own.Text());
  expect_text(own, "[abc]");
}

TEST(TextStringParts, PrefixSubstringIndexOf)
{
  const TextString abcd("abcd");
  const TextString abcdef("abcdef");
  struct Row {
    const char *name;
    TextString value;
    const char *expected;
  };
  // Positions and counts are clamped, not rejected. For "abcdef", Substring(2, 100) has 6 - 2 = 4
  // characters left, and Substring(9, 1) starts at 6 with none left.
  const Row rows[] = {
      {"prefix longer than the string", abcd.Prefix(10), "abcd"},
      {"prefix", abcd.Prefix(2), "ab"},
      {"prefix of nothing", abcd.Prefix(0), ""},
      {"substring to past the end", abcdef.Substring(2, 100), "cdef"},
      {"substring inside", abcdef.Substring(1, 3), "bcd"},
      {"substring starting past the end", abcdef.Substring(9, 1), ""},
      {"substring starting at the end", abcdef.Substring(6, 3), ""},
      {"negative count", abcdef.Substring(2, -1), ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    expect_text(row.value, row.expected);
  }

  EXPECT_EQ(abcdef.IndexOf('x', 0), -1);
  EXPECT_EQ(abcdef.IndexOf('c', 0), 2);
  // Starting at 1 skips the match at 0 and finds the next one at 3.
  EXPECT_EQ(TextString("abcabc").IndexOf('a', 1), 3);
  EXPECT_EQ(abcdef.IndexOf('a', 50), -1);
}

TEST(TextStringParts, ToUpperChangesLettersOnly)
{
  TextString s("Frame 12, end.");
  s.ToUpper();
  expect_text(s, "FRAME 12, END.");
}

TEST(TextStringSplit, PartsBetweenSeparators)
{
  struct Row {
    const char *name;
    const char *input;
    std::vector<std::string> expected;
  };
  // A part is added while the scan position is before the end. After the last separator of "a,b,"
  // the position is 4, equal to the length, so no further part follows.
  const Row rows[] = {
      {"three parts", "a,b,c", {"a", "b", "c"}},
      {"empty middle part", "a,,b", {"a", "", "b"}},
      {"trailing separator", "a,b,", {"a", "b"}},
      {"leading separator", ",a", {"", "a"}},
      {"no separator", "abc", {"abc"}},
      {"empty string", "", {}},
      {"only a separator", ",", {""}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The split string is a temporary that is gone after this statement; the parts stay usable
    // because they own copies.
    const std::vector<TextString> parts = TextString(row.input).Split(',');
    // Must be fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(parts.size(), row.expected.size());
    for (size_t i = 0; i < parts.size(); i++) {
      expect_text(parts[i], row.expected[i].c_str());
    }
  }
}

TEST(TextStringCompare, EqualLengthsAndBytes)
{
  struct Row {
    const char *name;
    TextString a;
    TextString b;
    bool equal;
  };
  // Eight characters are compared as two 4-byte words, and a ninth goes through the byte loop. The
  // rows with embedded zeros pass a length, since strlen would stop after "a".
  const Row rows[] = {
      {"same text", TextString("abcdefgh"), TextString("abcdefgh"), true},
      {"differ in the last word-aligned byte", TextString("abcdefgh"), TextString("abcdefgX"),
       false},
      {"differ in the tail", TextString("abcdefghi"), TextString("abcdefghj"), false},
      {"prefix is not equal", TextString("abc"), TextString("abcd"), false},
      {"null string equals empty", TextString(static_cast<const char *>(nullptr)), TextString(""),
       true},
      {"embedded zero bytes count", TextString("a\0b", 3), TextString("a\0c", 3), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.a == row.b, row.equal);
    // Both orders are checked, since equality must be symmetric.
    EXPECT_EQ(row.b == row.a, row.equal);
  }
}
