/* COLLADA export of armatures, skin controllers and animation. */
#include "collada_export_fixture.h"

#include "QKE_fcurve.h"



#include "object_types.h"

#include <cmath>
#include <set>

// Exports rigs built in code and checks the skin controllers, joint nodes and animations that come
// out. The tests build the armatures first, since meshes and modifiers point at them, then export
// once and follow the ids and "#" references between the parts of the document. Some also look at
// the scene after the export, to see that posing and curve flags are unchanged, and one imports
// the file again to compare the motion.
class ColladaExportRig : public ColladaExportTest
{
protected:
  // The numbers in weights count through groups in the order listed, and all four vertices of the
  // quad get the same weights. A null armature leaves the mesh without a modifier.
  Object *skinned_mesh(const char *name, Object *by, std::vector<std::pair<int, float>> weights,
                       std::initializer_list<const char *> groups)
  {
    Object *ob = add(OB_MESH, name);
    Mesh *me = quad_strip(ob, 1);
    for (const char *g : groups) {
      add_group(ob, g);
    }
    weigh(me, weights);
    if (by) {
      add_armature_modifier(ob, by);
    }
    return ob;
  }

};

TEST_F(ColladaExportRig, SkinGoesToTheDeformingArmature)
{
  Object *first = armature("ArmA", {{"Bone", -1}});
  Object *second = armature("ArmB", {{"Bone", -1}});
  /* A parent of type 4 wins over modifiers; of two modifiers the last one wins. */
  Object *parented = skinned_mesh("Parented", second, {{0, 1.0f}}, {"Bone"});
  // The modifier on this mesh names ArmB, so only the parent can make the controller come out as
  // ArmA.
  parented->parent = first;
  parented->partype = PARSKEL;
  Object *two = skinned_mesh("Two", first, {{0, 1.0f}}, {"Bone"});
  add_armature_modifier(two, second);
  /* A modifier pointing at something other than an armature skins nothing. */
  Object *lamp = add(OB_LAMP, "NotAnArmature");
  // The mesh has weights and a group named like a bone, so the lamp as modifier target is all that
  // keeps it from being skinned.
  skinned_mesh("Odd", lamp, {{0, 1.0f}}, {"Bone"});
  ASSERT_TRUE(export_scene());

  // A controller carries the name of the armature it is bound to, which shows here which one was
  // chosen.
  EXPECT_EQ(one("//c:controller[c:skin/@source='#Parented-mesh']/@name"), "ArmA");
  EXPECT_EQ(one("//c:controller[c:skin/@source='#Two-mesh']/@name"), "ArmB");
  /* The skinned node carries an identity transform and instances its own controller. */
  EXPECT_EQ(numbers("//c:node[@id='Two']/c:translate"), (Numbers{0, 0, 0}));
  const std::string two_id = one("//c:controller[c:skin/@source='#Two-mesh']/@id");
  EXPECT_EQ(one("//c:node[@id='Two']/c:instance_controller/@url"), "#" + two_id);
  // The skeleton reference is the joint node's id: armature name, underscore, bone name.
  EXPECT_EQ(one("//c:node[@id='Two']/c:instance_controller/c:skeleton"), "#ArmB_Bone");
  EXPECT_EQ(one("//c:node[@id='ArmB']/c:node/@id"), "ArmB_Bone");
  EXPECT_EQ(one("//c:node[@id='ArmB']/c:node/@type"), "JOINT");
  EXPECT_EQ(one("//c:node[@id='Odd']/c:instance_geometry/@url"), "#Odd-mesh");
  // One for Parented and one for Two; Odd must not add a third.
  EXPECT_EQ(count("//c:controller"), 2u);
}

// Controller ids are built from the armature's name, so two meshes on one armature would collide
// if the ids were not kept apart.
TEST_F(ColladaExportRig, MeshesSharingAnArmatureGetTheirOwnControllers)
{
  Object *arm = armature("Armature", {{"Bone", -1}});
  skinned_mesh("A", arm, {{0, 1.0f}}, {"Bone"});
  skinned_mesh("B", arm, {{0, 1.0f}}, {"Bone"});
  /* No deform vertices: no controller, so the mesh stays a plain geometry instance. */
  Object *bare = add(OB_MESH, "Bare");
  quad_strip(bare, 1);
  add_armature_modifier(bare, arm);
  ASSERT_TRUE(export_scene());

  const std::vector<std::string> ids = all("//c:controller/@id");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  for (const char *mesh : {"A", "B"}) {
    SCOPED_TRACE(mesh);
    // The controller is found through the mesh it skins, so the test does not depend on which mesh
    // gets which id.
    const std::string id =
        one("//c:controller[c:skin/@source='#" + std::string(mesh) + "-mesh']/@id");
    EXPECT_EQ(one("//c:node[@id='" + std::string(mesh) + "']/c:instance_controller/@url"),
              "#" + id);
    /* Source ids are unique in the document as well. */
    EXPECT_EQ(count("//c:source[@id='" + id + "-joints']"), 1u);
  }
  // A set drops duplicates, so equal sizes mean that no source id occurs twice.
  const std::vector<std::string> sources = all("//c:source/@id");
  EXPECT_EQ(sources.size(), std::set<std::string>(sources.begin(), sources.end()).size());
  EXPECT_EQ(one("//c:node[@id='Bare']/c:instance_geometry/@url"), "#Bare-mesh");
}

