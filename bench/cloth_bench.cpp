/* Cloth: a 64 x 64 vertex sheet pinned at two corners, 100 frames of 5 sub-steps under gravity,
 * beside Bullet's btSoftBody patch of the same resolution, total mass and sub-steps (at Bullet's
 * default position iterations and at the least that keeps the patch whole); and our
 * block conjugate gradient beside Eigen's ConjugateGradient on one assembled implicit system of
 * the same sheet without pins, both stopping at a tenth of the start residual's norm. */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_bullet_soft_world.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "MOD_simulation_hooks.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_cloth.h"
#include "QKE_customdata.h"
#include "QKE_modifier.h"
#include "QVI_listbase.h"
#include "cloth_implicit.h"
#include "cloth_parallel.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

namespace {

constexpr int kSide = 64, kVerts = kSide * kSide;
constexpr int kFrames = 100, kSteps = 5;
constexpr float kSize = 2.0f, kVertexMass = 0.3f;

/* The sheet in z = 0 over [-1, 1]^2, corners 0 and kSide - 1 in the pin group when pinned. */
DerivedMesh *sheet(bool pinned)
{
  const int quads = (kSide - 1) * (kSide - 1);
  DerivedMesh *dm = CDDM_new(kVerts, 2 * kSide * (kSide - 1), quads);
  MVert *v = CDDM_vert_array(dm);
  MEdge *e = CDDM_edge_array(dm);
  MFace *f = CDDM_face_array(dm);
  const float step = kSize / float(kSide - 1);
  int ne = 0, nf = 0;
  for (int j = 0; j < kSide; j++) {
    for (int i = 0; i < kSide; i++) {
      const int a = j * kSide + i;
      v[a].co[0] = -1.0f + step * float(i);
      v[a].co[1] = -1.0f + step * float(j);
      if (i + 1 < kSide) {
        e[ne].v1 = a;
        e[ne++].v2 = a + 1;
      }
      if (j + 1 < kSide) {
        e[ne].v1 = a;
        e[ne++].v2 = a + kSide;
      }
      if (i + 1 < kSide && j + 1 < kSide) {
        f[nf++] = MFace{a, a + 1, a + kSide + 1, a + kSide, 0, 0, 0};
      }
    }
  }
  if (pinned) {
    MDeformVert *dv =
        static_cast<MDeformVert *>(DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
    for (int corner : {0, kSide - 1}) {
      dv[corner].dw = MEM_calloc_array<MDeformWeight>(1, "bench pin weight");
      dv[corner].dw->weight = 1.0f;
      dv[corner].totweight = 1;
    }
  }
  return dm;
}

/* The final shape on both sides: the far corner's height, the middle of the far edge, the
 * vertices that left the sheet (farther than 10 from the centre: a solver that blew up), said
 * in the label too, and a hash of every coordinate's bits (equal between two builds that give
 * the same sheet bit for bit). */
template<typename Position> void sheet_shape_counters(benchmark::State &state, Position position)
{
  int off_sheet = 0;
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < kVerts; i++) {
    const std::array<float, 3> p = position(i);
    off_sheet += p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 100.0f ? 1 : 0;
    for (const float c : p) {
      uint32_t bits;
      memcpy(&bits, &c, sizeof(bits));
      hash = (hash ^ bits) * 1099511628211ull;
    }
  }
  state.counters["far_corner_z"] = position(kVerts - 1)[2];
  state.counters["far_edge_middle_z"] = position(kVerts - kSide / 2)[2];
  state.counters["off_sheet"] = off_sheet;
  /* In the label: a counter prints six digits. */
  char shape[32];
  snprintf(shape, sizeof(shape), ", shape %016llx", static_cast<unsigned long long>(hash));
  state.SetLabel((off_sheet == 0 ? std::string("holds together") :
                                   "blows up: " + std::to_string(off_sheet) + " of " +
                                       std::to_string(kVerts) + " nodes off the sheet") +
                 shape);
}

struct ClothScene {
  Scene scene = {};
  Object ob = {};
  Base base = {};
  ClothModifierData *clmd = nullptr;
  explicit ClothScene(bool pinned)
  {
    QKE_modifier_types_fill();
    MOD_simulation_hooks.cloth_settings_defaults = QKE_cloth_settings_defaults;
    MOD_simulation_hooks.cloth_free = cloth_free_modifier_extern;
    scene.r.sfra = 1;
    scene.r.efra = 250;
    scene.r.frs_sec = 25;
    scene.r.framelen = 1.0f;
    scene.lay = 1;
    scene.physics_settings.flag = 1;
    scene.physics_settings.gravity[2] = -9.81f;
    ob.lay = 1;
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    base.object = &ob;
    base.lay = 1;
    QVI_list_push_back(&scene.base, &base);
    clmd = reinterpret_cast<ClothModifierData *>(QKE_modifier_create(MODIFIER_TYPE_CLOTH));
    clmd->modifier.scene = &scene;
    clmd->sim_parms->stepsPerFrame = kSteps;
    if (pinned) {
      clmd->sim_parms->flags |= CLOTH_SIM_PIN;
      clmd->sim_parms->vgroup_mass = 1;
    }
  }
  ~ClothScene() { QKE_modifier_destroy(&clmd->modifier); }
};

/* Arguments: 1 runs the solver's loops on one thread (the same result; for the thread pool's
 * share); lanes 0 evaluates the springs one at a time instead of eight at a time (the same
 * result; for the vector lanes' share). */
void BM_QuorvixClothSheet(benchmark::State &state)
{
  cloth_parallel_serial(int(state.range(0)));
  cloth_springs_use_avx2 = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClothScene cs(true);
    DerivedMesh *dm = sheet(true);
    std::vector<MVert> last(kVerts);
    state.ResumeTiming();
    for (int frame = 1; frame <= kFrames + 1; frame++) {
      cs.scene.r.cfra = frame;
      DerivedMesh *out = QKE_cloth_modifier_step(cs.clmd, &cs.scene, &cs.ob, dm, 0, 1);
      if (frame == kFrames + 1) {
        memcpy(last.data(), CDDM_vert_array(out), sizeof(MVert) * kVerts);
      }
      out->release(out);
    }
    state.PauseTiming();
    sheet_shape_counters(state, [&](int i) {
      return std::array<float, 3>{last[i].co[0], last[i].co[1], last[i].co[2]};
    });
    dm->release(dm);
    state.ResumeTiming();
  }
  cloth_parallel_serial(0);
  cloth_springs_use_avx2 = true;
  state.counters["threads"] = state.range(0) ? 1.0 : double(cloth_parallel_threads());
  bench_per_frame_counter(state, kFrames);
}
/* Wall-clock time on both sides: the solver may use several threads. */
BENCHMARK(BM_QuorvixClothSheet)
    ->ArgNames({"one_thread", "lanes"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

/* Argument: Bullet's position iterations. At its default of 1 this patch does not hold together
 * (about a quarter of its nodes leave the sheet); 2 is the least that keeps it whole. */
void BM_BulletSoftPatch(benchmark::State &state)
{
  for (auto _ : state) {
    state.PauseTiming();
    BenchBulletSoftWorld bullet;
    btSoftRigidDynamicsWorld &world = bullet.world;
    btSoftBodyWorldInfo &info = bullet.info;
    /* Corners 00 and 10 fixed: the two of the first row, as pinned above. */
    btSoftBody *body = btSoftBodyHelpers::CreatePatch(
        info, btVector3(-1, -1, 0), btVector3(1, -1, 0), btVector3(-1, 1, 0),
        btVector3(1, 1, 0), kSide, kSide, 1 + 2, true);
    body->setTotalMass(kVertexMass * float(kVerts));
    body->m_cfg.piterations = int(state.range(0));
    world.addSoftBody(body);
    state.ResumeTiming();
    for (int frame = 0; frame < kFrames; frame++) {
      world.stepSimulation(0.04f, kSteps, 0.04f / float(kSteps));
    }
    state.PauseTiming();
    sheet_shape_counters(state, [&](int i) {
      const btVector3 &p = body->m_nodes[i].m_x;
      return std::array<float, 3>{float(p.x()), float(p.y()), float(p.z())};
    });
    world.removeSoftBody(body);
    delete body;
    state.ResumeTiming();
  }
  bench_per_frame_counter(state, kFrames);
}
BENCHMARK(BM_BulletSoftPatch)
    ->ArgName("piterations")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

/* The implicit system of the unpinned sheet's last sub-step after a few frames of falling
 * (springs stretched, so every block is filled), and a copy of it in Eigen's form. */
struct AssembledSystem {
  ClothScene cs{false};
  const ImplicitSolverData *id = nullptr;
  Eigen::SparseMatrix<float> A;
  Eigen::VectorXf b;
  AssembledSystem()
  {
    DerivedMesh *dm = sheet(false);
    /* Hold one edge so that the sheet stretches: only while assembling. */
    for (int frame = 1; frame <= 4; frame++) {
      cs.scene.r.cfra = frame;
      DerivedMesh *out = QKE_cloth_modifier_step(cs.clmd, &cs.scene, &cs.ob, dm, 0, 1);
      out->release(out);
      Cloth *cloth = cs.clmd->clothObject;
      for (int i = 0; cloth && i < kSide; i++) {
        cloth->vertices[i].position[2] = 0.0f;
      }
      implicit_set_positions(cs.clmd);
    }
    dm->release(dm);
    id = static_cast<const ImplicitSolverData *>(cs.clmd->clothObject->solver_data);
    const MatrixBlock *M = id->system_matrix;
    const unsigned total = M[0].vertex_blocks + M[0].spring_blocks;
    std::vector<Eigen::Triplet<float>> entries;
    entries.reserve(size_t(total) * 18);
    for (unsigned i = 0; i < total; i++) {
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
          const float m = M[i].m[r][c];
          entries.emplace_back(int(3 * M[i].row + r), int(3 * M[i].column + c), m);
          if (i >= M[0].vertex_blocks) {
            entries.emplace_back(int(3 * M[i].column + r), int(3 * M[i].row + c), m);
          }
        }
      }
    }
    A.resize(3 * kVerts, 3 * kVerts);
    A.setFromTriplets(entries.begin(), entries.end());
    b.resize(3 * kVerts);
    for (int i = 0; i < kVerts; i++) {
      for (int k = 0; k < 3; k++) {
        b[3 * i + k] = id->right_side[i][k];
      }
    }
  }
};

