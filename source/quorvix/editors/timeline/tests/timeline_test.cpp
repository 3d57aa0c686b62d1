/* The timeline: its space and region types, the range operators, whose key lines are drawn and
 * which key columns of a block fall in the view. */
#include "ED_timeline.h"
#include "anim_fixture.h"

#include "ED_screen.h"
#include "QKE_screen.h"
#include "WM_notifier_api.h"
#include "UI_view2d.h"

#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <tuple>
#include <vector>

namespace
{

// Exercises the timeline without a window. The fixture links a space, an area and a region that it
// owns into the context, so operators and polls see a timeline as the active editor. Range tests
// set the scene's fields, run an operator by name and read back the range or view. The drawing
// rules are tested through the visitor functions, whose callbacks collect what would be drawn into
// vectors, so no OpenGL is needed.
class Timeline : public AnimFixture
{
protected:
  void SetUp() override
  {
    // The base set-up must run first, as the lines below use its context and scene.
    AnimFixture::SetUp();
    // Registered here so that the tests can look the operators up by name.
    timeline_operatortypes();
    stime.spacetype = SPACE_TIME;
    area.spacetype = SPACE_TIME;
    QVI_list_push_back(&area.spacedata, &stime);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    scene->r.sfra = 1;
    scene->r.efra = 250;
  }
  void TearDown() override
  {
    // The context points at members of this fixture, so region and area are taken out of it before
    // the base class tears down.
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    AnimFixture::TearDown();
  }
  // Makes an empty object with one location curve holding a key of value 0 at each given frame;
  // only the frames matter to these tests.
  Object *keyed(bool selected, std::vector<float> frames)
  {
    Object *ob = object(OB_EMPTY, selected);
    FCurve *fcu = curve(action_of(&ob->id), nullptr, "location", 0);
    for (float f : frames) {
      ANIM_fcurve_key_insert(fcu, f, 0.0f, KEYINS_FAST);
    }
    return ob;
  }
  /* The blocks the key lines are drawn for, in order. */
  std::vector<std::tuple<ID *, bool, int>> blocks()
  {
    std::vector<std::tuple<ID *, bool, int>> out;
    // The visitor takes a plain function pointer, so the lambda captures nothing and reaches the
    // vector through the user pointer. Green alone is kept of the colour because scene and object
    // lines share their red and blue.
    timeline_key_blocks_visit(
        C, &stime,
        [](ID *id, bool only_selected, const unsigned char colour[3], void *user) {
          static_cast<std::vector<std::tuple<ID *, bool, int>> *>(user)->emplace_back(
              id, only_selected, colour[1]);
        },
        &out);
    return out;
  }
  SpaceTime stime = {};
  ScrArea area = {};
  ARegion region = {};
};

// Gives the frames the visitor reports for a view from left to right. Only the horizontal limits
// affect the result; the height is filler.
std::vector<float> frames_in(ID *id, float left, float right)
{
  View2D v2d = {};
  v2d.cur = {left, right, 0.0f, 50.0f};
  std::vector<float> out;
  timeline_block_key_frames_visit(
      id, &v2d, false,
      [](float frame, void *user) { static_cast<std::vector<float> *>(user)->push_back(frame); },
      &out);
  return out;
}

TEST_F(Timeline, SpaceTypeAndNewTimeline)
{
  ED_spacetype_timeline();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_TIME);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Timeline");
  EXPECT_EQ(st->keymap, nullptr);
  EXPECT_EQ(st->listener, nullptr);
  /* Each is put at the head: header before main. */
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->regionid, RGN_TYPE_HEADER);
  // The flags are compared as plain numbers, so a changed flag constant fails here even when the
  // code that combines the names is untouched.
  EXPECT_EQ(art->keymapflag, 83);
  EXPECT_EQ(art->prefsizey, 26);
  art = art->next;
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->regionid, RGN_TYPE_WINDOW);
  EXPECT_EQ(art->keymapflag, 0x1e);
  EXPECT_NE(art->keymap, nullptr);
  EXPECT_EQ(art->next, nullptr);

  // A range other than the 1 to 250 fallback shows that the scene is really read: 10 - 4 = 6 and
  // 100 + 4 = 104 are expected below.
  scene->r.sfra = 10;
  scene->r.efra = 100;
  auto *made = reinterpret_cast<SpaceTime *>(st->create(C));
  EXPECT_EQ(made->flag, 1);
  EXPECT_EQ(made->redraws, 6);
  auto *header = static_cast<ARegion *>(made->regionbase.first);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(header->alignment, RGN_ALIGN_BOTTOM);
  ARegion *main = header->next;
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->regiontype, RGN_TYPE_WINDOW);
  const View2D &v2d = main->v2d;
  EXPECT_EQ(std::make_tuple(v2d.tot.xmin, v2d.tot.xmax, v2d.tot.ymin, v2d.tot.ymax),
            std::make_tuple(6.0f, 104.0f, 0.0f, 50.0f));
  EXPECT_EQ(v2d.cur.xmin, v2d.tot.xmin);
  EXPECT_EQ(v2d.cur.xmax, v2d.tot.xmax);
  EXPECT_EQ(std::make_tuple(v2d.min[0], v2d.min[1], v2d.max[0], v2d.max[1]),
            std::make_tuple(1.0f, 50.0f, 300000.0f, 50.0f));
  EXPECT_EQ(std::make_tuple(v2d.scroll, v2d.keepofs, v2d.align, v2d.keepzoom),
            std::make_tuple(short(0x48), short(0x4), short(0x8), short(0x200)));
  // The space was never put into an area, so the test frees its regions and then the block itself;
  // freeing the registered types keeps them out of later tests.
  QVI_list_free_links(&made->regionbase);
  MEM_free_block(made);
  QKE_spacetypes_free();
}

