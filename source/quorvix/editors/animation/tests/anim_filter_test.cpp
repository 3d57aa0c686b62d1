/* The channel filter: action groups and their curves, selection through collapsed groups, the
 * path test of only-selected, the summary row, duplicates and a dopesheet without a scene. */
#include "anim_fixture.h"
#include "anim_filter_intern.h"

#include "ED_anim_channels.h"

#include "QKE_armature.h"
#include "QKE_global.h"
#include "QKE_particle.h"

#include "armature_types.h"
#include "bone_types.h"
#include "particle_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>
#include <cstdio>

namespace
{

class AnimFilter : public AnimFixture
{
protected:
  AnimFilterContext ac_action(bAction *act, Object *ob)
  {
    AnimFilterContext ac = {};
    ac.data = act;
    ac.datatype = ANIMCONTEXT_ACTION;
    ac.scene = scene;
    ac.obact = ob;
    return ac;
  }
  /* The object's action with one keyed location curve. */
  FCurve *location_curve(Object *ob)
  {
    return curve(action_of(&ob->id), nullptr, "location", 0, {{1, 0}});
  }
  /* A dopesheet over the scene, and a filter context in it. */
  void scene_dopesheet(bDopeSheet *ads, AnimFilterContext *ac)
  {
    ads->source = &scene->id;
    ac->scene = scene;
  }
  std::vector<void *> datas(const std::vector<bAnimListElem *> &els)
  {
    std::vector<void *> out;
    for (auto *ale : els) {
      out.push_back(ale->data);
    }
    return out;
  }
};

/* Of two groups, the second empty: the first's row and its curves, then the ungrouped ones
 * (which follow its last channel); the active-group filter never lists the ungrouped ones. */
TEST_F(AnimFilter, GroupsThenUngroupedCurvesAndActiveGroupLeavesUngroupedOut)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  FCurve *a = curve(act, "First", "location", 0);
  FCurve *b = curve(act, "First", "location", 1);
  QKE_action_group_create(act, "Empty");
  FCurve *u = curve(act, nullptr, "scale", 0);
  bActionGroup *first = QKE_action_group_lookup(act, "First");
  first->flag = AGRP_EXPANDED;
  AnimFilterContext ac = ac_action(act, ob);

  auto els = filter(&ac, ANIMFILTER_LIST_CHANNELS, act, ANIMCONTEXT_ACTION);
  EXPECT_EQ(datas(els), (std::vector<void *>{first, a, b, u}));
  EXPECT_EQ(els[0]->type, ANIMCHAN_GROUP);
  EXPECT_EQ(els[1]->type, ANIMCHAN_FCURVE);
  EXPECT_EQ(els[1]->key_data, a);
  EXPECT_EQ(els[1]->id, &ob->id);

  first->flag |= AGRP_ACTIVE;
  els = filter(&ac, ANIMFILTER_CURVES_ONLY | ANIMFILTER_ACTIVE_GROUP, act, ANIMCONTEXT_ACTION);
  EXPECT_EQ(datas(els), (std::vector<void *>{a, b}));
  first->flag &= ~AGRP_ACTIVE;
  els = filter(&ac, ANIMFILTER_CURVES_ONLY | ANIMFILTER_ACTIVE_GROUP, act, ANIMCONTEXT_ACTION);
  EXPECT_TRUE(els.empty());
}

/* Under the selected filter a collapsed group is taken whole by its own selection. */
TEST_F(AnimFilter, CollapsedGroupsAreSelectedWhole)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  FCurve *a = curve(act, "Sel", "location", 0, {}, FCURVE_SELECTED);
  FCurve *b = curve(act, "Sel", "location", 1, {}, 0);
  curve(act, "Unsel", "scale", 0, {}, FCURVE_SELECTED);
  QKE_action_group_lookup(act, "Sel")->flag = AGRP_SELECTED;
  QKE_action_group_lookup(act, "Unsel")->flag = 0;
  AnimFilterContext ac = ac_action(act, ob);

  auto els = filter(&ac, ANIMFILTER_SELECTED | ANIMFILTER_CURVES_ONLY, act, ANIMCONTEXT_ACTION);
  EXPECT_EQ(datas(els), (std::vector<void *>{a, b}));

  /* Expanded, the curves' own selection counts again. */
  QKE_action_group_lookup(act, "Sel")->flag |= AGRP_EXPANDED;
  els = filter(&ac, ANIMFILTER_SELECTED | ANIMFILTER_CURVES_ONLY, act, ANIMCONTEXT_ACTION);
  EXPECT_EQ(datas(els), (std::vector<void *>{a}));
}

/* With only-selected, a path naming an unselected bone is skipped, one naming no channel is
 * kept; a quote that never closes names nothing. */
