/* The sequencer and sound space types: new spaces, registered region types, the view types and
 * view operators, listeners and drop polls. */
#include "ED_sequencer.h"
#include "edit_context_fixture.h"

#include "ED_screen.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "UI_icons.h"
#include "WM_dragdrop_api.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <tuple>
#include <vector>

namespace
{

// Gives the regions in list order. The pointers are borrowed and stay valid only as long as the
// space keeps its regions.
std::vector<ARegion *> regions_of(SpaceLink *sl)
{
  std::vector<ARegion *> out;
  for (auto *r = static_cast<ARegion *>(sl->regionbase.first); r; r = r->next) {
    out.push_back(r);
  }
  return out;
}

// Frees a space that no area has taken over. The regions go first because the list that leads to
// them is inside the block freed next.
void space_release(SpaceLink *sl)
{
  QVI_list_free_links(&sl->regionbase);
  MEM_free_block(sl);
}

} // namespace

// The area takes over the regions of a newly created space, while the space itself stays a
// separate block. TearDown therefore frees the regions through area and the space on its own.
class SequencerSpace : public EditContextFixture
{
protected:
  ScrArea area = {};
  SpaceSeq *space = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    // The end frame has to be set before the space is created, because the main region's total
    // width is taken from it.
    scene->r.efra = 120;
    seqed_operatortypes_register();
    space = reinterpret_cast<SpaceSeq *>(seqed_space_create(C));
    area.spacetype = SPACE_SEQ;
    // Copying the list head moves the regions to the area. The space's own list is then emptied,
    // or two lists would claim the same regions.
    area.regionbase = space->regionbase;
    space->regionbase = {};
    QVI_list_push_back(&area.spacedata, space);
    CTX_set_area(C, &area);
  }
  void TearDown() override
  {
    // The context still points at the area and perhaps at one of its regions, so both are cleared
    // before that memory goes.
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    QVI_list_free_links(&area.regionbase);
    MEM_free_block(space);
    EditContextFixture::TearDown();
  }
  // Returns the first region of the type, or nullptr if the area has none. The list is searched on
  // each call, so regions removed or added by a test are taken into account.
  ARegion *region(short type)
  {
    for (auto *r = static_cast<ARegion *>(area.regionbase.first); r; r = r->next) {
      if (r->regiontype == type) {
        return r;
      }
    }
    return nullptr;
  }
};

TEST_F(SequencerSpace, NewSpaceHasFourRegionsTwoHidden)
{
  EXPECT_EQ(space->spacetype, SPACE_SEQ);
  EXPECT_FLOAT_EQ(space->zoom, 4.0f);
  EXPECT_EQ(space->view, SEQ_VIEW_SEQUENCE);
  EXPECT_EQ(space->mainb, SEQ_DRAW_IMG_IMBUF);
  EXPECT_EQ(space->chanshown, 0);
  // The table follows the list order, which is part of what is checked: r moves on by one region
  // per row.
  const std::vector<std::tuple<short, short, bool>> expected = {
      {RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM, false},
      {RGN_TYPE_UI, RGN_ALIGN_RIGHT, true},
      {RGN_TYPE_PREVIEW, RGN_ALIGN_TOP, true},
      {RGN_TYPE_WINDOW, RGN_ALIGN_NONE, false}};
  auto *r = static_cast<ARegion *>(area.regionbase.first);
  for (const auto &[type, align, hidden] : expected) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->regiontype, type);
    EXPECT_EQ(r->alignment, align) << type;
    EXPECT_EQ(bool(r->flag & RGN_FLAG_HIDDEN), hidden) << type;
    r = r->next;
  }
  // Nothing may follow the four expected regions.
  EXPECT_EQ(r, nullptr);
  const View2D &main = region(RGN_TYPE_WINDOW)->v2d;
  EXPECT_FLOAT_EQ(main.tot.xmax, 120.0f) << "the scene's end frame";
  EXPECT_FLOAT_EQ(main.cur.ymax, 8.0f);
  EXPECT_EQ(main.scroll, 0x69);
  EXPECT_EQ(main.align, 8);
  EXPECT_FLOAT_EQ(main.max[1], 32.0f);
  const View2D &preview = region(RGN_TYPE_PREVIEW)->v2d;
  EXPECT_FLOAT_EQ(preview.tot.xmin, -960.0f);
  EXPECT_FLOAT_EQ(preview.cur.ymax, 540.0f);
  EXPECT_EQ(preview.keepzoom, 6);
  EXPECT_FLOAT_EQ(preview.minzoom, 0.00001f);
}

