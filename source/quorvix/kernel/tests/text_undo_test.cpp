/* The byte-coded undo history of texts. */

#include "QKE_text_undo.h"

#include "text_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

using Lines = std::vector<std::string>;

/* Undoes until the history is empty, then redoes until nothing is left; bounded so that a
 * history that does not shrink fails instead of hanging. */
static void undo_all(Text *text)
{
  for (int i = 0; i < 10000 && text->undo_pos >= 0; i++) {
    QKE_text_undo(text);
  }
  EXPECT_EQ(text->undo_pos, -1);
}

// The end of the redo chain shows only in undo_pos: it moves forward over a record that was redone
// and stays put when none is left, so an unchanged value ends the loop.
static void redo_all(Text *text)
{
  for (int i = 0; i < 10000; i++) {
    const int pos = text->undo_pos;
    QKE_text_redo(text);
    if (text->undo_pos == pos) {
      return;
    }
  }
  ADD_FAILURE() << "redo did not come to an end";
}

TEST_F(TextFixture, TypingTwoLettersAndUndoingOne)
{
  Text *text = make_text({""});
  QKE_text_add_char(text, 'a');
  QKE_text_add_char(text, 'b');
  // A typed character takes three bytes: the op code, the character and the op code again, so a
  // record can be recognised from either end. The 0 after the last record marks the end of the
  // history.
  EXPECT_EQ(history_of(text), (std::vector<int>{20, 'a', 20, 20, 'b', 20, 0}));

  QKE_text_undo(text);
  EXPECT_EQ(lines_of(text), Lines{"a"});
  // undo_pos is the index of the last byte of the last record still done, not a record count: 2
  // after one letter, 5 after two, -1 when nothing is left.
  EXPECT_EQ(text->undo_pos, 2);
  QKE_text_redo(text);
  EXPECT_EQ(lines_of(text), Lines{"ab"});
  EXPECT_EQ(text->undo_pos, 5);
  EXPECT_EQ(ends_of(text), "(0,2)(0,2)");

  QKE_text_redo(text);
  EXPECT_EQ(text->undo_pos, 5) << "nothing more to redo";
}

TEST_F(TextFixture, TypingAfterAnUndoCutsOffTheRedo)
{
  Text *text = make_text({""});
  QKE_text_add_char(text, 'a');
  QKE_text_add_char(text, 'b');
  QKE_text_undo(text);
  QKE_text_add_char(text, 'c');
  // The record of 'c' is written from index 3, over the undone record of 'b', and the 0 after it
  // leaves redo nothing to find.
  EXPECT_EQ(history_of(text), (std::vector<int>{20, 'a', 20, 20, 'c', 20, 0}));
  QKE_text_redo(text);
  EXPECT_EQ(lines_of(text), Lines{"ac"});
  EXPECT_EQ(text->undo_pos, 5);
}

TEST_F(TextFixture, UndoingNothingDoesNothing)
{
  Text *text = make_text({"abc"});
  QKE_text_undo(text);
  QKE_text_redo(text);
  EXPECT_EQ(lines_of(text), Lines{"abc"});
  EXPECT_EQ(text->undo_pos, -1);
  // Both calls must accept a null text and return.
  QKE_text_undo(nullptr);
  QKE_text_redo(nullptr);
}

TEST_F(TextFixture, RecordLayouts)
{
  Text *text = make_text({"a", "b", "cdef"});
  QKE_text_move_to(text, 2, 3, 0);
  // A move record is 14 bytes: op, old column in 2 bytes, old line in 4, new column in 2, new line
  // in 4, op. Here (0,0) goes to (2,3), hence 3, 0 and then 2, 0, 0, 0.
  EXPECT_EQ(history_of(text), (std::vector<int>{18, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 0, 0, 18, 0}));

  // Emptying the history makes the next record start at index 0, so each layout can be compared by
  // itself.
  QKE_text_undo_init(text);
  QKE_text_insert_buffer(text, "xy");
  // A block record holds its length on both sides of the bytes, so undo, which starts at the
  // trailing op, can find where the text begins. It costs 10 bytes beyond the text.
  EXPECT_EQ(history_of(text), (std::vector<int>{24, 2, 0, 0, 0, 'x', 'y', 2, 0, 0, 0, 24, 0}));

  QKE_text_undo_init(text);
  QKE_text_undo_add_to_op(text, 18, 1, 0x10005, 1, 5);
  EXPECT_EQ(text->undo_pos, -1) << "columns equal in their low 16 bits make no record";
  // The arguments are old line, old column, new line, new column, and the numbers are stored low
  // byte first: 70000 is 0x11170, giving 0x70, 0x11, 0x01, 0.
  QKE_text_undo_add_to_op(text, 18, 70000, 1, 0x01020304, 2);
  EXPECT_EQ(history_of(text),
            (std::vector<int>{18, 1, 0, 0x70, 0x11, 0x01, 0, 2, 0, 4, 3, 2, 1, 18, 0}));
}

