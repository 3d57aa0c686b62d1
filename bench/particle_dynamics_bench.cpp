/* Newtonian particles: 100,000 particles falling for 100 frames under gravity and a FORCE field
 * onto a bumpy 20,000-triangle collider; and the collision loop's segment casts of one frame
 * against Embree's rtcIntersect1 on the same segments (one thread each). */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <embree3/rtcore.h>

#include "MEM_guardedalloc.h"
#include "QKE_collision.h"
#include "QKE_effect.h"
#include "QKE_effectors.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QVI_kdopbvh.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

namespace {

constexpr int kParticles = 100000;
constexpr int kGrid = 100; /* 100 x 100 quads as 20,000 triangles */
// Half the side of the square ground, which runs from -50 to 50 in x and y. With kGrid cells
// across it, one cell is exactly 1 unit wide.
constexpr float kHalf = 50.0f;

float ground_height(float x, float y) { return 0.5f * std::sin(x * 0.3f) * std::cos(y * 0.2f); }

/* The height of the triangulated ground under (x, y): the grid cell's triangle a b c or a c d. */
float mesh_height(float x, float y)
{
  const float cell = 2.0f * kHalf / kGrid;
  // A float just below kHalf can round to 100 once kHalf is added, which would select a cell past
  // the last one, so the index is clamped to 99. There is no lower clamp: x and y must not lie
  // below -kHalf.
  const int i = std::min(kGrid - 1, int((x + kHalf) / cell)), j = std::min(kGrid - 1, int((y + kHalf) / cell));
  const float x0 = -kHalf + float(i) * cell, y0 = -kHalf + float(j) * cell;
  const float u = (x - x0) / cell, v = (y - y0) / cell;
  const float ha = ground_height(x0, y0), hb = ground_height(x0 + cell, y0);
  const float hc = ground_height(x0 + cell, y0 + cell), hd = ground_height(x0, y0 + cell);
  // The split must follow the a-c diagonal used when the faces are built. For u = 0.75, v = 0.25
  // the first form gives 0.25 ha + 0.5 hb + 0.25 hc. On the diagonal both forms reduce to ha + (hc
  // - ha) * u, so the height has no step there.
  return u >= v ? ha + (hb - ha) * u + (hc - hb) * v : ha + (hc - hd) * u + (hd - ha) * v;
}

// An object at the origin with unit scale and an identity matrix, plus its scene base. The base
// stores the address of its sibling member, so a copied or moved instance would still point at the
// old object.
struct BenchObject {
  Object ob = {};
  Base base = {};
  BenchObject()
  {
    ob.lay = 1;
    ob.rotmode = ROT_MODE_EUL;
    for (int k = 0; k < 3; k++) {
      ob.size[k] = 1.0f;
    }
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    base.object = &ob;
    base.lay = 1;
  }
};

/* The scene: a field object above the middle, the ground collider and the particles' emitter. */
struct World {
  Scene scene = {};
  BenchObject emitter, field, ground;
  PartDeflect *force = nullptr;
  PartDeflect ground_pd = {};
  CollisionModifierData cmd = {};
  // The collision modifier borrows the storage of these vectors, and so do the particle system and
  // its random table below. Resizing one after construction would leave a dangling pointer.
  std::vector<MVert> x, xnew, cur_x, cur_xnew, cur_v;
  std::vector<MFace> faces;
  ParticleSettings part = {};
  ParticleSystem psys = {};
  std::vector<ParticleData> particles;
  std::vector<float> frand;
  ListBase *colliders = nullptr;

