/* The text editor's operators over real texts: registration order and keymap, editing, view,
 * and the file operators against files in a temporary folder. */
#include "text_draw.h"
#include "text_ops_fixture.h"

#include "QKE_global.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QKE_text_undo.h"
#include "WM_dragdrop_api.h"
#include "WM_keymap_api.h"

#include "event_codes.h"
#include "userdef_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace
{

namespace fs = std::filesystem;

using TextOps = TextOpsFixture;

// The names are compared as an ordered list, so an operator that is missing, added or moved fails
// the test, not just a wrong name.
TEST_F(TextOps, OperatorTypesRegisterInOrder)
{
  const std::vector<std::string> expected = {"TEXT_OT_new",
                                             "TEXT_OT_open",
                                             "TEXT_OT_reload",
                                             "TEXT_OT_unlink",
                                             "TEXT_OT_save",
                                             "TEXT_OT_save_as",
                                             "TEXT_OT_make_internal",
                                             "TEXT_OT_run_script",
                                             "TEXT_OT_refresh_pyconstraints",
                                             "TEXT_OT_paste",
                                             "TEXT_OT_copy",
                                             "TEXT_OT_cut",
                                             "TEXT_OT_convert_whitespace",
                                             "TEXT_OT_uncomment",
                                             "TEXT_OT_comment",
                                             "TEXT_OT_unindent",
                                             "TEXT_OT_indent",
                                             "TEXT_OT_markers_clear",
                                             "TEXT_OT_next_marker",
                                             "TEXT_OT_previous_marker",
                                             "TEXT_OT_select_line",
                                             "TEXT_OT_select_all",
                                             "TEXT_OT_jump",
                                             "TEXT_OT_move",
                                             "TEXT_OT_move_select",
                                             "TEXT_OT_delete",
                                             "TEXT_OT_overwrite_toggle",
                                             "TEXT_OT_cursor_set",
                                             "TEXT_OT_scroll",
                                             "TEXT_OT_scroll_bar",
                                             "TEXT_OT_line_number",
                                             "TEXT_OT_line_break",
                                             "TEXT_OT_insert",
                                             "TEXT_OT_properties",
                                             "TEXT_OT_find",
                                             "TEXT_OT_find_set_selected",
                                             "TEXT_OT_replace",
                                             "TEXT_OT_replace_set_selected",
                                             "TEXT_OT_mark_all",
                                             "TEXT_OT_to_3d_object",
                                             "TEXT_OT_resolve_conflict"};
  std::vector<std::string> registered;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // Types with another prefix are passed over; 8 is the length of "TEXT_OT_".
    if (std::strncmp(ot->idname, "TEXT_OT_", 8) == 0) {
      registered.emplace_back(ot->idname);
    }
  }
  EXPECT_EQ(registered, expected);
}

TEST_F(TextOps, KeymapItemsCarryTheirValuesAndMiddleMousePastesOnlyWhenAskedAtBuildTime)
{
  const int saved = QKE_userdef.uiflag;
  for (bool paste : {false, true}) {
    SCOPED_TRACE(paste);
    // The preference is read while text_space_keymap builds the items, so it must be set before
    // that call; changing it later would not alter a keymap already built.
    QKE_userdef.uiflag = paste ? (saved | USER_MMB_PASTE) : (saved & ~USER_MMB_PASTE);
    wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "Quorvix");
    text_space_keymap(keyconf);
    auto *km = static_cast<wmKeyMap *>(keyconf->keymaps.first);
    ASSERT_NE(km, nullptr);
    EXPECT_STREQ(km->idname, "Text");
    // Several items may use the middle button. The first in list order is the one that tells
    // whether paste was put ahead of scroll.
    wmKeyMapItem *first_middle = nullptr;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (kmi->type == MIDDLEMOUSE) {
        first_middle = kmi;
        break;
      }
    }
    ASSERT_NE(first_middle, nullptr);
    wmKeyMapItem *page_down = nullptr;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi && !page_down;
         kmi = kmi->next) {
      page_down = kmi->type == PAGE_DOWN ? kmi : nullptr;
    }
    ASSERT_NE(page_down, nullptr);
    EXPECT_STREQ(page_down->idname, "TEXT_OT_move");
    EXPECT_EQ(RNA_enum_get(page_down->ptr, "type"), 11) << "NEXT_PAGE";
    EXPECT_STREQ(first_middle->idname, paste ? "TEXT_OT_paste" : "TEXT_OT_scroll");
    if (paste) {
      EXPECT_TRUE(RNA_boolean_get(first_middle->ptr, "selection"));
    }
    // The configuration is taken out of the window manager's list before it is destroyed, so that
    // the second pass builds its keymap from nothing and the list keeps no dangling link.
    QVI_list_unlink(&wm.keyconfigs, keyconf);
    WM_keyconfig_destroy(keyconf);
  }
  QKE_userdef.uiflag = saved;
}

