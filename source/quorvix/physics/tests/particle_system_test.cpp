#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

namespace {

/* A mesh object in a fresh main database (settings are data blocks there). */
class ParticleSystems : public ::testing::Test {
 protected:
  Main *saved = nullptr;
  Object ob = {};

  static void SetUpTestSuite()
  {
    QKE_kernel_init();
    MOD_modifiers_init();
  }
  void SetUp() override
  {
    saved = QKE_globals.main;
    QKE_globals.main = MEM_calloc_struct<Main>("Main");
    ob.type = OB_MESH;
    strcpy(ob.id.name, "OBMesh");
  }
  void TearDown() override
  {
    while (QKE_particlesystem_current(&ob)) {
      QKE_particlesystem_remove_current(nullptr, &ob);
    }
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = saved;
  }
};

TEST_F(ParticleSystems, NamesOfSystemsAndModifiers)
{
  ModifierData *first = QKE_particlesystem_add(nullptr, &ob, nullptr);
  ASSERT_NE(first, nullptr);
  ParticleSystem *p1 = QKE_particlesystem_current(&ob);
  EXPECT_STREQ(p1->name, "ParticleSystem");
  EXPECT_STREQ(first->name, "ParticleSystem 1");
  EXPECT_STREQ(p1->part->id.name + 2, "ParticleSettings");
  EXPECT_EQ(p1->flag, PSYS_CURRENT | 0x10);
  ASSERT_NE(p1->pointcache, nullptr);

  ModifierData *second = QKE_particlesystem_add(nullptr, &ob, nullptr);
  ParticleSystem *p2 = QKE_particlesystem_current(&ob);
  EXPECT_NE(p1, p2);
  EXPECT_STREQ(p2->name, "ParticleSystem 2");
  EXPECT_STREQ(second->name, "ParticleSystem 2");
  EXPECT_FALSE(p1->flag & PSYS_CURRENT);
  EXPECT_EQ(QKE_particlesystem_current_index(&ob), 1);
  QKE_particlesystem_set_current_index(&ob, 0);
  EXPECT_EQ(QKE_particlesystem_current(&ob), p1);
}

TEST_F(ParticleSystems, OnlyMeshesGetSystems)
{
  ob.type = OB_CURVE;
  EXPECT_EQ(QKE_particlesystem_add(nullptr, &ob, nullptr), nullptr);
  EXPECT_EQ(ob.particlesystem.first, nullptr);
  EXPECT_EQ(ob.modifiers.first, nullptr);
}

TEST_F(ParticleSystems, RemovingTheOnlySystemEndsParticleEdit)
{
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  ob.mode = OB_MODE_PARTICLE_EDIT;
  QKE_particlesystem_remove_current(nullptr, &ob);
  EXPECT_EQ(ob.mode, OB_MODE_PARTICLE_EDIT);
  EXPECT_NE(QKE_particlesystem_current(&ob), nullptr);
  QKE_particlesystem_remove_current(nullptr, &ob);
  EXPECT_EQ(ob.mode, 0);
  EXPECT_EQ(ob.particlesystem.first, nullptr);
  EXPECT_EQ(ob.modifiers.first, nullptr);
  QKE_particlesystem_remove_current(nullptr, &ob);
}

TEST_F(ParticleSystems, RandomTableRemadeOnReset)
{
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  ParticleSystem *psys = QKE_particlesystem_current(&ob);
  ASSERT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
  ASSERT_NE(psys->frand, nullptr);
  const std::vector<float> first(psys->frand, psys->frand + PSYS_RANDOM_TABLE_SIZE);
  psys->frand[0] = -1.0f;
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
  EXPECT_EQ(psys->frand[0], -1.0f);
  psys->recalc = PSYS_RECALC_RESET;
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
  EXPECT_EQ(std::vector<float>(psys->frand, psys->frand + PSYS_RANDOM_TABLE_SIZE), first);

  QKE_particlesystems_disable_all(&ob);
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 0);
  QKE_particlesystems_enable_all(&ob);
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
}

TEST_F(ParticleSystems, ShownCounts)
{
  ParticleSystem psys = {};
  ParticleSettings part = {};
  ParticleData pa[4] = {};
  pa[0].alive = PARS_ALIVE;
  pa[1].alive = PARS_DEAD;
  pa[2].alive = PARS_UNBORN;
  pa[3].alive = PARS_ALIVE;
  pa[3].flag = PARS_NO_DISP;
  psys.part = &part;
  psys.particles = pa;
  psys.totpart = 4;
  struct Case {
    int flag, shown;
  };
  for (const Case &c : {Case{0, 1}, Case{PART_DIED, 2}, Case{PART_UNBORN, 2},
                        Case{PART_DIED | PART_UNBORN, 3}}) {
    part.flag = c.flag;
    EXPECT_EQ(QKE_particle_count_shown(&psys), c.shown) << c.flag;
  }
  EXPECT_EQ(QKE_particle_count_shown_of_share(&psys, 2, 1), 1);
}

}  // namespace