TEST_F(TextFixture, UndoOfABlockDeletionSelectsTheRestoredText)
{
  Text *text = make_text({"one", "two", "three"});
  // The cursor is put after the selection end, (2,2) against (0,1). Deleting joins "o" with "ree",
  // and undo gives the two ends back in text order, not in the order set here.
  set_ends(text, 2, 2, 0, 1);
  QKE_text_delete_selected(text);
  EXPECT_EQ(lines_of(text), Lines{"oree"});
  QKE_text_undo(text);
  EXPECT_EQ(lines_of(text), (Lines{"one", "two", "three"}));
  EXPECT_EQ(ends_of(text), "(0,1)(2,2)");
  QKE_text_redo(text);
  EXPECT_EQ(lines_of(text), Lines{"oree"});
  EXPECT_EQ(ends_of(text), "(0,1)(0,1)");
}

TEST_F(TextFixture, UndoAndRedoRetraceEveryEdit)
{
  struct Case {
    const char *name;
    Lines start;
    int flags;
    int cl, cc, sl, sc;
    std::function<void(Text *)> edits;
  };
  const Case cases[] = {
      {"typing and splitting",
       {"ab"},
       0,
       0,
       1,
       0,
       1,
       [](Text *t) {
         for (char c : std::string("x\ny\n")) {
           QKE_text_add_char(t, c);
         }
       }},
      {"tabs as spaces",
       {"ab"},
       TXT_TABSTOSPACES,
       0,
       1,
       0,
       1,
       [](Text *t) {
         QKE_text_add_char(t, '\t');
         QKE_text_add_char(t, '\t');
       }},
      {"deleting and joining",
       {"abc", "def", "g"},
       0,
       1,
       0,
       1,
       0,
       [](Text *t) {
         // The first backspace joins "abc" and "def", the second removes 'c', and the delete
         // removes 'd', leaving "abef". The delete at the line end then pulls up "g" to give
         // "abefg".
         QKE_text_backspace_char(t);
         QKE_text_backspace_char(t);
         QKE_text_delete_char(t);
         QKE_text_move_line_end(t, 0);
         QKE_text_delete_char(t);
       }},
      {"deleting a tab restores a tab",
       {"a\tb"},
       TXT_TABSTOSPACES,
       0,
       2,
       0,
       2,
       [](Text *t) {
         // The flag turns typed tabs into spaces, so this row passes only if undo puts back the
         // tab character itself rather than the spaces that typing it would give.
         QKE_text_backspace_char(t);
         QKE_text_delete_char(t);
       }},
      {"overwriting",
       {"abc", "d"},
       0,
       0,
       0,
       0,
       0,
       [](Text *t) {
         // The first three letters replace "abc". 'W' and the newline then arrive at the end of
         // the line, where there is no character to replace.
         for (char c : std::string("XYZW\n")) {
           QKE_text_replace_char(t, c);
         }
       }},
      {"blocks in and out",
       {"one", "two", "three"},
       0,
       0,
       1,
       2,
       2,
       [](Text *t) {
         // Deleting leaves "oree" with the cursor after 'o', so the first insert yields "oA", "B",
         // "Cree". The records cover a removed block, a block of several lines and a lone newline.
         QKE_text_delete_selected(t);
         QKE_text_insert_buffer(t, "A\nB\nC");
         QKE_text_insert_buffer(t, "\n");
       }},
      /* Undoing an uncomment comments every line of the block again (and an unindent
       * indents every line), so the blocks here change every line they cover. */
      {"block operations",
       {"a", "b", "c"},
       TXT_TABSTOSPACES,
       0,
       0,
       2,
       0,
       [](Text *t) {
         QKE_text_indent(t);
         QKE_text_comment(t);
         QKE_text_uncomment(t);
         QKE_text_unindent(t);
         QKE_text_comment(t);
       }},
      {"motion between edits",
       {"alpha beta", "gamma"},
       0,
       0,
       0,
       0,
       0,
       [](Text *t) {
         QKE_text_jump_word_right(t, 0);
         QKE_text_add_char(t, '!');
         QKE_text_move_down(t, 0);
         QKE_text_move_right(t, 1);
         QKE_text_move_right(t, 1);
         QKE_text_add_char(t, '?');
         QKE_text_move_text_start(t, 0);
         QKE_text_move_right(t, 0);
         QKE_text_delete_word_right(t);
         QKE_text_move_up(t, 0);
       }},
      {"selection popped by a move",
       {"abcdef"},
       0,
       0,
       1,
       0,
       4,
       [](Text *t) {
         QKE_text_move_left(t, 0);
         QKE_text_add_char(t, '[');
       }},
      {"swaps",
       {"abcdef"},
       0,
       0,
       1,
       0,
       3,
       [](Text *t) {
         QKE_text_cursor_swap(t);
         QKE_text_add_char(t, 'x');
         QKE_text_cursor_swap(t);
       }},
      {"writing", {"top"}, 0, 0, 3, 0, 3, [](Text *t) { QKE_text_write(t, "\nmore\nlines"); }},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text(row.start, row.flags);
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    row.edits(text);
    const Lines edited = lines_of(text);
    const std::string edited_ends = ends_of(text);
    // Edits that left the text unchanged would let the comparisons below pass without testing
    // anything, so such a row stops here.
    ASSERT_NE(edited, row.start);

    undo_all(text);
    // Only the lines are compared after the undo; the cursor and selection ends are checked once
    // the redo is complete.
    EXPECT_EQ(lines_of(text), row.start);
    redo_all(text);
    EXPECT_EQ(lines_of(text), edited);
    EXPECT_EQ(ends_of(text), edited_ends);
  }
}

