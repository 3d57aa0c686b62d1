/* The surface of a sphere field beside VTK's vtkMarchingCubes on the same points: the same
 * vertices, and the volume the mesh encloses against the sphere's. */
#include "scene/iso_surface.h"
#include "scene/library_state.h"

#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int SIZE = 48;
constexpr double RADIUS = 16.0;

/* Distance from the middle grid point; the box makes the spacing one cell. */
struct SphereField {
  IsoSurface iso{RADIUS};
  SphereField()
  {
    iso.mStart = lbxVec3f(0.0f);
    iso.mEnd = lbxVec3f(float(SIZE - 2));
    EXPECT_TRUE(iso.initializeIsosurface(SIZE, SIZE, SIZE, iso.mEnd));
    for (int k = 0; k < SIZE; k++) {
      for (int j = 0; j < SIZE; j++) {
        for (int i = 0; i < SIZE; i++) {
          iso.valueAt(i, j, k) = float(std::sqrt(double((i - 24) * (i - 24) + (j - 25) * (j - 25) +
                                                        (k - 23) * (k - 23))));
        }
      }
    }
  }
};

using Point = std::array<float, 3>;

/* VTK's surface over the points our cells use (1 .. SIZE-2 on each axis), placed where our grid
 * puts them: point i at box start + (i - 0.5) × spacing. */
std::vector<Point> vtkVertices(IsoSurface &iso)
{
  const int n = SIZE - 2;
  vtkNew<vtkImageData> image;
  image->SetDimensions(n, n, n);
  image->SetOrigin(0.5, 0.5, 0.5);
  image->SetSpacing(1.0, 1.0, 1.0);
  vtkNew<vtkFloatArray> values;
  values->SetNumberOfValues(vtkIdType(n) * n * n);
  vtkIdType at = 0;
  for (int k = 1; k <= n; k++) {
    for (int j = 1; j <= n; j++) {
      for (int i = 1; i <= n; i++) {
        values->SetValue(at++, iso.valueAt(i, j, k));
      }
    }
  }
  image->GetPointData()->SetScalars(values);
  vtkNew<vtkMarchingCubes> cubes;
  cubes->SetInputData(image);
  cubes->SetValue(0, RADIUS);
  cubes->ComputeNormalsOff();
  cubes->ComputeGradientsOff();
  cubes->ComputeScalarsOff();
  cubes->Update();
  vtkPolyData *out = cubes->GetOutput();
  std::vector<Point> points(size_t(out->GetNumberOfPoints()));
  for (vtkIdType p = 0; p < out->GetNumberOfPoints(); p++) {
    double x[3];
    out->GetPoint(p, x);
    points[size_t(p)] = {float(x[0]), float(x[1]), float(x[2])};
  }
  return points;
}

}  // namespace

TEST(IsoSurfaceBesideVtk, SphereVerticesAndVolume)
{
  setLibraryState(0);
  SphereField field;
  field.iso.triangulate();
  std::vector<Point> ours;
  for (const IsoVertex &v : field.iso.getVertices()) {
    ours.push_back({v.position.x, v.position.y, v.position.z});
  }
  std::vector<Point> theirs = vtkVertices(field.iso);
  ASSERT_GT(ours.size(), 1000u);
  ASSERT_EQ(ours.size(), theirs.size()) << "one vertex per cut edge in both";

  /* Each of our vertices has its own VTK vertex within 1e-5, looked up among those of about the
   * same x. */
  std::sort(theirs.begin(), theirs.end());
  std::vector<bool> taken(theirs.size(), false);
  size_t unmatched = 0;
  for (const Point &p : ours) {
    const auto first = std::lower_bound(theirs.begin(), theirs.end(), Point{p[0] - 1e-5f, 0, 0});
    bool found = false;
    for (auto q = first; q != theirs.end() && (*q)[0] <= p[0] + 1e-5f && !found; ++q) {
      const size_t at = size_t(q - theirs.begin());
      if (!taken[at] && std::fabs((*q)[1] - p[1]) <= 1e-5f && std::fabs((*q)[2] - p[2]) <= 1e-5f) {
        taken[at] = found = true;
      }
    }
    unmatched += found ? 0 : 1;
  }
  EXPECT_EQ(unmatched, 0u);

  /* The enclosed volume, by the divergence theorem over the triangles. */
  const auto &verts = field.iso.getVertices();
  const auto &indices = field.iso.getIndices();
  double volume = 0.0;
  for (size_t t = 0; t < indices.size(); t += 3) {
    const lbxVec3f &a = verts[indices[t]].position, &b = verts[indices[t + 1]].position,
                   &c = verts[indices[t + 2]].position;
    volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
               double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
               double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
              6.0;
  }
  const double sphere = 4.0 / 3.0 * M_PI * RADIUS * RADIUS * RADIUS;
  EXPECT_NEAR(std::fabs(volume) / sphere, 1.0, 0.01) << volume << " against " << sphere;
}