TEST_F(AnimFilter, OnlySelectedSkipsCurvesOfUnselectedBones)
{
  Object *ob = object(OB_ARMATURE, true);
  bArmature *arm = static_cast<bArmature *>(ob->data);
  Bone *bone = MEM_calloc_struct<Bone>("Bone");
  QVI_str_copy_bounded(bone->name, "Arm", sizeof(bone->name));
  bone->layer = arm->layer = 1;
  QVI_list_push_back(&arm->bonebase, bone);
  QKE_pose_rebuild_channels(ob, arm);
  ASSERT_NE(QKE_pose_channel_lookup(ob->pose, "Arm"), nullptr);
  QKE_pose_channel_lookup(ob->pose, "Arm")->bone = bone;

  bAction *act = action_of(&ob->id);
  FCurve *on_bone = curve(act, nullptr, "pose.bones[\"Arm\"].location", 0);
  FCurve *no_channel = curve(act, nullptr, "pose.bones[\"Leg\"].location", 0);
  FCurve *open_quote = curve(act, nullptr, "pose.bones[\"Arm", 0);

  bDopeSheet ads = {};
  ads.source = &scene->id;
  ads.filterflag = ADS_FILTER_ONLYSEL;
  AnimFilterContext ac = {};
  ac.scene = scene;
  const int flags = ANIMFILTER_CURVES_ONLY;
  auto els = filter(&ac, flags, &ads, ANIMCONTEXT_DOPESHEET);
  EXPECT_EQ(datas(els), (std::vector<void *>{no_channel, open_quote}));

  bone->flag |= 0x1;
  els = filter(&ac, flags, &ads, ANIMCONTEXT_DOPESHEET);
  EXPECT_EQ(datas(els), (std::vector<void *>{on_bone, no_channel, open_quote}));
  /* On a hidden bone layer under the visible filter. */
  bone->layer = 2;
  els = filter(&ac, flags | ANIMFILTER_VISIBLE, &ads, ANIMCONTEXT_DOPESHEET);
  EXPECT_EQ(datas(els), (std::vector<void *>{no_channel, open_quote}));
}

