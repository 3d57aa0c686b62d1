/* Smoke volume slicing under a real GL context: slice polygons and their 3D texture coordinates
 * read back through GL feedback. */
#include "view3d_other_kinds_fixture.h"

#include "gpu_intern.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "smoke_API.h"

#include <algorithm>
#include <string>

namespace
{

using SmokeDrawTest = OtherKindsDrawTest;

/* The edges of the box min..max in the order the slicer takes them. */
void box_edges(const float min[3], const float max[3], float edges[12][2][3])
{
  // Corners 0 to 3 lie at max z and corners 4 to 7 repeat the same x and y at min z, so corner i +
  // 4 is straight below corner i.
  const float corners[8][3] = {
      {max[0], max[1], max[2]}, {min[0], max[1], max[2]}, {min[0], min[1], max[2]},
      {max[0], min[1], max[2]}, {max[0], max[1], min[2]}, {min[0], max[1], min[2]},
      {min[0], min[1], min[2]}, {max[0], min[1], min[2]}};
  // Four edges per axis: the z edges rise from corners 4 to 7, the y edges start at the corners
  // with min y, the x edges at those with min x. Starting on the min side keeps each direction
  // below non-negative.
  const int starts[12] = {4, 5, 6, 7, 3, 2, 6, 7, 1, 2, 6, 5};
  for (int i = 0; i < 12; i++) {
    const int axis = 2 - i / 4;
    for (int k = 0; k < 3; k++) {
      // An edge is stored as a start point and a direction of full edge length, not as two end
      // points, so start + t * direction covers it for t from 0 to 1.
      edges[i][0][k] = corners[starts[i]][k];
      edges[i][1][k] = k == axis ? max[k] - min[k] : 0.0f;
    }
  }
}

TEST(SmokeSliceTest, PlanesCutTheBoxEdgesStrictlyInside)
{
  const float min[3] = {0, 0, 0}, max[3] = {1, 1, 1};
  float edges[12][2][3];
  box_edges(min, max, edges);
  struct Case {
    float a, b, c, d;
    int points;
  };
  // The plane is a*x + b*y + c*z + d = 0 and the count is one point per edge crossed between its
  // ends. With d = -0.5 the diagonal plane meets the three edges leaving the origin at 0.5 each,
  // while z = 1 meets the z edges only at their ends and counts 0.
  const Case cases[] = {
      {0, 0, 1, -0.5f, 4},    /* parallel to a face */
      {1, 1, 1, -1.5f, 6},    /* a hexagon */
      {1, 1, 1, 0, 0},        /* touching a corner */
      {1, 1, 0, 0, 0},        /* touching an edge */
      {0, 0, 1, -1.0f, 0},    /* lying on a face */
      {1, 1, 1, -0.5f, 3},    /* cutting a corner off */
  };
  for (const Case &c : cases) {
    // Room for one point on each of the twelve edges, so no plane can overrun it.
    float points[12][3];
    EXPECT_EQ(smoke_slice_edges_intersect(points, c.a, c.b, c.c, c.d, edges), c.points)
        << c.a << c.b << c.c << " " << c.d;
  }
}

TEST(SmokeSliceTest, ConvexOrderBySideOfTheViewNormal)
{
  const float p0[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
  const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1}, flat[3] = {1, 0, 0};
  // The cross product of a - p0 and b - p0 points along +z. Its dot product with the normal is -1
  // for down, +1 for up and 0 for flat, so 1 is expected for zero or negative and 0 for positive.
  EXPECT_EQ(smoke_points_convex_order(p0, a, b, down), 1);
  EXPECT_EQ(smoke_points_convex_order(p0, a, b, up), 0);
  EXPECT_EQ(smoke_points_convex_order(p0, a, b, flat), 1);
}

/* Slice polygons and the largest 3D texture coordinate per axis their corners carry. */
struct Slices {
  int polygons = 0;
  float max_coord[3] = {0, 0, 0};
};

// Runs draw in GL feedback mode, where primitives are written to a buffer after transform and
// clipping instead of being rasterised, then walks the records. Polygons clipped away entirely are
// therefore not counted.
template <typename Fn> Slices slices_of(Fn &&draw)
{
  std::vector<GLfloat> buffer(1 << 18);
  // GL wants the feedback buffer set before feedback mode is entered, and it writes there until
  // the mode changes back.
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative value if the buffer
  // overflowed; the loop then does not run and the result has no polygons.
  const GLint n = glRenderMode(GL_RENDER);
  Slices out;
  // A GL_3D_COLOR_TEXTURE vertex in RGBA mode is x, y, z, then four colour values, then four
  // texture coordinates.
  constexpr int kVertex = 3 + 4 + 4;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << token;
      // The length of another kind of record is not handled here, so the position of the next
      // token would be lost.
      break;
    }
    const GLint corners = GLint(buffer[size_t(i++)]);
    out.polygons++;
    for (GLint k = 0; k < corners; k++, i += kVertex) {
      for (int c = 0; c < 3; c++) {
        // The texture coordinates start at offset 7, after 3 position and 4 colour values; the
        // fourth one is ignored.
        out.max_coord[c] = std::max(out.max_coord[c], buffer[size_t(i + 7 + c)]);
      }
    }
  }
  return out;
}

