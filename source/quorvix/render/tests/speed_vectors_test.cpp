/*
 * Tests the speed vector code at three levels: projecting points and turning position differences
 * into vectors, storing one frame's positions and applying them to another, and loading fluid
 * velocities for an instance. The table tests build a triangle, store its projected positions as a
 * list of instance entries, alter that list to stand for a different frame, then apply it and read
 * the speeds back per vertex. Projection keeps state between calls, so it has to be primed with a
 * session before a test projects with none.
 */
#include "convert_fixture.h"
#include "speed_vectors.h"

#include "modifier_types.h"
#include "physics_types.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace
{

struct SpeedVectorTest : ConvertFixture {
  void SetUp() override
  {
    ConvertFixture::SetUp();
    re->win_width = 1920;
    re->win_height = 1080;
    // A call with a session and no output only primes the projection. It comes after the image
    // size is set because later calls may pass no session and depend on what was kept here.
    speed_vector_project(re, nullptr, nullptr, nullptr);
  }

  /* A triangle in front of the camera with the vector pass on, built as the current frame. */
  Object *build_triangle(const char *name)
  {
    Object *ob = add_mesh_object(name, {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
    SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first);
    srl->passflag |= 0x200;
    srl->lay = 1;
    drop_arena();
    render_db_build_from_scene(re, scene, 1, 0);
    return ob;
  }

  ObjectInstanceRen *first_instance() const
  {
    return static_cast<ObjectInstanceRen *>(re->instance_list.first);
  }
};

TEST_F(SpeedVectorTest, SmallMovesVanishAndLargeOnesStopAtTheImageDiagonal)
{
  // winroot is the square root of the image area, sqrt(1920 * 1080) = 1440 pixels, and serves as
  // the longest speed allowed.
  const float winsq = 1920.0f * 1080.0f, winroot = std::sqrt(winsq);
  struct Case {
    float other[2];
    int step;
    float speed[4];
  };
  // Step 0 fills the first pair with other minus current, step 1 the second pair with current
  // minus other, and the unused pair keeps its -1. In the fourth case the difference is (3000,
  // 4000) with length 5000, so it is scaled to 1440 along the same direction: (864, 1152). The
  // second case keeps its 0.05 in x because y moves by 0.5, while 0.05 on both axes becomes zero.
  const Case cases[] = {
      {{960.05f, 539.95f}, 0, {0, 0, -1, -1}},
      {{960.05f, 540.5f}, 0, {0.05f, 0.5f, -1, -1}},
      {{960.0f + 5000.0f, 540.0f}, 0, {winroot, 0, -1, -1}},
      {{960.0f - 3000.0f, 540.0f - 4000.0f}, 1, {-1, -1, 0.6f * winroot, 0.8f * winroot}},
      {{970.0f, 540.0f}, 1, {-1, -1, -10.0f, 0.0f}},
  };
  // This point projects to the image centre, (960, 540), which the other positions are measured
  // from.
  const float co[3] = {0, 0, -1}, ho[4] = {0, 0, 0, 1};
  for (const Case &c : cases) {
    float speed[4] = {-1, -1, -1, -1};
    speed_vector_compute(speed, c.other, c.step, winsq, winroot, co, ho);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(speed[i], c.speed[i], 1e-2f) << c.other[0] << "," << c.other[1] << " " << i;
    }
  }
}

TEST_F(SpeedVectorTest, PanoramaFollowsTheCylinder)
{
  re->settings.mode |= R_PANORAMA;
  re->view_plane = {-1.0f, 1.0f, -0.5f, 0.5f};
  re->clip_start = 1.0f;
  // Priming has to be repeated after the mode, view plane and clip start change, since the calls
  // in the loop pass no session.
  speed_vector_project(re, nullptr, nullptr, nullptr);
  struct Case {
    float co[3];
    float out[2];
  };
  // Angle covered by one pixel: the view plane is 2 by 1 at distance 1, so a pixel is 2/1920 wide
  // and 1/1080 high. A point 90 degrees to the right then lands about 1508 pixels from the centre,
  // and one 45 degrees up about 848 pixels above it.
  const float ax = std::atan(2.0f / 1920.0f), ay = std::atan(1.0f / 1080.0f);
  const Case cases[] = {
      {{0, 0, -1}, {960.0f, 540.0f}},
      {{1, 0, 0}, {float(M_PI_2) / ax + 960.0f, 540.0f}},
      {{-1, 0, 0}, {-float(M_PI_2) / ax + 960.0f, 540.0f}},
      {{0, 1, -1}, {960.0f, float(M_PI_4) / ay + 540.0f}},
  };
  // The homogeneous position is the same for each case, so the differing results can come only
  // from the camera-space point.
  const float ho[4] = {0, 0, 0, 1};
  for (const Case &c : cases) {
    float out[2];
    speed_vector_project(nullptr, out, c.co, ho);
    EXPECT_NEAR(out[0], c.out[0], 0.05f);
    EXPECT_NEAR(out[1], c.out[1], 0.05f);
  }
}

TEST_F(SpeedVectorTest, MatchedInstanceGetsSpeedsOfItsStoredPositions)
{
  build_triangle("Moving");
  ListBase table = {nullptr, nullptr};
  speed_positions_store(re, &table);
  ObjectInstanceRen *entry = static_cast<ObjectInstanceRen *>(table.first);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->vector_count, 3);
  for (int v = 0; v < 3; v++) {
    // The stored table holds an x and y pair per vertex, so index 2 * v moves only x. With step 0
    // the speed is stored minus current, which gives +5.
    entry->speed_table[2 * v] += 5.0f;
  }
  speed_tables_apply(re, &table, 0);
  ObjectInstanceRen *obi = first_instance();
  EXPECT_EQ(obi->vector_count, 3);
  for (int v = 0; v < 3; v++) {
    const float *speed = rdb_vertex_speed(obi, findOrAddVert(obi->object_ren, v), 0);
    ASSERT_NE(speed, nullptr);
    EXPECT_NEAR(speed[0], 5.0f, 1e-3f);
    EXPECT_NEAR(speed[1], 0.0f, 1e-3f);
  }
  speed_table_free(&table);
}