// Each operator clamps the current frame to the opposite end of the range: setting the start at
// frame 70 gives 50, and setting the end at frame 5 gives 10, so the range can shrink to one frame
// but not turn round.
TEST_F(Timeline, RangeOperatorsFollowThePlayableRange)
{
  struct Case {
    const char *op;
    bool preview;
    int cfra;
    int start, end; /* playable range after */
  };
  /* The range before is 10..50 (scene and preview alike). */
  const Case cases[] = {
      {"TIME_OT_start_frame_set", false, 20, 20, 50},
      {"TIME_OT_start_frame_set", false, 70, 50, 50},
      {"TIME_OT_start_frame_set", true, 70, 50, 50},
      {"TIME_OT_end_frame_set", false, 30, 10, 30},
      {"TIME_OT_end_frame_set", false, 5, 10, 10},
      {"TIME_OT_end_frame_set", true, 40, 10, 40},
  };
  for (const Case &c : cases) {
    scene->r.flag = c.preview ? R_PREVIEWRANGE : 0;
    scene->r.sfra = scene->r.psfra = 10;
    scene->r.efra = scene->r.pefra = 50;
    // With the preview on, the scene range gets different numbers from the preview range, so a
    // write to the wrong pair would show in the checks below.
    if (c.preview) {
      scene->r.sfra = 1;
      scene->r.efra = 250;
    }
    scene->r.cfra = c.cfra;
    ASSERT_EQ(exec(op(c.op)), OPERATOR_FINISHED) << c.op;
    int start, end;
    timeline_playable_range(scene, &start, &end);
    EXPECT_EQ(start, c.start) << c.op << " at " << c.cfra << " preview " << c.preview;
    EXPECT_EQ(end, c.end) << c.op << " at " << c.cfra << " preview " << c.preview;
    if (c.preview) {
      EXPECT_EQ(scene->r.sfra, 1) << "the scene's own range stays";
      EXPECT_EQ(scene->r.efra, 250);
    }
  }
}