TEST_F(TextFixture, SwapsAreInvisibleToUndoAndRedo)
{
  Text *text = make_text({"abcdef"});
  set_cursor(text, 0, 1);
  QKE_text_add_char(text, 'x');
  // set_ends places the ends without writing a record, so the history still ends at the typing, at
  // position 2, when the swap comes.
  set_ends(text, 0, 2, 0, 4);
  QKE_text_cursor_swap(text);
  QKE_text_move_right(text, 1);
  EXPECT_EQ(ends_of(text), "(0,4)(0,3)");

  QKE_text_undo(text);
  EXPECT_EQ(ends_of(text), "(0,2)(0,4)") << "the swap was undone with the move after it";
  EXPECT_EQ(text->undo_pos, 2) << "only the typing is left";
  QKE_text_redo(text);
  EXPECT_EQ(ends_of(text), "(0,4)(0,3)") << "redoing the swap redoes the move after it";
  EXPECT_EQ(lines_of(text), Lines{"axbcdef"});
}

TEST_F(TextFixture, UndoingAMoveThatPoppedTheSelection)
{
  Text *text = make_text({"abcdef"});
  set_ends(text, 0, 1, 0, 4);
  // Two records come from this one call: a 14-byte selection move from (0,4) to (0,1), at indices
  // 0 to 13, and a one-byte step left at index 14.
  QKE_text_move_left(text, 0);
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
  ASSERT_EQ(text->undo_pos, 14);

  /* The move goes back, and the selection move before it is undone and redone. */
  QKE_text_undo(text);
  EXPECT_EQ(ends_of(text), "(0,1)(0,1)");
  EXPECT_EQ(text->undo_pos, 13);
  QKE_text_undo(text);
  EXPECT_EQ(ends_of(text), "(0,1)(0,4)") << "the next step brings the selection back";
  EXPECT_EQ(text->undo_pos, -1);

  QKE_text_redo(text);
  QKE_text_redo(text);
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
}

TEST_F(TextFixture, UndoingACursorMoveRestoresTheSelectionBeforeIt)
{
  Text *text = make_text({"abcdef"});
  QKE_text_move_line_end(text, 1);
  // This drops the selection (0,0)(0,6). Undoing the move alone only brings back the cursor;
  // column 6 for the selection end comes from stepping the earlier selection move back and forward
  // again.
  QKE_text_move_to(text, 0, 3, 0);
  EXPECT_EQ(ends_of(text), "(0,3)(0,3)");
  QKE_text_undo(text);
  EXPECT_EQ(ends_of(text), "(0,0)(0,6)");
  EXPECT_EQ(text->undo_pos, 13) << "the selection move stays done";
}

TEST_F(TextFixture, ALongRunOfSelectionMovesUndoesWithoutRecursion)
{
  Text *text = make_text({"abcdef"});
  const int moves = 60000; /* 14 bytes each, below the 1 MiB limit */
  for (int i = 0; i < moves; i++) {
    // Alternating between the two line ends makes every call a real move. Repeating the same one
    // would leave the position unchanged and add no record.
    if (i % 2) {
      QKE_text_move_line_start(text, 1);
    } else {
      QKE_text_move_line_end(text, 1);
    }
  }
  QKE_text_add_char(text, 'x');
  // The moves fill 840000 bytes and the typed letter adds 3, so the last byte is at 840002. A
  // record missing from the run would show here.
  ASSERT_EQ(text->undo_pos, moves * 14 + 2);
  QKE_text_undo(text);
  EXPECT_EQ(lines_of(text), Lines{"abcdef"});
  EXPECT_EQ(text->undo_pos, moves * 14 - 1) << "the run was undone and redone";
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
}

