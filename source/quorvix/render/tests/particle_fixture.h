/* Particle systems for the conversion and strand tests: an emitter mesh of four quads in a row
 * with its particle-system modifier, hand-made particles, children and path caches, and the
 * physics kernel's slots answered from those records. */
#pragma once

#include "convert_fixture.h"

#include "RE_particles.h"
#include "particles.h"
#include "strand.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_global.h"

#include "modifier_types.h"
#include "particle_types.h"
#include "world_types.h"

#include <cmath>
#include <vector>

/* Builds a small emitter with a particle system and runs the particle conversion on it through
   convert(). The hook answers are lambdas without captures, so they find the running fixture
   through one shared pointer, which SetUp sets and TearDown clears. Parents and children are added
   before give_paths, which sizes the paths by their counts. The particle system borrows its arrays
   from the fixture's vectors, so these must stay unchanged in place while it is used. */
struct ParticleFixture;
/* Returned by reference so that SetUp and TearDown can assign through it. As the function is
   inline, the sources of one program that include it share a single pointer. */
inline ParticleFixture *&particle_fixture()
{
  static ParticleFixture *current = nullptr;
  return current;
}

struct ParticleFixture : ConvertFixture {
  RE_ParticleHooks saved_particle_hooks = {};
  short saved_rendering = 0;
  Object *ob = nullptr;
  Material *ma = nullptr;
  DerivedMesh *dm = nullptr;
  ParticleSettings *part = nullptr;
  ParticleSystem *psys = nullptr;
  ParticleSystemModifierData *psmd = nullptr;
  ObjectRen *obr = nullptr;
  /* Owns the storage that psys->particles points into: resizing it outside add_parents can move
     the data and leave psys with a stale pointer. The children and path vectors follow the same
     rule. */
  std::vector<ParticleData> particles;
  std::vector<ChildParticle> children;
  std::vector<std::vector<ParticleCacheKey>> paths, child_paths;
  std::vector<ParticleCacheKey *> path_ptrs, child_path_ptrs;
  std::vector<float> frand = std::vector<float>(1024, 0.5f);
  /* Per particle index: its state at the frame, or none. */
  std::vector<ParticleKey> states;
  std::vector<float> path_times; /* every time asked of the path */
  float child_age = 0.5f;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    particle_fixture() = this;
    /* Saved before the table is emptied below, so that TearDown can restore it. Slots not filled
       after that stay null. */
    saved_particle_hooks = RE_particle_hooks;
    saved_rendering = QKE_globals.rendering;
    QKE_globals.rendering = 1;
    RE_particle_hooks = {};
    RE_particle_hooks.state_at = [](ParticleSimulationData *, int index, ParticleKey *state,
                                    int) {
      ParticleFixture *f = particle_fixture();
      /* With no states filled in, 0 is the answer for every index; with two states, index 2 is the
         first to get it. */
      if (index < 0 || size_t(index) >= f->states.size()) {
        return 0;
      }
      *state = f->states[size_t(index)];
      return 1;
    };
    RE_particle_hooks.path_state_at = [](ParticleSimulationData *, int, ParticleKey *state, int) {
      particle_fixture()->path_times.push_back(state->time);
      /* The time is given back as x: asked at time 25, the answer is (25, 0, -5), so a position
         shows the time it was made for. */
      state->co[0] = state->time;
      state->co[1] = 0.0f;
      state->co[2] = -5.0f;
    };
    RE_particle_hooks.child_lifetime = [](ParticleSimulationData *, ChildParticle *, float,
                                          float *birth, float *death) {
      *birth = 0.0f;
      *death = 100.0f;
      return particle_fixture()->child_age;
    };
    RE_particle_hooks.child_size_of = [](ParticleSystem *, ChildParticle *, float, float *) {
      return 1.0f;
    };

