/* Soft bodies: a 16 x 16 x 8 lattice with edge springs and goal springs stepped for 100 frames
 * under gravity, on 1 to 8 threads, beside Bullet's btSoftBody with the same nodes, links and
 * masses, one solver pass per step and ten steps per frame (our solver's minimum). A 32 x 32 x 16
 * lattice, on 1 and 8 threads and in Bullet, shows the scaling when each of 8 threads has two
 * layers of 1,024 points instead of one layer of 256, so that a smaller part of its points have
 * spring neighbours on other threads. */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_bullet_soft_world.h"

#include "MEM_guardedalloc.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

namespace {

// Each timed iteration builds a fresh lattice body, runs it through 100 frame intervals and frees
// it, with the clock paused around setup and teardown. LatticePoints supplies the same grid to
// both solvers: ours takes it as a lattice object in a minimal scene, Bullet as nodes with
// explicit links. The benchmark functions at the end only choose the size, and for our solver the
// argument is the thread count.
constexpr int kFrames = 100;

struct LatticeSize {
  int u, v, w;
  int points() const
  {
    return u * v * w;
  }
};
constexpr LatticeSize kSmall = {16, 16, 8}, kLarge = {32, 32, 16};

// lt.def points into this object's own vector, so a copy would still refer to the points of the
// original. Keep the object in place for as long as the lattice is in use.
struct LatticePoints {
  Lattice lt = {};
  std::vector<BPoint> def;
  explicit LatticePoints(LatticeSize size) : def(size_t(size.points()))
  {
    lt.pntsu = short(size.u);
    lt.pntsv = short(size.v);
    lt.pntsw = short(size.w);
    // u runs fastest, then v, then w, so a point's index is u + v * size.u + w * size.u * size.v.
    // In the small lattice (1, 2, 3) is 1 + 32 + 768 = 801. The links made for Bullet rely on this
    // order.
    for (int w = 0, i = 0; w < size.w; w++) {
      for (int v = 0; v < size.v; v++) {
        for (int u = 0; u < size.u; u++, i++) {
          def[size_t(i)] = BPoint{{0.25f * float(u), 0.25f * float(v), 0.25f * float(w), 1.0f},
                                  0, 0.5f, 0, 0, 0, 0};
        }
      }
    }
    lt.def = def.data();
  }
};

void quorvix_soft_lattice(benchmark::State &state, LatticeSize size)
{
  const int threads = int(state.range(0));
  const int points = size.points();
  for (auto _ : state) {
    state.PauseTiming();
    LatticePoints lattice(size);
    Scene scene = {};
    scene.r.sfra = 1;
    scene.r.efra = 250;
    // 25 frames per second gives 0.04 s a frame, the interval passed to Bullet.
    scene.r.frs_sec = 25;
    scene.r.framelen = 1.0f;
    scene.r.mode |= R_FIXED_THREADS;
    scene.r.threads = short(threads);
    scene.physics_settings.flag |= PHYS_GLOBAL_GRAVITY;
    scene.physics_settings.gravity[2] = -9.81f;
    scene.lay = 1;
    Object ob = {};
    Base base = {};
    ob.type = OB_LATTICE;
    ob.data = &lattice.lt;
    ob.lay = 1;
    // The object starts zeroed, so setting the diagonal makes its matrix the identity and local
    // and world positions agree.
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    ob.softflag = OB_SB_EDGES | OB_SB_GOAL;
    ob.soft = QKE_softbody_new(&scene);
    base.object = &ob;
    base.lay = 1;
    // The list links to base and ob on the stack, which live until the end of this iteration, as
    // does the scene.
    QVI_list_push_back(&scene.base, &base);
    std::vector<float> rest(size_t(points) * 3);
    for (int i = 0; i < points; i++) {
      for (int k = 0; k < 3; k++) {
        rest[size_t(3 * i + k)] = lattice.def[size_t(i)].vec[k];
      }
    }
    std::vector<float> co = rest;
    state.ResumeTiming();
    // Frames 1 to 101 take 101 calls but span 100 intervals, matching Bullet's 100 steps.
    for (int frame = 1; frame <= kFrames + 1; frame++) {
      // The step gets co as a writable array, so each frame starts again from the undeformed
      // positions, not from the last result.
      co = rest;
      QKE_softbody_object_step(&scene, &ob, float(frame), reinterpret_cast<float(*)[3]>(co.data()),
                               points);
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(co.data());
    // Height change of the last point, the corner with the highest u, v and w. A negative value
    // means it hangs below its rest position. The counter keeps the value of the last iteration.
    state.counters["sag_z"] = co[size_t(3 * (points - 1) + 2)] - rest[size_t(3 * (points - 1) + 2)];
    QKE_softbody_free(ob.soft);
    state.ResumeTiming();
  }
  bench_per_frame_counter(state, kFrames);
}

void BM_QuorvixSoftLattice(benchmark::State &state)
{
  quorvix_soft_lattice(state, kSmall);
}
BENCHMARK(BM_QuorvixSoftLattice)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

void bullet_soft_lattice(benchmark::State &state, LatticeSize size)
{
  const int points = size.points();
  for (auto _ : state) {
    state.PauseTiming();
    BenchBulletSoftWorld bullet;
    btSoftRigidDynamicsWorld &world = bullet.world;
    btSoftBodyWorldInfo &info = bullet.info;
    LatticePoints lattice(size);
    std::vector<btVector3> x(points);
    std::vector<btScalar> m(points, 1.0f);
    for (int i = 0; i < points; i++) {
      x[size_t(i)] = btVector3(lattice.def[size_t(i)].vec[0], lattice.def[size_t(i)].vec[1],
                               lattice.def[size_t(i)].vec[2]);
    }
    btSoftBody *body = new btSoftBody(&info, points, x.data(), m.data());
    /* The lattice's edge springs, in the order the soft body makes them. */
    for (int w = 0, i = 0; w < size.w; w++) {
      for (int v = 0; v < size.v; v++) {
        for (int u = 0; u < size.u; u++, i++) {
          if (w > 0) {
            // Linking only to lower neighbours adds each edge once and never reaches below index
            // 0. The small lattice gets 1792 links along w and 1920 each along v and u, 5632 in
            // total.
            body->appendLink(i, i - size.u * size.v);
          }
          if (v > 0) {
            body->appendLink(i, i - size.u);
          }
          if (u > 0) {
            body->appendLink(i - 1, i);
          }
        }
      }
    }
    body->m_cfg.piterations = 1;
    body->m_cfg.kDP = 0.005f;
    // Links appended without a material use material 0, so this one stiffness applies to the whole
    // lattice.
    body->m_materials[0]->m_kLST = 0.5f;
    world.addSoftBody(body);
    state.ResumeTiming();
    for (int frame = 0; frame < kFrames; frame++) {
      // At most ten substeps of 0.004 s, which together cover the 0.04 s frame. A lower limit
      // would make Bullet drop simulated time.
      world.stepSimulation(0.04f, 10, 0.004f);
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(body->m_nodes[0].m_x);
    // The world keeps a pointer to the body but does not own it, so it is taken out before it is
    // deleted.
    world.removeSoftBody(body);
    delete body;
    state.ResumeTiming();
  }
  bench_per_frame_counter(state, kFrames);
}

void BM_BulletSoftLattice(benchmark::State &state)
{
  bullet_soft_lattice(state, kSmall);
}
BENCHMARK(BM_BulletSoftLattice)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuorvixSoftLatticeLarge(benchmark::State &state)
{
  quorvix_soft_lattice(state, kLarge);
}
// Only the two ends of the thread range, 1 and 8, are run at this size.
BENCHMARK(BM_QuorvixSoftLatticeLarge)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BulletSoftLatticeLarge(benchmark::State &state)
{
  bullet_soft_lattice(state, kLarge);
}
BENCHMARK(BM_BulletSoftLatticeLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