TEST_F(SpeedVectorTest, ObjectMissingFromTheOtherFrameIsReportedAndNotBlurred)
{
  build_triangle("OnlyNow");
  ListBase table = {nullptr, nullptr};
  speed_positions_store(re, &table);
  ObjectInstanceRen *entry = static_cast<ObjectInstanceRen *>(table.first);
  Object *other = add_object(OB_EMPTY, "Elsewhere");
  // Entries are matched to instances by their object, so pointing this one elsewhere leaves the
  // triangle without a partner.
  entry->object = other;
  testing::internal::CaptureStdout();
  speed_tables_apply(re, &table, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "speed table: missing object OnlyNow\n");
  ObjectInstanceRen *obi = first_instance();
  // A null speed means no vectors exist for the vertex, unlike a vertex at rest, which has a
  // vector of zeros.
  EXPECT_EQ(rdb_vertex_speed(obi, findOrAddVert(obi->object_ren, 0), 0), nullptr);
  speed_table_free(&table);
}

TEST_F(SpeedVectorTest, ChangedVertexCountIsReportedAndNotBlurred)
{
  build_triangle("Growing");
  ListBase table = {nullptr, nullptr};
  speed_positions_store(re, &table);
  // The render has three vertices, so a stored count of two can't be paired vertex by vertex and
  // the whole instance is skipped.
  static_cast<ObjectInstanceRen *>(table.first)->vector_count = 2;
  testing::internal::CaptureStdout();
  speed_tables_apply(re, &table, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: object Growing has different amount of vertices or strands on other "
            "frame\n");
  ObjectInstanceRen *obi = first_instance();
  EXPECT_EQ(rdb_vertex_speed(obi, findOrAddVert(obi->object_ren, 0), 0), nullptr);
  speed_table_free(&table);
}

TEST_F(SpeedVectorTest, BuildWithVectorsOfAStillSceneGivesZeroSpeeds)
{
  Object *ob = add_mesh_object("Still", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first);
  srl->passflag |= 0x200;
  srl->lay = 1;
  drop_arena();
  render_db_build_with_vectors(re, scene, 1);
  EXPECT_TRUE(re->settings.mode & 0x100000);
  EXPECT_EQ(re->stats.info_text, nullptr);
  ObjectInstanceRen *obi = first_instance();
  ASSERT_NE(obi, nullptr);
  EXPECT_EQ(obi->object, ob);
  EXPECT_EQ(obi->vector_count, 3);
  for (int v = 0; v < 3; v++) {
    const float *speed = rdb_vertex_speed(obi, findOrAddVert(obi->object_ren, v), 0);
    // A still object must have vectors that are present but zero; a null here would mean that
    // matching had failed.
    ASSERT_NE(speed, nullptr);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(speed[i], 0.0f);
    }
  }
}

TEST_F(SpeedVectorTest, FluidVelocitiesFillZeroOnesWithTheAverage)
{
  Object *ob = build_triangle("Fluid");
  FluidsimModifierData fmd{};
  FluidsimSettings fss{};
  fmd.modifier.type = 26;
  fmd.fss = &fss;
  fss.type = 0x2;
  // Only vertex 1 moves. The average is taken over all three vertices, (0.3 / 3, 0.6 / 3) = (0.1,
  // 0.2), and replaces the zero velocities of the other two.
  float vel[3][3] = {{0, 0, 0}, {0.3f, 0.6f, 0}, {0, 0, 0}};
  fss.meshSurfNormals = &vel[0][0];
  QVI_list_push_back(&ob->modifiers, &fmd);
  ObjectInstanceRen *obi = first_instance();

  struct Case {
    intptr_t stored_count;
    int step;
    int ok;
  };
  // The vertex count travels inside the meshSurface pointer. A count of 2 against 3 vertices is
  // refused; the two accepted calls each fill one half of the speed.
  const Case cases[] = {{2, 0, 0}, {3, 1, 1}, {3, 0, 1}};
  for (const Case &c : cases) {
    fss.meshSurface = reinterpret_cast<void *>(c.stored_count);
    EXPECT_EQ(speed_fluid_vectors_load(re, obi, c.step), c.ok) << c.stored_count;
  }
  // Velocities are scaled by half the image size, so vertex 1 gets (288, 324) pixels and the
  // others (96, 108).
  const float want[3][2] = {{960 * 0.1f, 540 * 0.2f}, {960 * 0.3f, 540 * 0.6f},
                            {960 * 0.1f, 540 * 0.2f}};
  for (int v = 0; v < 3; v++) {
    const float *speed = rdb_vertex_speed(obi, findOrAddVert(obi->object_ren, v), 0);
    ASSERT_NE(speed, nullptr);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(speed[i], want[v][i & 1], 1e-3f) << v << " " << i;
    }
  }
  // The modifier lives on the stack and must leave the object's list before it goes out of scope.
  QVI_list_unlink(&ob->modifiers, &fmd);
}

} // namespace
