/* Marching-cubes extraction of the fill field: empty and tiny grids, the closed surface around
 * one low point, two-layer against full edge arrays, and the triangle output. */
#include "fluid_testing.h"
#include "scene/iso_surface.h"
#include "scene/marching_cubes_tables.h"
#include "scene/particle_tracer.h"

#include <cmath>
#include <memory>
#include <set>

namespace {

/* A grid of the given size, every value 1, its box the unit cube. */
struct Field {
  // The threshold: points below 0.5 lie inside the surface, so a field of ones holds nothing.
  IsoSurface iso{0.5};
  Field(int x, int y, int z, bool full_edges = false)
  {
    // Set before initializeIsosurface, which otherwise centres the box on the origin and would put
    // it at -0.5 to 0.5.
    iso.mEnd = lbxVec3f(1.0f);
    if (full_edges) {
      // Has to come before the arrays are made; after initialisation the same call raises an
      // error.
      iso.setUseFulledgeArrays(true);
    }
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
    // can't be used in a constructor.
    EXPECT_TRUE(iso.initializeIsosurface(x, y, z, lbxVec3f(1.0f)));
    iso.fillValues(1.0f);
  }
};

}  // namespace

TEST(IsoSurface, TheTableHasTheClassicRows)
{
  int total = 0;
  for (int c = 0; c < 256; c++) {
    int used = 0, n = 0;
    // A negative entry ends the row; the bits in used collect the edges that its triangles touch.
    for (; MC_TRIANGLE_TABLE[c][n] >= 0; n++) {
      used |= 1 << MC_TRIANGLE_TABLE[c][n];
    }
    EXPECT_EQ(n % 3, 0) << c;
    EXPECT_EQ(used, mcEdgeMask(c)) << "case " << c << " cuts exactly its edges";
    total += n / 3;
  }
  EXPECT_EQ(total, 820);
  // Bits 0, 3 and 8: the three edges that meet at corner 0.
  EXPECT_EQ(mcEdgeMask(1), 0x109);
  // Corners 0 and 1 are both inside, so the edge between them isn't cut, and two triangles span
  // edges 1, 3, 8 and 9.
  const short row3[] = {1, 8, 3, 9, 8, 1, -1};
  for (int n = 0; n < 7; n++) {
    EXPECT_EQ(MC_TRIANGLE_TABLE[3][n], row3[n]);
  }
  // Case 254 is the complement of case 1: the same three edges, wound the other way.
  EXPECT_EQ(MC_TRIANGLE_TABLE[254][0], 0);
  EXPECT_EQ(MC_TRIANGLE_TABLE[254][1], 3);
  EXPECT_EQ(MC_TRIANGLE_TABLE[254][2], 8);
}

