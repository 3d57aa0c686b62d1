/* The snap search: which element wins on screen distance and depth, which objects are
 * candidates in each scope, the edit mesh's excluded elements, faces through the tree, the
 * bound-box shortcut, and the surface crossings of volume snapping with their merging. */

#include "transform.h"

#include "../../mesh/tests/editmesh_scene_fixture.h"

#include "QKE_DerivedMesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_bounds.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QKE_context.h"
#include "QKE_editbone.h"
#include "QKE_scene.h"

#include "armature_types.h"
#include "bone_types.h"
#include "dupli_types.h"
#include "pose_types.h"
#include "space_types.h"

#include "screen_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{

/* An orthographic identity view of 200 x 100 pixels: world (x, y) is pixel
 * (100 (1 + x), 50 (1 + y)) and the view ray runs down -Z from z = 1000. */
class SnapSearch : public EditMeshSceneTest
{
protected:
  ARegion region = {};
  RegionView3D rv3d = {};
  View3D v3d = {};
  // Objects given an edit mesh through edit(), kept so that TearDown can free each edit mesh.
  std::vector<Object *> edited;

  // The base fixture must run first because it makes the scene, whose layers and tool settings are
  // used here. With identity matrices and a 200 x 100 region, world -1 .. 1 fills the view: x =
  // 0.5 lands on pixel 150 and y = 0.5 on pixel 75.
  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = 200;
    region.winy = 100;
    region.regiondata = &rv3d;
    QVI_m4_identity(rv3d.viewmat);
    QVI_m4_identity(rv3d.viewinv);
    QVI_m4_identity(rv3d.persmat);
    QVI_m4_identity(rv3d.persinv);
    rv3d.persp = RV3D_ORTHO;
    v3d.lay = scene->lay;
    v3d.far = 100.0f;
    // Mode 1 snaps to vertices. Tests about edges set 2 and tests about faces set 3 before they
    // search.
    scene->toolsettings->snap_mode = 1;
  }
  // The edit meshes go first, while the objects that own them still exist; the base TearDown comes
  // last.
  void TearDown() override
  {
    for (Object *ob : edited) {
      edit_mesh_free(ob);
    }
    EditMeshSceneTest::TearDown();
  }

  /* A mesh object at loc, neither selected nor active. */
  Object *placed(const std::vector<std::array<float, 3>> &cos,
                 const std::vector<std::array<int, 4>> &faces, float x = 0, float y = 0,
                 float z = 0)
  {
    Object *ob = mesh_object(cos, faces);
    ob->loc[0] = x;
    ob->loc[1] = y;
    ob->loc[2] = z;
    // The search works with the object's matrix, so the new location counts only after this
    // evaluation. A test that later changes size or rotation has to evaluate again.
    QKE_object_evaluate_transform(scene, ob);
    // The selection is cleared on both the base and the object, and no object is left active,
    // because either state can take an object out of the search or change how it is treated. A
    // test that wants such a state sets it after this call.
    base(ob)->flag &= ~BA_SELECT;
    ob->flag &= ~BA_SELECT;
    scene->basact = nullptr;
    return ob;
  }
  Base *base(Object *ob)
  {
    return QKE_scene_find_base(ob, scene);
  }
  // Builds the edit mesh from the object's mesh and makes the object the scene's edit object.
  // snap() does not read scene->obedit: the caller must still pass the object as its obedit
  // argument.
  EditMesh *edit(Object *ob)
  {
    EM_editmesh_from_mesh(scene, ob);
    edited.push_back(ob);
    scene->obedit = ob;
    return static_cast<Mesh *>(ob->data)->edit_mesh;
  }

  // Result of one search. dist goes in as the pixel limit and comes out as the distance of the
  // element found; on a miss it keeps the limit.
  struct Hit {
    int found;
    int dist;
    float loc[3];
    float no[3];
  };
  // Runs one search at pixel (px, py) with the fixture's view. loc and no start at zero, so a test
  // that checks that outputs are left alone has to call snap_objects itself with its own start
  // values.
  Hit snap(float px, float py, int scope, Object *obedit = nullptr, int dist = 30)
  {
    Hit h = {0, dist, {}, {}};
    const float mval[2] = {px, py};
    h.found = snap_objects(scene, &v3d, &region, obedit, mval, &h.dist, h.loc, h.no, scope);
    return h;
  }
};

/* A small triangle about the origin: the corner at (0, 0) is pixel (100, 50). */
const std::vector<std::array<float, 3>> kTriangle = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
// A fourth index of 0 marks a triangle. Quads must therefore keep vertex 0 out of their last
// place, as the cube's faces further down do.
const std::vector<std::array<int, 4>> kTriangleFace = {{0, 1, 2, 0}};

