/* The dome renderer on the tests' X server: face counts and sizes by setting, the face
 * rotations, the subdivision steps held to the settings' top, and a fisheye frame of the engine read back: the scene inside the circle, the
 * cleared colour in the corners. */
#include "engine_gl_fixture.h"

#include "DV_Camera.h"
#include "DV_Dome.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace
{

TEST(DomeSettings, FacesFollowTheModeAndAngle)
{
  struct Row {
    const char *name;
    int mode, angle, faces;
  };
  // The fisheye gains its fifth face just above 180 degrees, so the rows sit on both sides of that
  // step. The cube map and panorama have six.
  const Row rows[] = {
      {"fisheye of 180", 1, 180, 4},  {"fisheye of 181", 1, 181, 5},
      {"front-truncated of 250", 2, 250, 5}, {"cube map", 4, 90, 6},
      {"panorama", 5, 90, 6},         {"mode 9 is the fisheye", 9, 120, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DV_Dome::FaceCount(row.mode, row.angle), row.faces);
  }
}

TEST(DomeSettings, BufferAndImageSizesFollowTheCanvas)
{
  struct Row {
    const char *name;
    int width, height, viewport_width;
    float resolution;
    int buffer, image;
  };
  // The buffer is the shorter canvas side times the resolution, and the image is the next power of
  // two above it: 600 gives 1024, 300 gives 512, and 512 gives 1024 because an exact power still
  // moves up. A resolution above 1 counts as 1. An empty buffer still gets an image of 1.
  const Row rows[] = {
      {"800 x 600 at 1.0", 800, 600, 800, 1.0f, 600, 1024},
      {"800 x 600 at 0.5", 800, 600, 800, 0.5f, 300, 512},
      {"512 x 512: a power of two doubles", 512, 512, 512, 1.0f, 512, 1024},
      {"viewport narrower than the canvas", 800, 600, 700, 1.0f, 599, 1024},
      {"above 1: no more than the canvas", 800, 600, 800, 2.5f, 600, 1024},
      {"the field's top: no more than the canvas", 800, 600, 800, 3.0e38f, 600, 1024},
      {"infinite", 800, 600, 800, INFINITY, 600, 1024},
      {"below 0: nothing", 800, 600, 800, -1.0f, 0, 1},
      {"not a number: nothing", 800, 600, 800, NAN, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Both results come back through these two arguments.
    int buffer = 0, image = 0;
    DV_Dome::ComputeSizes(row.width, row.height, row.viewport_width, row.resolution, buffer,
                          image);
    EXPECT_EQ(buffer, row.buffer);
    EXPECT_EQ(image, row.image);
  }
}

// Adds one large red wall to the engine's first scene, so that a dome frame has something to show
// in nearly every forward direction. At 10 away and 100 to each side it ends at atan(100 / 10),
// about 84 degrees off the axis.
struct DomeInGL : EngineInGLTest {
  void SetUp() override
  {
    EngineInGLTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    glViewport(0, 0, 64, 64);
    /* A wall in front of the camera, 10 away, reaching 84 degrees off the axis. */
    wall_mesh = std::make_unique<SquareMesh>(first_scene()->GetBucketManager(), 100.0f);
    wall_mesh->polygon->SetTwoSided(true);
    DV_GameObject *wall = add_listed_object(first_scene(), "wall", MT_Point3(0, 0, -10));
    wall->SetObjectColor(MT_Vector4(1, 0, 0, 1));
    wall->AddMesh(&wall_mesh->mesh);
    wall->AddMeshUser();
    /* Culling sees the whole wall. */
    wall->GetNode()->SetRadius(150.0);
    wall->GetNode()->SetLocalBox(MT_Point3(-100, -100, -0.1), MT_Point3(100, 100, 0.1));
    first_scene()->UpdateSceneGraph(0.0);
    first_scene()->SetFrameSettings(0, 0.0f, 0.0f, 1.0f, 64, 64);
  }
  void TearDown() override
  {
    // The scene's wall object still uses the mesh, so the base takes the scene down before the
    // mesh is freed.
    EngineInGLTest::TearDown();
    wall_mesh.reset();
  }

  std::unique_ptr<SquareMesh> wall_mesh;
};

TEST_F(DomeInGL, TheDomeMakesItsFacesAndTexturesAtConstruction)
{
  struct Row {
    const char *name;
    short mode, angle;
    int faces;
    // The cube map and the panorama replace the angle they are given: 120 goes in and 360 is read
    // back.
    short angle_after;
  };
  const Row rows[] = {
      {"fisheye of 180", 1, 180, 4, 180},
      {"fisheye of 181", 1, 181, 5, 181},
      {"cube map", 4, 120, 6, 360},
      {"panorama", 5, 120, 6, 360},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    game->engine.EnableDome(1, row.mode, row.angle, 1.0f, 0, nullptr);
    // Each EnableDome call makes a dome for its row, so the pointer is fetched again and not kept
    // from the row before.
    DV_Dome *dome = game->engine.GetDome();
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(dome->GetNumberRenders(), row.faces);
    EXPECT_EQ(dome->GetTextureCount(), row.faces) << "no warp text: no warp texture";
    EXPECT_EQ(dome->GetAngle(), row.angle_after);
    // The size rule on a 64 x 64 canvas: the buffer is 64, and the image is the next power of two
    // above it, 128.
    EXPECT_EQ(dome->GetBufferSize(), 64);
    EXPECT_EQ(dome->GetImageSize(), 128);
  }
}

TEST_F(DomeInGL, SubdivisionStepsStopAtTheSettingsTop)
{
  struct Row {
    const char *name;
    short resolution, used;
    bool told;
  };
  const Row rows[] = {
      {"the settings' top", 8, 8, false},
      {"one more", 9, 8, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    game->engine.EnableDome(row.resolution, 1, 180, 1.0f, 0, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(game->engine.GetDome(), nullptr);
    EXPECT_EQ(game->engine.GetDome()->GetResolution(), row.used);
    // The comparison works both ways: 9 steps must print the notice, and 8 must not.
    EXPECT_EQ(said.find("Dome: 9 subdivision steps are more than 8; 8 are used") !=
                  std::string::npos,
              row.told)
        << said;
  }
}

TEST_F(DomeInGL, ATiltTurnsEveryFaceAboutTheHorizontalAxis)
{
  game->engine.EnableDome(0, 1, 180, 1.0f, 0, nullptr);
  // Copied and not held by reference, because the loop below replaces the dome that owns it.
  const MT_Mat3 up = game->engine.GetDome()->GetFaceRotation(0);
  struct Row {
    const char *name;
    short tilt;
    double degrees;
  };
  // A tilt beyond a full turn wraps round, so 370 must give the same rotation as 10.
  const Row rows[] = {{"370 is 10", 370, 10.0}, {"-10", -10, -10.0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    game->engine.EnableDome(0, 1, 180, 1.0f, row.tilt, nullptr);
    const MT_Mat3 &tilted = game->engine.GetDome()->GetFaceRotation(0);
    const double t = row.degrees * M_PI / 180.0;
    // A turn about the x axis. It is multiplied from the left, so the tilt is applied after the
    // face's own rotation.
    const MT_Mat3 turn(1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t));
    const MT_Mat3 expected = turn * up;
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(tilted[r][c], expected[r][c], 1e-6);
      }
    }
  }
}

TEST_F(DomeInGL, AFisheyeFrameShowsTheSceneInsideACircle)
{
  game->engine.EnableDome(2, 1, 180, 1.0f, 0, nullptr);
  game->engine.DrawGameFrame();
  const std::array<int, 3> red = {255, 0, 0}, blue = {0, 0, 255};
  // In a 64 x 64 view the circle reaches at most 32 pixels from the centre. (32, 50) lies 18 away
  // and shows the wall, while (1, 1) lies about 44 away and (62, 62) about 42, both outside it.
  EXPECT_EQ(pixel(32, 32), red) << "straight ahead";
  EXPECT_EQ(pixel(32, 50), red) << "inside the circle, above the centre";
  EXPECT_EQ(pixel(1, 1), blue) << "the corners are cleared";
  EXPECT_EQ(pixel(62, 62), blue);
  // Several faces are rendered for the dome, yet they make up one frame with a single swap.
  EXPECT_EQ(canvas.swaps, 1);
}

TEST_F(DomeInGL, ACameraOfNoneLeavesTheFaceUntouched)
{
  game->engine.EnableDome(0, 1, 180, 1.0f, 0, nullptr);
  // Green is neither the wall's colour nor the blue of the engine's background, so drawing or
  // clearing by the call would show at the pixel.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  game->engine.GetDome()->RenderDomeFace(first_scene(), nullptr, 0);
  EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{0, 255, 0}));
}

} // namespace