TEST(IsoSurface, EmptyMeshes)
{
  FluidMessages messages(0);
  struct Row {
    const char *name;
    int size[3];
    float value;
  } rows[] = {{"three points on x", {3, 8, 8}, 0.0f},
              {"all above", {8, 8, 8}, 1.0f},
              {"all at the threshold", {8, 8, 8}, 0.5f},
              {"all below", {8, 8, 8}, 0.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Field f(row.size[0], row.size[1], row.size[2]);
    // A uniform field has no grid edge with its ends on different sides, and a value equal to the
    // threshold mustn't create vertices either.
    f.iso.fillValues(row.value);
    f.iso.triangulate();
    EXPECT_TRUE(f.iso.getVertices().empty());
    EXPECT_TRUE(f.iso.getIndices().empty());
  }
}

TEST(IsoSurface, OneLowPointIsEnclosed)
{
  FluidMessages messages(0);
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full edge arrays" : "two layers");
    Field f(7, 7, 7, full);
    f.iso.valueAt(3, 3, 3) = 0.0f;
    f.iso.triangulate();
    const auto &verts = f.iso.getVertices();
    const auto &idx = f.iso.getIndices();
    // The low point cuts the six grid edges that leave it, and the eight cells around it add one
    // triangle each: an octahedron with 8 * 3 = 24 indices.
    ASSERT_EQ(verts.size(), 6u);
    ASSERT_EQ(idx.size(), 24u);
    /* spacing 0.2; point 3 at 0.5, the vertices half way to its neighbours */
    lbxVec3f centre(0.5f);
    for (const IsoVertex &v : verts) {
      EXPECT_NEAR((v.position - centre).length(), 0.1f, 1e-5f);
      /* the normal points to the low point */
      const lbxVec3f out = (v.position - centre) * 10.0f;
      // The offset of 0.1 times 10 gives out length 1, so it can be compared with the unit normal
      // component by component.
      EXPECT_NEAR(v.normal.x, -out.x, 1e-5f);
      EXPECT_NEAR(v.normal.y, -out.y, 1e-5f);
      EXPECT_NEAR(v.normal.z, -out.z, 1e-5f);
    }
    for (size_t t = 0; t < idx.size(); t += 3) {
      const lbxVec3f a = verts[idx[t]].position, b = verts[idx[t + 1]].position,
                     c = verts[idx[t + 2]].position;
      const lbxVec3f u = b - a, w = c - a;
      // The cross product gives the direction of the winding; a negative dot product with the
      // offset from the centre means that it points inwards, as the vertex normals do.
      const lbxVec3f n(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
      const lbxVec3f mid = (a + b + c) * (1.0f / 3.0f) - centre;
      EXPECT_LT(n.x * mid.x + n.y * mid.y + n.z * mid.z, 0.0f) << "faces the low corner";
    }
    /* closed: every edge is shared by two triangles */
    std::multiset<std::pair<unsigned, unsigned>> edges;
    for (size_t t = 0; t < idx.size(); t += 3) {
      for (int e = 0; e < 3; e++) {
        // Two neighbouring triangles may run along their common edge in opposite directions, so
        // the pair is sorted to make both count as the same edge.
        unsigned p = idx[t + size_t(e)], q = idx[t + size_t((e + 1) % 3)];
        edges.insert({std::min(p, q), std::max(p, q)});
      }
    }
    for (const auto &e : edges) {
      EXPECT_EQ(edges.count(e), 2u);
    }
  }
}

TEST(IsoSurface, LayersAndFullArraysAgreeOnAField)
{
  FluidMessages messages(0);
  // Three different sizes, so that a mixed-up stride would show.
  Field two(12, 10, 9), full(12, 10, 9, true);
  for (int k = 0; k < 9; k++) {
    for (int j = 0; j < 10; j++) {
      for (int i = 0; i < 12; i++) {
        // The product j * k makes the layers differ from each other, so an edge index taken from
        // the wrong layer would change the mesh.
        const float v = std::sin(float(i) * 0.9f) + std::cos(float(j * k) * 0.4f);
        two.iso.valueAt(i, j, k) = v;
        full.iso.valueAt(i, j, k) = v;
      }
    }
  }
  two.iso.triangulate();
  full.iso.triangulate();
  // Keeps the comparison from passing on two empty meshes.
  ASSERT_GT(two.iso.getIndices().size(), 30u);
  ASSERT_EQ(two.iso.getVertices().size(), full.iso.getVertices().size());
  EXPECT_EQ(two.iso.getIndices(), full.iso.getIndices());
  for (size_t v = 0; v < two.iso.getVertices().size(); v++) {
    // Compared exactly, without a tolerance: how the edge indices are stored may influence neither
    // the arithmetic nor the order of the vertices.
    EXPECT_EQ(two.iso.getVertices()[v].position, full.iso.getVertices()[v].position);
  }
}

TEST(IsoSurface, SetUpRules)
{
  FluidMessages messages(0);
  IsoSurface iso(0.5);
  iso.setSubdivs(0);
  // setSubdivs clamps to the range 1 to 10, so 0 gives 1 and 25 gives 10.
  EXPECT_EQ(iso.getSubdivs(), 1);
  iso.setSubdivs(25);
  EXPECT_EQ(iso.getSubdivs(), 10);
  iso.setSubdivs(1);
  ASSERT_TRUE(iso.initializeIsosurface(6, 6, 1, lbxVec3f(2.0f, 4.0f, 6.0f)));
  EXPECT_EQ(iso.mSizeZ, 5) << "a flat domain has five layers";
  // No box was set beforehand, so it is centred on the origin, with half of (2, 4, 6) to either
  // side.
  EXPECT_EQ(iso.mStart, lbxVec3f(-1.0f, -2.0f, -3.0f));
  EXPECT_EQ(iso.mEnd, lbxVec3f(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(getLibraryState(), 0);
  iso.setUseFulledgeArrays(true);
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText(), "Changing usefulledge after init!");
  /* the longer arrays the late change needs are made before the next extraction */
  iso.fillValues(1.0f);
  iso.valueAt(2, 2, 2) = 0.0f;
  iso.triangulate();
  EXPECT_EQ(iso.getIndices().size(), 24u);

  /* the refined pass's two layers grow with the square of the subdivisions */
  IsoSurface late(0.5);
  late.mEnd = lbxVec3f(1.0f);
  ASSERT_TRUE(late.initializeIsosurface(8, 8, 8, lbxVec3f(1.0f)));
  // Clears the error left by the first half, so that the -1 below comes from setSubdivs.
  setLibraryState(0);
  late.setSubdivs(3);
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText(), "Changing subdivs after init!");
  late.fillValues(1.0f);
  late.valueAt(3, 3, 3) = 0.0f;
  late.triangulate();
  EXPECT_GT(late.getIndices().size(), 24u) << "refined around the low point";
}

TEST(IsoSurface, TrianglesAreAppendedAfterTheCallersLists)
{
  FluidMessages messages(0);
  Field f(7, 7, 7);
  f.iso.valueAt(3, 3, 3) = 0.0f;
  f.iso.mGeoInitId = 1;
  f.iso.mGeoInitType = FGI_FLUID;
  lbxTriangleList tris;
  // Two points are already in both lists, so the new indices must start at 2, and the six new
  // vertices bring the lists to 8.
  lbxPointList verts(2), normals(2);
  f.iso.getTriangles(0.0, tris, verts, normals, 5);
  ASSERT_EQ(tris.size(), 8u);
  EXPECT_EQ(verts.size(), 8u);
  EXPECT_EQ(normals.size(), 8u);
  for (const lbxTriangle &t : tris) {
    for (int p : t.points) {
      EXPECT_GE(p, 2);
    }
    EXPECT_EQ(t.objectId, 5);
    EXPECT_EQ(t.smooth, 1);
    // The object id 5 shows up a second time as bit 5 of the flags, beside the type set in
    // mGeoInitType.
    EXPECT_EQ(t.flags, TRI_GEOMETRY | TRI_CASTSHADOWS | (1 << 5) | FGI_FLUID);
  }
  // Eight vertices against one normal: the call reports the mismatch and leaves the vertices as
  // they were.
  lbxPointList one(1);
  f.iso.getTriangles(0.0, tris, verts, one, 0);
  EXPECT_EQ(getLibraryState(), -3);
  EXPECT_EQ(fatalText(), "For 'iso': Vertices and normal array sizes to not match!!!");
  EXPECT_EQ(verts.size(), 8u);

  IsoSurface unset(0.5);
  unset.getTriangles(0.0, tris, verts, normals, 0);
  EXPECT_EQ(verts.size(), 8u) << "nothing before initialisation";
}

namespace {

/* A closed mesh: every edge belongs to two triangles. */
bool closed(const IsoSurface &iso)
{
  const auto &idx = iso.getIndices();
  std::multiset<std::pair<unsigned, unsigned>> edges;
  for (size_t t = 0; t < idx.size(); t += 3) {
    for (int e = 0; e < 3; e++) {
      const unsigned p = idx[t + size_t(e)], q = idx[t + size_t((e + 1) % 3)];
      edges.insert({std::min(p, q), std::max(p, q)});
    }
  }
  for (const auto &e : edges) {
    if (edges.count(e) != 2) {
      return false;
    }
  }
  // An empty mesh has no open edge but counts as not closed, so a missing surface can't pass.
  return !idx.empty();
}

}  // namespace

TEST(IsoSurfaceRefined, ALinearFieldGivesTheSamePlaneTwiceAsDense)
{
  FluidMessages messages(0);
  size_t counts[2];
  for (int subdivs : {1, 2}) {
    SCOPED_TRACE(subdivs);
    IsoSurface iso(0.5);
    iso.mEnd = lbxVec3f(1.0f);
    iso.setSubdivs(subdivs);
    ASSERT_TRUE(iso.initializeIsosurface(10, 10, 10, lbxVec3f(1.0f)));
    for (int k = 0; k < 10; k++) {
      for (int j = 0; j < 10; j++) {
        for (int i = 0; i < 10; i++) {
          iso.valueAt(i, j, k) = float(i) / 9.0f;
        }
      }
    }
    iso.triangulate();
    counts[subdivs - 1] = iso.getVertices().size();
    ASSERT_GT(counts[subdivs - 1], 0u);
    for (const IsoVertex &v : iso.getVertices()) {
      /* value 0.5 at i = 4.5: x = (4.5 - 0.5) / 8 */
      EXPECT_NEAR(v.position.x, 0.5f, 1e-5f);
      EXPECT_NEAR(std::fabs(v.normal.x), 1.0f, 1e-4f);
    }
  }
  // Doubling two axes gives about four times the vertices; the factor 3 leaves room for the
  // border.
  EXPECT_GT(counts[1], 3 * counts[0]) << "twice the density on both axes of the plane";
}

TEST(IsoSurfaceRefined, ASurfaceParticleClosesASurface)
{
  FluidMessages messages(0);
  struct Row {
    const char *name;
    int status;
    bool surface;
  } rows[] = {{"type 4", 4, true}, {"removed", 4 | PART_REMOVED, false}, {"type 2", 2, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ParticleTracer tracer;
    tracer.addParticle(5.5f, 5.5f, 5.5f);
    tracer.lastParticle().mStatus = row.status;
    // No field values are set here, so a surface can come from the particle alone.
    IsoSurface iso(0.3);
    iso.mEnd = lbxVec3f(1.0f);
    iso.setSubdivs(2);
    iso.mpIsoParts = &tracer;
    iso.mPartSize = 1.0f;
    ASSERT_TRUE(iso.initializeIsosurface(12, 12, 12, lbxVec3f(1.0f)));
    iso.triangulate();
    EXPECT_EQ(closed(iso), row.surface);
    // closed() is false for an open mesh as well as for an empty one; this check tells the two
    // apart.
    EXPECT_EQ(iso.getIndices().empty(), !row.surface);
  }
}

TEST(IsoSurfaceRefined, SmoothingStrengths)
{
  FluidMessages messages(0);
  auto sphere = [](float surface, float normals) {
    auto iso = std::make_unique<IsoSurface>(0.5);
    iso->mEnd = lbxVec3f(1.0f);
    iso->mSmoothSurface = surface;
    iso->mSmoothNormals = normals;
    EXPECT_TRUE(iso->initializeIsosurface(14, 14, 14, lbxVec3f(1.0f)));
    for (int k = 0; k < 14; k++) {
      for (int j = 0; j < 14; j++) {
        for (int i = 0; i < 14; i++) {
          const float d = std::sqrt(float((i - 7) * (i - 7) + (j - 6) * (j - 6) + (k - 7) * (k - 7)));
          // The threshold 0.5 is reached at d = 2, a sphere with a radius of two cells around (7,
          // 6, 7).
          iso->valueAt(i, j, k) = d / 4.0f;
        }
      }
    }
    iso->triangulate();
    return iso;
  };
  const auto plain = sphere(0.0f, 0.0f), normals_only = sphere(0.0f, 0.2f),
             both = sphere(0.2f, 0.2f);
  ASSERT_GT(plain->getVertices().size(), 50u);
  ASSERT_EQ(normals_only->getVertices().size(), plain->getVertices().size());
  bool normal_moved = false, position_moved = false;
  for (size_t v = 0; v < plain->getVertices().size(); v++) {
    // Smoothing the normals alone may not move a vertex, so the positions must match exactly; one
    // changed normal is enough to show that it acts.
    EXPECT_EQ(normals_only->getVertices()[v].position, plain->getVertices()[v].position);
    normal_moved |= !(normals_only->getVertices()[v].normal == plain->getVertices()[v].normal);
    position_moved |= !(both->getVertices()[v].position == plain->getVertices()[v].position);
    // Averaging unit vectors shortens them, so the smoothed normals have to be brought back to
    // length 1.
    EXPECT_NEAR(both->getVertices()[v].normal.length(), 1.0f, 1e-4f);
  }
  EXPECT_TRUE(normal_moved);
  EXPECT_TRUE(position_moved);
}

TEST(IsoSurface, ASphereEnclosesItsVolume)
{
  FluidMessages messages(0);
  /* 48 points, 46 cells over a box of 46: one unit per cell; radius 16 cells */
  IsoSurface iso(0.5);
  iso.mStart = lbxVec3f(0.0f);
  iso.mEnd = lbxVec3f(46.0f);
  ASSERT_TRUE(iso.initializeIsosurface(48, 48, 48, lbxVec3f(46.0f)));
  const lbxVec3f centre(23.0f);
  for (int k = 0; k < 48; k++) {
    for (int j = 0; j < 48; j++) {
      for (int i = 0; i < 48; i++) {
        // The outer points sit half a cell outside the box: index 0 is at -0.5 and index 47 at
        // 46.5.
        const lbxVec3f p(float(i) - 0.5f, float(j) - 0.5f, float(k) - 0.5f);
        iso.valueAt(i, j, k) = 0.5f * (p - centre).length() / 16.0f;
      }
    }
  }
  iso.triangulate();
  const auto &v = iso.getVertices();
  const auto &idx = iso.getIndices();
  double volume = 0.0;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const lbxVec3f a = v[idx[t]].position - centre, b = v[idx[t + 1]].position - centre,
                   c = v[idx[t + 2]].position - centre;
    // Signed volume of the tetrahedron between the centre and the triangle; over a closed mesh the
    // parts add up to the enclosed volume.
    volume += double(dot(a, cross(b, c))) / 6.0;
  }
  /* the triangles face the inside (the low values), so the signed volume is negative */
  const double expected = 4.0 / 3.0 * M_PI * 16.0 * 16.0 * 16.0;
  // The expected volume is about 17157, and the flat triangles may miss it by 1 percent.
  EXPECT_NEAR(-volume, expected, 0.01 * expected);
  for (const IsoVertex &p : v) {
    EXPECT_NEAR((p.position - centre).length(), 16.0f, 0.1f);
  }
}

TEST(IsoSurfaceRefined, SidesOfLengthZeroAddNothingToNormals)
{
  /* Values rising along x + y in steps of 1/8: the refined points on the diagonal hold the
   * threshold itself, the points before them in x and in y lie below it, so the vertices of both
   * edges meet on the diagonal and triangles have sides of length 0. */
  IsoSurface iso(0.5);
  iso.mEnd = lbxVec3f(1.0f);
  iso.setSubdivs(2);
  ASSERT_TRUE(iso.initializeIsosurface(8, 8, 8, lbxVec3f(1.0f)));
  for (int k = 0; k < 8; k++) {
    for (int j = 0; j < 8; j++) {
      for (int i = 0; i < 8; i++) {
        iso.valueAt(i, j, k) = float(i + j) / 8.0f;
      }
    }
  }
  {
    FluidMessages messages(0);
    iso.triangulate();
  }
  ASSERT_FALSE(iso.getVertices().empty());
  bool shared_place = false;
  const auto &v = iso.getVertices();
  const auto &idx = iso.getIndices();
  for (size_t t = 0; t < idx.size() && !shared_place; t += 3) {
    shared_place = v[idx[t]].position == v[idx[t + 1]].position ||
                   v[idx[t + 1]].position == v[idx[t + 2]].position ||
                   v[idx[t + 2]].position == v[idx[t]].position;
  }
  // Without such a triangle in the mesh the check of the normals below would prove nothing about
  // sides of length 0.
  EXPECT_TRUE(shared_place) << "the field makes such triangles";
  /* every vertex also lies on triangles of some size, whose directions make its normal */
  for (const IsoVertex &vertex : v) {
    // Dividing by a side of length 0 would give NaN, which fails this comparison, as does a normal
    // left at zero.
    EXPECT_NEAR(vertex.normal.length(), 1.0f, 1e-4f);
  }
}
