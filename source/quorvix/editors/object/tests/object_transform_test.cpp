/* Clearing and applying transforms and setting the origin on small meshes, texts and their
 * children. */

#include "object_relations_fixture.h"

#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "curve_types.h"

namespace
{

// Adds meshes with known coordinates and the means to compare positions in world space. An
// object's matrix is refreshed by evaluate(), not by writing its location, rotation or size, so a
// test has to evaluate before it asks for a world position.
class ObjectTransform : public ObjectRelationsFixture
{
protected:
  /* A selected mesh object named name with vertices at (i, 0, 0) and (0, i, 0) for i = 1..count. */
  Object *mesh(const char *name, int count = 2)
  {
    // Making a mesh must not disturb the selection of earlier ones, so their base flags are put
    // back after the call. That is how several meshes can be selected at the same time.
    std::vector<std::pair<Base *, int>> kept;
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      kept.emplace_back(base, base->flag);
    }
    Object *ob = mesh_object(count);
    for (auto &[base, flag] : kept) {
      base->flag = flag;
    }
    QKE_id_rename(&ob->id, name);
    Mesh *me = static_cast<Mesh *>(ob->data);
    for (int i = 0; i < count; i++) {
      // Vertex i ends up at (i + 1, i), so the default two vertices are (1, 0) and (2, 1). Later
      // expected values are worked out from these.
      me->mvert[i].co[0] = float(i + 1);
      me->mvert[i].co[1] = float(i);
    }
    base_of(ob)->flag |= BA_SELECT;
    return ob;
  }
  void evaluate(Object *ob) { QKE_object_evaluate_transform(scene, ob); }
  std::vector<float> world_of(Object *ob, int index)
  {
    float co[3];
    // The coordinate is copied first because the transform works in place and would otherwise
    // change the mesh.
    QVI_v3_copy(co, static_cast<Mesh *>(ob->data)->mvert[index].co);
    QVI_m4_transform_point(ob->obmat, co);
    return {co[0], co[1], co[2]};
  }
};

// A size mismatch ends only this helper, not the test that called it.
void expect_near(const std::vector<float> &a, const std::vector<float> &b, const char *what)
{
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " [" << i << "]";
  }
}

// Two objects share a starting location of (1, 2, 3). The locked one loses x and z but keeps y;
// the one in weight paint mode keeps all three and is only tagged for an update.
TEST_F(ObjectTransform, ClearingRespectsLocksAndWeightPaint)
{
  Object *ob = mesh("Locked");
  const float loc[3] = {1, 2, 3};
  QVI_v3_copy(ob->loc, loc);
  ob->protectflag = 0x2; /* y locked */
  Object *painted = mesh("Painted");
  QVI_v3_copy(painted->loc, loc);
  painted->mode = OB_MODE_WEIGHT_PAINT;
  // Cleared so that the tag found later must come from the operator.
  painted->recalc = 0;
  EXPECT_EQ(exec(op("OBJECT_OT_location_clear")), OPERATOR_FINISHED);
  expect_near({ob->loc[0], ob->loc[1], ob->loc[2]}, {0, 2, 0}, "locked y kept");
  expect_near({painted->loc[0], painted->loc[1], painted->loc[2]}, {1, 2, 3}, "weight paint");
  EXPECT_TRUE(painted->recalc & OB_RECALC_OB) << "still tagged";
  EXPECT_TRUE(sent(NOTIFY_OBJECT | NDATA_TRANSFORM));
}

