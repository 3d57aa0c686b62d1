/* Editing text in place: the edit primitives on a handling record, and whole edits fed through
 * the window manager's event pass. */
#include "interface_handler_fixture.h"

#include "UI_text_edit.h"

#include <cstring>
#include <string>

/* A field's handling record with an edit buffer of the given capacity. */
class TextEditTest : public InterfaceTest {
 protected:
  uiBut but = {};
  uiHandleButtonData data = {};

  void edit(const char *text, int capacity = 64)
  {
    if (data.edit_text) {
      MEM_free_block(data.edit_text);
    }
    data = {};
    data.text_capacity = capacity;
    data.edit_text =
        static_cast<char *>(MEM_alloc_block_zeroed(size_t(capacity) + 1, "test edit text"));
    ui_text_copy(data.edit_text, text, size_t(capacity) + 1);
    but = {};
    but.type = BTYPE_TEXT;
    but.cursor = short(strlen(text));
    but.selstart = but.selend = but.cursor;
  }

  void TearDown() override
  {
    if (data.edit_text) {
      MEM_free_block(data.edit_text);
    }
    InterfaceTest::TearDown();
  }

  std::string text() const { return data.edit_text; }
};

TEST_F(TextEditTest, WordJumpsStopAtDelimitersOnly)
{
  struct Case {
    const char *text;
    int from;
    int direction;
    int expect;
  };
  const Case cases[] = {
      {"hello world", 1, 1, 5},  /* stops at the space */
      {"hello`world", 1, 1, 11}, /* a backquote is no delimiter */
      {"a|b c", 0, 1, 3},        /* nor is the vertical bar */
      {"one.two", 0, 1, 3},
      {"hello world", 9, -1, 5},
      {"hello", 3, -1, 0},
      {"ab", 2, 1, 2},
  };
  for (const Case &c : cases) {
    edit(c.text);
    but.cursor = but.selstart = but.selend = short(c.from);
    uiTextMoveCursor(&but, &data, c.direction, 0, 1);
    EXPECT_EQ(but.cursor, c.expect) << c.text << " from " << c.from;
  }
}

TEST_F(TextEditTest, DelimiterSetMatchesTheWordJumpRules)
{
  for (int code = 1; code < 128; code++) {
    const bool expect = (code >= 32 && code <= 47) || (code >= 58 && code <= 64) ||
                        (code >= 91 && code <= 95) || code == 123 || code == 125 || code == 126;
    EXPECT_EQ(uiTextIsDelimiter(char(code)) != 0, expect) << code;
  }
}

TEST_F(TextEditTest, ShiftedMovesGrowAndShrinkTheSelection)
{
  edit("abcdef");
  but.cursor = but.selstart = but.selend = 2;
  uiTextMoveCursor(&but, &data, 1, 1, 0);
  EXPECT_EQ(but.selstart, 2);
  EXPECT_EQ(but.selend, 3);
  uiTextMoveCursor(&but, &data, 1, 1, 0);
  EXPECT_EQ(but.selend, 4);
  uiTextMoveCursor(&but, &data, -1, 1, 0);
  uiTextMoveCursor(&but, &data, -1, 1, 0);
  EXPECT_EQ(but.selstart, 2);
  EXPECT_EQ(but.selend, 2);
  EXPECT_EQ(but.cursor, 2);
  /* Without shift a selection collapses to the side moved to. */
  but.selstart = 1;
  but.selend = 4;
  uiTextMoveCursor(&but, &data, -1, 0, 0);
  EXPECT_EQ(but.cursor, 1);
  EXPECT_EQ(but.selend, 1);
}

TEST_F(TextEditTest, JumpsToTheEnds)
{
  edit("abcdef");
  but.cursor = but.selstart = but.selend = 2;
  uiTextJumpEnd(&but, &data, 1, 1);
  EXPECT_EQ(but.selstart, 2);
  EXPECT_EQ(but.selend, 6);
  uiTextJumpEnd(&but, &data, 0, 0);
  EXPECT_EQ(but.cursor, 0);
  EXPECT_EQ(but.selend, 0);
}