TEST_F(TextOps, SpaceTypeHasItsThreeRegionTypesAndDropsPathsOnOpen)
{
  ED_spacetype_text();
  SpaceType *type = QKE_spacetype_find_by_id(SPACE_TEXT);
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type->name, "Text");
  std::vector<std::vector<int>> regions;
  for (auto *art = static_cast<ARegionType *>(type->regiontypes.first); art; art = art->next) {
    // One row per region type: id, keymap flags, preferred width, preferred height. The rows are
    // compared in list order, so the order of registration is checked as well.
    regions.push_back({art->regionid, art->keymapflag, art->prefsizex, art->prefsizey});
  }
  EXPECT_EQ(regions, (std::vector<std::vector<int>>{{RGN_TYPE_HEADER, 67, 0, 26},
                                                    {RGN_TYPE_UI, 3, 160, 0},
                                                    {RGN_TYPE_WINDOW, 0, 0, 0}}));

  type->dropboxes();
  auto *drop = static_cast<wmDropBox *>(WM_dropbox_list_ensure("Text", SPACE_TEXT, 0)->first);
  ASSERT_NE(drop, nullptr);
  EXPECT_STREQ(drop->ot->idname, "TEXT_OT_open");
  wmDragData drag = {};
  drag.type = WM_DRAG_PATH;
  std::strcpy(drag.path, "/tmp/dropped.py");
  // The poll gets no event, so it has to decide from the dragged data alone. The copy then moves
  // the path into the operator's properties, which is what the open operator would read.
  ASSERT_TRUE(drop->poll(C, &drag, nullptr));
  drop->copy(&drag, drop);
  char path[256];
  RNA_string_get(drop->ptr, "path", path);
  EXPECT_STREQ(path, "/tmp/dropped.py");
  // This test registered the drop boxes and the space types itself, and TextOpsFixture::TearDown
  // has no step for them. The drop box points to an operator type, so it goes while those types
  // still exist.
  WM_dropboxes_free_all();
  QKE_spacetypes_free();
}

TEST_F(TextOps, PropertiesToggleWithoutAHeaderStillFinishes)
{
  show({"x"});
  // region is unlinked first because QVI_list_free_links would otherwise try to free a member of
  // the fixture. It is then put back alone, which leaves the operator no header to place a new
  // region next to.
  QVI_list_unlink(&area.regionbase, &region);
  QVI_list_free_links(&area.regionbase);
  QVI_list_push_back(&area.regionbase, &region); /* only the main region is left */
  EXPECT_EQ(run("TEXT_OT_properties"), OPERATOR_FINISHED);
  // First and last being the same region shows that the list still has one entry: the operator
  // finished without adding anything.
  EXPECT_EQ(area.regionbase.first, &region);
  EXPECT_EQ(area.regionbase.last, &region);
}

