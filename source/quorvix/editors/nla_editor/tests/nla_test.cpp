/* The NLA editor's space type and what its drawing shows: a new space's regions, the registered
 * region types, the listeners, and the strip, label and channel-row layout the drawing uses. */
#include "ED_nla.h"

#include "ED_anim_api.h"
#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "UI_icons.h"
#include "UI_view2d.h"
#include "WM_notifier_api.h"

#include "action_types.h"
#include "anim_types.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// Splits a combined notifier code into the three fields the listeners compare, each with its own
// mask, so a table row can be written as NOTIFY_SCENE | NDATA_FRAME. The fields keep their masked
// bits in place without shifting, and everything else in the entry stays zero.
wmNoticeEntry note_of(unsigned code)
{
  wmNoticeEntry note = {};
  note.category_part = code & NOTIFY_CATEGORY_MASK;
  note.data_part = code & NOTIFY_DATA_MASK;
  note.action_part = code & NOTIFY_ACTION_MASK;
  return note;
}

// A strip that plays its action one to one: with scale and repeat at 1, the action range has to be
// as long as the strip, so clip(10, 20) plays action frames 0 to 10. Flags, name, extend mode and
// list links stay zero for the tests to fill in.
NlaStrip clip(float start, float end)
{
  NlaStrip strip = {};
  strip.type = NLASTRIP_TYPE_CLIP;
  strip.start = start;
  strip.end = end;
  strip.actstart = 0.0f;
  strip.actend = end - start;
  strip.scale = 1.0f;
  strip.repeat = 1.0f;
  return strip;
}

// Only the visible rectangle is set. The x range is in frames; the y range lies below zero because
// rows are laid out downwards from 0.
View2D view(float xmin, float xmax)
{
  View2D v2d = {};
  v2d.cur.xmin = xmin;
  v2d.cur.xmax = xmax;
  v2d.cur.ymin = -200.0f;
  v2d.cur.ymax = 0.0f;
  return v2d;
}

} // namespace

TEST(NlaSpace, NewSpaceHasHeaderChannelsHiddenButtonsAndMain)
{
  SpaceLink *sl = nla_space_new(nullptr);
  auto *snla = reinterpret_cast<SpaceNla *>(sl);
  EXPECT_EQ(snla->spacetype, SPACE_NLA);
  EXPECT_EQ(snla->autosnap, 2);
  ASSERT_NE(snla->ads, nullptr);
  // Must stop the test on a wrong count: the loop below follows next four times without checking
  // for null.
  ASSERT_EQ(QVI_list_count(&snla->regionbase), 4);
  const std::vector<std::tuple<int, int, int>> expected = {
      {RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM, 0}, {RGN_TYPE_CHANNELS, RGN_ALIGN_LEFT, 0},
      {RGN_TYPE_UI, RGN_ALIGN_RIGHT, RGN_FLAG_HIDDEN}, {RGN_TYPE_WINDOW, RGN_ALIGN_NONE, 0}};
  auto *region = static_cast<ARegion *>(snla->regionbase.first);
  for (const auto &[type, align, flag] : expected) {
    EXPECT_EQ(region->regiontype, type);
    EXPECT_EQ(region->alignment, align) << type;
    EXPECT_EQ(region->flag, flag) << type;
    region = region->next;
  }
  auto *main = static_cast<ARegion *>(snla->regionbase.last);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmin, -9.0f) << "scene start 1 - 10 without a scene";
  EXPECT_FLOAT_EQ(main->v2d.cur.xmax, 260.0f);
  EXPECT_EQ(main->v2d.scroll, 74);
  EXPECT_EQ(main->v2d.keepzoom, 512);
  EXPECT_FLOAT_EQ(main->v2d.max[1], 10000.0f);

  SpaceLink *copy = nla_space_duplicate(sl);
  auto *scopy = reinterpret_cast<SpaceNla *>(copy);
  EXPECT_NE(scopy->ads, snla->ads) << "the copy owns its own dopesheet record";
  // Empties the copy's list head without freeing what it links, so that the regions are freed
  // once, through the original's list below.
  scopy->regionbase = {};
  // Frees what the space holds, not the space itself. The block goes afterwards, since this call
  // still reads it.
  nla_space_free(copy);
  MEM_free_block(copy);
  QVI_list_free_links(&snla->regionbase);
  nla_space_free(sl);
  MEM_free_block(sl);
}

