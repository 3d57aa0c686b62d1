/* Parenting and tracking: deforming parents with their modifiers and weights, paths, loops,
 * vertex parents on an edit lattice and clearing tracking constraints. */

#include "object_relations_fixture.h"

#include "ED_armature.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "WM_event_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "lattice_types.h"
#include "modifier_types.h"

namespace
{

// Builds small scenes of parents and children, runs the parenting and tracking operators on them
// and checks the links, modifiers, constraints and matrices that result. The helpers supply a
// one-bone armature, a mesh to deform and a call that makes one object active as the parent, while
// the other selected objects become its children. Operator kinds are passed as raw enum numbers,
// named in comments beside them. Locations in world space are compared through a helper that
// evaluates the object first, since the stored matrix does not follow a changed location by
// itself.
class ObjectParent : public ObjectRelationsFixture
{
protected:
  void SetUp() override
  {
    ObjectRelationsFixture::SetUp();
    object_data_hooks_install(); /* the vertex groups the armature skinning writes */
  }
  /* An armature with one bone "Bone" from (0, 0, 0) to (0, 4, 0), selected and active. */
  Object *rig()
  {
    Object *ob = add(OB_ARMATURE, "Rig", true);
    auto *arm = static_cast<bArmature *>(ob->data);
    // Bones are authored as edit bones: the edit list is made, filled, loaded back into the
    // armature and freed. Rest matrices and pose channels come afterwards because they are built
    // from the loaded bones.
    ED_armature_editbones_make(ob);
    EditBone *eb = ED_armature_editbone_add(arm, "Bone");
    const float tail[3] = {0, 4, 0};
    QVI_v3_zero(eb->head);
    QVI_v3_copy(eb->tail, tail);
    ED_armature_editbones_load(ob);
    ED_armature_editbones_free(arm);
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(ob, arm);
    return ob;
  }
  /* A selected mesh with two loose vertices along the bone. */
  Object *skin()
  {
    // Creating the mesh may disturb the selection, so the flags of the existing bases are saved
    // first and written back afterwards. The new base is not in the saved list and keeps the flags
    // it was given.
    std::vector<std::pair<Base *, int>> kept;
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      kept.emplace_back(base, base->flag);
    }
    Object *ob = mesh_object(2);
    for (auto &[base, flag] : kept) {
      base->flag = flag;
    }
    Mesh *me = static_cast<Mesh *>(ob->data);
    me->mvert[0].co[1] = 1.0f;
    me->mvert[1].co[1] = 3.0f;
    // Both vertices lie half a unit beside the bone, at heights 1 and 3 of its length of 4.
    me->mvert[0].co[0] = me->mvert[1].co[0] = 0.5f;
    return ob;
  }
  // The active object is the parent to be, so par is made active before the operator runs on the
  // selection.
  int parent_set(Object *par, int type)
  {
    make_active(par);
    wmOperator *o = op("OBJECT_OT_parent_set");
    RNA_enum_set(o->ptr, "type", type);
    return exec(o);
  }
  // Evaluates the transform and returns its translation, which is stored in row 3 of the matrix.
  std::vector<float> world(Object *ob)
  {
    QKE_object_evaluate_transform(scene, ob);
    return {ob->obmat[3][0], ob->obmat[3][1], ob->obmat[3][2]};
  }
};