// The middle group, Nobody, matches no bone. Its weights have to stay, or the counts and indices
// of the other groups would shift.
TEST_F(ColladaExportRig, UnmatchedGroupsKeepTheirWeightsWithJointMinusOne)
{
  Object *arm = armature("Armature", {{"Root", -1}, {"Tip", 0}});
  skinned_mesh("M", arm, {{0, 0.25f}, {1, 0.75f}, {2, 0.5f}}, {"Tip", "Nobody", "Root"});
  ASSERT_TRUE(export_scene());
  const std::string skin = "//c:controller/c:skin/";
  // Joints follow the order of the mesh's groups, not that of the bones: Root is the first bone
  // but comes second here, and Nobody is left out.
  EXPECT_EQ(one(skin + "c:source[@id='Armature-skin-joints']/c:Name_array"),
            "Armature_Tip Armature_Root");
  EXPECT_EQ(one(skin + "c:source[@id='Armature-skin-bind_poses']//c:accessor/@count"), "2");
  // Four vertices with three weights each make 12 entries; equal values are not merged.
  EXPECT_EQ(one(skin + "c:source[@id='Armature-skin-weights']//c:accessor/@count"), "12");
  EXPECT_EQ(numbers(skin + "c:vertex_weights/c:vcount"), (Numbers{3, 3, 3, 3}));
  const Numbers v = numbers(skin + "c:vertex_weights/c:v");
  // Pairs of joint and weight index for the first vertex: Tip is joint 0 with weight 0, Nobody is
  // -1 with weight 1, Root is joint 1 with weight 2. The last vertex ends with weight 11.
  EXPECT_EQ(Numbers(v.begin(), v.begin() + 6), (Numbers{0, 0, -1, 1, 1, 2}));
  EXPECT_EQ(v.back(), 11);
}

TEST_F(ColladaExportRig, PosedArmatureWritesRestBindPosesAndStaysPosed)
{
  Object *arm = armature("Armature", {{"Bone", -1}, {"Loose", -1}});
  bPoseChannel *pchan = QKE_pose_channel_lookup(arm->pose, "Bone");
  pchan->loc[0] = 2.0f;
  QKE_pose_solve(scene, arm);
  // Makes sure the pose really differs from rest before the export; otherwise the checks below
  // could not tell the two apart.
  ASSERT_FLOAT_EQ(pchan->pose_mat[3][0], 2.0f);
  /* A bone without a pose channel still needs a transform. */
  bPoseChannel *loose = QKE_pose_channel_lookup(arm->pose, "Loose");
  QVI_list_unlink(&arm->pose->chanbase, loose);
  // The lookup hash may still lead to the channel just unlinked, so it is dropped as well. From
  // here on the test owns that channel and frees it at the end.
  QKE_pose_channels_hash_release(arm->pose);
  skinned_mesh("M", arm, {{0, 1.0f}}, {"Bone"});
  ASSERT_TRUE(export_scene());

  /* Inverse rest: no translation along X. */
  const Numbers bind = numbers("//c:source[@id='Armature-skin-bind_poses']/c:float_array");
  ASSERT_EQ(bind.size(), 16u);
  // COLLADA writes matrices row by row, so the fourth number is the X translation. The pose's
  // offset of 2 would show up here if it had leaked into the bind pose.
  EXPECT_NEAR(bind[3], 0.0, 1e-6);
  // The export must leave the scene as it found it, still posed, although it wrote rest matrices.
  EXPECT_FLOAT_EQ(pchan->pose_mat[3][0], 2.0f);
  EXPECT_FALSE(static_cast<bArmature *>(arm->data)->flag & 0x1);
  /* The bone node shows the pose. */
  EXPECT_NEAR(numbers("//c:node[@id='Armature_Bone']/c:translate")[0], 2.0, 1e-6);
  // Without a channel the bone falls back to its rest transform, whose head is at the origin.
  EXPECT_EQ(numbers("//c:node[@id='Armature_Loose']/c:translate"), (Numbers{0, 0, 0}));
  MEM_free_block(loose);
}

