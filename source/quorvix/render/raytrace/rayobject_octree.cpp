/* The octree ray object: a regular grid stored sparsely, faces filled through three projections
 * and a plane test, rays walked cell by cell. */

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "rayobject_intern.h"

// Stores faces in the cells of a regular grid, reached through a sparse tree of branches, and
// casts rays by stepping from cell to cell. Insert only collects face pointers; build finds the
// bounds, sets the scale from world to grid coordinates and writes each face into the cells it
// crosses, after which the face list is dropped. A cast clips the ray to the bounds, walks the
// cells between its ends and tests the faces chained there. Small bit masks, made the same way for
// faces and rays, spare most of the needless face tests within a cell.
static const int block_size = 4096;
static const int branch_block_count = 1024;
static const int node_block_count = 4096;

// One word per axis: the bits mark which steps across the cell a face or ray covers. Two extents
// can meet only if their words share a bit on all three axes.
struct CellMask {
  unsigned short mask[3];
};

// Faces fill the slots from 0 without gaps, so the first null ends the list. masks[i] belongs to
// faces[i], and a further node is chained on only when all eight slots are taken.
struct OctreeNode {
  TraceFace *faces[8];
  CellMask masks[8];
  OctreeNode *next;
};

// Children are branches on every level but the last, where they are the first nodes of cell
// chains; the level alone tells which cast is right.
struct OctreeBranch {
  void *children[8];
};

// faces lives from create to the end of build, and fill_grid only during build. The block tables
// are null until build, while a branch_count of 0 means that no face has been stored.
struct Octree {
  RayAccelObject header;
  OctreeBranch **branch_blocks;
  OctreeNode **node_blocks;
  float scale[3];
  float min[3], max[3];
  int resolution;
  int branch_count, node_count;
  unsigned char *fill_grid;
  TraceFace **faces;
  int faces_capacity, faces_used;
};

static Octree *octree_of(RayAccelObject *object)
{
  return reinterpret_cast<Octree *>(object);
}

static OctreeBranch *octree_new_branch(Octree *oc)
{
  // Numbering starts at 1 because slot 0 of block 0 is the root. Blocks are added as needed and
  // never move, so pointers into them stay valid: number 5000 is slot 904 of block 1.
  const int n = oc->branch_count + 1;
  const int block = n / block_size;
  if (block >= branch_block_count) {
    printf("error; octree branches full\n");
    return nullptr;
  }
  if (!oc->branch_blocks[block]) {
    oc->branch_blocks[block] = MEM_calloc_array<OctreeBranch>(block_size, "new oc branch");
  }
  oc->branch_count = n;
  return oc->branch_blocks[block] + (n % block_size);
}

static OctreeNode *octree_new_node(Octree *oc)
{
  const int n = oc->node_count + 1;
  const int block = n / block_size;
  if (block >= node_block_count) {
    printf("error; octree nodes full\n");
    return nullptr;
  }
  if (!oc->node_blocks[block]) {
    oc->node_blocks[block] = MEM_calloc_array<OctreeNode>(block_size, "addnode");
  }
  oc->node_count = n;
  return oc->node_blocks[block] + (n % block_size);
}

/* The bits of a cell coordinate that select branches, most significant first (bit 0 selects the
 * node chain of the last branch). */
static int octree_levels(int resolution, int bits[9])
{
  // Resolution 512 gives bits 8 to 1, 128 gives 6 to 1, and anything below 128 gives 5 to 1.
  int count = 0;
  if (resolution == 512) {
    bits[count++] = 8;
  }
  if (resolution >= 256) {
    bits[count++] = 7;
  }
  if (resolution >= 128) {
    bits[count++] = 6;
  }
  for (int b = 5; b >= 1; b--) {
    bits[count++] = b;
  }
  return count;
}