TEST_F(TextFixture, GrowingPastTheLimitEmptiesTheHistory)
{
  Text *text = make_text({""});
  /* Every typed byte is a 3-byte record. After k records undo_pos is 3k - 1, and the next one
   * needs undo_pos + 4 < 1 MiB: k = 349525 records fit, the next drops the history. */
  const int fitting = 349525;
  int typed = 0;
  int largest = 0;
  for (; typed < fitting; typed++) {
    // A newline at every 64th character keeps the lines short while the history grows. It is
    // recorded in 3 bytes like a letter, so the count above holds.
    QKE_text_add_char(text, (typed % 64 == 63) ? '\n' : 'a');
    largest = std::max(largest, text->undo_len);
  }
  ASSERT_EQ(text->undo_pos, 3 * fitting - 1);
  // The fitting records take 1048575 bytes and the closing 0 takes one more, which fills the
  // largest buffer exactly.
  EXPECT_EQ(largest, QKE_TEXT_UNDO_MAX_SIZE);

  QKE_text_add_char(text, 'b');
  EXPECT_EQ(text->undo_pos, -1);
  EXPECT_EQ(text->undo_len, QKE_TEXT_UNDO_INITIAL_SIZE);
  EXPECT_EQ(text->undo_buf[0], 0);
  // The line pointer stays usable to the end of the test because only letters are typed and undone
  // from here on, so no line is added or removed.
  const TextLine *last = static_cast<const TextLine *>(text->lines.last);
  EXPECT_EQ(last->line[last->len - 1], 'b') << "the edit itself still happened";

  QKE_text_add_char(text, 'c');
  EXPECT_EQ(history_of(text), (std::vector<int>{20, 'c', 20, 0}));
  QKE_text_undo(text);
  // The first undo removes 'c'. This one finds an empty history and must leave 'b' alone, since
  // its record was never kept.
  QKE_text_undo(text);
  EXPECT_EQ(last->line[last->len - 1], 'b') << "what came before the drop stays";
}

TEST_F(TextFixture, ABlockThatCanNeverFitDropsTheHistory)
{
  Text *text = make_text({""});
  QKE_text_add_char(text, 'a');
  // The text alone is as large as the biggest buffer, so its record cannot fit even in an empty
  // history. The record of the 'a' typed before is lost as well.
  const std::string huge(QKE_TEXT_UNDO_MAX_SIZE, 'z');
  QKE_text_insert_buffer(text, huge.c_str());
  EXPECT_EQ(text->undo_pos, -1);
  EXPECT_EQ(static_cast<const TextLine *>(text->lines.first)->len, QKE_TEXT_UNDO_MAX_SIZE + 1);
}

TEST_F(TextFixture, TheBufferDoublesAndKeepsItsRecords)
{
  Text *text = make_text({""});
  for (int i = 0; i < 400; i++) {
    QKE_text_add_char(text, 'a');
  }
  // 400 records of 3 bytes need 1200 bytes plus the closing 0, which is more than 1024 and fits in
  // 2048.
  EXPECT_EQ(text->undo_len, 2048);
  undo_all(text);
  EXPECT_EQ(lines_of(text), Lines{""});
}

TEST_F(TextFixture, AnUnknownRecordAbandonsTheHistory)
{
  Text *text = make_text({"abc"});
  QKE_text_add_char(text, 'x');
  // Undo reads the op at undo_pos first, so changing the trailing byte is enough to make the
  // record unreadable. The text must stay as it was.
  text->undo_buf[text->undo_pos] = 99;
  QKE_text_undo(text);
  EXPECT_EQ(text->undo_pos, -1);
  EXPECT_EQ(lines_of(text), Lines{"xabc"});

  /* A text record whose length runs past the start cannot be read either. */
  QKE_text_undo_init(text);
  QKE_text_insert_buffer(text, "yz");
  // The record is 12 bytes long with its trailing op at index 11, so this is index 10. The length
  // becomes 100 * 2^24 + 2, far beyond the bytes stored before it.
  text->undo_buf[text->undo_pos - 1] = 100; /* the trailing length's high byte */
  QKE_text_undo(text);
  EXPECT_EQ(text->undo_pos, -1);
  EXPECT_EQ(lines_of(text), Lines{"xyzabc"});
}

TEST_F(TextFixture, AHistoryThatNoLongerMatchesTheLinesStaysInside)
{
  Text *text = make_text({"abcdef", "gh"});
  set_cursor(text, 0, 6);
  QKE_text_move_down(text, 0); /* (1, 2), recorded as a move from (0, 6) */
  QKE_text_delete_line(text, line_at(text, 0));
  QKE_text_undo(text);
  EXPECT_EQ(ends_of(text), "(0,2)(0,2)") << "column 6 no longer exists";
}

} // namespace
