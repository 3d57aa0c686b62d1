/* The dopesheet space type: a new space's regions and view, the registered types, which rows
 * show, what the listeners do with notifiers and the refresh's channel sync. */
#include "action_intern.h"
#include "dopesheet_fixture.h"

#include "ED_anim_channels.h"
#include "ED_screen.h"
#include "QKE_screen.h"
#include "WM_notifier_api.h"

#include "bone_types.h"
#include "notifier_codes.h"
#include "pose_types.h"

#include <tuple>
#include <vector>

TEST_F(DopesheetOps, NewSpaceLaysOutHeaderChannelsAndMainForItsArea)
{
  // The new space takes its sizes from the context's area, so a stand-alone area with known
  // numbers is put there for the one call. The fixture's area goes back before any check can end
  // the test.
  ScrArea big = {};
  big.winx = 500;
  big.winy = 300;
  CTX_set_area(C, &big);
  SpaceLink *sl = dopesheet_space_new(C);
  CTX_set_area(C, &area);
  ASSERT_NE(sl, nullptr);
  auto *sa = reinterpret_cast<SpaceAction *>(sl);
  EXPECT_EQ(sa->spacetype, SPACE_ACTION);
  EXPECT_EQ(sa->mode, SACTCONT_DOPESHEET);
  EXPECT_EQ(sa->autosnap, 2);
  // The count is asserted first because the regions are then reached through next pointers, which
  // would be null in a shorter list.
  ASSERT_EQ(QVI_list_count(&sa->regionbase), 3);
  auto *header = static_cast<ARegion *>(sa->regionbase.first);
  ARegion *channels = header->next, *main = channels->next;
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(header->alignment, RGN_ALIGN_BOTTOM);
  EXPECT_EQ(channels->regiontype, RGN_TYPE_CHANNELS);
  EXPECT_EQ(channels->alignment, RGN_ALIGN_LEFT);
  EXPECT_EQ(channels->v2d.scroll, 8);
  EXPECT_EQ(channels->v2d.flag, 2);
  EXPECT_EQ(main->regiontype, RGN_TYPE_WINDOW);
  // The lower edge is -300 / 3 = -100 and the right edge is the area's width of 500. The total
  // view gets the same lower edge.
  EXPECT_FLOAT_EQ(main->v2d.cur.ymin, -100.0f) << "a third of a 300-pixel area";
  EXPECT_FLOAT_EQ(main->v2d.cur.ymax, 0.0f);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmin, -10.0f);
  EXPECT_FLOAT_EQ(main->v2d.cur.xmax, 500.0f);
  EXPECT_FLOAT_EQ(main->v2d.tot.ymin, -100.0f);
  EXPECT_EQ(main->v2d.scroll, 74);
  EXPECT_EQ(main->v2d.keepzoom, 512);
  EXPECT_EQ(main->v2d.align, 4);
  // The space was never linked into an area, so the test frees it. The regions go first, as they
  // are reachable only through the space.
  QVI_list_free_links(&sa->regionbase);
  MEM_free_block(sa);
}

TEST_F(DopesheetOps, SpaceTypeRegistersItsRegionTypes)
{
  // Registration adds to a list that outlives the test, which is why the types are freed at the
  // end.
  ED_spacetype_dopesheet();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_ACTION);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Action");
  EXPECT_NE(st->refresh, nullptr);
  EXPECT_NE(st->listener, nullptr);
  /* Each is put at the head: channels, header, main. */
  const std::vector<std::tuple<int, int, int, int>> expected = {
      {RGN_TYPE_CHANNELS, 3, 200, 0}, {RGN_TYPE_HEADER, 83, 0, 26}, {RGN_TYPE_WINDOW, 0x1a, 0, 0}};
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  // The table is walked in step with the list. Each entry gives the region id, its keymap flags
  // and its preferred width and height.
  for (const auto &[id, keymapflag, sizex, sizey] : expected) {
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->regionid, id);
    EXPECT_EQ(art->keymapflag, keymapflag) << id;
    EXPECT_EQ(art->prefsizex, sizex) << id;
    EXPECT_EQ(art->prefsizey, sizey) << id;
    EXPECT_NE(art->draw, nullptr);
    art = art->next;
  }
  // Nothing may follow the third type, so a region type registered in addition fails here.
  EXPECT_EQ(art, nullptr);
  QKE_spacetypes_free();
}

