/* Channel descriptors: where each kind's settings live per editor, and the row texts. */
#include "ED_anim_channels.h"
#include "anim_fixture.h"

#include "UI_resources.h"

#include "fcurve_types.h"
#include "key_types.h"
#include "pose_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Builds channel elements by hand and runs them through the descriptor calls, checking how
// settings read and write, the row names, and indents, colours and widths. The editor context
// helper supplies the space those calls look at, and the element helper records each element it
// makes so that teardown can free it. All contexts of one test share a single area and space, so a
// flag changed on the space reaches every context already made.
class AnimChannels : public AnimFixture
{
protected:
  void TearDown() override
  {
    // Only the elements are freed, never what they point at: tests hand in their own stack
    // variables, which are gone by now, and objects made by the base fixture. Their data pointers
    // must not be followed here.
    for (bAnimListElem *ale : made) {
      MEM_free_block(ale);
    }
    ANIM_channel_typeinfo_free();
    AnimFixture::TearDown();
  }
  bAnimListElem *elem(void *data, int type, ID *id = nullptr)
  {
    bAnimListElem *ale = anim_list_elem_make(data, type, nullptr, 0, id);
    made.push_back(ale);
    return ale;
  }
  /* A context in an editor of spacetype; the action editor's space is saction. */
  AnimFilterContext editor(int spacetype)
  {
    // Each call rewrites the shared area and space type. After a graph context and then a
    // dopesheet one, the area says action editor for both, and only the spacetype in each context
    // still tells them apart. The space's own flags are not reset.
    area = {};
    area.spacetype = spacetype;
    area.spacedata.first = area.spacedata.last = &saction;
    saction.spacetype = spacetype;
    AnimFilterContext ac = {};
    ac.spacetype = short(spacetype);
    ac.area = &area;
    ac.scene = scene;
    ac.datatype = ANIMCONTEXT_DOPESHEET;
    return ac;
  }
  std::string label(bAnimListElem *ale)
  {
    char name[ANIM_CHAN_NAME_SIZE];
    // Filling the buffer leaves no zero byte in it, so a name function that wrote nothing or
    // forgot its terminator could not pass for a correct short name.
    std::memset(name, 'x', sizeof(name));
    ANIM_channel_typeinfo_get(ale)->name_get(ale, name);
    return name;
  }
  std::vector<bAnimListElem *> made;
  ScrArea area = {};
  SpaceAction saction = {};
};

TEST_F(AnimChannels, SummaryExpandsOnlyInTheActionEditor)
{
  AnimFilterContext graph = editor(SPACE_IPO);
  bAnimListElem *summary = elem(&graph, ANIMCHAN_SUMMARY);
  saction.ads.flag = 0;
  // A reading has three outcomes: 1 for on, 0 for off, and -1 where the row has no such setting in
  // this editor.
  EXPECT_EQ(ANIM_channel_setting_get(&graph, summary, ACHANNEL_SETTING_EXPAND), -1);
  // In the action editor the same clear raises bit 0x1, so a flag still at 0 shows that a write to
  // an absent setting is dropped.
  ANIM_channel_setting_set(&graph, summary, ACHANNEL_SETTING_EXPAND, ACHANNEL_SETFLAG_CLEAR);
  EXPECT_EQ(saction.ads.flag, 0);

  AnimFilterContext action = editor(SPACE_ACTION);
  bAnimListElem *in_action = elem(&action, ANIMCHAN_SUMMARY);
  EXPECT_EQ(ANIM_channel_setting_get(&action, in_action, ACHANNEL_SETTING_EXPAND), 1);
  ANIM_channel_setting_set(&action, in_action, ACHANNEL_SETTING_EXPAND, ACHANNEL_SETFLAG_CLEAR);
  EXPECT_EQ(saction.ads.flag & 0x1, 0x1) << "collapsed is the set bit";
  EXPECT_EQ(ANIM_channel_setting_get(&action, in_action, ACHANNEL_SETTING_EXPAND), 0);
}

