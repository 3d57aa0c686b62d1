/* Constraint commands: where an add goes (object, bone, refused), the targets found or made,
 * validation of the tracking axes, the stack order and the IK popup's refusal. */

#include "object_data_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_text.h"
#include "QPY_api.h"
#include "RNA_access.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "pose_types.h"
#include "text_types.h"

#include <cstdio>

namespace
{

// Runs the constraint operators and the editor functions behind them on small objects, then reads
// the constraint lists, flags, reports and notifiers they leave. The armature helper builds a
// posed armature and has to run before channel, which reads the pose it makes. Operators come from
// add_op or op and go through exec, while targets are read back through the callbacks of the
// constraint's own type. Reports pile up within a test, so a test that compares them twice clears
// them in between.
class Constraints : public ObjectDataFixture
{
protected:
  void SetUp() override
  {
    ObjectDataFixture::SetUp();
    /* Freeing objects with poses and constraints goes through the animation kernel. */
    QKE_anim_hooks_install();
  }
  /* The active armature in pose mode with one bone "Bone" (active when asked). */
  Object *armature(bool active_bone)
  {
    Object *ob = active(OB_ARMATURE);
    if (!ob->data) {
      ob->data = QKE_armature_create("Armature");
    }
    auto *arm = static_cast<bArmature *>(ob->data);
    // Pushed into arm->bonebase below, the bone belongs to the armature and is not freed here.
    auto *bone = static_cast<Bone *>(MEM_alloc_block_zeroed(sizeof(Bone), "test bone"));
    std::strcpy(bone->name, "Bone");
    // The head is zeroed, so this gives the bone a length of 1; otherwise head and tail would
    // coincide.
    bone->tail[1] = 1.0f;
    QVI_list_push_back(&arm->bonebase, bone);
    // The pose channels are made from the bone list, so this must follow the push. Without it
    // channel would find no channel for the bone.
    QKE_pose_rebuild_channels(ob, arm);
    // Null is a case of its own: the pose operators then have no bone to work on.
    arm->act_bone = active_bone ? bone : nullptr;
    ob->mode = OB_MODE_POSE;
    return ob;
  }
  bPoseChannel *channel(Object *ob)
  {
    return static_cast<bPoseChannel *>(ob->pose->chanbase.first);
  }
  wmOperator *add_op(const char *idname, int type)
  {
    wmOperator *o = op(idname);
    RNA_enum_set(o->ptr, "type", type);
    return o;
  }
  Object *first_target(bConstraint *con)
  {
    // Constraint types keep their targets in different structs, so the type's callbacks are asked.
    // The collected list is temporary: the target is copied out before return_targets takes the
    // list back. Gives null when nothing was collected.
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    ListBase targets = {};
    cti->collect_targets(con, &targets);
    Object *target = targets.first ? static_cast<bConstraintTarget *>(targets.first)->tar : nullptr;
    cti->return_targets(con, &targets, 0);
    return target;
  }
};

TEST_F(Constraints, IKGoesOnlyOnBonesAndOtherBoneAddsFallBackToTheObject)
{
  Object *ob = armature(false);
  EXPECT_EQ(exec(add_op("OBJECT_OT_constraint_add", CONSTRAINT_TYPE_KINEMATIC)),
            OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"IK Constraint can only be added to Bones."}));
  EXPECT_EQ(ob->constraints.first, nullptr);

  EXPECT_EQ(exec(add_op("POSE_OT_constraint_add", CONSTRAINT_TYPE_LOCLIKE)), OPERATOR_FINISHED);
  ASSERT_NE(ob->constraints.first, nullptr) << "no active bone: on the object";
  EXPECT_EQ(channel(ob)->constraints.first, nullptr);

  // Now the bone is active, so the same pose operator that fell back to the object puts its
  // constraint on the channel.
  static_cast<bArmature *>(ob->data)->act_bone = channel(ob)->bone;
  EXPECT_EQ(exec(add_op("POSE_OT_constraint_add", CONSTRAINT_TYPE_KINEMATIC)), OPERATOR_FINISHED);
  ASSERT_NE(channel(ob)->constraints.first, nullptr);
  // The earlier refusal is still in the list, and the comparison below expects exactly one text.
  QKE_report_list_clear(&reports);
  wmOperator *ik = op("POSE_OT_ik_add");
  // Invoked directly, because the refusal belongs to the popup step. The event is null, so the
  // refusal must come before any use of it.
  EXPECT_EQ(ik->type->on_invoke(C, ik, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"Bone already has IK Constraint."}));
}

