/* Cursor, selection, motion, editing, block operations, search and markers of texts. */

#include "QKE_text.h"

#include "text_fixture.h"

#include "MEM_guardedalloc.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

using Lines = std::vector<std::string>;

// Walks one text through the selection calls, then checks the ordering helpers case by case. In
// the strings from ends_of the cursor comes first and the selection end second, each as a
// zero-based line and byte column, so select-all on three lines gives (0,0)(2,5).
TEST_F(TextFixture, SelectionEndsAndOrder)
{
  Text *text = make_text({"alpha", "beta", "gamma"});
  EXPECT_EQ(QKE_text_has_selection(text), 0);
  QKE_text_select_all(text);
  EXPECT_EQ(ends_of(text), "(0,0)(2,5)");
  EXPECT_EQ(QKE_text_has_selection(text), 1);

  // The cursor starts in the middle of "beta", so the expected (1,0)(1,4) shows that both ends
  // move out to the borders of the line, not just the selection end.
  set_cursor(text, 1, 2);
  QKE_text_select_line(text);
  EXPECT_EQ(ends_of(text), "(1,0)(1,4)");
  // Collapsing brings the selection end to the cursor: (1,0)(1,4) becomes (1,0)(1,0), not
  // (1,4)(1,4).
  QKE_text_selection_collapse(text);
  EXPECT_EQ(ends_of(text), "(1,0)(1,0)");

  struct Case {
    const char *name;
    // Cursor line and column, then selection line and column, in the argument order of set_ends.
    int cl, cc, sl, sc;
    const char *first; /* "(line,column)" */
    const char *ordered;
  };
  // Both sort keys are covered: on one line the columns decide, and on different lines the line
  // decides even where its column is larger, as with (0,4) before (2,0).
  const Case cases[] = {
      {"cursor first on one line", 0, 1, 0, 3, "(0,1)", "(0,1)(0,3)"},
      {"selection first on one line", 0, 3, 0, 1, "(0,1)", "(0,1)(0,3)"},
      {"cursor line first", 0, 4, 2, 0, "(0,4)", "(0,4)(2,0)"},
      {"selection line first", 2, 0, 0, 4, "(0,4)", "(0,4)(2,0)"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    TextLine *line;
    int column;
    // Asks for the earlier end without changing either one; the ordering further down then works
    // on the ends as set_ends left them.
    QKE_text_cursor_first(text, &line, &column);
    std::string first = "(";
    // The text keeps its ends as line pointers, so the line number has to be looked up by the
    // position in the list before it can be compared.
    first += std::to_string(QVI_list_index_of(&text->lines, line));
    first += ",";
    first += std::to_string(column);
    first += ")";
    EXPECT_EQ(first, row.first);
    // Taken right before the ordering, so that the comparison afterwards covers that one call.
    const int undo_pos = text->undo_pos;
    QKE_text_cursor_order(text);
    EXPECT_EQ(ends_of(text), row.ordered);
    EXPECT_EQ(text->undo_pos, undo_pos) << "ordering is not recorded";
  }

  // Unlike ordering, a swap exchanges the ends whatever their order, here moving the cursor behind
  // the selection end, and it does leave a record: a single opcode byte. The 0 at the end of the
  // history is the terminator behind the last record.
  set_ends(text, 0, 1, 2, 3);
  QKE_text_cursor_swap(text);
  EXPECT_EQ(ends_of(text), "(2,3)(0,1)");
  EXPECT_EQ(history_of(text), (std::vector<int>{QKE_TEXT_UNDO_SWAP, 0}));
}

// Popping drops the selection and leaves both ends at its first or last position. The cursor is
// set behind the selection end here, so the pop has to sort out which end comes first before it
// can choose.
TEST_F(TextFixture, PoppingTheSelectionRecordsTheMoveOfItsEnd)
{
  Text *text = make_text({"alpha", "beta"});
  set_ends(text, 1, 2, 0, 1);
  QKE_text_selection_pop_first(text);
  EXPECT_EQ(ends_of(text), "(0,1)(0,1)");
  /* The selection end went from (1, 2) to the cursor at (0, 1). */
  EXPECT_EQ(history_of(text), (std::vector<int>{19, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 19, 0}));

  set_ends(text, 1, 2, 0, 1);
  // Empties the history, so that what the following call records is not mixed with the earlier
  // pop.
  QKE_text_undo_init(text);
  QKE_text_selection_pop_last(text);
  EXPECT_EQ(ends_of(text), "(1,2)(1,2)");

  // With both ends on one spot there is nothing to pop; undo_pos stays at -1, the value of an
  // empty history.
  set_cursor(text, 0, 3);
  QKE_text_undo_init(text);
  QKE_text_selection_pop_first(text);
  EXPECT_EQ(text->undo_pos, -1) << "no selection, no record";
}

// Checks the one-column steps together with the exact bytes they record. A plain step is one
// opcode without operands: 1 and 2 move the cursor left and right, 5 and 6 the selection end. A
// history of just {0} means that nothing was recorded.
TEST_F(TextFixture, OneColumnMoves)
{
  struct Case {
    const char *name;
    // The second argument of the move calls chooses what moves: 0 takes the cursor and drops the
    // selection, 1 moves the selection end and leaves the cursor in place.
    std::function<void(Text *)> move;
    int cl, cc, sl, sc;
    const char *ends;
    std::vector<int> history;
  };
  // In the last case the cursor is at 4 and the selection end at 1. The selection is popped to
  // column 1 first, recorded as a 19 move from 4 to 1, and then the step left goes on to column 0,
  // recorded as 1. Two records result from one call.
  const Case cases[] = {
      {"left", [](Text *t) { QKE_text_move_left(t, 0); }, 1, 2, 1, 2, "(1,1)(1,1)", {1, 0}},
      {"left over the line start",
       [](Text *t) { QKE_text_move_left(t, 0); },
       1,
       0,
       1,
       0,
       "(0,5)(0,5)",
       {1, 0}},
      {"left at the text start",
       [](Text *t) { QKE_text_move_left(t, 0); },
       0,
       0,
       0,
       0,
       "(0,0)(0,0)",
       {0}},
      {"right over the line end",
       [](Text *t) { QKE_text_move_right(t, 0); },
       0,
       5,
       0,
       5,
       "(1,0)(1,0)",
       {2, 0}},
      {"right at the text end",
       [](Text *t) { QKE_text_move_right(t, 0); },
       2,
       3,
       2,
       3,
       "(2,3)(2,3)",
       {0}},
      {"selection end left",
       [](Text *t) { QKE_text_move_left(t, 1); },
       1,
       2,
       1,
       2,
       "(1,2)(1,1)",
       {5, 0}},
      {"selection end right",
       [](Text *t) { QKE_text_move_right(t, 1); },
       1,
       2,
       1,
       2,
       "(1,2)(1,3)",
       {6, 0}},
      {"left pops to the first end",
       [](Text *t) { QKE_text_move_left(t, 0); },
       0,
       4,
       0,
       1,
       "(0,0)(0,0)",
       {19, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 19, 1, 0}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // A new text for each row gives each move an empty history, so the whole buffer can be
    // compared and not just its tail.
    Text *text = make_text({"alpha", "beta", "xyz"});
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    row.move(text);
    EXPECT_EQ(ends_of(text), row.ends);
    EXPECT_EQ(history_of(text), row.history);
  }
}

// A vertical step that keeps its column is recorded with the short up or down opcode. When the
// column has to change, as from (1,5) onto the two-byte line "ab" at (2,2), the record is a move
// between two positions instead.
TEST_F(TextFixture, VerticalMovesKeepOrClampTheColumn)
{
  struct Case {
    const char *name;
    bool up;
    int sel;
    int line, column;
    const char *ends;
    int op; /* the first history byte */
  };
  // At the first and last line there is no line to go to, so the column runs to the border: up
  // from (0,3) gives (0,0), and down from (2,0) gives (2,2).
  const Case cases[] = {
      {"down keeps the column", false, 0, 0, 2, "(1,2)(1,2)", QKE_TEXT_UNDO_CDOWN},
      {"down onto a shorter line", false, 0, 1, 5, "(2,2)(2,2)", QKE_TEXT_UNDO_CTO},
      {"up keeps the column", true, 0, 2, 1, "(1,1)(1,1)", QKE_TEXT_UNDO_CUP},
      {"up on the first line goes to its start", true, 0, 0, 3, "(0,0)(0,0)", QKE_TEXT_UNDO_CTO},
      {"down on the last line goes to its end", false, 0, 2, 0, "(2,2)(2,2)", QKE_TEXT_UNDO_CTO},
      {"selection end down", false, 1, 0, 1, "(0,1)(1,1)", QKE_TEXT_UNDO_SDOWN},
      {"selection end up", true, 1, 1, 1, "(1,1)(0,1)", QKE_TEXT_UNDO_SUP},
      {"selection end up onto a shorter line", true, 1, 1, 6, "(1,6)(0,3)", QKE_TEXT_UNDO_STO},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"abc", "abcdefg", "ab"});
    set_cursor(text, row.line, row.column);
    if (row.up) {
      QKE_text_move_up(text, row.sel);
    } else {
      QKE_text_move_down(text, row.sel);
    }
    EXPECT_EQ(ends_of(text), row.ends);
    // Stops the test if nothing was recorded, since the first buffer byte is a record's opcode
    // only when there is a record.
    ASSERT_GE(text->undo_pos, 0);
    // The buffer holds plain chars; the cast keeps the comparison with the opcode free of sign
    // extension.
    EXPECT_EQ(static_cast<unsigned char>(text->undo_buf[0]), row.op);
  }
}

