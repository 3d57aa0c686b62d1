/*
 * Exercises the PBVH library by building trees over small synthetic meshes and grid sheets and
 * comparing the node arrays, boxes, flags and ray hits with values worked out by hand or by an
 * independent walk. A test makes its geometry first and the tree second, because the tree keeps
 * pointers into that geometry and later reads positions and writes normals through them. Update
 * tests follow one order: change a vertex or point, raise flags on a leaf, call a refresh or draw,
 * then check what was recomputed and which flags were cleared. The draw tests replace the global
 * GPU hooks for their duration, so buffer creation, refilling and freeing can be counted without a
 * graphics context.
 */
#include "QVI_pbvh.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// Lets a unique_ptr free the tree when a test ends, including when a failed ASSERT returns early
// from the test body.
struct PBVHDeleter {
  void operator()(PBVH *bvh) const { QVI_pbvh_free(bvh); }
};
using PBVHPtr = std::unique_ptr<PBVH, PBVHDeleter>;

// Owns the arrays a mesh tree is built over. The tree holds the raw data pointers, so the vectors
// must not grow, and the Mesh must not go away, while the tree is in use.
struct Mesh {
  std::vector<MVert> verts;
  std::vector<MFace> faces;
};

// Value initialisation zeroes the normal and the flag as well, which the normal tests rely on when
// they expect an unwritten normal to read 0.
MVert make_vert(float x, float y, float z)
{
  MVert v = {};
  v.co[0] = x;
  v.co[1] = y;
  v.co[2] = z;
  return v;
}

// A zero v4 marks a triangle, so vertex 0 can never be the fourth corner of a quad; a quad using
// vertex 0 has to list it in one of the first three places.
MFace make_face(int v1, int v2, int v3, int v4 = 0)
{
  MFace f = {};
  f.v1 = v1;
  f.v2 = v2;
  f.v3 = v3;
  f.v4 = v4;
  return f;
}

/* A strip of triangles along x over the vertex rows y = 0 and y = 1, every vertex used. Vertex 0
 * stands first in the one face it belongs to, so no triangle ends in vertex 0. */
Mesh triangle_strip(int tri_count)
{
  Mesh mesh;
  // Each column adds two vertices and each face beyond the first adds one, so the strip has
  // tri_count + 2 vertices. For 10000 faces that is 5001 columns and 10002 vertices; for 10001 it
  // is 5002 columns, less the one popped below, giving 10003.
  const int columns = (tri_count + 1) / 2 + 1;
  for (int i = 0; i < columns; i++) {
    mesh.verts.push_back(make_vert(float(i), 0, 0));
    mesh.verts.push_back(make_vert(float(i), 1, 0));
  }
  if (tri_count % 2 == 1) {
    mesh.verts.pop_back(); /* the last face ends at the lower vertex of the last column */
  }
  // Faces alternate between the lower-left and upper-right half of a cell. Faces 0 and 1 are (0,
  // 2, 1) and (1, 2, 3); both run counter-clockwise seen from +z, so the normals of neighbouring
  // faces agree instead of cancelling at shared vertices.
  for (int t = 0; t < tri_count; t++) {
    const int i = t / 2;
    if (t % 2 == 0) {
      mesh.faces.push_back(make_face(2 * i, 2 * i + 2, 2 * i + 1));
    } else {
      mesh.faces.push_back(make_face(2 * i + 1, 2 * i + 2, 2 * i + 3));
    }
  }
  return mesh;
}

/* nx x ny unit quads, counter-clockwise seen from +z, at height z = slope * x. */
Mesh quad_grid(int nx, int ny, float slope = 0.0f)
{
  Mesh mesh;
  for (int y = 0; y <= ny; y++) {
    for (int x = 0; x <= nx; x++) {
      mesh.verts.push_back(make_vert(float(x), float(y), slope * float(x)));
    }
  }
  // Rows are nx + 1 vertices wide. In a 2 x 2 grid the vertex at (1, 1) is 1 * 3 + 1 = 4, and the
  // last corner of a face, at(x, y + 1), is at least nx + 1, so it is never mistaken for the zero
  // that means a triangle.
  auto at = [nx](int x, int y) { return y * (nx + 1) + x; };
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      mesh.faces.push_back(make_face(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)));
    }
  }
  return mesh;
}

// Takes the mesh by non-const reference since the tree works on these arrays directly afterwards.
// The result is checked with EXPECT because the fatal ASSERT forms return without a value and
// cannot be used in a function that returns one.
PBVHPtr build_mesh(Mesh &mesh)
{
  PBVHPtr bvh(QVI_pbvh_new());
  EXPECT_EQ(QVI_pbvh_build_mesh(bvh.get(), mesh.faces.data(), mesh.verts.data(),
                                int(mesh.faces.size()), int(mesh.verts.size())),
            1);
  return bvh;
}

// Corners in the order v1 to v4, which is also the order of the slots in face_vert_indices that
// check_mesh_leaves compares against.
std::vector<int> face_verts_of(const MFace &f)
{
  std::vector<int> v = {f.v1, f.v2, f.v3};
  if (f.v4) {
    v.push_back(f.v4);
  }
  return v;
}

// Copies the gathered nodes into a vector and releases the array, which belongs to the caller and
// comes from the guarded allocator. When nothing is found the array is null with a count of 0,
// which makes an empty vector and leaves nothing to free.
std::vector<PBVHTreeNode *> gather(PBVH *bvh, PBVHSearchCallback scb = nullptr,
                                   void *data = nullptr)
{
  PBVHTreeNode **array;
  int count;
  QVI_pbvh_gather_nodes(bvh, scb, data, &array, &count);
  std::vector<PBVHTreeNode *> nodes(array, array + count);
  if (array != nullptr) {
    MEM_free_block(array);
  }
  return nodes;
}

/* Leaves in the order a depth-first walk meets them, first child first. */
void leaves_in_order(PBVH *bvh, int index, std::vector<PBVHTreeNode *> *out, int depth,
                     int *max_depth)
{
  *max_depth = std::max(*max_depth, depth);
  // The two children of an inner node sit side by side in the node array, so one offset is enough
  // to reach both. The root is node 0 at depth 0, and max_depth has to start at 0 since it is only
  // ever raised.
  PBVHTreeNode *node = &bvh->nodes[index];
  if (node->flag & PBVH_LEAF) {
    out->push_back(node);
    return;
  }
  leaves_in_order(bvh, node->children_offset, out, depth + 1, max_depth);
  leaves_in_order(bvh, node->children_offset + 1, out, depth + 1, max_depth);
}

/* Every face lies in one leaf, every used vertex is owned by exactly one leaf (the first in walk
 * order that uses it), each leaf lists its owned vertices in the order its faces first meet them
 * and then its shared ones likewise, and face_vert_indices point back at the faces' vertices. */
