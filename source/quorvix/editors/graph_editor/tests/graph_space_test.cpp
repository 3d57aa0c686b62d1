/* The graph editor space type: a new space's regions and view, the registered types, curve
 * colours of the refresh, duplicates owning their ghosts, and what the listeners do. */
#include "graph_fixture.h"

#include "ED_anim_install.h"
#include "ED_screen.h"
#include "QKE_screen.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"

#include <algorithm>
#include <cfloat>
#include <tuple>

namespace
{

// Follows the graph editor space from creation through registration, refresh and duplication to
// freeing, and checks how notifiers and view flags are turned into effects. The tests use the
// shared fixture class directly. Where a test has a space made for it, it must release it in two
// steps: graph_space_free for the contents, then MEM_free_block for the space itself. The
// fixture's own sipo is a plain member, so only its contents may ever be freed.
TEST_F(GraphOps, NewSpaceHasHeaderChannelsHiddenButtonsAndMainOverTheSceneRange)
{
  // A start frame other than 0 shows that the view does not follow it: the range runs from 0 to
  // the end frame, 120.
  scene->r.sfra = 3;
  scene->r.efra = 120;
  SpaceLink *sl = graph_space_new(C);
  ASSERT_NE(sl, nullptr);
  auto *sp = reinterpret_cast<SpaceIpo *>(sl);
  EXPECT_EQ(sp->spacetype, SPACE_IPO);
  EXPECT_EQ(sp->autosnap, 2);
  ASSERT_NE(sp->ads, nullptr);
  EXPECT_EQ(sp->ads->source, &scene->id);
  ASSERT_EQ(QVI_list_count(&sp->regionbase), 4);
  auto *header = static_cast<ARegion *>(sp->regionbase.first);
  // The chain of next pointers is only walked after the count of four has been asserted, so none
  // of these can be null.
  ARegion *channels = header->next, *buttons = channels->next, *main = buttons->next;
  const std::tuple<ARegion *, int, int> layout[] = {
      {header, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM},
      {channels, RGN_TYPE_CHANNELS, RGN_ALIGN_LEFT},
      {buttons, RGN_TYPE_UI, RGN_ALIGN_RIGHT},
      {main, RGN_TYPE_WINDOW, RGN_ALIGN_NONE},
  };
  for (auto [r, type, align] : layout) {
    EXPECT_EQ(r->regiontype, type);
    EXPECT_EQ(r->alignment, align);
  }
  EXPECT_EQ(channels->v2d.scroll, 10);
  EXPECT_EQ(buttons->flag & RGN_FLAG_HIDDEN, RGN_FLAG_HIDDEN) << "buttons start hidden";
  EXPECT_FLOAT_EQ(main->v2d.tot.xmin, 0.0f);
  EXPECT_FLOAT_EQ(main->v2d.tot.xmax, 120.0f);
  EXPECT_FLOAT_EQ(main->v2d.tot.ymin, -7.0f);
  EXPECT_FLOAT_EQ(main->v2d.tot.ymax, 10.0f);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmax, 120.0f);
  // FLT_MIN is the smallest positive normal float, not a negative limit: the view may be zoomed in
  // to almost nothing but keeps a width above zero.
  EXPECT_EQ(main->v2d.min[0], FLT_MIN);
  EXPECT_FLOAT_EQ(main->v2d.max[0], 300000.0f);
  EXPECT_EQ(main->v2d.max[1], FLT_MAX);
  EXPECT_EQ(main->v2d.scroll, 0x69);
  // The regions are released first, then the other contents and last the block, since the first
  // two steps still read the space.
  QVI_list_free_links(&sp->regionbase);
  graph_space_free(sl);
  MEM_free_block(sp);
}

TEST_F(GraphOps, SpaceTypeRegistersFourRegionTypes)
{
  ED_spacetype_ipo();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_IPO);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Graph");
  EXPECT_NE(st->refresh, nullptr);
  EXPECT_NE(st->duplicate, nullptr);
  const std::tuple<int, int, int, int> types[] = {
      {RGN_TYPE_WINDOW, 0x1A, 0, 0},
      {RGN_TYPE_HEADER, 0x53, 0, 26},
      {RGN_TYPE_CHANNELS, 0x13, 217, 0},
      {RGN_TYPE_UI, 0x01, 200, 0},
  };
  for (auto [id, flags, width, height] : types) {
    ARegionType *art = nullptr;
    // The type is searched by id, so the order of registration does not matter. If none matches,
    // art stays null and the assertion names the missing id.
    for (auto *t = static_cast<ARegionType *>(st->regiontypes.first); t; t = t->next) {
      if (t->regionid == id) {
        art = t;
      }
    }
    ASSERT_NE(art, nullptr) << id;
    // The flags are compared as a whole, so an extra bit fails just as a missing one does.
    EXPECT_EQ(art->keymapflag, flags) << id;
    EXPECT_EQ(art->prefsizex, width) << id;
    EXPECT_EQ(art->prefsizey, height) << id;
    EXPECT_NE(art->listener, nullptr) << id;
    EXPECT_NE(art->draw, nullptr) << id;
  }
  // Registration fills a table outside the fixture, which has to be emptied here or the types
  // would still be there for the next test.
  QKE_spacetypes_free();
}