/* A unit quad in z = 0 spanning -0.5 .. 0.5. */
const std::vector<std::array<float, 3>> kQuad = {
    {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
const std::vector<std::array<int, 4>> kQuadFace = {{0, 1, 2, 3}};

// Input for the single-element tests: an object at the origin, a ray down -Z from z = 10 and a
// mouse position. The ray passes through pixel (125, 50) but the mouse is at (120, 50), so an
// element right on the ray is 5 pixels away on screen. Its depth is 10 - z, for example 8 at z =
// 2.
struct Frame {
  float obmat[4][4];
  float timat[3][3];
  float ray_start[3] = {0.25f, 0.0f, 10.0f};
  float ray_dir[3] = {0.0f, 0.0f, -1.0f};
  float mval[2] = {120.0f, 50.0f};
  Frame()
  {
    QVI_m4_identity(obmat);
    QVI_m3_identity(timat);
  }
};

TEST_F(SnapSearch, VertexWinsOnlyWhenAsNearOnScreenAndStrictlyNearer)
{
  /* The vertex (0.25, 0, 2) is pixel (125, 50): 5 pixels from the mouse, depth 8. */
  struct Row {
    const char *name;
    int best_dist;
    float best_depth;
    bool wins;
  };
  // The candidate is always 5 pixels away at depth 8; the rows change the best so far. An equal
  // pixel distance is accepted but an equal depth is not. In the third row 5 > 4 rejects the
  // vertex although 8 is far below 100.
  const Row rows[] = {
      {"as near on screen, nearer in depth", 5, 8.5f, true},
      {"as near on screen, same depth", 5, 8.0f, false},
      {"nearer in depth but farther on screen", 4, 100.0f, false},
      {"nearer on screen and in depth", 6, 9.0f, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Frame f;
    const float co[3] = {0.25f, 0.0f, 2.0f};
    // Mesh normals are shorts in which 32767 stands for 1.0, so this is +Y and must come back as
    // the float 1 in nor[1].
    const short no[3] = {0, 32767, 0};
    float loc[3] = {}, nor[3] = {};
    int dist = row.best_dist;
    float depth = row.best_depth;
    const int won = snap_test_vertex(&region, co, no, f.mval, f.ray_start, f.ray_start, f.ray_dir,
                                     f.obmat, f.timat, loc, nor, &dist, &depth);
    EXPECT_EQ(won != 0, row.wins);
    if (row.wins) {
      EXPECT_EQ(dist, 5);
      EXPECT_FLOAT_EQ(depth, 8.0f);
      EXPECT_FLOAT_EQ(loc[0], 0.25f);
      EXPECT_FLOAT_EQ(loc[2], 2.0f);
      EXPECT_NEAR(nor[1], 1.0f, 1e-6f);
    }
    else {
      // A losing vertex must leave the best distance and depth untouched, since the same two
      // variables are carried from one candidate to the next.
      EXPECT_EQ(dist, row.best_dist);
      EXPECT_EQ(depth, row.best_depth);
    }
  }
}

// The vertex at z = 12 lies above the ray's start at z = 10, which gives a depth of -2. That is
// less than FLT_MAX and the vertex is well within 30 pixels, so without a check of the sign it
// would win.
TEST_F(SnapSearch, VertexBehindTheRayStartIsNeverTaken)
{
  Frame f;
  const float co[3] = {0.25f, 0.0f, 12.0f};
  float loc[3] = {}, nor[3] = {};
  int dist = 30;
  float depth = FLT_MAX;
  EXPECT_EQ(snap_test_vertex(&region, co, nullptr, f.mval, f.ray_start, f.ray_start, f.ray_dir,
                             f.obmat, f.timat, loc, nor, &dist, &depth),
            0);
}

TEST_F(SnapSearch, VertexThatCannotBeProjectedIsNeverTaken)
{
  /* In perspective, a point on the camera's plane has w = 0. */
  rv3d.persmat[2][3] = -1.0f;
  // With these two entries w = -z, which is 0 for the vertex at z = 0.
  rv3d.persmat[3][3] = 0.0f;
  Frame f;
  const float start[3] = {0.25f, 0.0f, 10.0f};
  const float co[3] = {0.25f, 0.0f, 0.0f};
  float loc[3] = {}, nor[3] = {};
  // The huge pixel limit and FLT_MAX depth rule out the other reasons for rejection: the vertex is
  // 10 in front of the ray's start, so the failed projection alone must turn it down.
  int dist = 1 << 30;
  float depth = FLT_MAX;
  EXPECT_EQ(snap_test_vertex(&region, co, nullptr, f.mval, start, start, f.ray_dir, f.obmat,
                             f.timat, loc, nor, &dist, &depth),
            0);
}

TEST_F(SnapSearch, EdgePointMayBeSlightlyDeeperThanTheBest)
{
  /* The edge x = 0.25, z = 2 crosses the ray's line at (0.25, 0, 2): pixel (125, 50), depth 8. */
  struct Row {
    const char *name;
    float best_depth;
    bool wins;
  };
  // Edges get a tolerance of about 0.1 % in depth, where a vertex must be strictly nearer. With a
  // best of 8 / 1.0009 = 7.9928 the edge at depth 8 still wins; with 8 / 1.0011 = 7.9912 it does
  // not.
  const Row rows[] = {
      {"0.09 % deeper", 8.0f / 1.0009f, true},
      {"0.11 % deeper", 8.0f / 1.0011f, false},
      {"same depth", 8.0f, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Frame f;
    const float v1[3] = {0.25f, 0.5f, 2.0f}, v2[3] = {0.25f, -0.5f, 2.0f};
    float loc[3] = {}, nor[3] = {};
    // This equals the edge point's own distance from the mouse, so the screen test passes as a tie
    // and depth alone decides each row.
    int dist = 5;
    float depth = row.best_depth;
    const int won = snap_test_edge(&region, v1, nullptr, v2, nullptr, f.mval, f.ray_start,
                                   f.ray_start, f.ray_dir, f.obmat, f.timat, loc, nor, &dist,
                                   &depth);
    EXPECT_EQ(won != 0, row.wins);
    if (row.wins) {
      EXPECT_FLOAT_EQ(depth, 8.0f);
      EXPECT_NEAR(loc[1], 0.0f, 1e-6f);
    }
  }
}

// The point taken is the one on the segment closest to the ray, and the normal is mixed by the
// same factor. In the first row y runs from 0.75 to -0.25 and the ray is at y = 0, a quarter of
// the way from v2: 0.25 of +Z and 0.75 of +X. An edge parallel to the ray has no single closest
// point and is rejected.
TEST_F(SnapSearch, EdgeClampsToItsEndsAndInterpolatesNormals)
{
  struct Row {
    const char *name;
    float v1[3], v2[3];
    bool found;
    float loc[3];
    float no[3]; /* unnormalised expectation */
  };
  /* v1's normal is +Z, v2's +X. */
  const Row rows[] = {
      {"a quarter of the way from v2", {0.25f, 0.75f, 2}, {0.25f, -0.25f, 2}, true,
       {0.25f, 0, 2}, {0.75f, 0, 0.25f}},
      {"past v1: v1", {0.25f, -0.1f, 2}, {0.25f, -0.5f, 2}, true, {0.25f, -0.1f, 2}, {0, 0, 1}},
      {"past v2: v2", {0.25f, -0.5f, 2}, {0.25f, -0.1f, 2}, true, {0.25f, -0.1f, 2}, {1, 0, 0}},
      {"collapsed: its point", {0.25f, 0.02f, 2}, {0.25f, 0.02f, 2}, true, {0.25f, 0.02f, 2},
       {0, 0, 1}},
      {"along the ray", {0.25f, 0, 2}, {0.25f, 0, 3}, false, {}, {}},
      {"behind the ray start", {0.25f, 0.5f, 12}, {0.25f, -0.5f, 12}, false, {}, {}},
  };
  const short n1[3] = {0, 0, 32767}, n2[3] = {32767, 0, 0};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Frame f;
    float loc[3] = {}, nor[3] = {};
    int dist = 30;
    float depth = FLT_MAX;
    const int won = snap_test_edge(&region, row.v1, n1, row.v2, n2, f.mval, f.ray_start,
                                   f.ray_start, f.ray_dir, f.obmat, f.timat, loc, nor, &dist,
                                   &depth);
    ASSERT_EQ(won != 0, row.found);
    if (!row.found) {
      continue;
    }
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(loc[i], row.loc[i], 1e-5f) << i;
    }
    // The returned normal has unit length, so the mix is normalized before comparing: (0.75, 0,
    // 0.25) has length 0.79 and becomes about (0.949, 0, 0.316).
    float expect[3];
    QVI_v3_copy(expect, row.no);
    QVI_v3_normalize(expect);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(nor[i], expect[i], 1e-4f) << i;
    }
  }
}

TEST_F(SnapSearch, ObjectScopesChooseTheCandidates)
{
  /* Object A's corner lies over object B's, nearer to the viewer. */
  struct Row {
    const char *name;
    int scope;
    // Changes A's state before the search. It is a plain function pointer, so the lambdas in the
    // table cannot capture anything.
    void (*setup)(Scene *scene, Base *a, Object *ob_a);
    float expect_z; /* the hit's height: 1 for A, 0 for B */
  };
  const Row rows[] = {
      {"nearer wins", SNAP_SCOPE_NOT_SELECTED, [](Scene *, Base *, Object *) {}, 1.0f},
      {"selected object skipped", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *, Base *a, Object *) { a->flag |= BA_SELECT; }, 0.0f},
      {"child deselected for the run skipped", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *, Base *a, Object *) { a->flag |= 0x2; }, 0.0f},
      {"object moving with the run skipped", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *, Base *a, Object *) { a->flag |= 0x4; }, 0.0f},
      {"object whose data moves skipped", SNAP_SCOPE_ALL,
       [](Scene *, Base *a, Object *) { a->flag |= 0x8; }, 0.0f},
      {"hidden object skipped", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *, Base *, Object *ob) { ob->restrictflag |= 1; }, 0.0f},
      {"unselectable object skipped", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *, Base *, Object *ob) { ob->restrictflag |= 2; }, 0.0f},
      {"object off the view's layers skipped", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *, Base *a, Object *) { a->lay = 1 << 19; }, 0.0f},
      {"active object skipped outside the selection scope", SNAP_SCOPE_NOT_EDIT,
       [](Scene *scene, Base *a, Object *) { scene->basact = a; }, 0.0f},
      {"active unselected object kept in the selection scope", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *scene, Base *a, Object *) { scene->basact = a; }, 1.0f},
      {"active object in particle edit searched though selected", SNAP_SCOPE_NOT_SELECTED,
       [](Scene *scene, Base *a, Object *ob) {
         // Selection alone would exclude A, as the second row shows. Being active with this mode
         // set brings it back, so the hit is at height 1.
         a->flag |= BA_SELECT;
         scene->basact = a;
         ob->mode = 0x20;
       },
       1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    v3d.lay = 1;
    Object *b = placed(kTriangle, kTriangleFace);
    Object *a = placed(kTriangle, kTriangleFace, 0, 0, 1);
    base(a)->lay = base(b)->lay = 1;
    // Runs after the layers are set, because one row moves A to another layer and that must not be
    // overwritten.
    row.setup(scene, base(a), a);
    const Hit h = snap(100, 50, row.scope);
    // Both corners project to pixel (100, 50), so something is found at distance 0 in every row.
    // Whether A took part shows in the height alone.
    EXPECT_EQ(h.found, 1);
    EXPECT_EQ(h.dist, 0);
    EXPECT_FLOAT_EQ(h.loc[2], row.expect_z);
    /* Leave no candidates behind for the next row. */
    a->restrictflag = b->restrictflag = 1;
    a->mode = 0;
    scene->basact = nullptr;
  }
}

