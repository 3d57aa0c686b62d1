/*
 * Checks QKE_shrinkwrap_deform in its nearest point, nearest vertex and projection modes, with
 * weights, culling, a second target, transformed targets and subdivision. A shared fixture
 * supplies a flat square target, the object being wrapped and a zeroed modifier record. Each test
 * sets the fields it needs, passes positions that are rewritten in place, and compares them with
 * positions worked out by hand. The fixture's modifier record keeps its values between rows, so
 * each loop sets again whatever its rows vary.
 */
#include "QKE_shrinkwrap.h"

#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_deform.h"
#include "QKE_modifier_stack.h"
#include "QKE_subsurf.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "deform_types.h"
#include "lattice_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include "mesh_fixture.h"

#include <cstring>
#include <vector>

namespace
{

using Cos = std::vector<std::array<float, 3>>;

/* A target: the square [-2, 2]^2 in z = 0 (two triangles, normals +z), and the object being
 * wrapped, both at the origin. */
class ShrinkwrapTest : public MeshTest
{
protected:
  // The objects start zeroed, so their matrices must be set to identity: a zero matrix would
  // collapse all positions and could not be inverted. The modifier record has no initialiser, and
  // zeroing it means no options, no distance, no group name and no subdivision.
  void SetUp() override
  {
    MeshTest::SetUp();
    target_mesh = make_mesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}},
                            {{0, 1, 2, 0}, {0, 2, 3, 0}});
    target.type = OB_MESH;
    target.data = target_mesh;
    QVI_m4_identity(target.obmat);
    ob.type = OB_MESH;
    QVI_m4_identity(ob.obmat);
    std::memset(&smd, 0, sizeof(smd));
    smd.target = &target;
  }

  // The caches of the target are cleared before the base class tears down. A test may have added
  // vertex groups to the object; each is unlinked before it is freed, because unlinking reads its
  // list pointers. Without groups the loop does not run.
  void TearDown() override
  {
    QKE_mesh_caches_clear(&target);
    while (bDeformGroup *dg = static_cast<bDeformGroup *>(ob.defbase.first)) {
      QVI_list_unlink(&ob.defbase, dg);
      MEM_free_block(dg);
    }
    MeshTest::TearDown();
  }

  void deform(Cos &cos, DerivedMesh *dm = nullptr)
  {
    // The positions are both input and output. The cast works because the vector stores its
    // three-float arrays back to back, the layout of float[3] rows.
    QKE_shrinkwrap_deform(&smd, nullptr, &ob, dm, reinterpret_cast<float(*)[3]>(cos.data()),
                          int(cos.size()));
  }

  /* A derived mesh of the given points as loose vertices with normals +z. */
  static DerivedMesh *points_dm(const Cos &cos)
  {
    // The caller has to release the result. Normals are stored as shorts, where 32767 stands for
    // 1.0, so only the z component is written.
    DerivedMesh *dm = CDDM_new(int(cos.size()), 0, 0);
    MVert *mv = CDDM_vert_array(dm);
    for (size_t i = 0; i < cos.size(); i++) {
      std::copy(cos[i].begin(), cos[i].end(), mv[i].co);
      mv[i].no[2] = 32767;
    }
    return dm;
  }

  Mesh *target_mesh = nullptr;
  Object target = {};
  Object ob = {};
  ShrinkwrapModifierData smd;
};

void expect_cos(const Cos &got, const Cos &want)
{
  // A difference in size ends the helper here, before the loop could read past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    for (size_t a = 0; a < 3; a++) {
      EXPECT_NEAR(got[i][a], want[i][a], 1e-5f) << "vertex " << i << " axis " << a;
    }
  }
}

} // namespace