TEST_F(TextFixture, JumpsAndPositionMoves)
{
  struct Case {
    const char *name;
    std::function<void(Text *)> move;
    int line, column;
    const char *ends;
  };
  // QKE_text_move_to takes the line before the column and the selection switch last. With the
  // switch at 1, as in the last case, the cursor stays at (2,2) and just the selection end goes to
  // (0,1).
  const Case cases[] = {
      {"line start", [](Text *t) { QKE_text_move_line_start(t, 0); }, 1, 3, "(1,0)(1,0)"},
      {"line end", [](Text *t) { QKE_text_move_line_end(t, 0); }, 1, 3, "(1,7)(1,7)"},
      {"text start", [](Text *t) { QKE_text_move_text_start(t, 0); }, 2, 1, "(0,0)(0,0)"},
      {"text end", [](Text *t) { QKE_text_move_text_end(t, 0); }, 0, 1, "(2,2)(2,2)"},
      {"selection end to the text end", [](Text *t) { QKE_text_move_text_end(t, 1); }, 0, 1,
       "(0,1)(2,2)"},
      {"to a position", [](Text *t) { QKE_text_move_to(t, 1, 4, 0); }, 0, 0, "(1,4)(1,4)"},
      {"to a column past the line", [](Text *t) { QKE_text_move_to(t, 0, 99, 0); }, 2, 0,
       "(0,3)(0,3)"},
      {"to a line past the text", [](Text *t) { QKE_text_move_to_line(t, 40, 0); }, 0, 2,
       "(2,0)(2,0)"},
      {"to a negative line", [](Text *t) { QKE_text_move_to(t, -3, 1, 1); }, 2, 2, "(2,2)(0,1)"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"abc", "abcdefg", "ab"});
    set_cursor(text, row.line, row.column);
    row.move(text);
    EXPECT_EQ(ends_of(text), row.ends);
  }

  // The cursor is already at (0,0), so the jump to the line start has nowhere to go.
  Text *text = make_text({"abc"});
  QKE_text_move_line_start(text, 0);
  EXPECT_EQ(text->undo_pos, -1) << "a move that does not move leaves no record";
}