TEST_F(SnapSearch, NothingFoundLeavesTheOutputs)
{
  placed(kTriangle, kTriangleFace);
  Hit h = {0, 30, {7, 7, 7}, {}};
  // The triangle's corners are at pixels (100, 50), (150, 50) and (100, 75), all more than 30
  // pixels from here. The 7s in loc would reveal a write on a miss.
  const float mval[2] = {190.0f, 90.0f};
  h.found = snap_objects(scene, &v3d, &region, nullptr, mval, &h.dist, h.loc, h.no,
                         SNAP_SCOPE_NOT_SELECTED);
  EXPECT_EQ(h.found, 0);
  EXPECT_EQ(h.dist, 30);
  EXPECT_FLOAT_EQ(h.loc[0], 7.0f);
}

TEST_F(SnapSearch, EditMeshExcludesSelectedAndHiddenElements)
{
  /* Corners at pixels (100, 50), (102, 50) and (100, 54) over a plain triangle below. */
  const std::vector<std::array<float, 3>> cos = {{0, 0, 1}, {0.02f, 0, 1}, {0, 0.08f, 1}};
  placed(kTriangle, kTriangleFace);
  Object *ob = placed(cos, kTriangleFace);
  scene->basact = base(ob);
  EditMesh *em = edit(ob);
  ASSERT_NE(em, nullptr);
  // The vertices are kept in list order, so that index 0 is the corner at pixel (100, 50) and
  // index 1 the one at (102, 50).
  std::vector<EditMeshVert *> verts;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->select = 0;
    verts.push_back(eve);
  }
  ASSERT_EQ(verts.size(), 3u);

  struct Row {
    const char *name;
    int scope;
    bool select0, hide1;
    int dist;
    float z;
  };
  // In the second and third rows the triangle below has a corner at 0 pixels, yet the edit mesh's
  // vertex at 2 or 4 pixels is expected. By the vertex rule this needs the edit object to be
  // searched first: the corner below, at depth 1000, then cannot replace a vertex at depth 999.
  // Searched the other way round, the corner below would stay the best.
  const Row rows[] = {
      {"every vertex a candidate", SNAP_SCOPE_ALL, false, false, 0, 1},
      {"selected vertex skipped", SNAP_SCOPE_ALL, true, false, 2, 1},
      {"selected and hidden vertices skipped", SNAP_SCOPE_ALL, true, true, 4, 1},
      {"edit object no candidate at all", SNAP_SCOPE_NOT_EDIT, false, false, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one edit mesh, so both flags are written each time, also to clear what the
    // row before has set.
    verts[0]->select = row.select0 ? EM_SELECT : 0;
    verts[1]->hide = row.hide1 ? 1 : 0;
    const Hit h = snap(100, 50, row.scope, ob);
    EXPECT_EQ(h.found, 1);
    EXPECT_EQ(h.dist, row.dist);
    EXPECT_FLOAT_EQ(h.loc[2], row.z);
  }
}