TEST_F(AnimChannels, GroupExpandsApartInGraphAndDopesheet)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  curve(act, "Grp", "location", 0, {{1, 0}});
  auto *agrp = static_cast<bActionGroup *>(act->groups.first);
  // Starting from zero lets the checks below compare the whole flag word, which also catches a
  // write to the other editor's bit.
  agrp->flag = 0;
  AnimFilterContext graph = editor(SPACE_IPO), dope = editor(SPACE_ACTION);
  bAnimListElem *ale = elem(agrp, ANIMCHAN_GROUP, &ob->id);
  ANIM_channel_setting_set(&graph, ale, ACHANNEL_SETTING_EXPAND, ACHANNEL_SETFLAG_ADD);
  EXPECT_EQ(agrp->flag, AGRP_EXPANDED_G);
  EXPECT_EQ(ANIM_channel_setting_get(&dope, ale, ACHANNEL_SETTING_EXPAND), 0);
  // The dopesheet bit is still off here, so inverting turns it on and leaves the graph bit set.
  // The clear that follows removes the graph bit alone.
  ANIM_channel_setting_set(&dope, ale, ACHANNEL_SETTING_EXPAND, ACHANNEL_SETFLAG_INVERT);
  EXPECT_EQ(agrp->flag, AGRP_EXPANDED_G | AGRP_EXPANDED);
  ANIM_channel_setting_set(&graph, ale, ACHANNEL_SETTING_EXPAND, ACHANNEL_SETFLAG_CLEAR);
  EXPECT_EQ(agrp->flag, AGRP_EXPANDED);

  /* Visible exists in the graph editor only, and its bit means hidden. */
  EXPECT_EQ(ANIM_channel_setting_get(&dope, ale, ACHANNEL_SETTING_VISIBLE), -1);
  EXPECT_EQ(ANIM_channel_setting_get(&graph, ale, ACHANNEL_SETTING_VISIBLE), 1);
  ANIM_channel_setting_set(&graph, ale, ACHANNEL_SETTING_VISIBLE, ACHANNEL_SETFLAG_CLEAR);
  EXPECT_TRUE(agrp->flag & AGRP_NOTVISIBLE);
}

TEST_F(AnimChannels, CurveSettingsAndKindsWithoutDescriptors)
{
  Object *ob = object();
  FCurve *fcu = curve(action_of(&ob->id), nullptr, "location", 0, {{1, 0}});
  AnimFilterContext dope = editor(SPACE_ACTION);
  bAnimListElem *ale = elem(fcu, ANIMCHAN_FCURVE, &ob->id);
  ANIM_channel_setting_set(&dope, ale, ACHANNEL_SETTING_PROTECT, ACHANNEL_SETFLAG_ADD);
  EXPECT_TRUE(fcu->flag & FCURVE_PROTECTED);
  EXPECT_EQ(ANIM_channel_setting_get(&dope, ale, ACHANNEL_SETTING_SOLO), -1);

  /* A sampled curve has no keys to protect. */
  FCurve sampled = {};
  // The zeroed curve has no key array and a count of 0. It lives on the stack and the element
  // merely refers to it.
  bAnimListElem *baked = elem(&sampled, ANIMCHAN_FCURVE);
  EXPECT_EQ(ANIM_channel_setting_get(&dope, baked, ACHANNEL_SETTING_PROTECT), -1);
  ANIM_channel_setting_set(&dope, baked, ACHANNEL_SETTING_PROTECT, ACHANNEL_SETFLAG_ADD);
  EXPECT_EQ(sampled.flag, 0);
  // Reading 0 rather than -1 shows that the curve still has its descriptor and a mute setting;
  // just the protect setting depends on keys.
  EXPECT_EQ(ANIM_channel_setting_get(&dope, baked, ACHANNEL_SETTING_MUTE), 0);

  for (int kind : {-1, 0, 1, 2, 26, 29, 30, 1000}) {
    // A shallow copy lets the kind change without touching the recorded element. It is not in the
    // list of made elements, so nothing frees it.
    bAnimListElem other = *ale;
    other.type = kind;
    EXPECT_EQ(ANIM_channel_typeinfo_get(&other), nullptr) << kind;
    EXPECT_EQ(ANIM_channel_setting_get(&dope, &other, ACHANNEL_SETTING_SELECT), -1) << kind;
    // There is no result to compare: the call has to return quietly when the kind has no
    // descriptor.
    ANIM_channel_setting_set(&dope, &other, ACHANNEL_SETTING_SELECT, ACHANNEL_SETFLAG_INVERT);
  }
  // Every value from the first kind to the last needs a descriptor, so a kind added between them
  // without one fails here.
  for (int kind = ANIMCHAN_SUMMARY; kind <= ANIMCHAN_SHAPEKEY; kind++) {
    EXPECT_NE(ANIM_channel_typeinfo_of_kind(kind), nullptr) << kind;
  }
}