TEST_F(ObjectTransform, ClearingKeysTheChannelsWhenAutomaticKeyingAllows)
{
  // The hooks are plain function pointers, so their lambdas cannot capture anything and reach the
  // list only because it is static. It is cleared since a static outlives a single run.
  static std::vector<std::string> keyed;
  keyed.clear();
  // The hook table is global: it is saved whole here and put back before the check, so a failed
  // expectation cannot leave the test's hooks behind.
  const ED_ObjectServiceHooks saved = ED_object_service_hooks;
  ED_object_service_hooks.autokey_allowed = [](Scene *, ID *id) {
    return std::strcmp(id->name + 2, "Keyed") == 0 ? 1 : 0;
  };
  ED_object_service_hooks.builtin_keyingset_apply = [](bContext *, Object *ob, const char *name,
                                                       float) {
    keyed.push_back(std::string(ob->id.name + 2) + ":" + name);
  };
  mesh("Keyed");
  mesh("Plain");
  Object *painted = mesh("Painted");
  painted->mode = OB_MODE_WEIGHT_PAINT;
  exec(op("OBJECT_OT_location_clear"));
  exec(op("OBJECT_OT_rotation_clear"));
  exec(op("OBJECT_OT_scale_clear"));
  ED_object_service_hooks = saved;
  // Only one object passes the permission hook, so each of the three operators adds one entry, in
  // the order they were run.
  EXPECT_EQ(keyed, (std::vector<std::string>{"Keyed:Location", "Keyed:Rotation", "Keyed:Scaling"}));
}

TEST_F(ObjectTransform, ClearingRotationByMode)
{
  Object *ob = mesh("Rot");
  struct Case {
    short rotmode, lock;
    const char *what;
  };
  // With x locked the quaternion keeps the Euler x of 0.5 and loses y and z. With the angle
  // locked, 0.3 stays while the axis (1, 0, 0) returns to (0, 1, 0). Without locks all three Euler
  // angles become 0.
  const Case cases[] = {{ROT_MODE_QUAT, 0x8, "quaternion with the x lock"},
                        {ROT_MODE_AXISANGLE, OB_LOCK_ROT4D | 0x200, "axis-angle, 4D, angle locked"},
                        {ROT_MODE_XYZ, 0, "Euler, no locks"}};
  for (const Case &c : cases) {
    // All rotation channels are set again on every pass, so no case depends on what the previous
    // one cleared.
    ob->rotmode = c.rotmode;
    ob->protectflag = c.lock;
    const float eul[3] = {0.5f, 0.25f, -0.75f};
    QVI_v3_copy(ob->rot, eul);
    QVI_euler_to_quat(ob->quat, eul);
    // A quaternion and its negative describe the same rotation, so a detour through Euler angles
    // can lose the sign; the check on w below covers that.
    QVI_quat_scale(ob->quat, -1.0f); /* the same rotation with a negative w */
    ob->rotAxis[0] = 1.0f;
    ob->rotAxis[1] = ob->rotAxis[2] = 0.0f;
    ob->rotAngle = 0.3f;
    exec(op("OBJECT_OT_rotation_clear"));
    switch (c.rotmode) {
    case ROT_MODE_QUAT: {
      float kept[3];
      QVI_quat_to_euler_order(kept, ROT_MODE_XYZ, ob->quat);
      EXPECT_NEAR(kept[0], 0.5f, 1e-4f) << c.what;
      EXPECT_NEAR(kept[1], 0.0f, 1e-4f) << c.what;
      EXPECT_LT(ob->quat[0], 0.0f) << c.what << ": the sign of w is kept";
      break;
    }
    case ROT_MODE_AXISANGLE:
      expect_near({ob->rotAxis[0], ob->rotAxis[1], ob->rotAxis[2], ob->rotAngle}, {0, 1, 0, 0.3f},
                  c.what);
      break;
    default:
      expect_near({ob->rot[0], ob->rot[1], ob->rot[2]}, {0, 0, 0}, c.what);
      break;
    }
  }
}

