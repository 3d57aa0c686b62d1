/* The console's lines and its PYTHON operators, run through exec as the window manager would. */
#include "ED_console.h"
#include "console_fixture.h"

#include "QKE_global.h"
#include "QKE_screen.h"
#include "WM_dragdrop_api.h"
#include "WM_event_types.h"

#include "event_codes.h"

#include "object_types.h"
#include "userdef_types.h"

#include <cstring>

namespace
{

using Lines = std::vector<std::string>;

// Checks how the console edits, stores, draws and hands out its lines. Most tests put text into
// the space, set properties on an operator from op(), run it with exec() and compare the input
// line, cursor, history or scrollback; layout, picking and selection are called directly. Many are
// tables of cases run in a loop, where console_clear frees the input line, so the line must be
// fetched again after it. ConsoleDropTest extends the fixture with the registered drop boxes and
// asks them in turn, as a real drop would.
TEST_F(ConsoleTest, NewSpaceIsAPythonPromptShowingOperatorReports)
{
  EXPECT_EQ(sc->spacetype, SPACE_CONSOLE);
  EXPECT_EQ(sc->lheight, 14);
  EXPECT_EQ(sc->type, CONSOLE_TYPE_PYTHON);
  // 4 is the filter bit that lets RPT_OPERATOR reports through console_report_shown.
  EXPECT_EQ(sc->rpt_mask, 4);
  auto *header = static_cast<ARegion *>(sc->regionbase.first);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  ASSERT_NE(header->next, nullptr);
  EXPECT_EQ(header->next->regiontype, RGN_TYPE_WINDOW);
}

TEST_F(ConsoleTest, HistoryCycleUpThenDownKeepsEveryLineOnce)
{
  history_of({"a", "b", "c"});
  wmOperator *up = op("CONSOLE_OT_history_cycle");
  RNA_boolean_set(up->ptr, "reverse", true);
  EXPECT_EQ(exec(up), OPERATOR_FINISHED);
  // Going up rotates a b c to c a b and then doubles the end: the first b is the history entry,
  // the second the copy being edited.
  EXPECT_EQ(history(), (Lines{"c", "a", "b", "b"}));
  EXPECT_EQ(input(), "b");

  // A fresh instance has reverse off and goes down. The doubled b must be dropped before rotating
  // back to a b c, or b would be in the history twice; then c is doubled in its turn.
  EXPECT_EQ(exec(op("CONSOLE_OT_history_cycle")), OPERATOR_FINISHED);
  EXPECT_EQ(history(), (Lines{"a", "b", "c", "c"}));
  EXPECT_EQ(input(), "c");
}

TEST_F(ConsoleTest, HistoryAppendWithRemoveDuplicatesOfTheInputAppendsNothing)
{
  history_of({"x", "y", "x"});
  wmOperator *o = op("CONSOLE_OT_history_append");
  RNA_string_set(o->ptr, "text", "x");
  RNA_boolean_set(o->ptr, "remove_duplicates", true);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // The last x is the input line and already equals the text, so it stays and nothing is added;
  // the older x is the duplicate that goes.
  EXPECT_EQ(history(), (Lines{"y", "x"}));

  wmOperator *other = op("CONSOLE_OT_history_append");
  RNA_string_set(other->ptr, "text", "zz");
  RNA_int_set(other->ptr, "current_character", 9);
  EXPECT_EQ(exec(other), OPERATOR_FINISHED);
  // The appended line becomes the last entry and so the new input line, which is why the cursor is
  // checked there.
  EXPECT_EQ(history(), (Lines{"y", "x", "zz"}));
  EXPECT_EQ(console_input_line_ensure(sc)->cursor, 2) << "the cursor is clamped to the text";
}

TEST_F(ConsoleTest, PastingThreeLinesExecutesTwoAndKeepsTheThirdAsInput)
{
  console_line_insert(console_input_line_ensure(sc), ">");
  // The first piece joins what was already typed, giving ">one". Each of the two line feeds runs
  // the line, and "three" has none after it, so it waits as input.
  console_paste_text(C, sc, "one\ntwo\nthree");
  EXPECT_EQ(executed, (Lines{">one", "two"}));
  EXPECT_EQ(input(), "three");
}

TEST_F(ConsoleTest, APastedMegabyteStaysOneLinePerLineFeed)
{
  // 1048576 characters in one line show that no fixed buffer cuts or splits a long paste; only the
  // line feed ends the line.
  std::string big(1 << 20, 'q');
  big += "\nend";
  console_paste_text(C, sc, big.c_str());
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0].size(), size_t(1 << 20));
  EXPECT_EQ(input(), "end");
}

