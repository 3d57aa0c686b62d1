/* Strip selection in an NLA area (all, border, clicks on a strip and on one side of the current
 * frame), clicks in the channel list, adding and deleting tracks, and the keymaps. */
#include "nla_fixture.h"

#include "QKE_material.h"
#include "WM_keymap_api.h"

#include "action_types.h"
#include "event_codes.h"
#include "material_types.h"
#include "object_types.h"

#include <cstring>

namespace
{

// Turns one flag bit of several strips into a list of ones and zeros, in the order given, so that
// a failed comparison shows every strip at once. The tests below build tracks on the fixture's
// empty, then select through operators run with set properties, through clicks at a region pixel,
// or by calling the channel click function with a row and an x position. Pixel positions come from
// the drawn row index, so they follow the filter's row order rather than the order of the track
// list. Wherever a test widens the view, it does so before fetching the filter context.
std::vector<int> flags_of(std::initializer_list<const NlaStrip *> strips, int bit)
{
  std::vector<int> out;
  for (const NlaStrip *s : strips) {
    out.push_back(s->flag & bit ? 1 : 0);
  }
  return out;
}

} // namespace

TEST_F(NlaOps, SelectAllDeselectsWhenAnyIsSelectedAndInvertClears)
{
  NlaTrack *nlt = track();
  NlaStrip *a = strip(nlt, 0, 10, 0);
  NlaStrip *b = strip(nlt, 20, 30, NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE);
  // One selected strip is enough to make the toggle clear everything, the active flag included.
  run("NLA_OT_select_all_toggle");
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_SELECT), (std::vector<int>{0, 0}));
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_ACTIVE), (std::vector<int>{0, 0}));
  // Nothing is selected now, so the same call selects both.
  run("NLA_OT_select_all_toggle");
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_SELECT), (std::vector<int>{1, 1}));
  // Both are selected at this point, so inverting leaves none.
  run("NLA_OT_select_all_toggle", {{"invert", 1}});
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_SELECT), (std::vector<int>{0, 0}));
}

TEST_F(NlaOps, BorderSelectsStripsOfTheRowsAndFramesItCovers)
{
  NlaTrack *low = track();
  NlaTrack *high = track();
  // Both tracks hold strips at the same frames, so a hit on the wrong row or the wrong frames
  // shows in the result.
  NlaStrip *l1 = strip(low, 10, 20, 0), *l2 = strip(low, 60, 70, 0);
  NlaStrip *h1 = strip(high, 10, 20, 0), *h2 = strip(high, 60, 70, 0);
  const int low_y = row_pixel_y(row_of(low, ANIMCHAN_NLATRACK));

  struct Case {
    const char *name;
    int xmin, xmax, ymin, ymax;
    bool axis_range;
    std::vector<int> expected; /* l1 l2 h1 h2 */
  };
  // The box's shape decides what axis range does. 20 wide by 4 tall counts as wide: frames 5..25
  // are taken on both rows. 3 wide by 16 tall counts as tall: the low row is taken whole, although
  // frames 5..8 touch none of its strips.
  const Case cases[] = {
      {"box on the low row's first strip", 5, 25, low_y - 5, low_y + 5, false, {1, 0, 0, 0}},
      {"wide axis range: the frames on every row", 5, 25, low_y - 2, low_y + 2, true,
       {1, 0, 1, 0}},
      {"tall axis range: the whole low row", 5, 8, low_y - 8, low_y + 8, true, {1, 1, 0, 0}},
  };
  for (const Case &c : cases) {
    // Each case starts with nothing selected, so its result owes nothing to the one before.
    for (NlaStrip *s : {l1, l2, h1, h2}) {
      s->flag = 0;
    }
    // The box is written into the operator's properties and executed, which takes the place of the
    // mouse gesture.
    wmOperator *o = op("NLA_OT_select_border");
    RNA_int_set(o->ptr, "xmin", c.xmin);
    RNA_int_set(o->ptr, "xmax", c.xmax);
    RNA_int_set(o->ptr, "ymin", c.ymin);
    RNA_int_set(o->ptr, "ymax", c.ymax);
    RNA_int_set(o->ptr, "gesture_mode", 3);
    RNA_boolean_set(o->ptr, "axis_range", c.axis_range);
    exec(o);
    EXPECT_EQ(flags_of({l1, l2, h1, h2}, NLASTRIP_FLAG_SELECT), c.expected) << c.name;
  }
}