static int child_index(int x, int y, int z, int bit)
{
  // Reading and writing must share this order. For x 5, y 2, z 1, bit 2 gives child 4, bit 1 gives
  // 2 and bit 0 gives 5.
  return 4 * ((x >> bit) & 1) + 2 * ((y >> bit) & 1) + ((z >> bit) & 1);
}

static OctreeBranch *octree_root(Octree *oc)
{
  return oc->branch_blocks[0];
}

static OctreeNode *octree_cell_read(Octree *oc, int x, int y, int z)
{
  const int res = oc->resolution;
  // The descent looks at selected bits only, so a coordinate outside the grid would otherwise land
  // in some unrelated cell.
  if (x < 0 || y < 0 || z < 0 || x >= res || y >= res || z >= res) {
    return nullptr;
  }
  int bits[9];
  const int levels = octree_levels(res, bits);
  OctreeBranch *br = octree_root(oc);
  for (int l = 0; l < levels; l++) {
    br = static_cast<OctreeBranch *>(br->children[child_index(x, y, z, bits[l])]);
    if (!br) {
      return nullptr;
    }
  }
  return static_cast<OctreeNode *>(br->children[child_index(x, y, z, 0)]);
}

// Sets the bits for the part of l to h that lies in cell s, in steps of a fifteenth. From 3.25 to
// 3.5 in cell 3, lo is 3 and hi is 7, which gives bits 3 to 7, or 0xF8. An extent wholly before or
// well past the cell gives 0.
static unsigned short mask_of(float l, float h, int s)
{
  int lo = int(15.0f * (l - float(s)));
  int hi = int(15.0f * (h - float(s)));
  lo = std::clamp(lo, 0, 16);
  if (hi < 0) {
    return 0;
  }
  // An extent may run many cells past this one, so hi can be large; the test keeps the shift
  // within the width of the word.
  const unsigned upper = hi >= 15 ? 0xFFFFu : (1u << (hi + 1)) - 1u;
  const unsigned lower = lo > 0 ? (1u << lo) - 1u : 0u;
  return (unsigned short)(upper & ~lower);
}

// Adds the face to one cell, creating the branches and nodes on the way. When storage runs out,
// the face is left out of this cell and the rest of the tree stays usable.
static void octree_write(Octree *oc, TraceFace *face, int x, int y, int z, const float lo[3],
                         const float hi[3])
{
  int bits[9];
  const int levels = octree_levels(oc->resolution, bits);
  OctreeBranch *br = octree_root(oc);
  for (int l = 0; l < levels; l++) {
    void **slot = &br->children[child_index(x, y, z, bits[l])];
    if (!*slot) {
      *slot = octree_new_branch(oc);
      if (!*slot) {
        return;
      }
    }
    br = static_cast<OctreeBranch *>(*slot);
  }
  void **chain = &br->children[child_index(x, y, z, 0)];
  if (!*chain) {
    *chain = octree_new_node(oc);
    if (!*chain) {
      return;
    }
  }
  OctreeNode *node = static_cast<OctreeNode *>(*chain);
  // Only the last node of a chain can have a free slot, since a new one is added when the previous
  // is full.
  while (node->next) {
    node = node->next;
  }
  int slot = 0;
  while (slot < 8 && node->faces[slot]) {
    slot++;
  }
  if (slot == 8) {
    OctreeNode *added = octree_new_node(oc);
    if (!added) {
      return;
    }
    node->next = added;
    node = added;
    slot = 0;
  }
  node->faces[slot] = face;
  const int cell[3] = {x, y, z};
  for (int a = 0; a < 3; a++) {
    node->masks[slot].mask[a] = mask_of(lo[a], hi[a], cell[a]);
  }
}

struct FillPlane {
  int a, b;
  size_t offset;
};