// Asks for the buttons region three times: with no regions at all, with a header and a main
// region, and once more when the buttons region is already there.
TEST(NlaSpace, ButtonsRegionIsInsertedAfterMainOnlyWhenMissing)
{
  ScrArea area = {};
  EXPECT_EQ(nla_buttons_region_ensure(&area), nullptr) << "no main region";
  // These regions come from the allocator because the list is freed link by link at the end,
  // together with the region the call adds; regions on the stack could not be freed that way.
  auto *header = MEM_calloc_struct<ARegion>("test header");
  header->regiontype = RGN_TYPE_HEADER;
  auto *main = MEM_calloc_struct<ARegion>("test main");
  main->regiontype = RGN_TYPE_WINDOW;
  QVI_list_push_back(&area.regionbase, header);
  QVI_list_push_back(&area.regionbase, main);
  ARegion *buttons = nla_buttons_region_ensure(&area);
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(main->next, buttons);
  EXPECT_EQ(buttons->flag, RGN_FLAG_HIDDEN);
  // The second call finds the region the first one made, so the list stays at three: header, main,
  // buttons.
  EXPECT_EQ(nla_buttons_region_ensure(&area), buttons);
  EXPECT_EQ(QVI_list_count(&area.regionbase), 3);
  QVI_list_free_links(&area.regionbase);
}

TEST(NlaSpace, SpaceTypeRegistersItsFourRegionTypes)
{
  ED_spacetype_nla();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_NLA);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "NLA");
  EXPECT_EQ(st->refresh, nullptr);
  EXPECT_NE(st->listener, nullptr);
  /* Each is put at the head: buttons, channels, header, main. */
  const std::vector<std::tuple<int, int, int, int>> expected = {{RGN_TYPE_UI, 1, 200, 0},
                                                                {RGN_TYPE_CHANNELS, 3, 200, 0},
                                                                {RGN_TYPE_HEADER, 83, 0, 26},
                                                                {RGN_TYPE_WINDOW, 0x1a, 0, 0}};
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  for (const auto &[id, keymapflag, sizex, sizey] : expected) {
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->regionid, id);
    EXPECT_EQ(art->keymapflag, keymapflag) << id;
    EXPECT_EQ(art->prefsizex, sizex) << id;
    EXPECT_EQ(art->prefsizey, sizey) << id;
    EXPECT_NE(art->draw, nullptr);
    art = art->next;
  }
  // Four rows have been consumed, so the list must end here; a fifth registered type would fail
  // the test.
  EXPECT_EQ(art, nullptr);
  // The registered type is kept outside this test's locals, so it has to be removed explicitly.
  QKE_spacetypes_free();
}

// Sends each code to the space listener and to the three region listeners, whose answers are
// independent. A change of frame, for instance, refreshes the space and concerns the main and
// buttons regions but not the channels, while the NLA's own space notice redraws the space
// although no region listens to it.
TEST(NlaSpace, ListenersFollowTheNotifierTables)
{
  struct Case {
    unsigned code;
    int space;
    bool main, channels, buttons;
  };
  const Case cases[] = {
      {NOTIFY_SCENE | NDATA_FRAME, NLA_SPACE_REFRESH, true, false, true},
      {NOTIFY_SCENE | NDATA_RENDER_OPTIONS, NLA_SPACE_REFRESH, true, false, false},
      {NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, NLA_SPACE_REFRESH, true, true, true},
      {NOTIFY_OBJECT | NDATA_TRANSFORM, NLA_SPACE_NOTHING, true, false, false},
      {NOTIFY_OBJECT | NDATA_BONE_SELECT, NLA_SPACE_REFRESH, true, true, true},
      {NOTIFY_ANIMATION, NLA_SPACE_REFRESH, true, true, true},
      {NOTIFY_NODE | NOTIFY_ACTION_EDITED, NLA_SPACE_NOTHING, true, false, false},
      {NOTIFY_NODE | NDATA_OBJECT_KEYS, NLA_SPACE_NOTHING, false, true, true},
      {NOTIFY_ID | NOTIFY_ACTION_RENAMED, NLA_SPACE_NOTHING, true, true, false},
      {NOTIFY_SPACE | NDATA_SPACE_NLA, NLA_SPACE_REDRAW, false, false, false},
      {NOTIFY_SPACE | NDATA_OBJECT_KEYS, NLA_SPACE_NOTHING, true, true, true},
  };
  for (const Case &c : cases) {
    const wmNoticeEntry note = note_of(c.code);
    EXPECT_EQ(nla_space_notice_effect(&note), c.space) << std::hex << c.code;
    EXPECT_EQ(nla_main_region_listens(&note), c.main) << std::hex << c.code;
    EXPECT_EQ(nla_channel_region_listens(&note), c.channels) << std::hex << c.code;
    EXPECT_EQ(nla_buttons_region_listens(&note), c.buttons) << std::hex << c.code;
  }
}