void check_mesh_leaves(PBVH *bvh, const Mesh &mesh)
{
  // Rebuilds the expected vertex lists from the faces alone and compares them with the tree. The
  // leaf order matters: ownership goes to the first leaf met, so walking the children in another
  // order would assign the vertices on a cut to the wrong side.
  std::vector<PBVHTreeNode *> leaves;
  int max_depth = 0;
  leaves_in_order(bvh, 0, &leaves, 0, &max_depth);
  std::vector<int> face_seen(mesh.faces.size(), 0);
  // Index of the leaf that owns a vertex, or -1 while no leaf has used it. It lives across the
  // whole loop, while the met sets start empty for each leaf.
  std::vector<int> owner(mesh.verts.size(), -1);
  for (size_t l = 0; l < leaves.size(); l++) {
    const PBVHTreeNode *leaf = leaves[l];
    std::vector<int> met_owned, met_shared;
    std::set<int> met;
    for (int i = 0; i < leaf->totprim; i++) {
      const int face = leaf->prim_indices[i];
      face_seen[size_t(face)]++;
      const std::vector<int> fv = face_verts_of(mesh.faces[size_t(face)]);
      for (size_t j = 0; j < fv.size(); j++) {
        // Each face takes four slots whether it is a triangle or a quad, so face i starts at i *
        // 4. The slot holds a position in the leaf's vert_indices and not a mesh vertex number,
        // hence the double lookup. The fourth slot of a triangle is not looked at.
        EXPECT_EQ(leaf->vert_indices[leaf->face_vert_indices[i * 4 + int(j)]], fv[j]);
        // insert reports true the first time this leaf meets the vertex. Later faces using it add
        // nothing, so both lists stay free of duplicates and keep first-meeting order.
        if (met.insert(fv[j]).second) {
          if (owner[size_t(fv[j])] < 0) {
            owner[size_t(fv[j])] = int(l);
            met_owned.push_back(fv[j]);
          } else {
            met_shared.push_back(fv[j]);
          }
        }
      }
    }
    // These two counts are fatal checks because the comparison below reads expected.size() entries
    // from vert_indices, which could run past its end if the counts differed. A failure returns
    // from this helper only; the calling test carries on.
    ASSERT_EQ(leaf->uniq_verts, int(met_owned.size())) << "leaf " << l;
    ASSERT_EQ(leaf->face_verts, int(met_shared.size())) << "leaf " << l;
    std::vector<int> expected = met_owned;
    expected.insert(expected.end(), met_shared.begin(), met_shared.end());
    EXPECT_EQ(std::vector<int>(leaf->vert_indices, leaf->vert_indices + expected.size()), expected)
        << "leaf " << l;
  }
  // A count of 0 means the split lost a face and 2 means it was put in two leaves; either would
  // show up when drawing or casting rays.
  for (size_t f = 0; f < face_seen.size(); f++) {
    ASSERT_EQ(face_seen[f], 1) << "face " << f;
  }
}

} // namespace

// 10000 faces is the largest count that still fits in one leaf, so the root itself is the leaf and
// has no earlier leaf to share vertices with.
TEST(PBVHBuildMesh, TenThousandFacesMakeOneLeafOwningEveryVertex)
{
  Mesh mesh = triangle_strip(10000);
  PBVHPtr bvh = build_mesh(mesh);
  ASSERT_EQ(bvh->totnode, 1);
  const PBVHTreeNode &root = bvh->nodes[0];
  EXPECT_TRUE(root.flag & PBVH_LEAF);
  EXPECT_EQ(root.totprim, 10000);
  EXPECT_EQ(root.face_verts, 0);
  EXPECT_EQ(root.uniq_verts, int(mesh.verts.size()));
  EXPECT_TRUE(root.flag & PBVH_UPDATE_DRAW_BUFFERS);
  EXPECT_EQ(root.draw_buffers, nullptr) << "no GPU layer installed";
  EXPECT_EQ(bvh->vert_bitmap, nullptr) << "the bitmap lives only while building";
  check_mesh_leaves(bvh.get(), mesh);
}

// One face above the leaf limit forces exactly one split, which gives the smallest tree with
// shared vertices: root 0 with leaves 1 and 2. Several later tests use the same strip and address
// those leaves by number.
TEST(PBVHBuildMesh, TenThousandAndOneFacesMakeTwoLeavesFirstOwnsShared)
{
  Mesh mesh = triangle_strip(10001);
  PBVHPtr bvh = build_mesh(mesh);
  ASSERT_EQ(bvh->totnode, 3);
  const PBVHTreeNode &root = bvh->nodes[0];
  EXPECT_FALSE(root.flag & PBVH_LEAF);
  ASSERT_EQ(root.children_offset, 1);
  const PBVHTreeNode &first = bvh->nodes[1];
  const PBVHTreeNode &second = bvh->nodes[2];
  ASSERT_TRUE(first.flag & PBVH_LEAF);
  ASSERT_TRUE(second.flag & PBVH_LEAF);
  EXPECT_EQ(first.totprim + second.totprim, 10001);

  /* The strip splits across x: the vertices on the cut belong to both leaves. */
  std::set<int> in_first(first.vert_indices,
                         first.vert_indices + first.uniq_verts + first.face_verts);
  // A vertex found in both leaves must sit at or after uniq_verts in the second one, since that
  // leaf's list holds its owned vertices first and the borrowed ones behind them.
  std::set<int> shared;
  for (int i = 0; i < second.uniq_verts + second.face_verts; i++) {
    if (in_first.count(second.vert_indices[i])) {
      shared.insert(second.vert_indices[i]);
      EXPECT_GE(i, second.uniq_verts)
          << "vertex " << second.vert_indices[i] << " is listed among the second leaf's own";
    }
  }
  EXPECT_FALSE(shared.empty());
  EXPECT_EQ(first.face_verts, 0) << "the first leaf built owns all it uses";
  EXPECT_EQ(second.face_verts, int(shared.size()));
  // Owned counts add up to the vertex total because each vertex has one owner; shared entries are
  // counted in face_verts and would otherwise be counted twice.
  EXPECT_EQ(first.uniq_verts + second.uniq_verts, int(mesh.verts.size()));
  check_mesh_leaves(bvh.get(), mesh);

  /* Boxes: the root holds both children; orig_vb starts equal to vb. */
  for (int n = 0; n < 3; n++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(bvh->nodes[n].orig_vb.min[k], bvh->nodes[n].vb.min[k]);
      EXPECT_EQ(bvh->nodes[n].orig_vb.max[k], bvh->nodes[n].vb.max[k]);
    }
  }
  EXPECT_EQ(root.vb.min[0], 0.0f);
  // Integer division: 10001 / 2 + 1 is 5001, the x of the last column of the strip.
  EXPECT_EQ(root.vb.max[0], float(10001 / 2 + 1));
  EXPECT_LE(first.vb.max[0], second.vb.max[0]);
}

// 22500 quads and 45000 triangles need more than one level of splits, so a leaf can border several
// earlier leaves, and both three- and four-cornered faces pass through the ownership check.
TEST(PBVHBuildMesh, LargerMeshesKeepTheOwnershipRules)
{
  struct Row {
    const char *name;
    Mesh mesh;
  };
  Row rows[] = {
      {"quads 150 x 150", quad_grid(150, 150)},
      {"strip of 45000", triangle_strip(45000)},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    PBVHPtr bvh = build_mesh(row.mesh);
    EXPECT_GT(bvh->totnode, 1);
    for (int n = 0; n < bvh->totnode; n++) {
      if (bvh->nodes[n].flag & PBVH_LEAF) {
        EXPECT_LE(bvh->nodes[n].totprim, 10000);
      }
    }
    check_mesh_leaves(bvh.get(), row.mesh);
  }
}

