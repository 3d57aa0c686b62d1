/*
 * Drives the text space callbacks directly on a hand-built area, with no window or event loop. The
 * fixture creates a space with text_space_new, puts it in the area and hands its regions over, so
 * tests can read redraw flags from the regions and cached colouring from the lines. The area,
 * texts and lines are members of the fixture, while the space, its regions and the line formats
 * are allocated and must be released in TearDown. Listener and drop rules are checked through
 * tables of cases, the rest step by step.
 */
#include "ED_text.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "UI_icons.h"
#include "WM_dragdrop_api.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/* An area showing a new text space over a two-line text whose lines carry formats. */
class TextSpaceTest : public ::testing::Test {
 protected:
  ScrArea area{};
  SpaceText *st = nullptr;
  Text text{}, other{};
  TextLine lines[2]{};
  char src[2][4] = {"a", "b"};

  void SetUp() override
  {
    st = reinterpret_cast<SpaceText *>(text_space_new(nullptr));
    QVI_list_push_back(&area.spacedata, st);
    /* The area's regions are the space's while it is shown. */
    area.regionbase = st->regionbase;
    // Emptied so that the regions hang in one list only and TearDown frees them once.
    st->regionbase = {};
    st->text = &text;
    for (int i = 0; i < 2; i++) {
      // Points into the fixture's own array, so the characters must not be freed with the text.
      lines[i].line = src[i];
      lines[i].len = 1;
      QVI_list_push_back(&text.lines, &lines[i]);
    }
  }
  void TearDown() override
  {
    // Formats are freed through the text itself and not through the space, whose text pointer may
    // already have been cleared by a test.
    text_free_formats(&text);
    text_space_free(reinterpret_cast<SpaceLink *>(st));
    QVI_list_free_links(&area.regionbase);
    MEM_free_block(st);
  }

