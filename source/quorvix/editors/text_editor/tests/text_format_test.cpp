/*
 * Formats lines with text_format_line and compares the letters it stores, one for each expanded
 * character, along with tab expansion, block reuse and keyword lookup. set_lines() links the lines
 * and formats them from first to last, because a line takes up the string state in which the one
 * before it ended. format() and state() then read the result from the line's format block. The
 * expansion tests work on an ExpandedLine of their own, and the keyword test needs no fixture.
 */
#include "text_format.h"

#include "MEM_guardedalloc.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

/* A few linked lines, formatted top-down as the drawing does. */
class TextFormatTest : public ::testing::Test {
 protected:
  SpaceText st{};
  std::vector<std::string> sources;
  std::vector<TextLine> lines;

  void SetUp() override { st.tabnumber = 4; }
  void TearDown() override { free_formats(); }

  // The vector does not free the format blocks, so this must run before lines is reassigned.
  // Clearing the pointer keeps a later call from freeing the same block twice.
  void free_formats()
  {
    for (TextLine &l : lines) {
      if (l.format) {
        MEM_free_block(l.format);
        l.format = nullptr;
      }
    }
  }

  void set_lines(std::vector<std::string> text)
  {
    free_formats();
    sources = std::move(text);
    lines.assign(sources.size(), TextLine{});
    for (size_t i = 0; i < lines.size(); i++) {
      lines[i].line = sources[i].data();
      lines[i].len = int(sources[i].size());
      lines[i].prev = i ? &lines[i - 1] : nullptr;
      lines[i].next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
    }
    // A separate loop, so that the links are complete and the previous line already has its format
    // when a line is formatted.
    for (TextLine &l : lines) {
      text_format_line(&st, &l);
    }
  }

  std::string format(size_t i) const { return lines[i].format; }
  int state(size_t i) const { return text_format_end_state(lines[i].format); }
};

TEST_F(TextFormatTest, ClassesOfOneLine)
{
  struct Case {
    const char *line;
    const char *format;
  };
  // The cases show the letters: _ for blanks, ! for punctuation, n for numbers, l for strings, #
  // for comments, b for builtin keywords, v for special words and q for the rest. An exponent is
  // not part of a number, so 2.5e3 gives nnn and then qq. A dot counts as a number before a digit,
  // but as punctuation between names.
  const Case cases[] = {
      {"x1 = 2.5e3", "qq_!_nnnqq"},
      {"a.b", "q!q"},
      {".5", "nn"},
      {"define classic format", "qqqqqq_qqqqqqq_qqqqqq"},
      {"def(", "vvv!"},
      {"class A:", "vvvvv_q!"},
      {"from x import", "bbbb_q_bbbbbb"},
      {"a # 'b' \"c", "q_########"},
      {"s = 'it\\'s' + x", "q_!_lllllll_!_q"},
      {"'a\\'b", "lllll"},
      {"print(\"(\")", "bbbbb!lll!"},
      {"abc1 1abc", "qqqq_nqqq"},
  };
  for (const Case &c : cases) {
    set_lines({c.line});
    EXPECT_EQ(format(0), c.format) << c.line;
  }
}

TEST_F(TextFormatTest, StringStateCarriesAcrossLines)
{
  set_lines({"x = \"\"\"doc", "still 'in' it", "end\"\"\" + 1", "'open"});
  EXPECT_EQ(state(0), TEXT_FORMAT_STRING_DOUBLE | TEXT_FORMAT_STRING_TRIPLE);
  // Single quotes and blanks mean nothing inside a string opened by three double quotes, so all 13
  // characters are string letters.
  EXPECT_EQ(format(1), std::string(13, 'l'));
  EXPECT_EQ(state(1), 6);
  EXPECT_EQ(format(2), "llllll_!_n");
  EXPECT_EQ(state(2), 0);
  /* An unterminated single-quoted string still carries into the next line. */
  EXPECT_EQ(state(3), TEXT_FORMAT_STRING_SINGLE);

  /* An escaped quote keeps a single-quoted string open to the end of the line. */
  set_lines({"'a\\'b", "c'"});
  EXPECT_EQ(state(0), TEXT_FORMAT_STRING_SINGLE);
  EXPECT_EQ(format(1), "ll");
  EXPECT_EQ(state(1), 0);
}