// Strips at 10..20, 30..40 and 40..50 in a view of 0..100 give one gap, one touching pair and one
// open end. The first strip's bands run from the view's left edge to 10 and from 20 to the next
// start at 30.
TEST(NlaDraw, HoldShowsAFaintBandBeforeTheFirstStripAndAStrongerOneUpToTheNext)
{
  NlaTrack track = {};
  NlaStrip first = clip(10, 20), second = clip(30, 40), third = clip(40, 50);
  // The bands depend on a strip's neighbours, so the strips have to be linked. They live on the
  // stack, so the list must not be freed.
  QVI_list_push_back(&track.strips, &first);
  QVI_list_push_back(&track.strips, &second);
  QVI_list_push_back(&track.strips, &third);
  const View2D v2d = view(0, 100);

  first.extendmode = NLASTRIP_EXTEND_HOLD;
  NlaExtendBands bands = nla_strip_extend_bands(&first, &v2d);
  EXPECT_TRUE(bands.before);
  EXPECT_FLOAT_EQ(bands.before_x0, 0.0f);
  EXPECT_FLOAT_EQ(bands.before_x1, 10.0f);
  EXPECT_TRUE(bands.after);
  EXPECT_FLOAT_EQ(bands.after_x0, 20.0f);
  EXPECT_FLOAT_EQ(bands.after_x1, 30.0f);

  second.extendmode = NLASTRIP_EXTEND_HOLD;
  bands = nla_strip_extend_bands(&second, &v2d);
  EXPECT_FALSE(bands.before) << "only the first strip holds backwards";
  EXPECT_FALSE(bands.after) << "the next strip touches";

  third.extendmode = NLASTRIP_EXTEND_HOLD_FORWARD;
  bands = nla_strip_extend_bands(&third, &v2d);
  EXPECT_FALSE(bands.before);
  EXPECT_TRUE(bands.after);
  EXPECT_FLOAT_EQ(bands.after_x1, 100.0f) << "the last strip holds to the view's edge";

  first.extendmode = NLASTRIP_EXTEND_NOTHING;
  bands = nla_strip_extend_bands(&first, &v2d);
  EXPECT_FALSE(bands.before || bands.after);
}

// Lines fall where one repetition ends and another begins: a 4 frame action from frame 10 gives
// 14, 18 and so on. With 2.5 repeats the last half gets no closing line, and with exactly 3 the
// end of the last repeat gets none either. In the last three rows the step from line to line would
// be zero or negative, so stepping by it could never reach the end of a billion repeats.
TEST(NlaDraw, RepeatLinesStopAtTheRepeatAndNeverLoopOnAnEmptyLength)
{
  struct Case {
    float repeat, actend, scale;
    short type;
    std::vector<float> frames;
  };
  /* The strip starts at 10; its action runs 0..actend. */
  const Case cases[] = {
      {2.5f, 4.0f, 1.0f, NLASTRIP_TYPE_CLIP, {14.0f, 18.0f}},
      {3.0f, 4.0f, 1.0f, NLASTRIP_TYPE_CLIP, {14.0f, 18.0f}},
      {1.0f, 4.0f, 1.0f, NLASTRIP_TYPE_CLIP, {}},
      {2.5f, 4.0f, 1.0f, NLASTRIP_TYPE_TRANSITION, {}},
      {1e9f, 0.0f, 1.0f, NLASTRIP_TYPE_CLIP, {}},
      {1e9f, 4.0f, 0.0f, NLASTRIP_TYPE_CLIP, {}},
      {1e9f, -4.0f, 1.0f, NLASTRIP_TYPE_CLIP, {}},
  };
  for (const Case &c : cases) {
    NlaStrip strip = clip(10, 20);
    strip.repeat = c.repeat;
    strip.actend = c.actend;
    strip.scale = c.scale;
    strip.type = c.type;
    float frames[16];
    // The return value is the number of frames written, and the last argument is the room in the
    // array; only the first n entries are compared.
    const int n = nla_strip_repeat_lines(&strip, frames, 16);
    EXPECT_EQ(std::vector<float>(frames, frames + n), c.frames)
        << c.repeat << " " << c.actend << " " << c.scale;
  }
}