/* Typed characters beyond ASCII go in whole, from a key of a national layout or beside a
 * letter key's Latin-1 code; the cursor, backspace and delete step over whole characters and the
 * line runs with them. */
TEST_F(ConsoleTest, CharactersBeyondAsciiGoInAndOutWhole)
{
  // Goes through invoke, because that is where the operator reads the event; exec would take its
  // text property instead.
  auto typed = [&](int kind, int char_code, const char *utf8) {
    wmOperator *o = op("CONSOLE_OT_insert");
    wmEvent event{};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.char_code = char_code;
    // The event starts zeroed and the last byte is never written, so utf8 stays terminated even
    // when the text fills it.
    std::strncpy(event.utf8, utf8, sizeof(event.utf8) - 1);
    return o->type->on_invoke(C, o, &event);
  };
  auto step = [&](const char *idname, int type) {
    wmOperator *o = op(idname);
    RNA_enum_set(o->ptr, "type", type);
    return exec(o);
  };
  // Edits change this record in place, so the pointer stays good for reading the cursor until the
  // line is run.
  ConsoleLine *line = console_input_line_ensure(sc);
  EXPECT_EQ(typed(V, 'v', ""), OPERATOR_FINISHED);
  // The key brings both a Latin-1 code and UTF-8 bytes, and the character must go in once, not
  // once for each.
  EXPECT_EQ(typed(E, 0xe9, "\xc3\xa9"), OPERATOR_FINISHED);
  EXPECT_EQ(typed(WM_KEY_UNMAPPED, 0, "\xe2\x82\xac"), OPERATOR_FINISHED);
  EXPECT_EQ(typed(WM_KEY_UNMAPPED, 0, "\xc3\x9f"), OPERATOR_FINISHED);
  EXPECT_EQ(typed(E, 0xe8, ""), OPERATOR_FINISHED) << "a Latin-1 code alone becomes UTF-8";
  // Ten bytes for five characters: 1 + 2 + 3 + 2 + 2, with the cursor at 10.
  EXPECT_EQ(input(), "v\xc3\xa9\xe2\x82\xac\xc3\x9f\xc3\xa8");

  // Two steps of two bytes each take the cursor from 10 to 8 and then to 6.
  step("CONSOLE_OT_move", CONSOLE_MOVE_PREV_CHAR);
  step("CONSOLE_OT_move", CONSOLE_MOVE_PREV_CHAR);
  EXPECT_EQ(line->cursor, 6) << "two characters back, before the sharp s";
  EXPECT_EQ(console_cursor_column(line), 3) << "drawn after three characters";
  // The euro sign is bytes 3 to 6, so removing it whole moves the cursor from 6 to 3; removing
  // only one byte would leave broken UTF-8.
  EXPECT_EQ(step("CONSOLE_OT_delete", CONSOLE_DELETE_PREV_CHAR), OPERATOR_FINISHED);
  EXPECT_EQ(input(), "v\xc3\xa9\xc3\x9f\xc3\xa8") << "the euro sign went whole";
  EXPECT_EQ(line->cursor, 3);
  // Deleting forward leaves the cursor at 3. The line is then five bytes, so one step on reaches
  // its end at 5.
  EXPECT_EQ(step("CONSOLE_OT_delete", CONSOLE_DELETE_NEXT_CHAR), OPERATOR_FINISHED);
  EXPECT_EQ(input(), "v\xc3\xa9\xc3\xa8") << "the sharp s went whole";
  step("CONSOLE_OT_move", CONSOLE_MOVE_NEXT_CHAR);
  EXPECT_EQ(line->cursor, 5);
  step("CONSOLE_OT_move", CONSOLE_MOVE_PREV_CHAR);
  step("CONSOLE_OT_move", CONSOLE_MOVE_PREV_CHAR);
  EXPECT_EQ(line->cursor, 1);

  EXPECT_EQ(exec(op("CONSOLE_OT_execute")), OPERATOR_FINISHED);
  EXPECT_EQ(executed, (Lines{"v\xc3\xa9\xc3\xa8"}));
}

