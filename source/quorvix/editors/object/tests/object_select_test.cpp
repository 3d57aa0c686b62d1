/* Object-mode selection over the scene's bases: selectability, layers, relations, groups, names,
 * random selection and the side-name flip. */

#include "object_relations_fixture.h"

#include "QKE_group.h"
#include "QKE_id.h"
#include "QVI_rand.h"

#include "group_types.h"

#include <algorithm>

namespace
{

using ObjectSelect = ObjectRelationsFixture;
using Names = std::vector<std::string>;

// The letter case of the side word is kept. A single letter needs a separator beside it, so "Leg"
// stays, and a whole word counts only at the start or end, so "upperleftarm" stays.
TEST(ObjectSideNameFlip, MirrorsTheSideWord)
{
  const std::pair<const char *, const char *> cases[] = {{"Arm.L.001", "Arm.R.001"},
                                                         {"L.sword", "R.sword"},
                                                         {"leftHand", "rightHand"},
                                                         {"HandRIGHT", "HandLEFT"},
                                                         {"Leg", "Leg"},
                                                         {"Fb", "Fb"},
                                                         {"hand_r", "hand_l"},
                                                         {"RightFoot", "LeftFoot"},
                                                         {"Arm.X", "Arm.X"},
                                                         {"upperleftarm", "upperleftarm"}};
  for (const auto &[from, to] : cases) {
    // The flip works in place, so the literal is copied to a writable buffer with room to grow:
    // "leftHand" becomes one character longer as "rightHand".
    char name[32];
    std::strcpy(name, from);
    object_side_name_flip(name);
    EXPECT_STREQ(name, to) << from;
  }
}

// Both objects share one mesh and only B is restricted, so B would match every operator tried here
// if the restriction were ignored.
TEST_F(ObjectSelect, NotSelectableIsSkippedButBySelectLinked)
{
  Object *a = add(OB_MESH, "A");
  Object *b = add(OB_MESH, "B");
  // The user counts are moved by hand before the pointer is replaced, because the second call
  // needs B's old mesh.
  QKE_id_user_increment(static_cast<ID *>(a->data));
  QKE_id_user_decrement(static_cast<ID *>(b->data));
  b->data = a->data;
  b->restrictflag |= OB_RESTRICT_SELECT;
  make_active(a);
  struct Case {
    const char *idname, *prop;
    int value;
  };
  // A null property marks the random operator, which is given a percentage instead of an enum
  // value.
  const Case cases[] = {{"OBJECT_OT_select_all", "action", 1},
                        {"OBJECT_OT_select_by_type", "type", OB_MESH},
                        {"OBJECT_OT_select_grouped", "type", 5 /* TYPE */},
                        {"OBJECT_OT_select_random", nullptr, 0}};
  for (const Case &c : cases) {
    select_only({});
    wmOperator *o = op(c.idname);
    if (c.prop) {
      RNA_enum_set(o->ptr, c.prop, c.value);
    } else {
      // At 100 percent chance plays no part, so B can be left out only by its restriction.
      RNA_float_set(o->ptr, "percent", 100.0f);
    }
    exec(o);
    EXPECT_FALSE(selected(b)) << c.idname;
    // Grouped selection is exempt from the check on A, so for that operator the loop proves only
    // that B stays out.
    EXPECT_TRUE(selected(a) || std::strcmp(c.idname, "OBJECT_OT_select_grouped") == 0) << c.idname;
  }
  // Linked selection starts from the active A and finds B through the shared mesh; here the
  // restriction is expected not to hold B back.
  select_only({});
  wmOperator *linked = op("OBJECT_OT_select_linked");
  RNA_enum_set(linked->ptr, "type", 2 /* OBDATA */);
  EXPECT_EQ(exec(linked), OPERATOR_FINISHED);
  EXPECT_TRUE(selected(b));
  EXPECT_TRUE(b->flag & BA_SELECT) << "mirrored into the object";
}

// The property counts layers from 1, so layer 3 is bit 2. "ThreeFive" has bits 2 and 4 (0b10100):
// it is on layer 3, but not on that layer alone, and so stays out.
TEST_F(ObjectSelect, ByLayerTakesBasesOnThatLayerAlone)
{
  // Switches on the lowest 20 layer bits, so all three bases are visible and only the operator's
  // own layer test can leave one out.
  scene->lay = 0xFFFFF;
  add(OB_MESH, "Three", false, 1 << 2);
  add(OB_MESH, "ThreeFive", false, (1 << 2) | (1 << 4));
  add(OB_MESH, "Five", false, 1 << 4);
  wmOperator *o = op("OBJECT_OT_select_by_layer");
  RNA_int_set(o->ptr, "layer", 3);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(selected_names(), Names{"Three"});
  EXPECT_TRUE(sent(NOTIFY_SCENE | NDATA_OBJECT_SELECT));
}

// The tree is Root, Child, Grandchild, with Loose outside it.
TEST_F(ObjectSelect, GroupedSiblingsAndChildren)
{
  Object *root = add(OB_EMPTY, "Root");
  Object *loose = add(OB_MESH, "Loose");
  Object *child = add(OB_MESH, "Child");
  Object *grandchild = add(OB_MESH, "Grandchild");
  child->parent = root;
  grandchild->parent = child;
  (void)loose;
  struct Case {
    Object *active;
    int type;
    Names expect;
  };
  // Siblings are objects with the same parent, and having no parent counts as the same: Loose
  // therefore brings in Root, and itself. The two child modes leave the active object out and
  // differ only in whether Grandchild is reached.
  const Case cases[] = {{loose, 4 /* SIBLINGS */, {"Loose", "Root"}},
                        {root, 1 /* CHILDREN_RECURSIVE */, {"Child", "Grandchild"}},
                        {root, 2 /* CHILDREN */, {"Child"}}};
  for (const Case &c : cases) {
    // Starting from nothing selected, the names found afterwards come from this operator alone.
    select_only({});
    make_active(c.active);
    wmOperator *o = op("OBJECT_OT_select_grouped");
    RNA_enum_set(o->ptr, "type", c.type);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_EQ(selected_names(), c.expect) << c.type;
  }
}

// Without extend the old selection is dropped first, and that change alone makes the result
// finished although A has no children. With extend nothing is deselected and nothing is found, so
// the operator cancels.
TEST_F(ObjectSelect, NothingMatchingStillFinishesAfterDeselecting)
{
  Object *a = add(OB_MESH, "A", true);
  wmOperator *o = op("OBJECT_OT_select_grouped");
  RNA_enum_set(o->ptr, "type", 2 /* CHILDREN */);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_FALSE(selected(a));
  wmOperator *extend = op("OBJECT_OT_select_grouped");
  RNA_enum_set(extend->ptr, "type", 2);
  RNA_boolean_set(extend->ptr, "extend", 1);
  EXPECT_EQ(exec(extend), OPERATOR_CANCELLED);
}

// A is in one group at first, so its members A and B are selected at once, and C, in no group yet,
// is not.
TEST_F(ObjectSelect, GroupsOfTheActiveObject)
{
  Object *a = add(OB_MESH, "A");
  Object *b = add(OB_MESH, "B");
  Object *c = add(OB_MESH, "C");
  Group *one = QKE_group_add("One");
  QKE_group_add_object(one, a, scene, base_of(a));
  QKE_group_add_object(one, b, scene, base_of(b));
  make_active(a);
  wmOperator *o = op("OBJECT_OT_select_grouped");
  RNA_enum_set(o->ptr, "type", 7 /* GROUP */);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(selected_names(), (Names{"A", "B"}));

  /* In two groups the choice is the user's: the popup names them and nothing changes yet. */
  Group *two = QKE_group_add("Two");
  QKE_group_add_object(two, a, scene, base_of(a));
  QKE_group_add_object(two, c, scene, base_of(c));
  select_only({});
  wmOperator *both = op("OBJECT_OT_select_grouped");
  RNA_enum_set(both->ptr, "type", 7);
  RNA_boolean_set(both->ptr, "extend", 1);
  // Cancelled here means that the choice went to the popup, not that something failed.
  EXPECT_EQ(exec(both), OPERATOR_CANCELLED);
  EXPECT_TRUE(selected_names().empty());
  // The title comes first, then the groups in the order they were made. Reading the labels also
  // closes the menu, so it is gone before the next operator runs.
  EXPECT_EQ(take_popup_labels(), (Names{"Select Group", "One", "Two"}));
  wmOperator *same = op("OBJECT_OT_select_same_group");
  // The group is looked up by its full ID name, type code included: "GRTwo" matches, plain "Two"
  // does not.
  RNA_string_set(same->ptr, "group", "GRTwo");
  EXPECT_EQ(exec(same), OPERATOR_FINISHED);
  EXPECT_EQ(selected_names(), (Names{"A", "C"}));
  wmOperator *unknown = op("OBJECT_OT_select_same_group");
  RNA_string_set(unknown->ptr, "group", "Two");
  EXPECT_EQ(exec(unknown), OPERATOR_PASS_THROUGH) << "the code is part of the name";
}

// Only 0 and 100 percent are tried, since their results do not depend on the random sequence: none
// of the eight objects, then all eight.
TEST_F(ObjectSelect, RandomAtTheEnds)
{
  for (int i = 0; i < 8; i++) {
    add(OB_MESH, "M");
  }
  QVI_rand_global_seed(3);
  wmOperator *none = op("OBJECT_OT_select_random");
  RNA_float_set(none->ptr, "percent", 0.0f);
  exec(none);
  EXPECT_TRUE(selected_names().empty());
  wmOperator *all = op("OBJECT_OT_select_random");
  RNA_float_set(all->ptr, "percent", 100.0f);
  exec(all);
  EXPECT_EQ(selected_names().size(), 8u);
}

TEST_F(ObjectSelect, NoActiveObject)
{
  add(OB_MESH, "A");
  // An object is still in the scene, so the refusal is due to the missing active base and not to
  // an empty scene.
  scene->basact = nullptr;
  for (const char *idname : {"OBJECT_OT_select_linked", "OBJECT_OT_select_grouped"}) {
    // Cleared on each pass, so the single report expected below belongs to this operator.
    QKE_report_list_clear(&reports);
    EXPECT_EQ(exec(op(idname)), OPERATOR_CANCELLED);
    EXPECT_EQ(report_texts(), Names{"No Active Object"}) << idname;
  }
}

// "Arm.L" flips to "Arm.R", which exists and gets selected. "Leg" has no side word and so no
// partner; it is only deselected, like the other starting base.
TEST_F(ObjectSelect, MirrorAndName)
{
  Object *left = add(OB_MESH, "Arm.L", true);
  add(OB_MESH, "Arm.R");
  add(OB_MESH, "Leg", true);
  (void)left;
  exec(op("OBJECT_OT_select_mirror"));
  EXPECT_EQ(selected_names(), Names{"Arm.R"}) << "the starting bases are deselected";

  wmOperator *name = op("OBJECT_OT_select_name");
  RNA_string_set(name->ptr, "name", "Leg");
  EXPECT_EQ(exec(name), OPERATOR_FINISHED);
  EXPECT_EQ(selected_names(), Names{"Leg"});
  wmOperator *missing = op("OBJECT_OT_select_name");
  RNA_string_set(missing->ptr, "name", "Nobody");
  EXPECT_EQ(exec(missing), OPERATOR_CANCELLED);
}

// Starts with one of two selected, which the toggle treats as something to deselect. The second
// run finds nothing selected and selects both. Inverting {A} then leaves B.
TEST_F(ObjectSelect, AllTogglesAndInverts)
{
  Object *a = add(OB_MESH, "A", true);
  Object *b = add(OB_MESH, "B");
  exec(op("OBJECT_OT_select_all"));
  EXPECT_FALSE(selected(a) || selected(b)) << "toggle deselects when any is selected";
  exec(op("OBJECT_OT_select_all"));
  EXPECT_TRUE(selected(a) && selected(b));
  select_only({a});
  exec(op("OBJECT_OT_select_inverse"));
  EXPECT_EQ(selected_names(), Names{"B"});
}

} // namespace