// Pins down how far one jump goes. A single space next to the cursor is crossed together with the
// word behind it, while a run of two spaces is a stop of its own: from column 5 of "abc  def" a
// left jump ends at 3, not at 0.
TEST_F(TextFixture, WordJumps)
{
  struct Case {
    const char *name;
    Lines lines;
    bool left;
    int line, column;
    const char *ends;
  };
  // A jump at a line border crosses the line break and stops there: from (1,0) left gives (0,2),
  // the end of "ab", without going on over that word.
  const Case cases[] = {
      {"left after one space crosses the word before it", {"abc def"}, true, 0, 4, "(0,0)(0,0)"},
      {"left after two spaces stops at the word end", {"abc  def"}, true, 0, 5, "(0,3)(0,3)"},
      {"left inside a word goes to its start", {"abc defgh"}, true, 0, 7, "(0,4)(0,4)"},
      {"left over punctuation alone", {"x = foo"}, true, 0, 3, "(0,2)(0,2)"},
      {"left at a line start crosses the line", {"ab", "cd"}, true, 1, 0, "(0,2)(0,2)"},
      {"right before one space crosses the word after it", {"abc def"}, false, 0, 3, "(0,7)(0,7)"},
      {"right before two spaces stops at the next word", {"abc  def"}, false, 0, 3, "(0,5)(0,5)"},
      {"right over a call", {"foo(bar)"}, false, 0, 0, "(0,3)(0,3)"},
      {"right at a line end crosses the line", {"ab", "cd"}, false, 0, 2, "(1,0)(1,0)"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text(row.lines);
    set_cursor(text, row.line, row.column);
    if (row.left) {
      QKE_text_jump_word_left(text, 0);
    } else {
      QKE_text_jump_word_right(text, 0);
    }
    EXPECT_EQ(ends_of(text), row.ends);
    /* One move record and nothing else. */
    ASSERT_EQ(text->undo_pos, 13);
    // However many bytes it crosses, the jump is stored as one 14-byte position move, whose last
    // byte is at index 13.
    EXPECT_EQ(static_cast<unsigned char>(text->undo_buf[0]), QKE_TEXT_UNDO_CTO);
  }
}

// With TXT_TABSTOSPACES a typed tab fills up to the next multiple of 4 instead of adding a fixed
// number of spaces. Column 2 gets two spaces, column 3 gets one, and column 4, already on a stop,
// gets a full four.
TEST_F(TextFixture, TypingTabs)
{
  struct Case {
    const char *name;
    int flags;
    int column;
    const char *line;
  };
  const Case cases[] = {
      {"at column 2 as spaces", TXT_TABSTOSPACES, 2, "ab  cd"},
      {"at column 0 as spaces", TXT_TABSTOSPACES, 0, "    abcd"},
      {"at column 3 as spaces", TXT_TABSTOSPACES, 3, "abc d"},
      {"at column 4 as spaces", TXT_TABSTOSPACES, 4, "abcd    "},
      {"as a tab", 0, 2, "ab\tcd"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"abcd"}, row.flags);
    set_cursor(text, 0, row.column);
    EXPECT_EQ(QKE_text_add_char(text, '\t'), 1);
    EXPECT_EQ(lines_of(text), Lines{row.line});
    // The bytes behind the cursor are not touched, so its column is the new length less what
    // followed it. At column 2, "ab  cd" has 6 bytes and 2 followed, which gives 4; with a real
    // tab it is 5 - 2 = 3.
    EXPECT_EQ(text->curc, int(std::strlen(row.line)) - (4 - row.column));
  }
}

// Typing over a selection removes it first and puts the byte in its place: from "hello" the "h"
// stays, from "world" the "ld", and X goes between them.
TEST_F(TextFixture, TypingReplacesTheSelectionAndSplitsLines)
{
  Text *text = make_text({"hello", "world"});
  set_ends(text, 0, 1, 1, 3);
  EXPECT_EQ(QKE_text_add_char(text, 'X'), 1);
  EXPECT_EQ(lines_of(text), Lines{"hXld"});
  EXPECT_EQ(ends_of(text), "(0,2)(0,2)");

  // A newline is not stored in a line but splits it at the cursor, which goes to the start of the
  // new line.
  EXPECT_EQ(QKE_text_add_char(text, '\n'), 1);
  EXPECT_EQ(lines_of(text), (Lines{"hX", "ld"}));
  EXPECT_EQ(ends_of(text), "(1,0)(1,0)");
  EXPECT_EQ(text->flags & TXT_ISDIRTY, TXT_ISDIRTY);

  // A refused byte must leave the history as it was, besides returning 0; the position saved here
  // shows that.
  const int pos = text->undo_pos;
  EXPECT_EQ(QKE_text_add_char(text, '\0'), 0) << "a zero byte would cut the line";
  EXPECT_EQ(lines_of(text), (Lines{"hX", "ld"}));
  EXPECT_EQ(text->undo_pos, pos);
  // Without a text the call reports that nothing was added instead of reading through the pointer.
  EXPECT_EQ(QKE_text_add_char(nullptr, 'a'), 0);
}

// Overwriting replaces the byte under the cursor and steps over it. Where there is none to
// replace, or where a selection is open, it falls back to typing.
TEST_F(TextFixture, OverwritingBytes)
{
  Text *text = make_text({"abc"});
  set_cursor(text, 0, 1);
  EXPECT_EQ(QKE_text_replace_char(text, 'X'), 1);
  EXPECT_EQ(lines_of(text), Lines{"aXc"});
  EXPECT_EQ(text->curc, 2);
  // The overwrite is stored as two records, the deletion of 'b' (22) and then the insertion of 'X'
  // (20). Each keeps its byte between two copies of the opcode.
  EXPECT_EQ(history_of(text), (std::vector<int>{22, 'b', 22, 20, 'X', 20, 0}));

  set_cursor(text, 0, 3);
  EXPECT_EQ(QKE_text_replace_char(text, 'd'), 1);
  EXPECT_EQ(lines_of(text), Lines{"aXcd"}) << "at the line end it types";

  // The selection covers "aX". Both bytes go and Y takes their place, leaving "cd" as it was; an
  // overwrite at the cursor alone would have given "YXcd".
  set_ends(text, 0, 0, 0, 2);
  EXPECT_EQ(QKE_text_replace_char(text, 'Y'), 1);
  EXPECT_EQ(lines_of(text), Lines{"Ycd"}) << "over a selection it types";
}

// At the end of the text delete has nothing to take, and at its start backspace has nothing
// either. Both must leave the lines and the history alone.
TEST_F(TextFixture, DeleteAndBackspaceAtTheEnds)
{
  Text *text = make_text({"ab", "cd"});
  // Gives the history something to hold, so that the final comparison would also notice a record
  // being dropped, not just one being added.
  QKE_text_add_char(text, 'x');
  const std::vector<int> history = history_of(text);

  set_cursor(text, 1, 2);
  QKE_text_delete_char(text);
  EXPECT_EQ(lines_of(text), (Lines{"xab", "cd"}));
  set_cursor(text, 0, 0);
  QKE_text_backspace_char(text);
  EXPECT_EQ(lines_of(text), (Lines{"xab", "cd"}));
  EXPECT_EQ(history_of(text), history);
}