TEST_F(ObjectTransform, ApplyScaleKeepsTheChildInPlace)
{
  Object *parent = mesh("Parent");
  Object *child = mesh("Child");
  // Only the parent may be selected, otherwise the child's own scale would be applied too.
  base_of(child)->flag &= ~BA_SELECT;
  child->parent = parent;
  parent->size[0] = parent->size[1] = parent->size[2] = 2.0f;
  child->loc[0] = 1.0f;
  // The parent goes first because the child's matrix is built on it.
  evaluate(parent);
  evaluate(child);
  const std::vector<float> before = world_of(child, 0);
  make_active(parent);
  EXPECT_EQ(exec(op("OBJECT_OT_scale_apply")), OPERATOR_FINISHED);
  Mesh *me = static_cast<Mesh *>(parent->data);
  // Vertex 1 was (2, 1) and takes on the scale of 2. The parent's size then returns to 1, which
  // would pull the child inwards unless the operator makes up for it.
  expect_near({me->mvert[1].co[0], me->mvert[1].co[1]}, {4, 2}, "coordinates doubled");
  expect_near({parent->size[0], parent->size[1], parent->size[2]}, {1, 1, 1}, "size");
  evaluate(child);
  expect_near(world_of(child, 0), before, "child");
}

// The location has to be turned into the object's own axes before it is added to the vertices. For
// (3, 0, 0) and a turn of 1.2 about z that is about (1.09, -2.80, 0); adding (3, 0, 0) as it
// stands would move the vertices in world space.
TEST_F(ObjectTransform, ApplyLocationOfARotatedObjectDoesNotMoveIt)
{
  Object *ob = mesh("Turned");
  ob->loc[0] = 3.0f;
  ob->rot[2] = 1.2f;
  evaluate(ob);
  const std::vector<float> before = world_of(ob, 1);
  EXPECT_EQ(exec(op("OBJECT_OT_location_apply")), OPERATOR_FINISHED);
  expect_near({ob->loc[0], ob->loc[1], ob->loc[2]}, {0, 0, 0}, "location");
  EXPECT_NEAR(ob->rot[2], 1.2f, 1e-6f);
  expect_near(world_of(ob, 1), before, "vertex");
}

// The refusal must come before any change, so a coordinate and the size are compared exactly,
// without a tolerance.
TEST_F(ObjectTransform, ApplyRefusesAMultiUserMesh)
{
  Object *a = mesh("A");
  Object *b = mesh("B");
  const float coordinate = static_cast<Mesh *>(a->data)->mvert[0].co[0];
  a->size[0] = 3.0f;
  QKE_id_user_increment(static_cast<ID *>(a->data));
  QKE_id_user_decrement(static_cast<ID *>(b->data));
  b->data = a->data;
  EXPECT_EQ(exec(op("OBJECT_OT_scale_apply")), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(),
            std::vector<std::string>{"Can't apply to a multi user mesh, doing nothing."});
  EXPECT_EQ(static_cast<Mesh *>(a->data)->mvert[0].co[0], coordinate);
  EXPECT_EQ(a->size[0], 3.0f);
}

TEST_F(ObjectTransform, OriginToGeometryMovesASharedMeshOnce)
{
  // Without an area the operator is refused, as OriginReportsWhatItCouldNotCentre shows.
  use_view3d();
  Object *a = mesh("A");
  Object *b = mesh("B");
  QKE_id_user_increment(static_cast<ID *>(a->data));
  QKE_id_user_decrement(static_cast<ID *>(b->data));
  b->data = a->data;
  b->loc[1] = 5.0f;
  evaluate(a);
  evaluate(b);
  wmOperator *o = op("OBJECT_OT_origin_set");
  RNA_enum_set(o->ptr, "type", 1 /* ORIGIN_GEOMETRY */);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  Mesh *me = static_cast<Mesh *>(a->data);
  /* Vertices (1, 0) and (2, 1): the box middle (1.5, 0.5) becomes the origin. */
  expect_near({me->mvert[0].co[0], me->mvert[0].co[1]}, {-0.5f, -0.5f}, "mesh moved once");
  expect_near({a->loc[0], a->loc[1]}, {1.5f, 0.5f}, "first object");
  // The second object shares the mesh, so it gets the same shift of (1.5, 0.5) on top of its own y
  // of 5, although the vertices are moved only once.
  expect_near({b->loc[0], b->loc[1]}, {1.5f, 5.5f}, "second object");
  EXPECT_TRUE(report_texts().empty());
}