  void format_lines()
  {
    for (TextLine &l : lines) {
      // Cases that keep the formats leave them for the next round; allocating over them would leak
      // the old blocks.
      if (!l.format) {
        l.format = static_cast<char *>(MEM_alloc_block_zeroed(4, "SyntaxFormat"));
      }
    }
  }
  void clear_redraw()
  {
    for (auto *r = static_cast<ARegion *>(area.regionbase.first); r; r = r->next) {
      r->do_draw = 0;
    }
  }
  // True only if every region is flagged, so a redraw that reached just the header would not
  // count.
  bool redrawn() const
  {
    for (auto *r = static_cast<ARegion *>(area.regionbase.first); r; r = r->next) {
      if (!r->do_draw) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(TextSpaceTest, NewSpaceHasHeaderThenMainRegion)
{
  EXPECT_EQ(st->spacetype, SPACE_TEXT);
  EXPECT_EQ(st->lheight, 12);
  EXPECT_EQ(st->tabnumber, 4);
  EXPECT_EQ(st->showsyntax, 0);
  auto *header = static_cast<ARegion *>(area.regionbase.first);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  // The plain number pins the stored value: the test also fails if RGN_ALIGN_BOTTOM itself
  // changes.
  EXPECT_EQ(header->alignment, 2);
  ASSERT_NE(header->next, nullptr);
  EXPECT_EQ(header->next->regiontype, RGN_TYPE_WINDOW);
  EXPECT_EQ(header->next->next, nullptr);
}

TEST_F(TextSpaceTest, ListenerRedrawsAndDropsFormats)
{
  struct Case {
    const char *name;
    unsigned code;
    void *reference; /* resolved below: 1 = the shown text, 2 = another text */
    bool redraw, formats_freed;
  };
  // Together the rows cover the listener's branches. In the "byte 51" row, 0x33 is 51: a notice
  // about another text that still redraws, as the listener does for NDATA_TEXT_DISPLAY, but leaves
  // the shown text's colouring alone.
  const Case cases[] = {
      {"own text, edited", NOTIFY_TEXT | NOTIFY_ACTION_EDITED, (void *)1, true, true},
      {"null reference", NOTIFY_TEXT | 0x00120000u, nullptr, true, false},
      {"null reference, edited", NOTIFY_TEXT | NOTIFY_ACTION_EDITED, nullptr, true, true},
      {"other text", NOTIFY_TEXT | NOTIFY_ACTION_EDITED, (void *)2, false, false},
      {"other text, byte 51", NOTIFY_TEXT | 0x00330000u, (void *)2, true, false},
      {"text space", NOTIFY_SPACE | NDATA_SPACE_TEXT, nullptr, true, false},
      {"other space", NOTIFY_SPACE | 0x00090000u, nullptr, false, false},
      {"other category", NOTIFY_TEXTURE, nullptr, false, false},
  };
  for (const Case &c : cases) {
    // Both states are reset before each case, so a result cannot be left over from the row before.
    format_lines();
    clear_redraw();
    wmNoticeEntry note{};
    // The entry stores the code in three parts, so it is split by mask here; the listener gets the
    // whole back from WM_notifier_code.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    note.reference = c.reference == (void *)1 ? (void *)&text
                     : c.reference == (void *)2 ? (void *)&other
                                                : nullptr;
    text_space_listener(&area, &note);
    EXPECT_EQ(redrawn(), c.redraw) << c.name;
    EXPECT_EQ(lines[0].format == nullptr && lines[1].format == nullptr, c.formats_freed)
        << c.name;
  }
}

TEST_F(TextSpaceTest, DropAcceptsOnlyPlainFilePaths)
{
  struct Case {
    int type, icon;
    bool accepted;
  };
  // The icon matters only for paths: an ID or a name is refused even with icon 0, and a path with
  // an image icon is refused too.
  const Case cases[] = {
      {WM_DRAG_PATH, 0, true},
      {WM_DRAG_PATH, ICON_FILE_BLANK, true},
      {WM_DRAG_PATH, ICON_FILE_IMAGE, false},
      {WM_DRAG_ID, 0, false},
      {WM_DRAG_NAME, 0, false},
  };
  for (const Case &c : cases) {
    wmDragData drag{};
    drag.type = c.type;
    drag.icon = c.icon;
    EXPECT_EQ(text_drop_poll(nullptr, &drag, nullptr), c.accepted) << c.type << " " << c.icon;
  }
}

TEST_F(TextSpaceTest, PropertiesRegionIsAddedHiddenAfterTheHeader)
{
  ARegion *props = text_properties_region_ensure(&area);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->regiontype, RGN_TYPE_UI);
  EXPECT_EQ(props->alignment, 3);
  EXPECT_EQ(props->flag, 1);
  EXPECT_EQ(static_cast<ARegion *>(area.regionbase.first)->next, props);
  // A second call must return the same region, not add another.
  EXPECT_EQ(text_properties_region_ensure(&area), props);

  // An area without regions has no header to insert after, hence null.
  ScrArea bare{};
  EXPECT_EQ(text_properties_region_ensure(&bare), nullptr);
}

TEST_F(TextSpaceTest, ContextAnswersTheEditText)
{
  bContext *C = CTX_create();
  // The space is looked up through the context's area, so this has to come before the first query
  // for "edit_text".
  CTX_set_area(C, &area);
  ContextDataResult result{};
  ASSERT_EQ(text_space_context(C, "edit_text", &result), 1);
  EXPECT_EQ(result.ptr.data, &text);

  ContextDataResult listing{};
  ASSERT_EQ(text_space_context(C, "", &listing), 1);
  ASSERT_NE(listing.dir, nullptr);
  EXPECT_STREQ(listing.dir[0], "edit_text");
  EXPECT_EQ(listing.dir[1], nullptr);

  ContextDataResult none{};
  EXPECT_EQ(text_space_context(C, "active_object", &none), 0);
  CTX_free(C);
}

}  // namespace

namespace {

TEST_F(TextSpaceTest, UnlinkedTextLeavesTheSpace)
{
  // Any value but 0 would do: it shows that the scroll position survives the unlinking of another
  // text and is reset only with the shown one.
  st->top = 7;
  text_space_clear_text(reinterpret_cast<SpaceLink *>(st), &other);
  EXPECT_EQ(st->text, &text) << "another text: unchanged";
  EXPECT_EQ(st->top, 7);
  text_space_clear_text(reinterpret_cast<SpaceLink *>(st), &text);
  EXPECT_EQ(st->text, nullptr);
  EXPECT_EQ(st->top, 0);
}

}  // namespace