TEST_F(SnapSearch, EditMeshEdgesWithASelectedEndAreSkipped)
{
  scene->toolsettings->snap_mode = 2;
  /* Edge 0-1 runs along y = 0 (pixel row 50), edge 1-2 farther up the diagonal. */
  Object *ob = placed(kTriangle, kTriangleFace, 0, 0, 1);
  scene->basact = base(ob);
  EditMesh *em = edit(ob);
  ASSERT_NE(em, nullptr);
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->select = 0;
  }
  // The mouse is one pixel above edge 0-1. The limit of 10 pixels keeps the other two edges out of
  // reach: edge 2-0 is 25 pixels to the left and edge 1-2 passes 11.5 pixels above.
  Hit h = snap(125, 51, SNAP_SCOPE_ALL, ob, 10);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.dist, 1);
  EXPECT_NEAR(h.loc[1], 0.0f, 1e-5f);

  // Vertex 0 belongs to edges 0-1 and 2-0, so both drop out. Edge 1-2 remains a candidate but is
  // too far away, which leaves nothing to find.
  static_cast<EditMeshVert *>(em->verts.first)->select = EM_SELECT;
  h = snap(125, 51, SNAP_SCOPE_ALL, ob, 10);
  EXPECT_EQ(h.found, 0);
}