TEST_F(GraphOps, RefreshColoursCurvesByAxisOrRainbowAndLeavesUserColours)
{
  FCurve *x = curve(act, nullptr, "location", 0, {{1, 0}}, FCURVE_VISIBLE);
  FCurve *y = curve(act, nullptr, "location", 1, {{1, 0}}, FCURVE_VISIBLE);
  FCurve *w = curve(act, nullptr, "rotation_quaternion", 3, {{1, 0}}, FCURVE_VISIBLE);
  FCurve *user = curve(act, nullptr, "scale", 0, {{1, 0}}, FCURVE_VISIBLE);
  for (FCurve *fcu : {x, y, w}) {
    fcu->color_mode = FCURVE_COLOR_AUTO_RGB;
  }
  user->color_mode = FCURVE_COLOR_CUSTOM;
  // 0.125 has an exact float form, so any write to the custom colour shows up.
  user->color[0] = 0.125f;
  graph_space_refresh(C, &area);
  const std::tuple<FCurve *, float, float, float> expect[] = {
      {x, 1, 0, 0}, {y, 0, 1, 0}, {w, 0.3f, 0.8f, 1.0f}};
  for (auto [fcu, r, g, b] : expect) {
    EXPECT_FLOAT_EQ(fcu->color[0], r) << fcu->array_index;
    EXPECT_FLOAT_EQ(fcu->color[1], g) << fcu->array_index;
    EXPECT_FLOAT_EQ(fcu->color[2], b) << fcu->array_index;
  }
  EXPECT_FLOAT_EQ(user->color[0], 0.125f);

  // The same curve now gives up its custom colour: the mode alone decides whether a refresh may
  // overwrite it.
  user->color_mode = FCURVE_COLOR_AUTO_RAINBOW;
  graph_space_refresh(C, &area);
  float expected[3];
  // Position 3 of 4, counted from zero over all listed curves, including those that use axis
  // colours.
  graph_curve_rainbow_color(3, 4, expected);
  EXPECT_FLOAT_EQ(user->color[0], expected[0]) << "the fourth of four listed curves";
  EXPECT_FLOAT_EQ(user->color[2], expected[2]);

  float c[3];
  graph_curve_rainbow_color(0, 4, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f) << "hue 0 is red at saturation 0.6";
  // At full brightness the weakest channel is 1 - 0.6 = 0.4.
  EXPECT_NEAR(c[1], 0.4f, 1e-6);
  graph_curve_rainbow_color(2, 3, c);
  /* m = 2 % 3 = 2, hue = (2/3 * 0.7) * 0.3 + 0.6 = 0.74: saturation 0.5 */
  EXPECT_NEAR(std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}), 0.5f, 1e-5);
}

TEST_F(GraphOps, DuplicatedSpacesOwnTheirGhostsSoClosingBothFreesEachOnce)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {5, 4}},
                      FCURVE_VISIBLE | FCURVE_SELECTED);
  (void)fcu;
  // The fixture leaves ads null, so the source needs one of its own before the copy can be checked
  // for having a separate one.
  sipo.ads = MEM_calloc_struct<bDopeSheet>("GraphEdit DopeSheet");
  AnimFilterContext ac = context();
  graph_ghost_curves_create(&ac, 1, 5);
  ASSERT_EQ(QVI_list_count(&sipo.ghostCurves), 1);
  // Counted after the ghosts exist, so the difference later covers only what the duplication
  // allocates.
  const size_t before = MEM_blocks_in_use();

  SpaceLink *copy = graph_space_duplicate(reinterpret_cast<SpaceLink *>(&sipo));
  auto *dup = reinterpret_cast<SpaceIpo *>(copy);
  ASSERT_EQ(QVI_list_count(&dup->ghostCurves), 1);
  auto *mine = static_cast<FCurve *>(sipo.ghostCurves.first);
  auto *theirs = static_cast<FCurve *>(dup->ghostCurves.first);
  EXPECT_NE(mine, theirs);
  EXPECT_NE(mine->fpt, theirs->fpt) << "each ghost has its own samples";
  EXPECT_NE(dup->ads, sipo.ads);
  graph_space_free(copy);
  MEM_free_block(copy);
  EXPECT_EQ(MEM_blocks_in_use(), before) << "the copy freed exactly what it made";
  // Frames 1 to 5 inclusive give five samples. Had the copy shared them, freeing it would have
  // taken them from the original too.
  EXPECT_EQ(mine->totvert, 5) << "the original's ghosts untouched";
  // Only the contents go, as sipo belongs to the fixture. TearDown goes over the ghosts and ads
  // once more, so it relies on finding the list empty and the pointer null.
  graph_space_free(reinterpret_cast<SpaceLink *>(&sipo));
  EXPECT_EQ(sipo.ghostCurves.first, nullptr);
}