TEST_F(TextEditTest, ErasingBackwardForwardAndAll)
{
  struct Case {
    const char *text;
    int cursor, selstart, selend;
    int direction, all;
    const char *expect;
    int changed;
    int cursor_after;
  };
  const Case cases[] = {
      {"abc", 3, 3, 3, -1, 0, "ab", 1, 2},
      {"abc", 0, 0, 0, -1, 0, "abc", 0, 0},
      {"abc", 1, 1, 1, 1, 0, "ac", 1, 1},
      {"abc", 3, 3, 3, 1, 0, "abc", 0, 3},
      {"abcdef", 4, 1, 4, 1, 0, "aef", 1, 1},
      {"abcdef", 4, 1, 4, -1, 0, "aef", 1, 1},
      {"abc", 2, 2, 2, -1, 1, "", 1, 0},
      {"", 0, 0, 0, -1, 1, "", 0, 0},
  };
  for (const Case &c : cases) {
    edit(c.text);
    but.cursor = short(c.cursor);
    but.selstart = short(c.selstart);
    but.selend = short(c.selend);
    EXPECT_EQ(uiTextErase(&but, &data, c.direction, c.all), c.changed) << c.text;
    EXPECT_EQ(text(), c.expect) << c.text;
    EXPECT_EQ(but.cursor, c.cursor_after) << c.text;
  }
}

TEST_F(TextEditTest, CapacityLeavesRoomForOneLessCharacter)
{
  edit("", 64);
  for (int i = 0; i < 70; i++) {
    uiTextInsertChar(&but, &data, 'a');
  }
  EXPECT_EQ(text().size(), 63u);
  /* A full buffer still lets a typed character replace a selection. */
  but.selstart = 0;
  but.selend = 1;
  but.cursor = 1;
  EXPECT_EQ(uiTextInsertChar(&but, &data, 'b'), 1);
  EXPECT_EQ(text().size(), 63u);
  EXPECT_EQ(text()[0], 'b');
  /* One of two bytes does not fit in the selection's place: the selection stays. */
  but.selstart = 0;
  but.selend = 1;
  but.cursor = 1;
  EXPECT_EQ(uiTextInsertText(&but, &data, "\xc3\xa9", 2), 0);
  EXPECT_EQ(text().size(), 63u);
  EXPECT_EQ(text()[0], 'b');
  EXPECT_EQ(but.selend, 1);
}

TEST_F(TextEditTest, PasteTakesTheFirstLineAndStopsAtTheCapacity)
{
  struct Case {
    const char *start;
    const char *clip;
    int capacity;
    const char *expect;
    int changed;
  };
  const Case cases[] = {
      {"ab", "one\ntwo", 64, "abone", 1},
      {"ab", "one\r\ntwo", 64, "abone", 1},
      {"ab", "", 64, "ab", 0},
      {"ab", "\nline", 64, "ab", 0},
      {"ab", "123456", 6, "ab123", 1},
  };
  for (const Case &c : cases) {
    edit(c.start, c.capacity);
    EXPECT_EQ(uiTextPaste(&but, &data, c.clip), c.changed) << c.clip;
    EXPECT_EQ(text(), c.expect) << c.clip;
  }
  edit("abcd");
  but.selstart = 1;
  but.selend = 3;
  uiTextPaste(&but, &data, "XY");
  EXPECT_EQ(text(), "aXYd");
  EXPECT_EQ(but.cursor, 3);
}

/* Text from a document, a paste or a script need not be whole UTF-8: a cut or stray byte is
 * stepped over and erased like a character, a paste is cut between characters where the field
 * ends or the clip is cut short, and a character that does not fit stays out whole. */