TEST_F(ColladaExportRig, ObjectCurvesBecomeLinearAnimationsInSeconds)
{
  // Time is frame divided by rate: at 25 frames per second, frame 1 is 0.04 s and frame 25 is 1 s.
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  Object *cube = add(OB_EMPTY, "Cube");
  cube->rotmode = 1;
  keys(&cube->id, "location", 0, {{1, 0.0f}, {25, 2.0f}}, BEZT_IPO_BEZ);
  // Constant keys here and Bezier keys above: both are expected to be written as LINEAR, with no
  // tangent sources.
  keys(&cube->id, "scale", 1, {{1, 1.0f}, {5, 2.0f}}, BEZT_IPO_CONST);
  keys(&cube->id, "rotation_euler", 2, {{1, float(M_PI / 2)}});
  // No animation is expected for this curve; the full list of ids below would show one.
  keys(&cube->id, "color", 0, {{1, 1.0f}});
  Object *quat = add(OB_EMPTY, "Quat");
  // With this mode neither the Euler nor the quaternion curve yields an animation, so Quat keeps
  // only its location and scale.
  quat->rotmode = 0;
  keys(&quat->id, "location", 1, {{1, 1.0f}});
  keys(&quat->id, "scale", 2, {{1, 1.0f}});
  keys(&quat->id, "rotation_euler", 0, {{1, 1.0f}});
  keys(&quat->id, "rotation_quaternion", 0, {{1, 1.0f}});
  ASSERT_TRUE(export_scene());

  /* Newer bases come first in the scene; within an object curves keep their order. */
  EXPECT_EQ(all("//c:animation/@id"),
            (std::vector<std::string>{"Quat_location_Y", "Quat_scale_Z", "Cube_location_X",
                                      "Cube_scale_Y", "Cube_rotation_euler_Z"}));
  const std::string a = "//c:animation[@id='Cube_location_X']/";
  const Numbers times = numbers(a + "c:source[@id='Cube_location_X-input']/c:float_array");
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], 0.04, 1e-6);
  EXPECT_NEAR(times[1], 1.0, 1e-6);
  EXPECT_EQ(one(a + "c:source[@id='Cube_location_X-interpolation']/c:Name_array"), "LINEAR LINEAR");
  EXPECT_EQ(one(a + "c:channel/@target"), "Cube/location.X");
  EXPECT_EQ(one("//c:source[@id='Cube_scale_Y-interpolation']/c:Name_array"), "LINEAR LINEAR");
  EXPECT_EQ(count("//c:source[contains(@id, 'tangent')]"), 0u);
  EXPECT_EQ(one(a + "c:channel/@source"), "#Cube_location_X-sampler");
  const std::string r = "//c:animation[@id='Cube_rotation_euler_Z']/";
  // Radians in the curve become degrees in the document: pi / 2 is written as 90.
  EXPECT_NEAR(numbers(r + "c:source[@id='Cube_rotation_euler_Z-output']/c:float_array")[0], 90.0,
              1e-4);
  EXPECT_EQ(one(r + "c:source[@id='Cube_rotation_euler_Z-output']//c:param/@name"), "ANGLE");
  EXPECT_EQ(one(r + "c:channel/@target"), "Cube/rotationZ.ANGLE");
}

/* Exported and read back: an object scaled to -1 on one axis while it turns keeps the sign on
 * that axis, and its turn stays a turn (a mirroring matrix has no rotation of its own). */