TEST(PBVHBuildMesh, CoincidentCentroidsSplitInTheMiddle)
{
  /* 25000 copies of one triangle: no plane separates them. */
  Mesh mesh;
  mesh.verts = {make_vert(0, 0, 0), make_vert(1, 0, 0), make_vert(0, 1, 0)};
  // Every leaf uses the same three vertices, so the first leaf owns them and the other three
  // leaves have no vertices of their own, only three shared ones each.
  mesh.faces.assign(25000, make_face(0, 1, 2));
  PBVHPtr bvh = build_mesh(mesh);
  std::vector<PBVHTreeNode *> leaves;
  int max_depth = 0;
  leaves_in_order(bvh.get(), 0, &leaves, 0, &max_depth);
  /* 25000 -> 12500 + 12500 -> four leaves of 6250, instead of a chain one primitive deep per
   * level. */
  EXPECT_EQ(max_depth, 2);
  ASSERT_EQ(leaves.size(), 4u);
  for (const PBVHTreeNode *leaf : leaves) {
    EXPECT_EQ(leaf->totprim, 6250);
  }
  check_mesh_leaves(bvh.get(), mesh);
}

TEST(PBVHBuildMesh, NaNPositionsKeepEveryFace)
{
  Mesh mesh = triangle_strip(30000);
  // A step of 7 moves to the next axis each time, as 7 % 3 is 1: vertex 0 gets a NaN in x, 7 in y,
  // 14 in z, 21 in x again. Comparisons with NaN are false both ways, so a partition that trusts
  // them could drop faces or run out of range. Leaf sizes and boxes are not checked here.
  for (size_t i = 0; i < mesh.verts.size(); i += 7) {
    mesh.verts[i].co[i % 3] = NAN;
  }
  PBVHPtr bvh = build_mesh(mesh);
  check_mesh_leaves(bvh.get(), mesh);
}

TEST(PBVHBuildMesh, CentroidsOverflowingToInfinityStillSplit)
{
  /* x between 2e38 and 3e38: every face's min + max overflows, all centroids are infinite. */
  Mesh mesh = triangle_strip(25000);
  for (MVert &v : mesh.verts) {
    // The strip has x from 0 to 12500, so this gives 2e38 up to 2e38 + 12500 * 8e33 = 3e38. Each
    // position is still finite, below FLT_MAX at about 3.4e38, but the sum of two of them is at
    // least 4e38 and overflows.
    v.co[0] = 2e38f + v.co[0] * 8e33f;
  }
  PBVHPtr bvh = build_mesh(mesh);
  check_mesh_leaves(bvh.get(), mesh);
  for (PBVHTreeNode *leaf : gather(bvh.get())) {
    // The limit has to hold even when the centroids give no usable cutting plane, which needs a
    // split that does not depend on their values.
    EXPECT_LE(leaf->totprim, 10000);
  }
}

TEST(PBVHBuildMesh, RefusesFacesOutsideTheVertices)
{
  struct Row {
    const char *name;
    MFace face;
  };
  const Row rows[] = {
      {"v3 past the end", make_face(0, 1, 3)},
      {"negative v2", make_face(0, -1, 2)},
      {"v4 past the end", make_face(0, 1, 2, 7)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<MVert> verts = {make_vert(0, 0, 0), make_vert(1, 0, 0), make_vert(0, 1, 0)};
    // With three vertices the valid indices are 0 to 2. The bad face comes second, after a good
    // one, so the refusal must also leave no node behind for the face already accepted.
    std::vector<MFace> faces = {make_face(0, 1, 2), row.face};
    PBVHPtr bvh(QVI_pbvh_new());
    EXPECT_EQ(QVI_pbvh_build_mesh(bvh.get(), faces.data(), verts.data(), 2, 3), 0);
    EXPECT_EQ(bvh->totnode, 0);
    EXPECT_TRUE(gather(bvh.get()).empty());
  }
}

// An empty mesh counts as a successful build, unlike a refused one, and the calls that follow must
// cope with a tree that has no root to start from.
TEST(PBVHBuildMesh, NoFacesBuildsNoNode)
{
  std::vector<MVert> verts = {make_vert(0, 0, 0)};
  PBVHPtr bvh(QVI_pbvh_new());
  EXPECT_EQ(QVI_pbvh_build_mesh(bvh.get(), nullptr, verts.data(), 0, 1), 1);
  EXPECT_EQ(bvh->totnode, 0);
  // The outputs start with a non-null pointer and a count of -1, so the checks below fail if the
  // gather returns early without writing them.
  PBVHTreeNode **array = reinterpret_cast<PBVHTreeNode **>(&verts);
  int count = -1;
  QVI_pbvh_gather_nodes(bvh.get(), nullptr, nullptr, &array, &count);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(count, 0);
  float min[3], max[3];
  QVI_pbvh_dirty_bounds(bvh.get(), min, max);
  // The empty box is inverted, with min at FLT_MAX and max at -FLT_MAX, so that merging any real
  // point into it yields that point. A caller has to test for this before using the box as a
  // region.
  EXPECT_EQ(min[0], FLT_MAX);
  EXPECT_EQ(max[0], -FLT_MAX);
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_BB | PBVH_UPDATE_NORMALS, nullptr);
  QVI_pbvh_draw(bvh.get(), nullptr, nullptr, 1);
}

// Building again on a used tree must start from scratch; leftover nodes would raise totnode, and
// leftover ownership would make the leaves lose vertices they should own.
TEST(PBVHBuildMesh, RebuildReplacesTheLeaves)
{
  Mesh mesh = triangle_strip(20001);
  PBVHPtr bvh = build_mesh(mesh);
  const int totnode = bvh->totnode;
  ASSERT_EQ(QVI_pbvh_build_mesh(bvh.get(), mesh.faces.data(), mesh.verts.data(),
                                int(mesh.faces.size()), int(mesh.verts.size())),
            1);
  EXPECT_EQ(bvh->totnode, totnode);
  check_mesh_leaves(bvh.get(), mesh);
}

namespace
{

// Owns the points and gives the tree the two pointer arrays it expects. grids points into the
// inner vectors and faces into face_storage, so moving a Grids keeps the pointers good, but a copy
// would still point into the object it was copied from.
struct Grids {
  int gridsize;
  std::vector<std::vector<DMGridPoint>> points;
  std::vector<DMGridPoint *> grids;
  std::vector<int> face_storage;
  std::vector<void *> faces;
};

/* Grid g is a flat gridsize x gridsize sheet at z = 0 spanning [g, g + 1] x [0, 1]; grids come in
 * fours per face, like the corners of a quad. */
Grids make_grids(int count, int gridsize)
{
  Grids g;
  g.gridsize = gridsize;
  // Both vectors get their final size before addresses are taken. Growing face_storage later would
  // leave the entries in faces dangling.
  g.points.resize(size_t(count));
  g.face_storage.resize(size_t(count / 4 + 1));
  for (int i = 0; i < count; i++) {
    for (int y = 0; y < gridsize; y++) {
      for (int x = 0; x < gridsize; x++) {
        DMGridPoint p = {};
        // Dividing by gridsize - 1 puts the last point exactly on the far edge. With gridsize 3
        // the x values of grid 1 are 1, 1.5 and 2. A gridsize of 1 would divide zero by zero, so
        // this helper needs at least 2.
        p.co[0] = float(i) + float(x) / float(gridsize - 1);
        p.co[1] = float(y) / float(gridsize - 1);
        g.points[size_t(i)].push_back(p);
      }
    }
    // Taken after the inner vector is filled, since push_back may move its storage.
    g.grids.push_back(g.points[size_t(i)].data());
    // Grids 0 to 3 share one address, 4 to 7 the next. Only the address serves as the identity of
    // a face; the integer behind it is not read by these tests.
    g.faces.push_back(&g.face_storage[size_t(i / 4)]);
  }
  return g;
}

PBVHPtr build_grids(Grids &g)
{
  PBVHPtr bvh(QVI_pbvh_new());
  EXPECT_EQ(QVI_pbvh_build_grids(bvh.get(), g.grids.data(), nullptr, int(g.grids.size()),
                                 g.gridsize, g.faces.data()),
            1);
  return bvh;
}

} // namespace