TEST_F(SnapSearch, FacesGiveTheNearestCrossingWithItsWorldNormal)
{
  scene->toolsettings->snap_mode = 3;
  placed(kQuad, kQuadFace);
  Object *top = placed(kQuad, kQuadFace, 0.0f, 0.0f, 0.5f);
  /* A tilted top quad: its normal goes through the normal matrix of a stretched object. */
  top->size[0] = 2.0f;
  top->rot[1] = 0.3f;
  // placed() computed the matrix before the size and rotation were set, so it has to be computed
  // again. At x = 0.1 the tilt shifts the top quad's height by about 0.03 from 0.5, still well
  // above the quad at z = 0.
  QKE_object_evaluate_transform(scene, top);
  const Hit h = snap(110, 55, SNAP_SCOPE_NOT_SELECTED);
  ASSERT_EQ(h.found, 1);
  /* Ray parameters near 1000 leave float errors of about 1e-4. */
  EXPECT_NEAR(h.loc[0], 0.1f, 1e-3f);
  EXPECT_NEAR(h.loc[1], 0.1f, 1e-3f);
  /* The plane z' = 0 of the object: world points p with (M^-1 p).z = 0. */
  float imat[4][4], local[3];
  // Taking the hit back to object space shows which quad was hit: a point on the lower quad would
  // have a local z far from 0.
  QVI_m4_invert(imat, top->obmat);
  QVI_m4_transform_point_to(local, imat, h.loc);
  EXPECT_NEAR(local[2], 0.0f, 1e-3f);
  /* The normal is perpendicular to the object's stretched X axis and unit length. */
  EXPECT_NEAR(QVI_v3_dot(h.no, top->obmat[0]), 0.0f, 1e-5f);
  EXPECT_NEAR(QVI_v3_length(h.no), 1.0f, 1e-5f);
}