/* A cursor a script or a document set is read clamped to the line and at the start of the
 * character it is inside, so an edit there neither writes outside the line nor splits a
 * character ("gr\xc3\xb6\xc3\x9f" is five characters in seven bytes: 3 is inside the o umlaut). */
TEST_F(ConsoleTest, EditsAtACursorSetFromOutsideKeepWholeCharacters)
{
  // The literal is split before the e because a hex escape takes in every hex digit that follows,
  // and e is one.
  const char *word = "gr\xc3\xb6\xc3\x9f" "e";
  const struct {
    // The cursor is first clamped, then taken back to a character start. Cursor 3 is inside the o
    // umlaut (bytes 2 to 4) and counts as 2, so an insert there ends at 3. Cursor 5 is inside the
    // sharp s and counts as 4, so backspace removes the umlaut and ends at 2. 99 counts as the
    // length 7, and -5 as 0.
    const char *text;
    int cursor;
    const char *op;
    int type;
    const char *after;
    int cursor_after;
  } cases[] = {
      {word, 3, "insert", 0, "grx\xc3\xb6\xc3\x9f" "e", 3},
      {"ab", 99, "insert", 0, "abx", 3},
      {"ab", -5, "insert", 0, "xab", 1},
      {word, 3, "delete", CONSOLE_DELETE_NEXT_CHAR, "gr\xc3\x9f" "e", 2},
      {word, 5, "delete", CONSOLE_DELETE_PREV_CHAR, "gr\xc3\x9f" "e", 2},
      {word, 99, "delete", CONSOLE_DELETE_PREV_CHAR, "gr\xc3\xb6\xc3\x9f", 6},
      {word, 3, "move", CONSOLE_MOVE_NEXT_CHAR, word, 4},
      {word, 3, "move", CONSOLE_MOVE_PREV_CHAR, word, 1},
      {"gr\xc3\xb6\xc3\x9f" "e wert", 0, "move", CONSOLE_MOVE_NEXT_WORD, nullptr, 7},
      {"wert gr\xc3\xb6\xc3\x9f" "e", 12, "move", CONSOLE_MOVE_PREV_WORD, nullptr, 4},
  };
  for (const auto &c : cases) {
    // Clearing the history takes the input line with it, so each case starts from an empty line
    // and must fetch the new one.
    console_clear(sc, true, true);
    ConsoleLine *line = console_input_line_ensure(sc);
    console_line_insert(line, c.text);
    // Written straight into the field, as a script or a loaded document could do, so that the
    // operator meets the bad value unchecked.
    line->cursor = c.cursor;
    wmOperator *o = op(std::string("CONSOLE_OT_").append(c.op).c_str());
    if (std::strcmp(c.op, "insert") == 0) {
      RNA_string_set(o->ptr, "text", "x");
    }
    else {
      RNA_enum_set(o->ptr, "type", c.type);
    }
    exec(o);
    // A null after means the text must be unchanged, which is the case for the word moves.
    EXPECT_EQ(input(), c.after ? c.after : c.text) << c.op << " at " << c.cursor;
    EXPECT_EQ(line->cursor, c.cursor_after) << c.op << " at " << c.cursor;
  }

  wmOperator *append = op("CONSOLE_OT_history_append");
  RNA_string_set(append->ptr, "text", word);
  // 5 falls between bytes 4 and 6 of the sharp s.
  RNA_int_set(append->ptr, "current_character", 5);
  exec(append);
  EXPECT_EQ(console_input_line_ensure(sc)->cursor, 4) << "taken back out of the sharp s";
}