// The expected limits are 10000 divided by the cells of one grid, rounded down and at least 1.
// Size 33 has 32 * 32 = 1024 cells, giving 9; size 9 has 64, giving 156; size 129 has 16384,
// giving 0, which is raised to 1 so that a leaf can hold something.
TEST(PBVHBuildGrids, LeafLimitFollowsTheGridSize)
{
  struct Row {
    const char *name;
    int gridsize, grids, limit;
  };
  const Row rows[] = {
      {"size 33", 33, 40, 9},
      {"size 2", 2, 40, 10000},
      {"size 9", 9, 400, 156},
      {"size 129, larger than a leaf", 129, 6, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Grids g = make_grids(row.grids, row.gridsize);
    PBVHPtr bvh = build_grids(g);
    EXPECT_EQ(bvh->leaf_limit, row.limit);
    int total = 0;
    for (PBVHTreeNode *leaf : gather(bvh.get())) {
      EXPECT_LE(leaf->totprim, row.limit);
      total += leaf->totprim;
      int uniq, all;
      QVI_pbvh_node_vertex_counts(bvh.get(), leaf, &uniq, &all);
      // Points on the border of neighbouring grids are stored once per grid and are not merged, so
      // nothing is shared and both counts are equal. Two grids of size 33 give 2 * 1089 = 2178.
      EXPECT_EQ(uniq, row.gridsize * row.gridsize * leaf->totprim);
      EXPECT_EQ(all, uniq);
      int *indices, totgrid, maxgrid, gridsize;
      DMGridPoint **data;
      DMGridNeighbours *adj;
      QVI_pbvh_node_grid_info(bvh.get(), leaf, &indices, &totgrid, &maxgrid, &gridsize, &data,
                              &adj);
      EXPECT_EQ(indices, leaf->prim_indices);
      EXPECT_EQ(totgrid, leaf->totprim);
      // maxgrid is the number of grids in the whole tree, whereas totgrid belongs to the leaf. The
      // returned pointers are the tree's and the caller's own arrays, so nothing here is freed.
      EXPECT_EQ(maxgrid, row.grids);
      EXPECT_EQ(gridsize, row.gridsize);
      EXPECT_EQ(data, g.grids.data());
    }
    EXPECT_EQ(total, row.grids);
  }
}

TEST(PBVHBuildGrids, RefusesGridsWithoutCells)
{
  for (int gridsize : {1, 0, -3}) {
    SCOPED_TRACE(gridsize);
    // The sheets are made with size 2, which the helper can handle, and the bad size goes to the
    // build alone.
    Grids g = make_grids(4, 2);
    PBVHPtr bvh(QVI_pbvh_new());
    EXPECT_EQ(QVI_pbvh_build_grids(bvh.get(), g.grids.data(), nullptr, 4, gridsize, g.faces.data()),
              0);
    EXPECT_EQ(bvh->totnode, 0);
  }
}

TEST(PBVHNodeGetters, MeshTreeHasNoGrids)
{
  Mesh mesh = quad_grid(2, 2);
  PBVHPtr bvh = build_mesh(mesh);
  PBVHTreeNode *leaf = &bvh->nodes[0];
  // All outputs start with values that differ from the expected null or 0, so a getter that leaves
  // one untouched is caught.
  int *indices = &leaf->totprim, totgrid = -1, maxgrid = -1, gridsize = -1;
  DMGridPoint **data = reinterpret_cast<DMGridPoint **>(&mesh);
  DMGridNeighbours *adj = reinterpret_cast<DMGridNeighbours *>(&mesh);
  QVI_pbvh_node_grid_info(bvh.get(), leaf, &indices, &totgrid, &maxgrid, &gridsize, &data, &adj);
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(totgrid, 0);
  EXPECT_EQ(maxgrid, 0);
  EXPECT_EQ(gridsize, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(adj, nullptr);
  int *verts_indices;
  MVert *verts;
  QVI_pbvh_node_vertex_arrays(bvh.get(), leaf, &verts_indices, &verts);
  EXPECT_EQ(verts_indices, leaf->vert_indices);
  EXPECT_EQ(verts, mesh.verts.data());
  int uniq, all;
  QVI_pbvh_node_vertex_counts(bvh.get(), leaf, &uniq, &all);
  EXPECT_EQ(uniq, 9);
  EXPECT_EQ(all, 9);
  // Each output is optional: passing null for one the caller does not want must be accepted.
  QVI_pbvh_node_grid_info(bvh.get(), leaf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Gather and walk have to report leaves in the depth-first order of leaves_in_order, first child
// first, as the comparisons are on sequences and not on sets.
TEST(PBVHSearch, GatherFollowsTheWalkAndTheCallback)
{
  Mesh mesh = triangle_strip(60000);
  PBVHPtr bvh = build_mesh(mesh);
  std::vector<PBVHTreeNode *> expected;
  int max_depth = 0;
  leaves_in_order(bvh.get(), 0, &expected, 0, &max_depth);
  ASSERT_GT(expected.size(), 4u);
  EXPECT_EQ(gather(bvh.get()), expected);

  auto refuse_all = [](PBVHTreeNode *, void *) { return 0; };
  PBVHTreeNode **array = expected.data();
  int count = -1;
  QVI_pbvh_gather_nodes(bvh.get(), refuse_all, nullptr, &array, &count);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(count, 0);

  /* Only leaves left of x = 10000: the search refuses whole subtrees by box. */
  auto left_of = [](PBVHTreeNode *node, void *data) {
    // The callback is asked about inner nodes too, and refusing one skips everything below it.
    // This test suits that use because a parent's box contains its children: if a leaf starts left
    // of the cut, so does each node above it, and no wanted leaf is lost.
    return node->vb.min[0] < *static_cast<float *>(data) ? 1 : 0;
  };
  float cut = 10000.0f;
  std::vector<PBVHTreeNode *> left;
  for (PBVHTreeNode *leaf : expected) {
    if (leaf->vb.min[0] < cut) {
      left.push_back(leaf);
    }
  }
  EXPECT_EQ(gather(bvh.get(), left_of, &cut), left);

  std::vector<PBVHTreeNode *> hits;
  QVI_pbvh_walk_nodes(
      bvh.get(), nullptr, nullptr,
      [](PBVHTreeNode *node, void *data) {
        static_cast<std::vector<PBVHTreeNode *> *>(data)->push_back(node);
      },
      &hits);
  EXPECT_EQ(hits, expected);
}

namespace
{

// Appends the node to the vector passed as user data. Hits add up over several walks with the same
// vector, so a caller must clear it or allow for earlier entries.
void collect_hit(PBVHTreeNode *node, void *data)
{
  static_cast<std::vector<PBVHTreeNode *> *>(data)->push_back(node);
}

} // namespace

// The box test treats the ray as an endless line in both directions, so a walk may report leaves
// behind the start. The callback has to judge the direction itself, for example through the
// distance.
TEST(PBVHRaycast, BoxTestKeepsLeavesBehindTheStart)
{
  Mesh mesh = quad_grid(4, 4);
  PBVHPtr bvh = build_mesh(mesh);
  struct Row {
    const char *name;
    float start[3], dir[3];
    bool hit;
  };
  // The direction need not have unit length. The slanted row reaches z = 0 at 2 times its
  // direction, at (1, 1), inside the box [0, 4] x [0, 4].
  const Row rows[] = {
      {"down onto the grid", {1, 1, 3}, {0, 0, -1}, true},
      {"pointing away", {1, 1, 3}, {0, 0, 1}, true},
      {"slanted down", {-1, -1, 1}, {1, 1, -0.5f}, true},
      {"line passes beside", {6, 6, 3}, {0, 0, -1}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<PBVHTreeNode *> hits;
    QVI_pbvh_ray_walk(bvh.get(), collect_hit, &hits, row.start, row.dir, 0);
    EXPECT_EQ(!hits.empty(), row.hit);
  }

  /* use_original tests orig_vb: move the box away and only the original still meets the line. */
  PBVHTreeNode *leaf = &bvh->nodes[0];
  // Moves the box to [100, 104] in x and y by hand without raising a flag, so orig_vb keeps the
  // old place and the two walks below tell the boxes apart.
  for (int k = 0; k < 3; k++) {
    leaf->vb.min[k] += 100.0f;
    leaf->vb.max[k] += 100.0f;
  }
  const float start[3] = {1, 1, 3}, dir[3] = {0, 0, -1};
  std::vector<PBVHTreeNode *> hits;
  QVI_pbvh_ray_walk(bvh.get(), collect_hit, &hits, start, dir, 0);
  EXPECT_TRUE(hits.empty());
  QVI_pbvh_ray_walk(bvh.get(), collect_hit, &hits, start, dir, 1);
  EXPECT_EQ(hits.size(), 1u);
}

// The distance is both input and output: a face counts as hit only if it is nearer than the value
// passed in, and a miss leaves that value alone. This lets a caller carry one distance through
// several leaves and end with the nearest hit.
TEST(PBVHRaycast, NodeRaycastHitsFacesWithinTolerance)
{
  /* One triangle (0,0,0) (1,0,0) (0,1,0) and one quad beside it, x in [2, 3]. */
  Mesh mesh;
  mesh.verts = {make_vert(0, 0, 0), make_vert(1, 0, 0), make_vert(0, 1, 0), make_vert(2, 0, 0),
                make_vert(3, 0, 0), make_vert(3, 1, 0), make_vert(2, 1, 0)};
  mesh.faces = {make_face(0, 1, 2), make_face(3, 4, 5, 6)};
  PBVHPtr bvh = build_mesh(mesh);
  PBVHTreeNode *leaf = &bvh->nodes[0];
  struct Row {
    const char *name;
    float x, y;
    float dist_in;
    int hit;
    float dist_out;
  };
  // The start is at z = 2 above faces at z = 0, so a hit gives 2. A point 0.05 outside an edge
  // still hits and one 0.2 outside does not. In the quad, (2.8, 0.2) and (2.2, 0.8) lie on
  // opposite sides of the diagonal from v1 to v3.
  const Row rows[] = {
      {"inside the triangle", 0.2f, 0.2f, FLT_MAX, 1, 2.0f},
      {"0.05 outside the edge x = 0", -0.05f, 0.5f, FLT_MAX, 1, 2.0f},
      {"0.2 outside the edge", -0.2f, 0.5f, FLT_MAX, 0, FLT_MAX},
      {"nearer hit already known", 0.2f, 0.2f, 1.5f, 0, 1.5f},
      {"quad, first triangle", 2.8f, 0.2f, FLT_MAX, 1, 2.0f},
      {"quad, second triangle", 2.2f, 0.8f, FLT_MAX, 1, 2.0f},
      {"between the faces", 1.5f, 0.5f, FLT_MAX, 0, FLT_MAX},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const float start[3] = {row.x, row.y, 2.0f}, dir[3] = {0, 0, -1};
    float dist = row.dist_in;
    EXPECT_EQ(QVI_pbvh_node_ray_hit(bvh.get(), leaf, nullptr, start, dir, &dist), row.hit);
    EXPECT_FLOAT_EQ(dist, row.dist_out);
  }

  /* Original coordinates, one per vert_indices entry, raised by 0.5. */
  std::vector<float> orig(size_t(3 * (leaf->uniq_verts + leaf->face_verts)));
  for (int i = 0; i < leaf->uniq_verts + leaf->face_verts; i++) {
    for (int k = 0; k < 3; k++) {
      // Entry i belongs to the vertex at vert_indices[i], not to mesh vertex i; owned and shared
      // vertices are both covered, as a face may use either.
      orig[size_t(3 * i + k)] =
          mesh.verts[size_t(leaf->vert_indices[i])].co[k] + (k == 2 ? 0.5f : 0);
    }
  }
  const float start[3] = {2.2f, 0.8f, 2.0f}, dir[3] = {0, 0, -1};
  float dist = FLT_MAX;
  EXPECT_EQ(QVI_pbvh_node_ray_hit(bvh.get(), leaf, reinterpret_cast<const float(*)[3]>(orig.data()),
                                  start, dir, &dist),
            1);
  // The ray starts at 2 and meets the raised copy at 0.5, which shows that the mesh positions were
  // not used.
  EXPECT_FLOAT_EQ(dist, 1.5f);
}

TEST(PBVHRaycast, NodeRaycastOnGridsSkipsMissingGrids)
{
  Grids g = make_grids(2, 3);
  // A null entry stands for a grid that is not there. The build accepts it, and also a null face
  // array, and still counts the grid as a primitive of the leaf.
  std::vector<DMGridPoint *> grids = {nullptr, g.grids[1]};
  PBVHPtr bvh(QVI_pbvh_new());
  ASSERT_EQ(QVI_pbvh_build_grids(bvh.get(), grids.data(), nullptr, 2, 3, nullptr), 1);
  PBVHTreeNode *leaf = &bvh->nodes[0];
  ASSERT_EQ(leaf->totprim, 2);
  // The missing grid has to come first in the leaf for the next part to mean anything, since the
  // original coordinates are laid out in the order of prim_indices.
  ASSERT_EQ(leaf->prim_indices[0], 0);

  /* Grid 1 spans [1, 2] x [0, 1] at z = 0. */
  const float dir[3] = {0, 0, -1};
  const float start[3] = {1.6f, 0.3f, 1.0f};
  float dist = FLT_MAX;
  EXPECT_EQ(QVI_pbvh_node_ray_hit(bvh.get(), leaf, nullptr, start, dir, &dist), 1);
  EXPECT_FLOAT_EQ(dist, 1.0f);

  /* Original coordinates: 9 entries for the missing grid (far away), then grid 1 raised by 0.25. */
  std::vector<float> orig;
  // A skipped grid still takes up its 3 * 3 = 9 entries. If the ray test did not step over them,
  // grid 1 would be read from the far-away points and missed; the hit at 1 - 0.25 = 0.75 shows
  // that it does.
  for (int i = 0; i < 9; i++) {
    orig.insert(orig.end(), {1000.0f, 1000.0f, 1000.0f});
  }
  for (const DMGridPoint &p : g.points[1]) {
    orig.insert(orig.end(), {p.co[0], p.co[1], p.co[2] + 0.25f});
  }
  dist = FLT_MAX;
  EXPECT_EQ(QVI_pbvh_node_ray_hit(bvh.get(), leaf, reinterpret_cast<const float(*)[3]>(orig.data()),
                                  start, dir, &dist),
            1);
  EXPECT_FLOAT_EQ(dist, 0.75f);
}

// Normals are marked on two levels: the leaf flag chooses which leaves are visited, and the vertex
// flag which of their vertices are rewritten. Both flags are cleared once the normal is written.
TEST(PBVHUpdate, NormalsOfMovedVerticesFromMarkedLeaves)
{
  struct Row {
    const char *name;
    float slope;
    short expected[3];
  };
  /* Unit normals (0, 0, 1) and (-1, 0, 1) / sqrt(2) times 32767, truncated: 23169.77 -> 23169. */
  const Row rows[] = {
      {"flat", 0.0f, {0, 0, 32767}},
      {"z = x", 1.0f, {-23169, 0, 23169}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Mesh mesh = quad_grid(3, 3, row.slope);
    PBVHPtr bvh = build_mesh(mesh);
    for (size_t i = 0; i < mesh.verts.size(); i++) {
      // 11 differs from the x component expected in either row, so it tells a kept normal from a
      // recomputed one. Vertex 5, at (1, 1), is inside the grid and is the only one left without
      // its mark.
      mesh.verts[i].no[0] = 11;
      if (i != 5) {
        mesh.verts[i].flag |= ME_VERT_PBVH_UPDATE;
      }
    }
    std::vector<float> face_nors(3 * mesh.faces.size(), -9.0f);
    bvh->nodes[0].flag |= PBVH_UPDATE_NORMALS;
    QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_NORMALS,
                             reinterpret_cast<float(*)[3]>(face_nors.data()));

    EXPECT_FALSE(bvh->nodes[0].flag & PBVH_UPDATE_NORMALS);
    for (size_t i = 0; i < mesh.verts.size(); i++) {
      const MVert &v = mesh.verts[i];
      if (i == 5) {
        EXPECT_EQ(v.no[0], 11) << "an unmoved vertex keeps its normal";
        continue;
      }
      EXPECT_EQ(v.flag & ME_VERT_PBVH_UPDATE, 0) << "vertex " << i;
      for (int k = 0; k < 3; k++) {
        EXPECT_EQ(v.no[k], row.expected[k]) << "vertex " << i << " component " << k;
      }
    }
    for (size_t f = 0; f < mesh.faces.size(); f++) {
      // Face normals are stored as unit floats indexed by mesh face. The expected value goes
      // through the truncated short, 23169 / 32767 = 0.70708 against the true 0.70711, so the
      // tolerance must allow for that loss.
      EXPECT_NEAR(face_nors[3 * f + 2], row.expected[2] / 32767.0f, 1e-4f) << "face " << f;
    }
  }
}

// A shared vertex is written by its owner alone, which keeps two leaves from writing the same
// vertex. Its mark therefore has to survive a refresh that visits only the borrowing leaf, or the
// owner would skip it later.
TEST(PBVHUpdate, UnmarkedLeavesLeaveTheirVerticesAlone)
{
  Mesh mesh = triangle_strip(10001);
  PBVHPtr bvh = build_mesh(mesh);
  PBVHTreeNode &first = bvh->nodes[1];
  PBVHTreeNode &second = bvh->nodes[2];
  ASSERT_GT(second.face_verts, 0);
  const int shared = second.vert_indices[second.uniq_verts]; /* owned by the first leaf */
  const int own = second.vert_indices[0];
  mesh.verts[size_t(shared)].flag |= ME_VERT_PBVH_UPDATE;
  mesh.verts[size_t(own)].flag |= ME_VERT_PBVH_UPDATE;

  second.flag |= PBVH_UPDATE_NORMALS;
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_NORMALS, nullptr);
  EXPECT_TRUE(mesh.verts[size_t(shared)].flag & ME_VERT_PBVH_UPDATE)
      << "written only by the leaf that owns it";
  EXPECT_EQ(mesh.verts[size_t(shared)].no[2], 0);
  EXPECT_FALSE(mesh.verts[size_t(own)].flag & ME_VERT_PBVH_UPDATE);
  // The strip is flat, so the normal is full length along z whichever of the vertex's faces
  // contribute to it.
  EXPECT_EQ(std::abs(mesh.verts[size_t(own)].no[2]), 32767);

  first.flag |= PBVH_UPDATE_NORMALS;
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_NORMALS, nullptr);
  EXPECT_FALSE(mesh.verts[size_t(shared)].flag & ME_VERT_PBVH_UPDATE);
  EXPECT_EQ(std::abs(mesh.verts[size_t(shared)].no[2]), 32767);
}

TEST(PBVHUpdate, BoxesRefitUpToTheRoot)
{
  Mesh mesh = triangle_strip(10001);
  PBVHPtr bvh = build_mesh(mesh);
  PBVHTreeNode &second = bvh->nodes[2];
  mesh.verts[size_t(second.vert_indices[0])].co[2] = 5.0f;

  second.flag |= PBVH_UPDATE_BB | PBVH_UPDATE_REDRAW;
  float min[3], max[3];
  // Asked before the refresh, because the refresh clears PBVH_UPDATE_REDRAW and after that the
  // leaf no longer counts. A caller that wants the region covered before the move has to keep this
  // order.
  QVI_pbvh_dirty_bounds(bvh.get(), min, max);
  EXPECT_EQ(max[2], 0.0f) << "the redraw box is the leaf's box before the update";
  EXPECT_EQ(min[0], second.vb.min[0]);

  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_BB | PBVH_UPDATE_REDRAW, nullptr);
  EXPECT_EQ(second.vb.max[2], 5.0f);
  EXPECT_EQ(bvh->nodes[0].vb.max[2], 5.0f);
  // The moved vertex is one the second leaf owns, and the first leaf owns all it uses, so the
  // first leaf's box must not change while the root takes the union of both.
  EXPECT_EQ(bvh->nodes[1].vb.max[2], 0.0f);
  EXPECT_EQ(bvh->nodes[0].orig_vb.max[2], 0.0f) << "original boxes wait for their own flag";
  EXPECT_FALSE(second.flag & (PBVH_UPDATE_BB | PBVH_UPDATE_REDRAW));
  QVI_pbvh_dirty_bounds(bvh.get(), min, max);
  EXPECT_EQ(min[0], FLT_MAX);
  EXPECT_EQ(max[0], -FLT_MAX);

  // The original box takes over the leaf's current box and the change is passed up to the root, so
  // it should follow the box refresh and not come before it.
  second.flag |= PBVH_UPDATE_ORIGINAL_BB;
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_ORIGINAL_BB, nullptr);
  EXPECT_EQ(second.orig_vb.max[2], 5.0f);
  EXPECT_EQ(bvh->nodes[0].orig_vb.max[2], 5.0f);
  EXPECT_FALSE(second.flag & PBVH_UPDATE_ORIGINAL_BB);
}

// Growing is a cheap extension of one leaf box without a vertex scan. It leaves
// PBVH_UPDATE_GROWN_BB on the leaf, which tells later refreshes that the boxes above are stale and
// that this box may be larger than its contents.
TEST(PBVHUpdate, GrownBoxesRefitAboveAndShrinkOnTheirOwnFlag)
{
  Mesh mesh = triangle_strip(10001);
  PBVHPtr bvh = build_mesh(mesh);
  PBVHTreeNode &second = bvh->nodes[2];
  const int own = second.vert_indices[0];
  mesh.verts[size_t(own)].co[2] = 5.0f;
  const float lo[3] = {0.0f, 0.0f, 5.0f}, hi[3] = {0.0f, 0.0f, 5.0f};
  QVI_pbvh_node_grow_box(&second, lo, hi);
  EXPECT_EQ(second.vb.max[2], 5.0f);
  EXPECT_EQ(bvh->nodes[0].vb.max[2], 0.0f) << "the boxes above wait for a refresh";

  /* The vertex goes back down: a box refresh keeps the grown box and refits above it. */
  mesh.verts[size_t(own)].co[2] = 0.0f;
  // No leaf carries PBVH_UPDATE_BB here, so the leaf is not rescanned: its maximum stays at 5
  // though the vertex is at 0. The grown mark stays too, as the box is still not exact.
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_BB, nullptr);
  EXPECT_EQ(second.vb.max[2], 5.0f);
  EXPECT_EQ(bvh->nodes[0].vb.max[2], 5.0f);
  EXPECT_EQ(bvh->nodes[1].vb.max[2], 0.0f);
  EXPECT_TRUE(second.flag & PBVH_UPDATE_GROWN_BB);

  second.flag |= PBVH_UPDATE_ORIGINAL_BB;
  // Both flags in one call: the rescan brings the box back to 0 first and the original box is
  // taken from that result. In the other order orig_vb would keep the 5.
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_GROWN_BB | PBVH_UPDATE_ORIGINAL_BB, nullptr);
  EXPECT_EQ(second.vb.max[2], 0.0f);
  EXPECT_EQ(bvh->nodes[0].vb.max[2], 0.0f);
  EXPECT_EQ(bvh->nodes[0].orig_vb.max[2], 0.0f) << "the original box is the shrunk one";
  EXPECT_FALSE(second.flag & (PBVH_UPDATE_GROWN_BB | PBVH_UPDATE_ORIGINAL_BB));

  /* A rescan asked by PBVH_UPDATE_BB makes a grown box exact too. */
  QVI_pbvh_node_grow_box(&second, lo, hi);
  second.flag |= PBVH_UPDATE_BB;
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_BB, nullptr);
  EXPECT_EQ(second.vb.max[2], 0.0f);
  EXPECT_EQ(bvh->nodes[0].vb.max[2], 0.0f);
  EXPECT_FALSE(second.flag & PBVH_UPDATE_GROWN_BB);
}