TEST_F(DopesheetOps, OnlyRowsReachingIntoTheViewAreDrawn)
{
  View2D v2d = {};
  /* the view's top is the first row's lower edge */
  v2d.cur = {0, 100, -124, -24};
  // A row counts as visible if one of its edges lies inside the view. Here the lower edge only
  // touches the view's top, and that is not enough.
  EXPECT_FALSE(dopesheet_row_visible(&v2d, ACHANNEL_FIRST)) << "one step above: both edges out";
  EXPECT_TRUE(dopesheet_row_visible(&v2d, ACHANNEL_FIRST - ACHANNEL_STEP));
  // With the top moved up to 0, the first row is inside and the row one step higher still reaches
  // in with its lower edge. Two steps up, both edges are out.
  v2d.cur = {0, 100, -100, 0};
  EXPECT_TRUE(dopesheet_row_visible(&v2d, ACHANNEL_FIRST));
  EXPECT_TRUE(dopesheet_row_visible(&v2d, ACHANNEL_FIRST + ACHANNEL_STEP)) << "its lower edge in";
  EXPECT_FALSE(dopesheet_row_visible(&v2d, ACHANNEL_FIRST + 2 * ACHANNEL_STEP));
  EXPECT_FLOAT_EQ(dopesheet_list_height(3), 86.0f);
}

TEST_F(DopesheetOps, ListenersRedrawSyncOrRefreshByNotifier)
{
  // One notifier and what it should cause: the effect on the whole space, and whether the main,
  // channel and header regions redraw. The four are independent: a node edit redraws the main
  // region while the space does nothing.
  struct Case {
    unsigned code;
    int space;
    bool main, channels, header;
  };
  const Case cases[] = {
      {NOTIFY_SCENE | NDATA_FRAME, DOPESHEET_NOTICE_REDRAW, true, true, false},
      {NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, DOPESHEET_NOTICE_SYNC, true, true, true},
      {NOTIFY_SCENE | NDATA_OBJECT_SELECT, DOPESHEET_NOTICE_SYNC, false, false, false},
      {NOTIFY_SCENE | NDATA_MARKERS, DOPESHEET_NOTICE_REDRAW, true, false, false},
      {NOTIFY_OBJECT | NDATA_BONE_SELECT, DOPESHEET_NOTICE_SYNC, true, true, false},
      {NOTIFY_OBJECT | NDATA_TRANSFORM, DOPESHEET_NOTICE_NONE, false, false, false},
      {NOTIFY_OBJECT | NDATA_MODIFIER | NOTIFY_ACTION_RENAMED, DOPESHEET_NOTICE_REDRAW, false, true,
       false},
      {NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, DOPESHEET_NOTICE_REFRESH, true, true, false},
      {NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, DOPESHEET_NOTICE_REDRAW, true, true, false},
      {NOTIFY_SPACE | NDATA_SPACE_CHANGED, DOPESHEET_NOTICE_SYNC, false, false, false},
      {NOTIFY_SPACE | NDATA_SPACE_DOPESHEET, DOPESHEET_NOTICE_REDRAW, false, false, false},
      {NOTIFY_NODE | NOTIFY_ACTION_EDITED, DOPESHEET_NOTICE_NONE, true, false, false},
      {NOTIFY_ID | NOTIFY_ACTION_RENAMED, DOPESHEET_NOTICE_NONE, true, true, true},
      {NOTIFY_MATERIAL | NDATA_OBJECT_KEYS, DOPESHEET_NOTICE_NONE, true, true, false},
      {NOTIFY_MATERIAL | NDATA_SHADING, DOPESHEET_NOTICE_NONE, false, false, false},
  };
  for (const Case &c : cases) {
    wmNoticeEntry note = {};
    // A code packs category, data and action into one number, and the masks take it apart into the
    // fields that the listeners compare.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    // The code is printed in hex to tell which case failed. A failed EXPECT does not stop the
    // loop, so the other cases still run.
    EXPECT_EQ(dopesheet_space_notice_effect(&note), c.space) << std::hex << c.code;
    EXPECT_EQ(dopesheet_main_region_listens(&note), c.main) << std::hex << c.code;
    EXPECT_EQ(dopesheet_channel_region_listens(&note), c.channels) << std::hex << c.code;
    EXPECT_EQ(dopesheet_header_region_listens(&note), c.header) << std::hex << c.code;
  }
}