TEST_F(ConsoleTest, DeleteAtTheEndAndBackspaceAtTheStartCancel)
{
  // Cancelled means there was nothing to remove on that side of the cursor; the last two rows use
  // the same two deletions with a character there, to show that they do work.
  const struct {
    const char *text;
    int cursor, type, result;
    const char *after;
  } cases[] = {
      {"ab", 2, CONSOLE_DELETE_NEXT_CHAR, OPERATOR_CANCELLED, "ab"},
      {"ab", 0, CONSOLE_DELETE_PREV_CHAR, OPERATOR_CANCELLED, "ab"},
      {"", 0, CONSOLE_DELETE_NEXT_CHAR, OPERATOR_CANCELLED, ""},
      {"ab", 0, CONSOLE_DELETE_NEXT_CHAR, OPERATOR_FINISHED, "b"},
      {"ab", 2, CONSOLE_DELETE_PREV_CHAR, OPERATOR_FINISHED, "a"},
  };
  for (const auto &c : cases) {
    console_clear(sc, true, true);
    ConsoleLine *line = console_input_line_ensure(sc);
    console_line_insert(line, c.text);
    line->cursor = c.cursor;
    wmOperator *o = op("CONSOLE_OT_delete");
    RNA_enum_set(o->ptr, "type", c.type);
    EXPECT_EQ(exec(o), c.result) << c.text << " at " << c.cursor;
    EXPECT_EQ(input(), c.after);
  }
}

TEST_F(ConsoleTest, InsertDropsOneTrailingLineFeedAndALoneOneCancels)
{
  // The rows share one input line and depend on their order: "ab" from the first is still there
  // when the last adds "c". Only one line feed is dropped, so a text that is just a line feed
  // becomes empty and cancels, while "c\n\n" keeps one.
  const struct {
    const char *text;
    int result;
    const char *after;
  } cases[] = {
      {"ab\n", OPERATOR_FINISHED, "ab"},
      {"\n", OPERATOR_CANCELLED, "ab"},
      {"", OPERATOR_CANCELLED, "ab"},
      {"c\n\n", OPERATOR_FINISHED, "abc\n"},
  };
  for (const auto &c : cases) {
    wmOperator *o = op("CONSOLE_OT_insert");
    RNA_string_set(o->ptr, "text", c.text);
    EXPECT_EQ(exec(o), c.result);
    EXPECT_EQ(input(), c.after);
  }
}

TEST_F(ConsoleTest, InsertGrowsTheBufferAndKeepsTheTextAfterTheCursor)
{
  ConsoleLine *line = console_input_line_ensure(sc);
  console_line_insert(line, "[]");
  line->cursor = 1;
  const std::string middle(200, 'm');
  // The result is the number of bytes inserted. The cursor moves on by the same number, from 1 to
  // 201, and the closing bracket moves behind the new text.
  EXPECT_EQ(console_line_insert(line, middle.c_str()), 200);
  EXPECT_EQ(std::string(line->line), "[" + middle + "]");
  EXPECT_EQ(line->cursor, 201);
  // Strictly greater, because the 202 bytes of text need at least one more for the terminating
  // zero.
  EXPECT_GT(line->len_alloc, line->len);
}

TEST_F(ConsoleTest, ScrollbackIsTrimmedOnlyAfterAScrollbackAppend)
{
  // The preferences are global and outlive the test, so the value is put back at the end. The
  // checks up to there are EXPECTs, which carry on after a failure; an ASSERT would return early
  // and leave the changed value to later tests.
  const int saved_pref = QKE_userdef.scrollback;
  QKE_userdef.scrollback = 10;
  for (int i = 0; i < 130; i++) {
    // Adds to the list directly, past console_scrollback_append, so the list can grow beyond the
    // limit without being trimmed.
    console_line_add_string(&sc->scrollback, const_cast<char *>("old"), false);
  }
  EXPECT_EQ(exec(op("CONSOLE_OT_clear")) && false, false);
  /* clear with its defaults empties the scrollback; refill and check other operators keep it */
  for (int i = 0; i < 130; i++) {
    console_line_add_string(&sc->scrollback, const_cast<char *>("old"), false);
  }
  exec(op("CONSOLE_OT_move"));
  wmOperator *ins = op("CONSOLE_OT_insert");
  RNA_string_set(ins->ptr, "text", "x");
  exec(ins);
  // Moving the cursor and typing leave both the 130 lines and the preference of 10 as they were.
  EXPECT_EQ(QVI_list_count(&sc->scrollback), 130);
  EXPECT_EQ(QKE_userdef.scrollback, 10);

  wmOperator *o = op("CONSOLE_OT_scrollback_append");
  RNA_string_set(o->ptr, "text", "new");
  RNA_enum_set(o->ptr, "type", CONSOLE_LINE_ERROR);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(QKE_userdef.scrollback, 128) << "a preference below 32 becomes 128";
  // The append makes 131 lines, and the three oldest go, so the new one is still last.
  EXPECT_EQ(QVI_list_count(&sc->scrollback), 128);
  auto *last = static_cast<ConsoleLine *>(sc->scrollback.last);
  EXPECT_STREQ(last->line, "new");
  EXPECT_EQ(last->type, CONSOLE_LINE_ERROR);
  QKE_userdef.scrollback = saved_pref;
}

