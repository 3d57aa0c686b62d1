/* Keylists: one column per exact keyed frame, counting curves, and what a row draws. */
#include "ED_keyframes_draw.h"
#include "ED_keyframes_general.h"
#include "anim_fixture.h"

#include "QKE_material.h"

#include "curve_types.h"
#include "fcurve_types.h"
#include "gpencil_types.h"
#include "material_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <gtest/gtest.h>

// Gathers keyframes into a tree of per-frame columns and compares the result with literal rows.
// The fixture owns one tree, initialised before each test and cleared after it; curves, groups,
// actions, whole objects and grease pencil layers are poured into it, and columns() reads it back
// in frame order. Gathering adds to what the tree already holds, so a test that starts over clears
// it first. The remaining tests cover the view-edge test, the jump between columns and the tagging
// of an owner's animation.
class Keylist : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    QVI_rbtree_init(&keys);
  }
  void TearDown() override
  {
    QVI_rbtree_clear(&keys);
    AnimFixture::TearDown();
  }
  struct Column {
    float cfra;
    int totcurve, key_type, sel;
    // Compares cfra exactly, so 10 and 10.0001 never pass for the same column.
    bool operator==(const Column &) const = default;
  };
  std::vector<Column> columns()
  {
    // The walk below follows first and next, so these links have to be in frame order before it
    // starts.
    QVI_rbtree_relink_sorted(&keys);
    std::vector<Column> out;
    for (auto *ak = static_cast<ActKeyColumn *>(keys.first); ak; ak = ak->next) {
      out.push_back({ak->cfra, ak->totcurve, ak->key_type, ak->sel});
    }
    return out;
  }
  DLRBT_Tree keys;
};

TEST_F(Keylist, ColumnsCountCurvesNotKeys)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  FCurve *a = curve(act, nullptr, "location", 0, {{5, 0}, {10, 1}});
  FCurve *b = curve(act, nullptr, "location", 1, {{5, 0}, {10.0001f, 1}});
  ANIM_fcurve_to_keylist(nullptr, a, &keys, nullptr);
  ANIM_fcurve_to_keylist(nullptr, b, &keys, nullptr);
  // Both curves meet on 5, which counts 2; 10 and 10.0001 stay apart with 1 each. sel is 1 because
  // curve() hands out selected keys.
  EXPECT_EQ(columns(), (std::vector<Column>{{5, 2, 0, 1}, {10, 1, 0, 1}, {10.0001f, 1, 0, 1}}));

  /* Two keys of one curve on one frame (as a transform can leave them) count it once. */
  QVI_rbtree_clear(&keys);
  FCurve *twice = curve(act, nullptr, "scale", 0, {{5, 0}, {6, 1}});
  // Writing the frame into the finished curve gives two keys on 5 without going through key
  // insertion.
  twice->bezt[1].vec[1][0] = 5.0f;
  ANIM_fcurve_to_keylist(nullptr, twice, &keys, nullptr);
  EXPECT_EQ(columns(), (std::vector<Column>{{5, 1, 0, 1}}));
}

TEST_F(Keylist, KeyTypeAndSelectionOfAColumn)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  FCurve *a = curve(act, nullptr, "location", 0, {{5, 0}, {8, 0}});
  FCurve *b = curve(act, nullptr, "location", 1, {{5, 0}, {8, 0}});
  a->bezt[0].hide = BEZT_KEYTYPE_BREAKDOWN; /* with a plain keyframe: shown as a keyframe */
  // hide holds the key type. Both keys on 8 agree, so that column keeps the extreme type, unlike
  // the mixed one on 5.
  a->bezt[1].hide = b->bezt[1].hide = BEZT_KEYTYPE_EXTREME;
  for (FCurve *fcu : {a, b}) {
    for (int i = 0; i < 2; i++) {
      // New keys arrive selected, so key and handles are cleared first; otherwise the sel of 0 on
      // frame 5 could not be seen.
      fcu->bezt[i].f1 = fcu->bezt[i].f2 = fcu->bezt[i].f3 = 0;
    }
  }
  b->bezt[1].f3 = BEZT_SELECT; /* a handle is enough */
  ANIM_action_to_keylist(nullptr, act, &keys, nullptr);
  EXPECT_EQ(columns(), (std::vector<Column>{{5, 2, BEZT_KEYTYPE_KEYFRAME, 0},
                                            {8, 2, BEZT_KEYTYPE_EXTREME, 1}}));
}