TEST_F(ShrinkwrapTest, NearestModesMoveOntoTheTarget)
{
  struct Row {
    const char *what;
    short type, opts;
    float keepDist;
    Cos in, out;
  };
  // The target ends at x = 2, so (3, 0, -1) goes to the border point (2, 0, 0). A kept distance of
  // 1 leaves a point on its own side, -3 becoming -1, unless the option to stay above the surface
  // lifts it to +1. In the last row the nearest vertex (2, 2, 0) is 1 away, so the factor is (1 -
  // 2) / 1 = -1 and x moves from 3 away to 4.
  const Row rows[] = {
      {"nearest surface point", MOD_SHRINKWRAP_NEAREST_SURFACEPOINT, 0, 0.0f,
       {{0.5f, 0.25f, 3}, {3, 0, -1}}, {{0.5f, 0.25f, 0}, {2, 0, 0}}},
      {"nearest surface point keeping a distance", MOD_SHRINKWRAP_NEAREST_SURFACEPOINT, 0, 1.0f,
       {{0.5f, 0.25f, 3}, {0.5f, 0.25f, -3}}, {{0.5f, 0.25f, 1}, {0.5f, 0.25f, -1}}},
      {"kept above the surface along its normal", MOD_SHRINKWRAP_NEAREST_SURFACEPOINT,
       MOD_SHRINKWRAP_OPT_KEEP_ABOVE_SURFACE, 1.0f, {{0.5f, 0.25f, -3}}, {{0.5f, 0.25f, 1}}},
      {"nearest vertex", MOD_SHRINKWRAP_NEAREST_VERTEX, 0, 0.0f, {{1.5f, 1.8f, 1}, {-3, -3, 0}},
       {{2, 2, 0}, {-2, -2, 0}}},
      /* keepDist beyond the distance: the factor (d - keepDist) / d turns negative. */
      {"nearest vertex pushed past the start", MOD_SHRINKWRAP_NEAREST_VERTEX, 0, 2.0f,
       {{3, 2, 0}}, {{4, 2, 0}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    smd.shrinkType = row.type;
    smd.shrinkOpts = row.opts;
    smd.keepDist = row.keepDist;
    Cos cos = row.in;
    deform(cos);
    expect_cos(cos, row.out);
  }
}

TEST_F(ShrinkwrapTest, TargetsEqualToTheObjectAreDroppedAndNothingMoves)
{
  // Wrapping an object onto itself makes no sense, so both pointers are cleared in the modifier
  // record itself and the positions come back unchanged.
  smd.target = &ob;
  smd.auxTarget = &ob;
  Cos cos = {{0.5f, 0.5f, 3}};
  deform(cos);
  EXPECT_EQ(smd.target, nullptr);
  EXPECT_EQ(smd.auxTarget, nullptr);
  expect_cos(cos, {{0.5f, 0.5f, 3}});
}

TEST_F(ShrinkwrapTest, GroupWeightsScaleTheMove)
{
  bDeformGroup *dg = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
  std::strcpy(dg->name, "Group");
  QVI_list_push_back(&ob.defbase, dg);
  // The modifier finds the group by name. It is the only group on the object, hence index 0 in the
  // weights below.
  std::strcpy(smd.vgroup_name, "Group");
  const Cos in = {{0.5f, 0.5f, 2}, {1, 1, 2}, {-1, -1, 2}};
  DerivedMesh *dm = points_dm(in);
  MDeformVert *dvert = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&dm->vertData, CDMDeformVert, CD_ZEROED, nullptr, 3));
  QKE_defvert_weight_ensure(&dvert[0], 0)->weight = 0.5f;
  QKE_defvert_weight_ensure(&dvert[1], 0)->weight = 0.0f;
  QKE_defvert_weight_ensure(&dvert[2], 0)->weight = 1.0f;
  Cos cos = in;
  deform(cos, dm);
  // Each vertex starts 2 above the surface and covers its weight's share of the way: 0.5 ends at z
  // = 1, 0 stays at 2, and 1 reaches 0.
  expect_cos(cos, {{0.5f, 0.5f, 1}, {1, 1, 2}, {-1, -1, 0}});
  dm->release(dm);
}