// Opcode 22 stands for a byte deleted at the cursor and 21 for one taken by backspace. They are
// kept apart because the cursor was on different sides of the byte. Joining two lines is recorded
// as the removal of a '\n'.
TEST_F(TextFixture, DeleteAndBackspace)
{
  struct Case {
    const char *name;
    bool backspace;
    int cl, cc, sl, sc;
    Lines lines;
    const char *ends;
    std::vector<int> history;
  };
  // A removed selection is recorded as opcode 23, the length in four bytes, the text, the length
  // again and the opcode again. "bc\nd" has length 4, with the line break counted as one byte.
  // Both selection cases expect the same bytes although their ends are reversed.
  const Case cases[] = {
      {"delete a byte", false, 0, 1, 0, 1, {"ac", "de"}, "(0,1)(0,1)", {22, 'b', 22, 0}},
      {"delete joins at a line end", false, 0, 3, 0, 3, {"abcde"}, "(0,3)(0,3)", {22, '\n', 22, 0}},
      {"backspace a byte", true, 0, 2, 0, 2, {"ac", "de"}, "(0,1)(0,1)", {21, 'b', 21, 0}},
      {"backspace joins at a line start",
       true,
       1,
       0,
       1,
       0,
       {"abcde"},
       "(0,3)(0,3)",
       {21, '\n', 21, 0}},
      {"delete removes a selection",
       false,
       0,
       1,
       1,
       1,
       {"ae"},
       "(0,1)(0,1)",
       {23, 4, 0, 0, 0, 'b', 'c', '\n', 'd', 4, 0, 0, 0, 23, 0}},
      {"backspace removes a selection",
       true,
       1,
       1,
       0,
       1,
       {"ae"},
       "(0,1)(0,1)",
       {23, 4, 0, 0, 0, 'b', 'c', '\n', 'd', 4, 0, 0, 0, 23, 0}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"abc", "de"});
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    if (row.backspace) {
      QKE_text_backspace_char(text);
    } else {
      QKE_text_delete_char(text);
    }
    EXPECT_EQ(lines_of(text), row.lines);
    EXPECT_EQ(ends_of(text), row.ends);
    EXPECT_EQ(history_of(text), row.history);
  }
}

// What is left of the first and the last line is joined: from (0,2) to (2,3) "on" and "ee" remain
// and form "onee". Removing everything still leaves one empty line, because a text needs a line
// for its cursor.
TEST_F(TextFixture, DeletingSelections)
{
  struct Case {
    const char *name;
    int cl, cc, sl, sc;
    Lines lines;
  };
  const Case cases[] = {
      {"within a line", 1, 1, 1, 3, {"one", "t", "three", "four"}},
      {"across lines", 0, 2, 2, 3, {"onee", "four"}},
      {"across lines, ends reversed", 3, 1, 1, 0, {"one", "our"}},
      {"everything", 0, 0, 3, 4, {""}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"one", "two", "three", "four"});
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    QKE_text_delete_selected(text);
    EXPECT_EQ(lines_of(text), row.lines);
    EXPECT_EQ(QKE_text_has_selection(text), 0);
  }
}

// Word deletion covers the same range as a word jump from the cursor. Left from column 7 takes
// "def"; right from column 4 takes the one space and "ghi", since a single space is crossed
// together with the word behind it.
TEST_F(TextFixture, DeletingWords)
{
  Text *text = make_text({"abc def ghi"});
  set_cursor(text, 0, 7);
  QKE_text_delete_word_left(text);
  EXPECT_EQ(lines_of(text), Lines{"abc  ghi"});
  EXPECT_EQ(ends_of(text), "(0,4)(0,4)");
  QKE_text_delete_word_right(text);
  EXPECT_EQ(lines_of(text), Lines{"abc "});
}