TEST(PBVHUpdate, GridBoxesFollowTheirPoints)
{
  Grids g = make_grids(40, 33);
  PBVHPtr bvh = build_grids(g);
  std::vector<PBVHTreeNode *> leaves = gather(bvh.get());
  PBVHTreeNode *leaf = leaves.back();
  // Point 100 of a 33-wide grid is in row 3, column 1, as 3 * 33 + 1 = 100. Points carry no mark
  // of their own here; tagging the leaf is enough to have its grids read again.
  g.grids[size_t(leaf->prim_indices[0])][100].co[2] = -3.0f;
  QVI_pbvh_node_tag_all(leaf);
  QVI_pbvh_refresh_flagged(bvh.get(), PBVH_UPDATE_BB | PBVH_UPDATE_ORIGINAL_BB, nullptr);
  EXPECT_EQ(leaf->vb.min[2], -3.0f);
  EXPECT_EQ(leaf->orig_vb.min[2], -3.0f);
  EXPECT_EQ(bvh->nodes[0].vb.min[2], -3.0f);
  // The refresh names the two box flags only, so the normals mark is left for whoever recomputes
  // the grid normals.
  EXPECT_TRUE(leaf->flag & PBVH_UPDATE_NORMALS) << "grid normals are not this tree's job";
}