/* Argument: 1 runs the product's rows on one thread (Eigen's side runs on one). */
void BM_QuorvixBlockCG(benchmark::State &state)
{
  AssembledSystem sys;
  cloth_parallel_serial(int(state.range(0)));
  MatrixBlock *filter = bmat_alloc(kVerts, 0);
  filter[0].vertex_blocks = 0;
  float(*dv)[3] = svec_alloc(kVerts);
  int iterations = 0;
  for (auto _ : state) {
    memset(dv, 0, sizeof(float[3]) * kVerts);
    cg_filtered_solve(dv, sys.id->system_matrix, sys.id->right_side, filter, &iterations,
                      sys.id->rows);
    benchmark::DoNotOptimize(dv[0][0]);
  }
  cloth_parallel_serial(0);
  state.counters["iterations"] = iterations;
  MEM_free_block(dv);
  MEM_free_block(filter);
}
BENCHMARK(BM_QuorvixBlockCG)
    ->ArgName("one_thread")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_EigenConjugateGradient(benchmark::State &state)
{
  AssembledSystem sys;
  Eigen::ConjugateGradient<Eigen::SparseMatrix<float>, Eigen::Lower | Eigen::Upper> cg;
  cg.setTolerance(0.1f);
  cg.setMaxIterations(100);
  cg.compute(sys.A);
  Eigen::VectorXf x(3 * kVerts);
  for (auto _ : state) {
    x = cg.solve(sys.b);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["iterations"] = double(cg.iterations());
}
BENCHMARK(BM_EigenConjugateGradient)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