// An inserted buffer is split at its newlines: the first piece goes behind the text before the
// cursor, and the last one goes in front of the text that followed it. "ab\ncd" in "XY" gives
// "Xab" and "cdY", with the cursor ending behind "cd".
TEST_F(TextFixture, InsertingABuffer)
{
  struct Case {
    const char *name;
    const char *in;
    Lines lines;
    const char *ends;
  };
  const Case cases[] = {
      {"one line", "ab", {"XabY"}, "(0,3)(0,3)"},
      {"two lines", "ab\ncd", {"Xab", "cdY"}, "(1,2)(1,2)"},
      {"whole lines in between", "ab\ncd\nef\ngh", {"Xab", "cd", "ef", "ghY"}, "(3,2)(3,2)"},
      {"ending in a newline", "ab\n", {"Xab", "Y"}, "(1,0)(1,0)"},
      {"tabs stay tabs", "\t\n\t", {"X\t", "\tY"}, "(1,1)(1,1)"},
      {"empty", "", {"XY"}, "(0,1)(0,1)"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // The flag is set on purpose: it changes typed tabs, while the tabs of an inserted buffer must
    // come through unchanged.
    Text *text = make_text({"XY"}, TXT_TABSTOSPACES);
    set_cursor(text, 0, 1);
    QKE_text_insert_buffer(text, row.in);
    EXPECT_EQ(lines_of(text), row.lines);
    EXPECT_EQ(ends_of(text), row.ends);
    /* One text record for all of it. */
    const int n = int(std::strlen(row.in));
    // The record is an opcode, four length bytes, the n bytes of text, four length bytes and an
    // opcode, so n + 10 bytes in all and a last index of n + 9. For "ab" that is 11; the empty
    // string is recorded too and gives 9.
    EXPECT_EQ(text->undo_pos, n + 9);
    EXPECT_EQ(static_cast<unsigned char>(text->undo_buf[0]), QKE_TEXT_UNDO_IBLOCK);
  }
}

// Writing inserts at the cursor, not at the end of the text, and then sends the cursor to the end:
// "1\n2" goes behind the "t" of "top", and the cursor finishes behind "2op".
TEST_F(TextFixture, WriteAndClear)
{
  Text *text = make_text({"top"});
  set_cursor(text, 0, 1);
  QKE_text_write(text, "1\n2");
  EXPECT_EQ(lines_of(text), (Lines{"t1", "2op"}));
  EXPECT_EQ(ends_of(text), "(1,3)(1,3)");
  /* The insertion, then the move from where it left the cursor to the end. */
  const std::vector<int> history = history_of(text);
  // Three inserted bytes make a record of 13, the move takes 14, and one is the terminator. The
  // size is asserted because the next check steps 13 elements into the vector.
  ASSERT_EQ(history.size(), size_t(13 + 14 + 1));
  EXPECT_EQ(std::vector<int>(history.begin() + 13, history.end()),
            (std::vector<int>{18, 1, 0, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 18, 0}));

  const int pos = text->undo_pos;
  // Wiping the flags first shows that the dirty flag seen afterwards was set by the clearing and
  // not by the write before it.
  text->flags = 0;
  QKE_text_clear(text);
  EXPECT_EQ(lines_of(text), Lines{""});
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
  EXPECT_EQ(text->undo_pos, pos) << "clearing is not recorded";
  EXPECT_EQ(text->flags & TXT_ISDIRTY, TXT_ISDIRTY);
}

// Line-wise operations work on whole lines, wherever the ends are inside them. Afterwards the ends
// are in order and cover those lines in full: indenting (0,1)(1,1) by four spaces gives
// (0,0)(1,5).
TEST_F(TextFixture, BlockOperations)
{
  struct Case {
    const char *name;
    std::function<void(Text *)> op;
    int flags;
    Lines before;
    int cl, cc, sl, sc;
    Lines after;
    const char *ends;
    int record;
  };
  // Unindent and uncomment take at most one prefix per line and skip lines without it: "  b" stays
  // because it has fewer than four spaces, and "##z" keeps one '#'. The last case checks that a
  // line emptied this way remains as a line.
  const Case cases[] = {
      {"indent with spaces",
       QKE_text_indent,
       TXT_TABSTOSPACES,
       {"a", "b", "c"},
       0,
       1,
       1,
       1,
       {"    a", "    b", "c"},
       "(0,0)(1,5)",
       QKE_TEXT_UNDO_INDENT},
      {"indent with a tab",
       QKE_text_indent,
       0,
       {"a", "b", "c"},
       1,
       0,
       2,
       1,
       {"a", "\tb", "\tc"},
       "(1,0)(2,2)",
       QKE_TEXT_UNDO_INDENT},
      {"indent, selection above the cursor",
       QKE_text_indent,
       0,
       {"a", "b", "c"},
       2,
       0,
       0,
       0,
       {"\ta", "\tb", "\tc"},
       "(0,0)(2,2)",
       QKE_TEXT_UNDO_INDENT},
      {"unindent only lines that start indented",
       QKE_text_unindent,
       TXT_TABSTOSPACES,
       {"    a", "  b", "     c"},
       0,
       0,
       2,
       0,
       {"a", "  b", " c"},
       "(0,0)(2,2)",
       QKE_TEXT_UNDO_UNINDENT},
      {"comment",
       QKE_text_comment,
       0,
       {"x = 1", "y"},
       0,
       3,
       1,
       1,
       {"#x = 1", "#y"},
       "(0,0)(1,2)",
       QKE_TEXT_UNDO_COMMENT},
      {"uncomment",
       QKE_text_uncomment,
       0,
       {"#x", "y", "##z"},
       0,
       0,
       2,
       0,
       {"x", "y", "#z"},
       "(0,0)(2,2)",
       QKE_TEXT_UNDO_UNCOMMENT},
      {"uncomment emptying the only line",
       QKE_text_uncomment,
       0,
       {"#"},
       0,
       0,
       0,
       1,
       {""},
       "(0,0)(0,0)",
       QKE_TEXT_UNDO_UNCOMMENT},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text(row.before, row.flags);
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    row.op(text);
    EXPECT_EQ(lines_of(text), row.after);
    EXPECT_EQ(ends_of(text), row.ends);
    // An opcode, two positions of six bytes each and the closing opcode make 14 bytes, so the last
    // index is 13. The changed bytes themselves are not part of the record.
    ASSERT_EQ(text->undo_pos, 13) << "one move record with both ends";
    EXPECT_EQ(static_cast<unsigned char>(text->undo_buf[0]), row.record);
  }
}

// The search starts at the later end of the selection, so repeating it finds the next match and
// not the one already selected. On success the cursor is put at the start of the match and the
// selection end behind it.
TEST_F(TextFixture, FindingStrings)
{
  struct Case {
    const char *name;
    const char *needle;
    int wrap;
    int cl, cc, sl, sc;
    int found;
    const char *ends;
  };
  // With wrap on, the search goes on from the first line and comes back to the line it started on,
  // this time from its start: from (1,3) behind "cd-" it still finds "cd" at column 0. In the
  // reversed case nothing is found from column 6 on, yet the ends come out in order.
  const Case cases[] = {
      {"on the selection line", "ab", 0, 0, 0, 0, 0, 1, "(0,0)(0,2)"},
      {"behind the selection", "ab", 0, 0, 0, 0, 2, 1, "(0,4)(0,6)"},
      {"on a following line", "zz", 0, 0, 0, 0, 0, 1, "(2,1)(2,3)"},
      {"missing below without wrap", "ab", 0, 1, 0, 1, 0, 0, "(1,0)(1,0)"},
      {"from the top with wrap", "ab", 1, 1, 0, 1, 0, 1, "(0,0)(0,2)"},
      {"the start line again from its start", "cd", 1, 1, 3, 1, 3, 1, "(1,0)(1,2)"},
      {"nowhere", "qq", 1, 1, 0, 1, 0, 0, "(1,0)(1,0)"},
      {"ends reversed search from the later end", "ab", 0, 0, 6, 0, 1, 0, "(0,1)(0,6)"},
      {"empty string", "", 1, 0, 0, 0, 0, 0, "(0,0)(0,0)"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"abxxab", "cd-", "xzz"});
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    EXPECT_EQ(QKE_text_find_string(text, row.needle, row.wrap), row.found);
    EXPECT_EQ(ends_of(text), row.ends);
  }
}