// Marks the cells that one edge crosses in a projection. tx and ty are the fractions of the edge
// at which the next cell border is met, dx and dy the fractions per cell. From 0.5 to 2.5, tx
// starts at 0.25 and dx is 0.5, so the borders 1 and 2 are met at 0.25 and 0.75.
static void line_walk_2d(unsigned char *plane, int res, const float *fi, const float *fj,
                         const int *ci, const int *cj, int a, int b)
{
  const int x2 = cj[a], y2 = cj[b];
  int x = ci[a], y = ci[b];
  auto mark = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < res && py < res) {
      plane[px * res + py] = 1;
    }
  };
  if (x == x2 && y == y2) {
    mark(x, y);
    return;
  }
  const float p1 = fi[a], p2 = fj[a], q1 = fi[b], q2 = fj[b];
  float tx, dx, ty, dy;
  int sx, sy;
  if (p1 != p2) {
    if (p2 - p1 > 0.0f) {
      tx = (p1 - float(x) - 1.0f) / (p1 - p2);
      dx = -1.0f / (p1 - p2);
      sx = 1;
    }
    else {
      tx = (p1 - float(x)) / (p1 - p2);
      dx = 1.0f / (p1 - p2);
      sx = -1;
    }
  }
  else {
    tx = 1.0f;
    dx = 0.0f;
    sx = 0;
  }
  if (q1 != q2) {
    if (q2 - q1 > 0.0f) {
      ty = (q1 - float(y) - 1.0f) / (q1 - q2);
      dy = -1.0f / (q1 - q2);
      sy = 1;
    }
    else {
      ty = (q1 - float(y)) / (q1 - q2);
      dy = 1.0f / (q1 - q2);
      sy = -1;
    }
  }
  else {
    ty = 1.0f;
    dy = 0.0f;
    sy = 0;
  }
  float t = std::min(tx, ty);
  while (true) {
    mark(x, y);
    const float previous = t;
    // Both borders are met at once, so the walk goes diagonally through the corner.
    if (tx == ty) {
      x += sx;
      tx += dx;
      y += sy;
      ty += dy;
    }
    else if (tx < ty) {
      x += sx;
      tx += dx;
    }
    else {
      y += sy;
      ty += dy;
    }
    t = std::min(tx, ty);
    // An unchanged t means that the walk has stalled, which would otherwise loop forever.
    if (t == previous || t >= 1.0f) {
      break;
    }
  }
  // The loop leaves before marking the cell it has just stepped to, so the end cell is marked
  // here.
  mark(x2, y2);
}

// Compares the signed plane distances of the cell's eight corners, the bits of k choosing the x, y
// and z side. With normal (0, 0, 1) and d -2.5, cell z 2 has corners at -0.5 and 0.5 and passes;
// cell z 3 has them all above and does not.
static bool plane_passes(const float n[3], float d, int x, int y, int z)
{
  float values[8];
  for (int k = 0; k < 8; k++) {
    const float p[3] = {float(x + (k & 1)), float(y + ((k >> 1) & 1)), float(z + ((k >> 2) & 1))};
    values[k] = QVI_v3_dot(n, p) + d;
  }
  const bool above = values[0] > 0.0f;
  for (int k = 1; k < 8; k++) {
    if (above ? values[k] < 0.0f : values[k] > 0.0f) {
      return true;
    }
  }
  return false;
}

