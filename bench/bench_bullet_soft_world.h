/* The comparison soft-body world of the soft-body and cloth benchmarks: Bullet's soft and rigid
 * dynamics world under gravity (0, 0, -9.81), and the seconds-per-frame counter both report. */
#pragma once

#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

struct BenchBulletSoftWorld {
  btSoftBodyRigidBodyCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSoftBodyWorldInfo &info = world.getWorldInfo();
  BenchBulletSoftWorld()
  {
    world.setGravity(btVector3(0, 0, -9.81f));
    info.m_gravity = btVector3(0, 0, -9.81f);
    info.m_sparsesdf.Initialize();
  }
};

inline void bench_per_frame_counter(benchmark::State &state, int frames)
{
  state.counters["per_frame"] =
      benchmark::Counter(double(frames) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