TEST_F(NlaOps, ClickSelectsTheStripAloneAndShiftClickOnAnUnselectedOneLeavesItOff)
{
  NlaTrack *nlt = track();
  NlaStrip *a = strip(nlt, 10, 20, NLASTRIP_FLAG_SELECT);
  NlaStrip *b = strip(nlt, 40, 50, 0);
  const int y = row_pixel_y(row_of(nlt, ANIMCHAN_NLATRACK));

  // One pixel is one frame, so x 45 falls in the second strip; the first loses its selection.
  invoke("NLA_OT_click_select", 45, y);
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_SELECT), (std::vector<int>{0, 1}));
  EXPECT_TRUE(b->flag & NLASTRIP_FLAG_ACTIVE);
  EXPECT_TRUE(nlt->flag & NLATRACK_SELECTED) << "a plain click selects the strip's track";
  EXPECT_TRUE(nlt->flag & NLATRACK_ACTIVE);

  invoke("NLA_OT_click_select", 15, y, {{"extend", 1}});
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_SELECT), (std::vector<int>{0, 1}))
      << "extend on an unselected strip clears it, so it stays unselected";
  // The second strip stays selected but is no longer the active one.
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_ACTIVE), (std::vector<int>{0, 0}))
      << "and no strip is active afterwards";

  // Extending on a strip that is selected takes it out, which leaves none selected.
  invoke("NLA_OT_click_select", 45, y, {{"extend", 1}});
  EXPECT_EQ(flags_of({a, b}, NLASTRIP_FLAG_SELECT), (std::vector<int>{0, 0}));
}

TEST_F(NlaOps, CtrlClickLeftOfTheFrameSelectsStripsReachingUpToTheFramePlusATenth)
{
  scene->r.cfra = 20;
  NlaTrack *nlt = track();
  NlaStrip *before = strip(nlt, 0, 10, 0);
  NlaStrip *over = strip(nlt, 15, 19, 0);
  // This strip and the next lie on either side of the limit, 20 + 0.1 = 20.1. They overlap each
  // other, which is possible because the fixture adds strips without checking for room.
  NlaStrip *tenth = strip(nlt, 20.05f, 30, 0);
  NlaStrip *beyond = strip(nlt, 20.2f, 30, 0);
  NlaStrip *later = strip(nlt, 40, 50, NLASTRIP_FLAG_SELECT);
  (void)tenth;
  // The click lands at frame 5, left of the current frame 20, and that picks the side. The strip
  // at 40 was selected before and is cleared.
  invoke("NLA_OT_click_select", 5, row_pixel_y(0), {{"left_right", -1}});
  EXPECT_EQ(flags_of({before, over, tenth, later}, NLASTRIP_FLAG_SELECT),
            (std::vector<int>{1, 1, 1, 0}));
  EXPECT_FALSE(beyond->flag & NLASTRIP_FLAG_SELECT);

  // The same property value now picks the right side, because frame 80 is past the current frame.
  // The strip 15..19 ends short of 19.9 and drops out.
  invoke("NLA_OT_click_select", 80, row_pixel_y(0), {{"left_right", -1}});
  EXPECT_EQ(flags_of({before, over, beyond, later}, NLASTRIP_FLAG_SELECT),
            (std::vector<int>{0, 0, 1, 1}))
      << "right of the frame: from the frame - 0.1 on";
}

