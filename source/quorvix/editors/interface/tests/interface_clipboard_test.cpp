/* Copy and paste of hovered buttons with ctrl-C / ctrl-V through a clipboard kept in memory. */
#include "interface_handler_fixture.h"

#include "UI_clipboard.h"
#include "UI_text_edit.h"
#include "WSYS_SystemNull.h"

#include <cstdio>
#include <cstring>

// Drives ctrl-C and ctrl-V through the window manager's queue and checks the clipboard's text and
// the variables behind the buttons. SetUp puts a system with an in-memory clipboard into the
// global pointer and then draws five buttons on the fixture's own fields; TearDown puts the former
// system back. The cases go through ctrl_key, which hovers a button before it sends the key, and
// paste fills the clipboard first.
extern WSYS_ISystem *wsys_system_singleton;

namespace {

class MemoryClipboardSystem : public WSYS_SystemNull {
 public:
  // Mutable because the overridden clipboard methods are const. setClipboardText cuts longer text
  // to 511 characters and a terminator.
  mutable char text[512] = "";
  mutable bool has_text = false;
  char *clipboardText(int) const override
  {
    // Null means that nothing was ever stored; a stored empty string comes back as a one-byte
    // block instead.
    if (!has_text) {
      return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    // A new block for each call, with no pointer kept here, so releasing it falls to the caller.
    char *out = static_cast<char *>(MEM_alloc_block(size, "test clipboard"));
    std::memcpy(out, text, size);
    return out;
  }
  void setClipboardText(const char *value, int) const override
  {
    std::snprintf(text, sizeof(text), "%s", value);
    has_text = true;
  }
};

class ClipboardTest : public InterfaceHandlerTest {
 public:
  /* Cases name the fields by member pointer. */
  MemoryClipboardSystem *system = nullptr;
  WSYS_ISystem *saved_system = nullptr;
  int int_value = 7;
  float float_value = 7.0f;
  float color[3] = {0.25f, 0.5f, 1.0f};
  char text[64] = "old text";
  uiBut *int_field = nullptr, *float_field = nullptr, *color_field = nullptr;
  uiBut *text_field = nullptr, *push = nullptr;

 protected:

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    saved_system = wsys_system_singleton;
    system = new MemoryClipboardSystem();
    wsys_system_singleton = system;
    UI_text_edit_hooks_install();
    UI_clipboard_hooks_install();
    // The rows are 20 high and 30 apart, so the centre of one button never lies on another.
    uiBlock *block = redraw_begin();
    int_field = uiButDefineInt(block, BTYPE_NUMBER, 1, "I", 100, 100, 100, 20, &int_value, 0, 100,
                               0, 0, "");
    float_field = uiButDefineFloat(block, BTYPE_NUMBER, 2, "F", 100, 130, 100, 20, &float_value,
                                   0, 100, 0, 0, "");
    color_field = uiButDefineFloat(block, BTYPE_COLOR, 3, "", 100, 160, 100, 20, color, 0, 1, 0,
                                   0, "");
    text_field = uiButDefine(block, BTYPE_TEXT, 4, "", 100, 190, 100, 20, text, 0, 64, 0, 0, "");
    push = uiButDefine(block, BTYPE_PUSH, 5, "Go", 100, 220, 100, 20, nullptr, 0, 0, 0, 0, "");
    redraw_end(block);
  }
  void TearDown() override
  {
    // The global pointer goes back before the delete, so it never points at a freed system.
    wsys_system_singleton = saved_system;
    delete system;
    InterfaceHandlerTest::TearDown();
  }

