#include "curve_object_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QVI_math_matrix.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"

#include <cstring>

#include <cmath>

using namespace curve_test;

namespace {

class LatticeTest : public CurveObjectTest
{
protected:
  Object *lattice_object(int u, int v, int w)
  {
    Object *ob = add_object(OB_LATTICE);
    QVI_m4_identity(ob->obmat);
    QKE_lattice_resize(lattice(ob), u, v, w, nullptr);
    return ob;
  }
  static Lattice *lattice(Object *ob) { return static_cast<Lattice *>(ob->data); }
  // Points are stored with u fastest, then v, then w: in a 3 x 3 x 3 lattice (1, 1, 1) is (1 * 3 +
  // 1) * 3 + 1 = 13. There is no range check, and the reference points into lt->def, so take a new
  // one after a resize.
  static BPoint &point(Lattice *lt, int u, int v, int w)
  {
    return lt->def[(w * lt->pntsv + v) * lt->pntsu + u];
  }
};

TEST_F(LatticeTest, NewLatticeAndResizeLimits)
{
  Lattice *lt = QKE_lattice_create("Lattice");
  ASSERT_NE(lt, nullptr);
  EXPECT_EQ(lt->pntsu, 2);
  EXPECT_EQ(lt->pntsv, 2);
  EXPECT_EQ(lt->pntsw, 2);
  EXPECT_EQ(lt->typeu, 2);
  EXPECT_FLOAT_EQ(lt->def[0].vec[0], -0.5f);
  EXPECT_FLOAT_EQ(lt->def[7].vec[0], 0.5f);
  EXPECT_FLOAT_EQ(lt->def[7].vec[2], 0.5f);

  // 31 x 32 x 32 is 31744 points. A request over the limit is cut down, and the axes need not end
  // up equal.
  QKE_lattice_resize(lt, 40, 40, 40, nullptr);
  EXPECT_EQ(lt->pntsu, 31);
  EXPECT_EQ(lt->pntsv, 32);
  EXPECT_EQ(lt->pntsw, 32);

  float start, step;
  QKE_lattice_grid_start_step(0, 5, &start, &step);
  EXPECT_FLOAT_EQ(start, -1.0f);
  EXPECT_FLOAT_EQ(step, 0.5f);
  QKE_lattice_grid_start_step(LT_GRID, 1, &start, &step);
  EXPECT_EQ(step, 0.0f);
}

TEST_F(LatticeTest, RestLatticeLeavesPointsAndMovedCornerPulls)
{
  Object *ltob = lattice_object(4, 4, 4);
  float p[3][3] = {{0.2f, 0.1f, -0.3f}, {-0.7f, 0.4f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  float(*pos)[3] = p;
  QKE_lattice_deform_verts(ltob, nullptr, nullptr, pos, 3, nullptr);
  EXPECT_NEAR(p[0][0], 0.2f, 1e-5f);
  EXPECT_NEAR(p[0][2], -0.3f, 1e-5f);
  EXPECT_NEAR(p[1][1], 0.4f, 1e-5f);

  /* Linear 2 x 2 x 2: moving corner (1, 1, 1) by +1 in x moves the centre by 1/8. */
  Object *small = lattice_object(2, 2, 2);
  Lattice *lt = lattice(small);
  lt->typeu = lt->typev = lt->typew = 0;
  point(lt, 1, 1, 1).vec[0] += 1.0f;
  float c[1][3] = {{0.0f, 0.0f, 0.0f}};
  QKE_lattice_deform_verts(small, nullptr, nullptr, c, 1, nullptr);
  EXPECT_NEAR(c[0][0], 0.125f, 1e-5f);
  /* Outside the extent the offsets of the nearest hull points are used. */
  float far[1][3] = {{5.0f, 5.0f, 5.0f}};
  // (5, 5, 5) lies nearest the moved corner and takes its whole offset, 5 + 1 = 6.
  QKE_lattice_deform_verts(small, nullptr, nullptr, far, 1, nullptr);
  EXPECT_NEAR(far[0][0], 6.0f, 1e-4f);
  EXPECT_EQ(lt->latticedata, nullptr);

  /* Not a lattice object: nothing. */
  Object *cu = add_object(OB_CURVE);
  QKE_lattice_deform_verts(cu, nullptr, nullptr, far, 1, nullptr);
  EXPECT_NEAR(far[0][0], 6.0f, 1e-4f);
}

/* A point with no place in the lattice (inf or NaN from an object at the end of its range)
 * keeps its other coordinates finite, each axis on its own. */
TEST_F(LatticeTest, NonFinitePointsLeaveTheOtherAxesAlone)
{
  Object *small = lattice_object(2, 2, 2);
  Lattice *lt = lattice(small);
  lt->typeu = lt->typev = lt->typew = 0;
  // The corner is moved in y, so an infinite or NaN weight from the x axis would spread into y if
  // the axes were not kept apart.
  point(lt, 1, 1, 1).vec[1] += 1.0f;
  const float cases[][3] = {
      {INFINITY, 0.0f, 0.0f}, {-INFINITY, 0.0f, 0.0f}, {NAN, 0.0f, 0.0f}, {1e30f, 0.0f, 0.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    float co[1][3] = {{c[0], c[1], c[2]}};
    QKE_lattice_deform_verts(small, nullptr, nullptr, co, 1, nullptr);
    EXPECT_TRUE(std::isfinite(co[0][1]));
    EXPECT_TRUE(std::isfinite(co[0][2]));
    EXPECT_EQ(std::isnan(co[0][0]), std::isnan(c[0]));
  }
}

TEST_F(LatticeTest, ResizeWithObjectFollowsTheOldDeformation)
{
  Object *ltob = lattice_object(2, 2, 2);
  Lattice *lt = lattice(ltob);
  point(lt, 1, 1, 1).vec[0] += 1.0f;
  // Passing the object makes the new points follow the old shape, with linear weights: the corner
  // gets the full shift, 0.5 + 1 = 1.5, the centre 1/8 of it, and (2, 2, 1), halfway along an
  // edge, 1/2.
  QKE_lattice_resize(lt, 3, 3, 3, ltob);
  ASSERT_EQ(lt->pntsu, 3);
  EXPECT_NEAR(point(lt, 2, 2, 2).vec[0], 1.5f, 1e-5f);
  EXPECT_NEAR(point(lt, 0, 0, 0).vec[0], -0.5f, 1e-5f);
  EXPECT_NEAR(point(lt, 1, 1, 1).vec[0], 0.125f, 1e-5f);
  EXPECT_NEAR(point(lt, 2, 2, 1).vec[0], 0.5f + 0.5f, 1e-5f);
  EXPECT_EQ(lt->typeu, 2); /* the lattice's own interpolation is back */
}

TEST_F(LatticeTest, OutsideModeMovesOnlyTheCentre)
{
  Object *ltob = lattice_object(3, 3, 3);
  Lattice *lt = lattice(ltob);
  point(lt, 2, 1, 1).vec[0] = 2.0f; /* the +x face centre, from 1 */
  lt->flag |= LT_OUTSIDE;
  BPoint before[27];
  std::memcpy(before, lt->def, sizeof(before));
  QKE_lattice_update_outside(lt);
  for (int a = 0; a < 27; a++) {
    if (a == 13) {
      continue;
    }
    EXPECT_EQ(std::memcmp(lt->def[a].vec, before[a].vec, sizeof(float[3])), 0) << a;
    EXPECT_EQ(lt->def[a].hide, 0);
  }
  const BPoint &centre = point(lt, 1, 1, 1);
  // Each axis blends its two opposite face centres at one half. Along x that gives (-1 + 2) / 2 =
  // 0.5, the other two axes give 0, and the mean of the three is 0.5 / 3.
  EXPECT_NEAR(centre.vec[0], 0.5f / 3.0f, 1e-6f);
  EXPECT_NEAR(centre.vec[1], 0.0f, 1e-6f);
  EXPECT_EQ(centre.hide, 1);

  lt->flag &= ~LT_OUTSIDE;
  QKE_lattice_update_outside(lt);
  EXPECT_EQ(centre.hide, 0);
}

TEST_F(LatticeTest, ModifierEvaluationStoresAVertexList)
{
  Object *ltob = lattice_object(2, 3, 2);
  Lattice *lt = lattice(ltob);
  lt->typeu = lt->typev = lt->typew = 0;
  QKE_lattice_eval_modifiers(nullptr, ltob);
  DisplayList *dl = QKE_displist_find_type(&ltob->disp, DL_VERTS);
  ASSERT_NE(dl, nullptr);
  EXPECT_EQ(dl->points, 12);
  EXPECT_EQ(dl->parts, 1);
  int count = 0;
  ASSERT_NE(QKE_object_eval_hooks.displist_deformed_verts, nullptr);
  EXPECT_EQ(QKE_object_eval_hooks.displist_deformed_verts(ltob, &count), dl->verts);
  EXPECT_EQ(count, 12);

  /* The deformation reads the vertex list instead of the points. */
  dl->verts[3 * 11] += 1.0f;
  float c[1][3] = {{0.5f, 1.0f, 0.5f}};
  QKE_lattice_deform_verts(ltob, nullptr, nullptr, c, 1, nullptr);
  EXPECT_NEAR(c[0][0], 1.5f, 1e-5f);
}

TEST_F(LatticeTest, MetaballDisplayListsFollowASkeletalLatticeParent)
{
  Object *ltob = lattice_object(2, 2, 2);
  Lattice *lt = lattice(ltob);
  lt->typeu = lt->typev = lt->typew = 0;
  for (int a = 0; a < 8; a++) {
    lt->def[a].vec[2] += 1.0f; /* the whole lattice lifted by 1 */
  }
  Object *ball = add_object(OB_MESH);
  QVI_m4_identity(ball->obmat);
  DisplayList *dl = QKE_displist_new(DL_QUADS);
  dl->points = 2;
  dl->parts = 1;
  dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * 2, "ball verts"));
  QVI_list_push_back(&ball->disp, dl);

  EXPECT_EQ(QKE_metaball_lattice_deform(ball), 0); /* no parent */
  ball->parent = ltob;
  ball->partype = PARSKEL;
  EXPECT_EQ(QKE_metaball_lattice_deform(ball), 1);
  EXPECT_NEAR(dl->verts[2], 1.0f, 1e-5f);
  EXPECT_NEAR(dl->verts[5], 1.0f, 1e-5f);
  ball->parent = nullptr;
}

/* A mesh object whose vertex 0 is in "Group" with weight 0.5 and vertex 1 in no group. */
Object *weighted_mesh_object(CurveObjectTest *)
{
  Object *ob = QKE_object_add_of_type(nullptr, OB_MESH);
  QVI_m4_identity(ob->obmat);
  // The group is the object's first one, and the weight entry below keeps its other fields at
  // zero. The caller must release both with free_weights.
  bDeformGroup *group = static_cast<bDeformGroup *>(MEM_alloc_block_zeroed(sizeof(bDeformGroup), "test group"));
  std::strcpy(group->name, "Group");
  QVI_list_push_back(&ob->defbase, group);
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->dvert = static_cast<MDeformVert *>(MEM_alloc_block_zeroed(sizeof(MDeformVert) * 2, "test dvert"));
  me->dvert[0].totweight = 1;
  me->dvert[0].dw = static_cast<MDeformWeight *>(MEM_alloc_block_zeroed(sizeof(MDeformWeight), "test dw"));
  me->dvert[0].dw[0].weight = 0.5f;
  return ob;
}

void free_weights(Object *ob)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  // dw is reached through dvert, so it goes first. Only vertex 0 has a weight block, and dvert is
  // cleared so that the mesh keeps no pointer to freed memory.
  MEM_free_block(me->dvert[0].dw);
  MEM_free_block(me->dvert);
  me->dvert = nullptr;
  QVI_list_free_links(&ob->defbase);
}

TEST_F(LatticeTest, VertexGroupWeightsTheLatticeDeformation)
{
  Object *ltob = lattice_object(2, 2, 2);
  Lattice *lt = lattice(ltob);
  lt->typeu = lt->typev = lt->typew = 0;
  for (int a = 0; a < 8; a++) {
    lt->def[a].vec[0] += 1.0f;
  }
  Object *ob = weighted_mesh_object(this);
  float p[2][3] = {{0, 0, 0}, {0, 0, 0}};
  // Each call works on the positions left by the one before. Vertex 0 goes from 0 to 0.5 by its
  // weight, while vertex 1 has no weight and stays exactly 0.
  QKE_lattice_deform_verts(ltob, ob, nullptr, p, 2, "Group");
  EXPECT_NEAR(p[0][0], 0.5f, 1e-5f);
  EXPECT_EQ(p[1][0], 0.0f);
  /* A group the object does not have: nothing moves. */
  QKE_lattice_deform_verts(ltob, ob, nullptr, p, 2, "Missing");
  EXPECT_NEAR(p[0][0], 0.5f, 1e-5f);
  /* No group name: every point with weight 1. */
  QKE_lattice_deform_verts(ltob, ob, nullptr, p, 2, nullptr);
  EXPECT_NEAR(p[1][0], 1.0f, 1e-5f);
  free_weights(ob);
}

TEST_F(LatticeTest, StoredLatticesAreValidated)
{
  Lattice *lt = QKE_lattice_create("Stored");
  lt->pntsu = 0;
  lt->pntsv = 300;
  lt->pntsw = 300;
  lt->du = 0.0f;
  // lt->def still has the 8 points of the new lattice. It is indexed by the three counts, so after
  // validation the block must be long enough for their product.
  EXPECT_EQ(QKE_lattice_validate_stored(lt), 1);
  EXPECT_LE(lt->pntsu * lt->pntsv * lt->pntsw, LT_MAX_POINTS);
  EXPECT_GE(lt->pntsu, 1);
  EXPECT_GE(MEM_block_length(lt->def), sizeof(BPoint) * size_t(lt->pntsu * lt->pntsv * lt->pntsw));
  EXPECT_NE(lt->dv, 0.0f);
}

/* ---- Curve deformation over a stand-in straight path from (0, 0, 0) to (10, 0, 0) ---- */

struct LinePath {
  int len = 11;
};

void line_path_build(Object *ob)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu->path) {
    cu->path = reinterpret_cast<Path *>(MEM_alloc_block_zeroed(sizeof(LinePath), "test path"));
  }
}