TEST_F(NlaOps, ClickBeyondTheRowsChangesNothing)
{
  NlaTrack *nlt = track();
  NlaStrip *a = strip(nlt, 10, 20, NLASTRIP_FLAG_SELECT);
  testing::internal::CaptureStdout();
  // Pixel 0 is the bottom of the region, view y -100, far below the few rows there are.
  invoke("NLA_OT_click_select", 15, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // The click is answered with a console message, and the selection stays as it was.
  EXPECT_NE(out.find("not found in mouse_nla_strips()"), std::string::npos) << out;
  EXPECT_TRUE(a->flag & NLASTRIP_FLAG_SELECT);
}

TEST_F(NlaOps, TrackRowClicksToggleLockMuteAndSoloByWhereTheyLand)
{
  NlaTrack *nlt = track();
  NlaTrack *other = track(NLATRACK_SELECTED | NLATRACK_SOLO);
  // The view is widened to 200 units, which puts the right edge, where the lock and mute buttons
  // sit, at x 200.
  region.v2d.cur = {0, 200, -100, 0};
  AnimFilterContext ac;
  ASSERT_TRUE(ANIM_filter_context_get(C, &ac));
  const int row = row_of(nlt, ANIMCHAN_NLATRACK);

  struct Case {
    float x;
    int answer;
    int bit; /* the track flag that flips */
  };
  /* right edge 200; the object's name offset is 14, so solo reaches to 46 */
  const Case cases[] = {{199, 0x4A, NLATRACK_PROTECTED}, {184, 0x4A, NLATRACK_PROTECTED},
                        {183, 0x4A, NLATRACK_MUTED},     {168, 0x4A, NLATRACK_MUTED},
                        {46, 0x4A, NLATRACK_SOLO},       {3, 0x4A, NLATRACK_SOLO}};
  // The cases sit on the edges of each button: lock covers 184..199 and mute 168..183, 16 units
  // each, and solo ends at 14 + 32 = 46.
  for (const Case &c : cases) {
    const int before = nlt->flag;
    EXPECT_EQ(mouse_nla_channels(&ac, row, c.x, NLA_SELECT_REPLACE), c.answer) << c.x;
    // The exclusive or of the flags before and after leaves the changed bits, so a click that
    // flips a second flag fails as well.
    EXPECT_EQ(nlt->flag ^ before, c.bit) << c.x;
  }
  // The click at 46 turned solo on and took it from the other track; the one at 3 turned it off
  // again without giving it back.
  EXPECT_FALSE(other->flag & NLATRACK_SOLO) << "a track going solo takes it from the others";

  nlt->flag &= ~NLATRACK_SELECTED;
  // x 100 lies between the solo and mute areas, so the click counts as one on the name.
  EXPECT_EQ(mouse_nla_channels(&ac, row, 100, NLA_SELECT_REPLACE), 0x49) << "the name";
  EXPECT_TRUE(nlt->flag & NLATRACK_SELECTED);
  EXPECT_TRUE(nlt->flag & NLATRACK_ACTIVE);
  EXPECT_FALSE(other->flag & NLATRACK_SELECTED) << "replace deselects the other channels";
  EXPECT_EQ(mouse_nla_channels(&ac, row, 100, NLA_SELECT_INVERT), 0x49);
  EXPECT_FALSE(nlt->flag & NLATRACK_SELECTED) << "extend toggles";

  testing::internal::CaptureStdout();
  // There is no row 99: the answer is 0, and what gets printed is kept out of the test's output.
  EXPECT_EQ(mouse_nla_channels(&ac, 99, 100, NLA_SELECT_REPLACE), 0);
  testing::internal::GetCapturedStdout();
}

TEST_F(NlaOps, ActionLineButtonPushesDownOutsideTweakModeAndTogglesMappingInIt)
{
  bAction *act = action("Walk", 1, 11);
  adt->action = act;
  // The action is assigned directly, so its user is counted by hand.
  act->id.us++;
  region.v2d.cur = {0, 200, -100, 0};
  AnimFilterContext ac;
  ASSERT_TRUE(ANIM_filter_context_get(C, &ac));
  const int row = row_of(adt, ANIMCHAN_NLAACTION);
  ASSERT_GE(row, 0);

  EXPECT_EQ(mouse_nla_channels(&ac, row, 100, NLA_SELECT_REPLACE), 0) << "not on the button";
  EXPECT_EQ(adt->action, act);
  // x 190 is on the button at the right edge. The action leaves the animation data and becomes a
  // strip in a new track.
  EXPECT_EQ(mouse_nla_channels(&ac, row, 190, NLA_SELECT_REPLACE), 0x4D);
  EXPECT_EQ(adt->action, nullptr);
  ASSERT_EQ(QVI_list_count(&adt->nla_tracks), 1);
  auto *pushed_track = static_cast<NlaTrack *>(adt->nla_tracks.first);
  auto *pushed = static_cast<NlaStrip *>(pushed_track->strips.first);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(pushed->act, act);

  // Entering tweak mode needs an active strip in an active track, so both are marked by hand.
  pushed->flag |= NLASTRIP_FLAG_ACTIVE;
  pushed_track->flag |= NLATRACK_ACTIVE;
  ASSERT_EQ(run("NLA_OT_tweakmode_enter"), OPERATOR_FINISHED);
  // Pushing down added a track and tweak mode changed the state, so the context and the row are
  // fetched afresh.
  ASSERT_TRUE(ANIM_filter_context_get(C, &ac));
  const int tweak_row = row_of(adt, ANIMCHAN_NLAACTION);
  // The same button with the same answer, but during tweak mode it switches the time mapping flag
  // instead.
  EXPECT_EQ(mouse_nla_channels(&ac, tweak_row, 190, NLA_SELECT_REPLACE), 0x4D);
  EXPECT_TRUE(adt->flag & ADT_NLA_EDIT_NOMAP);
  EXPECT_EQ(QVI_list_count(&adt->nla_tracks), 1) << "nothing pushed down in tweak mode";
  run("NLA_OT_tweakmode_exit");
}

TEST_F(NlaOps, AddTracksPutsOneOnTopPerBlockOrOneAboveEachSelected)
{
  NlaTrack *a = track(NLATRACK_SELECTED);
  NlaTrack *b = track(NLATRACK_SELECTED);
  NlaTrack *top = track();
  // Without the property, the selected tracks merely pick out their animation data, which gets a
  // single new track.
  run("NLA_OT_tracks_add");
  ASSERT_EQ(QVI_list_count(&adt->nla_tracks), 4) << "two selected tracks of one object: one";
  auto *added = static_cast<NlaTrack *>(adt->nla_tracks.last);
  EXPECT_EQ(added->prev, top) << "at the top of the object's list";
  EXPECT_TRUE(added->flag & NLATRACK_ACTIVE);
  // The first track has the plain name and later ones count from .001, so the fourth ends in .003.
  EXPECT_STREQ(added->name, "NlaTrack.003");
  EXPECT_TRUE(added->flag & NLATRACK_SELECTED) << "only the new track stays selected";
  EXPECT_FALSE(a->flag & NLATRACK_SELECTED);
  EXPECT_FALSE(b->flag & NLATRACK_SELECTED);

  // The new track is deselected so that exactly two tracks are selected for the next run: 4 + 2 =
  // 6.
  added->flag = 0;
  a->flag = b->flag = NLATRACK_SELECTED;
  run("NLA_OT_tracks_add", {{"above_selected", 1}});
  ASSERT_EQ(QVI_list_count(&adt->nla_tracks), 6);
  // The list now runs a, new, b, new, top, added.
  EXPECT_EQ(a->next->next, b) << "one new track right above a";
  EXPECT_EQ(b->next->next, top) << "and one right above b";
  EXPECT_EQ(a->flag & NLATRACK_SELECTED, 0);
  EXPECT_TRUE(a->next->flag & NLATRACK_SELECTED);
  EXPECT_TRUE(b->next->flag & NLATRACK_SELECTED);

  for (auto *t = static_cast<NlaTrack *>(adt->nla_tracks.first); t; t = t->next) {
    t->flag = t == top ? NLATRACK_SELECTED : 0;
  }
  run("NLA_OT_delete_tracks");
  EXPECT_EQ(QVI_list_count(&adt->nla_tracks), 5);
  for (auto *t = static_cast<NlaTrack *>(adt->nla_tracks.first); t; t = t->next) {
    // The deleted track's pointer is only compared, not followed, since its memory is gone.
    EXPECT_NE(t, top);
  }
}

TEST_F(NlaOps, KeymapsBindTheOperatorsTheirKeysAndModifiers)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  nla_keymap(keyconf);
  struct Case {
    const char *keymap, *idname;
    int type;
    bool shift, ctrl, alt;
    const char *prop; /* a boolean set on the item, or null */
  };
  const Case cases[] = {
      {"NLA Generic", "NLA_OT_properties", N, false, false, false, nullptr},
      {"NLA Channels", "NLA_OT_channels_click", LEFTMOUSE, true, false, false, "extend"},
      {"NLA Channels", "NLA_OT_tracks_add", A, true, true, false, "above_selected"},
      {"NLA Channels", "NLA_OT_delete_tracks", BACK_SPACE, false, false, false, nullptr},
      {"NLA Channels", "ANIM_OT_channels_collapse", NUMPAD_MINUS, false, true, false, "all"},
      {"NLA Editor", "NLA_OT_select_border", B, false, false, true, "axis_range"},
      {"NLA Editor", "NLA_OT_tweakmode_exit", TAB, false, false, false, nullptr},
      {"NLA Editor", "NLA_OT_snap", S, true, false, false, nullptr},
      {"NLA Editor", "NLA_OT_fmodifier_add", M, true, true, false, nullptr},
  };
  for (const Case &c : cases) {
    wmKeyMap *km = WM_keymap_ensure(keyconf, c.keymap, SPACE_NLA, 0);
    int found = 0;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      // The key and all three modifiers must match exactly; the item's property is read last,
      // after the operator is known to be the right one.
      found += std::strcmp(kmi->idname, c.idname) == 0 && kmi->type == c.type &&
               bool(kmi->shift) == c.shift && bool(kmi->ctrl) == c.ctrl &&
               bool(kmi->alt) == c.alt && (!c.prop || RNA_boolean_get(kmi->ptr, c.prop));
    }
    // Exactly one is wanted, so a binding made twice fails just like one that is absent.
    EXPECT_EQ(found, 1) << c.keymap << " " << c.idname;
  }
  wmKeyMap *editor = WM_keymap_ensure(keyconf, "NLA Editor", SPACE_NLA, 0);
  int check = 0, transform = 0;
  // The click operator is bound several ways, so the item is told apart by Ctrl and its left_right
  // value, which the table of boolean properties cannot express.
  for (auto *kmi = static_cast<wmKeyMapItem *>(editor->items.first); kmi; kmi = kmi->next) {
    check += std::strcmp(kmi->idname, "NLA_OT_click_select") == 0 && kmi->ctrl &&
             RNA_enum_get(kmi->ptr, "left_right") == -1;
    transform += std::strcmp(kmi->idname, "TRANSFORM_OT_transform") == 0;
  }
  EXPECT_EQ(check, 1);
  EXPECT_GT(transform, 0) << "the transform items for space 13";
  WM_keyconfig_delete(&wm, keyconf);
}