TEST_F(Constraints, TargetsFoundOrMade)
{
  Object *mesh = active(OB_MESH);
  // The second call makes ob the active object and leaves mesh as the only other candidate for a
  // target.
  Object *ob = active(OB_MESH);
  // Only the matrix is moved, not loc, so an empty that turns up at (2, -1) must have been placed
  // from the matrix.
  ob->obmat[3][0] = 2.0f;
  ob->obmat[3][2] = -1.0f;
  // Counted with both meshes present, so an empty made for the path constraint would show as one
  // more.
  const int objects = QVI_list_count(&QKE_globals.main->objects);
  // The active object is selected too; it must not be picked as its own target.
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    base->flag |= BA_SELECT;
  }
  /* A path needs a curve: a selected mesh is no target, and no empty is made. */
  EXPECT_EQ(exec(add_op("OBJECT_OT_constraint_add_with_targets", CONSTRAINT_TYPE_FOLLOWPATH)),
            OPERATOR_FINISHED);
  auto *path = static_cast<bConstraint *>(ob->constraints.last);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(first_target(path), nullptr);
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->objects), objects);

  EXPECT_EQ(exec(add_op("OBJECT_OT_constraint_add_with_targets", CONSTRAINT_TYPE_LOCLIKE)),
            OPERATOR_FINISHED);
  EXPECT_EQ(first_target(static_cast<bConstraint *>(ob->constraints.last)), mesh)
      << "the other selected object";

  // Selection is stored on the object and on its base. Both are cleared, so that no candidate
  // remains and an empty has to be made.
  mesh->flag &= ~BA_SELECT;
  QKE_scene_find_base(mesh, scene)->flag &= ~BA_SELECT;
  EXPECT_EQ(exec(add_op("OBJECT_OT_constraint_add_with_targets", CONSTRAINT_TYPE_LOCLIKE)),
            OPERATOR_FINISHED);
  Object *empty = first_target(static_cast<bConstraint *>(ob->constraints.last));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->type, OB_EMPTY);
  EXPECT_FLOAT_EQ(empty->loc[0], 2.0f);
  EXPECT_FLOAT_EQ(empty->loc[2], -1.0f) << "made at the object";
  EXPECT_EQ(scene->basact->object, ob) << "the object stays active";
}

TEST_F(Constraints, TrackingAxesThatCannotWorkDisableTheConstraint)
{
  struct Case {
    int track, up;
    bool disabled;
  };
  // Comparing the two numbers is not enough to refuse a pair: 1 with 1 is disabled, but so is 4
  // with 1, while 5 with 1 works.
  const Case cases[] = {{1, 1, true}, {4, 1, true}, {1, 2, false}, {5, 1, false}};
  Object *ob = active(OB_MESH);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.track << " " << c.up);
    bConstraint *con = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_TRACKTO);
    auto *data = static_cast<bTrackToConstraint *>(con->data);
    data->reserved1 = c.track;
    data->reserved2 = c.up;
    ED_object_constraints_validate(ob);
    EXPECT_EQ((con->flag & CONSTRAINT_DISABLE) != 0, c.disabled);
    // Removed in each round, so validation sees one constraint and its flag starts fresh.
    QKE_constraint_remove(&ob->constraints, con);
  }
}

TEST_F(Constraints, DataAccessChangesRecheckTheTargets)
{
  // The property update at the end is expected to reach the constraint check through these hooks.
  ED_object_hooks_install();
  Object *ob = active(OB_MESH);
  bConstraint *con = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_TRACKTO);
  auto *data = static_cast<bTrackToConstraint *>(con->data);
  data->reserved1 = data->reserved2 = 1; /* tracking along the up axis cannot work */
  // Writing the struct directly runs no check, so the flag is still clear. That proves the update
  // below is what sets it.
  ASSERT_FALSE(con->flag & CONSTRAINT_DISABLE);
  PointerRNA ptr;
  RNA_pointer_make(&ob->id, RNA_struct_find("Constraint"), con, &ptr);
  PropertyRNA *influence = RNA_struct_lookup_property(&ptr, "influence");
  ASSERT_NE(influence, nullptr);
  // The influence has no bearing on the axes; it merely stands for some property being changed.
  // Writing and updating are separate steps, and the check hangs on the update.
  RNA_property_float_write(&ptr, influence, 0.5f);
  RNA_property_update_in_context(C, &ptr, influence);
  EXPECT_TRUE(con->flag & CONSTRAINT_DISABLE);
  QKE_constraint_remove(&ob->constraints, con);
}

TEST_F(Constraints, MovingTheLastDownIsCancelledAndClearEmptiesTheList)
{
  Object *ob = active(OB_MESH);
  bConstraint *first = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *last = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_ROTLIKE);
  wmOperator *down = op("CONSTRAINT_OT_move_down");
  RNA_string_set(down->ptr, "constraint", last->name);
  // Nothing lies below the last constraint. The same operator is then used again with the other
  // name, and the order first, last becomes last, first.
  EXPECT_EQ(exec(down), OPERATOR_CANCELLED);
  RNA_string_set(down->ptr, "constraint", first->name);
  EXPECT_EQ(exec(down), OPERATOR_FINISHED);
  EXPECT_EQ(ob->constraints.first, last);
  EXPECT_EQ(exec(op("OBJECT_OT_constraints_clear")), OPERATOR_FINISHED);
  EXPECT_EQ(ob->constraints.first, nullptr);
  EXPECT_TRUE(sent(NOTIFY_OBJECT | NDATA_CONSTRAINT));
}