TEST_F(SequencerSpace, SpaceTypesRegisterTheirRegionTypes)
{
  seqed_space_type_register();
  sndspace_type_register();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_SEQ);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Sequencer");
  const std::vector<std::tuple<int, int, int, int>> expected = {{RGN_TYPE_WINDOW, 26, 0, 0},
                                                                {RGN_TYPE_PREVIEW, 26, 0, 240},
                                                                {RGN_TYPE_UI, 17, 220, 0},
                                                                {RGN_TYPE_HEADER, 83, 0, 26}};
  // The region types are listed in their own order, window first and header last, which differs
  // from the order of the regions in a new space.
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  for (const auto &[id, keymapflag, sizex, sizey] : expected) {
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->regionid, id);
    EXPECT_EQ(art->keymapflag, keymapflag) << id;
    EXPECT_EQ(art->prefsizex, sizex) << id;
    EXPECT_EQ(art->prefsizey, sizey) << id;
    EXPECT_NE(art->listener, nullptr) << id;
    art = art->next;
  }
  EXPECT_EQ(art, nullptr);

  SpaceType *sound = QKE_spacetype_find_by_id(SPACE_SOUND);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(SPACE_SOUND, 11);
  EXPECT_STREQ(sound->name, "Sound");
  // No area takes this space, so its regions are still on its own list, where regions_of finds
  // them and space_release frees them.
  SpaceLink *sl = sound->create(C);
  EXPECT_EQ(sl->spacetype, 11);
  std::vector<ARegion *> rs = regions_of(sl);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0]->regiontype, RGN_TYPE_HEADER);
  EXPECT_FLOAT_EQ(rs[1]->v2d.cur.xmax, 50.0f);
  EXPECT_FLOAT_EQ(rs[1]->v2d.tot.xmax, 250.0f);
  EXPECT_FLOAT_EQ(rs[1]->v2d.min[1], 259.0f);
  space_release(sl);
  // Drops the types registered above. The st, sound and art pointers must not be used after this.
  QKE_spacetypes_free();
}

TEST_F(SequencerSpace, ViewToggleCyclesAndShowsTheRegions)
{
  ARegion *main = region(RGN_TYPE_WINDOW), *preview = region(RGN_TYPE_PREVIEW);
  // Moves the preview's view away from its default, so that the -960 checked after the cycle can
  // only come from a reset.
  preview->v2d.cur.xmin = 5.0f;
  // The new space starts in the sequence view, so three toggles bring it back there. With the
  // preview alone the region has no alignment, and it is aligned to the top when it shares the
  // area with the strips.
  const std::vector<std::tuple<int, bool, bool, short>> steps = {
      {SEQ_VIEW_PREVIEW, true, false, RGN_ALIGN_NONE},
      {SEQ_VIEW_SEQUENCE_PREVIEW, false, false, RGN_ALIGN_TOP},
      {SEQ_VIEW_SEQUENCE, false, true, RGN_ALIGN_NONE}};
  for (const auto &[view, main_hidden, preview_hidden, preview_align] : steps) {
    ASSERT_EQ(exec(op("SEQUENCER_OT_view_toggle")), OPERATOR_FINISHED);
    EXPECT_EQ(space->view, view);
    EXPECT_EQ(bool(main->flag & RGN_FLAG_HIDDEN), main_hidden) << view;
    EXPECT_EQ(bool(preview->flag & RGN_FLAG_HIDDEN), preview_hidden) << view;
    EXPECT_EQ(preview->alignment, preview_align) << view;
  }
  EXPECT_FLOAT_EQ(preview->v2d.cur.xmin, -960.0f) << "shown again, it views its whole image";

  /* An old area without a preview region only shows or hides the main region. */
  QVI_list_unlink_free(&area.regionbase, preview);
  ASSERT_EQ(exec(op("SEQUENCER_OT_view_toggle")), OPERATOR_FINISHED);
  EXPECT_TRUE(main->flag & RGN_FLAG_HIDDEN);
}

TEST_F(SequencerSpace, PropertiesToggleMakesAMissingButtonsRegion)
{
  ARegion *buttons = region(RGN_TYPE_UI);
  // Removes the region that SetUp provided, so that the call below has to make a new one.
  QVI_list_unlink_free(&area.regionbase, buttons);
  buttons = seqed_buttons_region_ensure(&area);
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(static_cast<ARegion *>(area.regionbase.first)->next, buttons) << "after the header";
  EXPECT_TRUE(buttons->flag & RGN_FLAG_HIDDEN);
  // A second call returns the same region and doesn't add another.
  EXPECT_EQ(seqed_buttons_region_ensure(&area), buttons);
  // An area without regions has no header to put the buttons after, and the result is nullptr.
  ScrArea bare = {};
  EXPECT_EQ(seqed_buttons_region_ensure(&bare), nullptr);
}