// Exercises the line primitives directly, where markers and ends must be corrected along with the
// list. Otherwise they would keep pointing at a line that is gone.
TEST_F(TextFixture, DeleteAndJoinLinesPrimitives)
{
  Text *text = make_text({"a", "bc", "d", "e"});
  add_marker(text, 1, 0, 1);
  add_marker(text, 2, 0, 1);
  add_marker(text, 3, 0, 1);
  set_ends(text, 2, 1, 2, 0);

  // "d" is appended to "bc", so everything on its line moves two columns right: marker 2:0-1
  // becomes 1:2-3, and the ends go from columns 1 and 0 to 3 and 2. The marker on the line below
  // just moves up by one.
  QKE_text_join_lines(text, line_at(text, 1), line_at(text, 2));
  EXPECT_EQ(lines_of(text), (Lines{"a", "bcd", "e"}));
  EXPECT_EQ(markers_of(text), (Lines{"1:0-1", "1:2-3", "2:0-1"}));
  EXPECT_EQ(ends_of(text), "(1,3)(1,2)") << "ends on the joined line move with it";

  QKE_text_join_lines(text, line_at(text, 0), line_at(text, 2));
  EXPECT_EQ(lines_of(text), (Lines{"a", "bcd", "e"})) << "only a line and its next join";

  QKE_text_delete_line(text, line_at(text, 1));
  EXPECT_EQ(lines_of(text), (Lines{"a", "e"}));
  EXPECT_EQ(markers_of(text), Lines{"1:0-1"});
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)") << "ends on the deleted line go to the first line";

  Text *other = make_text({"x"});
  QKE_text_delete_line(text, line_at(other, 0));
  EXPECT_EQ(lines_of(other), Lines{"x"}) << "a line of another text is left alone";
  QKE_text_delete_line(text, line_at(text, 0));
  // Now the last remaining line is deleted. An empty line has to take its place, as the cursor and
  // the selection end need a line to point at.
  QKE_text_delete_line(text, line_at(text, 0));
  EXPECT_EQ(lines_of(text), Lines{""}) << "the list is never left empty";
}

/* Markers. */

TEST_F(TextFixture, MarkersStaySortedAndMatchByGroupAndFlags)
{
  // The markers are added out of order to show that the list sorts itself by line and then by
  // start column. The second one is given as 5 to 3 and is stored as 3-5.
  Text *text = make_text({"0123456789", "abcdef"});
  add_marker(text, 1, 2, 4, 1);
  add_marker(text, 0, 5, 3, 1, TMARK_TEMP);
  add_marker(text, 0, 1, 2, 2, TMARK_EDITALL);
  add_marker(text, 0, 7, 7, 2);
  EXPECT_EQ(markers_of(text), (Lines{"0:1-2", "0:3-5", "0:7-7", "1:2-4"}));
  const TextMarker *first = static_cast<const TextMarker *>(text->markers.first);
  // Compares exactly four bytes with explicit lengths, without relying on a terminating zero in
  // the colour.
  EXPECT_EQ(std::string(first->color, 4), std::string("\1\2\3\4", 4));

  struct Case {
    const char *name;
    int line, start, end, group, flags;
    const char *found; /* "line:start-end" or "" */
  };
  // A region does not include its end column, so 5 to 6 misses the marker 3-5, but an empty marker
  // such as 7-7 also counts at the region's end. Group 0 and flags 0 match everything. Otherwise
  // both must hold for the same marker: TMARK_EDITALL is on a group 2 marker, so asking for it
  // with group 1 finds nothing.
  const Case cases[] = {
      {"overlap", 0, 4, 6, 0, 0, "0:3-5"},
      {"touching is no overlap", 0, 5, 6, 0, 0, ""},
      {"empty marker inside", 0, 6, 8, 0, 0, "0:7-7"},
      {"empty marker at the region's end", 0, 6, 7, 0, 0, "0:7-7"},
      {"by group", 0, 0, 10, 2, 0, "0:1-2"},
      {"by flags", 0, 0, 10, 0, TMARK_TEMP, "0:3-5"},
      {"flags all needed", 0, 0, 10, 1, TMARK_EDITALL, ""},
      {"other line", 1, 0, 3, 0, 0, "1:2-4"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    const TextMarker *m = QKE_text_marker_find_region(text, line_at(text, row.line), row.start,
                                                      row.end, row.group, row.flags);
    EXPECT_EQ(m ? std::to_string(m->lineno) + ":" + std::to_string(m->start) + "-" +
                      std::to_string(m->end)
                : "",
              row.found);
  }
  // Lookup by a single column is wider than by region: column 5 hits the marker 3-5 here, although
  // the region from 5 to 6 did not.
  const TextMarker *at = QKE_text_marker_find(text, line_at(text, 0), 5, 0, 0);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->start, 3) << "a marker's end column counts as inside";
  EXPECT_EQ(QKE_text_marker_find(text, line_at(text, 0), 6, 0, 0), nullptr);

  // Columns 0 to 4 overlap both 1-2 and 3-5, and both are removed. The result tells whether
  // anything was removed and is not a count, hence 1 and not 2.
  EXPECT_EQ(QKE_text_marker_clear_region(text, line_at(text, 0), 0, 4, 0, 0), 1);
  EXPECT_EQ(markers_of(text), (Lines{"0:7-7", "1:2-4"}));
  EXPECT_EQ(QKE_text_marker_clear_region(text, line_at(text, 0), 0, 4, 0, 0), 0);
  EXPECT_EQ(QKE_text_markers_clear(text, 1, 0), 1);
  EXPECT_EQ(markers_of(text), Lines{"0:7-7"});
  EXPECT_EQ(QKE_text_markers_clear(text, 0, 0), 1);
  EXPECT_EQ(QKE_text_markers_clear(text, 0, 0), 0);
}

