/* The fluid surface's marching cubes on a 256^3 field of fill values, beside VTK's
 * vtkMarchingCubes on the same points (both with vertex normals from the value gradient, both
 * sharing each cut edge's vertex between its cells). The field is what a bake hands the surface:
 * fill levels from 0 to 1 with a one-cell ramp at the water's edge, a wavy pool and drops above
 * it. Items are grid points, so items_per_second is points per second. */

#include "scene/iso_surface.h"
#include "scene/library_state.h"

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int N = 256;
constexpr float THRESHOLD = 0.499f; /* the solver's iso value */

/* Fill at point (i, j, k): 1 inside the water, 0 outside, a ramp of one cell between. */
float fill(int i, int j, int k)
{
  const float x = float(i), y = float(j), z = float(k);
  float outside = z - (90.0f + 14.0f * std::sin(x / 17.0f) * std::cos(y / 23.0f));
  static const float drops[][4] = {{60, 70, 150, 12},  {180, 90, 170, 9},   {120, 200, 140, 14},
                                   {200, 200, 200, 7}, {40, 190, 210, 10},  {150, 40, 190, 6},
                                   {90, 130, 225, 8},  {220, 140, 130, 11}};
  for (const auto &d : drops) {
    const float dx = x - d[0], dy = y - d[1], dz = z - d[2];
    outside = std::min(outside, std::sqrt(dx * dx + dy * dy + dz * dz) - d[3]);
  }
  return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

/* Our grid has an outer layer of points for the gradients at the edge: N + 2 per axis, cells
 * over the inner N^3 points. */
struct OurField {
  IsoSurface iso{THRESHOLD};
  OurField()
  {
    iso.mStart = lbxVec3f(0.0f);
    iso.mEnd = lbxVec3f(float(N));
    iso.initializeIsosurface(N + 2, N + 2, N + 2, iso.mEnd);
    for (int k = 0; k < N + 2; k++) {
      for (int j = 0; j < N + 2; j++) {
        for (int i = 0; i < N + 2; i++) {
          iso.valueAt(i, j, k) = fill(std::clamp(i - 1, 0, N - 1), std::clamp(j - 1, 0, N - 1),
                                      std::clamp(k - 1, 0, N - 1));
        }
      }
    }
  }
};

void BM_IsoSurfaceTriangulate(benchmark::State &state)
{
  setLibraryState(0);
  OurField field;
  for (auto _ : state) {
    field.iso.triangulate();
    benchmark::DoNotOptimize(field.iso.getIndices().data());
  }
  state.counters["vertices"] = double(field.iso.getVertices().size());
  state.counters["triangles"] = double(field.iso.getIndices().size() / 3);
  state.SetItemsProcessed(state.iterations() * int64_t(N) * N * N);
}
BENCHMARK(BM_IsoSurfaceTriangulate)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_VtkMarchingCubes(benchmark::State &state)
{
  vtkNew<vtkImageData> image;
  image->SetDimensions(N, N, N);
  vtkNew<vtkFloatArray> values;
  values->SetNumberOfValues(vtkIdType(N) * N * N);
  vtkIdType at = 0;
  for (int k = 0; k < N; k++) {
    for (int j = 0; j < N; j++) {
      for (int i = 0; i < N; i++) {
        values->SetValue(at++, fill(i, j, k));
      }
    }
  }
  image->GetPointData()->SetScalars(values);
  vtkNew<vtkMarchingCubes> cubes;
  cubes->SetInputData(image);
  cubes->SetValue(0, THRESHOLD);
  cubes->ComputeNormalsOn();
  cubes->ComputeGradientsOff();
  cubes->ComputeScalarsOff();
  for (auto _ : state) {
    cubes->Modified();
    cubes->Update();
    benchmark::DoNotOptimize(cubes->GetOutput()->GetNumberOfCells());
  }
  state.counters["vertices"] = double(cubes->GetOutput()->GetNumberOfPoints());
  state.counters["triangles"] = double(cubes->GetOutput()->GetNumberOfCells());
  state.SetItemsProcessed(state.iterations() * int64_t(N) * N * N);
}
BENCHMARK(BM_VtkMarchingCubes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