  World()
  {
    scene.r.cfra = 1;
    scene.r.efra = 250;
    scene.r.frs_sec = 25;
    scene.r.framelen = 1.0f;
    scene.lay = 1;
    scene.physics_settings.gravity[2] = -9.81f;
    scene.physics_settings.flag = PHYS_GLOBAL_GRAVITY;

    force = QKE_partdeflect_create(PFIELD_FORCE);
    force->f_strength = -20.0f;
    force->f_power = 2.0f;
    field.ob.pd = force;
    // The location and the translation row of the matrix are written together, since nothing here
    // derives one from the other.
    field.ob.loc[2] = field.ob.obmat[3][2] = 10.0f;

    const int n = kGrid + 1;
    for (int j = 0; j < n; j++) {
      for (int i = 0; i < n; i++) {
        MVert v = {};
        v.co[0] = -kHalf + 2.0f * kHalf * float(i) / kGrid;
        v.co[1] = -kHalf + 2.0f * kHalf * float(j) / kGrid;
        v.co[2] = ground_height(v.co[0], v.co[1]);
        x.push_back(v);
      }
    }
    for (int j = 0; j < kGrid; j++) {
      for (int i = 0; i < kGrid; i++) {
        // Vertices were pushed row by row with x running fastest, so a row is n = 101 apart. For i
        // = 2, j = 1 the corners are a = 103, b = 104, c = 205, d = 204.
        const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
        // A zero fourth index makes the face a triangle. Both triangles share the a-c edge, which
        // mesh_height relies on.
        faces.push_back(MFace{a, b, c, 0, 0, 0, 0});
        faces.push_back(MFace{a, c, d, 0, 0, 0, 0});
      }
    }
    // Copied only after x is complete. Start and end positions are equal, so the ground stays in
    // place over a step.
    xnew = cur_x = cur_xnew = cur_v = x;
    ground_pd.deflect = 1;
    ground_pd.pdef_damp = 0.3f;
    ground_pd.pdef_frict = 0.2f;
    ground.ob.pd = &ground_pd;
    cmd.modifier.type = MODIFIER_TYPE_COLLISION;
    cmd.x = x.data();
    cmd.xnew = xnew.data();
    cmd.current_x = cur_x.data();
    cmd.current_xnew = cur_xnew.data();
    cmd.current_v = cur_v.data();
    cmd.mfaces = faces.data();
    cmd.numverts = int(x.size());
    cmd.numfaces = int(faces.size());
    cmd.bvhtree = QKE_collision_bvh_build(faces.data(), cmd.numfaces, x.data(), cmd.numverts,
                                          0.0f);
    QVI_list_push_back(&ground.ob.modifiers, &cmd.modifier);

    for (BenchObject *o : {&emitter, &field, &ground}) {
      QVI_list_push_back(&scene.base, &o->base);
    }

    part.effector_weights = QKE_effector_weights_create(nullptr);
    part.phystype = PART_PHYS_NEWTON;
    part.integrator = PART_INT_EULER;
    part.mass = 1.0f;
    part.size = 0.05f;
    part.timetweak = 1.0f;
    psys.part = &part;
    // A table of zeros: every value looked up in it is 0, so it adds no variation between
    // particles.
    frand.assign(PSYS_RANDOM_TABLE_SIZE, 0.0f);
    psys.frand = frand.data();
    particles.resize(kParticles);
    psys.particles = particles.data();
    psys.totpart = kParticles;
    reset_particles();
  }
  // Frees what was allocated through the library. The bases, particles and mesh arrays are members
  // and go with the struct.
  ~World()
  {
    QKE_collider_cache_free(&colliders);
    QKE_effectors_end(&psys.effectors);
    QVI_bvhtree_delete(cmd.bvhtree);
    MEM_free_block(part.effector_weights);
    QKE_partdeflect_free(force);
  }
  // Puts every particle back to its state before frame 1. The fixed seed gives the same start each
  // time, so repeated runs simulate the same motion.
  void reset_particles()
  {
    RNG *rng = QVI_rng_create(3);
    for (ParticleData &pa : particles) {
      pa = ParticleData{};
      // Spans -45 to 45, inside the ground's edge: a random value of 0.75 gives 22.5. Heights
      // start between 1 and 21, above the ground's highest possible point of 0.5.
      pa.state.co[0] = (QVI_rng_float(rng) - 0.5f) * 1.8f * kHalf;
      pa.state.co[1] = (QVI_rng_float(rng) - 0.5f) * 1.8f * kHalf;
      pa.state.co[2] = 1.0f + QVI_rng_float(rng) * 20.0f;
      pa.state.rot[0] = 1.0f;
      // Taken once position and rotation are set, so both keys agree before the first step.
      pa.prev_state = pa.state;
      pa.time = -1.0f;
      pa.lifetime = 1e6f;
      pa.dietime = 1e6f;
      pa.size = part.size;
      pa.alive = PARS_ALIVE;
    }
    QVI_rng_free(rng);
    psys.cfra = 0.0f;
  }
};

// One world serves all the benchmarks, so each inherits the particle state the previous one left
// and must reset or overwrite what it depends on.
World &world()
{
  static World w;
  return w;
}

void BM_ParticleFrames(benchmark::State &state)
{
  World &w = world();
  ParticleSimContext sim = {&w.scene, &w.emitter.ob, &w.psys, nullptr, nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    w.reset_particles();
    state.ResumeTiming();
    for (int frame = 1; frame <= 100; frame++) {
      w.scene.r.cfra = frame;
      QKE_particle_dynamics_step(&sim, float(frame));
      // Advanced only after the step, so during each call the system still holds the previous
      // frame while the scene holds the new one.
      w.psys.cfra = float(frame);
    }
  }
  /* Particles over the ground that ended a frame below it went through. */
  int over = 0, below = 0;
  for (const ParticleData &pa : w.particles) {
    // Particles that drifted past the edge are left out; this also keeps mesh_height within its
    // valid range.
    if (std::fabs(pa.state.co[0]) < kHalf && std::fabs(pa.state.co[1]) < kHalf) {
      over++;
      below += pa.state.co[2] < mesh_height(pa.state.co[0], pa.state.co[1]) - 1e-4f;
    }
  }
  // The inverted rate is seconds per frame: one iteration taking 2 s covers 100 frames and yields
  // 0.02.
  state.counters["frame_ms"] = benchmark::Counter(
      double(state.iterations()) * 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["over_ground"] = over;
  state.counters["below_ground"] = below;
}
BENCHMARK(BM_ParticleFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

/* The segments of frame 40: every particle's path over the step, before the collision loop. */
struct Segments {
  std::vector<ParticleKey> prev, next;
};

const Segments &segments()
{
  // Built once, on first use, and shared by both segment benchmarks so they cast identical paths.
  // It simulates frames 1 to 39, then applies only the forces of frame 40.
  static const Segments s = [] {
    World &w = world();
    w.reset_particles();
    ParticleSimContext sim = {&w.scene, &w.emitter.ob, &w.psys, nullptr, nullptr};
    for (int frame = 1; frame < 40; frame++) {
      w.scene.r.cfra = frame;
      QKE_particle_dynamics_step(&sim, float(frame));
      w.psys.cfra = float(frame);
    }
    w.psys.effectors = QKE_effectors_begin(&w.scene, &w.emitter.ob, &w.psys,
                                           w.part.effector_weights);
    Segments out;
    for (int p = 0; p < kParticles; p++) {
      ParticleData &pa = w.particles[size_t(p)];
      // The start of the path has to be saved before the forces move the state.
      pa.prev_state = pa.state;
      QKE_particle_forces_apply(&sim, p, 1.0f, 40.0f);
      out.prev.push_back(pa.prev_state);
      out.next.push_back(pa.state);
    }
    QKE_effectors_end(&w.psys.effectors);
    return out;
  }();
  return s;
}

void BM_CollisionLoop(benchmark::State &state)
{
  World &w = world();
  const Segments &s = segments();
  ListBase *colliders = QKE_collider_cache_get(&w.scene, &w.emitter.ob, nullptr);
  ParticleSimContext sim = {&w.scene, &w.emitter.ob, &w.psys, nullptr, colliders};
  // Set here because segments() leaves the frame at 39 only on the call that builds it.
  w.psys.cfra = 39.0f;
  for (auto _ : state) {
    for (int p = 0; p < kParticles; p++) {
      ParticleData &pa = w.particles[size_t(p)];
      // Both keys are restored before each deflection, so every pass starts from the same segment
      // whatever the last one changed. The copying is part of the measured time.
      pa.prev_state = s.prev[size_t(p)];
      pa.state = s.next[size_t(p)];
      QKE_particle_deflect(&sim, p, 1.0f, 40.0f);
    }
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
  QKE_collider_cache_free(&colliders);
}
BENCHMARK(BM_CollisionLoop)->Unit(benchmark::kMillisecond);

void BM_EmbreeSegments(benchmark::State &state)
{
  World &w = world();
  const Segments &s = segments();
  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  float *vb = static_cast<float *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), w.x.size()));
  for (size_t i = 0; i < w.x.size(); i++) {
    memcpy(vb + 3 * i, w.x[i].co, sizeof(float[3]));
  }
  unsigned *ib = static_cast<unsigned *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), w.faces.size()));
  for (size_t f = 0; f < w.faces.size(); f++) {
    ib[3 * f] = unsigned(w.faces[f].v1);
    ib[3 * f + 1] = unsigned(w.faces[f].v2);
    ib[3 * f + 2] = unsigned(w.faces[f].v3);
  }
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene, geom);
  // The scene keeps its own reference after attaching, so the local one can be dropped.
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene);

  int hits = 0;
  for (auto _ : state) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (int p = 0; p < kParticles; p++) {
      const float *a = s.prev[size_t(p)].co, *b = s.next[size_t(p)].co;
      RTCRayHit rh = {};
      rh.ray.org_x = a[0];
      rh.ray.org_y = a[1];
      rh.ray.org_z = a[2];
      rh.ray.dir_x = b[0] - a[0];
      rh.ray.dir_y = b[1] - a[1];
      rh.ray.dir_z = b[2] - a[2];
      rh.ray.tnear = 0.0f;
      rh.ray.tfar = 1.0f; /* the direction spans the segment */
      rh.ray.mask = 0xFFFFFFFFu;
      // The zeroed struct would otherwise carry geometry ID 0, a valid ID, and a miss would count
      // as a hit.
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
  }
  benchmark::DoNotOptimize(hits);
  // The count runs over all iterations: 120,000 hits in 3 iterations report 40,000 per pass.
  state.counters["hits"] = hits / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kParticles);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}
BENCHMARK(BM_EmbreeSegments)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