// Each case runs one edit with the same three markers and checks where they end up. They have to
// move, grow or shrink with the bytes they cover, and follow their line when its number changes.
TEST_F(TextFixture, EditsCarryMarkersAlong)
{
  struct Case {
    const char *name;
    std::function<void(Text *)> edit;
    int cl, cc, sl, sc;
    Lines lines;
    Lines markers;
  };
  /* Markers start at 0:2-5, 0:7-8 and 1:1-3 on "0123456789" and "abcdef". */
  const Case cases[] = {
      {"typing inside grows",
       [](Text *t) { QKE_text_add_char(t, 'x'); },
       0,
       3,
       0,
       3,
       {"012x3456789", "abcdef"},
       {"0:2-6", "0:8-9", "1:1-3"}},
      {"typing at a start grows it",
       [](Text *t) { QKE_text_add_char(t, 'x'); },
       0,
       2,
       0,
       2,
       {"01x23456789", "abcdef"},
       {"0:2-6", "0:8-9", "1:1-3"}},
      {"typing at an end grows it",
       [](Text *t) { QKE_text_add_char(t, 'x'); },
       0,
       5,
       0,
       5,
       {"01234x56789", "abcdef"},
       {"0:2-6", "0:8-9", "1:1-3"}},
      {"typing before moves",
       [](Text *t) { QKE_text_add_char(t, 'x'); },
       0,
       0,
       0,
       0,
       {"x0123456789", "abcdef"},
       {"0:3-6", "0:8-9", "1:1-3"}},
      {"delete inside shrinks",
       QKE_text_delete_char,
       0,
       3,
       0,
       3,
       {"012456789", "abcdef"},
       {"0:2-4", "0:6-7", "1:1-3"}},
      {"backspace inside shrinks",
       QKE_text_backspace_char,
       0,
       4,
       0,
       4,
       {"012456789", "abcdef"},
       {"0:2-4", "0:6-7", "1:1-3"}},
      {"delete between moves the later one",
       QKE_text_delete_char,
       0,
       6,
       0,
       6,
       {"012345789", "abcdef"},
       {"0:2-5", "0:6-7", "1:1-3"}},
      {"split carries the tail",
       QKE_text_split_line,
       0,
       6,
       0,
       6,
       {"012345", "6789", "abcdef"},
       {"0:2-5", "1:1-2", "2:1-3"}},
      {"split inside a marker leaves it above",
       QKE_text_split_line,
       0,
       3,
       0,
       3,
       {"012", "3456789", "abcdef"},
       {"0:2-5", "1:4-5", "2:1-3"}},
      {"join carries markers up",
       QKE_text_delete_char,
       0,
       10,
       0,
       10,
       {"0123456789abcdef"},
       {"0:2-5", "0:7-8", "0:11-13"}},
      {"selection inside a marker shrinks it",
       QKE_text_delete_selected,
       0,
       3,
       0,
       4,
       {"012456789", "abcdef"},
       {"0:2-4", "0:6-7", "1:1-3"}},
      {"selection over a marker's edge removes it",
       QKE_text_delete_selected,
       0,
       1,
       0,
       3,
       {"03456789", "abcdef"},
       {"0:5-6", "1:1-3"}},
      {"selection across lines",
       QKE_text_delete_selected,
       0,
       6,
       1,
       2,
       {"012345cdef"},
       {"0:2-5", "0:6-7"}},
      {"inserted lines push markers down",
       [](Text *t) { QKE_text_insert_buffer(t, "p\nq\nr"); },
       0,
       9,
       0,
       9,
       {"012345678p", "q", "r9", "abcdef"},
       {"0:2-5", "0:7-8", "3:1-3"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"0123456789", "abcdef"});
    add_marker(text, 0, 2, 5);
    add_marker(text, 0, 7, 8);
    add_marker(text, 1, 1, 3);
    // The ends are set after the markers and right before the edit, so each case starts from
    // exactly the ends in its row.
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    row.edit(text);
    EXPECT_EQ(lines_of(text), row.lines);
    EXPECT_EQ(markers_of(text), row.markers);
  }
}

// The outer marker comes first in the list and reaches past the edit, while the inner one behind
// it ends before column 5. Each has to be judged by its own columns: the outer one grows to 0-10
// and the inner one keeps 1-2.
TEST_F(TextFixture, NestedMarkersOnlyChangeWhereTheEditIs)
{
  Text *text = make_text({"0123456789"});
  add_marker(text, 0, 0, 9);
  add_marker(text, 0, 1, 2);
  set_cursor(text, 0, 5);
  QKE_text_add_char(text, 'x');
  EXPECT_EQ(markers_of(text), (Lines{"0:0-10", "0:1-2"})) << "the inner marker ends before it";
  QKE_text_backspace_char(text);
  EXPECT_EQ(markers_of(text), (Lines{"0:0-9", "0:1-2"}));
}