TEST_F(ObjectTransform, GeometryToOriginOnTextChangesOnlyItsOffsets)
{
  use_view3d();
  Object *text = add(OB_TEXT, "Text", true);
  Curve *cu = static_cast<Curve *>(text->data);
  // The box is filled in by hand, so the expected offsets do not depend on the size of any font's
  // letters.
  if (!cu->bb) {
    cu->bb = static_cast<BoundBox *>(MEM_alloc_block_zeroed(sizeof(BoundBox), "text box"));
  }
  std::memset(cu->bb->vec, 0, sizeof(cu->bb->vec));
  cu->bb->vec[4][0] = 4.0f; /* 4 wide */
  cu->bb->vec[0][1] = 1.0f; /* 1 high: corner 0 at y 1, corner 2 at y 0 */
  cu->fsize = 2.0f;
  // A location other than zero, so that any change to it would show.
  text->loc[0] = 7.0f;
  EXPECT_EQ(exec(op("OBJECT_OT_origin_set")), OPERATOR_FINISHED);
  // Half the width, negated and divided by the font size: -(4 / 2) / 2 = -1.
  EXPECT_FLOAT_EQ(cu->xof, -1.0f);
  EXPECT_FLOAT_EQ(cu->yof, -0.5f);
  EXPECT_EQ(text->loc[0], 7.0f);
}

TEST_F(ObjectTransform, OriginReportsWhatItCouldNotCentre)
{
  use_view3d();
  Object *arm = add(OB_ARMATURE, "Rig", true);
  // The extra user makes the armature count as shared, so it is skipped while the mesh M is
  // centred. One success is enough for the operator to finish, and the report gives both counts.
  QKE_id_user_increment(static_cast<ID *>(arm->data)); /* a second user elsewhere */
  mesh("M");
  wmOperator *o = op("OBJECT_OT_origin_set");
  RNA_enum_set(o->ptr, "type", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"1 Object(s) Not Centered, 1 Changed:",
                                                      "|1 multiuser armature object(s)"}));
  // Takes back the user added by hand, so the count is right again when the scene is freed.
  QKE_id_user_decrement(static_cast<ID *>(arm->data));

  CTX_set_area(C, nullptr);
  QKE_report_list_clear(&reports);
  EXPECT_EQ(exec(op("OBJECT_OT_origin_set")), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), std::vector<std::string>{"Operation cannot be performed on Lib data"});
}

TEST_F(ObjectTransform, VisualTransformAndOriginClear)
{
  Object *par = mesh("Parent");
  par->loc[2] = 4.0f;
  Object *child = mesh("Child");
  // With the parent deselected, both operators below act on the child alone.
  base_of(par)->flag &= ~BA_SELECT;
  child->parent = par;
  child->loc[0] = 1.0f;
  evaluate(par);
  EXPECT_EQ(exec(op("OBJECT_OT_visual_transform_apply")), OPERATOR_FINISHED);
  // The child's world position, its own (1, 0, 0) plus the parent's (0, 0, 4), is written into its
  // location. The parent link remains, so the parent's offset would now count twice if the child
  // were evaluated.
  expect_near({child->loc[0], child->loc[1], child->loc[2]}, {1, 0, 4}, "world into the channels");
  // Reset so that the translation checked next comes wholly from the operator.
  QVI_m4_identity(child->parentinv);
  EXPECT_EQ(exec(op("OBJECT_OT_origin_clear")), OPERATOR_FINISHED);
  expect_near({child->parentinv[3][0], child->parentinv[3][1], child->parentinv[3][2]}, {-1, 0, -4},
              "the inverse undoes the location");
  // The inverse cancels the location of (1, 0, 4), and what is left is the parent's own (0, 0, 4).
  evaluate(child);
  expect_near({child->obmat[3][0], child->obmat[3][1], child->obmat[3][2]}, {0, 0, 4},
              "the child sits on its parent's origin");
}

} // namespace