TEST_F(TextFormatTest, TabsExpandToTheNextStop)
{
  ExpandedLine el;
  text_expanded_init(&el);
  // With stops four apart, "a" takes cell 0, the first tab cells 1 to 3, the second cells 4 to 7
  // and "b" cell 8.
  EXPECT_EQ(text_expand_tabs(&st, &el, "a\t\tb"), 1 + 3 + 4 + 1);
  EXPECT_STREQ(el.chars, "a       b");
  // For each expanded cell, the index of the source character it came from; the cells of a tab
  // share one index.
  const int indices[] = {0, 1, 1, 1, 2, 2, 2, 2, 3};
  for (int i = 0; i < el.len; i++) {
    EXPECT_EQ(el.indices[i], indices[i]) << i;
  }
  st.tabnumber = 8;
  EXPECT_EQ(text_expand_tabs(&st, &el, "\tx"), 9);
  text_expanded_free(&el);

  /* The format has one letter per expanded character. */
  st.tabnumber = 4;
  set_lines({"\tif"});
  EXPECT_EQ(format(0), "____bb");
}

TEST_F(TextFormatTest, LongLinesGrowAndShortOnesStayInline)
{
  ExpandedLine el;
  text_expanded_init(&el);
  const size_t before = MEM_blocks_in_use();
  text_expand_tabs(&st, &el, std::string(254, 'x').c_str());
  EXPECT_EQ(MEM_blocks_in_use(), before);
  EXPECT_EQ(el.capacity, 0);

  std::string big(1 << 20, 'y');
  big[1000] = '\t';
  const int len = text_expand_tabs(&st, &el, big.c_str());
  // The tab sits at column 1000, a multiple of four, so it fills four cells and adds three to the
  // length.
  EXPECT_EQ(len, (1 << 20) + 3);
  EXPECT_EQ(el.indices[len - 1], (1 << 20) - 1);
  EXPECT_EQ(el.chars[len], '\0');
  text_expanded_free(&el);
  EXPECT_EQ(MEM_blocks_in_use(), before);

  // This comes after the block counts, as the format block it allocates lives until TearDown.
  set_lines({std::string(5000, 'z') + " # c"});
  EXPECT_EQ(format(0).size(), 5004u);
  EXPECT_EQ(format(0).back(), '#');
}

TEST_F(TextFormatTest, FormatBlockIsReusedWhenLongEnough)
{
  set_lines({"longer line"});
  const char *block = lines[0].format;
  // Changed in place, because set_lines() would free the very block whose reuse is checked.
  sources[0] = "short";
  lines[0].line = sources[0].data();
  text_format_line(&st, &lines[0]);
  EXPECT_EQ(lines[0].format, block);
  EXPECT_EQ(format(0), "qqqqq");
  EXPECT_TRUE(text_format_ensure(&lines[0], 40));
  EXPECT_NE(lines[0].format, nullptr);
}

TEST(TextKeywords, WholeWordsOnly)
{
  struct Case {
    const char *str;
    int builtin, special;
  };
  // The result is the length of the word at the start of the string, or -1. A bracket or blank
  // ends a word, while a letter or underscore continues it, so "def(" gives 3 and "is_" gives -1.
  // "def" and "class" are in both lists, and the formatting above shows them as special words.
  const Case cases[] = {
      {"import", 6, -1}, {"imports", -1, -1}, {"def(", 3, 3},     {"class", 5, 5},
      {"classic", -1, -1}, {"in x", 2, -1},   {"is_", -1, -1},    {"yield", 5, -1},
      {"", -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(text_find_builtin_keyword(c.str), c.builtin) << c.str;
    EXPECT_EQ(text_find_special_word(c.str), c.special) << c.str;
  }
}

}  // namespace