// Backspace at a marker's start and delete at its end take the marker instead of a byte of text.
// The flags decide how many go: TMARK_EDITALL removes the whole group, unless TMARK_TEMP is set on
// the marker as well.
TEST_F(TextFixture, BackspaceAndDeleteAtMarkerEdgesEditTheMarker)
{
  struct Case {
    const char *name;
    bool backspace;
    int column;
    int flags_of_hit;
    Lines markers;
  };
  /* 0:2-4 group 1 (flags under test), 0:6-8 group 1 with TMARK_EDITALL, 1:0-1 group 2. */
  const Case cases[] = {
      {"backspace at the start removes it alone", true, 2, 0, {"0:6-8", "1:0-1"}},
      {"delete at the end removes it alone", false, 4, 0, {"0:6-8", "1:0-1"}},
      {"a group marker takes its group along", true, 2, TMARK_EDITALL, {"1:0-1"}},
      {"a temporary group marker goes alone",
       true,
       2,
       TMARK_EDITALL | TMARK_TEMP,
       {"0:6-8", "1:0-1"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({"0123456789", "ab"});
    add_marker(text, 0, 2, 4, 1, row.flags_of_hit);
    // Has the same group as the marker under test, so it shows whether the removal spread. The
    // marker added next carries the same flag in another group and must survive in each case.
    add_marker(text, 0, 6, 8, 1, TMARK_EDITALL);
    add_marker(text, 1, 0, 1, 2, TMARK_EDITALL);
    set_cursor(text, 0, row.column);
    if (row.backspace) {
      QKE_text_backspace_char(text);
    } else {
      QKE_text_delete_char(text);
    }
    EXPECT_EQ(lines_of(text), (Lines{"0123456789", "ab"})) << "the text stays";
    EXPECT_EQ(markers_of(text), row.markers);
    EXPECT_EQ(text->undo_pos, -1) << "nothing is recorded";
  }
}

// At the line end overwriting falls back to typing, and a typed byte at a marker's end would
// normally make the marker grow. The overwrite must not pass that on: the marker stays at 1-3
// while the line grows to four bytes.
TEST_F(TextFixture, OverwriteAtAMarkerEndDoesNotStretchIt)
{
  Text *text = make_text({"abc"});
  add_marker(text, 0, 1, 3);
  set_cursor(text, 0, 3);
  QKE_text_replace_char(text, 'd');
  EXPECT_EQ(lines_of(text), Lines{"abcd"});
  EXPECT_EQ(markers_of(text), Lines{"0:1-3"});
}

TEST_F(TextFixture, OperationsWithoutACursorLineDoNothing)
{
  Text *text = make_text({"abc"});
  // Only the cursor line is cleared; the lines themselves remain, so an operation that went ahead
  // anyway would show up in the text or in the history.
  text->curl = nullptr;
  // Functions that take just the text are listed directly; those with more arguments are wrapped
  // in a lambda to fit the same signature.
  const std::vector<std::function<void(Text *)>> ops = {
      [](Text *t) { QKE_text_add_char(t, 'a'); },
      [](Text *t) { QKE_text_replace_char(t, 'a'); },
      QKE_text_delete_char,
      QKE_text_backspace_char,
      QKE_text_split_line,
      QKE_text_indent,
      QKE_text_comment,
      [](Text *t) { QKE_text_insert_buffer(t, "x\ny"); },
      [](Text *t) { QKE_text_move_left(t, 0); },
      [](Text *t) { QKE_text_jump_word_right(t, 0); },
      [](Text *t) { QKE_text_find_string(t, "a", 1); },
  };
  for (size_t i = 0; i < ops.size(); i++) {
    SCOPED_TRACE(i);
    ops[i](text);
    // The same operations must also accept having no text at all.
    ops[i](nullptr);
    EXPECT_EQ(text->curl, nullptr);
    EXPECT_EQ(lines_of(text), Lines{"abc"});
    EXPECT_EQ(text->undo_pos, -1);
  }
}

TEST_F(TextFixture, ColumnsPastTheLineAreKeptInside)
{
  Text *text = make_text({"ab", "cd"});
  // Written straight into the fields to get a column far behind the end. The edit has to bring 50
  // back to 2, the length of "ab", before it uses it as an offset into the line.
  text->curc = 50;
  text->selc = 50;
  QKE_text_add_char(text, 'x');
  EXPECT_EQ(lines_of(text), (Lines{"abx", "cd"}));
  set_ends(text, 1, -7, 1, -7);
  QKE_text_backspace_char(text);
  EXPECT_EQ(lines_of(text), Lines{"abxcd"});
}

/* Lines hold UTF-8 while columns count bytes. An edit at an end stored inside a character of
 * several bytes (a document keeps the columns as they were) reads it at the character's start,
 * and deleting or typing over such a character takes all of its bytes, so no edit leaves half a
 * character in a line or a copy. A stray continuation byte goes with the character before it,
 * as the cursor steps over it. (In "gr\xc3\xb6\xc3\x9fz" the o umlaut takes columns 2 and 3,
 * the sharp s 4 and 5.) */
TEST_F(TextFixture, EditsNeverSplitACharacterOfSeveralBytes)
{
  // A hex escape takes in every hex digit that follows it, so a letter from a to f or a digit
  // right behind one would change the byte. The 'z' here ends the escape.
  const std::string word = "gr\xc3\xb6\xc3\x9fz", no_umlaut = "gr\xc3\x9fz";
  // Builds the edit for a given byte. The byte is captured by value, because the returned function
  // runs long after this call has ended.
  const auto type = [](char c) { return [c](Text *t) { QKE_text_add_char(t, c); }; };
  const auto over = [](char c) { return [c](Text *t) { QKE_text_replace_char(t, c); }; };
  const auto paste = [](Text *t) { QKE_text_insert_buffer(t, "\xe2\x82\xac"); };
  struct Case {
    const char *name;
    std::string line;
    int cc, sc;
    std::function<void(Text *)> edit;
    std::string after; /* lines joined by '\n' */
    const char *ends;
  };
  // Column 3 lies inside the umlaut and is read as 2, so typing 'y' there puts it in front and
  // leaves the cursor at 3. Backspace from 5, inside the sharp s, starts at 4 and therefore
  // removes the umlaut and not the sharp s. In "a\xb6z" the stray byte belongs to the "a", so
  // column 1 is read as 0.
  const Case cases[] = {
      {"type inside the o umlaut", word, 3, 3, type('y'), "gry\xc3\xb6\xc3\x9fz", "(0,3)(0,3)"},
      {"paste inside it", word, 3, 3, paste, "gr\xe2\x82\xac\xc3\xb6\xc3\x9fz", "(0,5)(0,5)"},
      {"split inside it", word, 3, 3, QKE_text_split_line, "gr\n\xc3\xb6\xc3\x9fz", "(1,0)(1,0)"},
      {"delete before it", word, 2, 2, QKE_text_delete_char, no_umlaut, "(0,2)(0,2)"},
      {"delete inside it", word, 3, 3, QKE_text_delete_char, no_umlaut, "(0,2)(0,2)"},
      {"backspace after it", word, 4, 4, QKE_text_backspace_char, no_umlaut, "(0,2)(0,2)"},
      {"backspace in the sharp s", word, 5, 5, QKE_text_backspace_char, no_umlaut, "(0,2)(0,2)"},
      {"overwrite it", word, 2, 2, over('y'), "gry\xc3\x9fz", "(0,3)(0,3)"},
      {"overwrite inside it", word, 3, 3, over('y'), "gry\xc3\x9fz", "(0,3)(0,3)"},
      {"select to inside it", word, 0, 3, QKE_text_delete_selection, "\xc3\xb6\xc3\x9fz",
       "(0,0)(0,0)"},
      {"select from inside it", word, 3, 5, QKE_text_delete_selection, no_umlaut, "(0,2)(0,2)"},
      {"backspace over a stray continuation byte", "a\xb6z", 2, 2, QKE_text_backspace_char, "z",
       "(0,0)(0,0)"},
      {"type between a and the stray byte after it", "a\xb6z", 1, 1, type('y'), "ya\xb6z",
       "(0,1)(0,1)"},
      {"delete the word a stray byte follows", "a\xb6 b", 0, 0, QKE_text_delete_word_right, " b",
       "(0,0)(0,0)"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({row.line});
    set_ends(text, 0, row.cc, 0, row.sc);
    row.edit(text);
    std::string after;
    for (const std::string &line : lines_of(text)) {
      after += (after.empty() ? "" : "\n") + line;
    }
    EXPECT_EQ(after, row.after);
    EXPECT_EQ(ends_of(text), row.ends);
  }

  // The backspace removes two bytes. A single undo has to return both, as stopping after one would
  // leave half a character in the line.
  Text *text = make_text({word});
  set_cursor(text, 0, 4);
  QKE_text_backspace_char(text);
  QKE_text_undo(text);
  EXPECT_EQ(lines_of(text), Lines{word}) << "one undo step brings the character back whole";

  const struct {
    int cc, sc;
    const char *copied;
  } copies[] = {{3, 5, "\xc3\xb6"}, {1, 3, "r"}, {5, 7, "\xc3\x9fz"}};
  for (const auto &copy : copies) {
    set_ends(text, 0, copy.cc, 0, copy.sc);
    char *buffer = QKE_text_selection_to_buffer(text);
    // Must stop the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), copy.copied) << copy.cc << ".." << copy.sc;
    // The copy belongs to the caller and is released with the guarded allocator's own function,
    // not with free or delete.
    MEM_free_block(buffer);
  }
}
} // namespace