class SmokeVolumeTest : public SmokeDrawTest
{
protected:
  GPUTexture *tex = nullptr;
  int saved_npot = 0;
  int saved_flags = 0;
  void SetUp() override
  {
    SmokeDrawTest::SetUp();
    // The base fixture may skip the test, and then there is nothing to create or save.
    if (IsSkipped()) {
      return;
    }
    std::vector<float> density(8, 0.5f);
    tex = GPU_texture_new_3d(2, 2, 2, density.data());
    ASSERT_NE(tex, nullptr);
    saved_npot = gpu_platform.has_npot;
    saved_flags = QKE_globals.flags;
  }
  void TearDown() override
  {
    // After a skip the saved values are still their initial zeros, and writing them back would
    // overwrite the real globals.
    if (!IsSkipped()) {
      gpu_platform.has_npot = saved_npot;
      QKE_globals.flags = saved_flags;
      GPU_texture_release(tex);
    }
    SmokeDrawTest::TearDown();
  }
  Slices draw(const int res[3], GPUTexture *density, float half_size = 1.0f)
  {
    const float min[3] = {-half_size, -half_size, -half_size};
    const float max[3] = {half_size, half_size, half_size};
    Slices s = slices_of([&] {
      view3d_smoke_volume_draw(scene, &rv3d, &v3d, nullptr, density, min, max, res, 0.1f,
                               nullptr);
    });
    return s;
  }
};

TEST_F(SmokeVolumeTest, ViewAlongABoxAxisStillSlices)
{
  const int res[3] = {2, 2, 2};
  // GL keeps errors until they are read, so those left by earlier calls are drained first and the
  // check below sees only the ones from this draw.
  while (glGetError() != GL_NO_ERROR) {
  }
  const Slices s = draw(res, tex);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); /* the fragment program was accepted */
  EXPECT_GT(s.polygons, 10);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(SmokeVolumeTest, AHugeDomainIsCutIntoBoundedSlices)
{
  /* At the fixed spacing this domain would take 400000 slices a redraw. */
  const int res[3] = {2, 2, 2};
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The box corners lie 10000 * sqrt(3), about 17321, from its centre, well within the 30000 on
  // each side. Clipped slices would be missing from the feedback and make the upper bound pass too
  // easily.
  glOrtho(-3e4, 3e4, -3e4, 3e4, -3e4, 3e4); /* every slice stays in view */
  glMatrixMode(GL_MODELVIEW);
  const Slices s = draw(res, tex, 10000.0f);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // For a 2 x 2 x 2 grid the limit is 8 * 6 + 1 = 49 slices, hence at most 196 reported polygons.
  EXPECT_GT(s.polygons, 10);
  /* Feedback may report a slice as up to four triangles. */
  EXPECT_LE(s.polygons, 4 * (8 * (2 + 2 + 2) + 1));
}