// The second argument says whether the marks are cleared. The returned array belongs to the caller
// and is freed here, while the face pointers in it are the ones passed to the build.
TEST(PBVHGridUpdates, DistinctFacesOfMarkedNodes)
{
  Grids g = make_grids(40, 33); /* 10 faces of 4 grids, leaves of at most 9 grids */
  PBVHPtr bvh = build_grids(g);
  void **faces;
  int count;
  QVI_pbvh_get_grid_updates(bvh.get(), 1, &faces, &count);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(count, 0);

  std::vector<PBVHTreeNode *> leaves = gather(bvh.get());
  std::set<void *> expected;
  // Taking every other leaf leaves some grids unmarked. A face has four grids, so it can turn up
  // several times in one leaf or in two marked leaves; the set holds it once, as the result must.
  for (size_t i = 0; i < leaves.size(); i += 2) {
    leaves[i]->flag |= PBVH_UPDATE_NORMALS;
    for (int p = 0; p < leaves[i]->totprim; p++) {
      expected.insert(g.faces[size_t(leaves[i]->prim_indices[p])]);
    }
  }
  QVI_pbvh_get_grid_updates(bvh.get(), 0, &faces, &count);
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(std::set<void *>(faces, faces + count), expected);
  // The set comparison alone would hide duplicates, so the count is compared as well.
  EXPECT_EQ(count, int(expected.size())) << "each face once";
  MEM_free_block(faces);

  // The call above passed 0 and kept the marks, so this one finds the same faces again and then
  // clears them, and the next finds none.
  QVI_pbvh_get_grid_updates(bvh.get(), 1, &faces, &count);
  EXPECT_EQ(count, int(expected.size()));
  MEM_free_block(faces);
  QVI_pbvh_get_grid_updates(bvh.get(), 1, &faces, &count);
  EXPECT_EQ(count, 0) << "the marks were cleared";

  Mesh mesh = quad_grid(2, 2);
  PBVHPtr mesh_bvh = build_mesh(mesh);
  mesh_bvh->nodes[0].flag |= PBVH_UPDATE_NORMALS;
  QVI_pbvh_get_grid_updates(mesh_bvh.get(), 1, &faces, &count);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(mesh_bvh->nodes[0].flag & PBVH_UPDATE_NORMALS) << "mesh normal marks are kept";
}

