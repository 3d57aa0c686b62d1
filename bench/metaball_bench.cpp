/* Polygonising metaball families of 1, 10 and 100 balls at three cube sizes, beside GTS's
 * marching cubes (gts_isosurface_cartesian) over the same field sampled on the same lattice.
 * The polygoniser follows the surface from seeds; GTS scans the whole box around the family.
 * Both report faces made and faces per second. */

#include "QKE_displist.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mball.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "metaball_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>
#include <gts.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// Used by both sides, so the polygoniser and GTS see the same balls and the same threshold.
const float kRadius = 1.0f;
const float kStiffness = 2.0f;
const float kThreshold = 0.6f;

/* Ball centres in a cluster whose neighbours overlap, the same for every run. */
std::vector<std::array<float, 3>> ball_centres(int count)
{
  std::mt19937 rng(42);
  // The side grows with the cube root of the count, which keeps the density at about 0.58 balls
  // per unit volume: 1.2 for 1 ball, about 2.6 for 10 and 5.6 for 100.
  const float side = 1.2f * std::cbrt(float(count));
  std::uniform_real_distribution<float> coord(0.0f, side);
  std::vector<std::array<float, 3>> out;
  for (int i = 0; i < count; i++) {
    // A braced list is evaluated left to right, so x, y and z are drawn in that order and both
    // benchmarks get identical centres.
    out.push_back({coord(rng), coord(rng), coord(rng)});
  }
  return out;
}

// A scene holding one metaball object, for the life of a benchmark run. Construction sets up the
// globals before any data is created, and destruction tears them down again, so two of these must
// not be alive at once.
struct Family {
  Scene *scene = nullptr;
  Object *ob = nullptr;

  Family(int count, float cube)
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Bench");
    ob = QKE_object_create_bare(OB_META, "Ball");
    MetaBall *mb = QKE_mball_create("Meta");
    ob->data = mb;
    mb->wiresize = cube;
    mb->thresh = kThreshold;
    QKE_scene_add_base(scene, ob);
    for (const auto &c : ball_centres(count)) {
      auto *ml = MEM_calloc_struct<MetaElem>("metaelem");
      ml->x = c[0];
      ml->y = c[1];
      ml->z = c[2];
      ml->rad = kRadius;
      ml->s = kStiffness;
      // The element starts zeroed, so setting the first component to 1 makes the identity
      // rotation.
      ml->quat[0] = 1.0f;
      ml->expx = ml->expy = ml->expz = 1.0f;
      QVI_list_push_back(&mb->elems, ml);
    }
  }
  ~Family()
  {
    // Goes first because ob is reached through data that the next line destroys.
    QKE_displist_free_list(&ob->disp);
    QKE_main_destroy(QKE_globals.main);
    // Leaves no pointer to the destroyed data for the next Family to meet.
    QKE_globals.main = nullptr;
  }
  int faces() const
  {
    // Reads only the first display list and gives 0 when there is none.
    const DisplayList *dl = static_cast<const DisplayList *>(ob->disp.first);
    return dl ? dl->parts : 0;
  }
};

