/* A particle system of hand-set particles for the modifiers that read particles: the physics
 * kernel's slots answer from the tables here (birth places by element index, states and path
 * places by particle). */
#pragma once

#include "mod_fixture.h"

#include "MOD_particle_hooks.h"
#include "QVI_listbase.h"
#include "particle_types.h"
#include "scene_types.h"

#include <map>

class ParticleModifierTest : public ModifierTest
{
protected:
  static inline std::vector<Co> birth_;                  /* by ParticleData.num */
  static inline std::map<int, ParticleKey> states_;      /* by particle (or totpart + child) */
  static inline std::vector<int> asked_;                 /* particles whose state was read */
  static inline std::map<int, ParticleKey> path_places_; /* on_path answers by particle */

  MOD_ParticleHooks saved_hooks_ = {};
  Scene scene_ = {};
  ParticleSettings part_ = {};
  ParticleSystem psys_ = {};
  std::vector<ParticleData> particles_;
  std::vector<ChildParticle> children_;

  void SetUp() override
  {
    ModifierTest::SetUp();
    saved_hooks_ = MOD_particle_hooks;
    MOD_particle_hooks.place_on_emitter = [](DerivedMesh *, int, int index, int, const float *,
                                             float, float r_co[3]) {
      for (int k = 0; k < 3; k++) {
        r_co[k] = birth_.at(size_t(index))[size_t(k)];
      }
    };
    MOD_particle_hooks.state_at = [](Scene *, Object *, ParticleSystem *, int p,
                                     ParticleKey *state) {
      asked_.push_back(p);
      const auto found = states_.find(p);
      if (found == states_.end()) {
        return 0;
      }
      const float time = state->time;
      *state = found->second;
      state->time = time;
      return 1;
    };
    MOD_particle_hooks.on_path = [](Scene *, Object *, ParticleSystem *, int p, ParticleKey *state,
                                    int) {
      const float time = state->time;
      *state = path_places_.at(p);
      state->time = time;
    };
    birth_.clear();
    states_.clear();
    asked_.clear();
    path_places_.clear();
    scene_.r.cfra = 10;
    scene_.r.framelen = 1.0f;
    psys_.part = &part_;
  }

  void TearDown() override
  {
    MOD_particle_hooks = saved_hooks_;
    ModifierTest::TearDown();
  }

  /* Particle p born at time in state alive at birth place (index p in birth_), now at co. */
  void add_particle(Co birth, Co co, float time = 1.0f, short alive = PARS_ALIVE)
  {
    ParticleData pa = {};
    pa.num = int(birth_.size());
    pa.num_dmcache = -1;
    pa.time = time;
    pa.alive = alive;
    pa.size = 1.0f;
    birth_.push_back(birth);
    ParticleKey state = {};
    for (int k = 0; k < 3; k++) {
      state.co[k] = co[size_t(k)];
    }
    state.rot[0] = 1.0f;
    states_[int(particles_.size())] = state;
    particles_.push_back(pa);
    psys_.particles = particles_.data();
    psys_.totpart = int(particles_.size());
  }

  static Co position(DerivedMesh *dm, int v)
  {
    MVert mv;
    dm->copyVert(dm, v, &mv);
    return {mv.co[0], mv.co[1], mv.co[2]};
  }

  static MFace face(DerivedMesh *dm, int f)
  {
    MFace mf;
    dm->copyFace(dm, f, &mf);
    return mf;
  }
};
