/* The NLA side panels: which show for the active channel, and which of the strip's settings are
 * greyed out or locked by the others. */
#include "nla_fixture.h"

#include "UI_interface.h"
#include "UI_layout.h"

#include "style_types.h"

#include <string>
#include <vector>

namespace
{

// Runs the polls and draw callbacks of the registered panels straight against the fixture's
// region, with no window or event loop. A test sets flags on tracks and strips, then either lists
// the panels whose polls pass or draws one panel into a block and looks up its buttons by property
// name. Each draw frees the block before it, so a button pointer holds until the next draw. Panel
// types are registered once per test and live in the test's own region type.
class NlaButtons : public NlaOps
{
protected:
  void SetUp() override
  {
    NlaOps::SetUp();
    nla_panels_register(&art);
  }
  void TearDown() override
  {
    // The block is freed while the context still has its area and region, which the base TearDown
    // clears.
    free_block();
    QVI_list_free_links(&art.paneltypes);
    NlaOps::TearDown();
  }
  void free_block()
  {
    if (block) {
      // This frees the region's whole block list, so the pointer is reset and a second call does
      // nothing.
      uiBlocksFree(C, &region.uiblocks);
      block = nullptr;
    }
  }
  /* Labels of the panels whose polls pass, in order. */
  std::vector<std::string> shown()
  {
    std::vector<std::string> out;
    for (auto *pt = static_cast<PanelType *>(art.paneltypes.first); pt; pt = pt->next) {
      // A panel type without a poll counts as shown.
      if (!pt->poll || pt->poll(C, pt)) {
        out.push_back(pt->label);
      }
    }
    return out;
  }
  void draw(const char *idname)
  {
    free_block();
    PanelType *pt = nullptr;
    for (auto *t = static_cast<PanelType *>(art.paneltypes.first); t; t = t->next) {
      pt = std::string(t->idname) == idname ? t : pt;
    }
    ASSERT_NE(pt, nullptr) << idname;
    block = uiBlockCreate(C, &region, idname, EMBOSS_NORMAL);
    // The panel lives on the stack and serves this one draw call; the buttons stay in the block.
    Panel panel = {};
    panel.type = pt;
    panel.layout = uiLayoutRootBegin(block, 1, 1, 0, 0, 200, 20, &style);
    pt->draw(C, &panel);
    int x = 0, y = 0;
    uiBlockPlaceLayouts(block, &x, &y);
  }
  uiBut *button_of(const char *property) const
  {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      // Buttons not tied to a property, such as operator buttons, are passed over; the first match
      // wins.
      if (but->prop_ref && std::string(RNA_property_identifier_get(but->prop_ref)) == property) {
        return but;
      }
    }
    return nullptr;
  }
  /* The active strip of a new active track. */
  NlaStrip *active_strip(int type)
  {
    NlaTrack *nlt = track(NLATRACK_ACTIVE | NLATRACK_SELECTED);
    NlaStrip *s = strip(nlt, 0, 10, NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE);
    // The strip is built from an action first and its type overwritten afterwards, so a transition
    // made here was given an action too.
    s->type = short(type);
    return s;
  }
  ARegionType art = {};
  uiStyle style = {};
  uiBlock *block = nullptr;
};

} // namespace

TEST_F(NlaButtons, AnActiveSceneRowWithoutAnActiveTrackShowsOnlyTheAnimationData)
{
  // The fixture's empty has animation data but no tracks, and that alone lets no panel through.
  EXPECT_TRUE(shown().empty()) << testing::PrintToString(shown());
  AnimData *sadt = QKE_animdata_ensure(&scene->id);
  NlaTrack *nlt = QKE_nlatrack_create(sadt, nullptr);
  // A new track comes with flags of its own; clearing them leaves the scene without an active
  // track.
  nlt->flag = 0;
  strip(nlt, 0, 10, 0);
  sadt->flag |= ADT_UI_ACTIVE;
  EXPECT_EQ(shown(), (std::vector<std::string>{"Animation Data"}));
  draw("NLA_PT_animdata");
  EXPECT_NE(button_of("action_influence"), nullptr);
  nlt->flag = NLATRACK_ACTIVE;
  EXPECT_EQ(shown(), (std::vector<std::string>{"Animation Data", "Active Track"}))
      << "an active track without an active strip";
}

TEST_F(NlaButtons, ATransitionHasNoActionClipPanel)
{
  active_strip(NLASTRIP_TYPE_TRANSITION);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Animation Data", "Active Track", "Active Strip",
                                               "Evaluation", "Modifiers"}));
  // The base pair swaps in fresh scene data, so the transition's track is gone, while the panel
  // types stay registered.
  NlaOps::TearDown();
  NlaOps::SetUp();
  active_strip(NLASTRIP_TYPE_CLIP);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Animation Data", "Active Track", "Active Strip",
                                               "Action Clip", "Evaluation", "Modifiers"}));
}

TEST_F(NlaButtons, AutoBlendingGreysTheBlendsAndStripTimeNeedsAnimatedTime)
{
  NlaStrip *s = active_strip(NLASTRIP_TYPE_CLIP);
  s->flag |= NLASTRIP_FLAG_AUTO_BLENDS;
  draw("NLA_PT_properties");
  for (const char *prop : {"blend_in", "blend_out"}) {
    uiBut *but = button_of(prop);
    ASSERT_NE(but, nullptr) << prop;
    EXPECT_TRUE(but->flag & BUT_INACTIVE) << prop;
    EXPECT_FALSE(but->flag & BUT_DISABLED) << prop << ": greyed, still editable";
  }
  s->flag &= ~NLASTRIP_FLAG_AUTO_BLENDS;
  // The grey state is worked out during drawing, so a flag change shows after a redraw.
  draw("NLA_PT_properties");
  EXPECT_FALSE(button_of("blend_in")->flag & BUT_INACTIVE);

  draw("NLA_PT_evaluation");
  ASSERT_NE(button_of("strip_time"), nullptr);
  EXPECT_TRUE(button_of("strip_time")->flag & BUT_DISABLED) << "animated_time off";
  s->flag |= NLASTRIP_FLAG_USR_TIME;
  draw("NLA_PT_evaluation");
  EXPECT_FALSE(button_of("strip_time")->flag & BUT_DISABLED);

  draw("NLA_PT_actionclip");
  // The animated time flag is still set from the step above.
  EXPECT_TRUE(button_of("scale")->flag & BUT_INACTIVE) << "animated time greys scale";
}

TEST_F(NlaButtons, ModifiersPanelOffersAddCopyPasteAndEachModifier)
{
  NlaStrip *s = active_strip(NLASTRIP_TYPE_CLIP);
  QKE_fmodifier_append(&s->modifiers, FMODIFIER_TYPE_NOISE);
  draw("NLA_PT_modifiers");
  std::vector<std::string> ops;
  uiBut *add = nullptr;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->op_type) {
      ops.push_back(but->op_type->idname);
      add = add ? add : but;
    }
  }
  // The list must match exactly, so an operator button among the modifier's own buttons would fail
  // here.
  EXPECT_EQ(ops, (std::vector<std::string>{"NLA_OT_fmodifier_add", "NLA_OT_fmodifier_copy",
                                           "NLA_OT_fmodifier_paste"}));
  ASSERT_NE(add, nullptr);
  EXPECT_STREQ(add->label, "Add Modifier");
  EXPECT_GT(QVI_list_count(&block->buttons), 3) << "the noise modifier's own buttons";
}
