/* What the three rasterizers put on screen, read back with glReadPixels: a red cube in front
 * of a blue background, drawn through the bucket manager; and the faces text materials hand
 * the render tools. */
#include <GL/glew.h>

#include "RAS_BucketManager.h"
#include "RAS_ListRasterizer.h"
#include "RAS_OpenGLRasterizer.h"
#include "RAS_VAOpenGLRasterizer.h"
#include "gl_test_canvas.h"
#include "gpu_test_context.h"
#include "mesh_fixture.h"
#include "test_render_tools.h"
#include "test_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

/* Six faces of half-size s around the origin, counter-clockwise seen from outside. */
RAS_MeshSlot *cube_slot(RAS_MaterialBucket &bucket, float s, uint32_t rgba)
{
  RAS_MeshSlot *slot = bucket.NewMeshSlot(4);
  for (int axis = 0; axis < 3; axis++) {
    for (int sign = -1; sign <= 1; sign += 2) {
      // The next two axes in cyclic order make u cross v point along +axis; for axis 1 they are z
      // and x, and z cross x is y. The square is therefore counter-clockwise seen from the
      // positive side.
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const float square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int k = 0; k < 4; k++) {
        // The face on the negative side is seen from the other direction, so its corners run 3, 2,
        // 1, 0. Without this its winding would be reversed and culling would treat it as a back
        // face.
        const int corner = sign > 0 ? k : 3 - k;
        float p[3];
        p[axis] = float(sign) * s;
        p[u] = square[corner][0] * s;
        p[v] = square[corner][1] * s;
        MT_Vector3 normal(0, 0, 0);
        normal[axis] = sign;
        slot->AddIndex(slot->AddVertex(RAS_MeshVertex(MT_Point3(p[0], p[1], p[2]),
                                                      MT_Vector2{0, 0}, MT_Vector2{0, 0},
                                                      MT_Vector4(0, 0, 0, 0), rgba, normal,
                                                      false, 0)));
      }
    }
  }
  return slot;
}

struct Pixel {
  int r, g, b;
};

// Reads the back buffer, where the frame still is because the test does not swap. GL counts x and
// y from the lower left corner.
Pixel read_pixel(int x, int y)
{
  unsigned char p[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

using RasterizerPixelsInGL = GPUContextTest;

TEST_F(RasterizerPixelsInGL, ARedCubeBeforeABlueBackgroundThroughEveryRasterizer)
{
  struct Row {
    const char *name;
    // A factory and not an object, because each rasterizer needs the canvas made for its own row.
    // The caller owns the result.
    std::function<RAS_OpenGLRasterizer *(RAS_ICanvas *)> make;
    // The display list rasterizers draw two frames, so that the second can replay what the first
    // recorded.
    int frames;
  };
  const Row rows[] = {
      {"immediate mode", [](RAS_ICanvas *c) { return new RAS_OpenGLRasterizer(c); }, 1},
      {"vertex arrays", [](RAS_ICanvas *c) { return new RAS_VAOpenGLRasterizer(c); }, 1},
      {"display lists over vertex arrays",
       [](RAS_ICanvas *c) { return new RAS_ListRasterizer(c, true); }, 2},
      {"display lists over immediate mode",
       [](RAS_ICanvas *c) { return new RAS_ListRasterizer(c, false); }, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    GLTestCanvas canvas(64, 64);
    std::unique_ptr<RAS_OpenGLRasterizer> rasty(row.make(&canvas));
    TestRenderTools tools;
    {
      // The inner block destroys the manager and its slots before the tools, the rasterizer and
      // the canvas of the row.
      RAS_BucketManager manager;
      PassMaterial material;
      bool created = false;
      RAS_MaterialBucket *bucket = manager.FindOrCreateBucket(&material, created);
      RAS_MeshSlot *cube = cube_slot(*bucket, 0.5f, rgba_bytes(255, 0, 0, 255));
      double matrix[16];
      ASSERT_TRUE(rasty->Init());
      for (int frame = 0; frame < row.frames; frame++) {
        SCOPED_TRACE(frame == 0 ? "first frame" : "replayed frame");
        // What gets drawn is a copy queued three units in front of the camera; cube stays in the
        // bucket as the base of the copies for both frames.
        RAS_MeshSlot *slot = queue_copy(*bucket, cube, matrix, 0, 0, -3, nullptr);
        rasty->SetBackColour(0.0f, 0.0f, 1.0f, 1.0f);
        rasty->BeginFrame(RAS_IRasterizer::DRAW_TEXTURED, 0.0);
        canvas.SetViewport(0, 0, 63, 63);
        rasty->ClearColourBuffer();
        rasty->ClearDepthBuffer();
        // The front face lies at z = -2.5 with half-size 0.5, which projects to 0.5 / 2.5 = 0.2 on
        // the near plane. Of the half-width 0.5 that is 0.4, or 12.8 of 32 pixels, so the cube
        // covers about pixels 19 to 45 both ways. Pixel 32 is inside it and pixel 1 is background.
        rasty->GetFrustumMatrix(-0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 10.0f, 0.0f, true);
        MT_Mat3 orientation;
        orientation.set_identity();
        rasty->SetViewMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                             orientation, MT_Point3(0, 0, 0), true);
        MT_Xform camera;
        camera.set_identity();
        manager.DrawBuckets(camera, rasty.get(), &tools);
        glFinish();
        const Pixel centre = read_pixel(32, 32);
        const Pixel corner = read_pixel(1, 1);
        EXPECT_EQ(centre.r, 255);
        EXPECT_EQ(centre.g, 0);
        EXPECT_EQ(centre.b, 0);
        EXPECT_EQ(corner.r, 0);
        EXPECT_EQ(corner.b, 255);
        // The copy lasts one frame only. The next frame queues a new one from the same base, so a
        // replayed list has to serve a different slot.
        bucket->DeleteMeshSlot(slot);
      }
      rasty->Exit();
    }
  }
}

/* Each triangle and quad of the slot is one text face with its own corners; line arrays are
 * drawn, not texts. */
TEST_F(RasterizerPixelsInGL, TextFacesAreTheSlotsTrianglesAndQuads)
{
  MeshFixture f;
  f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  f.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(1, 1, 1), MT_Point3(0, 1, 1)}, 3);
  f.Polygon({MT_Point3(0, 0, 2), MT_Point3(1, 0, 2)}, 7);
  f.Polygon({MT_Point3(2, 0, 3), MT_Point3(3, 0, 3), MT_Point3(2, 1, 3)}, 9);
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  RAS_OpenGLRasterizer rasty(nullptr);
  TestRenderTools tools;
  rasty.DrawPrimitivesAsText(*base, f.material, &tools);
  // Each row holds the x, y, z of the corners in order, nine numbers for a triangle and twelve for
  // a quad. The two-corner polygon at z = 2 has no row here.
  const std::vector<std::vector<float>> expected = {
      {0, 0, 0, 1, 0, 0, 0, 1, 0},
      {2, 0, 3, 3, 0, 3, 2, 1, 3},
      {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
  };
  // The faces are looked up in any order. As the expected ones all differ, equal counts plus
  // finding each of them leave no room for an extra or doubled face.
  ASSERT_EQ(tools.text_faces.size(), expected.size());
  for (const std::vector<float> &face : expected) {
    EXPECT_NE(std::find(tools.text_faces.begin(), tools.text_faces.end(), face),
              tools.text_faces.end())
        << "a face starting at " << face[0] << ", " << face[1] << ", " << face[2];
  }
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

} // namespace