TEST_F(ObjectParent, AutomaticWeightsAddTheModifierGroupsAndKeepTheMesh)
{
  Object *mesh = skin();
  mesh->loc[0] = 2.0f;
  Object *arm = rig();
  // The offsets lie on different axes so that a missing parent inverse would show: the mesh starts
  // at (2, 0, 0) and would move to (2, 0, 1) under this armature.
  arm->loc[2] = 1.0f;
  world(arm);
  const std::vector<float> before = world(mesh);
  EXPECT_EQ(parent_set(arm, 4 /* ARMATURE_AUTO */), OPERATOR_FINISHED);
  EXPECT_EQ(mesh->parent, arm);
  // The mask drops flags that share the field with the parent type. The deformation is carried by
  // the modifier, not by a special parent type.
  EXPECT_EQ(mesh->partype & PARTYPE, 0);
  auto *md = static_cast<ModifierData *>(mesh->modifiers.first);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md->type, MODIFIER_TYPE_ARMATURE);
  EXPECT_EQ(reinterpret_cast<ArmatureModifierData *>(md)->object, arm);
  EXPECT_EQ(group_names(mesh), std::vector<std::string>{"Bone"});
  Mesh *me = static_cast<Mesh *>(mesh->data);
  ASSERT_NE(me->dvert, nullptr);
  EXPECT_GT(me->dvert[0].totweight, 0) << "bone heat weighted the vertices";
  const std::vector<float> after = world(mesh);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(after[size_t(i)], before[size_t(i)], 1e-4f) << i;
  }
}

TEST_F(ObjectParent, TheParentMenuOffersTheKindsOfTheActiveObject)
{
  struct Case {
    int type;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {OB_ARMATURE,
       {"Set Parent To", "Object", "Armature Deform", "   With Empty Groups",
        "   With Envelope Weights", "   With Automatic Weights", "Bone"}},
      {OB_CURVE, {"Set Parent To", "Object", "Curve Deform", "Follow Path", "Path Constraint"}},
      {OB_EMPTY, {"Set Parent To", "Object"}}};
  for (const Case &c : cases) {
    add(c.type, "Parent", true);
    wmOperator *o = op("OBJECT_OT_parent_set");
    wmEvent event{};
    // Invoke opens a menu and reports cancelled, as the choice is still to be made. The first
    // label taken from the popup is its title.
    EXPECT_EQ(o->type->on_invoke(C, o, &event), OPERATOR_CANCELLED);
    EXPECT_EQ(take_popup_labels(), c.labels) << c.type;
  }
}

TEST_F(ObjectParent, AnEmptyUnderArmatureDeformIsParentedAsAnObject)
{
  Object *empty = add(OB_EMPTY, "Empty", true);
  Object *arm = rig();
  EXPECT_EQ(parent_set(arm, 1 /* ARMATURE */), OPERATOR_FINISHED);
  EXPECT_EQ(empty->parent, arm);
  EXPECT_EQ(empty->modifiers.first, nullptr);
  EXPECT_EQ(empty->defbase.first, nullptr);
  EXPECT_EQ(empty->partype & PARTYPE, PAROBJECT);
}

TEST_F(ObjectParent, PathConstraintLeavesTheParentUnset)
{
  Object *ob = add(OB_EMPTY, "Follower", true);
  Object *path = add(OB_CURVE, "Path", true);
  auto *cu = static_cast<Curve *>(path->data);
  // Path animation is switched on beforehand, so that the follow flag is the one left for the
  // operator to add.
  cu->flag |= CU_PATH;
  EXPECT_EQ(parent_set(path, 8 /* PATH_CONST */), OPERATOR_FINISHED);
  EXPECT_EQ(ob->parent, nullptr);
  auto *con = static_cast<bConstraint *>(ob->constraints.first);
  ASSERT_NE(con, nullptr);
  EXPECT_STREQ(con->name, "AutoPath");
  EXPECT_EQ(con->type, CONSTRAINT_TYPE_FOLLOWPATH);
  EXPECT_EQ(static_cast<bFollowPathConstraint *>(con->data)->tar, path);
  EXPECT_TRUE(cu->flag & CU_FOLLOW) << "a path curve only gains follow";

  Object *mesh = add(OB_MESH, "NotACurve", true);
  // Leaves the follower as the object to constrain, without the curve. The mesh that becomes
  // active is no curve, so the same kind is now refused.
  select_only({ob});
  EXPECT_EQ(parent_set(mesh, 8), OPERATOR_CANCELLED);
  EXPECT_TRUE(report_texts().empty()) << "cancelled without a report";
}