static void octree_fill_face(Octree *oc, TraceFace *face)
{
  const int res = oc->resolution;
  const float *corners[4] = {face->co1, face->co2, face->co3, face->co4};
  const int count = face->quad ? 4 : 3;
  float f[4][3];
  int c[4][3];
  float fmin[3], fmax[3];
  int lo[3], hi[3];
  for (int a = 0; a < 3; a++) {
    fmin[a] = 1.0e30f;
    fmax[a] = -1.0e30f;
    lo[a] = 0x7FFFFFFF;
    hi[a] = -0x7FFFFFFF;
  }
  for (int k = 0; k < count; k++) {
    for (int a = 0; a < 3; a++) {
      f[k][a] = (corners[k][a] - oc->min[a]) * oc->scale[a];
      c[k][a] = int(f[k][a]);
      fmin[a] = std::min(fmin[a], f[k][a]);
      fmax[a] = std::max(fmax[a], f[k][a]);
      lo[a] = std::min(lo[a], c[k][a]);
      hi[a] = std::max(hi[a], c[k][a]);
    }
  }
  for (int a = 0; a < 3; a++) {
    hi[a] = std::min(hi[a], res - 1);
    lo[a] = std::max(lo[a], 0);
  }
  // A face within a single cell needs no projections.
  if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]) {
    octree_write(oc, face, lo[0], lo[1], lo[2], fmin, fmax);
    return;
  }

  const size_t plane_size = size_t(res) * size_t(res);
  // The three projections lie one after another in fill_grid, as xz, xy and yz, each with its
  // first axis as the row.
  const FillPlane planes[3] = {{0, 2, 0}, {0, 1, plane_size}, {1, 2, 2 * plane_size}};
  for (const FillPlane &pl : planes) {
    unsigned char *plane = oc->fill_grid + pl.offset;
    for (int k = 0; k < count; k++) {
      const int j = (k + 1) % count;
      line_walk_2d(plane, res, f[k], f[j], c[k], c[j], pl.a, pl.b);
    }
    for (int r = lo[pl.a]; r <= hi[pl.a]; r++) {
      unsigned char *row = plane + size_t(r) * size_t(res);
      // Fills the gap between the two outline runs of a row. For 0 1 1 0 0 1 0, i stops at 3 and
      // last is 5, so cells 3 to 5 are set; with a single run last stays -1 and nothing is added.
      int i = lo[pl.b];
      while (i <= hi[pl.b] && !row[i]) {
        i++;
      }
      while (i <= hi[pl.b] && row[i]) {
        i++;
      }
      int last = -1;
      for (int k = hi[pl.b]; k >= i; k--) {
        if (row[k]) {
          last = k;
          break;
        }
      }
      for (int k = i; k <= last; k++) {
        row[k] = 1;
      }
    }
  }

  float n[3];
  QVI_v3_tri_normal(n, f[0], f[1], f[2]);
  const float d = -QVI_v3_dot(n, f[0]);
  unsigned char *xz = oc->fill_grid, *xy = xz + plane_size, *yz = xy + plane_size;
  for (int x = lo[0]; x <= hi[0]; x++) {
    for (int y = lo[1]; y <= hi[1]; y++) {
      if (!xy[x * res + y]) {
        continue;
      }
      for (int z = lo[2]; z <= hi[2]; z++) {
        // The three projections together still admit cells beside a slanted face; the plane test
        // removes those.
        if (xz[x * res + z] && yz[y * res + z] && plane_passes(n, d, x, y, z)) {
          octree_write(oc, face, x, y, z, fmin, fmax);
        }
      }
    }
  }
  // The next face needs an empty grid; clearing just this face's range avoids wiping all three
  // planes each time.
  for (const FillPlane &pl : planes) {
    unsigned char *plane = oc->fill_grid + pl.offset;
    for (int r = lo[pl.a]; r <= hi[pl.a]; r++) {
      std::memset(plane + size_t(r) * size_t(res) + lo[pl.b], 0, size_t(hi[pl.b] - lo[pl.b] + 1));
    }
  }
}