TEST_F(Constraints, TheScriptMenuHoldsEveryAcceptedScript)
{
  // Starts at -1 so that the 0 checked below must have been written by the call.
  int position = -1;
  char *menu = ED_object_script_constraint_menu(QKE_globals.main, nullptr, nullptr, &position);
  EXPECT_STREQ(menu, "Scripts: %t|[None]%x0|") << "no script is accepted without scripting";
  EXPECT_EQ(position, 0);
  // The menu string is allocated for the caller, who frees it after each call.
  MEM_free_block(menu);

  /* Far more text than any fixed line would hold: 60 accepted texts of 20 characters. */
  const ED_ScriptConstraintTest accepts = [](Text *text) {
    return int(std::strncmp(text->id.name + 2, "pc_", 3) == 0);
  };
  std::string expected = "Scripts: %t|[None]%x0|";
  Text *wanted = nullptr;
  // A text the test refuses. It must take no number, so the first accepted text is still %x1.
  QKE_text_add_empty("notes");
  for (int i = 1; i <= 60; i++) {
    // 14 characters and 6 digits make 20, and with the terminator 21 of the 24. Zero padding makes
    // the order by name equal the order of creation.
    char name[24];
    std::snprintf(name, sizeof(name), "pc_constraint_%06d", i);
    Text *text = QKE_text_add_empty(name);
    ASSERT_NE(text, nullptr);
    // The heading already ends in a bar, so the first entry gets none:
    // "[None]%x0|pc_constraint_000001%x1|pc_constraint_000002%x2".
    expected += std::string(i > 1 ? "|" : "") + name + "%x" + std::to_string(i);
    // An entry in the middle, so neither a fixed first nor a fixed last position would pass.
    if (i == 42) {
      wanted = text;
    }
  }
  menu = ED_object_script_constraint_menu(QKE_globals.main, wanted, QPY_text_is_script_constraint,
                                          &position);
  EXPECT_STREQ(menu, "Scripts: %t|[None]%x0|") << "the scripting layer accepts no text";
  MEM_free_block(menu);
  menu = ED_object_script_constraint_menu(QKE_globals.main, wanted, accepts, &position);
  EXPECT_EQ(std::string(menu), expected);
  EXPECT_EQ(position, 42);
  MEM_free_block(menu);

  Object *ob = active(OB_EMPTY);
  bConstraint *con = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_PYTHON);
  // Takes the number the menu gave and counts with the same test, so 42 leads back to the same
  // text. A different test would shift the numbers.
  ED_object_script_constraint_text_set(QKE_globals.main, con, accepts, 42);
  EXPECT_EQ(static_cast<bPythonConstraint *>(con->data)->text, wanted);
  // There are 60 accepted texts. The text was set just before, so null shows that a number past
  // the end clears the old choice.
  ED_object_script_constraint_text_set(QKE_globals.main, con, accepts, 61);
  EXPECT_EQ(static_cast<bPythonConstraint *>(con->data)->text, nullptr) << "past the last";
}

TEST_F(Constraints, ResetCommandsClearTheirSetting)
{
  struct Case {
    const char *idname;
    int type;
    float (*read)(bConstraint *con);
    // Puts a value other than the expected one in the field first; a field that already held 0
    // would pass without any reset.
    void (*spoil)(bConstraint *con);
    float expected;
  };
  const Case cases[] = {
      {"CONSTRAINT_OT_stretchto_reset", CONSTRAINT_TYPE_STRETCHTO,
       [](bConstraint *c) { return static_cast<bStretchToConstraint *>(c->data)->orglength; },
       [](bConstraint *c) { static_cast<bStretchToConstraint *>(c->data)->orglength = 3.0f; },
       0.0f},
      {"CONSTRAINT_OT_limitdistance_reset", CONSTRAINT_TYPE_DISTLIMIT,
       [](bConstraint *c) { return static_cast<bDistLimitConstraint *>(c->data)->dist; },
       [](bConstraint *c) { static_cast<bDistLimitConstraint *>(c->data)->dist = 3.0f; }, 0.0f},
      {"CONSTRAINT_OT_childof_clear_inverse", CONSTRAINT_TYPE_CHILDOF,
       [](bConstraint *c) { return static_cast<bChildOfConstraint *>(c->data)->invmat[3][0]; },
       [](bConstraint *c) { static_cast<bChildOfConstraint *>(c->data)->invmat[3][0] = 3.0f; },
       0.0f},
  };
  Object *ob = active(OB_MESH);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idname);
    // The constraints stay on the object, two more per case, so the lookup by name has to pick the
    // right one from a growing stack.
    bConstraint *con = QKE_constraint_add_to_object(ob, nullptr, short(c.type));
    c.spoil(con);
    wmOperator *o = op(c.idname);
    RNA_string_set(o->ptr, "constraint", con->name);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(c.read(con), c.expected);
    /* The command names a type: another constraint of that name is not found. */
    bConstraint *other = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
    RNA_string_set(o->ptr, "constraint", other->name);
    EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  }
}

} // namespace