TEST_F(ObjectParent, LoopInParentsSkipsOnlyThatObject)
{
  Object *child = add(OB_EMPTY, "Child", true);
  Object *other = add(OB_EMPTY, "Other", true);
  Object *top = add(OB_EMPTY, "Top", true);
  // The link is written directly to prepare the loop: child already hangs under top, so putting
  // top under child would close the circle, while other can be parented normally.
  child->parent = top;
  EXPECT_EQ(parent_set(child, 0), OPERATOR_FINISHED);
  EXPECT_EQ(report_texts(), std::vector<std::string>{"Loop in parents"});
  EXPECT_EQ(top->parent, nullptr) << "unchanged";
  EXPECT_EQ(other->parent, child);

  top->parent = nullptr;
  // other hangs under child and child under top, so this assignment would close a loop of three.
  ED_object_parent_assign(top, other, PARBONE, "Bone");
  EXPECT_EQ(top->parent, nullptr) << "assigning into a loop clears the parent";
  // Detaching other breaks the chain, so it can now go under top. The bone name is stored along
  // with the type.
  other->parent = nullptr;
  ED_object_parent_assign(other, top, PARBONE, "Bone");
  EXPECT_EQ(other->parent, top);
  EXPECT_EQ(other->partype, PARBONE);
  EXPECT_STREQ(other->parsubstr, "Bone");
}

TEST_F(ObjectParent, VertexParentTakesOneOrThreeLatticePoints)
{
  Object *child = add(OB_EMPTY, "Child", true);
  Object *lat = add(OB_LATTICE, "Lattice", true);
  set_edit(lat);
  auto *lt = static_cast<Lattice *>(lat->data);
  const int total = lt->pntsu * lt->pntsv * lt->pntsw;
  // The cases below pick indices up to 3, so the lattice needs at least four points.
  ASSERT_GE(total, 4);
  struct Case {
    std::vector<int> picked;
    bool accepted;
    short partype;
  };
  // Two and four points are refused, one gives PARVERT1 and three give PARVERT3.
  const Case cases[] = {{{1, 2}, false, 0},
                        {{0, 1, 2, 3}, false, 0},
                        {{2}, true, PARVERT1},
                        {{0, 1, 3}, true, PARVERT3}};
  for (const Case &c : cases) {
    for (int i = 0; i < total; i++) {
      // Points picked by the previous case would otherwise still count as selected.
      lt->def[i].f1 = 0;
    }
    for (int i : c.picked) {
      lt->def[i].f1 = 1;
    }
    child->parent = nullptr;
    QKE_report_list_clear(&reports);
    const int result = exec(op("OBJECT_OT_vertex_parent_set"));
    EXPECT_EQ(result, c.accepted ? OPERATOR_FINISHED : OPERATOR_CANCELLED) << c.picked.size();
    if (!c.accepted) {
      EXPECT_EQ(report_texts(),
                std::vector<std::string>{"Select either 1 or 3 vertices to parent to"});
      EXPECT_EQ(child->parent, nullptr);
      continue;
    }
    EXPECT_EQ(child->parent, lat);
    EXPECT_EQ(child->partype, c.partype);
    // The indices are stored in ascending point order, which is why the picked lists are sorted:
    // {0, 1, 3} gives par1 = 0, par2 = 1 and par3 = 3.
    EXPECT_EQ(child->par1, c.picked[0]);
    if (c.picked.size() == 3) {
      EXPECT_EQ(child->par2, c.picked[1]);
      EXPECT_EQ(child->par3, c.picked[2]);
    }
  }
  lat->mode = 0;
  scene->obedit = nullptr;
}