TEST_F(TextEditTest, BrokenOrCutUtf8IsNeverSplitOrOverrun)
{
  const std::string e_acute = "\xc3\xa9", grin = "\xf0\x9f\x98\x80";
  enum Op { BACK, DELETE, RIGHT, PASTE, TYPE };
  struct Case {
    const char *name;
    std::string start;
    int capacity, cursor;
    Op op;
    std::string arg;
    std::string expect;
    int cursor_after;
  };
  const Case cases[] = {
      {"backspace over a cut character", "x\xe2\x82", 64, 3, BACK, "", "x", 1},
      {"delete over stray continuation bytes", "\x80\x80y", 64, 0, DELETE, "", "y", 0},
      {"right over four bytes", grin + "a", 64, 0, RIGHT, "", grin + "a", 4},
      {"paste cut where the field ends", "ab", 6, 2, PASTE, e_acute + e_acute, "ab" + e_acute, 4},
      {"paste of a clip cut short", "", 64, 0, PASTE, "z\xe2\x82", "z", 1},
      {"a character one byte too long", "ab", 4, 2, TYPE, e_acute, "ab", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit(c.start.c_str(), c.capacity);
    but.cursor = but.selstart = but.selend = short(c.cursor);
    switch (c.op) {
      case BACK:
        uiTextErase(&but, &data, -1, 0);
        break;
      case DELETE:
        uiTextErase(&but, &data, 1, 0);
        break;
      case RIGHT:
        uiTextMoveCursor(&but, &data, 1, 0, 0);
        break;
      case PASTE:
        uiTextPaste(&but, &data, c.arg.c_str());
        break;
      case TYPE:
        EXPECT_EQ(uiTextInsertText(&but, &data, c.arg.data(), int(c.arg.size())), 0);
        break;
    }
    EXPECT_EQ(text(), c.expect);
    EXPECT_EQ(but.cursor, c.cursor_after);
  }
}

/* Texts copied into the interface's buffers (a field's text, a completed name) are cut between
 * characters when too long, never inside one. */
TEST(InterfaceTextCopy, ATextTooLongIsCutBetweenCharacters)
{
  const struct {
    const char *text;
    size_t capacity;
    const char *expect;
  } cases[] = {
      {"a\xc3\xa9", 3, "a"},
      {"a\xc3\xa9", 4, "a\xc3\xa9"},
      {"ab\xe2\x82\xac", 5, "ab"},
      {"abc", 3, "ab"},
      {"", 1, ""},
  };
  for (const auto &c : cases) {
    char out[8];
    std::memset(out, 'x', sizeof(out));
    ui_text_copy(out, c.text, c.capacity);
    EXPECT_STREQ(out, c.expect) << c.text << " in " << c.capacity;
  }
}

TEST_F(TextEditTest, CompletionEditsTheBufferAndMovesToItsEnd)
{
  edit("ca");
  but.complete_func = [](bContext *, char *text, int) { strcpy(text, "camera"); };
  EXPECT_EQ(uiTextComplete(C, &but, &data), 1);
  EXPECT_EQ(text(), "camera");
  EXPECT_EQ(but.cursor, 6);
  EXPECT_EQ(but.selstart, 6);
}

class TextFieldEventTest : public InterfaceHandlerTest {
 protected:
  char buffer[64] = "old text";
  uiBut *field = nullptr;
  uiBut *second = nullptr;
  char second_buffer[64] = "b";

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    uiBlock *block = redraw_begin();
    field = uiButDefine(block, BTYPE_TEXT, 1, "", 100, 100, 100, 20, buffer, 0, 64, 0, 0, "");
    second = uiButDefine(block, BTYPE_TEXT, 2, "", 100, 130, 100, 20, second_buffer, 0, 64, 0,
                         0, "");
    redraw_end(block);
  }

  void key(int kind, char c = 0, short shift = 0, short ctrl = 0, const char *utf8 = "")
  {
    wmEvent event = {};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.win_x = state.win_x;
    event.win_y = state.win_y;
    event.char_code = static_cast<unsigned char>(c);
    std::strncpy(event.utf8, utf8, sizeof(event.utf8) - 1);
    event.shift_key = shift;
    event.ctrl_key = ctrl;
    WM_event_queue_append(&win, &event);
    WM_events_handle(C);
  }

  void click_field()
  {
    send(MOUSEMOVE, 0, 150, 110);
    send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
    send(LEFTMOUSE, WM_EVENT_RELEASE, 150, 110);
  }
};

TEST_F(TextFieldEventTest, ClickSelectsAllAndTypingReplacesIt)
{
  click_field();
  ASSERT_NE(field->active, nullptr);
  ASSERT_NE(field->editing_text, nullptr);
  EXPECT_EQ(field->selstart, 0);
  EXPECT_EQ(field->selend, 8);
  key(N, 'n');
  key(E, 'e');
  key(W, 'w');
  EXPECT_STREQ(field->editing_text, "new");
  key(RET);
  EXPECT_STREQ(buffer, "new");
  EXPECT_EQ(field->cursor, -1);
  EXPECT_EQ(field->editing_text, nullptr);
}

