/* Channel editing on a dopesheet or graph-editor context: clicks, settings flushed through the
 * row hierarchy, visibility and deletion. */
#include "ED_anim_channels.h"
#include "anim_fixture.h"

#include "fcurve_types.h"
#include "pose_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "WM_operator_api.h"
#include "WM_keymap_api.h"
#include "WM_types.h"
#include "RNA_access.h"

#include <string>

#include <gtest/gtest.h>

// Runs the channel-editing functions on a small action: two location curves in one group and a
// scale curve outside it. Each test sets selection or state flags by hand, calls an editing
// function and reads the flags back, so the ungrouped curve shows whether an edit reached too far.
// The context starts as a dopesheet and can be switched to the graph editor. Rows are looked up by
// their data, since their numbers depend on what is listed.
class AnimChannelEdit : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    ob = object();
    act = action_of(&ob->id);
    a = curve(act, "Grp", "location", 0, {{1, 0}});
    b = curve(act, "Grp", "location", 1, {{1, 0}});
    c = curve(act, nullptr, "scale", 0, {{1, 0}});
    // The group is not made here directly; it is picked up from the first curve that was created
    // with its name.
    grp = a->grp;
    grp->flag = AGRP_EXPANDED | AGRP_EXPANDED_G;
    ads.source = &scene->id;
    ac.scene = scene;
    ac.data = &ads;
    in(SPACE_ACTION);
  }
  void TearDown() override
  {
    // Released before the base fixture is torn down.
    ANIM_channel_typeinfo_free();
    AnimFixture::TearDown();
  }
  void in(int spacetype)
  {
    ac.spacetype = short(spacetype);
    // The data type has to follow the space type, so tests switch editors through this helper
    // instead of setting one of the two.
    ac.datatype = spacetype == SPACE_IPO ? ANIMCONTEXT_FCURVES : ANIMCONTEXT_DOPESHEET;
  }
  /* The row of data in the visible channel list. */
  int row_of(void *data)
  {
    // Filtered anew on each call, because expanding, hiding or deleting changes which rows exist.
    auto rows = filter(&ac, ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS, ac.data, ac.datatype);
    for (size_t i = 0; i < rows.size(); i++) {
      if (rows[i]->data == data) {
        return int(i);
      }
    }
    // Data that is not listed, such as a curve in a collapsed group, has no row.
    return -1;
  }
  Object *ob = nullptr;
  bAction *act = nullptr;
  FCurve *a = nullptr, *b = nullptr, *c = nullptr;
  bActionGroup *grp = nullptr;
  bDopeSheet ads = {};
  AnimFilterContext ac = {};
};

TEST_F(AnimChannelEdit, ChildrenOnlyClicksReachGroupsAlone)
{
  // Selected beforehand so that both outcomes can be seen: the click on a curve row leaves it
  // alone, and the click on the group row deselects it.
  c->flag |= FCURVE_SELECTED;
  EXPECT_EQ(mouse_anim_channels(&ac, row_of(a), -1), 0);
  EXPECT_EQ(a->flag & FCURVE_SELECTED, 0);
  EXPECT_TRUE(c->flag & FCURVE_SELECTED) << "a curve row ignores the click";

  EXPECT_EQ(mouse_anim_channels(&ac, row_of(grp), -1), 0x490000);
  EXPECT_TRUE(grp->flag & AGRP_SELECTED);
  EXPECT_TRUE(grp->flag & AGRP_ACTIVE);
  EXPECT_TRUE(a->flag & FCURVE_SELECTED);
  EXPECT_TRUE(b->flag & FCURVE_SELECTED);
  EXPECT_EQ(c->flag & FCURVE_SELECTED, 0) << "everything else is deselected";
}

TEST_F(AnimChannelEdit, ClicksReplaceOrExtendTheSelection)
{
  mouse_anim_channels(&ac, row_of(a), 1);
  EXPECT_EQ(a->flag & (FCURVE_SELECTED | FCURVE_ACTIVE), FCURVE_SELECTED | FCURVE_ACTIVE);
  // This mode extends: the first curve stays selected while the active mark moves to the clicked
  // one. The same click again takes the clicked curve out of the selection.
  mouse_anim_channels(&ac, row_of(c), 8);
  EXPECT_TRUE(a->flag & FCURVE_SELECTED);
  EXPECT_EQ(c->flag & (FCURVE_SELECTED | FCURVE_ACTIVE), FCURVE_SELECTED | FCURVE_ACTIVE);
  EXPECT_EQ(a->flag & FCURVE_ACTIVE, 0) << "one active curve";
  mouse_anim_channels(&ac, row_of(c), 8);
  EXPECT_EQ(c->flag & FCURVE_SELECTED, 0);
  // A row number past the list is accepted and reports no change.
  EXPECT_EQ(mouse_anim_channels(&ac, 1000, 1), 0);

  /* The row under the mouse: rows are 18 high below an 8-pixel margin. */
  EXPECT_EQ(anim_channel_row_at(-8.0f), 0);
  // The distance below the margin is divided by the row height and rounded down: 25.4 - 8 = 17.4
  // is still row 0, while 26 - 8 = 18 is exactly one row and gives row 1.
  EXPECT_EQ(anim_channel_row_at(-25.4f), 0);
  EXPECT_EQ(anim_channel_row_at(-26.0f), 1);
}