TEST_F(TextOps, TabIndentsASelectionOrTypesATab)
{
  struct Case {
    const char *name;
    int flags;
    int curl, curc, sell, selc;
    std::vector<std::string> after;
  };
  // With spaces for tabs the width depends on the column: from column 1 to the stop at 4 it is
  // three spaces. With a selection the columns do not matter, and the tab goes at the start of
  // both lines, whichever end of the selection comes first.
  const Case cases[] = {
      {"no selection: one tab", 0, 0, 1, 0, 1, {"a\tb", "cd"}},
      {"tabs as spaces: to the next stop", TXT_TABSTOSPACES, 0, 1, 0, 1, {"a   b", "cd"}},
      {"selection: every line", 0, 0, 1, 1, 1, {"\tab", "\tcd"}},
      {"selection made upward", 0, 1, 1, 0, 1, {"\tab", "\tcd"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    show({"ab", "cd"}, row.flags);
    text->curl = line_at(text, row.curl);
    text->curc = row.curc;
    text->sell = line_at(text, row.sell);
    text->selc = row.selc;
    EXPECT_EQ(run("TEXT_OT_indent"), OPERATOR_FINISHED);
    EXPECT_EQ(lines_of(text), row.after);
  }
}

TEST_F(TextOps, ReturnIndentsAfterAColonAndDedentsAfterReturnOrPass)
{
  struct Case {
    const char *line;
    // The text expected on the new line. After the colon one tab becomes two, after return two
    // become one, and after pass there is no tab to take away, so it stays empty. A plain
    // statement hands its indent on unchanged.
    std::string indent;
  };
  for (const Case &row : {Case{"\tif x:", "\t\t"}, Case{"\t\treturn y", "\t"}, Case{"pass", ""},
                          Case{"\tx = 1", "\t"}}) {
    SCOPED_TRACE(row.line);
    show({row.line});
    // The break is made at the line's end, so the new line holds nothing but the indent and the
    // cursor's column equals the indent's length.
    text->curc = text->selc = text->curl->len;
    run("TEXT_OT_line_break");
    EXPECT_EQ(lines_of(text), (std::vector<std::string>{row.line, row.indent}));
    EXPECT_EQ(cursor(), (std::pair<int, int>{1, int(row.indent.size())}));
  }
}

TEST_F(TextOps, MovesByWordsAndPages)
{
  show({"foo.bar"});
  // Bytes 4 to 6 are "bar", so the first move goes from 7 to 4. The second starts just after the
  // point and passes it and "foo" in one go, down to 0.
  text->curc = text->selc = 7;
  run("TEXT_OT_move", {{"type", "PREVIOUS_WORD"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 4})) << "stops right after the point";
  run("TEXT_OT_move", {{"type", "PREVIOUS_WORD"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 0})) << "the point and foo together";

  show({"a long first line", "b", "last"});
  // With 10 lines to a page and 3 in the text, a page either way overshoots and is held at the
  // last or the first line. Column 4 is kept because the first line is long enough for it.
  text->curl = text->sell = line_at(text, 2);
  text->curc = text->selc = 4;
  run("TEXT_OT_move", {{"type", "NEXT_PAGE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{2, 4})) << "the last line stays";
  run("TEXT_OT_move_select", {{"type", "PREVIOUS_PAGE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{2, 4}));
  EXPECT_EQ(selection_end(), (std::pair<int, int>{0, 4})) << "only the selection end moves";
}

TEST_F(TextOps, WrapAwareMovesFollowTheVisualRows)
{
  /* 8 columns per row: the line wraps after "aaaa " and after "bbbb ". */
  show({"aaaa bbbb cccc", "x"});
  st->wordwrap = 1;
  // 43 - 15 - 20 leaves 8 pixels, one column of the fixture's 8 pixel width, so the minimum of 8
  // columns applies. The rows then start at bytes 0, 5 and 10.
  region.winx = 43;            /* gutter 15, margin 20: at least 8 columns */
  text->curc = text->selc = 7; /* in "bbbb" on the second row */
  run("TEXT_OT_move", {{"type", "LINE_BEGIN"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 5}));
  run("TEXT_OT_move", {{"type", "NEXT_LINE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 10})) << "the third row";
  run("TEXT_OT_move", {{"type", "NEXT_LINE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 0}));
  run("TEXT_OT_move", {{"type", "PREVIOUS_LINE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 10})) << "back on the last row of the line above";

  show({"x\xc3\xa9", "abcd"});
  // Byte 2 is the second byte of the e acute, which is drawn from column 1. The move therefore
  // lands on column 1 of the next line, not on 2.
  text->curc = text->selc = 2;
  run("TEXT_OT_move", {{"type", "NEXT_LINE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 1}))
      << "a column stored inside a character moves on from where it is drawn, its start";

  /* rows "bbbbbbbb" / "aaaaaaa" and the lead of the e-acute / its other byte and "zz" */
  show({"bbbbbbbbaaaaaaa\xc3\xa9zz"});
  // Byte 15 is the character's lead, the last of the second row, and byte 16 already falls on the
  // third. Counted from the lead the cursor is at column 7 of the second row, so one row up is
  // byte 7; counted from byte 16 it would stay on the same line's second row.
  text->curc = text->selc = 16;
  run("TEXT_OT_move", {{"type", "PREVIOUS_LINE"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 7}))
      << "a column inside a character split by the wrap is on the row its start is drawn on";

  /* A tab is drawn as spaces, where a row may break: "aaa" and the tab / "bbbbbbbb" / "b". */
  st->tabnumber = 4;
  show({"aaa\tbbbbbbbbb"});
  // Three letters and a tab reaching column 4 fill the first row, since the nine letters after it
  // do not fit in what is left. The second row thus starts at byte 4, and byte 6 is on it.
  text->curc = text->selc = 6;
  run("TEXT_OT_move", {{"type", "LINE_BEGIN"}});
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 4})) << "the row after a tab's break";
  int row, column;
  text_wrap_offset(st, &region, text->curl, 4, &row, &column);
  EXPECT_EQ(row, 1) << "the cursor drawn on the row the line's drawing starts there";
  // The offset is added to the unwrapped column: byte 4 is at visual column 4, and 4 - 4 puts it
  // at the left edge of its row.
  EXPECT_EQ(column, -4);
}

/* With word wrap the view holds rows, not lines: long wrapped lines above the cursor push its
 * row below the view's bottom while its line is still among the first viewlines lines. */
TEST_F(TextOps, KeepingTheCursorInViewCountsWrappedRows)
{
  /* 8 columns per row: each line takes 5 rows, one a word */
  const std::string wrapped = "aaaa bbbb cccc dddd eeee";
  show({wrapped, wrapped, wrapped, wrapped});
  st->wordwrap = 1;
  region.winx = 43; /* gutter 15, margin 20: at least 8 columns */
  // The selection end's row within the view: the lines between top and its line, plus the rows
  // that wrapping adds. The view holds the cursor while this is from 0 to viewlines - 1.
  const auto row = [&]() {
    int offl = 0, offc = 0;
    text_wrap_offset(st, &region, text->sell, text->selc, &offl, &offc);
    return QVI_list_index_of(&text->lines, text->sell) - st->top + offl;
  };
  // Makes sure the set-up really wraps. Four lines of 5 rows give 20 rows for a view of 10;
  // without the wrap all lines would fit and the checks below would prove nothing.
  ASSERT_EQ(text_wrap_rows(st, &region, text->curl), 5);
  run("TEXT_OT_move", {{"type", "FILE_BOTTOM"}});
  EXPECT_GE(row(), 0);
  EXPECT_LT(row(), st->viewlines) << "the last row of the last line";
  run("TEXT_OT_move", {{"type", "FILE_TOP"}});
  EXPECT_EQ(st->top, 0);
  /* Row by row down and back up: the cursor never leaves the view. */
  for (const char *type : {"NEXT_LINE", "PREVIOUS_LINE"}) {
    // 19 steps lead from the first of the 20 rows to the last. The extra ones push against the end
    // of the text, where the view must hold as well.
    for (int step = 0; step < 22; step++) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(step));
      run("TEXT_OT_move", {{"type", type}});
      EXPECT_GE(row(), 0);
      EXPECT_LT(row(), st->viewlines);
    }
  }
  EXPECT_EQ(cursor().first, 0);
  EXPECT_EQ(st->top, 0);
  st->wordwrap = 0;
}

TEST_F(TextOps, WheelStepScrollsByThePreferenceAndStopsHalfAPageBeforeTheEnd)
{
  std::vector<std::string> lines(50, "x");
  show(lines);
  const int saved = QKE_userdef.wheellinescroll;
  // The preference is global, so the old value is put back at the end for the tests that follow.
  QKE_userdef.wheellinescroll = 3;
  EXPECT_EQ(run("TEXT_OT_scroll", {}, {{"lines", 1}}), OPERATOR_FINISHED);
  EXPECT_EQ(st->top, 3);
  run("TEXT_OT_scroll", {}, {{"lines", 100}});
  // 300 lines are asked for. The last line's index is 49 and half of the 10 visible lines is 5, so
  // the view stops at 44; a large negative step stops at 0 in the same way.
  EXPECT_EQ(st->top, 49 - 5);
  run("TEXT_OT_scroll", {}, {{"lines", -1000}});
  EXPECT_EQ(st->top, 0);
  // A step of zero has nothing to scroll and is told apart from a real scroll by its result.
  EXPECT_EQ(run("TEXT_OT_scroll", {}, {{"lines", 0}}), OPERATOR_CANCELLED);
  QKE_userdef.wheellinescroll = saved;
}

TEST_F(TextOps, JumpAndGutterDigits)
{
  std::vector<std::string> lines(20, "line");
  show(lines);
  run("TEXT_OT_jump", {}, {{"line", 500}});
  // The property counts lines from 1 while cursor() gives an index from 0, so the last of 20 lines
  // shows as 19.
  EXPECT_EQ(cursor(), (std::pair<int, int>{19, 0})) << "past the end: the last line";

  st->showlinenrs = 1;
  wmEvent event = {};
  event.region_x = 10;
  event.region_y = 100;
  for (char digit : {'1', '2'}) {
    event.char_code = static_cast<unsigned char>(digit);
    EXPECT_EQ(invoke("TEXT_OT_line_number", event), OPERATOR_FINISHED);
  }
  EXPECT_EQ(cursor(), (std::pair<int, int>{11, 0})) << "1 then 2 within a second: line 12";

  event.region_x = 100; /* in the text, not the gutter */
  EXPECT_EQ(invoke("TEXT_OT_line_number", event), OPERATOR_PASS_THROUGH);
}

TEST_F(TextOps, ConvertedWhitespaceKeepsTheCursorInsideItsLine)
{
  show({"a     b"});
  // The column is the line's length, 7. Four of the five spaces become one tab and one is left, so
  // the line shrinks to 4 bytes and a column left at 7 would be past its end.
  text->curc = text->selc = 7;
  run("TEXT_OT_convert_whitespace", {{"type", "TABS"}});
  EXPECT_EQ(lines_of(text), std::vector<std::string>{"a\t b"});
  EXPECT_LE(text->curc, text->curl->len);
}

TEST_F(TextOps, FindSetSelectedTakesTheSelectionAndFindsItsNextMatch)
{
  show({"foo bar", "bar"});
  text->curc = 4;
  text->selc = 7; /* "bar" on the first line */
  // The operator first copies the selection into findstr and then searches on from it, so the
  // selection moves to the "bar" of the second line instead of staying on the one it was taken
  // from.
  EXPECT_EQ(run("TEXT_OT_find_set_selected"), OPERATOR_FINISHED);
  EXPECT_STREQ(st->findstr, "bar");
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 0}));
  EXPECT_EQ(selection_end(), (std::pair<int, int>{1, 3}));

  // Both ends are on the second line after the find, so equal columns mean that nothing is
  // selected.
  text->curc = text->selc = 0;
  EXPECT_EQ(run("TEXT_OT_replace_set_selected"), OPERATOR_FINISHED);
  EXPECT_STREQ(st->replacestr, "") << "no selection: an empty replacement";
  EXPECT_EQ(run("TEXT_OT_replace"), OPERATOR_CANCELLED);
}

/* The find and replace strings hold 255 bytes: a longer selection is cut before a character
 * that would not fit whole, never inside it. */
TEST_F(TextOps, SetSelectedCutsALongSelectionBetweenCharacters)
{
  // 254 letters leave room for one more byte, but the e acute needs two. A cut by bytes alone
  // would keep its first byte and leave an invalid string.
  const std::string start(254, 'a');
  const struct {
    const char *op;
    bool find;
  } ops[] = {{"TEXT_OT_find_set_selected", true}, {"TEXT_OT_replace_set_selected", false}};
  for (const auto &o : ops) {
    SCOPED_TRACE(o.op);
    show({start + "\xc3\xa9z"});
    text->curc = 0;
    text->selc = text->curl->len;
    run(o.op);
    EXPECT_EQ(std::string(o.find ? st->findstr : st->replacestr), start)
        << "the e acute's first byte alone is not taken";
  }
}

TEST_F(TextOps, AFailedRunIsReportedUnlessLiveEditRanIt)
{
  show({"raise ValueError()"});
  for (bool live : {false, true}) {
    SCOPED_TRACE(live);
    // Cleared on each pass, because the message reported on the first would still be the last one
    // on the live edit pass and make that look reported too.
    QKE_report_list_clear(&reports);
    st->live_edit = live;
    EXPECT_EQ(run("TEXT_OT_run_script"), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report() == "Python script fail, look in the console for now...", !live)
        << last_report();
  }
}

/* ---- mouse ---- (no font in this test: one pixel per column, lheight 12, gutter 15) */

struct Click {
  const char *name;
  // Pixels within the region, with y counted from its bottom edge; at is the (line index, column)
  // the cursor should take.
  int x, y;
  std::pair<int, int> at;
};

// Plays a whole click: the press starts the modal operator and the release ends it. With select
// set only the selection end follows the pointer, without it both ends do.
void click(TextOpsFixture &f, int x, int y, bool select)
{
  wmOperator *o = f.op("TEXT_OT_cursor_set");
  RNA_boolean_set(o->ptr, "select", select);
  wmEvent event = {};
  event.kind = LEFTMOUSE;
  event.region_x = short(x);
  event.region_y = short(y);
  EXPECT_EQ(o->type->on_invoke(f.C, o, &event), OPERATOR_RUNNING_MODAL);
  event.state = WM_EVENT_RELEASE;
  EXPECT_EQ(o->type->on_modal(f.C, o, &event), OPERATOR_FINISHED);
}

TEST_F(TextOps, ClicksPlaceTheCursorOnLinesAndWrappedRows)
{
  // Rows are 12 pixels high and counted from the top of the 200 pixel region, so this is 5 pixels
  // below a row's upper edge: 195 for row 0, 183 for row 1.
  const auto row_y = [](int row) { return 200 - 12 * row - 5; };
  const Click plain[] = {
      {"right of a line's end: its end", 15 + 50, row_y(0), {0, 5}},
      {"inside a line", 15 + 3, row_y(1), {1, 3}},
      {"below the last line: that line at the column", 15 + 2, row_y(5), {2, 2}},
  };
  for (const Click &c : plain) {
    SCOPED_TRACE(c.name);
    show({"short", "a much longer line", "end"});
    click(*this, c.x, c.y, false);
    EXPECT_EQ(cursor(), c.at);
    EXPECT_EQ(selection_end(), c.at);
  }

  st->wordwrap = 1;
  region.winx = 43; /* 8 columns: "aaaa " / "bbbb " / "cccc" */
  // The second row starts at byte 5, so column 2 is byte 7. Column 7 is beyond the row's five
  // characters and gives byte 9, the space at the break; byte 10 would be drawn on the third row.
  const Click wrapped[] = {
      {"inside the second row", 15 + 2, row_y(1), {0, 7}},
      {"past a row's last character: its break", 15 + 7, row_y(1), {0, 9}},
      {"below the last row: the end of the last line", 15 + 1, row_y(6), {1, 1}},
  };
  for (const Click &c : wrapped) {
    SCOPED_TRACE(c.name);
    show({"aaaa bbbb cccc", "x"});
    click(*this, c.x, c.y, false);
    EXPECT_EQ(cursor(), c.at);
  }

  // Wrapping off and the full width again, since the clicks below count lines and not rows.
  st->wordwrap = 0;
  region.winx = 400;
  show({"one", "two"});
  click(*this, 15 + 1, row_y(0), false);
  click(*this, 15 + 2, row_y(1), true);
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 1})) << "Shift+click keeps the cursor";
  EXPECT_EQ(selection_end(), (std::pair<int, int>{1, 2}));
}

/* Line and page moves keep the byte column and clicks count a byte a column: on a line with
 * characters of several bytes the cursor goes to the start of the character it would fall in,
 * and typing over one in overwrite mode replaces all of its bytes, so that nothing typed splits
 * a character. */
/* A character move over a character of several bytes is one step of the text's history: undo
 * takes the moving end back over the whole character, never into it. */
TEST_F(TextOps, UndoingACharacterMoveSkipsTheWholeCharacter)
{
  const std::string line = "a\xe2\x82\xacz"; /* a, the euro sign (bytes 1 to 3), z */
  struct Move {
    const char *name, *op, *type;
    int cc, sc;    /* before */
    int moved;     /* the moving end after the move */
    int undone[2]; /* cursor and selection end after one undo step */
  };
  // In "left from a selection" the cursor first joins the selection end at 4 and then moves to 1.
  // The undo takes back the move alone, so both ends return to 4 and the cursor does not go back
  // to 5.
  const Move moves[] = {
      {"left over it", "TEXT_OT_move", "PREVIOUS_CHARACTER", 4, 4, 1, {4, 4}},
      {"right over it", "TEXT_OT_move", "NEXT_CHARACTER", 1, 1, 4, {1, 1}},
      {"left from a selection", "TEXT_OT_move", "PREVIOUS_CHARACTER", 5, 4, 1, {4, 4}},
      {"the selection's end left", "TEXT_OT_move_select", "PREVIOUS_CHARACTER", 0, 4, 1, {0, 4}},
      {"the selection's end right", "TEXT_OT_move_select", "NEXT_CHARACTER", 0, 1, 4, {0, 1}},
  };
  for (const Move &m : moves) {
    SCOPED_TRACE(m.name);
    show({line});
    text->curc = m.cc;
    text->selc = m.sc;
    run(m.op, {{"type", m.type}});
    // Both operators move the selection end; a plain move brings the cursor along with it. This is
    // why the same check serves all rows.
    EXPECT_EQ(selection_end(), (std::pair<int, int>{0, m.moved}));
    QKE_text_undo(text);
    EXPECT_EQ(cursor(), (std::pair<int, int>{0, m.undone[0]}));
    EXPECT_EQ(selection_end(), (std::pair<int, int>{0, m.undone[1]}));
  }
}

TEST_F(TextOps, TheCursorNeverRestsInsideACharacterOfSeveralBytes)
{
  const std::string e_acute = "\xc3\xa9", euro = "\xe2\x82\xac";
  struct Move {
    const char *name, *op, *type;
    std::pair<int, int> from, cursor, selection_end;
  };
  // The byte column is carried over and then lowered to the start of the character there: column 1
  // lies in the two bytes of the e acute and column 2 in the three of the euro sign, so both give
  // 0. Column 2 on the first line is where x starts and is kept.
  const Move moves[] = {
      {"up into the e acute", "TEXT_OT_move", "PREVIOUS_LINE", {1, 1}, {0, 0}, {0, 0}},
      {"down into the euro sign", "TEXT_OT_move", "NEXT_LINE", {1, 2}, {2, 0}, {2, 0}},
      {"a page down", "TEXT_OT_move", "NEXT_PAGE", {1, 1}, {2, 0}, {2, 0}},
      {"the selection's end up", "TEXT_OT_move_select", "PREVIOUS_LINE", {1, 1}, {1, 1}, {0, 0}},
      {"up onto a character's start", "TEXT_OT_move", "PREVIOUS_LINE", {1, 2}, {0, 2}, {0, 2}},
  };
  for (const Move &m : moves) {
    SCOPED_TRACE(m.name);
    show({e_acute + "x", "abc", euro + "z"});
    text->curl = text->sell = line_at(text, m.from.first);
    text->curc = text->selc = m.from.second;
    run(m.op, {{"type", m.type}});
    EXPECT_EQ(cursor(), m.cursor);
    EXPECT_EQ(selection_end(), m.selection_end);
  }

  const auto row_y = [](int row) { return 200 - 12 * row - 5; };
  show({e_acute + "x"});
  click(*this, 15 + 1, row_y(0), false);
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 0})) << "a click on the e acute's second byte";
  click(*this, 15 + 2, row_y(0), false);
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 2}));

  show({"x" + e_acute + "yz"});
  // Overwriting trades one character for one, whatever their lengths: one byte replaces the two of
  // the e acute, and then three bytes replace the single y.
  st->overwrite = 1;
  text->curc = text->selc = 1;
  run("TEXT_OT_insert", {{"text", "a"}});
  EXPECT_EQ(std::string(text->curl->line), "xayz") << "both bytes of the e acute replaced";
  EXPECT_EQ(cursor(), (std::pair<int, int>{0, 2}));
  run("TEXT_OT_insert", {{"text", euro.c_str()}});
  run("TEXT_OT_insert", {{"text", "b"}});
  EXPECT_EQ(std::string(text->curl->line), "xa" + euro + "b") << "y, then z, typed over";
  st->overwrite = 0;
}

/* Delete and Backspace take the characters the cursor steps over, and no other bytes: a stray
 * continuation byte goes with the character before it, for the moves, the drawing and the
 * edits alike. Each row gives the boundaries the cursor stops at. */
TEST_F(TextOps, DeleteAndBackspaceRemoveWhatTheCursorStepsOver)
{
  struct Case {
    const char *name;
    std::string line;
    // Byte columns from 0 to the line's length. Two neighbours enclose what one move or one delete
    // covers; in "a\x80z" the stray byte belongs to a, so 1 is not a stop.
    std::vector<int> stops;
  };
  const Case cases[] = {
      {"well-formed characters", "a\xc3\xa9\xe2\x82\xacz", {0, 1, 3, 6, 7}},
      {"a stray continuation byte after ASCII", "a\x80z", {0, 2, 3}},
      {"after an invalid lead", "\xff\x80z", {0, 2, 3}},
      {"a cut-off character", "\xe2\x82z", {0, 2, 3}},
      {"after a well-formed character", "\xc3\xa9\x80z", {0, 3, 4}},
      {"a run longer than any character", "a\x80\x80\x80\x80\x80z", {0, 6, 7}},
      {"at the line's start", "\x80\x80z", {0, 2, 3}},
      {"after a tab", "\t\x80z", {0, 2, 3}},
      {"overlong forms, leads F5 to F7", "\xc0\x80\xe0\x80\x80\xf5\x80\x80\x80z",
       {0, 2, 5, 9, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int len = int(c.line.size());
    show({c.line});
    std::vector<int> forward = {0}, back = {len};
    // The guard ends the loop when a move makes no progress: a line of len bytes never needs more
    // than len steps.
    for (int guard = 0; forward.back() < len && guard < len; guard++) {
      run("TEXT_OT_move", {{"type", "NEXT_CHARACTER"}});
      forward.push_back(text->curc);
    }
    // Goes on from where the forward pass left the cursor, at the line's end. Stops are put in
    // front, so the list rises like the expected one.
    for (int guard = 0; back.front() > 0 && guard < len; guard++) {
      run("TEXT_OT_move", {{"type", "PREVIOUS_CHARACTER"}});
      back.insert(back.begin(), text->curc);
    }
    EXPECT_EQ(forward, c.stops);
    EXPECT_EQ(back, c.stops);
    for (size_t k = 0; k + 1 < c.stops.size(); k++) {
      const int from = c.stops[k], to = c.stops[k + 1];
      // The line without the bytes from one stop to the next: in the first case, stops 1 and 3
      // take out the e acute and leave a, the euro sign and z.
      const std::string without = c.line.substr(0, size_t(from)) + c.line.substr(size_t(to));
      for (const char *type : {"NEXT_CHARACTER", "PREVIOUS_CHARACTER"}) {
        SCOPED_TRACE(std::string(type) + " at " + std::to_string(from) + ".." +
                     std::to_string(to));
        show({c.line});
        // Delete starts at the lower stop and Backspace at the upper one. They remove the same
        // bytes and must both leave the cursor at from.
        text->curc = text->selc = type[0] == 'N' ? from : to;
        run("TEXT_OT_delete", {{"type", type}});
        EXPECT_EQ(std::string(text->curl->line, size_t(text->curl->len)), without);
        EXPECT_EQ(cursor(), (std::pair<int, int>{0, from}));
        QKE_text_undo(text);
        EXPECT_EQ(std::string(text->curl->line, size_t(text->curl->len)), c.line)
            << "one undo step brings the character back whole";
      }
    }
  }
}

TEST_F(TextOps, ScrollBarTakesOnlyItsStripAndTextDragsScrollByWholeLines)
{
  std::vector<std::string> lines(100, "x");
  show(lines);
  st->lheight = 12;
  // Nothing computes the scroll bar in this test, so its scale is set by hand: one pixel of the
  // bar stands for one line, and the drag from 100 to 90 is 10 lines.
  st->pix_per_line = 1.0f;
  wmEvent event = {};
  event.kind = LEFTMOUSE;
  event.region_x = 100;
  event.region_y = 100;
  EXPECT_EQ(invoke("TEXT_OT_scroll_bar", event), OPERATOR_PASS_THROUGH);

  // 390 is inside the bar's strip, while the press at 100 is over the text and is left for other
  // handlers.
  event.region_x = 400 - 10;
  wmOperator *bar = op("TEXT_OT_scroll_bar");
  ASSERT_EQ(bar->type->on_invoke(C, bar, &event), OPERATOR_RUNNING_MODAL);
  EXPECT_TRUE(st->flags & 1) << "drawn pressed while dragged";
  wmEvent move = event;
  move.kind = MOUSEMOVE;
  bar->type->on_modal(C, bar, &move); /* the first step only takes the position */
  move.region_y = 90;
  bar->type->on_modal(C, bar, &move);
  EXPECT_EQ(st->top, 10) << "dragging the bar down scrolls down";
  event.state = WM_EVENT_RELEASE;
  EXPECT_EQ(bar->type->on_modal(C, bar, &event), OPERATOR_FINISHED);
  EXPECT_FALSE(st->flags & 1);

  st->top = 0;
  event.kind = MIDDLEMOUSE;
  event.state = WM_EVENT_PRESS;
  event.region_y = 100;
  wmOperator *drag = op("TEXT_OT_scroll");
  ASSERT_EQ(drag->type->on_invoke(C, drag, &event), OPERATOR_RUNNING_MODAL);
  move.region_x = 100;
  // A line is 12 pixels high. 6 pixels are not enough to scroll, but they are not lost: at 113 the
  // total is 13 and one line passes, although the last step alone was just 7.
  for (auto [y, top] : {std::pair{100, 0}, std::pair{106, 0}, std::pair{113, 1}}) {
    move.region_y = short(y);
    drag->type->on_modal(C, drag, &move);
    EXPECT_EQ(st->top, top) << "pointer at " << y;
  }
  EXPECT_EQ(drag->type->on_modal(C, drag, &event), OPERATOR_FINISHED);
}

/* ---- files ---- */

class TextFileOps : public TextOpsFixture
{
protected:
  fs::path dir;
  void SetUp() override
  {
    TextOpsFixture::SetUp();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() /
          ("qedtext_ops_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    QKE_globals.document_path[0] = '\0';
  }
  void TearDown() override
  {
    fs::remove_all(dir);
    TextOpsFixture::TearDown();
  }
  // Binary mode keeps line ends as given. The stream is a temporary, so the file is flushed and
  // closed before the path is returned and an operator opens it.
  fs::path write(const char *name, const std::string &bytes)
  {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A file that cannot be opened reads as an empty string.
  static std::string read(const fs::path &path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /* Opens path through the operator; the space then shows the new text. */
  Text *open(const fs::path &path)
  {
    if (run("TEXT_OT_open", {{"path", path.c_str()}}) != OPERATOR_FINISHED) {
      return nullptr;
    }
    // The operator puts its new text in the space, so the fixture's pointer has to follow;
    // otherwise the checks would look at the text shown before.
    text = st->text;
    return text;
  }
};

TEST_F(TextFileOps, OpenAndSaveGiveTheFileBackByteForByte)
{
  const std::string cases[] = {
      "a\r\nb\r\n",                       /* CR LF */
      "one\rtwo",                         /* lone CR, no final line feed */
      "caf\xc3\xa9 \xff\xfe\n",           /* valid and invalid UTF-8 */
      std::string(1 << 20, 'x') + "\n\n", /* a megabyte line, then an empty one */
      "",
  };
  for (const std::string &bytes : cases) {
    SCOPED_TRACE(bytes.substr(0, 20));
    const fs::path path = write("round.txt", bytes);
    ASSERT_NE(open(path), nullptr);
    // The file is removed before saving, so the bytes compared below can only come from the save
    // and not from what the test wrote.
    fs::remove(path);
    EXPECT_EQ(run("TEXT_OT_save"), OPERATOR_FINISHED);
    EXPECT_EQ(read(path), bytes);
  }
}

TEST_F(TextFileOps, SavingThreeLinesWritesTwoLineFeeds)
{
  show({"a", "b", ""});
  // The name is allocated because the text holds it by pointer and this test does not free it.
  text->name = static_cast<char *>(MEM_alloc_block(256, "text_name"));
  std::strcpy(text->name, (dir / "three.txt").c_str());
  text->flags &= ~TXT_ISMEM;
  run("TEXT_OT_save");
  // Line feeds stand between lines, not after each one: three lines need two, and the empty last
  // line is what makes the file end in a line feed.
  EXPECT_EQ(read(dir / "three.txt"), "a\nb\n");
}

TEST_F(TextFileOps, AFileWithAZeroByteIsRefusedWithAReport)
{
  // The length is given because a string built from the literal alone would end at the zero byte
  // and hold just "ab".
  const fs::path path = write("binary.dat", std::string("ab\0cd", 5));
  EXPECT_EQ(open(path), nullptr);
  EXPECT_NE(last_report().find("zero bytes"), std::string::npos) << last_report();
  EXPECT_EQ(st->text, nullptr);
}

TEST_F(TextFileOps, SaveIsForFileTextsAndSaveAsMakesOne)
{
  // A text flagged as in memory has no file to write to, so the save operator's poll refuses it.
  // Saving it under a path clears the flag, and from then on the plain save is available.
  show({"in memory"}, TXT_ISMEM);
  EXPECT_FALSE(poll("TEXT_OT_save"));
  EXPECT_TRUE(poll("TEXT_OT_save_as"));
  const fs::path path = dir / "saved.txt";
  EXPECT_EQ(run("TEXT_OT_save_as", {{"path", path.c_str()}}), OPERATOR_FINISHED);
  EXPECT_FALSE(text->flags & TXT_ISMEM);
  EXPECT_FALSE(text->flags & TXT_ISDIRTY);
  EXPECT_EQ(read(path), "in memory");
  EXPECT_TRUE(poll("TEXT_OT_save"));
}

TEST_F(TextFileOps, ReloadAndSaveFailuresReportAndKeepTheText)
{
  const fs::path path = write("gone.txt", "old");
  ASSERT_NE(open(path), nullptr);
  text->flags |= TXT_ISDIRTY;
  fs::remove(path);
  // The missing file must be noticed before the old lines are dropped, or the text would be lost
  // with nothing to replace it.
  EXPECT_EQ(run("TEXT_OT_reload"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Could not reopen file");
  EXPECT_EQ(lines_of(text), std::vector<std::string>{"old"});

  fs::create_directories(path); /* a folder where the file was: the save cannot replace it */
  // The operator finishes even when the write fails. The failure shows in the report and in the
  // dirty flag, which has to stay set so that the changes still count as unsaved.
  EXPECT_EQ(run("TEXT_OT_save"), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(), "Unable to save file.");
  EXPECT_TRUE(text->flags & TXT_ISDIRTY);
}

TEST_F(TextFileOps, ConflictsAreSettledByTheChosenResolution)
{
  const fs::path path = write("conflict.txt", "disk");
  ASSERT_NE(open(path), nullptr);
  /* The file on disk older than the stored time: no conflict, the invoke opens nothing. */
  text->mtime += 100.0;
  wmEvent event = {};
  EXPECT_EQ(invoke("TEXT_OT_resolve_conflict", event), OPERATOR_CANCELLED);

  // 100 seconds were added before, so the stored time is now 100 seconds behind the file's, which
  // makes the file look changed by another program.
  text->mtime -= 200.0;
  EXPECT_EQ(QKE_text_file_modified(text), 1);
  run("TEXT_OT_resolve_conflict", {{"resolution", "IGNORE"}});
  EXPECT_EQ(QKE_text_file_modified(text), 0) << "ignoring takes the file's time";

  write("conflict.txt", "changed");
  // run goes straight to exec and skips the invoke that compares the times, so the chosen
  // resolution is carried out as given.
  run("TEXT_OT_resolve_conflict", {{"resolution", "RELOAD"}});
  EXPECT_EQ(lines_of(text), std::vector<std::string>{"changed"});

  run("TEXT_OT_resolve_conflict", {{"resolution", "MAKE_INTERNAL"}});
  // The text keeps its lines but loses its path. With no file left there can be no conflict, so
  // the poll refuses the operator.
  EXPECT_EQ(text->name, nullptr);
  EXPECT_TRUE(text->flags & TXT_ISMEM);
  EXPECT_FALSE(poll("TEXT_OT_resolve_conflict"));
}

TEST_F(TextFileOps, UnlinkingTheOnlyTextLeavesTheSpaceEmpty)
{
  show({"only"});
  EXPECT_EQ(run("TEXT_OT_unlink"), OPERATOR_FINISHED);
  // With no other text to show, the space must let go of the one that was removed. The fixture's
  // own pointer is not updated, so the checks go through the space and the list of texts.
  EXPECT_EQ(st->text, nullptr);
  EXPECT_EQ(list(ID_TX)->first, nullptr);
}

} // namespace
