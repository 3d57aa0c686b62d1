/*
 * Checks the interpolation that turns corner weights on a face into a place, normal, texture
 * coordinate or colour, using plain vertex and face arrays without a mesh. A unit quad serves for
 * the place and normal, and a right triangle for the tangent frame. The last test converts weights
 * from an undeformed face to the derived face lying within it.
 */
#include <gtest/gtest.h>

#include "QKE_particle_emitter.h"

#include "meshdata_types.h"

namespace {

/* A unit quad in the XY plane. */
struct Quad {
  MVert v[4] = {};
  MFace f = {};
  Quad()
  {
    const float co[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; i++) {
      for (int k = 0; k < 3; k++) {
        v[i].co[k] = co[i][k];
      }
      // Vertex normals are stored as shorts, and 32767 stands for a component of 1.
      v[i].no[2] = 32767;
    }
    f.v1 = 0;
    f.v2 = 1;
    f.v3 = 2;
    f.v4 = 3;
  }
};

TEST(ParticleEmitter, FacePlaceAndNormal)
{
  Quad q;
  const float w[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  float co[3], nor[3], orco[3], utan[3], vtan[3];
  QKE_particle_interpolate_face(q.v, &q.f, nullptr, nullptr, w, co, nor, utan, vtan, orco,
                                nullptr);
  EXPECT_FLOAT_EQ(co[0], 0.5f);
  EXPECT_FLOAT_EQ(co[1], 0.5f);
  // Squaring accepts a flat normal pointing either way along z.
  EXPECT_FLOAT_EQ(nor[2] * nor[2], 1.0f);
  EXPECT_FLOAT_EQ(orco[0], 0.5f);

  /* Smooth faces sum the corner normals without normalising. */
  q.f.flag = ME_FACE_SMOOTH;
  // These weights add up to only 0.5 on purpose: an unnormalised sum has length 0.5, a normalised
  // one would have 1.
  const float half[4] = {0.5f, 0.0f, 0.0f, 0.0f};
  QKE_particle_interpolate_face(q.v, &q.f, nullptr, nullptr, half, co, nor, nullptr, nullptr,
                                nullptr, nullptr);
  EXPECT_NEAR(nor[2], 0.5f, 1e-6);
}

TEST(ParticleEmitter, TriangleFrame)
{
  const float p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {0, 1, 0};
  float mat[4][4];
  // Three equal texture coordinates span no area, so there is no direction to derive. The tangent
  // row must come out as zero and not as a division by zero.
  const float shared[3][2] = {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}};
  QKE_particle_tri_matrix(p1, p2, p3, shared, mat);
  EXPECT_EQ(mat[1][0], 0.0f);
  EXPECT_EQ(mat[1][1], 0.0f);
  EXPECT_EQ(mat[1][2], 0.0f);
  EXPECT_EQ(mat[3][3], 1.0f);

  /* A grows along p3 - p1 here. */
  const float uv[3][2] = {{0, 0}, {0, 1}, {1, 0}};
  QKE_particle_tri_matrix(p1, p2, p3, uv, mat);
  EXPECT_NEAR(mat[1][1] * mat[1][1], 1.0f, 1e-6);
  EXPECT_NEAR(mat[1][0], 0.0f, 1e-6);

  // Without texture coordinates the row follows the first edge, p2 - p1.
  QKE_particle_tri_matrix(p1, p2, p3, nullptr, mat);
  EXPECT_FLOAT_EQ(mat[1][0], 1.0f);
}

TEST(ParticleEmitter, UvAndColourInterpolation)
{
  MTFace tf = {};
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    tf.uv[i][0] = uvs[i][0];
    tf.uv[i][1] = uvs[i][1];
  }
  const float w[4] = {0.0f, 0.5f, 0.5f, 0.0f};
  float uv[2];
  QKE_particle_interpolate_uv(&tf, 1, w, uv);
  EXPECT_FLOAT_EQ(uv[0], 1.0f);
  EXPECT_FLOAT_EQ(uv[1], 0.5f);

  // The values are in the order a, r, g, b. Corners 1 and 2 count half each, so red is (200 + 0) /
  // 2 = 100.
  const MCol cols[4] = {{0, 0, 0, 0}, {255, 200, 101, 1}, {255, 0, 100, 2}, {0, 0, 0, 0}};
  MCol out;
  QKE_particle_interpolate_mcol(cols, 1, w, &out);
  EXPECT_EQ(out.a, 255);
  EXPECT_EQ(out.r, 100);
  EXPECT_EQ(out.g, 101); /* 100.5 rounds up */
  EXPECT_EQ(out.b, 2);   /* 1.5 rounds up */
}

TEST(ParticleEmitter, WeightsInsideTheUndeformedFace)
{
  /* The derived face is the whole undeformed face: weights keep the place, corner by corner. */
  const OrigSpaceFace whole = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  /* The derived face is the right half of it. */
  const OrigSpaceFace right = {{{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}};
  // The input weights belong to the undeformed quad. In the last case they give 0.25 * (0, 0) +
  // 0.25 * (1, 0) + 0.5 * (1, 1) = (0.75, 0.5), which is the centre of the right half, so all four
  // new weights are 0.25.
  const struct Case {
    const OrigSpaceFace *os;
    float w[4];
    float expect[4];
  } cases[] = {
      {&whole, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {&whole, {0, 0, 1, 0}, {0, 0, 1, 0}},
      {&whole, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {&right, {0.25f, 0.25f, 0.5f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const Case &c : cases) {
    float neww[4];
    QKE_particle_weights_to_origspace(c.os, 1, c.w, neww);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(neww[i], c.expect[i], 1e-5) << i;
    }
  }
}

}  // namespace