TEST_F(ObjectParent, ClearingTracksRemovesOnlyTheTrackingKinds)
{
  Object *target = add(OB_EMPTY, "Target", true);
  Object *cam = add(OB_CAMERA, "Camera", true);
  for (int type : {1 /* DAMPTRACK */, 2 /* TRACKTO */, 3 /* LOCKTRACK */}) {
    make_active(target);
    wmOperator *o = op("OBJECT_OT_track_set");
    RNA_enum_set(o->ptr, "type", type);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  }
  // Index 1 is the second constraint, made by the TRACKTO round. Its name gets the suffix because
  // the first round already took the plain one.
  auto *track = static_cast<bConstraint *>(QVI_list_link_at(&cam->constraints, 1));
  ASSERT_NE(track, nullptr);
  EXPECT_STREQ(track->name, "AutoTrack.001");
  EXPECT_EQ(static_cast<bTrackToConstraint *>(track->data)->reserved1, 5) << "cameras aim down -Z";
  EXPECT_EQ(static_cast<bTrackToConstraint *>(track->data)->reserved2, 1);
  // A constraint of another kind joins the three tracking ones, so the count has to drop from four
  // to one.
  QKE_constraint_add_to_object(cam, "Kept", CONSTRAINT_TYPE_CHILDOF);
  EXPECT_EQ(exec(op("OBJECT_OT_track_clear")), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&cam->constraints), 1);
  EXPECT_STREQ(static_cast<bConstraint *>(cam->constraints.first)->name, "Kept");
}

TEST_F(ObjectParent, ClearingParentsByKind)
{
  Object *par = add(OB_EMPTY, "Parent", false);
  par->loc[0] = 3.0f;
  Object *ob = add(OB_EMPTY, "Child", true);
  ob->parent = par;
  QVI_m4_identity(ob->parentinv);
  ob->parentinv[3][1] = 2.0f;
  world(par);
  world(ob);
  struct Case {
    int type;
    bool parent_kept;
    float loc_x;
  };
  // The order matters, since the first case keeps the parent that the second one removes. Clearing
  // the inverse takes the child from (3, 2, 0) to (3, 0, 0) in world space with loc still 0.
  // Keeping the transform then moves that world x of 3 into loc.
  const Case cases[] = {{2 /* CLEAR_INVERSE */, true, 0.0f}, {1 /* KEEP */, false, 3.0f}};
  for (const Case &c : cases) {
    wmOperator *o = op("OBJECT_OT_parent_clear");
    RNA_enum_set(o->ptr, "type", c.type);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_EQ(ob->parent != nullptr, c.parent_kept) << c.type;
    EXPECT_FLOAT_EQ(ob->loc[0], c.loc_x) << c.type;
    EXPECT_FLOAT_EQ(ob->parentinv[3][1], 0.0f) << c.type;
    world(ob);
  }
}

TEST_F(ObjectParent, WithoutInverseAndSlowParents)
{
  use_view3d();
  Object *loose = add(OB_EMPTY, "Loose", true);
  Object *child = add(OB_EMPTY, "Child", true);
  child->loc[0] = 2.0f;
  Object *par = add(OB_EMPTY, "Parent", true);
  par->loc[1] = 5.0f;
  // loose stays out of this selection and so remains without a parent for the slow-parent checks
  // below.
  select_only({child, par});
  EXPECT_EQ(exec(op("OBJECT_OT_parent_no_inverse_set")), OPERATOR_FINISHED);
  EXPECT_EQ(child->parent, par);
  EXPECT_EQ(child->loc[0], 0.0f);
  EXPECT_EQ(child->parentinv[3][1], 0.0f) << "no correcting inverse";
  EXPECT_EQ(world(child), (std::vector<float>{0, 5, 0})) << "the child sits on its parent";

  select_only({child, loose});
  // Zeroed so that the recalculation flag seen below must come from the operator.
  loose->recalc = 0;
  EXPECT_EQ(exec(op("OBJECT_OT_slow_parent_set")), OPERATOR_FINISHED);
  EXPECT_TRUE(child->partype & PARSLOW);
  EXPECT_FALSE(loose->partype & PARSLOW) << "without a parent it is only tagged";
  EXPECT_TRUE(loose->recalc & OB_RECALC_OB);
  EXPECT_EQ(exec(op("OBJECT_OT_slow_parent_clear")), OPERATOR_FINISHED);
  EXPECT_TRUE(child->partype & PARSLOW) << "cleared, evaluated and set again";
}

} // namespace
