/* The polls and key deselection the graph editor's operators share: which modifier stacks hide
 * a curve's keys, the active curve lookup and what deselecting all does to curve flags. */
#include "graph_fixture.h"

#include "ED_keyframes_edit.h"

#include <vector>

namespace
{

// One row per modifier stack: the test builds the stack from modifiers and then checks the result
// against overridden.
struct StackCase {
  // Printed when a check fails, because the cases share one loop body and the line number alone
  // would not tell them apart.
  const char *what;
  std::vector<std::pair<int, short>> modifiers; /* type, flag */
  int active;                                   /* index of the active one, -1 none */
  // Expected result of graph_fcurve_keys_overridden. Both key polls must give the opposite, so 1
  // here means they refuse.
  int overridden;
};

// The table pins two rules. With a single modifier, its own type and flags decide even when it is
// not active, as the Envelope row shows. With several, the active one decides: a plain Generator
// at index 0 gives 1 on its own, but 0 once the Stepped at index 1 is active. Several with none
// active count as overridden.
TEST_F(GraphOps, ModifierStacksDecideWhetherKeysAreOffered)
{
  const StackCase cases[] = {
      {"no modifiers", {}, -1, 0},
      {"a lone muted Generator", {{FMODIFIER_TYPE_GENERATOR, FMODIFIER_FLAG_MUTED}}, -1, 0},
      {"a lone disabled Generator", {{FMODIFIER_TYPE_GENERATOR, FMODIFIER_FLAG_DISABLED}}, -1, 0},
      {"a lone active Noise", {{FMODIFIER_TYPE_NOISE, FMODIFIER_FLAG_ACTIVE}}, 0, 0},
      {"a lone Generator", {{FMODIFIER_TYPE_GENERATOR, FMODIFIER_FLAG_ACTIVE}}, 0, 1},
      {"a lone Envelope, not active", {{FMODIFIER_TYPE_ENVELOPE, 0}}, -1, 1},
      {"two, none active", {{FMODIFIER_TYPE_CYCLES, 0}, {FMODIFIER_TYPE_NOISE, 0}}, -1, 1},
      {"two, active Stepped", {{FMODIFIER_TYPE_GENERATOR, 0}, {FMODIFIER_TYPE_STEPPED, 0}}, 1, 0},
      {"two, active muted Generator",
       {{FMODIFIER_TYPE_CYCLES, 0}, {FMODIFIER_TYPE_GENERATOR, FMODIFIER_FLAG_MUTED}}, 1, 0},
      {"two, active Limits", {{FMODIFIER_TYPE_CYCLES, 0}, {FMODIFIER_TYPE_LIMITS, 0}}, 1, 1},
  };
  for (const StackCase &c : cases) {
    FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {10, 1}});
    // Stays null for the rows with index -1, so the function is also tried without an active
    // modifier: the empty stack expects 0 and two inactive ones expect 1.
    FModifier *active = nullptr;
    for (size_t i = 0; i < c.modifiers.size(); i++) {
      FModifier *fcm = QKE_fmodifier_append(&fcu->modifiers, c.modifiers[i].first);
      ASSERT_NE(fcm, nullptr) << c.what;
      // Assigned before the activation below, since a plain assignment after it would wipe any
      // flag that call had set. The later |= puts the row's own bits back on top.
      fcm->flag = c.modifiers[i].second;
      if (int(i) == c.active) {
        QKE_fmodifier_set_active(&fcu->modifiers, fcm);
        fcm->flag |= c.modifiers[i].second;
        active = fcm;
      }
    }
    EXPECT_EQ(graph_fcurve_keys_overridden(fcu, active), c.overridden) << c.what;
    EXPECT_EQ(graph_editable_keys_poll(C), c.overridden == 0) << c.what;
    EXPECT_EQ(graph_visible_keys_poll(C), c.overridden == 0) << c.what;
    // Takes the curve out again, so the polls of the next row judge that row's curve and no
    // leftover.
    ANIM_fcurve_remove_from_animdata(nullptr, ob->adt, fcu);
  }
}

