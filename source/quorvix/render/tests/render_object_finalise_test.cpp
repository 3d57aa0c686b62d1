/*
 * Checks the last steps on the faces of a render object: collapsing and splitting quads, choosing
 * which faces get full oversampling, and setting the bounding box and the smooth threshold. The
 * tests append vertices and faces to one render object through the fixture, run a step and read
 * the changed faces back. A split cuts the given face down to a triangle and appends the other
 * half to the face table, so index 1 is the copy when a single quad went in.
 */
#include "convert_fixture.h"

#include "QVI_math_geom.h"

#include <cmath>

namespace
{

/* RenderFace.flag: made by splitting a quad; the quad is divided along corners 2-4. */
const unsigned char face_split_copy = 0x20;
const unsigned char face_divide_24 = 0x40;

struct FinaliseTest : ConvertFixture {
  ObjectRen *obr = nullptr;
  Material ma = {};

  void SetUp() override
  {
    ConvertFixture::SetUp();
    obr = rdb_new_object(re, add_object(OB_MESH, "Mesh"), nullptr, 0, 0, 1);
  }

  // Every vertex gets the normal +z whatever its position; the smooth threshold test depends on
  // that.
  RenderVertex *vert(float x, float y, float z)
  {
    RenderVertex *v = findOrAddVert(obr, obr->totvert++);
    v->co[0] = x;
    v->co[1] = y;
    v->co[2] = z;
    v->no[2] = 1.0f;
    return v;
  }