TEST_F(SequencerSpace, ViewSelectedFramesTheSelectedStrips)
{
  ARegion *main = region(RGN_TYPE_WINDOW);
  CTX_set_region(C, main);
  // 25 frames a second over a base of 1.0 makes one second 25 frames, which is the margin used
  // below.
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  Editing *ed = seq_editing_ensure(scene, 1);
  ed->seqbasep = &ed->seqbase;
  Sequence *seq = seq_sequence_new(&ed->seqbase, 100, 3);
  seq->len = 50;
  // The range follows from the start at 100 and the length of 50: the strip covers 100 to 150.
  seq_update_display_range(scene, seq);
  // The first run needs an empty selection, whatever state the new strip was created in.
  seq->flag &= ~SEQ_SELECT;

  const rctf before = main->v2d.cur;
  EXPECT_EQ(exec(op("SEQUENCER_OT_view_selected")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmin, before.xmin) << "nothing selected: unchanged";
  EXPECT_FLOAT_EQ(main->v2d.cur.xmax, before.xmax);

  /* A second of margin each side; a taller old view keeps its height about the strips. */
  seq->flag |= SEQ_SELECT;
  main->v2d.cur.ymin = 0.0f;
  main->v2d.cur.ymax = 10.0f;
  EXPECT_EQ(exec(op("SEQUENCER_OT_view_selected")), OPERATOR_FINISHED);
  // 100 - 25 = 75, and 150 + 25 = 175 for the other edge.
  EXPECT_FLOAT_EQ(main->v2d.cur.xmin, 75.0f);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmax, 175.0f);
  EXPECT_FLOAT_EQ(main->v2d.cur.ymin, 0.0f) << "-2..8, moved up: the view shows no channel below 0";
  EXPECT_FLOAT_EQ(main->v2d.cur.ymax, 10.0f);

  EXPECT_EQ(exec(op("SEQUENCER_OT_view_all")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmax, main->v2d.tot.xmax);
  // The strips belong to this test and not to the fixture, so they are freed here, and ed is
  // cleared before TearDown looks at the scene.
  seq_editing_free(scene);
  scene->ed = nullptr;
}

TEST(SequencerDrops, PollsTakeFilePathsByIcon)
{
  struct Case {
    int type, icon;
    bool image, movie, sound;
  };
  // A blank file icon is taken by all three polls, a specific icon by its own poll alone, and icon
  // 0 by the movie poll alone. The last row shows that the drag's type counts as well: the same
  // blank icon is refused when an ID is dragged.
  const Case cases[] = {
      {WM_DRAG_PATH, ICON_FILE_BLANK, true, true, true},
      {WM_DRAG_PATH, 0, false, true, false},
      {WM_DRAG_PATH, ICON_FILE_IMAGE, true, false, false},
      {WM_DRAG_PATH, ICON_FILE_MOVIE, false, true, false},
      {WM_DRAG_PATH, ICON_FILE_SOUND, false, false, true},
      {WM_DRAG_ID, ICON_FILE_BLANK, false, false, false},
  };
  for (const Case &c : cases) {
    wmDragData drag = {};
    drag.type = c.type;
    drag.icon = c.icon;
    // The context and event are null, so the polls have to decide from the drag data alone.
    EXPECT_EQ(seqed_image_drop_poll(nullptr, &drag, nullptr), c.image) << c.icon;
    EXPECT_EQ(seqed_movie_drop_poll(nullptr, &drag, nullptr), c.movie) << c.icon;
    EXPECT_EQ(seqed_sound_drop_poll(nullptr, &drag, nullptr), c.sound) << c.icon;
  }
}

TEST(SequencerListeners, RegionsRedrawForTheirNotifiers)
{
  struct Case {
    unsigned code;
    bool main, buttons;
  };
  // The first row is the one where the two regions differ: the main region redraws and the buttons
  // do not. The last two codes differ in their final digit alone, 5 against 4, yet only the first
  // causes a redraw, so the low part of the code matters too.
  const Case cases[] = {
      {0x04020000u, true, false}, {0x04030000u, true, true}, {0x04060000u, true, true},
      {0x040F0000u, true, true},  {0x04070000u, false, false}, {0x0F0F0000u, true, true},
      {0x0F0E0000u, false, false}, {0x12000005u, true, true}, {0x12000004u, false, false},
  };
  for (const Case &c : cases) {
    wmNoticeEntry note = {};
    // Splits the code by its four masks into the separate parts that a notifier entry holds, so a
    // row can give them as a single number.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.subtype_part = c.code & NOTIFY_SUBTYPE_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    EXPECT_EQ(seqed_main_region_listens(&note), c.main) << std::hex << c.code;
    EXPECT_EQ(seqed_buttons_region_listens(&note), c.buttons) << std::hex << c.code;
  }
}