TEST_F(AnimChannelEdit, ProtectionFlushesUpOnlyWhenTurnedOff)
{
  grp->flag |= AGRP_PROTECTED;
  // Only this curve is selected, so any change to the group must have come from flushing.
  a->flag |= FCURVE_PROTECTED | FCURVE_SELECTED;
  animchannels_setting_apply(&ac, ACHANNEL_SETTING_PROTECT, ACHANNEL_SETFLAG_CLEAR, true, true);
  EXPECT_EQ(a->flag & FCURVE_PROTECTED, 0);
  EXPECT_EQ(grp->flag & AGRP_PROTECTED, 0) << "unprotecting a child unprotects its group";

  animchannels_setting_apply(&ac, ACHANNEL_SETTING_PROTECT, ACHANNEL_SETFLAG_ADD, true, true);
  EXPECT_TRUE(a->flag & FCURVE_PROTECTED);
  EXPECT_EQ(grp->flag & AGRP_PROTECTED, 0);
  EXPECT_EQ(b->flag & FCURVE_PROTECTED, 0) << "siblings stay";

  /* A collapsed group passes its value down to all its curves. */
  a->flag &= ~FCURVE_SELECTED;
  // The group is now the only selected channel, so muted curves must have got the flag from it.
  // The ungrouped curve has to stay unmuted.
  grp->flag = (grp->flag | AGRP_SELECTED) & ~AGRP_EXPANDED;
  animchannels_setting_apply(&ac, ACHANNEL_SETTING_MUTE, ACHANNEL_SETFLAG_ADD, true, true);
  EXPECT_TRUE(a->flag & FCURVE_MUTED);
  EXPECT_TRUE(b->flag & FCURVE_MUTED);
  EXPECT_EQ(c->flag & FCURVE_MUTED, 0);
}

TEST_F(AnimChannelEdit, ToggleWithOneMutedChannelUnmutesAll)
{
  a->flag |= FCURVE_SELECTED | FCURVE_MUTED;
  b->flag |= FCURVE_SELECTED;
  c->flag |= FCURVE_SELECTED;
  // One muted channel among three decides the direction, so the toggle clears all. The second call
  // finds none muted and sets all.
  animchannels_setting_apply(&ac, ACHANNEL_SETTING_MUTE, ACHANNEL_SETFLAG_TOGGLE, true, true);
  for (FCurve *fcu : {a, b, c}) {
    EXPECT_EQ(fcu->flag & FCURVE_MUTED, 0);
  }
  animchannels_setting_apply(&ac, ACHANNEL_SETTING_MUTE, ACHANNEL_SETFLAG_TOGGLE, true, true);
  for (FCurve *fcu : {a, b, c}) {
    EXPECT_TRUE(fcu->flag & FCURVE_MUTED);
  }
}

TEST_F(AnimChannelEdit, ShowingAHiddenCurveShowsItsGroupAndObject)
{
  in(SPACE_IPO);
  grp->flag |= AGRP_NOTVISIBLE;
  ob->adt->flag |= ADT_CURVES_NOT_VISIBLE;
  // A plain assignment, so the visible flag is dropped along with everything else but the
  // selection.
  a->flag = FCURVE_SELECTED; /* hidden */
  // The group and the animation data were hidden above; showing the curve must clear both, or it
  // would stay hidden by its parents.
  animchannels_visibility_toggle(&ac);
  EXPECT_TRUE(a->flag & FCURVE_VISIBLE);
  EXPECT_EQ(grp->flag & AGRP_NOTVISIBLE, 0);
  EXPECT_EQ(ob->adt->flag & ADT_CURVES_NOT_VISIBLE, 0);

  /* Only the selected stay visible. */
  b->flag |= FCURVE_VISIBLE;
  c->flag |= FCURVE_VISIBLE;
  animchannels_visibility_set(&ac);
  EXPECT_TRUE(a->flag & FCURVE_VISIBLE);
  EXPECT_EQ(b->flag & FCURVE_VISIBLE, 0);
  EXPECT_EQ(c->flag & FCURVE_VISIBLE, 0);
}