TEST_F(GraphOps, ListenersRedrawSyncOrRefreshByNotifier)
{
  struct Case {
    unsigned code;
    int area_effect;
    bool region_redraw;
  };
  // The area's effect and the region's redraw are decided separately: an object selection syncs
  // the area without redrawing the region, while a renamed ID redraws the region and leaves the
  // area alone.
  const Case cases[] = {
      {NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, GRAPH_NOTICE_REFRESH, true},
      {NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, GRAPH_NOTICE_REDRAW, true},
      {NOTIFY_ANIMATION | NDATA_CHANNEL_SELECT, GRAPH_NOTICE_REDRAW, true},
      {NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, GRAPH_NOTICE_SYNC, true},
      {NOTIFY_SCENE | NDATA_OBJECT_SELECT, GRAPH_NOTICE_SYNC, false},
      {NOTIFY_SCENE | NDATA_FRAME, GRAPH_NOTICE_REDRAW, true},
      {NOTIFY_SCENE | NDATA_SEQUENCER_SELECT, GRAPH_NOTICE_REDRAW, true},
      {NOTIFY_SCENE | NDATA_MODE, GRAPH_NOTICE_REDRAW, false},
      {NOTIFY_OBJECT | NDATA_BONE_SELECT, GRAPH_NOTICE_SYNC, true},
      {NOTIFY_OBJECT | NDATA_TRANSFORM, GRAPH_NOTICE_NONE, false},
      {NOTIFY_OBJECT | NDATA_MODIFIER | NOTIFY_ACTION_RENAMED, GRAPH_NOTICE_REDRAW, true},
      {NOTIFY_OBJECT | NDATA_MODIFIER, GRAPH_NOTICE_REDRAW, false},
      {NOTIFY_SPACE | NDATA_SPACE_GRAPH, GRAPH_NOTICE_REDRAW, false},
      {NOTIFY_NODE | NOTIFY_ACTION_EDITED, GRAPH_NOTICE_NONE, true},
      {NOTIFY_ID | NOTIFY_ACTION_RENAMED, GRAPH_NOTICE_NONE, true},
      {NOTIFY_MATERIAL | NDATA_OBJECT_KEYS, GRAPH_NOTICE_NONE, true},
      {NOTIFY_MATERIAL, GRAPH_NOTICE_NONE, false},
  };
  for (const Case &c : cases) {
    wmNoticeEntry note = {};
    // A case packs category, data and action into one word, while the notifier keeps them apart;
    // the masks split it the way the listeners read it.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    EXPECT_EQ(graph_space_notice_effect(&note), c.area_effect) << std::hex << c.code;
    EXPECT_EQ(graph_region_listens(&note), c.region_redraw) << std::hex << c.code;
  }
}

TEST_F(GraphOps, FrameLineShowsItsNumberUnlessHidden)
{
  // The two flags act independently: one takes the number away, the other adds the seconds. The
  // four rows are all their combinations.
  const std::tuple<int, short> cases[] = {
      {0, ANIM_FRAME_LINE_NUMBER},
      {SIPO_NODRAWCFRANUM, 0},
      {SIPO_DRAWTIME, ANIM_FRAME_LINE_NUMBER | ANIM_FRAME_LINE_SECONDS},
      {SIPO_DRAWTIME | SIPO_NODRAWCFRANUM, ANIM_FRAME_LINE_SECONDS},
  };
  for (auto [flag, expect] : cases) {
    sipo.flag = flag;
    EXPECT_EQ(graph_frame_line_flags(&sipo), expect) << flag;
  }
}

} // namespace
