/* The culling test of a game scene: cullByPlanes over 100,000 graphic controllers in the
 * environment's culling tree, beside Bullet's own btDbvt::collideKDOP over that same tree of
 * boxes against the same six planes, handing each leaf's client object to the same callback. */

#include "CcdGraphicController.h"
#include "CcdPhysicsEnvironment.h"
#include "DefaultMotionState.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "BulletCollision/BroadphaseCollision/btDbvtBroadphase.h"
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

const int box_count = 100000;

/* A 100 x 100 x 10 grid of unit boxes, 3 apart. */
btVector3 box_centre(int i)
{
  return btVector3(float(i % 100) * 3.0f - 150.0f, float((i / 100) % 100) * 3.0f - 150.0f,
                   float(i / 10000) * 3.0f - 15.0f);
}

/* A view from the origin down +x, 90 degrees wide, near 1 and far 120: about a fifth of the
 * boxes. Inside where n . p + d >= 0. */
PHY_CullingPlane view_planes[6] = {
    {1, 0, 0, -1}, {-1, 0, 0, 120}, {0.7071f, 0.7071f, 0, 0},
    {0.7071f, -0.7071f, 0, 0}, {0.7071f, 0, 0.7071f, 0}, {0.7071f, 0, -0.7071f, 0},
};

void count_visible(void *, void *user_data)
{
  ++*static_cast<long *>(user_data);
}

/* 100,000 unit-box graphic controllers, each made visible once all exist (as a scene starts). */
struct CullingScene {
  CcdPhysicsEnvironment env{true};
  std::vector<int> infos = std::vector<int>(box_count);
  std::vector<std::unique_ptr<CcdGraphicController>> ctrls;

  CullingScene()
  {
    ctrls.reserve(box_count);
    for (int i = 0; i < box_count; i++) {
      DefaultMotionState *ms = new DefaultMotionState();
      const btVector3 c = box_centre(i);
      ms->writePosition(c.x(), c.y(), c.z());
      ctrls.push_back(std::make_unique<CcdGraphicController>(&env, ms));
      ctrls.back()->SetClientInfo(&infos[size_t(i)]);
      const float lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
      ctrls.back()->SetLocalBounds(lo, hi);
    }
    for (auto &ctrl : ctrls) {
      ctrl->Activate(true);
    }
  }
  ~CullingScene() { ctrls.clear(); }
};

CullingScene &culling_scene()
{
  static CullingScene scene;
  return scene;
}

void BM_CullByPlanes(benchmark::State &state)
{
  CullingScene &scene = culling_scene();
  long visible = 0;
  for (auto _ : state) {
    visible = 0;
    scene.env.cullByPlanes(count_visible, &visible, view_planes, 6, 0);
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = double(visible);
}

/* What a user of Bullet's tree writes: each leaf's client object to a callback. */
struct CallbackVisitor : btDbvt::ICollide {
  CullingCallback callback;
  void *user_data;
  void Process(const btDbvtNode *leaf) override
  {
    callback(static_cast<btBroadphaseProxy *>(leaf->data)->m_clientObject, user_data);
  }
};

/* Bullet's traversal alone, over the very same tree. */
void BM_PlainCollideKDOP(benchmark::State &state)
{
  btDbvtBroadphase *tree = culling_scene().env.getCullingTree();
  btVector3 normals[6];
  btScalar offsets[6];
  for (int i = 0; i < 6; i++) {
    normals[i].setValue(view_planes[i].a, view_planes[i].b, view_planes[i].c);
    offsets[i] = view_planes[i].d;
  }
  long visible = 0;
  CallbackVisitor visitor;
  visitor.callback = count_visible;
  visitor.user_data = &visible;
  for (auto _ : state) {
    visible = 0;
    btDbvt::collideKDOP(tree->m_sets[1].m_root, normals, offsets, 6, visitor);
    btDbvt::collideKDOP(tree->m_sets[0].m_root, normals, offsets, 6, visitor);
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = double(visible);
}

} // namespace

BENCHMARK(BM_CullByPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCollideKDOP)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