TEST_F(AnimFilter, QuotedNamesNeverReadPastTheString)
{
  char name[8];
  struct Case {
    const char *path;
    bool found;
    const char *name;
  } cases[] = {
      {"pose.bones[\"Arm\"].location", true, "Arm"},
      {"pose.bones[\"Arm", false, nullptr},
      {"pose.bones[", false, nullptr},
      {"location", false, nullptr},
      {"pose.bones[\"AVeryLongBoneName\"]", true, "AVeryLo"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(anim_path_quoted_name(c.path, "pose.bones[", name, sizeof(name)), c.found) << c.path;
    if (c.found) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

/* In the dopesheet, the summary row alone when it is collapsed. */
TEST_F(AnimFilter, CollapsedSummaryLeavesOnlyTheSummaryRow)
{
  Object *ob = object();
  curve(action_of(&ob->id), nullptr, "location", 0, {{1, 0}});
  SpaceAction saction = {};
  saction.mode = 3;
  ScrArea area = {};
  area.spacetype = SPACE_ACTION;
  QVI_list_push_back(&area.spacedata, &saction);
  AnimFilterContext ac = {};
  ac.scene = scene;
  ac.area = &area;
  ac.spacetype = SPACE_ACTION;
  ASSERT_TRUE(anim_filter_context_data_get(&ac));
  EXPECT_EQ(ac.datatype, ANIMCONTEXT_DOPESHEET);
  saction.ads.filterflag = ADS_FILTER_SUMMARY;

  auto els = filter(&ac, ANIMFILTER_LIST_CHANNELS, ac.data, ac.datatype);
  ASSERT_GT(els.size(), 1u);
  EXPECT_EQ(els[0]->type, ANIMCHAN_SUMMARY);
  EXPECT_EQ(els[0]->data, &ac);

  saction.ads.flag = ADS_FLAG_SUMMARY_COLLAPSED;
  els = filter(&ac, ANIMFILTER_LIST_CHANNELS, ac.data, ac.datatype);
  ASSERT_EQ(els.size(), 1u);
  EXPECT_EQ(els[0]->type, ANIMCHAN_SUMMARY);
}

/* One particle-settings block shared by two systems is listed twice, once without duplicates. */
TEST_F(AnimFilter, SharedParticleSettingsComeTwiceUnlessNoDuplicates)
{
  Object *ob = object(OB_MESH);
  ParticleSettings *part = QKE_particlesettings_create("Particles", QKE_globals.main);
  ASSERT_NE(part, nullptr);
  curve(action_of(&part->id), nullptr, "mass", 0, {{1, 1}});
  ParticleSystem *psys[2];
  for (ParticleSystem *&p : psys) {
    p = MEM_calloc_struct<ParticleSystem>("particle_system");
    p->part = part;
    QVI_list_push_back(&ob->particlesystem, p);
  }
  bDopeSheet ads = {};
  ads.source = &scene->id;
  ads.filterflag = ADS_FILTER_NOMAT; /* a non-zero filter word: the display options count */
  AnimFilterContext ac = {};
  ac.scene = scene;
  ob->nlaflag |= OB_ADS_SHOWPARTS;

  auto els = filter(&ac, ANIMFILTER_LIST_CHANNELS, &ads, ANIMCONTEXT_DOPESHEET);
  int rows = 0;
  for (auto *ale : els) {
    rows += ale->type == ANIMCHAN_PARTICLES;
  }
  EXPECT_EQ(rows, 2);
  els = filter(&ac, ANIMFILTER_LIST_CHANNELS | ANIMFILTER_NO_DUPLICATES, &ads,
               ANIMCONTEXT_DOPESHEET);
  rows = 0;
  for (auto *ale : els) {
    rows += ale->type == ANIMCHAN_PARTICLES;
  }
  EXPECT_EQ(rows, 1);
  for (ParticleSystem *p : psys) {
    QVI_list_unlink(&ob->particlesystem, p);
    MEM_free_block(p);
  }
}

/* A dopesheet whose source is not a scene lists nothing and says so. */
TEST_F(AnimFilter, DopesheetWithoutSceneListsNothing)
{
  Object *ob = object();
  bDopeSheet ads = {};
  ads.source = &ob->id;
  AnimFilterContext ac = {};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ANIM_animdata_filter(&ac, &list, ANIMFILTER_LIST_CHANNELS, &ads,
                                 ANIMCONTEXT_DOPESHEET),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DopeSheet Error: Not scene!\n");
}

/* Objects on hidden layers only without the visible filter; a collapsed object gives its row,
 * or with curves-only all its curves and no row. */
TEST_F(AnimFilter, HiddenLayersAndCollapsedObjects)
{
  Object *ob = object();
  FCurve *a = location_curve(ob);
  bDopeSheet ads = {};
  AnimFilterContext ac = {};
  scene_dopesheet(&ads, &ac);

  ob->nlaflag |= OB_ADS_COLLAPSED;
  auto els = filter(&ac, ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS, &ads,
                    ANIMCONTEXT_DOPESHEET);
  ASSERT_EQ(els.size(), 1u);
  EXPECT_EQ(els[0]->type, ANIMCHAN_OBJECT);
  els = filter(&ac, ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY, &ads, ANIMCONTEXT_DOPESHEET);
  EXPECT_EQ(datas(els), (std::vector<void *>{a}));

  ob->lay = QKE_scene_find_base(ob, scene)->lay = 2;
  EXPECT_TRUE(filter(&ac, ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY, &ads,
                     ANIMCONTEXT_DOPESHEET)
                  .empty());
  EXPECT_EQ(filter(&ac, ANIMFILTER_CURVES_ONLY, &ads, ANIMCONTEXT_DOPESHEET).size(), 1u);
}

/* The action row's triangle and the rows under it agree: a new action shows open with its
 * curves; closed with the triangle, its curves go; opened again, they come back. */
TEST_F(AnimFilter, TheActionRowsExpandSettingDecidesWhetherItsCurvesAreListed)
{
  Object *ob = object();
  FCurve *a = location_curve(ob);
  bDopeSheet ads = {};
  AnimFilterContext ac = {};
  scene_dopesheet(&ads, &ac);
  const int listed = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;
  auto action_row = [&](const std::vector<bAnimListElem *> &els) -> bAnimListElem * {
    for (bAnimListElem *ale : els) {
      if (ale->type == ANIMCHAN_FILLACTION) {
        return ale;
      }
    }
    return nullptr;
  };
  auto lists_curve = [&](const std::vector<bAnimListElem *> &els) {
    const std::vector<void *> d = datas(els);
    return std::find(d.begin(), d.end(), a) != d.end();
  };
  for (const short mode : {short(-1), short(0), short(1)}) {
    SCOPED_TRACE(mode);
    auto els = filter(&ac, listed, &ads, ANIMCONTEXT_DOPESHEET);
    bAnimListElem *row = action_row(els);
    ASSERT_NE(row, nullptr);
    if (mode >= 0) {
      ANIM_channel_setting_set(&ac, row, ACHANNEL_SETTING_EXPAND, mode);
      els = filter(&ac, listed, &ads, ANIMCONTEXT_DOPESHEET);
      row = action_row(els);
      ASSERT_NE(row, nullptr);
    }
    const short open = ANIM_channel_setting_get(&ac, row, ACHANNEL_SETTING_EXPAND);
    EXPECT_EQ(open, mode == 0 ? 0 : 1);
    EXPECT_EQ(lists_curve(els), open == 1);
  }
}

} // namespace