static void octree_build(RayAccelObject *object)
{
  Octree *oc = octree_of(object);
  for (int a = 0; a < 3; a++) {
    oc->min[a] = 1.0e30f;
    oc->max[a] = -1.0e30f;
  }
  for (int i = 0; i < oc->faces_used; i++) {
    RE_rayaccel_merge_bounds(RE_rayaccel_tag(oc->faces[i], 1), oc->min, oc->max);
  }
  oc->branch_blocks = MEM_calloc_array<OctreeBranch *>(branch_block_count, "octree branches");
  oc->node_blocks = MEM_calloc_array<OctreeNode *>(node_block_count, "octree nodes");
  // The root must exist before the first write, which descends from slot 0 of this block.
  oc->branch_blocks[0] = MEM_calloc_array<OctreeBranch>(block_size, "makeoctree");
  const size_t res = size_t(oc->resolution);
  oc->fill_grid = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(3 * res * res + 8, "ocface"));
  for (int a = 0; a < 3; a++) {
    // The margin keeps the extent above zero for a flat set of faces. The 0.1 below keeps the far
    // border inside the last cell: at resolution 64 it maps to about 63.9, hence cell 63.
    oc->min[a] -= 0.01f;
    oc->max[a] += 0.01f;
    oc->scale[a] = (float(oc->resolution) - 0.1f) / (oc->max[a] - oc->min[a]);
  }
  for (int i = 0; i < oc->faces_used; i++) {
    octree_fill_face(oc, oc->faces[i]);
  }
  MEM_free_block(oc->fill_grid);
  oc->fill_grid = nullptr;
  MEM_free_block(oc->faces);
  oc->faces = nullptr;
  // With no capacity left, an insert after build is refused with the message.
  oc->faces_capacity = oc->faces_used = 0;
  for (int a = 0; a < 3; a++) {
    printf("%f %f - %f\n", double(oc->min[a]), double(oc->max[a]), double(oc->scale[a]));
  }
}

// Tests the chain's faces whose masks meet the ray's. A shadow ray stops at its first hit; other
// modes go on through the chain, as a later face may be nearer.
static int octree_chain_test(OctreeNode *node, const CellMask &ray, RayQuery *query)
{
  int found = 0;
  for (; node; node = node->next) {
    for (int s = 0; s < 8 && node->faces[s]; s++) {
      const CellMask &m = node->masks[s];
      if ((m.mask[0] & ray.mask[0]) && (m.mask[1] & ray.mask[1]) && (m.mask[2] & ray.mask[2])) {
        if (RE_rayaccel_intersect(RE_rayaccel_tag(node->faces[s], 1), query)) {
          if (query->mode == RE_RAY_SHADOW) {
            return 1;
          }
          found = 1;
        }
      }
    }
  }
  return found;
}

static CellMask ray_mask(const float p[3], const float q[3], const int cell[3])
{
  CellMask m;
  for (int a = 0; a < 3; a++) {
    m.mask[a] = mask_of(std::min(p[a], q[a]), std::max(p[a], q[a]), cell[a]);
  }
  return m;
}