TEST(NlaDraw, LabelsAreBoundedWhateverTheStoredName)
{
  NlaStrip strip = clip(1, 20);
  std::strcpy(strip.name, "Walk");
  char buf[128];
  nla_strip_label(&strip, buf, sizeof(buf));
  EXPECT_STREQ(buf, "Walk | 1.00 -> 20.00");
  strip.flag |= NLASTRIP_FLAG_REVERSE;
  nla_strip_label(&strip, buf, sizeof(buf));
  EXPECT_STREQ(buf, "Walk | 1.00 <- 20.00");
  // Assigned rather than or-ed, so the reverse flag is gone and the arrow points forward again.
  // The fixed text replaces the stored name, which is still "Walk".
  strip.flag = NLASTRIP_FLAG_TEMP_META;
  nla_strip_label(&strip, buf, sizeof(buf));
  EXPECT_STREQ(buf, "Temp-Meta | 1.00 -> 20.00");

  /* An unterminated name and a huge frame neither overrun the name nor the buffer. */
  strip.flag = 0;
  // Fills the whole array, leaving no terminator, so the label has to stop by the array's size.
  std::memset(strip.name, 'x', sizeof(strip.name));
  // With two decimals this value takes 39 digits before the point, far more than the small buffer
  // holds.
  strip.end = 3e38f;
  char small[24];
  nla_strip_label(&strip, small, sizeof(small));
  // The text is cut to 23 characters and the 24th byte holds the terminator.
  EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
  std::string full(512, '\0');
  nla_strip_label(&strip, full.data(), full.size());
  // The large buffer shows how much of the name was taken: the separator follows after one
  // character less than the array's size.
  EXPECT_EQ(full.find(" | "), sizeof(strip.name) - 1);

  bAction act = {};
  // The first two letters are the ID's type code, which the label leaves out.
  std::strcpy(act.id.name, "ACRun");
  nla_actionline_name(&act, buf, sizeof(buf));
  EXPECT_STREQ(buf, "ActAction: <Run>");
  nla_actionline_name(nullptr, buf, sizeof(buf));
  EXPECT_STREQ(buf, "<No Action>");
  std::memset(act.id.name, 'y', sizeof(act.id.name));
  nla_actionline_name(&act, small, sizeof(small));
  EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
}

// The two IDs differ in nothing but their names, so the two-letter prefix, MA or OB, is what tells
// a material's track from an object's. The material's row is indented by 28 instead of 14.
TEST(NlaDraw, MaterialTracksAreShadedDarkerAndIndented)
{
  ID object = {}, material = {};
  std::strcpy(object.name, "OBCube");
  std::strcpy(material.name, "MAMetal");
  NlaTrack track = {};
  bAnimListElem ale = {};
  ale.type = ANIMCHAN_NLATRACK;
  ale.data = &track;

  ale.id = &material;
  NlaChannelLayout lay = nla_channel_layout(&ale);
  EXPECT_TRUE(lay.drawn_here);
  EXPECT_FLOAT_EQ(lay.offset, 28.0f);
  EXPECT_EQ(lay.shade, -20);
  EXPECT_EQ(lay.special_icon, ICON_LAYER_USED);

  ale.id = &object;
  track.flag = NLATRACK_SOLO | NLATRACK_MUTED | NLATRACK_PROTECTED;
  lay = nla_channel_layout(&ale);
  EXPECT_FLOAT_EQ(lay.offset, 14.0f);
  EXPECT_EQ(lay.shade, 20);
  EXPECT_EQ(lay.special_icon, ICON_LAYER_ACTIVE);
  EXPECT_EQ(lay.mute_icon, ICON_MUTE_IPO_ON);
  EXPECT_EQ(lay.lock_icon, ICON_LOCKED);

  track.flag = NLATRACK_ACTIVE | NLATRACK_DISABLED;
  lay = nla_channel_layout(&ale);
  EXPECT_EQ(lay.mute_icon, 0) << "the tweaked track shows no mute or lock";
  EXPECT_EQ(lay.lock_icon, 0);

  // The data still points at the track; the changed type alone makes the row one that is not drawn
  // here.
  ale.type = ANIMCHAN_FCURVE;
  EXPECT_FALSE(nla_channel_layout(&ale).drawn_here);
}