  RenderFace *quad(RenderVertex *a, RenderVertex *b, RenderVertex *c, RenderVertex *d)
  {
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    f->v1 = a;
    f->v2 = b;
    f->v3 = c;
    f->v4 = d;
    f->mat = &ma;
    // The corners go in backwards, so the normal points the opposite way from the one the order a,
    // b, c, d would give.
    QVI_v3_quad_normal(f->no, d->co, c->co, b->co, a->co);
    return f;
  }
};

TEST_F(FinaliseTest, QuadWithCoincidentCornersBecomesATriangleNeverSplit)
{
  // The last two corners are separate vertices at one place, so the collapse must go by position
  // and not by pointer.
  RenderFace *f = quad(vert(0, 0, 0), vert(1, 0, 0), vert(1, 1, 0.5f), vert(1, 1, 0.5f));
  render_object_split_nonflat_quads(obr);
  EXPECT_EQ(obr->totface, 1);
  EXPECT_EQ(f->v4, nullptr);
}

TEST_F(FinaliseTest, PlanarQuadStaysWholeAndLosesTheDiagonalBit)
{
  RenderFace *f = quad(vert(0, 0, 0), vert(1, 0, 0), vert(1, 1, 0), vert(0, 1, 0));
  // Set beforehand, because a quad left whole must not keep the mark of a division.
  f->flag = face_divide_24;
  render_object_split_nonflat_quads(obr);
  EXPECT_EQ(obr->totface, 1);
  EXPECT_NE(f->v4, nullptr);
  EXPECT_EQ(f->flag & face_divide_24, 0);
}

TEST_F(FinaliseTest, BentQuadIsSplitIntoTwoTriangles)
{
  // Three corners lie at z = 0 and c is raised to 0.5, so no plane holds all four.
  RenderVertex *a = vert(0, 0, 0), *b = vert(1, 0, 0), *c = vert(1, 1, 0.5f), *d = vert(0, 1, 0);
  RenderFace *f = quad(a, b, c, d);
  render_object_split_nonflat_quads(obr);
  ASSERT_EQ(obr->totface, 2);
  const RenderFace *copy = findOrAddVlak(obr, 1);
  EXPECT_EQ(f->v4, nullptr);
  EXPECT_EQ(copy->v4, nullptr);
  EXPECT_TRUE(copy->flag & face_split_copy);
  /* Between them the two triangles use all four corners. */
  const bool along_13 = f->v1 == a && f->v2 == b && f->v3 == c && copy->v2 == c && copy->v3 == d;
  const bool along_24 = f->v1 == a && f->v2 == b && f->v3 == d && copy->v1 == b && copy->v3 == d;
  EXPECT_TRUE(along_13 || along_24);
  EXPECT_NEAR(QVI_v3_length(copy->no), 1.0f, 1e-5f);
}

TEST_F(FinaliseTest, BakeSplitTwoDividesEvenPlanarQuadsAlongTwoFour)
{
  RenderVertex *a = vert(0, 0, 0), *b = vert(1, 0, 0), *c = vert(1, 1, 0), *d = vert(0, 1, 0);
  RenderFace *f = quad(a, b, c, d);
  // Mode 2 fixes the diagonal: the face keeps a, b, d and the copy takes b, c, d, flat or not.
  render_object_split_quads(obr, 2);
  ASSERT_EQ(obr->totface, 2);
  const RenderFace *copy = findOrAddVlak(obr, 1);
  EXPECT_EQ(f->v3, d);
  EXPECT_EQ(copy->v1, b);
  EXPECT_EQ(copy->v2, c);
  EXPECT_EQ(copy->v3, d);
  EXPECT_TRUE(f->flag & face_divide_24);
}

TEST_F(FinaliseTest, FullSampleFlagOnlyWhenOversampling)
{
  ma.mode = 0x800000;
  RenderFace *f = quad(vert(0, 0, 0), vert(1, 0, 0), vert(1, 1, 0), vert(0, 1, 0));
  re->sample_count = 0;
  render_object_trace_flags(re, obr);
  EXPECT_EQ(f->flag & R_FACE_FULL_OSA, 0);
  re->sample_count = 8;
  render_object_trace_flags(re, obr);
  EXPECT_TRUE(f->flag & R_FACE_FULL_OSA);
}

TEST_F(FinaliseTest, GlossyRayMirrorsAreSampledByTheTracerInstead)
{
  re->sample_count = 8;
  re->settings.mode |= R_RAYTRACE;
  ma.mode = MA_RAYMIRROR;
  ma.gloss_mir = ma.gloss_tra = 1.0f;
  RenderFace *f = quad(vert(0, 0, 0), vert(1, 0, 0), vert(1, 1, 0), vert(0, 1, 0));
  render_object_trace_flags(re, obr);
  EXPECT_TRUE(f->flag & R_FACE_FULL_OSA);
  // Cleared so that a flag left from the first call cannot pass for a result of the second.
  f->flag = 0;
  ma.gloss_mir = 0.5f;
  render_object_trace_flags(re, obr);
  EXPECT_EQ(f->flag & R_FACE_FULL_OSA, 0);
}

TEST_F(FinaliseTest, FinaliseSetsTheBoundingBox)
{
  quad(vert(-1, 0, -3), vert(1, 0, -3), vert(1, 2, -4), vert(-1, 2, -4));
  render_object_finalise(re, obr, 0);
  // The first three values are the minimum corner and the last three the maximum, so index 4 is
  // the largest y.
  EXPECT_FLOAT_EQ(obr->bbox[0], -1.0f);
  EXPECT_FLOAT_EQ(obr->bbox[2], -4.0f);
  EXPECT_FLOAT_EQ(obr->bbox[4], 2.0f);
  EXPECT_FLOAT_EQ(obr->bbox[5], -3.0f);
}

TEST_F(FinaliseTest, SmoothThresholdFollowsTheVertexNormals)
{
  re->settings.mode |= R_RAYTRACE | R_SHADOW;
  RenderFace *f = quad(vert(0, 0, 0), vert(1, 0, 0), vert(1, 1, 0), vert(0, 1, 0));
  f->flag = R_FACE_SMOOTH;
  // quad() leaves a normal computed from the reversed corners; +z makes it agree with the
  // vertices.
  f->no[0] = f->no[1] = 0.0f;
  f->no[2] = 1.0f;
  render_object_finalise(re, obr, 0);
  /* Every vertex normal agrees with the face: acos(1) = 0, cos(pi/2) is 0. */
  EXPECT_NEAR(obr->object->smoothresh, 0.0f, 1e-6f);
}

} // namespace