static int octree_cast(RayAccelObject *object, RayQuery *query)
{
  Octree *oc = octree_of(object);
  if (oc->branch_count == 0) {
    return 0;
  }
  // Hits shorten query->dist during the walk, so the fractions along the ray refer to this saved
  // value.
  const float limit = query->dist;
  float start[3], end[3], d[3];
  for (int a = 0; a < 3; a++) {
    start[a] = query->start[a];
    d[a] = limit * query->dir[a];
  }
  // Clips the ray to the bounds, u1 and u2 being the fractions where it enters and leaves. With
  // start -2, d 8 and bounds 0 to 4, they become 0.25 and 0.75. A p of zero means the ray runs
  // parallel to that pair of sides, and it misses if it lies outside either.
  float u1 = 0.0f, u2 = 1.0f;
  for (int a = 0; a < 3; a++) {
    const float pairs[2][2] = {{-d[a], start[a] - oc->min[a]}, {d[a], oc->max[a] - start[a]}};
    for (const auto &pq : pairs) {
      const float p = pq[0], q = pq[1];
      if (p < 0.0f) {
        if (q < p) {
          return 0;
        }
        if (q < 0.0f) {
          const float r = q / p;
          if (r > u2) {
            return 0;
          }
          u1 = std::max(u1, r);
        }
      }
      else if (p > 0.0f) {
        if (q < 0.0f) {
          return 0;
        }
        if (q < p) {
          const float r = q / p;
          if (r < u1) {
            return 0;
          }
          u2 = std::min(u2, r);
        }
      }
      else if (q < 0.0f) {
        return 0;
      }
    }
  }
  // The end has to be computed before start is moved, as both fractions count from the original
  // start.
  for (int a = 0; a < 3; a++) {
    end[a] = start[a] + (u2 < 1.0f ? u2 : 1.0f) * d[a];
  }
  if (u1 > 0.0f) {
    for (int a = 0; a < 3; a++) {
      start[a] += u1 * d[a];
    }
  }
  float o1[3], o2[3];
  int c1[3], c2[3];
  for (int a = 0; a < 3; a++) {
    o1[a] = (start[a] - oc->min[a]) * oc->scale[a];
    o2[a] = (end[a] - oc->min[a]) * oc->scale[a];
    c1[a] = int(o1[a]);
    c2[a] = int(o2[a]);
  }
  if (c1[0] == c2[0] && c1[1] == c2[1] && c1[2] == c2[2]) {
    OctreeNode *node = octree_cell_read(oc, c1[0], c1[1], c1[2]);
    return node ? octree_chain_test(node, ray_mask(o1, o2, c1), query) : 0;
  }

  const float eps = 1.1920929e-7f;
  float t[3], dt[3];
  int step[3];
  float delta[3];
  for (int a = 0; a < 3; a++) {
    // delta is start minus end, so a negative value steps upward. From 2.5 to 0.5, delta is 2, dt
    // is 0.5 and t starts at 0.25, where border 2 is met.
    delta[a] = o1[a] - o2[a];
    if (delta[a] < -eps) {
      dt[a] = -1.0f / delta[a];
      t[a] = (float(c1[a]) - o1[a] + 1.0f) * dt[a];
      step[a] = 1;
    }
    else if (delta[a] > eps) {
      dt[a] = 1.0f / delta[a];
      t[a] = (o1[a] - float(c1[a])) * dt[a];
      step[a] = -1;
    }
    else {
      // An axis that hardly moves gets its border at the end of the ray, which also avoids
      // dividing by almost zero.
      t[a] = 1.0f;
      dt[a] = 0.0f;
      step[a] = 0;
    }
  }
  float T = std::min({t[0], t[1], t[2]});
  float e[3] = {o1[0], o1[1], o1[2]};
  int cell[3] = {c1[0], c1[1], c1[2]};
  int found = 0;
  auto advance = [&](int axis) {
    cell[axis] += step[axis];
    t[axis] += dt[axis];
  };
  while (true) {
    if (OctreeNode *node = octree_cell_read(oc, cell[0], cell[1], cell[2])) {
      float exit[3];
      for (int a = 0; a < 3; a++) {
        exit[a] = o1[a] - T * delta[a];
      }
      const CellMask mask = ray_mask(e, exit, cell);
      // e moves on in occupied cells only. After empty ones the segment starts further back, which
      // can widen the mask but not hide a face.
      QVI_v3_copy(e, exit);
      if (octree_chain_test(node, mask, query)) {
        found = 1;
      }
      // A face can be hit beyond the current cell, so a hit ends the walk only if it lies before
      // the cell's exit. With limit 10, u1 0.2, u2 0.7 and T 0.5, the exit is at 4.5: a hit at 4
      // ends it, one at 6 does not.
      if (query->dist < (u1 + T * (u2 - u1)) * limit) {
        return found;
      }
    }
    // Borders met at the same fraction are crossed together. Equality of two pairs implies the
    // third, so the values are 0, 1, 2, 4 or 7.
    const int eq = (t[0] == t[1]) + 2 * (t[1] == t[2]) + 4 * (t[0] == t[2]);
    if (eq == 7) {
      advance(0);
      advance(1);
      advance(2);
    }
    else if (eq == 1) {
      if (t[1] < t[2]) {
        advance(0);
        advance(1);
      }
      else {
        advance(2);
      }
    }
    else if (eq == 2) {
      if (t[0] < t[1]) {
        advance(0);
      }
      else {
        advance(1);
        advance(2);
      }
    }
    else if (eq != 0) {
      if (t[1] < t[0]) {
        advance(1);
      }
      else {
        advance(0);
        advance(2);
      }
    }
    else {
      // Finds the axis with the nearest border. For t of 0.3, 0.5 and 0.4, lt is 1 + 4 = 5, so x
      // advances.
      const int lt = (t[0] < t[1]) + 2 * (t[1] < t[2]) + 4 * (t[0] < t[2]);
      if (lt == 7 || lt == 5) {
        advance(0);
      }
      else if (lt == 2 || lt == 6) {
        advance(1);
      }
      else {
        advance(2);
      }
    }
    const float previous = T;
    T = std::min({t[0], t[1], t[2]});
    if (T == previous || previous >= 1.0f) {
      return found;
    }
  }
}