TEST_F(NlaOps, AMaterialsTrackSoloReachesFurtherForItsIndentedName)
{
  Object *mesh = object(OB_MESH, true);
  Material *ma = QKE_material_add("Skin");
  QKE_object_material_assign(mesh, ma, 1);
  // The object must show its materials and the material must be expanded, or the track gets no
  // row.
  mesh->nlaflag |= OB_ADS_SHOWMATS;
  ma->flag |= 2; /* expanded */
  AnimData *madt = QKE_animdata_ensure(&ma->id);
  NlaTrack *nlt = QKE_nlatrack_create(madt, nullptr);
  nlt->flag = 0;
  region.v2d.cur = {0, 200, -200, 0};
  AnimFilterContext ac;
  ASSERT_TRUE(ANIM_filter_context_get(C, &ac));
  const int row = row_of(nlt, ANIMCHAN_NLATRACK);
  // A track the filter leaves out gives row -1, and the clicks below would then test nothing.
  ASSERT_GE(row, 0);
  /* a material's track has its name at 37, so solo reaches to 69 instead of 46 */
  EXPECT_EQ(mouse_nla_channels(&ac, row, 69, NLA_SELECT_REPLACE), 0x4A);
  // Solo is 32 units past the name's offset here as well: 37 + 32 = 69.
  EXPECT_TRUE(nlt->flag & NLATRACK_SOLO);
  EXPECT_TRUE(madt->flag & 0x1) << "the block knows a track is solo";
  // One unit further the click is already on the name, which selects the track.
  EXPECT_EQ(mouse_nla_channels(&ac, row, 70, NLA_SELECT_REPLACE), 0x49) << "the name";
  EXPECT_TRUE(nlt->flag & NLATRACK_SELECTED);
}
