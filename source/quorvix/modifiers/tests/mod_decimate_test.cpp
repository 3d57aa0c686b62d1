/* "Decimate" through the decimation library: triangle counts, the error texts, the result's
 * make-up. */
#include "mod_fixture.h"

#include <cmath>
#include <string>

namespace
{

// Runs the decimate modifier on a cube, on generated spheres and on inputs it refuses, then
// compares the output with counts worked out from the input. The sphere builder gives closed
// meshes of mixed triangles and quads, and the triangle counter measures them in the unit the
// percentage applies to. A successful run yields a new mesh and stores its face count on the
// modifier; a refused run yields null and stores an error text there. Each test therefore reads
// the modifier before destroying it, and releases result and input separately.
class DecimateModifier : public ModifierTest
{
protected:
  /* A closed UV sphere of quads with triangle fans at the poles. */
  static DerivedMesh *make_sphere(int rings, int segments)
  {
    std::vector<Co> cos = {{0.0f, 0.0f, 1.0f}};
    // Vertex 0 is the north pole and the last vertex the south pole, with rings 1 to rings - 1
    // between them. For 10 rings and 16 segments that is 2 + 9 * 16 = 146 vertices.
    for (int r = 1; r < rings; r++) {
      const double theta = M_PI * r / rings;
      for (int s = 0; s < segments; s++) {
        const double phi = 2.0 * M_PI * s / segments;
        cos.push_back({float(std::sin(theta) * std::cos(phi)),
                       float(std::sin(theta) * std::sin(phi)), float(std::cos(theta))});
      }
    }
    cos.push_back({0.0f, 0.0f, -1.0f});
    const int south = int(cos.size()) - 1;
    // The modulo closes each ring: with 16 segments ring(1, 16) is vertex 1 again, the same as
    // ring(1, 0). Without it the last segment would reach into the next ring and the sphere would
    // not be closed.
    auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    std::vector<Face> faces;
    for (int s = 0; s < segments; s++) {
      faces.push_back({0, ring(1, s), ring(1, s + 1), 0});
      // The south fan takes s + 1 before s, the reverse of the north one, so that neighbouring
      // faces run along their shared edge in opposite directions and all face the same way.
      faces.push_back({south, ring(rings - 1, s + 1), ring(rings - 1, s), 0});
    }
    for (int r = 1; r + 1 < rings; r++) {
      for (int s = 0; s < segments; s++) {
        faces.push_back({ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s + 1)});
      }
    }
    return make_dm(cos, faces);
  }

  static int triangles_of(DerivedMesh *dm)
  {
    int count = 0;
    for (int i = 0; i < dm->faceCount(dm); i++) {
      MFace mf;
      dm->copyFace(dm, i, &mf);
      // A fourth corner of 0 marks a triangle, so a quad must never store vertex 0 there. The
      // sphere's 32 fan triangles and 128 quads count as 32 + 256 = 288.
      count += mf.v4 ? 2 : 1;
    }
    return count;
  }
};

TEST_F(DecimateModifier, KeepsEveryTriangleAtFullPercentWithQuadsSplit)
{
  DecimateModifierData *dmd = create<DecimateModifierData>(MODIFIER_TYPE_DECIMATE);
  EXPECT_EQ(dmd->percent, 1.0f);
  DerivedMesh *cube = make_cube();
  DerivedMesh *result = apply(&dmd->modifier, cube);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result, cube);
  // Splitting each of the 6 quads gives 12 triangles and adds one diagonal per quad, so the edges
  // grow from 12 to 18 while the 8 vertices stay.
  EXPECT_EQ(counts(result), (Counts{8, 18, 12}));
  EXPECT_EQ(dmd->faceCount, 12);
  for (int i = 0; i < 12; i++) {
    MFace mf;
    result->copyFace(result, i, &mf);
    EXPECT_EQ(mf.v4, 0);
    EXPECT_NE(mf.v3, 0) << "corner order normalised: vertex 0 never last";
  }
  EXPECT_EQ(dmd->modifier.error, nullptr);
  release(result);
  release(cube);
  QKE_modifier_destroy(&dmd->modifier);
}