TEST(NlaDraw, TheTweakedActionLineShowsPinAndEditElseThePushDownButton)
{
  AnimData adt = {};
  bAction act = {};
  bAnimListElem ale = {};
  ale.type = ANIMCHAN_NLAACTION;
  ale.adt = &adt;
  ale.data = &act;

  NlaChannelLayout lay = nla_channel_layout(&ale);
  EXPECT_EQ(lay.special_icon, ICON_ACTION);
  EXPECT_EQ(lay.tweak_icons[0], ICON_FREEZE);
  EXPECT_EQ(lay.tweak_icons[1], 0);

  adt.flag = ADT_NLA_EDIT_ON;
  lay = nla_channel_layout(&ale);
  EXPECT_EQ(lay.tweak_icons[0], ICON_UNPINNED);
  EXPECT_EQ(lay.tweak_icons[1], ICON_EDIT);
  // Added to the edit flag, so the action is still being tweaked and only the pin changes.
  adt.flag |= ADT_NLA_EDIT_NOMAP;
  EXPECT_EQ(nla_channel_layout(&ale).tweak_icons[0], ICON_PINNED);

  // Both tweak flags are still set, so a missing action takes precedence over them.
  ale.data = nullptr;
  lay = nla_channel_layout(&ale);
  EXPECT_EQ(lay.tweak_icons[0], 0) << "no action: no button";

  float rgba[4];
  // The edit flag is still on from above, which gives the bright green. Clearing it gives the
  // plain colour of an action line, and passing no action a third one.
  nla_actionline_colour(&adt, &act, rgba);
  EXPECT_FLOAT_EQ(rgba[1], 0.95f);
  adt.flag = 0;
  nla_actionline_colour(&adt, &act, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 0.8f);
  EXPECT_FLOAT_EQ(rgba[3], 0.4f);
  nla_actionline_colour(&adt, nullptr, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 0.6f);
}

// Transitions and metas have one colour when selected and one when not. A clip is green when it is
// the active strip during tweaking, and red when it is flagged as another user of the tweaked
// action. The window tests set that last flag to find strips on screen by their red.
TEST(NlaDraw, StripColoursByKindSelectionAndTweakMode)
{
  AnimData adt = {};
  struct Case {
    short type;
    int flag;
    int adt_flag;
    float rgb[3];
  };
  const Case cases[] = {
      {NLASTRIP_TYPE_TRANSITION, NLASTRIP_FLAG_SELECT, 0, {0.18f, 0.46f, 0.86f}},
      {NLASTRIP_TYPE_TRANSITION, 0, 0, {0.11f, 0.15f, 0.19f}},
      {NLASTRIP_TYPE_META, NLASTRIP_FLAG_SELECT, 0, {0.41f, 0.13f, 0.59f}},
      {NLASTRIP_TYPE_META, 0, 0, {0.2f, 0.15f, 0.26f}},
      {NLASTRIP_TYPE_CLIP, NLASTRIP_FLAG_ACTIVE, ADT_NLA_EDIT_ON, {0.3f, 0.95f, 0.1f}},
      {NLASTRIP_TYPE_CLIP, NLASTRIP_FLAG_TWEAKUSER, 0, {0.85f, 0.0f, 0.0f}},
  };
  for (const Case &c : cases) {
    NlaStrip strip = clip(0, 10);
    strip.type = c.type;
    strip.flag = c.flag;
    adt.flag = c.adt_flag;
    float rgb[3];
    nla_strip_body_colour(&strip, &adt, rgb);
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(rgb[i], c.rgb[i]) << c.type << " " << c.flag << " " << i;
    }
  }
}

// A row's lower edge lies 12 below the given y, as the last case shows: -38 puts it exactly on the
// view's top at -50. Touching does not count as visible. At -45 the edge is at -57, inside the
// view; at -24 it is at -36, still above it.
TEST(NlaDraw, RowsShowWhenAnEdgeReachesIntoTheView)
{
  View2D v2d = view(0, 100);
  v2d.cur.ymin = -100.0f;
  v2d.cur.ymax = -50.0f;
  EXPECT_TRUE(nla_row_visible(&v2d, -45.0f)) << "lower edge inside";
  EXPECT_TRUE(nla_row_visible(&v2d, -105.0f)) << "upper edge inside";
  EXPECT_FALSE(nla_row_visible(&v2d, -24.0f));
  EXPECT_FALSE(nla_row_visible(&v2d, -38.0f)) << "lower edge exactly on the top";
}