    /* Face i has the corners i, i + 1, i + 6 and i + 5, and its centre at (i + 0.5, 0.5, 0): face
       2 uses 2, 3, 8, 7. */
    ob = add_mesh_object("Emitter",
                         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0},
                          {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}},
                         {{0, 1, 6, 5}, {1, 2, 7, 6}, {2, 3, 8, 7}, {3, 4, 9, 8}});
    ma = add_material(ob, 1);
    part = MEM_calloc_struct<ParticleSettings>("test particle settings");
    part->omat = 1;
    part->disp = 100;
    part->from = PART_FROM_FACE;
    part->ren_as = PART_DRAW_PATH;
    part->draw = PART_DRAW_REN_STRAND;
    part->ren_step = 2;
    psys = MEM_calloc_struct<ParticleSystem>("test particle system");
    psys->part = part;
    psys->frand = frand.data();
    psmd = MEM_calloc_struct<ParticleSystemModifierData>("test particle modifier");
    psmd->modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
    psmd->modifier.mode = MOD_MODE_REALTIME | MOD_MODE_RENDER;
    psmd->psys = psys;
    QVI_list_push_back(&ob->modifiers, psmd);
    obr = rdb_new_object(re, ob, nullptr, 0, 1, int(ob->lay));
  }

  void TearDown() override
  {
    render_db_free(re);
    if (dm) {
      dm->release(dm);
    }
    /* Unlinked before it is freed, or the object would still list a freed modifier when the base
       fixture is torn down. */
    QVI_list_unlink(&ob->modifiers, psmd);
    MEM_free_block(psmd);
    MEM_free_block(psys);
    MEM_free_block(part);
    RE_particle_hooks = saved_particle_hooks;
    QKE_globals.rendering = saved_rendering;
    particle_fixture() = nullptr;
    ConvertFixture::TearDown();
  }

  /* The emitter mesh as the modifier hands it over (after any layers were added). */
  void emitter_ready()
  {
    dm = CDDM_from_mesh(mesh_of(ob), ob);
    psmd->dm = dm;
  }

  /* Quad weights of a face's centre. */
  static void set_face_centre(float fuv[4])
  {
    fuv[0] = fuv[1] = fuv[2] = fuv[3] = 0.25f;
  }

  /* n parents on faces face(i), each at the frame at the given state position. */
  template <typename FaceFn> void add_parents(int n, FaceFn face)
  {
    /* Sets no states: a test fills them itself if state_at is to find these particles at the
       frame. */
    particles.assign(size_t(n), ParticleData{});
    for (int i = 0; i < n; i++) {
      ParticleData &pa = particles[size_t(i)];
      pa.num = face(i);
      pa.num_dmcache = -1;
      set_face_centre(pa.fuv);
      pa.lifetime = 100.0f;
      pa.dietime = 100.0f;
      pa.size = 1.0f;
    }
    psys->particles = particles.data();
    psys->totpart = n;
  }

  /* All n children name parent 0, whatever face they sit on. */
  template <typename FaceFn> void add_children(int n, FaceFn face)
  {
    children.assign(size_t(n), ChildParticle{});
    for (int i = 0; i < n; i++) {
      children[size_t(i)].num = face(i);
      children[size_t(i)].parent = 0;
      set_face_centre(children[size_t(i)].fuv);
    }
    psys->child = children.data();
    psys->totchild = n;
  }

  /* A path through the given camera-space points (the view is the identity). */
  static std::vector<ParticleCacheKey> make_path(const std::vector<std::array<float, 3>> &pts)
  {
    /* Needs at least one point, as the first key is written below without a check. That key alone
       carries the step count: 3 points give 2 steps. */
    std::vector<ParticleCacheKey> keys(pts.size());
    for (size_t k = 0; k < pts.size(); k++) {
      for (int c = 0; c < 3; c++) {
        keys[k].co[c] = pts[k][size_t(c)];
      }
    }
    keys[0].steps = int(pts.size()) - 1;
    return keys;
  }

  /* Every parent and child gets the same straight path of keys + 1 points. */
  void give_paths(int keys)
  {
    /* With keys = 2 the points lie at y = 0, 0.1 and 0.2, all at depth -5. */
    std::vector<std::array<float, 3>> pts;
    for (int k = 0; k <= keys; k++) {
      pts.push_back({0.0f, 0.1f * float(k), -5.0f});
    }
    paths.assign(size_t(psys->totpart), make_path(pts));
    child_paths.assign(size_t(psys->totchild), make_path(pts));
    link_paths();
  }

  /* Rebuilds the pointer tables from the path vectors, so it must run again after a test changes
     those. An empty set becomes a null cache with count 0. */
  void link_paths()
  {
    path_ptrs.clear();
    child_path_ptrs.clear();
    for (auto &p : paths) {
      path_ptrs.push_back(p.data());
    }
    for (auto &p : child_paths) {
      child_path_ptrs.push_back(p.data());
    }
    psys->pathcache = path_ptrs.empty() ? nullptr : path_ptrs.data();
    psys->childcache = child_path_ptrs.empty() ? nullptr : child_path_ptrs.data();
    psys->totcached = int(path_ptrs.size());
    psys->totchildcache = int(child_path_ptrs.size());
  }

  int convert()
  {
    /* The derived mesh is made at the first conversion if the test has not made it; later calls
       reuse it, so mesh layers have to be added before. */
    if (!dm) {
      emitter_ready();
    }
    return render_particles_init(re, obr, psys, 0);
  }
};