TEST_F(ColladaExportRig, AnimatedMirroringScaleComesBackWithItsSign)
{
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  Object *flip = add(OB_EMPTY, "Flip");
  flip->rotmode = 1;
  // X passes from 1 through 0 to -1, and Y has no curve at all, yet the import is expected to
  // bring back curves for all three axes.
  keys(&flip->id, "scale", 0, {{1, 1.0f}, {11, -1.0f}});
  keys(&flip->id, "scale", 2, {{1, 1.0f}, {11, 2.0f}});
  keys(&flip->id, "rotation_euler", 2, {{1, 0.0f}, {11, float(M_PI / 2)}});
  ASSERT_TRUE(export_scene());
  ASSERT_TRUE(import_path(exported)) << messages;
  // The original Flip is still in the scene, so the imported object gets the numbered name.
  Object *back = object_named("Flip.001");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->adt && back->adt->action);
  const struct {
    float frame;
    float scale[3];
    float turn; /* about Z, radians */
  } frames[] = {{1, {1, 1, 1}, 0}, {11, {-1, 1, 2}, float(M_PI / 2)}};
  for (const auto &f : frames) {
    SCOPED_TRACE(f.frame);
    // Starts from the identity; the counts below make sure that each value was replaced by a
    // curve, so a missing curve cannot pass as a default.
    float scale[3] = {1, 1, 1}, quat[4] = {1, 0, 0, 0};
    int scales = 0, quats = 0;
    for (FCurve *fcu = static_cast<FCurve *>(back->adt->action->curves.first); fcu;
         fcu = fcu->next) {
      if (std::strcmp(fcu->rna_path, "scale") == 0) {
        scale[fcu->array_index] = QKE_fcurve_value_at(fcu, f.frame);
        scales++;
      }
      else if (std::strcmp(fcu->rna_path, "rotation_quaternion") == 0) {
        // The turn was keyed as Euler angles but comes back as quaternion curves.
        quat[fcu->array_index] = QKE_fcurve_value_at(fcu, f.frame);
        quats++;
      }
    }
    ASSERT_EQ(scales, 3);
    ASSERT_EQ(quats, 4);
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(scale[c], f.scale[c], 1e-4f) << c;
    }
    /* The quaternion may come negated. */
    const float sign = quat[0] < 0.0f ? -1.0f : 1.0f;
    // A quaternion holds half the angle: for a turn of pi / 2, w and z are both about 0.7071, and
    // x and y are zero because the turn is purely about Z.
    EXPECT_NEAR(sign * quat[0], std::cos(f.turn / 2), 1e-4f);
    EXPECT_NEAR(std::fabs(quat[1]) + std::fabs(quat[2]), 0.0f, 1e-4f);
    EXPECT_NEAR(sign * quat[3], std::sin(f.turn / 2), 1e-4f);
  }
}

TEST_F(ColladaExportRig, BoneChannelsAreSampledAtTheirKeysInTimeOrder)
{
  scene->r.frs_sec = 10;
  scene->r.frs_sec_base = 1.0f;
  Object *arm = armature("Armature", {{"Bone", -1}, {"Spin", 0}});
  QKE_pose_channel_lookup(arm->pose, "Bone")->rotmode = 1;
  // This bone's rotation mode differs from the first one's, and its axis-angle curve is expected
  // to give no animation; only its scale does.
  QKE_pose_channel_lookup(arm->pose, "Spin")->rotmode = -1;
  keys(&arm->id, "pose.bones[\"Bone\"].location", 0, {{1, 0.0f}, {10, 1.0f}});
  FCurve *y = keys(&arm->id, "pose.bones[\"Bone\"].location", 1, {{5, 0.0f}, {10, 1.0f}});
  // A disabled curve still counts for the sample times: only this one has a key at frame 5.
  y->flag |= FCURVE_DISABLED;
  // A single key on X is expected to bring out animations for all three rotation axes.
  keys(&arm->id, "pose.bones[\"Bone\"].rotation_euler", 0, {{1, 0.0f}});
  keys(&arm->id, "pose.bones[\"Spin\"].rotation_axis_angle", 0, {{1, 0.0f}});
  keys(&arm->id, "pose.bones[\"Spin\"].scale", 0, {{3, 1.0f}});
  ASSERT_TRUE(export_scene());

  EXPECT_EQ(all("//c:animation/@id"),
            (std::vector<std::string>{"Armature_Bone_rotationX.ANGLE", "Armature_Bone_rotationY.ANGLE",
                                      "Armature_Bone_rotationZ.ANGLE", "Armature_Bone_location",
                                      "Armature_Spin_scale"}));
  const std::string l = "//c:animation[@id='Armature_Bone_location']/";
  /* Keys at 1, 10 and 5 are sampled in time order. */
  const Numbers times = numbers(l + "c:source[@id='Armature_Bone_location-input']/c:float_array");
  ASSERT_EQ(times.size(), 3u);
  // At 10 frames per second, frames 1, 5 and 10 become 0.1, 0.5 and 1.0 s. Frame 10 is keyed on
  // both curves but sampled once.
  EXPECT_NEAR(times[0], 0.1, 1e-6);
  EXPECT_NEAR(times[1], 0.5, 1e-6);
  EXPECT_NEAR(times[2], 1.0, 1e-6);
  // X, Y and Z are written together in one animation, three numbers per sample.
  EXPECT_EQ(one(l + "c:source[@id='Armature_Bone_location-output']//c:accessor/@stride"), "3");
  EXPECT_EQ(one(l + "c:channel/@target"), "Armature_Bone/location");
  EXPECT_EQ(one("//c:animation[@id='Armature_Bone_rotationX.ANGLE']/c:channel/@target"),
            "Armature_Bone/rotationX.ANGLE");
  /* Each curve's own disabled bit comes back. */
  EXPECT_TRUE(y->flag & FCURVE_DISABLED);
  // The other curves must come out enabled, so a flag changed during the sampling cannot stay
  // behind.
  for (FCurve *fcu = static_cast<FCurve *>(arm->adt->action->curves.first); fcu; fcu = fcu->next) {
    if (fcu != y) {
      EXPECT_FALSE(fcu->flag & FCURVE_DISABLED) << fcu->rna_path;
    }
  }
}