void BM_Polygoniser(benchmark::State &state)
{
  const int count = int(state.range(0));
  // Benchmark arguments are integers, so the cube size comes in hundredths: 40 means 0.4.
  const float cube = float(state.range(1)) / 100.0f;
  Family family(count, cube);
  int faces = 0;
  for (auto _ : state) {
    QKE_mball_build_displist(family.scene, family.ob);
    faces = family.faces();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = faces;
  // The count comes from the last pass and is multiplied by the number of passes; kIsRate then
  // divides by the time taken.
  state.counters["faces/s"] =
      benchmark::Counter(double(faces) * double(state.iterations()), benchmark::Counter::kIsRate);
  QKE_cube_table_free();
}

/* The same field for GTS: each ball's density where its box reaches, its outside value
 * elsewhere, and the threshold corrected as the polygoniser does. */
struct GtsField {
  std::vector<std::array<float, 3>> centres;
  float thresh = 0.0f;
};

// At the centre this is 2 - 0.5 = 1.5, and at half the radius 2 * 0.75^3 - 0.5, about 0.34. It
// falls smoothly to -0.5 at the radius and stays there, so the field has no jump.
float ball_density(const std::array<float, 3> &c, float x, float y, float z)
{
  const float dx = x - c[0], dy = y - c[1], dz = z - c[2];
  const float d = 1.0f - (dx * dx + dy * dy + dz * dz) / (kRadius * kRadius);
  return d < 0.0f ? -0.5f : kStiffness * d * d * d - 0.5f;
}

// GTS calls this once per z slice, with g.z already moved to that slice's height, which is why k
// isn't needed. It fills a as nx rows of ny values.
void gts_field(gdouble **a, GtsCartesianGrid g, guint k, gpointer data)
{
  const GtsField *field = static_cast<const GtsField *>(data);
  const float z = float(g.z);
  for (guint i = 0; i < g.nx; i++) {
    const float x = float(g.x + i * g.dx);
    for (guint j = 0; j < g.ny; j++) {
      const float y = float(g.y + j * g.dy);
      float dens = 0.0f;
      for (const auto &c : field->centres) {
        // Outside the box on any axis means farther than the radius, where ball_density would give
        // -0.5 as well. The test saves arithmetic and doesn't change the field.
        if (std::fabs(x - c[0]) > kRadius || std::fabs(y - c[1]) > kRadius ||
            std::fabs(z - c[2]) > kRadius) {
          dens -= 0.5f;
        } else {
          dens += ball_density(c, x, y, z);
        }
      }
      // The sign is turned round: negative inside the surface, positive outside and zero on it, to
      // match the iso value of 0 passed to GTS.
      a[i][j] = field->thresh - dens;
    }
  }
  (void)k;
}

void BM_GtsMarchingCubes(benchmark::State &state)
{
  const int count = int(state.range(0));
  const double cube = double(state.range(1)) / 100.0;
  GtsField field;
  field.centres = ball_centres(count);
  // Cancels the -0.5 that every ball adds everywhere. For 10 balls the threshold is -4.4, and the
  // surface lies where the sum of 2 * d^3 reaches 0.6; for a single ball that is a radius of about
  // 0.575.
  field.thresh = kThreshold - 0.5f * float(count);
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const auto &c : field.centres) {
    for (int a = 0; a < 3; a++) {
      lo[a] = std::fmin(lo[a], c[size_t(a)] - kRadius);
      hi[a] = std::fmax(hi[a], c[size_t(a)] + kRadius);
    }
  }
  /* Lattice point i lies at (i - 0.5) * cube, as in the polygoniser. */
  GtsCartesianGrid g;
  // Starts 1.5 to 2.5 cubes below the box. With a low edge of -0.3 and a cube of 0.4, floor gives
  // -1 and the start is -2.5 * 0.4 = -1.0.
  const double start[3] = {(std::floor(lo[0] / cube) - 1.5) * cube,
                           (std::floor(lo[1] / cube) - 1.5) * cube,
                           (std::floor(lo[2] / cube) - 1.5) * cube};
  g.x = start[0];
  g.y = start[1];
  g.z = start[2];
  g.dx = g.dy = g.dz = cube;
  // The count is of lattice points, not cells. The 2 extra put the last point at least one cube
  // past the high edge, so the surface closes inside the grid.
  g.nx = guint(std::ceil((hi[0] - start[0]) / cube)) + 2;
  g.ny = guint(std::ceil((hi[1] - start[1]) / cube)) + 2;
  g.nz = guint(std::ceil((hi[2] - start[2]) / cube)) + 2;
  guint faces = 0;
  for (auto _ : state) {
    // Building and destroying the surface both fall inside the timed loop, so GTS's allocation and
    // freeing are part of its figure.
    GtsSurface *surface =
        gts_surface_new(gts_surface_class(), gts_face_class(), gts_edge_class(), gts_vertex_class());
    gts_isosurface_cartesian(surface, g, gts_field, &field, 0.0);
    faces = gts_surface_face_number(surface);
    gts_object_destroy(GTS_OBJECT(surface));
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = double(faces);
  state.counters["faces/s"] =
      benchmark::Counter(double(faces) * double(state.iterations()), benchmark::Counter::kIsRate);
}

/* Elements, cube size in hundredths. */
void family_sizes(benchmark::internal::Benchmark *b)
{
  // Nine pairs, in the order the benchmarks read them: range(0) is the ball count and range(1) the
  // cube size.
  for (int count : {1, 10, 100}) {
    for (int cube : {40, 20, 10}) {
      b->Args({count, cube});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Polygoniser)->Apply(family_sizes);
BENCHMARK(BM_GtsMarchingCubes)->Apply(family_sizes);

} // namespace

BENCHMARK_MAIN();