TEST_F(DecimateModifier, StopsAtOrBelowItsShare)
{
  struct Case {
    float percent;
  };
  for (const Case c : {Case{0.5f}, Case{0.25f}, Case{0.1f}}) {
    SCOPED_TRACE(c.percent);
    DecimateModifierData *dmd = create<DecimateModifierData>(MODIFIER_TYPE_DECIMATE);
    dmd->percent = c.percent;
    DerivedMesh *sphere = make_sphere(10, 16);
    const int input = triangles_of(sphere);
    DerivedMesh *result = apply(&dmd->modifier, sphere);
    ASSERT_NE(result, nullptr);
    const int output = result->faceCount(result);
    // From 288 triangles the three shares allow 144, 72 and 28.8. Removal in pairs keeps the count
    // even, so the last case has to end at 28.
    EXPECT_LE(float(output), float(input) * c.percent);
    /* Each collapse of a closed mesh removes two triangles. */
    EXPECT_GT(float(output), float(input) * c.percent - 2.0f);
    EXPECT_EQ(dmd->faceCount, output);
    for (int i = 0; i < result->vertCount(result); i++) {
      MVert mv;
      result->copyVert(result, i, &mv);
      // The input lies on the unit sphere, so a vertex placed far from the surface by a collapse
      // shows up as a wrong distance from the origin.
      EXPECT_NEAR(std::sqrt(QVI_v3_dot(mv.co, mv.co)), 1.0f, 0.3f);
    }
    release(result);
    release(sphere);
    QKE_modifier_destroy(&dmd->modifier);
  }
}

TEST_F(DecimateModifier, RefusedInputsKeepTheMeshAndSayWhy)
{
  struct Case {
    const char *name;
    std::vector<Co> cos;
    std::vector<Face> faces;
    const char *error;
  };
  // The single quad counts as two triangles and so fails on the same limit as the split pair. In
  // the last case edge 0-1 belongs to all three faces, while a manifold edge has at most two.
  const Case cases[] = {
      {"two triangles",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       {{0, 1, 2, 0}, {0, 2, 3, 0}},
       "Modifier requires more than 3 input faces (triangles)."},
      {"one quad",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       {{0, 1, 2, 3}},
       "Modifier requires more than 3 input faces (triangles)."},
      {"edge of three faces",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
       {{0, 1, 2, 0}, {1, 0, 3, 0}, {0, 1, 4, 0}},
       "Non-manifold mesh as input."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DecimateModifierData *dmd = create<DecimateModifierData>(MODIFIER_TYPE_DECIMATE);
    DerivedMesh *dm = make_dm(c.cos, c.faces);
    // A refusal returns null rather than the input, so there is no result to release and the input
    // still belongs to the test.
    EXPECT_EQ(apply(&dmd->modifier, dm), nullptr);
    ASSERT_NE(dmd->modifier.error, nullptr);
    EXPECT_EQ(std::string(dmd->modifier.error), c.error);
    release(dm);
    QKE_modifier_destroy(&dmd->modifier);
  }
}

TEST_F(DecimateModifier, CopyTakesThePercentOnly)
{
  DecimateModifierData *source = create<DecimateModifierData>(MODIFIER_TYPE_DECIMATE);
  DecimateModifierData *target = create<DecimateModifierData>(MODIFIER_TYPE_DECIMATE);
  source->percent = 0.3f;
  source->faceCount = 77;
  QKE_modifier_copy_settings(&source->modifier, &target->modifier);
  EXPECT_EQ(target->percent, 0.3f);
  // The face count describes the last run and is no setting, so the source's 77 must not reach the
  // target.
  EXPECT_EQ(target->faceCount, 0);
  QKE_modifier_destroy(&source->modifier);
  QKE_modifier_destroy(&target->modifier);
}

} // namespace
