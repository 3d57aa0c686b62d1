/* The engine drawing into a 64 x 64 canvas of the tests' GL context, as the game does: its
 * rasterizer and render tools attached, squares to draw and the back buffer read back. */
#pragma once

#include <GL/glew.h>

#include "RAS_BucketManager.h"
#include "RAS_MeshObject.h"
#include "RAS_OpenGLRasterizer.h"
#include "RAS_Polygon.h"
#include "engine_test_services.h"
#include "gl_test_canvas.h"
#include "gpu_test_context.h"
#include "test_render_tools.h"
#include "test_slots.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

/* A square of half-size s in the z = 0 plane facing +z, in material's bucket of manager. */
inline RAS_Polygon *add_square(RAS_MeshObject &mesh, RAS_BucketManager *manager,
                               RAS_IPolyMaterial *material, float s)
{
  bool created = false;
  RAS_MaterialBucket *bucket = manager->FindOrCreateBucket(material, created);
  RAS_Polygon *poly = mesh.AddPolygon(bucket, 4);
  poly->SetVisible(true);
  const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  for (int i = 0; i < 4; i++) {
    mesh.AddVertex(poly, i, MT_Point3(corners[i][0], corners[i][1], 0), MT_Vector2{0, 0},
                   MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu, MT_Vector3(0, 0, 1),
                   false, i);
  }
  return poly;
}

/* A square mesh drawn with the object colour. */
struct SquareMesh {
  SquareMesh(RAS_BucketManager *manager, float s) : polygon(add_square(mesh, manager, &material, s))
  {
  }
  PassMaterial material;
  RAS_MeshObject mesh{nullptr};
  RAS_Polygon *polygon;
};

struct EngineInGLTest : GPUContextTest {
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    game = std::make_unique<EngineUnderTest>();
    rasterizer = std::make_unique<RAS_OpenGLRasterizer>(&canvas);
    rasterizer->Init();
    game->engine.AttachCanvas(&canvas);
    game->engine.AttachRasterizer(rasterizer.get());
    game->engine.AttachRenderTools(&tools);
  }
  /* The scenes let go of their objects' slots on the meshes before the meshes go. */
  void TearDown() override { game.reset(); }
  DV_Scene *first_scene() { return game->engine.GetScenes().front(); }
  static std::array<int, 3> pixel(int x, int y)
  {
    glFinish();
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }

  GLTestCanvas canvas{64, 64};
  TestRenderTools tools;
  std::unique_ptr<EngineUnderTest> game;
  std::unique_ptr<RAS_OpenGLRasterizer> rasterizer;
};
