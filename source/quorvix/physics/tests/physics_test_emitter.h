/* A one-triangle emitter object in its own main database with one Newtonian particle system. */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_particle.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "physics_test_scene.h"

#include "mesh_types.h"



/* Shared by the scene's gravity and the tests, so that expected falls use the same number. */
constexpr float kG = 9.81f;

/* A one-triangle mesh object in the plane z = 0 emitting from its face, with one Newtonian
 * system (Euler, no initial speed) under gravity; every particle is born at time -10. */
class Simulation : public ::testing::Test {
 protected:
  /* The global main that was current before the test, put back at the end of TearDown. */
  Main *saved = nullptr;
  TestScene s;
  Object *ob = nullptr;
  Mesh *me = nullptr;
  ParticleSystem *psys = nullptr;
  ParticleSettings *part = nullptr;
  ParticleSystemModifierData *psmd = nullptr;
  Base base = {};

  /* Runs once for a test suite, before its first SetUp, because the objects, meshes and modifiers
     made there rely on these registrations. */
  static void SetUpTestSuite()
  {
    QKE_kernel_init();
    QKE_geometry_init();
    MOD_modifiers_init();
  }
  void SetUp() override
  {
    saved = QKE_globals.main;
    /* Swapped in before the object and mesh are created, so that they belong to this main and go
       away with it in TearDown. */
    QKE_globals.main = MEM_calloc_struct<Main>("Main");
    ob = QKE_object_create_bare(OB_MESH, "Emitter");
    ob->lay = 1;
    for (int k = 0; k < 4; k++) {
      ob->obmat[k][k] = 1.0f;
    }
    me = QKE_mesh_create("Tri");
    me->totvert = 3;
    me->totface = 1;
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 3));
    mv[1].co[0] = 1.0f;
    mv[2].co[1] = 1.0f;
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1));
    mf[0] = MFace{0, 1, 2, 0, 0, 0, 0};
    /* The layers were added straight to the custom data, so the mesh's own pointers to them must
       be refreshed before the mesh is read below. */
    QKE_mesh_refresh_layer_pointers(me);
    ob->data = me;
    psmd = reinterpret_cast<ParticleSystemModifierData *>(QKE_particlesystem_add(nullptr, ob, nullptr));
    /* A failure here leaves SetUp with psys still null; TearDown runs all the same, which is why
       it tests both pointers. */
    ASSERT_NE(psmd, nullptr);
    psmd->dm = CDDM_from_mesh(me, ob);
    psys = psmd->psys;
    part = psys->part;
    part->totpart = 4;
    /* Birth at -10 with a lifetime of 100 keeps the particles alive until frame 90, and already
       born at frame 1. */
    part->sta = part->end = -10.0f;
    part->lifetime = 100.0f;
    part->normfac = 0.0f;
    part->from = PART_FROM_FACE;
    part->distr = PART_DISTR_RAND;
    part->integrator = PART_INT_EULER;
    s.scene.physics_settings.gravity[2] = -kG;
    s.scene.physics_settings.flag = PHYS_GLOBAL_GRAVITY;
    base.object = ob;
    base.lay = 1;
    QVI_list_push_back(&s.scene.base, &base);
  }
  void TearDown() override
  {
    /* The mesh copy is released and its pointer cleared before the systems are removed, so nothing
       reaches it afterwards. The effectors are ended while psys still exists, since the loop below
       removes the system itself. */
    if (psmd && psmd->dm) {
      psmd->dm->release(psmd->dm);
      psmd->dm = nullptr;
    }
    if (psys) {
      QKE_effectors_end(&psys->effectors);
    }
    while (QKE_particlesystem_current(ob)) {
      QKE_particlesystem_remove_current(nullptr, ob);
    }
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = saved;
  }
  /* Updates just this particle system, not the whole scene. */
  void go_to(int frame)
  {
    s.scene.r.cfra = frame;
    QKE_particlesystem_update(&s.scene, ob, psys);
  }
  /* Distance fallen below the emitter's plane, positive downwards: a particle at z = -2 has fallen
     2. */
  float fall(int p) const { return -psys->particles[p].state.co[2]; }
};