TEST_F(AnimChannelEdit, DeletingAGroupTakesAllItsCurves)
{
  // The second location curve is never selected, so its removal shows that the group takes all its
  // curves along. Only the ungrouped one is left.
  grp->flag |= AGRP_SELECTED;
  a->flag |= FCURVE_SELECTED; /* an open group is listed through a selected curve */
  ASSERT_TRUE(animchannels_delete(&ac));
  EXPECT_EQ(act->groups.first, nullptr);
  ASSERT_EQ(QVI_list_count(&act->curves), 1);
  EXPECT_EQ(act->curves.first, c);

  c->flag |= FCURVE_SELECTED;
  // Deletion is refused for this data type even with a curve selected; switching back afterwards
  // lets the same selection be deleted.
  ac.datatype = ANIMCONTEXT_SHAPEKEY;
  EXPECT_FALSE(animchannels_delete(&ac));
  in(SPACE_ACTION);
  ASSERT_TRUE(animchannels_delete(&ac));
  EXPECT_EQ(act->curves.first, nullptr);
}

TEST_F(AnimChannelEdit, SelectAllTogglesOrInverts)
{
  a->flag |= FCURVE_SELECTED;
  // With the test argument true, adding turns into clearing as soon as something is selected. The
  // repeated call then finds nothing selected and selects everything.
  ANIM_channels_deselect_all(&ac, ac.data, ac.datatype, true, ACHANNEL_SETFLAG_ADD);
  EXPECT_EQ((a->flag | b->flag | c->flag | grp->flag) & 0x3, 0) << "something selected: clear";
  ANIM_channels_deselect_all(&ac, ac.data, ac.datatype, true, ACHANNEL_SETFLAG_ADD);
  // The flags are combined with a bitwise and, so the check holds only if all three curves are
  // selected.
  EXPECT_TRUE(a->flag & b->flag & c->flag & FCURVE_SELECTED);
  EXPECT_TRUE(grp->flag & AGRP_SELECTED);
  // One curve is deselected first, so the inversion can be seen in both directions.
  b->flag &= ~FCURVE_SELECTED;
  ANIM_channels_deselect_all(&ac, ac.data, ac.datatype, false, ACHANNEL_SETFLAG_INVERT);
  EXPECT_EQ(a->flag & FCURVE_SELECTED, 0);
  EXPECT_TRUE(b->flag & FCURVE_SELECTED);

  /* Border: the rows overlapping the span. */
  ANIM_channels_deselect_all(&ac, ac.data, ac.datatype, false, ACHANNEL_SETFLAG_CLEAR);
  const int row = row_of(a);
  // For a row number of 2 the top is -16 - 36 = -52, and the span passed below runs from -62 to
  // -57. It is 5 high against a row height of 18, so it can pick out one row.
  const float top = -16.0f - 18.0f * float(row);
  animchannels_border_apply(&ac, top - 10.0f, top - 5.0f, true);
  EXPECT_TRUE(a->flag & FCURVE_SELECTED);
  EXPECT_EQ(b->flag & FCURVE_SELECTED, 0);
}

TEST_F(AnimChannelEdit, OperatorsAndKeymapAreRegistered)
{
  // Registration comes first, since the silent lookup gives null for an unknown name. The names
  // are a sample and not the full set.
  ED_anim_channels_operatortypes();
  for (const char *idname :
       {"ANIM_OT_channels_setting_invert", "ANIM_OT_channels_setting_toggle",
        "ANIM_OT_channels_click", "ANIM_OT_channels_visibility_set"}) {
    EXPECT_NE(WM_operatortype_lookup_silent(idname), nullptr) << idname;
  }
  EXPECT_STREQ(WM_operatortype_lookup_silent("ANIM_OT_channels_setting_toggle")->ui_name,
               "Toggle Channel Setting");
}

TEST_F(AnimChannelEdit, ChannelKeymapBindsClicksWithTheirModes)
{
  ED_anim_channels_operatortypes(); /* the items' properties come from the types */
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_anim_channels_keymap_define(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Animation Channels", 0, 0);
  // An exact count, so adding or removing a keymap item means changing this number too.
  EXPECT_EQ(QVI_list_count(&km->items), 20);
  int children = 0, invert = 0, local_expand = 0;
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    // Copied into a string so that the comparisons below look at the text and not at the pointer.
    const std::string id = kmi->idname;
    // Each condition adds 0 or 1 per item, so the totals checked after the loop also catch a
    // binding that is defined twice.
    children += id == "ANIM_OT_channels_click" && kmi->ctrl && kmi->shift &&
                RNA_boolean_get(kmi->ptr, "children_only");
    invert += id == "ANIM_OT_channels_select_all_toggle" && kmi->ctrl &&
              RNA_boolean_get(kmi->ptr, "invert");
    local_expand += id == "ANIM_OT_channels_expand" && kmi->ctrl && !RNA_boolean_get(kmi->ptr, "all");
  }
  EXPECT_EQ(children, 1);
  EXPECT_EQ(invert, 1);
  EXPECT_EQ(local_expand, 1);
  // The configuration was created in the fixture's window manager and is removed from it again
  // before teardown.
  WM_keyconfig_delete(&wm, keyconf);
}