TEST_F(DopesheetOps, RefreshSyncsOnceAfterInitOrASelectionNotifier)
{
  ob->pose = MEM_calloc_struct<bPose>("pose");
  Bone bone = {};
  QKE_pose_channel_verify(ob->pose, "Arm")->bone = &bone;
  // Both curves are in the group "Arm", but only the first names the bone in its path. That
  // separates selection by path from selection by group.
  FCurve *arm = curve(act, "Arm", "pose.bones[\"Arm\"].location", 0, {{1, 0}});
  FCurve *other = curve(act, "Arm", "location", 0, {{1, 0}});

  // Init only marks the sync as pending. The bone is selected after it, so the flags checked below
  // show that the refresh reads the bone's state itself.
  dopesheet_space_init(nullptr, &area);
  EXPECT_TRUE(saction.flag & SACTION_TEMP_NEEDCHANSYNC);
  bone.flag = 0x1;
  dopesheet_space_refresh(C, &area);
  EXPECT_TRUE(arm->grp->flag & AGRP_SELECTED) << "the bone's group";
  EXPECT_TRUE(arm->flag & FCURVE_SELECTED) << "its \"pose.bones[\" curve";
  EXPECT_EQ(other->flag & FCURVE_SELECTED, 0) << "a path naming no bone";
  // The refresh clears the mark once it has synced, so later refreshes cost no sync until
  // something asks for one.
  EXPECT_EQ(saction.flag & SACTION_TEMP_NEEDCHANSYNC, 0);

  // The bone changes without a notifier, so the curve is expected to keep its old flag through
  // this refresh.
  bone.flag = 0;
  dopesheet_space_refresh(C, &area);
  EXPECT_TRUE(arm->flag & FCURVE_SELECTED) << "no sync pending: nothing taken over";
  wmNoticeEntry note = {};
  note.category_part = NOTIFY_OBJECT;
  note.data_part = NDATA_BONE_SELECT;
  // The bone-selection notifier sets the mark again, and the refresh after it takes over the
  // deselected bone.
  dopesheet_space_listener(&area, &note);
  dopesheet_space_refresh(C, &area);
  EXPECT_EQ(arm->flag & FCURVE_SELECTED, 0);
  EXPECT_EQ(arm->grp->flag & AGRP_SELECTED, 0);
  // The pose outlives this function and the bone does not, so the pointers are cut here.
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    pchan->bone = nullptr; /* the bone lives on the stack */
  }
}

/* In action-editor mode the header's action field follows the active object's action: it
 * showed "New" over the object's own keys. */
TEST_F(DopesheetOps, ActionModeShowsTheActiveObjectsActionInTheSpace)
{
  saction.mode = 0;
  AnimFilterContext ac = {};
  struct Case {
    const char *what;
    bool active;
  };
  // The order matters: the middle case must clear a pointer that the first one set, and the last
  // must bring it back, so a stale or stuck value shows up.
  const Case cases[] = {{"active", true}, {"no active object", false}, {"again", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The active object is the one of the scene's active base, so a null base means that there is
    // none.
    scene->basact = c.active ? QKE_scene_find_base(ob, scene) : nullptr;
    // Getting the context also writes the action into the space, and that side effect is what is
    // tested. The same pointer is then the data to filter.
    ANIM_filter_context_get(C, &ac);
    EXPECT_EQ(saction.action, c.active ? act : nullptr);
    EXPECT_EQ(ac.data, saction.action);
  }
  // The space was given the action twice and lost it once, yet the count is still 1, so setting
  // the pointer neither adds nor drops a user.
  EXPECT_EQ(act->id.us, 1) << "the space holds no user";
}