  /* Hovers but and presses ctrl with kind there. */
  void ctrl_key(uiBut *but, int kind)
  {
    const int x = int(but->x1 + but->x2) / 2, y = int(but->y1 + but->y2) / 2;
    send(MOUSEMOVE, 0, x, y);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(but->active, nullptr);
    wmEvent event = {};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.win_x = short(x);
    event.win_y = short(y);
    event.ctrl_key = 1;
    WM_event_queue_append(&win, &event);
    WM_events_handle(C);
    // The second pass runs only if the first left events queued, so follow-up events are handled
    // before the caller looks at values.
    if (win.queue.first) {
      WM_events_handle(C);
    }
  }
  void paste(uiBut *but, const char *value)
  {
    system->setClipboardText(value, 0);
    ctrl_key(but, int(::V));
  }
};

TEST_F(ClipboardTest, CopyWritesNumbersColoursAndText)
{
  struct Case {
    const char *name;
    uiBut *ClipboardTest::*but;
    const char *expected;
  };
  const Case cases[] = {
      {"integer", &ClipboardTest::int_field, "7"},
      {"float", &ClipboardTest::float_field, "7.000000"},
      {"colour", &ClipboardTest::color_field, "[0.250000, 0.500000, 1.000000]"},
      {"text", &ClipboardTest::text_field, "old text"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so that text left by the row before cannot pass for a new copy.
    system->has_text = false;
    // The global qualifier picks the key constant; a plain C here is the fixture's context.
    ctrl_key(this->*row.but, int(::C));
    ASSERT_TRUE(system->has_text);
    EXPECT_STREQ(system->text, row.expected);
  }
}

TEST_F(ClipboardTest, PasteIntoANumberFieldReadsOneNumber)
{
  struct Case {
    const char *clipboard;
    float expected;
  };
  // Text that does not begin with a number keeps the 7. Spaces around a number are skipped, and
  // reading stops at the line break.
  const Case cases[] = {
      {"abc 3", 7.0f},
      {"", 7.0f},
      {"  2.5  ", 2.5f},
      {"4\nfive", 4.0f},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.clipboard);
    float_value = 7.0f;
    paste(float_field, row.clipboard);
    EXPECT_FLOAT_EQ(float_value, row.expected);
  }
}

TEST_F(ClipboardTest, PasteIntoAColourNeedsAllThreeNumbers)
{
  // Two numbers are refused as a whole: the first channel keeps 0.25 instead of taking 0.1.
  paste(color_field, "[0.1, 0.2]");
  EXPECT_FLOAT_EQ(color[0], 0.25f);
  paste(color_field, "[0.1, 0.2, 0.3]");
  EXPECT_FLOAT_EQ(color[0], 0.1f);
  EXPECT_FLOAT_EQ(color[1], 0.2f);
  EXPECT_FLOAT_EQ(color[2], 0.3f);
}

TEST_F(ClipboardTest, PasteIntoATextFieldTakesTheFirstLine)
{
  paste(text_field, "first\nsecond");
  EXPECT_STREQ(text, "first");
  EXPECT_EQ(g_pushes, 1);
}

TEST_F(ClipboardTest, CopyingATextFieldChangesNothingAndPushesNoUndo)
{
  const UserDef saved = QKE_userdef;
  // Global undo is switched on so that an unwanted push would show in the stack's count, which is
  // compared with the count before the copy.
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  CTX_set_main(C, QKE_globals.main);
  const int steps = QVI_list_count(QKE_undo_stack());
  ctrl_key(text_field, int(::C));
  // Runs what the key press queued, so that a push made from a callback is counted too.
  uiRunQueuedCallbacks(C);
  EXPECT_STREQ(text, "old text");
  EXPECT_EQ(g_pushes, 0);
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()), steps);
  QKE_undo_clear();
  QKE_userdef = saved;
}

TEST_F(ClipboardTest, LockedButtonsRefuseAPaste)
{
  int_field->lock = 1;
  paste(int_field, "3");
  EXPECT_EQ(int_value, 7);
}

TEST_F(ClipboardTest, PushButtonsCopyNothing)
{
  ctrl_key(push, int(::C));
  EXPECT_FALSE(system->has_text);
}

}  // namespace