TEST_F(AnimChannels, CurveLabelsNameThePropertyOrQuoteTheUnresolvedPath)
{
  Object *ob = object();
  // The first two characters of an ID name are its type code, so the visible name starts at offset
  // 2.
  std::strcpy(ob->id.name + 2, "Cube");
  bAction *act = action_of(&ob->id);
  FCurve *loc = curve(act, nullptr, "location", 1, {{1, 0}});
  FCurve *missing = curve(act, nullptr, "no_such_thing", 2, {{1, 0}});
  char name[ANIM_CHAN_NAME_SIZE];
  graph_fcurve_label(name, &ob->id, loc);
  EXPECT_STREQ(name, "Y Location (Cube)");
  graph_fcurve_label(name, &ob->id, missing);
  EXPECT_STREQ(name, "\"no_such_thing[2]\"");
  // Without an owner there is nothing to resolve the path against, and the text comes out without
  // the quotes that mark a failed lookup.
  graph_fcurve_label(name, nullptr, missing);
  EXPECT_STREQ(name, "no_such_thing[2]");
  graph_fcurve_label(name, &ob->id, nullptr);
  EXPECT_STREQ(name, "<invalid>");
  EXPECT_EQ(graph_fcurve_label(nullptr, &ob->id, loc), 0);

  /* A path longer than the label is cut, not overrun. */
  std::string longpath(600, 'p');
  FCurve *huge = curve(act, nullptr, longpath.c_str(), 0, {{1, 0}});
  graph_fcurve_label(name, &ob->id, huge);
  // Exactly one less than the buffer size means the text fills it and the terminator takes the
  // last byte.
  EXPECT_EQ(std::strlen(name), size_t(ANIM_CHAN_NAME_SIZE - 1));
}

TEST_F(AnimChannels, RowNamesOfKeyBlocksGroupsAndBlocks)
{
  Key key = {};
  std::strcpy(key.id.name, "KEKey");
  KeyBlock blocks[4] = {};
  // List order matters: an unnamed block is labelled by its position counted from 0, so the fourth
  // block reads "Key 3".
  for (KeyBlock &kb : blocks) {
    QVI_list_push_back(&key.block, &kb);
  }
  std::strcpy(blocks[1].name, "Smile");
  EXPECT_EQ(label(elem(&blocks[3], ANIMCHAN_SHAPEKEY, &key.id)), "Key 3");
  EXPECT_EQ(label(elem(&blocks[1], ANIMCHAN_SHAPEKEY, &key.id)), "Smile");

  Object *ob = object();
  std::strcpy(ob->id.name + 2, "Cube");
  // An object row carries the object's base in the scene as its data, not the object itself.
  EXPECT_EQ(label(elem(QKE_scene_find_base(ob, scene), ANIMCHAN_OBJECT)), "Cube");
  AnimFilterContext dope = editor(SPACE_ACTION);
  EXPECT_EQ(label(elem(&dope, ANIMCHAN_SUMMARY)), "DopeSheet Summary");

  /* The full width of a group name, without a terminator of its own, stays inside the label. */
  bActionGroup agrp = {};
  // With no zero byte in the field, a copy that looked for a terminator would run on into the
  // members after it.
  std::memset(agrp.name, 'g', sizeof(agrp.name));
  EXPECT_EQ(label(elem(&agrp, ANIMCHAN_GROUP)), std::string(sizeof(agrp.name), 'g'));
}