// A node is refused if its lowest value over the box is positive for some plane. For -x + 0.5 the
// lowest value is -0.5 at x = 1, so the box stays; for -x + 1.5 it is 0.5, so the box is out.
TEST(PBVHFrustum, PlanesRefuseBoxesWhollyOnTheirPositiveSide)
{
  Mesh mesh = quad_grid(1, 1); /* box [0, 1] x [0, 1] x {0} */
  PBVHPtr bvh = build_mesh(mesh);
  struct Row {
    const char *name;
    float plane[4];
    int expected;
  };
  const Row rows[] = {
      {"x - 2: box on the negative side", {1, 0, 0, -2}, 1},
      {"x + 0.5: whole box positive", {1, 0, 0, 0.5f}, 0},
      {"-x + 0.5: straddles", {-1, 0, 0, 0.5f}, 1},
      {"-x + 1.5: whole box positive", {-1, 0, 0, 1.5f}, 0},
      {"x + y - 0.5: straddles", {1, 1, 0, -0.5f}, 1},
      {"z + 0.1: flat box above", {0, 0, 1, 0.1f}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A plane with no normal and a constant of -1 is negative everywhere and refuses nothing, so
    // the row's plane in the third slot decides the result alone.
    float planes[4][4] = {{0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}};
    std::copy(row.plane, row.plane + 4, planes[2]);
    EXPECT_EQ(QVI_pbvh_node_planes_contain_bb(&bvh->nodes[0], planes), row.expected);
  }
}

namespace
{

/* A stand-in GPU layer that records what the tree asks of it. */
struct FakeGPU {
  int built = 0, updated = 0, drawn = 0, freed = 0;
  std::vector<std::pair<int, int>> build_counts; /* uniq, total per mesh build */
  // Each built buffer gets the address of its own slot as a handle. Nothing reads through the
  // handle, it only has to be distinct and non-null; 64 slots bound the number of leaves one test
  // may build.
  int storage[64] = {};
};
// The hooks are plain function pointers without a user argument, so the functions below reach the
// counters through this global. It must be set whenever a hook can be called.
FakeGPU *g_fake = nullptr;

// Records the two vertex counts so a test can check that the owned count and the full count, owned
// plus shared, arrive in that order.
GPU_Buffers *fake_build_mesh(GHash *map, MVert *, MFace *, int *, int, int *, int uniq, int total)
{
  EXPECT_NE(map, nullptr);
  g_fake->build_counts.emplace_back(uniq, total);
  return reinterpret_cast<GPU_Buffers *>(&g_fake->storage[g_fake->built++]);
}
GPU_Buffers *fake_build_grids(DMGridPoint **, int *, int, int)
{
  return reinterpret_cast<GPU_Buffers *>(&g_fake->storage[g_fake->built++]);
}
void fake_update_mesh(GPU_Buffers *, MVert *, int *, int)
{
  g_fake->updated++;
}
void fake_update_grids(GPU_Buffers *, DMGridPoint **, int *, int, int, int)
{
  g_fake->updated++;
}
void fake_draw(GPU_Buffers *)
{
  g_fake->drawn++;
}
void fake_free(GPU_Buffers *)
{
  g_fake->freed++;
}

// Buffers are made while a tree is built, so the hooks must be in place before the first build of
// a test. Trees are locals of the test body and are freed before TearDown runs, while the free
// hook and the counters still exist.
class PBVHDraw : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_fake = &fake_;
    // Filled by position, so the order must match the members of the hook struct: build and update
    // for meshes, then for grids, then draw and free.
    QVI_pbvh_gpu_hooks = {fake_build_mesh,   fake_update_mesh, fake_build_grids,
                          fake_update_grids, fake_draw,        fake_free};
  }
  void TearDown() override
  {
    // Cleared for the tests outside this fixture, which expect draw_buffers to stay null after a
    // build.
    QVI_pbvh_gpu_hooks = {};
    g_fake = nullptr;
  }
  FakeGPU fake_;
};

} // namespace