TEST_F(ShrinkwrapTest, ProjectionNeedsADirectionAndTakesTheNearerHit)
{
  /* A second surface: the square at z = 1.5 as auxiliary target, nearer from above. */
  Mesh *aux_mesh = make_mesh({{-2, -2, 1.5f}, {2, -2, 1.5f}, {2, 2, 1.5f}, {-2, 2, 1.5f}},
                             {{0, 1, 2, 0}, {0, 2, 3, 0}});
  Object aux = {};
  aux.type = OB_MESH;
  aux.data = aux_mesh;
  QVI_m4_identity(aux.obmat);
  smd.shrinkType = MOD_SHRINKWRAP_PROJECT;
  smd.projAxis = MOD_SHRINKWRAP_AXIS_Z;
  struct Row {
    const char *what;
    short opts;
    bool with_aux;
    float z_in, z_out;
  };
  // From z = 1 the second surface is 0.5 above and the target 1 below, so the vertex goes up to
  // 1.5. From z = 0.25 the distances are 1.25 and 0.25, so it goes down to 0. Where no direction
  // is enabled, or the ray meets nothing, the vertex stays where it was.
  const Row rows[] = {
      {"no direction", 0, false, 1.0f, 1.0f},
      {"positive only, the surface below is missed", MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE, false,
       1.0f, 1.0f},
      {"negative only", MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE, false, 1.0f, 0.0f},
      {"both, the auxiliary surface above is nearer", 0x3, true, 1.0f, 1.5f},
      {"both, the target below is nearer", 0x3, true, 0.25f, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    smd.shrinkOpts = row.opts;
    smd.auxTarget = row.with_aux ? &aux : nullptr;
    Cos cos = {{0.5f, 0.25f, row.z_in}};
    deform(cos);
    expect_cos(cos, {{0.5f, 0.25f, row.z_out}});
  }
  // The auxiliary object is local to this test and TearDown clears only the caches of the target,
  // so it has to be done here.
  QKE_mesh_caches_clear(&aux);
}

TEST_F(ShrinkwrapTest, CullingRefusesHitsByTheFacesSide)
{
  /* The target's normals point to +z; a ray going down meets it from the front. */
  smd.shrinkType = MOD_SHRINKWRAP_PROJECT;
  smd.projAxis = MOD_SHRINKWRAP_AXIS_Z;
  struct Row {
    const char *what;
    short opts;
    float z_in, z_out;
  };
  // A culled hit counts as no hit, so the vertex keeps its height. In the last row the ray starts
  // at z = -1 and goes up, so it meets the back of the square.
  const Row rows[] = {
      {"down onto the front, back faces culled",
       MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE | MOD_SHRINKWRAP_OPT_CULL_BACK, 1.0f, 0.0f},
      {"down onto the front, front faces culled",
       MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE | MOD_SHRINKWRAP_OPT_CULL_FRONT, 1.0f, 1.0f},
      {"up onto the back, back faces culled",
       MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE | MOD_SHRINKWRAP_OPT_CULL_BACK, -1.0f, -1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    smd.shrinkOpts = row.opts;
    Cos cos = {{0.5f, 0.25f, row.z_in}};
    deform(cos);
    expect_cos(cos, {{0.5f, 0.25f, row.z_out}});
  }
}

TEST_F(ShrinkwrapTest, ProjectionAlongNormalsNeedsAMesh)
{
  smd.shrinkType = MOD_SHRINKWRAP_PROJECT;
  smd.shrinkOpts = MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE | MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE;
  // With no axis chosen the direction comes from the vertex normals.
  smd.projAxis = 0;
  /* A lattice has no derived mesh and no normals: nothing moves. */
  Lattice lt = {};
  ob.type = OB_LATTICE;
  ob.data = &lt;
  Cos cos = {{0.5f, 0.25f, 1}};
  deform(cos);
  expect_cos(cos, {{0.5f, 0.25f, 1}});
  /* A mesh's vertex normals (+z) give the direction. */
  ob.type = OB_MESH;
  ob.data = nullptr;
  // The mesh is handed over as a derived mesh, so the object's own data may be null. The normals
  // point away from the target; the vertex reaches it because the negative direction is enabled
  // too.
  DerivedMesh *dm = points_dm(cos);
  deform(cos, dm);
  expect_cos(cos, {{0.5f, 0.25f, 0}});
  dm->release(dm);
}

TEST_F(ShrinkwrapTest, TransformedTargetsAreQueriedInTheirSpace)
{
  /* The target moved up by 1 and scaled by 2: its square covers [-4, 4]^2 at z = 1. */
  QVI_m4_from_scale(target.obmat, std::array<float, 3>{2, 2, 2}.data());
  // The translation is in the fourth row of the matrix and is written after the scale has filled
  // it.
  target.obmat[3][2] = 1.0f;
  smd.shrinkType = MOD_SHRINKWRAP_PROJECT;
  smd.shrinkOpts = MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE;
  smd.projAxis = MOD_SHRINKWRAP_AXIS_Z;
  // x = 3 lies outside the unscaled square but inside the scaled one. In the target's space the
  // point is (1.5, 0.25, 1.5), and its hit at z = 0 is z = 1 in the world.
  Cos cos = {{3, 0.5f, 4}};
  deform(cos);
  expect_cos(cos, {{3, 0.5f, 1}});
  smd.shrinkType = MOD_SHRINKWRAP_NEAREST_SURFACEPOINT;
  // In the target's space this is (2.5, 0, 0.5), whose nearest point (2, 0, 0) is (4, 0, 1) in the
  // world.
  cos = {{5, 0, 2}};
  deform(cos);
  expect_cos(cos, {{4, 0, 1}});
}

TEST_F(ShrinkwrapTest, SubdivisionLevelsProjectFromSmoothedPositions)
{
  /* A cube around the origin, projected straight down onto the target: each vertex lands below
   * its smoothed position, which lies inside the cube's corners. */
  const Cos corners = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const std::vector<std::array<int, 4>> quads = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                 {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  // No edges are given; they are derived from the faces once the faces are filled in.
  DerivedMesh *dm = CDDM_new(8, 0, 6);
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < corners.size(); i++) {
    std::copy(corners[i].begin(), corners[i].end(), mv[i].co);
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < quads.size(); i++) {
    mf[i].v1 = quads[i][0];
    mf[i].v2 = quads[i][1];
    mf[i].v3 = quads[i][2];
    mf[i].v4 = quads[i][3];
  }
  CDDM_calc_edges(dm);
  CDDM_calc_normals(dm);

  smd.shrinkType = MOD_SHRINKWRAP_PROJECT;
  // The target cuts the cube in half, so the lower corners have to go up and the upper ones down;
  // both directions are needed.
  smd.shrinkOpts = MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE | MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE;
  smd.projAxis = MOD_SHRINKWRAP_AXIS_Z;
  // The level is still zero here, so this is the comparison case: every corner moves straight to z
  // = 0 and keeps its |x| of 1.
  Cos unsmoothed = corners;
  deform(unsmoothed, dm);
  for (const auto &co : unsmoothed) {
    EXPECT_NEAR(std::fabs(co[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(co[2], 0.0f, 1e-5f);
  }

  /* A negative stored level means no subdivision. */
  for (int levels : {1, -3}) {
    SCOPED_TRACE(levels);
    smd.subsurfLevels = char(levels);
    // The positions always start from the original corners, since the previous call has rewritten
    // its own copy.
    Cos cos = corners;
    deform(cos, dm);
    for (size_t i = 0; i < cos.size(); i++) {
      EXPECT_NEAR(cos[i][2], 0.0f, 1e-5f);
      if (levels > 0) {
        // The bounds only require that smoothing pulled the vertex inwards from 1 without
        // collapsing it to the centre; the exact value is left open. By the symmetry of the cube
        // |x| and |y| must still agree.
        EXPECT_GT(std::fabs(cos[i][0]), 0.3f) << "vertex " << i;
        EXPECT_LT(std::fabs(cos[i][0]), 0.9f) << "vertex " << i;
        EXPECT_NEAR(std::fabs(cos[i][0]), std::fabs(cos[i][1]), 1e-5f);
      }
      else {
        EXPECT_NEAR(std::fabs(cos[i][0]), 1.0f, 1e-5f);
      }
    }
  }
  dm->release(dm);
}