TEST_F(SmokeVolumeTest, PaddedTexturesAreSampledOnlyOverTheGrid)
{
  struct Case {
    int npot;
    int res[3];
    float max_coord[3];
  };
  /* Along the view the nearest slice is one spacing (0.05 of the 2-unit box) inside the face. */
  constexpr float kNearest = 1.0f - 0.025f;
  // Without NPOT support each axis is padded to the next power of two: 50 to 64, 64 stays, 3 to 4.
  // The largest coordinates are then 0.78125, 1 and 0.75 * 0.975 = 0.73125; with NPOT support no
  // axis is scaled down.
  const Case cases[] = {{0, {50, 64, 3}, {50.0f / 64.0f, 1.0f, 0.75f * kNearest}},
                        {1, {50, 64, 3}, {1.0f, 1.0f, kNearest}}};
  for (const Case &c : cases) {
    gpu_platform.has_npot = c.npot;
    // The texture is still the 2 x 2 x 2 one; the expected coordinates follow from the resolution
    // passed in, not from the texture's own size.
    const Slices s = draw(c.res, tex);
    // With no polygons the maxima would stay 0 and the comparisons below would say nothing about
    // scaling.
    ASSERT_GT(s.polygons, 0);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(s.max_coord[k], c.max_coord[k], 0.002f) << c.npot << " axis " << k;
    }
  }
}

TEST_F(SmokeVolumeTest, MessagesAndTimingByDebugMode)
{
  const int res[3] = {2, 2, 2};
  struct Case {
    bool debug, texture;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {false, false, {"Could not allocate 3D texture for 3D View smoke drawing.\n"}, {"Draw Time"}},
      {false, true, {}, {"No volume shadow", "Draw Time", "Could not allocate"}},
      {true, true, {"No volume shadow\n", "Draw Time: "}, {"Could not allocate"}},
  };
  for (const Case &c : cases) {
    // Only the debug bit differs from the saved flags, so the cases do not depend on each other or
    // on how the run was started.
    QKE_globals.flags = c.debug ? (saved_flags | QKE_GFLAG_DEBUG) : (saved_flags & ~QKE_GFLAG_DEBUG);
    testing::internal::CaptureStdout();
    const Slices s = draw(res, c.texture ? tex : nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.polygons > 0, c.texture);
    for (const std::string &text : c.present) {
      EXPECT_NE(out.find(text), std::string::npos) << text;
    }
    for (const std::string &text : c.absent) {
      EXPECT_EQ(out.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace

namespace
{

TEST_F(SmokeDrawTest, DomainWithAFluidDrawsItsGridAndFreesTheTexture)
{
  Base *base = add(OB_EMPTY);
  Object *ob = base->object;
  SmokeModifierData smd{};
  smd.modifier.type = MODIFIER_TYPE_SMOKE;
  smd.type = 1;
  SmokeDomainSettings sds{};
  smd.domain = &sds;
  sds.smd = &smd;
  const int res[3] = {3, 3, 3};
  const float p0[3] = {-1, -1, -1}, p1[3] = {1, 1, 1};
  FLUID_3D *fluid = smoke_solver_new(res, p0, 0.1f);
  ASSERT_NE(fluid, nullptr);
  float *density = smoke_solver_density(fluid);
  // Densities cycle through 0.2, 0.4, 0.6 and 0.8, so no cell is empty.
  for (int i = 0; i < 3 * 3 * 3; i++) {
    density[i] = 0.2f * float(i % 4 + 1);
  }
  sds.fluid = fluid;
  std::copy(res, res + 3, sds.res);
  // The box is 2 units wide over 3 cells, which makes a cell 2/3 wide.
  sds.dx = 2.0f / 3.0f;
  std::copy(p0, p0 + 3, sds.p0);
  std::copy(p1, p1 + 3, sds.p1);
  QVI_list_push_back(&ob->modifiers, &smd);

  const Sent with = sent_by([&] { view3d_object_smoke_draw(scene, &v3d, &rv3d, base); });
  EXPECT_GT(with.polygons.size(), 0u);
  // The texture made for the draw must not outlive it, so the domain holds none afterwards.
  EXPECT_EQ(sds.tex, nullptr);
  // Only the domain lets go of the solver; the local pointer keeps it for the delete at the end.
  sds.fluid = nullptr;
  const Sent without =
      sent_by([&] { view3d_object_smoke_draw(scene, &v3d, &rv3d, base); });
  EXPECT_TRUE(without.polygons.empty());

  // The modifier lives on this function's stack while the object belongs to the fixture, so it has
  // to leave the list before the test returns.
  QVI_list_unlink(&ob->modifiers, &smd);
  smoke_solver_delete(fluid);
}

}  // namespace