// The margin is one percent of the length: 100 to 200 is 100 frames long, so the view runs from 99
// to 201.
TEST_F(Timeline, ViewAllFitsThePlayableRangeAndPollsNeedATimeline)
{
  scene->r.flag = R_PREVIEWRANGE;
  scene->r.psfra = 100;
  scene->r.pefra = 200;
  region.v2d.cur = {0, 10, 0, 50};
  ASSERT_EQ(exec(op("TIME_OT_view_all")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(region.v2d.cur.xmin, 99.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.xmax, 201.0f);
  EXPECT_EQ(region.v2d.cur.ymax, 50.0f) << "y untouched";

  wmOperatorType *ot = WM_operatortype_lookup_silent("TIME_OT_start_frame_set");
  ASSERT_NE(ot, nullptr);
  EXPECT_TRUE(ot->on_poll(C));
  // Only the space changes its type while the area still says timeline, so the poll has to judge
  // by the active space.
  stime.spacetype = SPACE_ACTION; /* the area shows another editor */
  EXPECT_FALSE(ot->on_poll(C));
}

TEST_F(Timeline, KeyLinesOfWhichBlocks)
{
  Object *other = keyed(false, {5});
  Object *ob = keyed(false, {1});
  select(other, true);
  // Makes the unselected object the active one, so it can be reached only by the rule for the
  // active object.
  scene->basact = QKE_scene_find_base(ob, scene);
  const int scene_g = 167, object_g = 215;
  using Blocks = std::vector<std::tuple<ID *, bool, int>>;

  /* The active object is not selected: it comes after the selected ones. */
  EXPECT_EQ(blocks(), (Blocks{{&scene->id, false, scene_g},
                              {&other->id, false, object_g},
                              {&ob->id, false, object_g}}));
  select(ob, true);
  EXPECT_EQ(blocks().size(), 3u) << "drawn once when it is selected";

  // Both objects are selected by now, so the missing one shows that pose mode ignores the
  // selection.
  ob->mode = OB_MODE_POSE;
  EXPECT_EQ(blocks(), (Blocks{{&scene->id, false, scene_g}, {&ob->id, false, object_g}}))
      << "pose mode: only the active object";
  ob->mode = 0;

  // The flag reported with the object turns true, which limits its key columns to the selected
  // keys.
  stime.flag |= TIME_ONLYACTSEL;
  EXPECT_EQ(blocks(), (Blocks{{&ob->id, true, object_g}})) << "only selected: no scene lines";
}

TEST_F(Timeline, KeyColumnsInTheViewIncludeTheRightEdge)
{
  // Five columns ten frames apart let each view limit fall on a column, just short of one, or past
  // them all.
  Object *ob = keyed(true, {0, 10, 20, 30, 40});
  EXPECT_EQ(frames_in(&ob->id, 10, 20), (std::vector<float>{10, 20}));
  EXPECT_EQ(frames_in(&ob->id, 10, 19.9f), (std::vector<float>{10}));
  // All columns lie left of 50, so the search stops at the last one, 40, which is still reported
  // because the walk tests only the right edge.
  EXPECT_EQ(frames_in(&ob->id, 50, 100), (std::vector<float>{40}))
      << "the search may end on a column left of the view";
  EXPECT_TRUE(frames_in(&scene->id, 0, 100).empty()) << "the scene has no keys";
  EXPECT_TRUE(frames_in(nullptr, 0, 100).empty());
}

TEST_F(Timeline, ListenersRedrawByNotifier)
{
  struct Case {
    unsigned code;
    bool main, header;
  };
  // Pairs that share a category or a data code but differ in the other part show that both are
  // tested: frame data wakes both regions when sent for the scene, and neither when sent for an
  // object.
  const Case cases[] = {
      {NOTIFY_SCENE | NDATA_FRAME, true, true},
      {NOTIFY_SCENE | NDATA_OBJECT_SELECT, true, false},
      {NOTIFY_SCENE | NDATA_KEYING_SET, true, true},
      {NOTIFY_ANIMATION | NDATA_KEYING_SET, true, false},
      {NOTIFY_SPACE | NDATA_SPACE_TIME, true, true},
      {NOTIFY_SPACE | NDATA_SPACE_GRAPH, false, false},
      {NOTIFY_SCREEN | NDATA_ANIM_PLAY, false, true},
      {NOTIFY_OBJECT | NDATA_FRAME, false, false},
  };
  for (const Case &c : cases) {
    wmNoticeEntry note = {};
    // A note stores category and data apart; the listeners read them joined by WM_notifier_code
    // and mask them again.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    EXPECT_EQ(timeline_main_region_listens(&note), c.main) << std::hex << c.code;
    EXPECT_EQ(timeline_header_region_listens(&note), c.header) << std::hex << c.code;
  }
}

} // namespace