TEST_F(PBVHDraw, LeavesOwnTheirBuffersThroughTheHooks)
{
  Mesh mesh = triangle_strip(10001);
  {
    PBVHPtr bvh = build_mesh(mesh);
    ASSERT_EQ(fake_.built, 2);
    const PBVHTreeNode &first = bvh->nodes[1];
    const PBVHTreeNode &second = bvh->nodes[2];
    ASSERT_EQ(fake_.build_counts.size(), 2u);
    // The first leaf borrows nothing, so its total equals its owned count; the second leaf's total
    // also includes the vertices on the cut.
    EXPECT_EQ(fake_.build_counts[0], std::make_pair(first.uniq_verts, first.uniq_verts));
    EXPECT_EQ(fake_.build_counts[1],
              std::make_pair(second.uniq_verts, second.uniq_verts + second.face_verts));

    /* The first draw refills the new buffers, later ones only the marked leaves'. */
    QVI_pbvh_draw(bvh.get(), nullptr, nullptr, 1);
    EXPECT_EQ(fake_.updated, 2);
    EXPECT_EQ(fake_.drawn, 2);
    QVI_pbvh_node_tag_all(&bvh->nodes[2]);
    QVI_pbvh_draw(bvh.get(), nullptr, nullptr, 1);
    // One more refill, for the tagged leaf, but two more draws: an unmarked leaf is still drawn
    // from the buffer it already has.
    EXPECT_EQ(fake_.updated, 3);
    EXPECT_EQ(fake_.drawn, 4);
    EXPECT_FALSE(bvh->nodes[2].flag & (PBVH_UPDATE_DRAW_BUFFERS | PBVH_UPDATE_NORMALS));

    /* Planes keeping x below 100 leave only the first leaf (x from 0) in view. */
    float planes[4][4] = {{1, 0, 0, -100}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}};
    // The second leaf lies wholly beyond x = 100, where the plane value x - 100 is positive, so it
    // is refused and just one draw is added.
    QVI_pbvh_draw(bvh.get(), planes, nullptr, 1);
    EXPECT_EQ(fake_.drawn, 5);
    EXPECT_EQ(fake_.freed, 0);
  }
  // Leaving the block frees the tree, which gives back one buffer per leaf and none for the root,
  // as inner nodes have no buffer.
  EXPECT_EQ(fake_.freed, 2);

  Grids g = make_grids(40, 33);
  PBVHPtr grid_bvh = build_grids(g);
  const int leaves = int(gather(grid_bvh.get()).size());
  EXPECT_EQ(fake_.built, 2 + leaves);
  QVI_pbvh_draw(grid_bvh.get(), nullptr, nullptr, 0);
  EXPECT_EQ(fake_.updated, 3 + leaves);
  // Freed by hand so the count can be checked inside the test; at the closing brace it would be
  // too late to look.
  grid_bvh.reset();
  EXPECT_EQ(fake_.freed, 2 + leaves);
}

// With no hooks installed the leaves keep null buffers, and drawing must neither call a hook nor
// leave the draw marks standing. The loops cover nodes 1 and 2, the two leaves, since node 0 is
// the inner root.
TEST(PBVHDrawHeadless, DrawWithoutGPULayerOnlyClearsMarks)
{
  Mesh mesh = triangle_strip(10001);
  PBVHPtr bvh = build_mesh(mesh);
  for (int n = 1; n <= 2; n++) {
    EXPECT_EQ(bvh->nodes[n].draw_buffers, nullptr);
    EXPECT_TRUE(bvh->nodes[n].flag & PBVH_UPDATE_DRAW_BUFFERS);
  }
  QVI_pbvh_draw(bvh.get(), nullptr, nullptr, 1);
  for (int n = 1; n <= 2; n++) {
    EXPECT_FALSE(bvh->nodes[n].flag & PBVH_UPDATE_DRAW_BUFFERS);
  }
}