TEST_F(SnapSearch, BoundBoxShortcutOnlyAboveSixteenFaces)
{
  /* A fan of n triangles around the corner at the origin whose stored box is moved away: only a
   * mesh with more than 16 faces trusts the box. */
  for (int n : {16, 17}) {
    SCOPED_TRACE(n);
    std::vector<std::array<float, 3>> cos = {{0, 0, 0}};
    std::vector<std::array<int, 4>> faces;
    // n triangles around the centre need n + 1 points on the arc, hence <=. They span 1.5 radians
    // and take the indices 1 .. n + 1.
    for (int i = 0; i <= n; i++) {
      const float angle = 1.5f * float(i) / float(n);
      cos.push_back({0.5f * std::cos(angle), 0.5f * std::sin(angle), 0});
    }
    for (int i = 0; i < n; i++) {
      faces.push_back({0, i + 1, i + 2, 0});
    }
    Object *ob = placed(cos, faces);
    ASSERT_NE(QKE_object_final_derived(scene, ob, CD_MASK_OF(CDMVert) | CD_MASK_OF(CDMEdge) | CD_MASK_OF(CDMFace)), nullptr);
    BoundBox *bb = QKE_object_bound_box_get(ob);
    ASSERT_NE(bb, nullptr);
    // The false box covers pixels x 600 .. 700 and y 300 .. 350, far from the mouse. A mesh tested
    // against it is dropped although its centre vertex lies exactly under the mouse. The mesh has
    // been evaluated and its box fetched before this, so the false values are in place when the
    // search starts.
    const float min[3] = {5, 5, 5}, max[3] = {6, 6, 6};
    QKE_boundbox_fill_min_max(bb, min, max);
    const Hit h = snap(100, 50, SNAP_SCOPE_NOT_SELECTED);
    EXPECT_EQ(h.found, n <= 16 ? 1 : 0);
    // Hides the fan of 16 from the second pass, where its corner would be found and hide the miss
    // that is expected for 17.
    ob->restrictflag = 1;
  }
}

// Lists the depths in list order, so that a comparison checks the sorting as well as the contents.
std::vector<float> depths(const ListBase &list)
{
  std::vector<float> out;
  for (auto *p = static_cast<DepthPeel *>(list.first); p; p = p->next) {
    out.push_back(p->depth);
  }
  return out;
}