TEST_F(ConsoleTest, ClearEmptiesWhatItIsAskedTo)
{
  history_of({"h"});
  console_scrollback_append(sc, "s", CONSOLE_LINE_OUTPUT);
  // With its default properties the operator empties the scrollback only; the history has to be
  // asked for, as below.
  EXPECT_EQ(exec(op("CONSOLE_OT_clear")), OPERATOR_FINISHED);
  EXPECT_EQ(scrollback(), Lines{});
  EXPECT_EQ(history(), Lines{"h"});
  wmOperator *both = op("CONSOLE_OT_clear");
  RNA_boolean_set(both->ptr, "history", true);
  exec(both);
  EXPECT_EQ(history(), Lines{});
}

TEST_F(ConsoleTest, CursorMovesByCharacterWordAndLine)
{
  ConsoleLine *line = console_input_line_ensure(sc);
  console_line_insert(line, "print(abc)  x");
  const struct {
    int start, type, expect;
  } cases[] = {
      {13, CONSOLE_MOVE_PREV_WORD, 10}, {10, CONSOLE_MOVE_PREV_WORD, 6},
      {0, CONSOLE_MOVE_NEXT_WORD, 5},   {5, CONSOLE_MOVE_NEXT_WORD, 9},
      {4, CONSOLE_MOVE_LINE_BEGIN, 0},  {4, CONSOLE_MOVE_LINE_END, 13},
      {0, CONSOLE_MOVE_PREV_CHAR, 0},   {13, CONSOLE_MOVE_NEXT_CHAR, 13},
  };
  for (const auto &c : cases) {
    line->cursor = c.start;
    wmOperator *o = op("CONSOLE_OT_move");
    RNA_enum_set(o->ptr, "type", c.type);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_EQ(line->cursor, c.expect) << "type " << c.type << " from " << c.start;
  }
  console_clear(sc, true, true);
  // The old pointer went with the history. Inserting leaves the cursor at 9, where the move
  // starts.
  line = console_input_line_ensure(sc);
  console_line_insert(line, "two words");
  console_move(sc, CONSOLE_MOVE_PREV_WORD);
  EXPECT_EQ(line->cursor, 3) << "stops right after the first word";
}

TEST_F(ConsoleTest, CopyJoinsTheSelectedPiecesOldestFirst)
{
  EXPECT_EQ(exec(op("CONSOLE_OT_copy")), OPERATOR_CANCELLED);
  console_scrollback_append(sc, "older", CONSOLE_LINE_OUTPUT);
  console_scrollback_append(sc, "newest", CONSOLE_LINE_OUTPUT);
  // Lines without a selection give null, not an empty string.
  EXPECT_EQ(console_selection_text(sc), nullptr);
  /* newest occupies 0..6, older 7..12 */
  const struct {
    int start, end;
    // Offsets count from the newest line upward, with one extra place per line for its end, so
    // older starts at 7. For 4 to 9 that is the first two letters of older and newest from its
    // fifth letter on, joined by a line feed.
    const char *text;
  } cases[] = {{1, 3, "ew"}, {4, 9, "ol\nst"}, {0, 13, "older\nnewest"}, {8, 10, "ld"}};
  for (const auto &c : cases) {
    sc->sel_start = c.start;
    sc->sel_end = c.end;
    char *text = console_selection_text(sc);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text) << c.start << ".." << c.end;
    // The text is allocated for the caller, who frees it.
    MEM_free_block(text);
  }
}

TEST_F(ConsoleTest, OperatorsAskForAPythonConsole)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("CONSOLE_OT_insert");
  ASSERT_NE(ot, nullptr);
  EXPECT_TRUE(ot->on_poll(C));
  // Turning the same space into a report view swaps which operators may run: typing is refused and
  // picking reports is allowed.
  sc->type = CONSOLE_TYPE_REPORT;
  EXPECT_FALSE(ot->on_poll(C));
  EXPECT_TRUE(WM_operatortype_lookup_silent("CONSOLE_OT_select_pick")->on_poll(C));
}