static void octree_insert(RayAccelObject *object, RayAccelObject *handle)
{
  Octree *oc = octree_of(object);
  if (oc->faces_used >= oc->faces_capacity) {
    fprintf(stderr, "octree: more faces than its size %d, face left out\n", oc->faces_capacity);
    return;
  }
  // Only the pointer is kept, so the face must outlive the octree.
  oc->faces[oc->faces_used++] = RE_rayaccel_address<TraceFace>(handle);
}

static void octree_release(RayAccelObject *object)
{
  Octree *oc = octree_of(object);
  if (oc->fill_grid) {
    MEM_free_block(oc->fill_grid);
  }
  if (oc->faces) {
    MEM_free_block(oc->faces);
  }
  if (oc->branch_blocks) {
    // Blocks are allocated in order, so the first null ends the list.
    for (int i = 0; i < branch_block_count && oc->branch_blocks[i]; i++) {
      MEM_free_block(oc->branch_blocks[i]);
    }
    MEM_free_block(oc->branch_blocks);
  }
  if (oc->node_blocks) {
    for (int i = 0; i < node_block_count && oc->node_blocks[i]; i++) {
      MEM_free_block(oc->node_blocks[i]);
    }
    MEM_free_block(oc->node_blocks);
  }
  oc->branch_count = oc->node_count = 0;
  MEM_free_block(oc);
}

// Before build the stored box is inverted and the merge changes nothing; afterwards it includes
// the margin.
static void octree_bounds(RayAccelObject *object, float min[3], float max[3])
{
  Octree *oc = octree_of(object);
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], oc->min[a]);
    max[a] = std::max(max[a], oc->max[a]);
  }
}

static float octree_cost(RayAccelObject *)
{
  return 1.0f;
}

static void octree_hint(RayAccelObject *, CastHint *, float *, float *) {}

static const RayAccelOps octree_ops = {octree_cast,    octree_insert, octree_build, octree_release,
                                       octree_bounds,  octree_cost,   octree_hint};

RayAccelObject *RE_rayaccel_octree_create(int resolution, int size)
{
  Octree *oc = MEM_calloc_struct<Octree>("Octree");
  oc->header.ops = &octree_ops;
  /* The descent reads at most 9 bits of a cell coordinate. */
  oc->resolution = std::clamp(resolution, 1, 512);
  // A size of 0 still allocates one slot, but the capacity of 0 refuses every insert.
  oc->faces_capacity = std::max(size, 0);
  oc->faces = MEM_calloc_array<TraceFace *>(size_t(std::max(size, 1)), "octree rayobject nodes");
  for (int a = 0; a < 3; a++) {
    oc->min[a] = 1.0e30f;
    oc->max[a] = -1.0e30f;
  }
  return RE_rayaccel_tag(oc, 2);
}

int octree_chain_length(RayAccelObject *object, int x, int y, int z)
{
  Octree *oc = octree_of(RE_rayaccel_address<RayAccelObject>(object));
  // Before build there is no root to descend from, so this test must precede the read.
  if (oc->branch_count == 0) {
    return 0;
  }
  int length = 0;
  for (OctreeNode *node = octree_cell_read(oc, x, y, z); node; node = node->next) {
    length++;
  }
  return length;
}