// A peel is compared with the last one kept, not with a neighbour already removed. In the first
// row 0.0006 goes because it is close to 0, and 0.0012 stays because it is 0.0012 from 0, although
// it was only 0.0006 from the removed one. The rows place the limit between 0.001, which merges,
// and 0.0012, which does not.
TEST_F(SnapSearch, PeelHitsAreSortedAndCloseOnesMerged)
{
  struct Row {
    const char *name;
    std::vector<float> in, out;
  };
  const Row rows[] = {
      {"0, 0.0006, 0.0012 keep the first and third", {0.0012f, 0.0f, 0.0006f}, {0.0f, 0.0012f}},
      {"two surfaces 0.001 apart give one", {0.001f, 0.0f}, {0.0f}},
      {"0.002 apart stay two", {0.002f, 0.0f}, {0.0f, 0.002f}},
      {"sorted nearest first", {3.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 3.0f}},
      {"empty", {}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ListBase list = {};
    for (float d : row.in) {
      auto *p = MEM_calloc_struct<DepthPeel>("DepthPeel");
      p->depth = d;
      QVI_list_push_back(&list, p);
    }
    depth_peel_sort_and_thin(&list);
    // Exact comparison of floats works here because depths are moved about or dropped, never
    // recomputed.
    EXPECT_EQ(depths(list), row.out);
    QVI_list_free_links(&list);
  }
}

TEST_F(SnapSearch, PeelingCrossesEverySurfaceOfEveryObject)
{
  /* A closed cube of side 1 around z = 2 and a quad at z = 0; the selected, active cube is
   * peeled too. The mouse lies in the second triangle of each quad. */
  const std::vector<std::array<float, 3>> cube = {
      {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
      {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
  const std::vector<std::array<int, 4>> cube_faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  Object *floor = placed(kQuad, kQuadFace);
  Object *box = placed(cube, cube_faces, 0, 0, 2);
  // In a snap search with SNAP_SCOPE_NOT_SELECTED each of these flags would take the cube out.
  // Peeling has no scope argument and must still cross it.
  base(box)->flag |= BA_SELECT | 0x4;
  scene->basact = base(box);
  ListBase list = {};
  const float mval[2] = {80.0f, 60.0f};
  depth_peel_objects(scene, &v3d, &region, nullptr, &list, mval);
  // The ray crosses the cube's top and bottom and the quad below. The cube's four side walls are
  // parallel to the ray and add nothing.
  ASSERT_EQ(depths(list).size(), 3u);
  const float expect_z[3] = {2.5f, 1.5f, 0.0f};
  Object *expect_ob[3] = {box, box, floor};
  int i = 0;
  for (auto *p = static_cast<DepthPeel *>(list.first); p; p = p->next, i++) {
    EXPECT_NEAR(p->point[0], -0.2f, 1e-3f);
    EXPECT_NEAR(p->point[1], 0.2f, 1e-3f);
    EXPECT_NEAR(p->point[2], expect_z[i], 1e-3f);
    // The ray starts at z = 1000, so the depths are 997.5, 998.5 and 1000, nearest first.
    EXPECT_NEAR(p->depth, 1000.0f - expect_z[i], 1e-3f);
    // The cube's top and bottom face opposite ways, so the sign of the normal is left out of the
    // check.
    EXPECT_NEAR(std::fabs(p->normal[2]), 1.0f, 1e-5f);
    EXPECT_EQ(p->object, expect_ob[i]);
    EXPECT_EQ(p->used, 0);
  }
  QVI_list_free_links(&list);
}

TEST_F(SnapSearch, BonesSnapByJointsOrSegments)
{
  /* One bone from (0.25, -0.5, 1) to (0.25, 0.5, 1): its head is pixel (125, 25), its middle
   * (125, 50). The mouse is at (120, 50). */
  struct Row {
    const char *name;
    bool edit_mode;
    int snap_mode;
    // Goes to the edit bone or to the pose bone's Bone, depending on edit_mode. The bits differ
    // between the two: hidden is 0x400 for an edit bone and 0x40 for the other.
    int flag;
    // Tested against the armature's layer mask, which is 1 below; 2 shares no bit with it, so that
    // bone is not searched.
    int layer;
    bool found;
    float y;
  };
  const Row rows[] = {
      {"edit bone segment", true, 2, 0, 1, true, 0.0f},
      {"edit bone joints too far", true, 1, 0, 1, false, 0},
      {"edit bone hidden", true, 2, 0x400, 1, false, 0},
      {"edit bone with selected head", true, 2, 0x2, 1, false, 0},
      {"edit bone with selected tail", true, 2, 0x4, 1, false, 0},
      {"edit bone on a hidden layer", true, 2, 0, 2, false, 0},
      {"pose bone segment", false, 2, 0, 1, true, 0.0f},
      {"pose bone hidden", false, 2, 0x40, 1, false, 0},
      {"pose bones give no faces", false, 3, 0, 1, false, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    scene->toolsettings->snap_mode = char(row.snap_mode);
    Object *ob = QKE_object_add_of_type(scene, OB_ARMATURE);
    ASSERT_NE(ob, nullptr);
    QKE_scene_find_base(ob, scene)->flag &= ~BA_SELECT;
    scene->basact = nullptr;
    /* The armature editor is not part of this test: the data is the test's own. */
    bArmature armature = {};
    bArmature *arm = &armature;
    // The armature, bones and pose live on this loop's stack. The object's own data and pose are
    // remembered here and put back after the search, since the object outlives them and is freed
    // with the scene.
    void *saved_data = ob->data;
    ob->data = arm;
    arm->layer = 1;
    const float head[3] = {0.25f, -0.5f, 1.0f}, tail[3] = {0.25f, 0.5f, 1.0f};
    EditBone ebone = {};
    ListBase edit_bones = {};
    Bone bone = {};
    bPoseChannel pchan = {};
    bPose pose = {};
    bPose *saved_pose = ob->pose;
    if (row.edit_mode) {
      QVI_v3_copy(ebone.head, head);
      QVI_v3_copy(ebone.tail, tail);
      ebone.flag = row.flag;
      ebone.layer = row.layer;
      QVI_list_push_back(&edit_bones, &ebone);
      // A list in edbo is what makes the search read edit bones. The search is called without an
      // edit object, so this pointer is the sole sign of edit mode.
      arm->edbo = &edit_bones;
    }
    else {
      bone.flag = row.flag;
      bone.layer = row.layer;
      pchan.bone = &bone;
      QVI_v3_copy(pchan.pose_head, head);
      QVI_v3_copy(pchan.pose_tail, tail);
      QVI_list_push_back(&pose.chanbase, &pchan);
      ob->pose = &pose;
    }
    // The segment is 5 pixels from the mouse, but the joints, at rows 25 and 75, are 25 pixels off
    // in y. A limit of 20 therefore finds the segment and misses the joints.
    const Hit h = snap(120, 50, SNAP_SCOPE_NOT_SELECTED, nullptr, 20);
    arm->edbo = nullptr;
    ob->data = saved_data;
    ob->pose = saved_pose;
    ob->restrictflag = 1;
    EXPECT_EQ(h.found != 0, row.found);
    if (row.found) {
      EXPECT_NEAR(h.loc[0], 0.25f, 1e-5f);
      EXPECT_NEAR(h.loc[1], row.y, 1e-5f);
      EXPECT_EQ(h.dist, 5);
    }
  }
}

/* The instances of the duplicator: its one child placed at (0.25, 0, 0) by the instance
 * matrix, as the animation kernel would list them. */
Object *dupli_child = nullptr;
// Stands in for the scene hook that lists an object's instances. Hooks receive no user data, so
// the child comes through the global above. The list head and its entry are both allocated, and
// test_duplilist_release frees both.
ListBase *test_duplilist_make(Scene *, Object *)
{
  auto *list = MEM_calloc_struct<ListBase>("test duplilist");
  auto *dob = MEM_calloc_struct<DupliObject>("test dupli");
  dob->ob = dupli_child;
  QVI_m4_identity(dob->mat);
  dob->mat[3][0] = 0.25f;
  QVI_list_push_back(list, dob);
  return list;
}
void test_duplilist_release(ListBase *list)
{
  QVI_list_free_links(list);
  MEM_free_block(list);
}

TEST_F(SnapSearch, InstancesAreSearchedAndPeeledAtTheirMatrices)
{
  // The hooks are global to the program, so they are saved here and restored at the end for the
  // tests that follow.
  const QKE_SceneHooks saved = QKE_scene_hooks;
  QKE_scene_hooks.object_make_duplilist = test_duplilist_make;
  QKE_scene_hooks.object_release_duplilist = test_duplilist_release;
  dupli_child = placed(kQuad, kQuadFace);
  /* The child itself stays out of the search; only its instance at x + 0.25 is found. */
  dupli_child->restrictflag = 1;
  Object *duplicator = placed(kTriangle, kTriangleFace, 0, 0, -5);
  // This flag marks the object as having instances; the search then asks the hook for them.
  duplicator->transflag |= OB_DUPLIVERTS;

  scene->toolsettings->snap_mode = 1;
  // The child's corner (0.5, 0.5) moves with the instance to (0.75, 0.5), which is pixel (175,
  // 75). The duplicator's own triangle reaches no further than pixel 150 and is outside the limit
  // of 10.
  const Hit h = snap(175, 75, SNAP_SCOPE_NOT_SELECTED, nullptr, 10);
  EXPECT_EQ(h.found, 1);
  EXPECT_NEAR(h.loc[0], 0.75f, 1e-5f);
  EXPECT_NEAR(h.loc[1], 0.5f, 1e-5f);

  ListBase peels = {};
  // World x = 0.6 lies on the instance, which spans -0.25 .. 0.75, but beyond the child's own quad
  // and the duplicator's triangle, both of which end at 0.5. Exactly one crossing is expected.
  const float mval[2] = {160.0f, 50.0f};
  dupli_child->restrictflag = 0;
  duplicator->restrictflag = 0;
  QKE_scene_find_base(dupli_child, scene)->lay = 0; /* only through the instance */
  depth_peel_objects(scene, &v3d, &region, nullptr, &peels, mval);
  ASSERT_NE(peels.first, nullptr);
  auto *p = static_cast<DepthPeel *>(peels.first);
  EXPECT_NEAR(p->point[0], 0.6f, 1e-3f);
  // The peel names the object whose mesh was crossed, not the duplicator that placed it.
  EXPECT_EQ(p->object, dupli_child);
  EXPECT_EQ(p->next, nullptr);
  QVI_list_free_links(&peels);
  QKE_scene_hooks = saved;
}

// These entry points receive no view, scene or region: they must take them from the context. The
// area needs both the 3D view type and the fixture's view in its space list.
TEST_F(SnapSearch, ContextEntriesSearchTheContextsView)
{
  const CTX_ServiceHooks saved_hooks = CTX_hooks;
  ScrArea area = {};
  area.spacetype = SPACE_VIEW3D;
  v3d.spacetype = SPACE_VIEW3D;
  QVI_list_push_back(&area.spacedata, &v3d);
  bContext *C = CTX_create();
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  CTX_set_scene(C, scene);
  placed(kQuad, kQuadFace);

  // Pixel (50, 25) is the quad's corner (-0.5, -0.5), so the distance is 0.
  const float mval[2] = {50.0f, 25.0f};
  int dist = 30;
  float loc[3] = {}, no[3] = {};
  EXPECT_EQ(ED_transform_snap_objects_context(C, mval, &dist, loc, no, SNAP_SCOPE_ALL), 1);
  EXPECT_EQ(dist, 0);
  EXPECT_FLOAT_EQ(loc[0], -0.5f);
  EXPECT_FLOAT_EQ(loc[1], -0.5f);

  ListBase peels = {};
  const float middle[2] = {100.0f, 50.0f};
  ED_transform_peel_objects_context(C, &peels, middle);
  // The origin lies on the diagonal shared by the quad's two triangles, yet the surface must count
  // once.
  EXPECT_EQ(depths(peels).size(), 1u);
  QVI_list_free_links(&peels);

  /* Without a 3D view nothing is searched. */
  area.spacetype = SPACE_IMAGE;
  dist = 30;
  EXPECT_EQ(ED_transform_snap_objects_context(C, mval, &dist, loc, no, SNAP_SCOPE_ALL), 0);
  // The list was emptied above, so a first entry here could come from this call alone.
  ED_transform_peel_objects_context(C, &peels, middle);
  EXPECT_EQ(peels.first, nullptr);
  // The view is a fixture member and the area a local, both only lent to the context, which is
  // freed here before the saved hooks come back.
  CTX_free(C);
  CTX_hooks = saved_hooks;
}

}  // namespace