void line_path_measure(const Path *, int *len, float *totdist)
{
  *len = 11;
  *totdist = 10.0f;
}

int line_path_point(const Path *, int index, float vec[4], float quat[4], float *radius)
{
  vec[0] = float(index);
  vec[1] = vec[2] = vec[3] = 0.0f;
  quat[0] = 1.0f;
  quat[1] = quat[2] = quat[3] = 0.0f;
  *radius = 1.0f;
  return index >= 0 && index < 11;
}

int line_path_at(Object *, float t, float loc[4], float dir[3], float quat[4], float *radius,
                 float *weight)
{
  // t from 0 to 1 covers x from 0 to 10 and is not clamped. quat, radius and weight may be null,
  // loc and dir may not.
  loc[0] = 10.0f * t;
  loc[1] = loc[2] = loc[3] = 0.0f;
  dir[0] = 1.0f;
  dir[1] = dir[2] = 0.0f;
  if (quat) {
    quat[0] = 1.0f;
    quat[1] = quat[2] = quat[3] = 0.0f;
  }
  if (radius) {
    *radius = 1.0f;
  }
  if (weight) {
    *weight = 1.0f;
  }
  return 1;
}

void line_path_free(Path *path)
{
  MEM_free_block(path);
}

TEST_F(LatticeTest, CurveDeformationWithStretchMapsTheBoundsOntoThePath)
{
  QKE_curve_data_hooks.curve_path_build = line_path_build;
  QKE_curve_data_hooks.path_measure = line_path_measure;
  QKE_curve_data_hooks.path_point = line_path_point;
  QKE_object_eval_hooks.curve_path_point_at = line_path_at;
  QKE_object_hooks.path_free = line_path_free;

  Object *cuob = curve_object_with(points_new(CU_POLY, {{0, 0, 0}, {10, 0, 0}}, 0, 4));
  Curve *cu = curve_of(cuob);
  cu->flag |= CU_STRETCH;
  QVI_m4_identity(cuob->obmat);
  Object *target = add_object(OB_MESH);
  QVI_m4_identity(target->obmat);

  float p[3][3] = {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  // The points span x = 2 to 4, so 3 lies at (3 - 2) / 2 = 0.5 of the path, which is x = 5.
  QKE_curve_deform_verts(nullptr, cuob, target, nullptr, p, 3, nullptr, 1);
  EXPECT_NEAR(p[0][0], 0.0f, 1e-5f);
  EXPECT_NEAR(p[1][0], 5.0f, 1e-5f);
  EXPECT_NEAR(p[2][0], 10.0f, 1e-5f);
  EXPECT_EQ(cu->flag & (CU_PATH | CU_FOLLOW), 0); /* restored */

  /* Without stretch the points keep their distance along the path; past its end the last
   * segment is extended by (f - 1) times the path's point count. */
  cu->flag &= ~CU_STRETCH;
  float q[2][3] = {{0, 0, 0}, {12, 0, 0}};
  QKE_curve_deform_verts(nullptr, cuob, target, nullptr, q, 2, nullptr, 1);
  EXPECT_NEAR(q[0][0], 0.0f, 1e-4f);
  // 12 is 1.2 times the path length of 10, so the point ends 0.2 * 11 = 2.2 past the end, at 12.2
  // and not at 12.
  EXPECT_NEAR(q[1][0], 10.0f + 0.2f * 11.0f, 1e-3f);

  /* -X with stretch runs the path from the far end of the bounds. */
  cu->flag |= CU_STRETCH;
  float r[2][3] = {{2, 0, 0}, {4, 0, 0}};
  // Axis 4 is -X, where 1 is +X: x = 2 now lands at the path's end and x = 4 at its start.
  QKE_curve_deform_verts(nullptr, cuob, target, nullptr, r, 2, nullptr, 4);
  EXPECT_NEAR(r[0][0], 10.0f, 1e-4f);
  EXPECT_NEAR(r[1][0], 0.0f, 1e-4f);

  /* Only the grouped point follows the curve, by its weight. */
  Object *weighted = weighted_mesh_object(this);
  cu->flag |= CU_STRETCH;
  float g[2][3] = {{3, 1, 0}, {4, 1, 0}};
  QKE_curve_deform_verts(nullptr, cuob, weighted, nullptr, g, 2, "Group", 1);
  EXPECT_EQ(g[1][0], 4.0f);
  EXPECT_EQ(g[1][1], 1.0f);
  EXPECT_NE(g[0][0], 3.0f);
  free_weights(weighted);

  float m[3][3];
  float v[3] = {1, 0, 0};
  const float ref[3] = {0, 0, 0};
  // m starts uninitialised, so the call has to fill it even when it moves nothing.
  QKE_curve_deform_vector(nullptr, target, target, ref, v, m, 0);
  EXPECT_EQ(m[0][0], 1.0f); /* not a curve: identity, point unchanged */
  EXPECT_EQ(v[0], 1.0f);
}

}  // namespace