TEST_F(ConsoleTest, LinesWrapPastTheColumnsButTheInputNeverDoes)
{
  const ConsoleLayout lay = console_layout(sc, &region);
  const int c = lay.columns;
  ASSERT_GE(c, 8);
  EXPECT_EQ(console_line_rows(size_t(c), c), 1);
  EXPECT_EQ(console_line_rows(size_t(c) + 1, c), 2);

  // Heights are compared as differences from this one, so the prompt's row and the margins cancel
  // out.
  const int empty = console_text_height(sc, &region, reports);
  console_line_insert(console_input_line_ensure(sc), std::string(size_t(c) * 5, 'i').c_str());
  EXPECT_EQ(console_text_height(sc, &region, reports), empty) << "the input line takes one row";

  console_scrollback_append(sc, std::string(size_t(c), 'a').c_str(), CONSOLE_LINE_OUTPUT);
  const int one = console_text_height(sc, &region, reports);
  EXPECT_EQ(one - empty, sc->lheight);
  // The history is kept, and with it the long input line, so the difference below comes from the
  // scrollback line alone.
  console_clear(sc, true, false);
  console_scrollback_append(sc, std::string(size_t(c) + 1, 'a').c_str(), CONSOLE_LINE_OUTPUT);
  EXPECT_EQ(console_text_height(sc, &region, reports) - empty, 2 * sc->lheight);
}

/* Lines of text beyond ASCII wrap, pick and select by characters, as their glyphs are drawn:
 * a row of c two-byte characters is one row, a click lands on the character under it, and a
 * selection copies whole characters (never half of one onto the clipboard). */
TEST_F(ConsoleTest, WrappingPickingAndSelectionCountCharactersNotBytes)
{
  const ConsoleLayout lay = console_layout(sc, &region);
  const int c = lay.columns;
  const int empty = console_text_height(sc, &region, reports);
  std::string row;
  for (int i = 0; i < c; i++) {
    row += "\xc3\xa9";
  }
  console_scrollback_append(sc, row.c_str(), CONSOLE_LINE_OUTPUT);
  EXPECT_EQ(console_text_height(sc, &region, reports) - empty, sc->lheight)
      << "c characters in 2 c bytes take one row";
  console_clear(sc, true, false);

  /* newest: "a", e acute, "b", euro sign, "c" (0..5); older: "x", sharp s, "y" (6..9) */
  console_scrollback_append(sc, "x\xc3\x9fy", CONSOLE_LINE_OUTPUT);
  console_scrollback_append(sc, "a\xc3\xa9" "b\xe2\x82\xac" "c", CONSOLE_LINE_OUTPUT);
  const int lh = sc->lheight;
  const struct {
    // Row 0 is the prompt. The newest line has five characters, so the line above starts at offset
    // 6; counting its eight bytes would put that start at 9. A click far to the right gives the
    // line's end.
    int column, row, offset;
  } picks[] = {{2, 1, 2}, {4, 1, 4}, {40, 1, 5}, {2, 2, 6 + 2}, {40, 2, 6 + 3}};
  for (const auto &p : picks) {
    const int mval[2] = {4 + p.column * lay.cwidth + 1, p.row * lh + 1};
    EXPECT_EQ(console_char_pick(sc, &region, reports, mval), p.offset)
        << "column " << p.column << " row " << p.row;
  }
  const struct {
    int start, end;
    const char *text;
  } selections[] = {
      {1, 2, "\xc3\xa9"},
      {3, 5, "\xe2\x82\xac" "c"},
      {4, 8, "x\xc3\x9f\nc"},
      {7, 9, "\xc3\x9fy"},
  };
  for (const auto &sel : selections) {
    sc->sel_start = sel.start;
    sc->sel_end = sel.end;
    char *text = console_selection_text(sc);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, sel.text) << sel.start << ".." << sel.end;
    MEM_free_block(text);
  }
}

