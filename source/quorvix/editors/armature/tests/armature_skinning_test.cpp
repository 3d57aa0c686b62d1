/* Skinning: vertex groups from bones (named, envelope, heat), bone-heat weighting and the
 * mesh-deform binding by harmonic coordinates. */
#include "armature_fixture.h"
#include "armature_intern.h"
#include "editmesh_scene_fixture.h"

#include "EM_editmesh.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QVI_math_matrix.h"

#include "deform_types.h"
#include "modifier_types.h"

#include <cmath>

namespace
{

/* The vertex-group services as object editing gives them, over the mesh's weight layer. */
struct MeshVGroups {
  static Mesh *mesh(Object *ob) { return static_cast<Mesh *>(ob->data); }
  static bDeformGroup *add(Object *ob, const char *name)
  {
    // The block is zeroed and at most size - 1 characters are copied, so a name that is too long
    // is cut but still ends in a null.
    auto *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
    std::strncpy(group->name, name, sizeof(group->name) - 1);
    QVI_list_push_back(&ob->defbase, group);
    return group;
  }
  static void weights(ID *data)
  {
    Mesh *me = reinterpret_cast<Mesh *>(data);
    // An existing layer is kept, so calling this again does not wipe weights that a test or an
    // earlier pass has written.
    if (!me->dvert) {
      me->dvert = static_cast<MDeformVert *>(CustomData_add_layer_of_type(
          &me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
    }
  }
  // Mode 2 adds to the weight already there, and other modes replace it: 0.3 followed by 0.5 gives
  // 0.8 in mode 2 and 0.5 in mode 1. The sum is not clamped, so a test would see a total above 1.
  static int assign(Object *ob, bDeformGroup *group, int v, float weight, int mode)
  {
    // The layer has to exist before the next statement indexes dvert.
    weights(&mesh(ob)->id);
    MDeformWeight *dw = QKE_defvert_weight_ensure(&mesh(ob)->dvert[v],
                                                  QKE_defgroup_position(ob, group));
    dw->weight = mode == 2 ? dw->weight + weight : weight;
    return 0;
  }
  static void remove(Object *ob, bDeformGroup *group, int v)
  {
    Mesh *me = mesh(ob);
    if (!me->dvert) {
      return;
    }
    MDeformVert &dv = me->dvert[v];
    const int nr = QKE_defgroup_position(ob, group);
    for (int i = 0; i < dv.totweight; i++) {
      if (dv.dw[i].def_nr == nr) {
        // The last entry fills the gap, so the order of entries can change. With a single entry
        // this copies it onto itself, and the array is then freed and its pointer cleared so that
        // no empty array stays behind.
        dv.dw[i] = dv.dw[dv.totweight - 1];
        if (--dv.totweight == 0) {
          MEM_free_block(dv.dw);
          dv.dw = nullptr;
        }
        return;
      }
    }
  }
  // Gives 0 when the mesh has no weight layer, so a result of 0 does not tell whether the vertex
  // is in the group. Use has() for that.
  static float weight(Object *ob, bDeformGroup *group, int v)
  {
    Mesh *me = mesh(ob);
    return me->dvert ? QKE_defvert_weight_of_group(&me->dvert[v], QKE_defgroup_position(ob, group))
                     : 0.0f;
  }
  // Tells an entry of weight 0 from no entry at all, which weight() cannot do. An unknown group
  // name or a mesh without weights counts as not having one.
  static bool has(Object *ob, const char *name, int v)
  {
    Mesh *me = mesh(ob);
    const int nr = QKE_defgroup_index_of_name(ob, name);
    return nr >= 0 && me->dvert && QKE_defvert_weight_lookup(&me->dvert[v], nr);
  }
};

class SkinningTest : public ArmatureFixture
{
protected:
  ED_ArmatureObjectHooks saved_{};

  void SetUp() override
  {
    ArmatureFixture::SetUp();
    // The hooks are global, so they are saved before being replaced and restored in TearDown;
    // otherwise the functions of this test would stay installed for later tests in the same
    // process.
    saved_ = ED_armature_object_hooks;
    ED_armature_object_hooks.vgroup_new_named = MeshVGroups::add;
    ED_armature_object_hooks.vgroup_weights_create = MeshVGroups::weights;
    ED_armature_object_hooks.vgroup_vertex_assign = MeshVGroups::assign;
    ED_armature_object_hooks.vgroup_vertex_remove = MeshVGroups::remove;
    ED_armature_object_hooks.vgroup_vertex_weight = MeshVGroups::weight;
  }
  void TearDown() override
  {
    ED_mesh_mirror_end();
    ED_armature_object_hooks = saved_;
    ArmatureFixture::TearDown();
  }

  Object *mesh(const std::vector<std::array<float, 3>> &cos,
               const std::vector<std::array<int, 4>> &faces = {})
  {
    return scene_mesh_object(scene, cos, faces);
  }
  static Bone *bone(Object *arm, const char *name)
  {
    return QKE_pose_channel_lookup(arm->pose, name)->bone;
  }
  // A missing group gives -1, a value no weight check here accepts, so it cannot pass for a vertex
  // of weight 0.
  static float w(Object *ob, const char *name, int v)
  {
    bDeformGroup *group = QKE_defgroup_lookup_name(ob, name);
    return group ? MeshVGroups::weight(ob, group, v) : -1.0f;
  }
  static void set_w(Object *ob, const char *name, int v, float weight)
  {
    bDeformGroup *group = QKE_defgroup_lookup_name(ob, name);
    if (!group) {
      group = MeshVGroups::add(ob, name);
    }
    // Mode 1 replaces the weight, so the vertex ends at exactly the given value even when it was
    // in the group before.
    MeshVGroups::assign(ob, group, v, weight, 1);
  }
};

TEST_F(SkinningTest, NamedGroupsSkipBonesThatDoNotDeform)
{
  Object *arm = armature({{"Spine", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                          {"Helper", {0, 1, 0}, {0, 2, 0}, 0, false, BONE_NO_DEFORM}});
  Object *ob = mesh({{0, 0, 0}});
  // The three modes run one after another on the same object, so a group wrongly made by any of
  // them would still be there for the checks below.
  for (int mode : {1, 2, 3}) {
    ED_armature_vgroups_from_bones(scene, ob, arm, mode, 0);
  }
  EXPECT_NE(QKE_defgroup_lookup_name(ob, "Spine"), nullptr);
  EXPECT_EQ(QKE_defgroup_lookup_name(ob, "Helper"), nullptr);
  EXPECT_NE(MeshVGroups::mesh(ob)->dvert, nullptr) << "mode 1 gives the mesh its weight layer";
}

TEST_F(SkinningTest, EnvelopeWeightsInsideTheHeadRadiusAndBeyondTheFalloff)
{
  Object *arm = armature({{"Arm", {0, 0, 0}, {0, 2, 0}, -1, false, 0}});
  Bone *b = bone(arm, "Arm");
  // Full weight reaches 0.5 from the bone and the falloff ends at 0.5 + 0.25 = 0.75. The vertices
  // lie 0.1, 3 and 0.6 away, which puts them inside, beyond and within the falloff.
  b->rad_head = b->rad_tail = 0.5f;
  b->dist = 0.25f;
  Object *ob = mesh({{0.1f, 0, 0}, {3, 0, 0}, {0.6f, 1, 0}});
  // Vertex 1 starts with a weight, so the check below proves that the entry is taken out and not
  // just left unwritten.
  set_w(ob, "Arm", 1, 0.3f);
  ED_armature_vgroups_from_bones(scene, ob, arm, 2, 0);
  EXPECT_FLOAT_EQ(w(ob, "Arm", 0), 1.0f);
  EXPECT_FALSE(MeshVGroups::has(ob, "Arm", 1)) << "beyond radius plus distance: removed";
  const float falloff = w(ob, "Arm", 2);
  EXPECT_GT(falloff, 0.0f);
  EXPECT_LT(falloff, 1.0f);
}

TEST_F(SkinningTest, WeightPaintWeighsOnlySelectedVisibleBones)
{
  Object *arm = armature({{"Picked", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED},
                          {"Other", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  for (const char *name : {"Picked", "Other"}) {
    Bone *b = bone(arm, name);
    b->rad_head = b->rad_tail = 0.5f;
    b->dist = 0.25f;
  }
  // The armature shows the layer of "Picked", so that bone counts as visible and selection is what
  // separates the two.
  static_cast<bArmature *>(arm->data)->layer = bone(arm, "Picked")->layer;
  Object *ob = mesh({{0.1f, 0, 0}});
  // Both bones occupy the same segment and the vertex is 0.1 from it, so weighing "Other" would
  // turn this 0.4 into 1.
  set_w(ob, "Other", 0, 0.4f);
  ob->mode = OB_MODE_WEIGHT_PAINT;
  ED_armature_vgroups_from_bones(scene, ob, arm, 2, 0);
  EXPECT_FLOAT_EQ(w(ob, "Picked", 0), 1.0f);
  EXPECT_FLOAT_EQ(w(ob, "Other", 0), 0.4f) << "groups of unselected bones are left alone";
}

TEST_F(SkinningTest, MirrorWritesTheRightSideGroupForMirroredVertices)
{
  Object *arm = armature({{"Hand.L", {1, 0, 0}, {2, 0, 0}, -1, false, 0}});
  Bone *b = bone(arm, "Hand.L");
  b->rad_head = b->rad_tail = 0.5f;
  b->dist = 0.25f;
  // The bone runs from x = 1 to x = 2. Vertex 0 is on it, while vertex 1 is 2.1 from its head and
  // far outside the 0.75 reach, so its full weight can only come from mirroring vertex 0.
  Object *ob = mesh({{1.1f, 0, 0}, {-1.1f, 0, 0}});
  MeshVGroups::add(ob, "Hand.R");
  ED_armature_vgroups_from_bones(scene, ob, arm, 2, 1);
  EXPECT_FLOAT_EQ(w(ob, "Hand.L", 0), 1.0f);
  EXPECT_FLOAT_EQ(w(ob, "Hand.R", 1), 1.0f);
  EXPECT_FALSE(MeshVGroups::has(ob, "Hand.R", 0));
}

TEST_F(SkinningTest, SegmentedBoneUnderHeatWritesOneGroup)
{
  Object *arm = armature({{"Tail", {0, 0, 0}, {0, 4, 0}, -1, false, 0}});
  // Four segments on a straight bone of length 4 are 1 long each. Vertex 0 is beside the first and
  // vertex 1 beside the last, so both keep a high weight only if later segments do not clear what
  // earlier ones wrote.
  bone(arm, "Tail")->segments = 4;
  Object *ob = mesh({{0.5f, 0.5f, 0}, {0.5f, 3.5f, 0}});
  ED_armature_vgroups_from_bones(scene, ob, arm, 3, 0);
  EXPECT_EQ(QVI_list_count(&ob->defbase), 1);
  EXPECT_GT(w(ob, "Tail", 0), 0.9f);
  EXPECT_GT(w(ob, "Tail", 1), 0.9f);
}

/* Heat weighting called directly with loose vertices: their weights are the heat shares. */
class BoneHeatTest : public SkinningTest
{
protected:
  Object *ob = nullptr;
  // One entry for each heat source, in the order of roots and tips. A bone with several segments
  // repeats its group pointer.
  std::vector<bDeformGroup *> groups;

  // Makes a new mesh on each call, so weights set earlier are not carried over. A name that
  // appears twice gets the same group, as for two segments of one bone.
  void run(std::vector<std::array<float, 3>> verts, const std::vector<std::array<int, 4>> &faces,
           const std::vector<const char *> &names, std::vector<std::array<float, 3>> roots,
           std::vector<std::array<float, 3>> tips)
  {
    ob = mesh(verts, faces);
    groups.clear();
    for (const char *name : names) {
      bDeformGroup *group = QKE_defgroup_lookup_name(ob, name);
      groups.push_back(group ? group : MeshVGroups::add(ob, name));
    }
    heat_into(verts, roots, tips);
  }
  // Works on the current ob and groups, which must be set first, with one root and one tip for
  // each group. The vectors are taken by value because the call wants writable float pointers.
  // Callers pass the coordinates the mesh was built from, so an index means the same vertex in
  // both.
  void heat_into(std::vector<std::array<float, 3>> verts, std::vector<std::array<float, 3>> roots,
                 std::vector<std::array<float, 3>> tips)
  {
    // Every source is marked as selected, so none is left out of the result because of selection.
    std::vector<int> selected(groups.size(), 1);
    heat_bone_weighting(ob, MeshVGroups::mesh(ob), reinterpret_cast<float(*)[3]>(verts.data()),
                        int(groups.size()), groups.data(), nullptr,
                        reinterpret_cast<float(*)[3]>(roots.data()),
                        reinterpret_cast<float(*)[3]>(tips.data()), selected.data());
  }
};

TEST_F(BoneHeatTest, VertexWithoutFacesSharesBetweenEquallyNearSources)
{
  /* A face between the loose vertex and the bones does not hide them: it has no face to cast
   * from. */
  run({{0, 0, 1}, {-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}}, {{1, 2, 3, 0}}, {"A", "B"},
      {{-1, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}});
  // Both segments end at the origin, 1 below the vertex. The distances are equal, so each source
  // gets 1 / 2.
  EXPECT_NEAR(w(ob, "A", 0), 0.5f, 1e-4f);
  EXPECT_NEAR(w(ob, "B", 0), 0.5f, 1e-4f);
}

TEST_F(BoneHeatTest, NearestSourceTakesTheWholeWeight)
{
  run({{0, 0, 1}}, {}, {"Near", "Far"}, {{-1, 0, 0}, {5, 0, 0}}, {{1, 0, 0}, {6, 0, 0}});
  // The vertex is 1 away from "Near" and about 5.1 from "Far", the root of 26. The farther source
  // gets no entry at all, not an entry of weight 0.
  EXPECT_NEAR(w(ob, "Near", 0), 1.0f, 1e-4f);
  EXPECT_FALSE(MeshVGroups::has(ob, "Far", 0));
}

TEST_F(BoneHeatTest, SingleSegmentLimit)
{
  // Solutions up to 0.025 give 0 and those from 0.05 are kept. Between them the weight rises in a
  // line from 0 to 0.05: 0.0375 is halfway, so it gives 0.025. The ramp meets both ends without a
  // jump.
  const struct {
    float solution, weight;
  } rows[] = {{0.02f, 0.0f}, {0.025f, 0.0f}, {0.0375f, 0.025f}, {0.05f, 0.05f}, {0.5f, 0.5f}};
  for (const auto &row : rows) {
    EXPECT_NEAR(heat_weight_limit(row.solution), row.weight, 1e-6f) << row.solution;
  }
}

TEST_F(BoneHeatTest, SegmentedBoneIsClearedAtItsFirstSegmentAndPrunedAfterItsLast)
{
  /* Vertex 0 lies at the other bone: both segments of "Seg" solve to 0 there. */
  ob = mesh({{10, 0, 0}, {0, 0.1f, 0}});
  // An old weight to be cleared. This is why the mesh is made by hand here: run() would make a new
  // one and lose it.
  set_w(ob, "Seg", 0, 0.7f);
  // The same group in two neighbouring entries stands for two segments of one bone, here from x =
  // -1 to 0 and from 0 to 1.
  groups = {QKE_defgroup_lookup_name(ob, "Seg"), QKE_defgroup_lookup_name(ob, "Seg"),
            MeshVGroups::add(ob, "Other")};
  heat_into({{10, 0, 0}, {0, 0.1f, 0}}, {{-1, 0, 0}, {0, 0, 0}, {10, -1, 0}},
            {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}});
  EXPECT_FALSE(MeshVGroups::has(ob, "Seg", 0));
  EXPECT_NEAR(w(ob, "Other", 0), 1.0f, 1e-4f);
  /* Vertex 1 sits on the shared joint of both segments: each adds its half. */
  EXPECT_NEAR(w(ob, "Seg", 1), 1.0f, 1e-4f);
}

TEST_F(BoneHeatTest, FaceMaskKeepsWeightsOutsideSelectedFaces)
{
  ob = mesh({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}}, {{0, 1, 2, 0}});
  Mesh *me = MeshVGroups::mesh(ob);
  me->editflag |= 8;
  // Vertices 0 to 2 belong to the one selected face, and vertex 3 belongs to no face. With a
  // single bone as source, vertex 3 would get a new weight if the mask were ignored.
  me->mface[0].flag |= ME_FACE_SEL;
  set_w(ob, "A", 3, 0.25f);
  groups = {QKE_defgroup_lookup_name(ob, "A")};
  heat_into({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}}, {{-1, 0, 0}}, {{1, 0, 0}});
  EXPECT_FLOAT_EQ(w(ob, "A", 3), 0.25f) << "outside the mask";
  EXPECT_GT(w(ob, "A", 0), 0.9f);
}

TEST_F(BoneHeatTest, FailedSolvePrintsAndStops)
{
  /* So far away that its heat underflows to 0: a row of zeros. */
  testing::internal::CaptureStdout();
  run({{1e25f, 0, 0}}, {}, {"A", "B"}, {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}});
  const std::string out = testing::internal::GetCapturedStdout();
  // The whole output is compared, so the message must come exactly once although two sources were
  // given.
  EXPECT_EQ(out, "error: Bone Heat Weighting: failed to find solution for one or more bones\n");
  EXPECT_FALSE(MeshVGroups::has(ob, "A", 0));
}

/* Mesh-deform binding against a cube cage around the origin. */
class MeshDeformBindTest : public SkinningTest
{
protected:
  // Starts zeroed, so blocks that a bind did not fill stay null. The bind stores its results here,
  // and TearDown frees them.
  MeshDeformModifierData mmd{};

  static std::vector<std::array<int, 4>> cube_faces(bool hole)
  {
    // The corners run so that each face normal points outwards. Index 0 is not put last, because a
    // closing 0 marks a triangle in the face lists used here, as in {0, 1, 2, 0}.
    std::vector<std::array<int, 4>> faces = {{0, 3, 2, 1}, {0, 1, 5, 4}, {2, 3, 7, 6},
                                             {0, 4, 7, 3}, {1, 2, 6, 5}};
    if (!hole) {
      // This is the side at z = 1. Leaving it out opens the cage.
      faces.push_back({4, 5, 6, 7});
    }
    return faces;
  }
  // Takes verts as a flat list of x, y, z. Both matrices are identity, so the vertices and the
  // cage share one space and the cube spans -1 to 1 on each axis.
  void bind(bool hole, int gridsize, std::vector<float> verts)
  {
    mmd.object = mesh({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                       {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                      cube_faces(hole));
    QVI_m4_identity(mmd.object->obmat);
    mmd.gridsize = short(gridsize);
    float cagemat[4][4];
    QVI_m4_identity(cagemat);
    meshdeform_cage_bind(scene, nullptr, &mmd, verts.data(), int(verts.size() / 3), cagemat);
  }
  void TearDown() override
  {
    // The frees come before the base TearDown and skip null, so a refused bind with nothing
    // allocated passes through as well.
    for (void *block : {static_cast<void *>(mmd.bindcagecos), static_cast<void *>(mmd.bindinfluences),
                        static_cast<void *>(mmd.bindoffsets), static_cast<void *>(mmd.bindweights),
                        static_cast<void *>(mmd.dyngrid), static_cast<void *>(mmd.dyninfluences),
                        static_cast<void *>(mmd.dynverts)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
    SkinningTest::TearDown();
  }
};

TEST_F(MeshDeformBindTest, GridCellsPerAxis)
{
  // Sizes 2 to 10 give 2 to the power of the size plus 2 cells: 5 gives 32 + 2 = 34 and 10 gives
  // 1024 + 2 = 1026. Others give 0, which stands for a refused size; 1 and 11 test the two edges.
  const struct {
    int gridsize, cells;
  } rows[] = {{5, 34}, {2, 6}, {10, 1026}, {1, 0}, {11, 0}, {-3, 0}, {30000, 0}};
  for (const auto &row : rows) {
    EXPECT_EQ(ED_meshdeform_grid_cells(row.gridsize), row.cells) << row.gridsize;
  }
}

TEST_F(MeshDeformBindTest, CentreOfACubeTakesEveryCornerEquallyAndOutsideNothing)
{
  bind(false, 3, {0, 0, 0, 5, 0, 0});
  ASSERT_NE(mmd.bindcagecos, nullptr);
  ASSERT_NE(mmd.bindoffsets, nullptr);
  EXPECT_EQ(mmd.totvert, 2);
  EXPECT_EQ(mmd.totcagevert, 8);
  EXPECT_EQ(mmd.bindweights, nullptr) << "compacted";
  // The influences of vertex v run from bindoffsets[v] up to bindoffsets[v + 1]. Vertex 0 has
  // entries 0 to 7, and vertex 1 starts and ends at 8, so it has none. An assert is used because
  // the loop reads eight entries.
  ASSERT_EQ(mmd.bindoffsets[1], 8);
  for (int k = 0; k < 8; k++) {
    // By symmetry the centre takes 1 / 8 from each corner, and the eight weights add up to 1.
    EXPECT_NEAR(mmd.bindinfluences[k].weight, 0.125f, 1e-3f) << k;
  }
  EXPECT_EQ(mmd.bindoffsets[2], 8) << "the outside vertex has no influence";
}

TEST_F(MeshDeformBindTest, CageWithAHoleBindsNothing)
{
  bind(true, 2, {0, 0, 0});
  ASSERT_NE(mmd.bindoffsets, nullptr);
  // The bind still runs and allocates its offsets. The vertex at the origin just gets no
  // influence, because the open side lets the outside reach it.
  EXPECT_EQ(mmd.totinfluence, 0);
}

TEST_F(MeshDeformBindTest, GridSizeOutsideTheRangeIsRefused)
{
  testing::internal::CaptureStdout();
  bind(false, 200, {0, 0, 0});
  const std::string out = testing::internal::GetCapturedStdout();
  // A refused size leaves the modifier without cage coordinates, which is how it differs from a
  // bind that found nothing.
  EXPECT_EQ(mmd.bindcagecos, nullptr);
  EXPECT_NE(out.find("grid size 200"), std::string::npos) << out;
}

} // namespace
