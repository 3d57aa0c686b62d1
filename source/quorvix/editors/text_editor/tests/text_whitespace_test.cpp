/*
 * Checks the conversion of spaces to tabs and back, the clamping of the cursor's columns
 * afterwards, and the typing of line numbers digit by digit. The fixture builds lines as separate
 * guarded blocks because the conversion may replace a line's string and drop its format. clear()
 * frees whatever the lines hold at that moment, so it serves both between cases and at the end.
 */
#include "text_whitespace.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

/* A text whose lines are guarded blocks, as the kernel makes them. */
class TextWhitespaceTest : public ::testing::Test {
 protected:
  SpaceText st{};
  Text text{};

  void SetUp() override { st.tabnumber = 4; }
  void TearDown() override { clear(); }
  void clear()
  {
    // The next pointer is read before the block holding it is freed.
    for (auto *l = static_cast<TextLine *>(text.lines.first); l;) {
      auto *next = l->next;
      MEM_free_block(l->line);
      if (l->format) {
        MEM_free_block(l->format);
      }
      MEM_free_block(l);
      l = next;
    }
    text.lines = {};
  }
  TextLine *add(const std::string &s)
  {
    auto *l = MEM_calloc_struct<TextLine>("textline");
    l->line = static_cast<char *>(MEM_alloc_block(s.size() + 1, "textline_string"));
    memcpy(l->line, s.c_str(), s.size() + 1);
    l->len = int(s.size());
    QVI_list_push_back(&text.lines, l);
    return l;
  }
};

TEST_F(TextWhitespaceTest, ConvertsLines)
{
  struct Case {
    const char *line;
    int type;
    const char *result;
  };
  // Towards tabs, four spaces in a row become one tab whatever column they start at: five give a
  // tab and a space, and two stay. Towards spaces, a tab fills up to the next multiple of 4, so
  // after one character it gives three.
  const Case cases[] = {
      {"a     b", TEXT_WHITESPACE_TO_TABS, "a\t b"},
      {"ab  ", TEXT_WHITESPACE_TO_TABS, "ab  "},
      {"\tx", TEXT_WHITESPACE_TO_TABS, "\tx"},
      {"a\tb", TEXT_WHITESPACE_TO_SPACES, "a   b"},
      {"\t\tb", TEXT_WHITESPACE_TO_SPACES, "        b"},
      {"", TEXT_WHITESPACE_TO_TABS, ""},
  };
  for (const Case &c : cases) {
    clear();
    TextLine *l = add(c.line);
    l->format = static_cast<char *>(MEM_alloc_block_zeroed(4, "SyntaxFormat"));
    text.curl = text.sell = l;
    ASSERT_TRUE(text_convert_whitespace(&st, &text, c.type));
    EXPECT_STREQ(l->line, c.result) << c.line;
    EXPECT_EQ(l->len, int(strlen(c.result))) << c.line;
    if (strcmp(c.line, c.result) != 0) {
      EXPECT_EQ(l->format, nullptr) << c.line;
    }
  }
}

TEST_F(TextWhitespaceTest, ColumnsAreClampedToShortenedLines)
{
  TextLine *a = add("        x");
  TextLine *b = add("    ");
  text.curl = a;
  text.curc = 9;
  text.sell = b;
  text.selc = 4;
  ASSERT_TRUE(text_convert_whitespace(&st, &text, TEXT_WHITESPACE_TO_TABS));
  EXPECT_STREQ(a->line, "\t\tx");
  // Nine bytes shrink to three and four shrink to one, so both ends land on their line's new
  // length.
  EXPECT_EQ(text.curc, 3);
  EXPECT_EQ(text.selc, 1);
}

TEST(TextLineNumberTyping, DigitsWithinASecondAccumulate)
{
  TextLineNumberTyping typing{};
  EXPECT_EQ(text_line_number_type(&typing, 1, 100.0), 1);
  EXPECT_EQ(text_line_number_type(&typing, 2, 100.5), 12);
  // 1.2 seconds after the last digit the number starts again at 2.
  EXPECT_EQ(text_line_number_type(&typing, 2, 101.7), 2);
  // These nines follow the 2 after 0.3 seconds; the ninth would make 2999999999, more than an int
  // holds.
  for (int i = 0; i < 12; i++) {
    text_line_number_type(&typing, 9, 102.0);
  }
  EXPECT_EQ(typing.number, 2147483647) << "saturates";
}

}  // namespace