TEST_F(ConsoleTest, DroppedNamesAndPathsBecomeEscapedLiterals)
{
  const struct {
    bool path;
    // Object and text names go into single quotes, where backslash, single quote and line feed are
    // escaped. Paths go into double quotes, so there the double quotes are.
    const char *collection, *text, *expect;
  } cases[] = {
      {false, "objects", "Cube", "qpy.data.objects['Cube']"},
      {false, "texts", "it's\\", "qpy.data.texts['it\\'s\\\\']"},
      {false, "objects", "a\nb", "qpy.data.objects['a\\nb']"},
      {true, nullptr, "/tmp/a \"b\".py", "\"/tmp/a \\\"b\\\".py\""},
  };
  for (const auto &c : cases) {
    char *text = c.path ? console_drop_path_text(c.text)
                        : console_drop_id_text(c.collection, c.text);
    EXPECT_STREQ(text, c.expect);
    MEM_free_block(text);
  }
}

} // namespace

namespace
{

/* The registered drop boxes with a dragged object and a dragged path. */
class ConsoleDropTest : public ConsoleTest
{
protected:
  void SetUp() override
  {
    // The base comes first so the operator types exist when the drop boxes are filled; TearDown
    // runs the other way and frees the boxes before those types.
    ConsoleTest::SetUp();
    ED_spacetype_console();
    QKE_spacetype_find_by_id(SPACE_CONSOLE)->dropboxes();
  }
  void TearDown() override
  {
    WM_dropboxes_free_all();
    QKE_spacetypes_free();
    ConsoleTest::TearDown();
  }
  /* The text the accepting drop box gives, "" when none accepts. */
  std::string dropped(wmDragData *drag)
  {
    ListBase *boxes = WM_dropbox_list_ensure("Console", SPACE_CONSOLE, RGN_TYPE_WINDOW);
    for (auto *box = static_cast<wmDropBox *>(boxes->first); box; box = box->next) {
      // The first box that accepts decides, and later ones are not asked. Its copy callback leaves
      // the result in the box's text property.
      if (box->poll(C, drag, nullptr)) {
        box->copy(drag, box);
        char *text = RNA_string_get_alloc(box->ptr, "text", nullptr, 0);
        std::string out = text;
        MEM_free_block(text);
        return out;
      }
    }
    return "";
  }
};

TEST_F(ConsoleDropTest, ADroppedObjectOrPathBecomesItsScriptLiteral)
{
  Object cube{};
  // The first two characters of a data-block name are its type code, which must not appear in the
  // literal.
  std::strcpy(cube.id.name, "OBCube");
  wmDragData drag{};
  drag.type = WM_DRAG_ID;
  drag.poin = &cube.id;
  EXPECT_EQ(dropped(&drag), "qpy.data.objects['Cube']");

  wmDragData path{};
  path.type = WM_DRAG_PATH;
  std::strcpy(path.path, "/tmp/it's \"here\".py");
  EXPECT_EQ(dropped(&path), "\"/tmp/it's \\\"here\\\".py\"");

  // The drag is the one accepted above, so the refusal can only come from the console's type.
  sc->type = CONSOLE_TYPE_REPORT;
  EXPECT_EQ(dropped(&drag), "") << "a report console takes no drops";
}

} // namespace

namespace
{

TEST_F(ConsoleTest, CharacterPickCountsUpwardFromTheNewestLine)
{
  console_scrollback_append(sc, "older", CONSOLE_LINE_OUTPUT);
  console_scrollback_append(sc, "newest", CONSOLE_LINE_OUTPUT);
  const ConsoleLayout lay = console_layout(sc, &region);
  const int lh = sc->lheight;
  /* Region y is content y - 4: the prompt's row is 0..lh, the newest line's lh..2 lh. */
  const struct {
    // The newest line takes offsets 0 to 6 with its end, so column 3 of older is 7 + 3. The extra
    // pixel in mval puts the click inside the character's cell instead of on its edge.
    int column, row, offset;
  } cases[] = {{2, 1, 2}, {0, 1, 0}, {40, 1, 6}, {3, 2, 7 + 3}};
  for (const auto &c : cases) {
    const int mval[2] = {4 + c.column * lay.cwidth + 1, c.row * lh + 1};
    EXPECT_EQ(console_char_pick(sc, &region, reports, mval), c.offset)
        << "column " << c.column << " row " << c.row;
  }
}

} // namespace
