/* A particle system on the startup document's Cube, saved, loaded and saved again by the
 * program, and read back: the system, its settings, modifier and point cache survive, and on
 * the document as read its particles are placed on the emitter, born in their range and alive
 * at a frame where their life says so, leaving the surface along its normals. */

#include "document_reader.h"
#include "run_program.h"

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_particle.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

[[maybe_unused]] testing::Environment *const reader_start_up =
    testing::AddGlobalTestEnvironment(new ReaderStartUp);

struct ParticleEmission : ProgramFolderTest {
  void SetUp() override
  {
    ProgramFolderTest::SetUp();
    MOD_modifiers_init();
    QKE_physics_hooks_install();
  }
};

TEST_F(ParticleEmission, AnEmitterSavedByTheProgramGivesItsParticlesAtAFrame)
{
  /* The document: the Cube with one system of 200 particles born over frames 1 to 50. */
  QuorvFileData *start = QVO_read_document_file(QV_STARTUP_DOC, nullptr);
  ASSERT_NE(start, nullptr);
  Main *saved_main = QKE_globals.main;
  QKE_globals.main = start->main;
  Object *cube = named<Object>(start->main->objects, "Cube");
  Scene *scene = static_cast<Scene *>(start->main->scenes.first);
  ASSERT_TRUE(cube && scene);
  ASSERT_NE(QKE_particlesystem_add(scene, cube, nullptr), nullptr);
  ParticleSettings *part = QKE_particlesystem_current(cube)->part;
  part->totpart = 200;
  part->sta = 1.0f;
  part->end = 50.0f;
  part->lifetime = 20.0f;
  part->randlife = 0.5f;
  const std::string written = (folder / "emitter.quorv").string();
  ASSERT_EQ(QVO_write_file(start->main, written.c_str(), 0, nullptr), 1);
  QKE_globals.main = saved_main;
  QVO_free_document_data(start);

  /* The program loads and saves it. */
  write_text_file(folder / "s.py", "import qpy\n"
                                   "qpy.ops.wm.save_mainfile(path=r'" +
                                       (folder / "again.quorv").string() + "')\n");
  const Outcome r = run_quorvix({"-b", "emitter.quorv", "-P", "s.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;

  QuorvFileData *qfd = QVO_read_document_file((folder / "again.quorv").c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  QKE_globals.main = qfd->main;
  cube = named<Object>(qfd->main->objects, "Cube");
  scene = static_cast<Scene *>(qfd->main->scenes.first);
  ASSERT_TRUE(cube && scene);
  ParticleSystem *psys = QKE_particlesystem_current(cube);
  ASSERT_NE(psys, nullptr);
  EXPECT_STREQ(psys->name, "ParticleSystem");
  ASSERT_NE(psys->part, nullptr);
  EXPECT_EQ(psys->part->totpart, 200);
  EXPECT_EQ(psys->part->from, PART_FROM_FACE);
  ASSERT_NE(psys->pointcache, nullptr);
  EXPECT_EQ(psys->pointcache->step, 10);
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(cube, psys);
  ASSERT_NE(psmd, nullptr);
  EXPECT_STREQ(psmd->modifier.name, "ParticleSystem 1");

  /* The host modifier's copy of the emitter mesh, and the particle array the maintenance
   * step makes, stand here for the steps the simulation driver takes. */
  Mesh *me = static_cast<Mesh *>(cube->data);
  psmd->dm = CDDM_from_mesh(me, cube);
  psys->particles = MEM_calloc_array<ParticleData>(200, "particle_system particles");
  psys->totpart = 200;
  ASSERT_EQ(QKE_particlesystem_enabled_check(cube, psys), 1);
  QKE_particles_distribute(scene, cube, psys, psys->part->from);
  QKE_particles_initialize_all(scene, cube, psys);
  const float frame = 25.0f;
  QKE_particles_reset_all(0, scene, cube, psys, 0.0f, frame);

  float imat[4][4];
  QVI_m4_invert(imat, cube->obmat);
  int alive = 0;
  for (int p = 0; p < 200; p++) {
    const ParticleData &pa = psys->particles[p];
    ASSERT_GE(pa.num, 0) << p;
    ASSERT_LT(pa.num, me->totface) << p;
    EXPECT_GE(pa.time, 1.0f) << p;
    EXPECT_LE(pa.time, 50.0f) << p;
    EXPECT_GE(pa.lifetime, 10.0f) << p;
    EXPECT_LE(pa.lifetime, 20.0f) << p;
    const bool lives = pa.time <= frame && frame < pa.dietime;
    EXPECT_EQ(pa.alive, lives ? PARS_ALIVE : (frame < pa.time ? PARS_UNBORN : PARS_DEAD)) << p;
    alive += lives;
    /* On the Cube's surface in its own space, leaving at unit speed along the face normal. */
    float co[3] = {pa.state.co[0], pa.state.co[1], pa.state.co[2]};
    QVI_m4_transform_point(imat, co);
    const float extent = std::fmax(std::fabs(co[0]), std::fmax(std::fabs(co[1]), std::fabs(co[2])));
    EXPECT_NEAR(extent, 1.0f, 1e-4f) << p;
    const float *v = pa.state.vel;
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 1e-4f) << p;
  }
  /* Births spread evenly over 1 to 50 with lives of 10 to 20 frames: about a third lives. */
  EXPECT_GT(alive, 40);
  EXPECT_LT(alive, 100);

  psmd->dm->release(psmd->dm);
  psmd->dm = nullptr;
  QKE_globals.main = saved_main;
  QVO_free_document_data(qfd);
}

}  // namespace
