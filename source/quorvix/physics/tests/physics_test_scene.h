/* Scenes for the dynamics tests: objects on layer 1 placed at a location, a particle system with
 * one particle array, and static quad colliders. */
#pragma once

#include <cstring>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_collision.h"
#include "QKE_effect.h"
#include "QKE_effectors.h"
#include "QKE_particle_dynamics.h"
#include "QVI_kdopbvh.h"
#include "QVI_listbase.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

/* An object and the base that links it into a scene. The base points at the object beside it, so
   an instance must stay where it was constructed and not be copied. */
struct TestObject {
  Object ob = {};
  Base base = {};
  explicit TestObject(const float loc[3] = nullptr)
  {
    ob.lay = 1;
    ob.rotmode = ROT_MODE_EUL;
    for (int k = 0; k < 3; k++) {
      ob.size[k] = 1.0f;
      ob.loc[k] = loc ? loc[k] : 0.0f;
      /* The matrix is written by hand to agree with loc: a location of (1, 2, 3) becomes the
         translation row (1, 2, 3, 1). */
      ob.obmat[3][k] = ob.loc[k];
    }
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    base.object = &ob;
    base.lay = 1;
  }
};

struct TestScene {
  Scene scene = {};
  TestScene()
  {
    scene.r.cfra = 1;
    scene.r.sfra = 1;
    scene.r.efra = 250;
    scene.r.frs_sec = 25;
    scene.r.framelen = 1.0f;
    scene.lay = 1;
  }
  /* Links the base without taking ownership, so the object has to live as long as the scene's list
     is used. */
  void add(TestObject &o) { QVI_list_push_back(&scene.base, &o.base); }
};

/* A particle system of n particles at rest at the origin, Newtonian, Euler, mass 1. */
struct TestParticles {
  ParticleSettings part = {};
  ParticleSystem psys = {};
  ParticleSystemModifierData psmd = {};
  /* All zeros, so whatever is looked up in this table is 0 and the results do not vary. */
  float frand[1024] = {};
  std::vector<ParticleData> particles;
  EffectorWeights *weights = nullptr;
  explicit TestParticles(int n)
  {
    weights = QKE_effector_weights_create(nullptr);
    part.effector_weights = weights;
    part.phystype = PART_PHYS_NEWTON;
    part.mass = 1.0f;
    part.size = 0.05f;
    part.timetweak = 1.0f;
    psys.part = &part;
    /* Sized once: psys.particles points into this vector, and a later resize could leave that
       pointer dangling. */
    particles.resize(size_t(n));
    for (ParticleData &pa : particles) {
      pa = ParticleData{};
      /* The identity quaternion, w first. */
      pa.state.rot[0] = pa.prev_state.rot[0] = 1.0f;
      pa.size = part.size;
      pa.lifetime = 1000.0f;
      pa.alive = PARS_ALIVE;
    }
    psys.particles = particles.data();
    psys.totpart = n;
    psys.frand = frand;
    psmd.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
    psmd.modifier.mode = MOD_MODE_REALTIME;
    psmd.psys = &psys;
  }
  /* The system and its modifier become ob's. */
  void attach(Object &ob)
  {
    QVI_list_push_back(&ob.particlesystem, &psys);
    QVI_list_push_back(&ob.modifiers, &psmd.modifier);
  }
  /* The weights are the one allocation made here; the settings and the system are members and must
     not be freed through the lists they are linked into. */
  ~TestParticles() { MEM_free_block(weights); }
};

/* A static square collider of side 2 * half centred on the origin in the plane z = height. */
struct TestQuadCollider {
  TestObject o;
  PartDeflect pd = {};
  CollisionModifierData cmd = {};
  MVert x[4] = {}, xnew[4] = {}, cur_x[4] = {}, cur_xnew[4] = {}, cur_v[4] = {};
  MFace face = {};
  /* Places x at height and xnew at height + move_z, so height 1 and move_z 0.5 describe a step
     from 1 to 1.5. The corners run counter-clockwise seen from above. The caller still has to add
     o to a scene. */
  TestQuadCollider(float half, float height, float move_z = 0.0f)
  {
    pd.deflect = 1;
    o.ob.pd = &pd;
    cmd.modifier.type = MODIFIER_TYPE_COLLISION;
    QVI_list_push_back(&o.ob.modifiers, &cmd.modifier);
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int i = 0; i < 4; i++) {
      x[i].co[0] = xnew[i].co[0] = corners[i][0];
      x[i].co[1] = xnew[i].co[1] = corners[i][1];
      x[i].co[2] = height;
      xnew[i].co[2] = height + move_z;
    }
    face = MFace{0, 1, 2, 3, 0, 0, 0};
    cmd.x = x;
    cmd.xnew = xnew;
    cmd.current_x = cur_x;
    cmd.current_xnew = cur_xnew;
    cmd.current_v = cur_v;
    cmd.mfaces = &face;
    cmd.numverts = 4;
    cmd.numfaces = 1;
    /* Built last, since it reads the corner positions in x; the destructor deletes it. */
    cmd.bvhtree = QKE_collision_bvh_build(&face, 1, x, 4, 0.0f);
  }
  ~TestQuadCollider() { QVI_bvhtree_delete(cmd.bvhtree); }
};