TEST_F(TextFieldEventTest, AFieldFreedWhileEditedWithoutAContextLeavesNoBlocks)
{
  /* A window closed on a field being edited: its region's blocks go with the screen, where no
   * context is at hand. */
  auto free_without_context = [&] {
    ListBase blocks = region.uiblocks;
    region.uiblocks = {nullptr, nullptr};
    uiBlocksFree(nullptr, &blocks);
    field = second = nullptr;
  };
  free_without_context();
  const size_t idle = MEM_blocks_in_use() - QVI_list_count(&win.modalhandlers);
  uiBlock *block = redraw_begin();
  field = uiButDefine(block, BTYPE_TEXT, 1, "", 100, 100, 100, 20, buffer, 0, 64, 0, 0, "");
  redraw_end(block);
  click_field();
  ASSERT_NE(field->editing_text, nullptr);
  free_without_context();
  /* The edit's window handler is the window's, released with it. */
  EXPECT_EQ(MEM_blocks_in_use() - QVI_list_count(&win.modalhandlers), idle) << "the edit buffers outlived the field";
}

/* Characters beyond ASCII go in whole, from a key of their own (a national layout's) or beside
 * a letter key's Latin-1 code; the cursor and backspace step over whole characters. */
TEST_F(TextFieldEventTest, CharactersBeyondAsciiGoInAndOutWhole)
{
  const char *euro = "\xe2\x82\xac", *sharp_s = "\xc3\x9f";
  click_field();
  key(BACK_SPACE);
  key(::C, 'c');
  key(::E, char(0xe9), 0, 0, "\xc3\xa9");
  key(WM_KEY_UNMAPPED, 0, 0, 0, euro);
  key(WM_KEY_UNMAPPED, 0, 0, 0, sharp_s);
  EXPECT_STREQ(field->editing_text, "c\xc3\xa9\xe2\x82\xac\xc3\x9f");
  key(LEFT_ARROW);
  EXPECT_EQ(field->cursor, 6) << "one character back, before the sharp s";
  key(BACK_SPACE);
  EXPECT_STREQ(field->editing_text, "c\xc3\xa9\xc3\x9f") << "the euro sign went whole";
  key(LEFT_ARROW);
  key(LEFT_ARROW, 0, 1);
  EXPECT_EQ(field->selstart, 0);
  EXPECT_EQ(field->selend, 1);
  key(RIGHT_ARROW);
  key(DEL);
  EXPECT_STREQ(field->editing_text, "c\xc3\x9f");
  key(END);
  key(LEFT_ARROW, 0, 1);
  EXPECT_EQ(field->selstart, 1);
  key(WM_KEY_UNMAPPED, 0, 0, 0, euro);
  key(RET);
  EXPECT_STREQ(buffer, "c\xe2\x82\xac");
}

TEST_F(TextFieldEventTest, ShiftBackspaceClearsAndEscapeKeepsTheOldText)
{
  click_field();
  key(RIGHT_ARROW);
  key(BACK_SPACE, 0, 1);
  EXPECT_STREQ(field->editing_text, "");
  key(ESC);
  EXPECT_STREQ(buffer, "old text");
}

TEST_F(TextFieldEventTest, CtrlRightStopsAtTheSpace)
{
  click_field();
  key(HOME);
  key(RIGHT_ARROW, 0, 0, 1);
  EXPECT_EQ(field->cursor, 3);
  key(RIGHT_ARROW, 0, 0, 1);
  EXPECT_EQ(field->cursor, 8);
  key(RET);
}

TEST_F(TextFieldEventTest, TabMovesOnToTheNextField)
{
  click_field();
  key(X, 'x');
  key(TAB);
  EXPECT_STREQ(buffer, "x");
  ASSERT_NE(second->active, nullptr);
  EXPECT_NE(second->editing_text, nullptr);
  key(RET);
}

TEST_F(TextFieldEventTest, AFieldWithoutCallbacksKeepsNoTextBehind)
{
  /* Nothing takes the text from before the edit: the button frees it (the leak check of the
   * test runner sees it otherwise). */
  uiButCallbackSet(field, nullptr, nullptr, nullptr); /* the fixture's block callback */
  click_field();
  key(N, 'n');
  key(RET);
  EXPECT_STREQ(buffer, "n");
}