/* Bone names alike once made safe: the first in scene and bone-tree order keeps the id, a later
 * one takes the first free suffix, and an id free on its own ("a_b_1") is never taken from its
 * bone. The skin, the skeleton and the animations refer to each joint by its own id. */
TEST_F(ColladaExportRig, BonesAlikeOnceMadeSafeGetJointIdsOfTheirOwn)
{
  // Made first, but newer bases come first in the scene, so the bones of Rig claim their ids
  // before this one.
  Object *other = armature("Rig_a", {{"b", -1}});
  // The first three bones form a chain and all become "a_b"; "a_b_1" and "c" are roots of their
  // own.
  Object *arm = armature("Rig", {{"a.b", -1}, {"a_b", 0}, {"a b", 1}, {"a_b_1", -1}, {"c", -1}});
  keys(&arm->id, "pose.bones[\"a.b\"].location", 0, {{1, 0.0f}, {10, 1.0f}});
  keys(&arm->id, "pose.bones[\"a_b\"].location", 0, {{1, 0.0f}, {10, 2.0f}});
  skinned_mesh("M", arm, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}, {4, 0.5f}},
               {"a.b", "a_b", "a b", "a_b_1", "c"});
  skinned_mesh("N", other, {{0, 1.0f}}, {"b"});
  ASSERT_TRUE(export_scene());

  // Rig_a_b goes to "a.b". Rig_a_b_1 belongs to the bone of that name, so "a_b" and "a b" get _2
  // and _3. Bone "b" of Rig_a also arrives at Rig_a_b and finds _1 to _3 taken, which leaves _4.
  const struct {
    const char *armature, *bone, *id;
  } joints[] = {
      {"Rig", "a.b", "Rig_a_b"},   {"Rig", "a_b", "Rig_a_b_2"}, {"Rig", "a b", "Rig_a_b_3"},
      {"Rig", "a_b_1", "Rig_a_b_1"}, {"Rig", "c", "Rig_c"},     {"Rig_a", "b", "Rig_a_b_4"},
  };
  for (const auto &j : joints) {
    SCOPED_TRACE(j.bone);
    // Nodes are found by the bone's own name, which is written unchanged; only id and sid are made
    // safe.
    const std::string node =
        "//c:node[@id='" + std::string(j.armature) + "']//c:node[@name='" + j.bone + "']";
    EXPECT_EQ(one(node + "/@id"), j.id);
    EXPECT_EQ(one(node + "/@sid"), j.id);
  }
  EXPECT_EQ(one("//c:source[@id='Rig-skin-joints']/c:Name_array"),
            "Rig_a_b Rig_a_b_2 Rig_a_b_3 Rig_a_b_1 Rig_c");
  EXPECT_EQ(one("//c:source[@id='Rig_a-skin-joints']/c:Name_array"), "Rig_a_b_4");
  // Only root bones are listed as skeletons: three entries for five joints, as the other two are
  // reached through their parent.
  EXPECT_EQ(all("//c:node[@id='M']/c:instance_controller/c:skeleton"),
            (std::vector<std::string>{"#Rig_a_b", "#Rig_a_b_1", "#Rig_c"}));
  EXPECT_EQ(one("//c:animation[c:channel/@target='Rig_a_b/location']/@id"), "Rig_a_b_location");
  EXPECT_EQ(one("//c:animation[c:channel/@target='Rig_a_b_2/location']/@id"),
            "Rig_a_b_2_location");
  // Covers every id in the document, not only those of the joints.
  const std::vector<std::string> ids = all("//@id");
  EXPECT_EQ(ids.size(), std::set<std::string>(ids.begin(), ids.end()).size());
}