TEST_F(GraphOps, PollsNeedAGraphEditorAndTheirKindOfCurve)
{
  EXPECT_FALSE(graph_visible_keys_poll(C)) << "no curves";
  // Visible but neither active nor selected, so the visible-keys poll passes while the two
  // stricter polls still fail.
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  EXPECT_TRUE(graph_visible_keys_poll(C));
  EXPECT_FALSE(graph_active_fcurve_poll(C));
  EXPECT_FALSE(graph_selected_fcurve_poll(C));
  fcu->flag |= FCURVE_ACTIVE | FCURVE_SELECTED;
  EXPECT_TRUE(graph_active_fcurve_poll(C));
  EXPECT_TRUE(graph_selected_fcurve_poll(C));

  AnimFilterContext ac = context();
  // The element comes back alone, with no next, and belongs to the caller, hence the free below.
  bAnimListElem *ale = graph_active_channel_get(&ac);
  ASSERT_NE(ale, nullptr);
  EXPECT_EQ(ale->data, fcu);
  EXPECT_EQ(ale->next, nullptr);
  MEM_free_block(ale);

  // The curve still meets the conditions at this point, so the area type is the one thing that can
  // make the polls fail.
  area.spacetype = SPACE_ACTION;
  EXPECT_FALSE(graph_visible_keys_poll(C)) << "not a graph editor";
  EXPECT_FALSE(graph_active_fcurve_poll(C));
  area.spacetype = SPACE_IPO;
}

TEST_F(GraphOps, DeselectingAllKeysClearsCurveFlagsUnlessOnlySelectedCurvesShowKeys)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{1, 0}, {10, 1}},
                    FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_ACTIVE);
  FCurve *b = curve(act, nullptr, "location", 1, {{1, 0}}, FCURVE_VISIBLE);
  select_all(a, true);
  select_all(b, false);

  sipo.flag = SIPO_SELCUVERTSONLY;
  AnimFilterContext ac = context();
  // One selected key among the curves is enough to turn the add into a subtract, so a's keys are
  // cleared. With SIPO_SELCUVERTSONLY set the curves keep their selection flags.
  graph_keys_deselect(&ac, true, KEYFRAME_SELECT_ADD);
  EXPECT_EQ(a->bezt[0].f2 & BEZT_SELECT, 0) << "a selected key turns add into subtract";
  EXPECT_EQ(a->bezt[1].f1 & BEZT_SELECT, 0);
  EXPECT_TRUE(a->flag & FCURVE_SELECTED) << "curve selection left alone";
  EXPECT_FALSE(b->flag & FCURVE_SELECTED);
  EXPECT_FALSE(a->flag & FCURVE_ACTIVE) << "the active flag still goes";

  sipo.flag = 0;
  // The call above cleared the active flag, so it is set again to show that this path drops it
  // too.
  a->flag |= FCURVE_ACTIVE;
  ac = context();
  graph_keys_deselect(&ac, true, KEYFRAME_SELECT_ADD);
  EXPECT_TRUE(a->bezt[0].f2 & BEZT_SELECT) << "nothing selected: select all";
  EXPECT_TRUE(b->bezt[0].f2 & BEZT_SELECT);
  EXPECT_TRUE(a->flag & FCURVE_SELECTED);
  EXPECT_TRUE(b->flag & FCURVE_SELECTED);
  EXPECT_FALSE(a->flag & FCURVE_ACTIVE);

  // The same call a second time: every key is selected now, so it deselects, and without the
  // option the curve flags follow the keys.
  graph_keys_deselect(&ac, true, KEYFRAME_SELECT_ADD);
  EXPECT_FALSE(a->bezt[1].f2 & BEZT_SELECT);
  EXPECT_FALSE(a->flag & FCURVE_SELECTED);
  EXPECT_FALSE(b->flag & FCURVE_SELECTED);
}

} // namespace