TEST_F(Keylist, GroupsAndObjectsGatherTheirCurves)
{
  Object *ob = object(OB_MESH);
  bAction *act = action_of(&ob->id);
  curve(act, "Grp", "location", 0, {{1, 0}});
  curve(act, nullptr, "scale", 0, {{2, 0}});
  Material *ma = QKE_material_add("Mat");
  QKE_object_material_assign(ob, ma, 1);
  // Frame 3 lies in the material's own action and is reached from the object only through its
  // material slot.
  curve(action_of(&ma->id), nullptr, "diffuse_color", 0, {{3, 0}});

  auto *grp = static_cast<bActionGroup *>(act->groups.first);
  ANIM_group_to_keylist(nullptr, grp, &keys, nullptr);
  // Only frame 1 is in the group; the ungrouped scale key on 2 stays out.
  EXPECT_EQ(columns().size(), 1u);

  QVI_rbtree_clear(&keys);
  ANIM_object_to_keylist(nullptr, ob, &keys, nullptr);
  EXPECT_EQ(columns().size(), 3u) << "without a dopesheet materials count";

  QVI_rbtree_clear(&keys);
  bDopeSheet ads = {};
  ads.filterflag = ADS_FILTER_NOMAT;
  ANIM_object_to_keylist(&ads, ob, &keys, nullptr);
  // The filter drops the material's frame 3 and leaves the object's own 1 and 2.
  EXPECT_EQ(columns().size(), 2u);
}

TEST_F(Keylist, KeysOnTheViewsEdgeAreDrawn)
{
  View2D v2d = {};
  v2d.cur = {10.0f, 20.0f, 0.0f, 1.0f};
  struct Case {
    float frame;
    bool drawn;
  } cases[] = {{10, true}, {20, true}, {15, true}, {9.999f, false}, {20.001f, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(ANIM_keylist_frame_in_view(&v2d, c.frame), c.drawn) << c.frame;
  }
  // With xmin above xmax, a plain xmin <= frame <= xmax would reject everything, including 10.
  v2d.cur.xmin = 20.0f;
  v2d.cur.xmax = 10.0f;
  EXPECT_TRUE(ANIM_keylist_frame_in_view(&v2d, 10.0f)) << "a flipped view too";
}

TEST_F(Keylist, KeyframeJumpFindsTheNearestColumnOfSceneAndObject)
{
  Object *ob = object();
  curve(action_of(&ob->id), nullptr, "location", 0, {{10, 0}, {30, 1}});
  curve(action_of(&scene->id), nullptr, "frame_current", 0, {{20, 0}});
  struct Case {
    float from;
    // True searches forward, false backward. The starting frame itself never counts: from 10
    // forward the answer is the scene's 20, and from 30 forward there is none.
    bool next;
    bool found;
    float frame;
  } cases[] = {{10, true, true, 20}, {20, false, true, 10}, {25, true, true, 30},
               {30, true, false, 0}, {10, false, false, 0}, {15, false, true, 10}};
  for (const Case &c : cases) {
    float frame = 0;
    EXPECT_EQ(ANIM_keyframe_column_find(scene, ob, c.from, c.next, &frame), c.found)
        << c.from;
    if (c.found) {
      EXPECT_FLOAT_EQ(frame, c.frame) << c.from;
    }
  }
  float frame = 0;
  // With neither scene nor object there are no columns, so the search reports failure.
  EXPECT_FALSE(ANIM_keyframe_column_find(nullptr, nullptr, 0, true, &frame));
}

TEST_F(Keylist, GreasePencilFramesBecomeColumnsFreedWithTheTree)
{
  bGPDlayer gpl = {};
  bGPDframe frames[2] = {};
  frames[0].framenum = 3;
  frames[1].framenum = 7;
  // Flag 0x2 makes frame 7 come out with sel 1, while the unflagged frame 3 gives 0.
  frames[1].flag = 0x2;
  QVI_list_push_back(&gpl.frames, &frames[0]);
  QVI_list_push_back(&gpl.frames, &frames[1]);
  ANIM_gplayer_to_keylist(nullptr, &gpl, &keys, nullptr);
  EXPECT_EQ(columns(), (std::vector<Column>{{3, 1, 0, 0}, {7, 1, 0, 1}}));
}

TEST_F(Keylist, MovedChannelsTagTheirOwnersAnimation)
{
  Object *ob = object();
  FCurve *loc = curve(action_of(&ob->id), nullptr, "location", 0, {{1, 0}});
  FCurve *missing = curve(action_of(&ob->id), nullptr, "no_such_thing", 0, {{1, 0}});
  // Reset before each call, so the flag seen afterwards comes from that call alone.
  ob->adt->recalc = 0;
  ANIM_channel_tag_update(scene, &ob->id, loc);
  EXPECT_EQ(ob->adt->recalc, ADT_RECALC_ANIM);
  ob->adt->recalc = 0;
  ANIM_channel_tag_update(scene, &ob->id, missing);
  EXPECT_EQ(ob->adt->recalc, ADT_RECALC_ANIM) << "an unresolved path still marks the animation";
  ob->adt->recalc = 0;
  ob->recalc = 0;
  ANIM_id_tag_anim_update(scene, &ob->id);
  EXPECT_EQ(ob->adt->recalc, ADT_RECALC_ANIM);
  // A null owner has nothing to tag; these two calls only have to return.
  ANIM_channel_tag_update(scene, nullptr, loc);
  ANIM_id_tag_anim_update(scene, nullptr);
}
