/* A hair system of strands given by a shape function, with hand-made hair keys. */
#pragma once

#include <algorithm>
#include <vector>

#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "physics_test_scene.h"

/* A hair system of n strands of five keys each, strand p rooted at x = p; the shape gives the
 * offset of key k from its root. */
struct HairFixture {
  TestScene s;
  TestObject o;
  TestParticles tp;
  std::vector<std::vector<HairKey>> hair;
  ParticleSimContext sim = {};
  explicit HairFixture(int n, void (*shape)(int k, float co[3]))
      : tp(n), hair(size_t(n), std::vector<HairKey>(5))
  {
    s.add(o);
    tp.attach(o.ob);
    tp.part.type = PART_HAIR;
    tp.part.draw_step = 3;
    tp.part.path_end = 1.0f;
    tp.psys.flag |= PSYS_HAIR_DONE;
    for (int p = 0; p < n; p++) {
      for (int k = 0; k < 5; k++) {
        HairKey &h = hair[size_t(p)][size_t(k)];
        h = HairKey{};
        shape(k, h.co);
        h.co[0] += float(p);
        h.time = 25.0f * float(k);
        h.weight = 1.0f - h.time / 100.0f;
      }
      ParticleData &pa = tp.particles[size_t(p)];
      pa.hair = hair[size_t(p)].data();
      pa.totkey = 5;
      pa.num = -1;
    }
    sim = {&s.scene, &o.ob, &tp.psys, &tp.psmd, nullptr};
  }
  ~HairFixture() { QKE_particle_free_path_cache(&tp.psys, nullptr); }
  ParticleCacheKey *path(int p) { return tp.psys.pathcache[p]; }
};

inline void straight(int k, float co[3])
{
  co[2] = float(k);
}

inline void bent(int k, float co[3])
{
  co[1] = k > 2 ? float(k - 2) : 0.0f;
  co[2] = float(std::min(k, 2));
}

