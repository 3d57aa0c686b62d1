/*
 * Builds the render database from small scenes and checks what conversion leaves in the session:
 * the adjusted world copy, which objects are let through, element counts, view matrices, and the
 * state after a cancel or a free. Each test fills the scene and session inherited from
 * ConvertFixture, runs an entry point and reads the outcome back from re. Builds start from a
 * session without earlier results, so a test calls drop_arena first, or render_db_free when it
 * builds repeatedly.
 */
#include "convert_fixture.h"

#include "RE_pipeline.h"

#include "QKE_group.h"
#include "QKE_scene.h"
#include "QKE_texture.h"

#include "group_types.h"
#include "texture_types.h"

#include <cmath>

namespace
{

struct DatabaseBuildTest : ConvertFixture {
};

TEST_F(DatabaseBuildTest, NoWorldGivesNeutralMistAndExposure)
{
  scene->world = nullptr;
  render_world_init(re);
  EXPECT_FLOAT_EQ(re->world.misi, 1.0f);
  EXPECT_FLOAT_EQ(re->world.range, 1.0f);
  EXPECT_FLOAT_EQ(re->world.miststa, 0.1f);
  EXPECT_FLOAT_EQ(re->world.mistdist, 99.9f);
  // 0.5 to the power of -10 is 1024, so linfac is 1 + 1024, and logfac is the logarithm of (linfac
  // - 1) / linfac. The next test checks the same form with a base of 1.0.
  EXPECT_FLOAT_EQ(re->world.linfac, 1025.0f);
  EXPECT_FLOAT_EQ(re->world.logfac, logf(1024.0f / 1025.0f));
}

TEST_F(DatabaseBuildTest, WorldCopyIsAdjustedForTheRender)
{
  World world = {};
  world.horr = 0.5f;
  world.horg = 1.0f;
  world.horb = 0.0f;
  world.exp = 0.25f;
  world.range = 2.0f;
  world.aosamp = 2;
  world.mode = 0x10 | 0x40 | 0x80 | 0x2;
  scene->world = &world;
  re->sample_count = 8;
  re->view_mat[2][1] = 2.0f; /* third row (0, 2, 1) */

  render_world_init(re);
  // The packed colour is read byte by byte. 0.5 * 255 = 127.5 is cut to 127 rather than rounded to
  // 128, and the fourth byte holds 1 instead of a colour.
  const unsigned char *cp = reinterpret_cast<const unsigned char *>(&re->world.fastcol);
  EXPECT_EQ(cp[0], 127);
  EXPECT_EQ(cp[1], 255);
  EXPECT_EQ(cp[2], 0);
  EXPECT_EQ(cp[3], 1);
  // The world asks for 2, but 2 x 2 = 4 falls short of the session's 8 samples, so the copy is
  // raised.
  EXPECT_EQ(re->world.aosamp, 3); /* 3 x 3 >= 8 */
  EXPECT_EQ(re->world.mode, 0x2); /* no ray tracing: the ray-traced lighting bits go */
  EXPECT_FLOAT_EQ(re->world.linfac, 1.0f + powf(1.0f, -10.0f));
  // The row has length sqrt(0 + 4 + 1) = sqrt(5), and the up vector is that row scaled to unit
  // length.
  EXPECT_NEAR(re->up_vector[1], 2.0f / sqrtf(5.0f), 1e-6f);
  EXPECT_NEAR(re->up_vector[2], 1.0f / sqrtf(5.0f), 1e-6f);
  // The world lives in this test's stack frame, so the scene has to let go of it before the
  // fixture, which outlives the frame, is torn down.
  scene->world = nullptr;
}

TEST_F(DatabaseBuildTest, DuplicatorsAreRenderedOnlyWithFrameDuplication)
{
  Object *ob = add_object(OB_MESH, "Dupli");
  struct Row {
    const char *name;
    short transflag;
    int allowed;
  };
  // Vertex, face and group duplication each keep the duplicator itself out of the render. The
  // frame bit overrides that, and the last row shows that the particle bit does too when it stands
  // beside the vertex bit.
  const Row rows[] = {
      {"no duplication", 0, 1},
      {"vertices", OB_DUPLIVERTS, 0},
      {"faces", OB_DUPLIFACES, 0},
      {"group", OB_DUPLIGROUP, 0},
      {"frames", OB_DUPLIFRAMES, 1},
      {"frames and vertices", OB_DUPLIFRAMES | OB_DUPLIVERTS, 1},
      {"particles with vertices", OB_DUPLIPARTS | OB_DUPLIVERTS, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ob->transflag = row.transflag;
    EXPECT_EQ(render_object_allowed(ob, re, 0, 0, nullptr), row.allowed);
  }
}

TEST_F(DatabaseBuildTest, LampsAndUnselectedObjectsCanBeLeftOut)
{
  Object *lamp = add_lamp(LA_LOCAL, 0);
  Object *ob = add_object(OB_MESH, "Mesh");
  // The third argument leaves lamps out. The fourth leaves out unselected objects, unless the
  // object is the one passed last or has flag bit 0x1 set.
  EXPECT_EQ(render_object_allowed(lamp, re, 1, 0, nullptr), 0);
  EXPECT_EQ(render_object_allowed(lamp, re, 0, 0, nullptr), 1);
  EXPECT_EQ(render_object_allowed(ob, re, 0, 1, nullptr), 0);
  EXPECT_EQ(render_object_allowed(ob, re, 0, 1, ob), 1);
  ob->flag |= 0x1;
  EXPECT_EQ(render_object_allowed(ob, re, 0, 1, nullptr), 1);
}

/* Answers yes once a vertex was converted. */
int break_after_vertices(void *handle)
{
  return static_cast<RenderSession *>(handle)->totvert > 0;
}

void count_stats(void *handle, RenderStatsInfo *)
{
  // The handle is the address of the caller's counter, so the counter has to live as long as the
  // session may report.
  ++*static_cast<int *>(handle);
}

TEST_F(DatabaseBuildTest, CancelDuringConversionLeavesAnEmptyDatabase)
{
  add_mesh_object("A", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  add_mesh_object("B", {{0, 0, -6}, {1, 0, -6}, {0, 1, -6}}, {{0, 1, 2, 0}});
  // The session is its own break handle, so the answer turns to yes only when there is already
  // converted data to throw away. A break that said yes from the start would not test the
  // clearing.
  re->test_break = break_after_vertices;
  re->test_break_handle = re;

  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  EXPECT_EQ(re->stats.convert_done, 0);
  EXPECT_EQ(re->objects.first, nullptr);
  EXPECT_EQ(re->instance_count, 0);
  EXPECT_EQ(re->totvert, 0);
  EXPECT_EQ(re->totface, 0);
  EXPECT_EQ(re->arena, nullptr);
}

TEST_F(DatabaseBuildTest, FullBuildConvertsAndCounts)
{
  add_mesh_object("A", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}, {0, 1, -5}}, {{0, 1, 2, 3}});
  add_lamp(LA_LOCAL, 0);
  int stats_calls = 0;
  re->on_stats = count_stats;
  re->stats_handle = &stats_calls;

  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  EXPECT_EQ(re->stats.convert_done, 1);
  EXPECT_EQ(re->stats.info_text, nullptr);
  EXPECT_STREQ(re->stats.scene_name, "Scene");
  // The lamp counts in totlamp but makes no object record, so two scene objects give one record
  // and one instance.
  EXPECT_EQ(object_count(), 1);
  EXPECT_EQ(re->instance_count, 1);
  EXPECT_EQ(re->totvert, 4);
  EXPECT_EQ(re->totface, 1);
  EXPECT_EQ(re->totlamp, 1);
  EXPECT_EQ(re->stats.face_count, 1);
  EXPECT_EQ(re->stats.lamp_count, 1);
  // Only a lower bound is checked, so further progress reports do not break the test.
  EXPECT_GE(stats_calls, 2);

  // Freeing takes back the done mark as well as the data, so nobody mistakes the emptied session
  // for a converted one.
  render_db_free(re);
  EXPECT_EQ(re->stats.convert_done, 0);
  EXPECT_EQ(re->totvert, 0);
  EXPECT_EQ(re->lamps.first, nullptr);
  EXPECT_EQ(re->lights.first, nullptr);
}

TEST_F(DatabaseBuildTest, ObjectsOffTheRenderLayersAreLeftOut)
{
  Object *ob = add_mesh_object("A", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  // Layer bit 2 shares nothing with the 1 passed to the build, since 2 & 1 is 0, so no record is
  // made.
  QKE_scene_find_base(ob, scene)->lay = 2;
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  EXPECT_EQ(object_count(), 0);
}

TEST_F(DatabaseBuildTest, ViewFromTheCameraIsTheInverseOfItsNormalisedMatrix)
{
  Object *cam = add_object(OB_CAMERA, "Camera");
  // The scale must not reach the view. Inverting the matrix as it stands would give 0.5 on the
  // diagonal and -5 for the offset, where the normalised one gives 1 and -10.
  QVI_m4_scale_axes(cam->obmat, 2.0f);
  cam->obmat[3][2] = 10.0f;
  scene->camera = cam;
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 1);
  EXPECT_FLOAT_EQ(re->view_mat[0][0], 1.0f);
  EXPECT_FLOAT_EQ(re->view_mat[3][2], -10.0f);
  EXPECT_FLOAT_EQ(re->view_inv[3][2], 10.0f);
  EXPECT_EQ(cam->recalc, OB_RECALC_OB);
}

TEST_F(DatabaseBuildTest, StarsStayOutOfTheHaloSort)
{
  World *world = add_star_world();
  world->mode = 0x2;
  world->range = 1.0f;
  add_camera(6.0f);
  /* Three halos far in front of the camera; the stars lie nearer. */
  Object *ob = add_mesh_object("Halos", {{0, 0, -50}, {1, 0, -60}, {0, 1, -70}}, {});
  Material *ma = add_material(ob, 1);
  ma->material_type = MA_TYPE_HALO;
  ma->hasize = 0.5f;
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  // More than three halos proves that stars were made at all; otherwise the loop below would pass
  // without testing their place.
  ASSERT_GT(re->tothalo, 3);
  ASSERT_NE(re->sorted_halos, nullptr);
  for (int i = 0; i < re->tothalo; i++) {
    /* The object's halos come first, sorted among themselves; the stars follow as made. */
    EXPECT_EQ((re->sorted_halos[i]->kind & R_HALO_STAR_FIELD) != 0, i >= 3) << i;
  }
}

TEST_F(DatabaseBuildTest, PreviewRenderPreparesNoLightGroups)
{
  Object *lamp = add_lamp(LA_LOCAL, 0);
  Object *ob = add_mesh_object("A", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  Material *ma = add_material(ob, 1);
  Group *group = QKE_group_add("Lights");
  QKE_group_add_object(group, lamp, nullptr, nullptr);
  ma->group = group;

  struct Row {
    const char *name;
    int scemode;
    bool prepared;
  };
  const Row rows[] = {{"final render", 0, true}, {"preview", 0x08, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    re->settings.scemode = row.scemode;
    // The pointer is cleared before each build, or the value left by the final render would still
    // be there in the preview row.
    static_cast<GroupObject *>(group->gobject.first)->lampren = nullptr;
    render_db_free(re);
    render_db_build_from_scene(re, scene, 1, 0);
    EXPECT_EQ(static_cast<GroupObject *>(group->gobject.first)->lampren != nullptr, row.prepared);
    // The lamp itself is converted in both rows; the preview skips only the preparation of the
    // group.
    EXPECT_EQ(re->totlamp, 1);
  }
  ma->group = nullptr;
}

TEST_F(DatabaseBuildTest, NeighbouringFrameBuildMakesVerticesOnly)
{
  Object *ob = add_mesh_object("A", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first);
  ASSERT_NE(srl, nullptr);
  srl->passflag |= 0x200;
  srl->lay = 1;
  scene->r.cfra = 10;
  drop_arena();
  render_db_build_for_vectors(re, scene, 1, 1);
  // The build may work at another frame, but the scene has to come back at the frame it started
  // from.
  EXPECT_EQ(scene->r.cfra, 10);
  ASSERT_EQ(object_count(), 1);
  const ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first);
  EXPECT_EQ(obr->object, ob);
  EXPECT_TRUE(obr->flag & R_OBJ_NEED_VECTORS);
  // The mesh has one triangle, yet only its three vertices are made: the face count stays at zero.
  EXPECT_EQ(re->totvert, 3);
  EXPECT_EQ(re->totface, 0);
}

TEST_F(DatabaseBuildTest, TexturesArePreparedForTheRenderAndReleasedAfter)
{
  RE_pipeline_install();
  Tex *used = QKE_texture_add("Env");
  Tex *unused = QKE_texture_add("Unused");
  ASSERT_NE(used, nullptr);
  ASSERT_NE(unused, nullptr);
  used->type = unused->type = TEX_ENVMAP;
  used->extend = unused->extend = 1;
  // With no users the texture counts as unused, and the build leaves its settings alone although
  // its type is the same.
  unused->id.us = 0;
  add_mesh_object("A", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  EXPECT_EQ(used->extend, 2); /* environment maps clip */
  EXPECT_EQ(unused->extend, 1);
  render_db_free(re);
}

} // namespace