TEST_F(AnimChannels, GroupedCurvesTakeTheGroupColourUnlessTheSpaceSaysNot)
{
  Object *ob = object();
  FCurve *fcu = curve(action_of(&ob->id), "Grp", "location", 0, {{1, 0}});
  fcu->grp->customCol = 3;
  const unsigned char select[4] = {10, 200, 30, 255};
  std::memcpy(fcu->grp->cs.select, select, 4);
  AnimFilterContext dope = editor(SPACE_ACTION);
  bAnimListElem *ale = elem(fcu, ANIMCHAN_FCURVE, &ob->id);
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  // The colours below depend on the indent, so the test stops here if it is not 1.
  ASSERT_EQ(acf->get_indent(&dope, ale), 1);

  float color[3];
  acf->backdrop_color(&dope, ale, color);
  EXPECT_FLOAT_EQ(color[1], 200 / 255.0f) << "indent 1 takes the select colour";

  // This flag makes the row ignore its group's colour. The header shade is then 20 - 20 * 1 = 0,
  // so the plain theme bytes are the expected result.
  saction.flag = 0x80;
  acf->backdrop_color(&dope, ale, color);
  unsigned char header[3];
  UI_theme_color_get_bytes3(THC_HEADER, header);
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(color[i], header[i] / 255.0f) << "header shaded by 20 - 20 * indent";
  }
}

TEST_F(AnimChannels, IndentsAndOffsetsFollowTheOwner)
{
  Object *ob = object();
  FCurve *grouped = curve(action_of(&ob->id), "Grp", "location", 0, {{1, 0}});
  FCurve *loose = curve(action_of(&ob->id), nullptr, "scale", 0, {{1, 0}});
  AnimFilterContext dope = editor(SPACE_ACTION);
  // Under an object a row starts at 14, and a curve inside a group adds 7, giving 21. The drivers
  // row has offset 7 and indent 1.
  struct Case {
    bAnimListElem *ale;
    short indent, offset;
  } cases[] = {
      {elem(grouped, ANIMCHAN_FCURVE, &ob->id), 1, 7 + 14},
      {elem(loose, ANIMCHAN_FCURVE, &ob->id), 0, 14},
      {elem(grouped->grp, ANIMCHAN_GROUP, &ob->id), 0, 14},
      {elem(ob->adt, ANIMCHAN_FILLDRIVERS, &ob->id), 1, 7},
  };
  for (const Case &c : cases) {
    const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(c.ale);
    // Either callback may be null in a descriptor, which counts as 0.
    EXPECT_EQ(acf->get_indent ? acf->get_indent(&dope, c.ale) : 0, c.indent) << acf->name;
    EXPECT_EQ(acf->get_offset ? acf->get_offset(&dope, c.ale) : 0, c.offset) << acf->name;
  }
  // Changing the data type alone takes the ungrouped curve's offset from 14 to 0.
  dope.datatype = ANIMCONTEXT_ACTION;
  EXPECT_EQ(ANIM_channel_typeinfo_get(cases[1].ale)->get_offset(&dope, cases[1].ale), 0)
      << "the action editor's own action has no owner rows";
}

TEST_F(AnimChannels, RightBandCountsTheTogglesAndSliderARowHas)
{
  Object *ob = object();
  FCurve *keyed = curve(action_of(&ob->id), nullptr, "location", 0, {{1, 0}});
  FCurve sampled = {};
  AnimFilterContext dope = editor(SPACE_ACTION);
  ARegion region = {};
  region.v2d.mask = {0, 200, 0, 100};
  dope.region = &region;
  bAnimListElem *with_keys = elem(keyed, ANIMCHAN_FCURVE, &ob->id);
  bAnimListElem *baked = elem(&sampled, ANIMCHAN_FCURVE, &ob->id);
  // Each toggle takes 17 and the slider 80. A keyed curve with sliders needs 2 * 17 + 80 = 114 and
  // a sampled one 17 + 80 = 97; at a width of 8 just the slider's 80 remains.
  struct Case {
    int space_flag;
    int mask_width;
    short keyed, sampled;
  } cases[] = {
      {0, 200, 34, 17},      /* protect and mute; a sampled curve has no protect toggle */
      {0x2, 200, 114, 97},   /* sliders shown */
      {0x2, 8, 80, 80},      /* too narrow for toggles beside the slider */
      {0, 8, 34, 17},        /* without sliders the toggles always count */
  };
  for (const Case &c : cases) {
    saction.flag = c.space_flag;
    // The mask starts at 0, so its right edge is also its width. The context points at this region
    // and sees the change at once.
    region.v2d.mask.xmax = c.mask_width;
    EXPECT_EQ(ANIM_channel_right_band_width(&dope, with_keys), c.keyed) << c.space_flag;
    EXPECT_EQ(ANIM_channel_right_band_width(&dope, baked), c.sampled) << c.space_flag;
  }
}
