/* The mathematics of sculpting: dab strength, per-vertex falloff with curve and texture, mirror
 * clipping, the area normal and the eight tools. Every tool saves a node's undo record before it
 * moves a vertex of the node and tags the node afterwards; all positions are object-local. */
#include "sculpt_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_brush.h"
#include "QKE_mesh.h"
#include "QKE_multires.h"
#include "QKE_texture_hooks.h"
#include "QVI_listbase.h"

#include "brush_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

/* One vertex a tool visits: a mesh vertex (16-bit normal) or a grid element (float normal).
 * order is its place in the node's undo record. */
struct SculptVert {
  // co points into the mesh or grid itself, so writing through it moves the real vertex. Exactly
  // one of no_short and no_float is set.
  float *co;
  short *no_short;
  float *no_float;
  MVert *mvert;
  // -1 for a grid element, which has no entry in arrays indexed by mesh vertex.
  int mesh_index;
  int order;
  SculptNodeCells *cells; /* of the node's record, when it has them */
};

// Touching counts as reaching here. This test may let in a cell with no vertex inside, but it must
// not reject one that has some, since rejected cells are not looked at again.
bool box_in_sphere(const PBVHBox &box, const float center[3], float radius_squared)
{
  float d2 = 0.0f;
  for (int c = 0; c < 3; c++) {
    const float nearest = std::clamp(center[c], box.min[c], box.max[c]);
    d2 += (center[c] - nearest) * (center[c] - nearest);
  }
  return d2 <= radius_squared;
}

/* Calls fn on each vertex the node owns: its unique mesh vertices, or every grid element. With a
 * record that has cells, only the vertices of cells the pass's sphere reaches: every caller
 * tests the sphere itself, so leaving the others out changes nothing. */
template <typename F>
void node_vertices_each(SculptSession *ss, PBVHTreeNode *node, const SculptUndoNode *rec, F &&fn)
{
  // With cells, cell c lists its vertices in order[start[c]] up to, but not including,
  // order[start[c + 1]]. The values there are places in the undo record, which also index
  // vert_indices.
  if (rec && rec->cells && ss->stroke_cache) {
    int *vert_indices = nullptr;
    MVert *verts = nullptr;
    QVI_pbvh_node_vertex_arrays(ss->pbvh, node, &vert_indices, &verts);
    const SculptStrokeCache *cache = ss->stroke_cache;
    const float r2 = cache->radius * cache->radius;
    SculptNodeCells *cells = rec->cells;
    for (int cell = 0; cell < cells->count; cell++) {
      if (!box_in_sphere(cells->box[cell], cache->pass_location, r2)) {
        continue;
      }
      for (int k = cells->start[cell]; k < cells->start[cell + 1]; k++) {
        const int i = cells->order[k];
        MVert &v = verts[vert_indices[i]];
        fn(SculptVert{v.co, v.no, nullptr, &v, vert_indices[i], i, cells});
      }
    }
    return;
  }
  int *grid_indices = nullptr;
  int grid_count = 0, grid_size = 0;
  DMGridPoint **grids = nullptr;
  QVI_pbvh_node_grid_info(ss->pbvh, node, &grid_indices, &grid_count, nullptr, &grid_size, &grids,
                          nullptr);
  if (grid_indices && grids) {
    int k = 0;
    for (int g = 0; g < grid_count; g++) {
      DMGridPoint *grid = grids[grid_indices[g]];
      // k advances for the elements of a missing grid too. It is the place in the undo record, so
      // skipping them would pair later grids with the wrong saved positions.
      for (int i = 0; i < grid_size * grid_size; i++, k++) {
        if (grid) {
          fn(SculptVert{grid[i].co, nullptr, grid[i].no, nullptr, -1, k, nullptr});
        }
      }
    }
    return;
  }
  int *vert_indices = nullptr;
  MVert *verts = nullptr;
  int unique = 0;
  QVI_pbvh_node_vertex_arrays(ss->pbvh, node, &vert_indices, &verts);
  QVI_pbvh_node_vertex_counts(ss->pbvh, node, &unique, nullptr);
  // Indices from unique onward are vertices owned by other leaves. Visiting them here as well
  // would move a shared vertex more than once per dab.
  for (int i = 0; i < unique; i++) {
    MVert &v = verts[vert_indices[i]];
    fn(SculptVert{v.co, v.no, nullptr, &v, vert_indices[i], i, nullptr});
  }
}

float len_squared_to(const float a[3], const float b[3])
{
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

/* Inside when strictly nearer than the radius; r_dist receives the distance. */
bool sphere_test(const SculptStrokeCache *cache, const float co[3], float *r_dist)
{
  const float d2 = len_squared_to(co, cache->pass_location);
  // Written as a negated comparison so that a NaN distance counts as outside. With a radius of 0
  // nothing is inside.
  if (!(d2 < cache->radius * cache->radius)) {
    return false;
  }
  *r_dist = std::sqrt(d2);
  return true;
}

// Returns either kind of normal as floats; a short component of 32767 becomes 1.0.
void vert_normal(const SculptVert &v, float r_no[3])
{
  for (int c = 0; c < 3; c++) {
    r_no[c] = v.no_float ? v.no_float[c] : float(v.no_short[c]) * (1.0f / 32767.0f);
  }
}

/* Set when a vertex of the node being worked on moved: only such nodes are tagged, so the
 * bounds of nodes the brush's box merely touched are not recomputed. The box of the moved mesh
 * vertices grows the node's box instead of a rescan of all its vertices after every dab; grids
 * are rescanned, since stitching moves grid borders the tools did not mark. */
bool node_moved = false;
// These variables describe one node at a time. A tool calls node_begin, moves vertices and calls
// node_end before it starts the next node.
bool node_rescan = false;
PBVHBox node_moved_box;

void node_begin()
{
  node_moved = false;
  node_rescan = false;
  // The box starts inverted, so the first moved vertex sets both ends of every axis.
  node_moved_box = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
}

// Tags the node according to what was recorded since node_begin. A node in which nothing moved is
// left untouched.
void node_end(PBVHTreeNode *node)
{
  if (!node_moved) {
    return;
  }
  if (node_rescan) {
    QVI_pbvh_node_tag_all(node);
    return;
  }
  // The mesh case sets its flags one by one and grows the box directly, avoiding the full tagging
  // used for grids.
  node->flag |= PBVH_UPDATE_NORMALS | PBVH_UPDATE_ORIGINAL_BB | PBVH_UPDATE_DRAW_BUFFERS |
                PBVH_UPDATE_REDRAW;
  QVI_pbvh_node_grow_box(node, node_moved_box.min, node_moved_box.max);
}

// Records that v has moved. Call it after the new position is written, because it reads v.co to
// grow the boxes.
void vert_mark(SculptSession *ss, const SculptVert &v)
{
  node_moved = true;
  for (int c = 0; c < 3; c++) {
    node_moved_box.min[c] = std::min(node_moved_box.min[c], v.co[c]);
    node_moved_box.max[c] = std::max(node_moved_box.max[c], v.co[c]);
  }
  if (!v.mvert) {
    node_rescan = true;
  }
  // The cell's box must follow its vertices. If it did not, the next dab's box test could skip the
  // cell although a moved vertex now lies inside the brush.
  if (v.cells) {
    PBVHBox &b = v.cells->box[v.cells->cell_of[v.order]];
    for (int c = 0; c < 3; c++) {
      b.min[c] = std::min(b.min[c], v.co[c]);
      b.max[c] = std::max(b.max[c], v.co[c]);
    }
  }
  if (!v.mvert) {
    return;
  }
  // sharers_follow_moved_vertices reads this flag after the tool has run, to find the other leaves
  // that use the vertex.
  v.mvert->flag |= ME_VERT_PBVH_UPDATE;
  Brush *brush = ss->stroke_cache->brush;
  // Bit 1 marks the vertex for the subdivision at the end of the stroke, which looks for edges
  // that end at a marked vertex.
  if (brush && (brush->flag & BRUSH_SUBDIV)) {
    v.mvert->flag |= 1;
  }
}

/* co + d * f, clipped and written. */
void vert_move(SculptSession *ss, Sculpt *sd, const SculptVert &v, const float d[3], float f)
{
  // The target is computed into a copy because sculpt_clip_position still needs the old
  // coordinates in v.co while it writes the new ones.
  const float moved[3] = {v.co[0] + d[0] * f, v.co[1] + d[1] * f, v.co[2] + d[2] * f};
  sculpt_clip_position(moved, ss, sd, v.co);
  vert_mark(ss, v);
}

/* The saved stroke-start position of v, or its own when the node has no record. */
const float *vert_saved_co(const SculptUndoNode *rec, const SculptVert &v)
{
  return rec ? rec->co[v.order] : v.co;
}

/* The unit normal along a sum of vertex normals; zero when the sum is (nearly) zero. */
void normal_from_sum(const float sum[3], float r_normal[3])
{
  const float len2 = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
  // A sum this small has no usable direction. The zero normal makes the draw offset zero, so the
  // tool then leaves the shape as it is. The negated test also catches NaN.
  if (!(len2 > 1.0e-35f)) {
    r_normal[0] = r_normal[1] = r_normal[2] = 0.0f;
    return;
  }
  const float inv = 1.0f / std::sqrt(len2);
  for (int c = 0; c < 3; c++) {
    r_normal[c] = sum[c] * inv;
  }
}

/* Whether the brush texture scales the falloff (otherwise the factor is exactly 1). */
bool texture_applies(const SculptSession *ss, const Brush *brush)
{
  const MTex *mtex = &brush->mtex;
  // These conditions must agree with the branches of sculpt_texture_falloff. The draw loop uses
  // this answer to skip that function and call the plain falloff directly.
  if (mtex->brush_map_mode == MTEX_MAP_MODE_3D) {
    return mtex->tex && QKE_texture_hooks.texture_slot_sample;
  }
  return ss->tex_cache && ss->stroke_cache->gl_mats;
}

/* A vertex inside the brush as the draw tool's gathering found it. An entry without a vertex
 * starts the vertices of nodes[cell]. */
struct DabVert {
  // Null in the entry that opens a node's run of vertices.
  MVert *mvert;
  float dist;
  // Has two meanings: in an opening entry it is an index into nodes, in a vertex entry the index
  // of the vertex's cell.
  int cell;
};

/* Room for more entries after the first used, kept in the stroke cache between passes. */
DabVert *dab_verts_reserve(SculptStrokeCache *cache, int used, int more)
{
  // The block may move when it grows, so pointers from an earlier call must not be kept. Capacity
  // at least doubles: needing 10 entries at first gives 4096, and needing 5000 after that gives
  // 8192.
  const int need = used + more;
  if (need > cache->dab_scratch_capacity) {
    const int capacity = std::max({need, cache->dab_scratch_capacity * 2, 4096});
    const size_t bytes = sizeof(DabVert) * size_t(capacity);
    void *grown = cache->dab_scratch ? MEM_reallocate_block(cache->dab_scratch, bytes) :
                                       MEM_alloc_block(bytes, "sculpt dab vertices");
    if (!grown) {
      return nullptr;
    }
    cache->dab_scratch = grown;
    cache->dab_scratch_capacity = capacity;
  }
  return static_cast<DabVert *>(cache->dab_scratch);
}

/* Projects an object-space point with OpenGL-ordered matrices to window pixels. */
void gl_project(const ViewGLMatrices *m, const float co[3], float r_win[2])
{
  double eye[4], clip[4];
  const double in[4] = {co[0], co[1], co[2], 1.0};
  for (int r = 0; r < 4; r++) {
    // Both matrices are stored by column: the element in row r and column c is at c * 4 + r, so
    // the x translation is element 12.
    eye[r] = 0.0;
    for (int c = 0; c < 4; c++) {
      eye[r] += m->modelview[c * 4 + r] * in[c];
    }
  }
  for (int r = 0; r < 4; r++) {
    clip[r] = 0.0;
    for (int c = 0; c < 4; c++) {
      clip[r] += m->projection[c * 4 + r] * eye[c];
    }
  }
  // A clip w of zero is replaced by 1 to avoid the division by zero.
  const double w = clip[3] != 0.0 ? clip[3] : 1.0;
  // Maps -1..1 to the viewport: with an origin of 100 and a width of 800, a projected x of 0 lands
  // on pixel 500.
  r_win[0] = float(m->viewport[0] + m->viewport[2] * (clip[0] / w + 1.0) * 0.5);
  r_win[1] = float(m->viewport[1] + m->viewport[3] * (clip[1] / w + 1.0) * 0.5);
}

} // namespace

// Signed strength of a whole dab, before falloff. Alpha is squared, so 0.5 gives 0.25. The inward
// direction and a flipped stroke each negate it, and together they cancel out.
float sculpt_brush_strength(Sculpt * /*sd*/, SculptStrokeCache *cache)
{
  Brush *brush = cache->brush;
  const float alpha = brush->alpha * brush->alpha;
  const float dir = (brush->flag & BRUSH_DIR_IN) ? -1.0f : 1.0f;
  const float flip = cache->flip != 0.0f ? -1.0f : 1.0f;
  const float pressure = (brush->flag & BRUSH_ALPHA_PRESSURE) ? cache->pressure : 1.0f;
  switch (brush->sculpt_tool) {
  case SCULPT_TOOL_DRAW:
  case SCULPT_TOOL_INFLATE:
  case SCULPT_TOOL_LAYER:
  case SCULPT_TOOL_FLATTEN:
  case SCULPT_TOOL_CLAY:
    return alpha * dir * pressure * flip;
  case SCULPT_TOOL_SMOOTH:
    // Smoothing has no direction, so direction and flip are ignored. The result may be as high as
    // 4 at full alpha; the smooth tool clamps it to 0..1 after multiplying by the falloff.
    return alpha * 4.0f * pressure;
  case SCULPT_TOOL_PINCH:
    return alpha * 0.5f * dir * pressure * flip;
  case SCULPT_TOOL_GRAB:
    // Grab follows the pointer in full at the brush's center; only falloff and texture reduce the
    // motion.
    return 1.0f;
  default:
    return 0.0f;
  }
}

// Bilinear sample of the cached brush texture at texel position (u, v), returned as 0..1. With no
// cache it returns 1, which leaves the falloff unchanged.
float sculpt_texcache_sample(SculptSession *ss, float u, float v)
{
  const int n = ss->tex_cache_size;
  if (!ss->tex_cache || n <= 0) {
    return 1.0f;
  }
  /* A brush of no pixels gives a position that is not a number: it reads the first texel. */
  u = u >= 0.0f ? (u >= float(n) ? float(n - 1) : u) : 0.0f;
  v = v >= 0.0f ? (v >= float(n) ? float(n - 1) : v) : 0.0f;
  const int x = int(std::floor(u)), y = int(std::floor(v));
  // The right and upper neighbours stop at the last texel. With n = 4 and u = 3.7, both x and x2
  // are 3, so nothing past the row is read.
  const int x2 = std::min(x + 1, n - 1), y2 = std::min(y + 1, n - 1);
  const float fu = u - float(x), fv = v - float(y);
  // Texels are stored row by row, and the first byte of each serves as the intensity.
  auto texel = [&](int i, int j) {
    return float(reinterpret_cast<const unsigned char *>(&ss->tex_cache[i + j * n])[0]);
  };
  return ((texel(x, y) * (1.0f - fu) + texel(x2, y) * fu) * (1.0f - fv) +
          (texel(x, y2) * (1.0f - fu) + texel(x2, y2) * fu) * fv) /
         255.0f;
}

// Weight of a vertex: the texture's intensity times the brush curve at distance. The caller has
// already found the vertex inside the brush, and multiplies by the dab strength itself.
float sculpt_texture_falloff(const float co[3], SculptSession *ss, Brush *brush, float distance)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  const MTex *mtex = &brush->mtex;
  float t = 1.0f;
  if (mtex->brush_map_mode == MTEX_MAP_MODE_3D) {
    if (mtex->tex && QKE_texture_hooks.texture_slot_sample) {
      float intensity = 1.0f, r, g, b, a;
      QKE_texture_hooks.texture_slot_sample(const_cast<MTex *>(mtex), co, &intensity, &r, &g, &b,
                                            &a);
      t = intensity;
    }
  } else if (ss->tex_cache && cache->gl_mats) {
    float q[3] = {co[0], co[1], co[2]};
    // The point is mirrored back to the side of the original dab before it is projected. A
    // mirrored pass therefore reads the same texels as the unmirrored one, and the pattern comes
    // out symmetric.
    for (int c = 0; c < 3; c++) {
      if (cache->pass_mirror & (1 << c)) {
        q[c] = -q[c];
      }
    }
    float s[2];
    gl_project(cache->gl_mats, q, s);
    const float rot = mtex->rot + cache->tex_rotation;
    const unsigned side = unsigned(ss->tex_cache_size);
    if (mtex->brush_map_mode == MTEX_MAP_MODE_TILED) {
      /* Slot sizes below one texel count as one. */
      const int w = std::max(1, int(mtex->size[0]));
      const int h = std::max(1, int(mtex->size[1]));
      int px, py;
      // Near zero rotation the window position is used directly. Otherwise it is turned around the
      // window origin through its polar form.
      if (std::fabs(rot) < 0.001f) {
        px = int(s[0]);
        py = int(s[1]);
      } else {
        const float angle = std::atan2(s[1], s[0]) - rot;
        const float r = std::sqrt(s[0] * s[0] + s[1] * s[1]);
        px = int(r * std::cos(angle) + 2000.0f);
        py = int(r * std::sin(angle) + 2000.0f);
      }
      // The remainder is taken by the size less one, so a size of 1 must be left out: it would
      // divide by zero.
      if (w != 1) {
        px %= w - 1;
      }
      if (h != 1) {
        py %= h - 1;
      }
      t = sculpt_texcache_sample(ss, float(side * unsigned(px) / unsigned(w)),
                                 float(side * unsigned(py) / unsigned(h)));
    } else {
      // The brush's diameter spans the texture once. With a radius of 50 pixels, no rotation and a
      // point 25 pixels right of the anchor, fx is 0.25 and the sample lies at 0.75 of the
      // texture's width.
      const float b = 2.0f * float(cache->radius_px);
      const float fx = (s[0] - cache->texture_anchor[0]) / b;
      const float fy = (s[1] - cache->texture_anchor[1]) / b;
      const float angle = std::atan2(fy, fx) - rot;
      const float r = std::sqrt(fx * fx + fy * fy);
      t = sculpt_texcache_sample(ss, (r * std::cos(angle) + 0.5f) * float(side),
                                 (r * std::sin(angle) + 0.5f) * float(side));
    }
  }
  return t * QKE_brush_falloff(brush, distance, cache->radius);
}

// Writes new_co to co, subject to axis locks and mirror clipping. co is also an input: it must
// still hold the old position, so new_co has to be a separate array.
void sculpt_clip_position(const float new_co[3], SculptSession *ss, Sculpt *sd, float co[3])
{
  const SculptStrokeCache *cache = ss->stroke_cache;
  const int flags = sd ? sd->flags : 0;
  if (!(cache->flag & 7) && !(flags & (SCULPT_LOCK_X | SCULPT_LOCK_Y | SCULPT_LOCK_Z))) {
    std::memcpy(co, new_co, sizeof(float[3]));
    return;
  }
  for (int i = 0; i < 3; i++) {
    // A lock is tested before clipping, so a locked axis keeps its old value even within the clip
    // tolerance. The shift relies on the three lock flags being consecutive bits.
    if (flags & (SCULPT_LOCK_X << i)) {
      continue;
    }
    // The old coordinate decides: a vertex already within the tolerance of the mirror plane is set
    // onto it and stays there, whatever the tool wanted. This keeps the two halves joined.
    if ((cache->flag & (1 << i)) && std::fabs(co[i]) <= cache->clip_tolerance[i]) {
      co[i] = 0.0f;
    } else {
      co[i] = new_co[i];
    }
  }
}

// Sums the normals of the vertices inside the brush and normalizes the sum. Tools call it before
// moving anything, so one direction holds for the whole pass. With no vertex inside, the result is
// zero.
void sculpt_area_normal(SculptSession *ss, float r_normal[3], PBVHTreeNode **nodes, int count)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  float sum[3] = {0.0f, 0.0f, 0.0f};
  for (int n = 0; n < count; n++) {
    // Pushing the record here gives the normal something saved to read and meets the rule that a
    // node is saved before it is moved.
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[n], ss);
    const bool saved = cache->from_saved && rec && rec->no;
    if (saved) {
      /* The saved arrays hold the node's own vertices first, in visiting order: read them in
       * place instead of going through the mesh. */
      auto add = [&](int i) {
        float d;
        if (sphere_test(cache, rec->co[i], &d)) {
          for (int c = 0; c < 3; c++) {
            sum[c] += float(rec->no[i][c]) * (1.0f / 32767.0f);
          }
        }
      };
      if (const SculptNodeCells *cells = rec->cells) {
        const float r2 = cache->radius * cache->radius;
        for (int cell = 0; cell < cells->count; cell++) {
          if (box_in_sphere(cells->box[cell], cache->pass_location, r2)) {
            for (int k = cells->start[cell]; k < cells->start[cell + 1]; k++) {
              add(cells->order[k]);
            }
          }
        }
      } else {
        // Only the first unique_count entries belong to the node. Counting shared vertices again
        // would give them extra weight in the sum.
        for (int i = 0; i < rec->unique_count; i++) {
          add(i);
        }
      }
      // The node's sum is complete; falling through would add its current normals as well.
      continue;
    }
    node_vertices_each(ss, nodes[n], rec, [&](const SculptVert &v) {
      float d;
      if (!sphere_test(cache, v.co, &d)) {
        return;
      }
      float no[3];
      vert_normal(v, no);
      for (int c = 0; c < 3; c++) {
        sum[c] += no[c];
      }
    });
  }
  normal_from_sum(sum, r_normal);
}

// Mean of the vertex and its edge neighbours, found through the faces that use it. Neighbours are
// counted once per face. The vertex's own position is returned if there is no face map, or if it
// has no face or only one.
void sculpt_vertex_neighbor_mean(SculptSession *ss, float r_mean[3], int vertex)
{
  const MVert *mvert = ss->mvert;
  const ListBase *map = ss->face_map;
  std::memcpy(r_mean, mvert[vertex].co, sizeof(float[3]));
  if (!map) {
    return;
  }
  const int users = QVI_list_count(&map[vertex]);
  // A vertex with a single face is a loose corner. It stays in place, since averaging would pull
  // it inward and round the corner off.
  if (users == 1) {
    return;
  }
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int added = 0;
  for (const auto *node = static_cast<const IndexNode *>(map[vertex].first); node;
       node = node->next) {
    const MFace &f = ss->mface[node->index];
    const int corners[4] = {f.v1, f.v2, f.v3, f.v4};
    // A fourth index of 0 marks a triangle.
    const int n = f.v4 ? 4 : 3;
    int skip = -1;
    if (n == 4) {
      for (int j = 0; j < 4; j++) {
        if (corners[j] == vertex) {
          // In a quad the corner two places on is the diagonal one, which shares no edge with the
          // vertex: for a vertex at corner 3, corner 1 is skipped.
          skip = (j + 2) % 4;
        }
      }
    }
    for (int j = 0; j < n; j++) {
      if (j == skip) {
        continue;
      }
      /* A border vertex averages only along the border. */
      if (users == 2 && QVI_list_count(&map[corners[j]]) > 2) {
        continue;
      }
      // The vertex itself is one of the corners, once per face. On a straight border between two
      // quads the mean is thus two parts itself and one part each border neighbour, while the
      // inner neighbour with four faces is left out.
      for (int c = 0; c < 3; c++) {
        sum[c] += mvert[corners[j]].co[c];
      }
      added++;
    }
  }
  if (added == 0) {
    return;
  }
  for (int c = 0; c < 3; c++) {
    r_mean[c] = sum[c] / float(added);
  }
}

// Projects co along normal onto the plane through center. The line starts at co less the normal,
// so a point already on the plane gets t = 1 and stays where it is.
void sculpt_plane_project(const float normal[3], float r_intersect[3], const float co[3],
                          const float center[3])
{
  const float a[3] = {co[0] - normal[0], co[1] - normal[1], co[2] - normal[2]};
  const float pa[3] = {co[0] - a[0], co[1] - a[1], co[2] - a[2]};
  const float ca[3] = {center[0] - a[0], center[1] - a[1], center[2] - a[2]};
  const float den = normal[0] * pa[0] + normal[1] * pa[1] + normal[2] * pa[2];
  const float num = normal[0] * ca[0] + normal[1] * ca[1] + normal[2] * ca[2];
  // With a zero normal den is 0 and t becomes 0. The result is then co itself, so flattening moves
  // nothing.
  const float t = den != 0.0f ? num / den : 0.0f;
  for (int c = 0; c < 3; c++) {
    r_intersect[c] = a[c] + pa[c] * t;
  }
}

// Picks a plane center from vertices near the brush's rim: up to ten of the more distant ones
// inside the sphere are averaged. With no vertex inside, the result is the origin.
void sculpt_flatten_center(SculptSession *ss, PBVHTreeNode **nodes, int count, float r_co[3])
{
  constexpr int slots = 10;
  float slot_co[slots][3] = {};
  float slot_dist[slots];
  // -1 marks an empty slot. It lies below any real distance, so even a vertex at distance 0 can
  // fill it.
  std::fill(slot_dist, slot_dist + slots, -1.0f);
  SculptStrokeCache *cache = ss->stroke_cache;
  for (int n = 0; n < count; n++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[n], ss);
    node_vertices_each(ss, nodes[n], rec, [&](const SculptVert &v) {
      float d;
      if (!sphere_test(cache, v.co, &d)) {
        return;
      }
      for (int s = 0; s < slots; s++) {
        // A vertex overwrites the first slot with a smaller distance, and the old entry is not
        // moved down. Distances 1, 3, 2 in that order end as 3 and 2: the 3 replaces the 1, then
        // the 2 takes the empty second slot.
        if (slot_dist[s] < d) {
          std::memcpy(slot_co[s], v.co, sizeof(float[3]));
          slot_dist[s] = d;
          break;
        }
      }
    });
  }
  /* The mean of the filled slots: a sparse brush is not pulled toward the origin. */
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int filled = 0;
  for (int s = 0; s < slots; s++) {
    if (slot_dist[s] >= 0.0f) {
      for (int c = 0; c < 3; c++) {
        sum[c] += slot_co[s][c];
      }
      filled++;
    }
  }
  for (int c = 0; c < 3; c++) {
    r_co[c] = filled ? sum[c] / float(filled) : 0.0f;
  }
}

/* ---- The tools ---- */

/* The draw tool on mesh nodes with cells: one pass finds the vertices inside the brush and sums
 * the area normal in the order sculpt_area_normal does (of the saved shape when the stroke reads
 * it), a second moves them. */
static bool draw_tool_gathered(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  // Every return of false comes before any vertex has moved. Only undo records may have been
  // pushed by then, so draw_tool can start over with the general path.
  SculptStrokeCache *cache = ss->stroke_cache;
  if (ss->multires) {
    return false;
  }
  const float r2 = cache->radius * cache->radius;
  const float *center = cache->pass_location;
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int used = 0;
  for (int n = 0; n < count; n++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[n], ss);
    // A node that owns vertices but has no cells cannot be handled here. One that owns none is
    // accepted and adds just its opening entry.
    if (!rec || (!rec->cells && rec->unique_count > 0)) {
      return false;
    }
    // Room for the opening entry and each owned vertex once, the most one node can add. The
    // pointer is fetched anew for each node because the block may have moved.
    DabVert *list = dab_verts_reserve(cache, used, rec->unique_count + 1);
    if (!list) {
      return false;
    }
    list[used++] = {nullptr, 0.0f, n};
    const SculptNodeCells *cells = rec->cells;
    if (!cells) {
      continue;
    }
    int *vert_indices = nullptr;
    MVert *verts = nullptr;
    QVI_pbvh_node_vertex_arrays(ss->pbvh, nodes[n], &vert_indices, &verts);
    const bool saved = cache->from_saved && rec->no;
    /* A cell's box holds its saved positions too, so both tests see the same cells. */
    for (int cell = 0; cell < cells->count; cell++) {
      const PBVHBox &box = cells->box[cell];
      if (!box_in_sphere(box, center, r2)) {
        continue;
      }
      /* Rounding is monotonic: when the box's farthest corner tests inside, so does every
       * position in it, computed the same way. */
      float far[3];
      for (int c = 0; c < 3; c++) {
        far[c] = std::fabs(box.min[c] - center[c]) > std::fabs(box.max[c] - center[c]) ?
                     box.min[c] :
                     box.max[c];
      }
      // The whole cell is inside, so the vertices need no tests of their own, and their saved and
      // current positions qualify together.
      if (len_squared_to(far, center) < r2) {
        for (int k = cells->start[cell]; k < cells->start[cell + 1]; k++) {
          const int i = cells->order[k];
          MVert &v = verts[vert_indices[i]];
          const short *no = saved ? rec->no[i] : v.no;
          for (int c = 0; c < 3; c++) {
            sum[c] += float(no[c]) * (1.0f / 32767.0f);
          }
          list[used++] = {&v, std::sqrt(len_squared_to(v.co, center)), cell};
        }
        continue;
      }
      for (int k = cells->start[cell]; k < cells->start[cell + 1]; k++) {
        const int i = cells->order[k];
        MVert &v = verts[vert_indices[i]];
        const float d2 = len_squared_to(v.co, center);
        const bool inside = d2 < r2;
        const short *no = saved ? rec->no[i] : v.no;
        // Two separate questions: the saved position decides whether the normal counts, the
        // current one whether the vertex is moved. A vertex may pass only one of them.
        if (saved ? len_squared_to(rec->co[i], center) < r2 : inside) {
          for (int c = 0; c < 3; c++) {
            sum[c] += float(no[c]) * (1.0f / 32767.0f);
          }
        }
        if (inside) {
          // The distance stays valid until the second pass, since no vertex moves while the list
          // is being built.
          list[used++] = {&v, std::sqrt(d2), cell};
        }
      }
    }
  }
  float n[3];
  normal_from_sum(sum, n);
  float offset[3];
  for (int c = 0; c < 3; c++) {
    // At full falloff a vertex moves by the radius times the strength: radius 2 and strength 0.25
    // give 0.5 along the normal, before the axis scales.
    offset[c] = n[c] * cache->radius * cache->scale[c] * cache->dab_strength;
  }

  Brush *brush = cache->brush;
  const bool textured = texture_applies(ss, brush);
  const int locks = sd ? sd->flags & (SCULPT_LOCK_X | SCULPT_LOCK_Y | SCULPT_LOCK_Z) : 0;
  const bool clipped = (cache->flag & 7) || locks;
  // The same flag bits vert_mark would set, worked out once for the whole pass.
  const char mark = char(ME_VERT_PBVH_UPDATE | ((brush->flag & BRUSH_SUBDIV) ? 1 : 0));
  const DabVert *list = static_cast<const DabVert *>(cache->dab_scratch);
  PBVHTreeNode *node = nullptr;
  SculptNodeCells *cells = nullptr;
  PBVHBox moved = {};
  // Runs one step past the last entry so that the final node is closed too. At that step list[k]
  // must not be read, so k == used is tested first.
  for (int k = 0; k <= used; k++) {
    if (k == used || !list[k].mvert) {
      if (node) {
        // The box was gathered in a local copy. It has to be stored back before node_end, which
        // reads the shared one.
        node_moved_box = moved;
        node_end(node);
      }
      if (k == used) {
        break;
      }
      node = nodes[list[k].cell];
      cells = sculpt_undo_node_get(node)->cells;
      node_begin();
      // Takes over the inverted empty box that node_begin has just set.
      moved = node_moved_box;
      continue;
    }
    MVert &v = *list[k].mvert;
    const float f = textured ? sculpt_texture_falloff(v.co, ss, brush, list[k].dist) :
                               QKE_brush_falloff(brush, list[k].dist, cache->radius);
    /* Kept in registers and written by component: going through a stack array stalls on the
     * store forwarding. */
    float x = v.co[0] + offset[0] * f;
    float y = v.co[1] + offset[1] * f;
    float z = v.co[2] + offset[2] * f;
    if (clipped) {
      const float to[3] = {x, y, z};
      sculpt_clip_position(to, ss, sd, v.co);
      // Clipping may have changed or kept some axes. The boxes must grow by the position actually
      // written, so it is read back.
      x = v.co[0];
      y = v.co[1];
      z = v.co[2];
    } else {
      v.co[0] = x;
      v.co[1] = y;
      v.co[2] = z;
    }
    // Does the work of vert_mark inline: the cell's box and the node's moved box both grow over
    // the new position.
    PBVHBox &b = cells->box[list[k].cell];
    const float p[3] = {x, y, z};
    for (int c = 0; c < 3; c++) {
      moved.min[c] = std::min(moved.min[c], p[c]);
      moved.max[c] = std::max(moved.max[c], p[c]);
      b.min[c] = std::min(b.min[c], p[c]);
      b.max[c] = std::max(b.max[c], p[c]);
    }
    v.flag |= mark;
    node_moved = true;
  }
  return true;
}

// Pushes vertices along the common area normal. The general path below serves multires grids and
// nodes without cells.
static void draw_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  if (draw_tool_gathered(ss, sd, nodes, count)) {
    return;
  }
  SculptStrokeCache *cache = ss->stroke_cache;
  float n[3];
  // The normal is settled before the loop, so nodes moved early do not tilt the direction used for
  // later ones.
  sculpt_area_normal(ss, n, nodes, count);
  float offset[3];
  for (int c = 0; c < 3; c++) {
    offset[c] = n[c] * cache->radius * cache->scale[c] * cache->dab_strength;
  }
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
    node_begin();
    node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
      float d;
      if (sphere_test(cache, v.co, &d)) {
        vert_move(ss, sd, v, offset, sculpt_texture_falloff(v.co, ss, cache->brush, d));
      }
    });
    node_end(nodes[i]);
  }
}

// Smooths each grid on its own, moving points toward the mean of the surrounding quads. Points on
// seams between grids end up different on each side until smooth_tool stitches them.
static void smooth_grids(SculptSession *ss, Sculpt *sd, PBVHTreeNode *node)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  int *grid_indices = nullptr;
  int grid_count = 0, g = 0;
  DMGridPoint **grids = nullptr;
  DMGridNeighbours *adjacency = nullptr;
  QVI_pbvh_node_grid_info(ss->pbvh, node, &grid_indices, &grid_count, nullptr, &g, &grids,
                          &adjacency);
  // A grid with fewer than two points on a side has no quad to average.
  if (!grid_indices || !grids || g < 2) {
    return;
  }
  // One buffer of g by g points is reused for all grids, so it is cleared for each. The averages
  // are complete before any point of the grid moves.
  auto *tmp = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(g) * size_t(g), "tmpgrid"));
  for (int gi = 0; gi < grid_count; gi++) {
    const int index = grid_indices[gi];
    DMGridPoint *grid = grids[index];
    if (!grid) {
      continue;
    }
    std::memset(tmp, 0, sizeof(float[3]) * size_t(g) * size_t(g));
    for (int y = 0; y < g - 1; y++) {
      for (int x = 0; x < g - 1; x++) {
        const int q[4] = {y * g + x, y * g + x + 1, (y + 1) * g + x + 1, (y + 1) * g + x};
        float centroid[3] = {0.0f, 0.0f, 0.0f};
        for (int k : q) {
          for (int c = 0; c < 3; c++) {
            centroid[c] += grid[k].co[c] * 0.25f;
          }
        }
        // Each quad gives a quarter of its centroid to its four corners. An inner point lies in
        // four quads, so its shares add up to a full mean.
        for (int k : q) {
          for (int c = 0; c < 3; c++) {
            tmp[k][c] += centroid[c] * 0.25f;
          }
        }
      }
    }
    const DMGridNeighbours *adj = adjacency ? &adjacency[index] : nullptr;
    for (int y = 0; y < g; y++) {
      for (int x = 0; x < g; x++) {
        // A side whose neighbour index is -1 has no adjoining grid. Its points are on the mesh's
        // open border and are left in place.
        if (adj && ((x == 0 && adj->index[0] == -1) || (y == g - 1 && adj->index[1] == -1) ||
                    (x == g - 1 && adj->index[2] == -1) || (y == 0 && adj->index[3] == -1))) {
          continue;
        }
        DMGridPoint &p = grid[y * g + x];
        float d;
        if (!sphere_test(cache, p.co, &d)) {
          continue;
        }
        float m[3];
        std::memcpy(m, tmp[y * g + x], sizeof(m));
        // Makes up for missing quads. A point on a side received two quarters and is doubled; a
        // corner received one quarter and is multiplied by 4.
        float scale = 1.0f;
        if (x == 0 || x == g - 1) {
          scale *= 2.0f;
        }
        if (y == 0 || y == g - 1) {
          scale *= 2.0f;
        }
        // Clamped so that a point goes at most all the way to the mean. A larger fade would
        // overshoot and roughen the surface.
        const float fade = std::clamp(
            sculpt_texture_falloff(p.co, ss, cache->brush, d) * cache->dab_strength, 0.0f, 1.0f);
        float moved[3];
        for (int c = 0; c < 3; c++) {
          moved[c] = p.co[c] + (m[c] * scale - p.co[c]) * fade;
        }
        sculpt_clip_position(moved, ss, sd, p.co);
        node_moved = true;
        node_rescan = true;
      }
    }
  }
  MEM_free_block(tmp);
}

// Makes two rounds of smoothing per dab. The second reads the result of the first.
static void smooth_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  for (int iteration = 0; iteration < 2; iteration++) {
    for (int i = 0; i < count; i++) {
      SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
      node_begin();
      if (ss->multires) {
        // Mesh vertices are averaged in place, so a vertex sees neighbours already moved in this
        // round; the grid version takes its means from a separate buffer.
        smooth_grids(ss, sd, nodes[i]);
      } else if (ss->face_map) {
        node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
          float d;
          if (!sphere_test(cache, v.co, &d)) {
            return;
          }
          const float fade = std::clamp(
              sculpt_texture_falloff(v.co, ss, cache->brush, d) * cache->dab_strength, 0.0f, 1.0f);
          float m[3];
          sculpt_vertex_neighbor_mean(ss, m, v.mesh_index);
          const float delta[3] = {m[0] - v.co[0], m[1] - v.co[1], m[2] - v.co[2]};
          vert_move(ss, sd, v, delta, fade);
        });
      }
      node_end(nodes[i]);
    }
    // The grids were smoothed separately, so their shared borders are joined after each round,
    // before the next one reads them.
    if (ss->multires) {
      QKE_multires_stitch_grids(ss->object);
    }
  }
}

// Moves vertices toward the pass's center, or away from it when the strength is negative. With
// strength 0.5 and falloff 1, a vertex goes half the way.
static void pinch_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
    node_begin();
    node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
      float d;
      if (!sphere_test(cache, v.co, &d)) {
        return;
      }
      const float fade = sculpt_texture_falloff(v.co, ss, cache->brush, d) * cache->dab_strength;
      const float *c = cache->pass_location;
      const float delta[3] = {c[0] - v.co[0], c[1] - v.co[1], c[2] - v.co[2]};
      vert_move(ss, sd, v, delta, fade);
    });
    node_end(nodes[i]);
  }
}

// Like the draw tool, but each vertex moves along its own normal, so a curved surface swells
// instead of shifting in one direction.
static void inflate_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
    node_begin();
    node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
      float d;
      if (!sphere_test(cache, v.co, &d)) {
        return;
      }
      const float fade = sculpt_texture_falloff(v.co, ss, cache->brush, d) * cache->dab_strength;
      float no[3];
      vert_normal(v, no);
      float delta[3];
      for (int c = 0; c < 3; c++) {
        delta[c] = no[c] * cache->radius * cache->scale[c];
      }
      vert_move(ss, sd, v, delta, fade);
    });
    node_end(nodes[i]);
  }
}

static void grab_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
    node_begin();
    node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
      /* The grabbed region and its weights stay those of the stroke start. */
      const float *saved = vert_saved_co(rec, v);
      float d;
      // Testing the saved position keeps a vertex in the grab after it has been dragged out of the
      // sphere. Its weight is the same in each dab, so the small motions add up evenly.
      if (!sphere_test(cache, saved, &d)) {
        return;
      }
      const float fade = sculpt_texture_falloff(saved, ss, cache->brush, d) * cache->dab_strength;
      vert_move(ss, sd, v, cache->grab_motion_pass, fade);
    });
    node_end(nodes[i]);
  }
}

// Raises a layer of limited height. Each vertex's height is accumulated in the node's record and
// its position is rebuilt from the base every time, so overlapping dabs cannot pile up past the
// limit.
static void layer_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  Brush *brush = cache->brush;
  // With radius 2 the limit is 0.5: a height of 0.4 plus a dab of 0.2 gives 0.6 and is cut to 0.5.
  float lim = cache->radius / 4.0f;
  if (cache->flip != 0.0f) {
    lim = -lim;
  }
  float n[3];
  sculpt_area_normal(ss, n, nodes, count);
  float offset[3];
  for (int c = 0; c < 3; c++) {
    offset[c] = n[c] * cache->scale[c];
  }
  // The persistent base is indexed by mesh vertex, so it is used only while its count matches the
  // mesh. Otherwise the record's stroke-start positions are the base.
  const bool persistent = (brush->flag & BRUSH_PERSISTENT) && ss->layer_base &&
                          ss->layer_base_count == ss->totvert && !ss->multires;
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
    // Allocated on the stroke's first layer dab at this node and kept in the record, so heights
    // carry over from dab to dab. A node owning no vertex still gets one element.
    if (rec && !rec->layer_disp) {
      rec->layer_disp = static_cast<float *>(MEM_alloc_block_zeroed(
          sizeof(float) * size_t(rec->unique_count > 0 ? rec->unique_count : 1), "layer disp"));
    }
    node_begin();
    node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
      float d;
      // Without a record there is neither a base position nor a stored height, so the vertex is
      // left alone.
      if (!rec || !sphere_test(cache, v.co, &d)) {
        return;
      }
      float &disp = rec->layer_disp[v.order];
      disp += sculpt_texture_falloff(v.co, ss, brush, d) * cache->dab_strength;
      if ((lim < 0.0f && disp < lim) || (lim > 0.0f && disp > lim)) {
        disp = lim;
      }
      const float *base =
          persistent && v.mesh_index >= 0 ? ss->layer_base[v.mesh_index] : rec->co[v.order];
      float moved[3];
      for (int c = 0; c < 3; c++) {
        moved[c] = base[c] + offset[c] * disp;
      }
      // Clipped directly instead of through vert_move, because the target is an absolute position
      // and not a step from the current one. vert_mark then has to be called here.
      sculpt_clip_position(moved, ss, sd, v.co);
      vert_mark(ss, v);
    });
    node_end(nodes[i]);
  }
}

// Flatten moves vertices toward the plane through the sampled center. Clay also lifts that plane
// along the normal and works only on vertices on one side of it.
static void flatten_clay_tool(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count,
                              bool clay)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  float n[3], center[3];
  // Normal and center are both taken before any vertex moves, so all nodes are fitted to the same
  // plane.
  sculpt_area_normal(ss, n, nodes, count);
  sculpt_flatten_center(ss, nodes, count, center);
  float s = 0.0f, raised[3] = {0.0f, 0.0f, 0.0f};
  bool flip = false;
  if (clay) {
    s = sculpt_brush_strength(sd, cache);
    for (int c = 0; c < 3; c++) {
      raised[c] = center[c] + n[c] * s * cache->scale[c];
    }
    flip = s < 0.0f;
  }
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_push(nodes[i], ss);
    node_begin();
    node_vertices_each(ss, nodes[i], rec, [&](const SculptVert &v) {
      float d;
      if (!sphere_test(cache, v.co, &d)) {
        return;
      }
      if (clay) {
        float e = 0.0f;
        for (int c = 0; c < 3; c++) {
          // Signed height above the raised plane. Clay fills up to it and skips vertices already
          // above; with negative strength the sign is reversed, and vertices below are skipped.
          e += (v.co[c] - raised[c]) * n[c];
        }
        if (flip) {
          e = -e;
        }
        if (e > 0.0f) {
          return;
        }
      }
      const float fade = sculpt_texture_falloff(v.co, ss, cache->brush, d) * cache->dab_strength;
      float projected[3];
      sculpt_plane_project(n, projected, v.co, center);
      float delta[3];
      for (int c = 0; c < 3; c++) {
        delta[c] = projected[c] - v.co[c];
      }
      if (!clay) {
        for (float &x : delta) {
          // The absolute value makes flatten move toward the plane for either sign of the
          // strength.
          x *= std::fabs(fade);
        }
      } else {
        // fade already contains the strength, so dividing by s leaves the bare falloff. With s =
        // 0.25 and a falloff of 0.5, fade is 0.125 and k is 0.5: the vertex goes half way to the
        // plane, plus 0.125 along the scaled normal.
        const float k = s > FLT_EPSILON ? fade / s : fade;
        for (int c = 0; c < 3; c++) {
          delta[c] = delta[c] * k + n[c] * cache->scale[c] * fade;
        }
      }
      // delta is already weighted, hence the factor of 1.
      vert_move(ss, sd, v, delta, 1.0f);
    });
    node_end(nodes[i]);
  }
}

/* A mesh leaf's faces also use vertices owned by leaves built before it, which only their owner's
 * pass moves and marks. Each leaf with such a moved vertex follows it: its box grows over the
 * vertex and its normals, draw buffers and redraw are due, or ray picks and later dabs miss the
 * moved surface there. The nodes are all the pass may have moved, so a leaf that shares a moved
 * vertex is among them: its box held the vertex where the brush reached it. */
static void sharers_follow_moved_vertices(SculptSession *ss, PBVHTreeNode **nodes, int count)
{
  for (int n = 0; n < count; n++) {
    int *vert_indices = nullptr;
    MVert *verts = nullptr;
    int unique = 0, total = 0;
    QVI_pbvh_node_vertex_arrays(ss->pbvh, nodes[n], &vert_indices, &verts);
    QVI_pbvh_node_vertex_counts(ss->pbvh, nodes[n], &unique, &total);
    // Nodes without mesh vertex arrays have no shared mesh vertices to follow.
    if (!vert_indices || !verts) {
      continue;
    }
    node_begin();
    // Entries from unique up to total are the vertices this leaf uses but another leaf owns.
    for (int i = unique; i < total; i++) {
      const MVert &v = verts[vert_indices[i]];
      if (!(v.flag & ME_VERT_PBVH_UPDATE)) {
        continue;
      }
      node_moved = true;
      for (int c = 0; c < 3; c++) {
        node_moved_box.min[c] = std::min(node_moved_box.min[c], v.co[c]);
        node_moved_box.max[c] = std::max(node_moved_box.max[c], v.co[c]);
      }
    }
    node_end(nodes[n]);
  }
}

// Runs the brush's tool on the gathered nodes. The stroke's cache must hold the current pass's
// location, mirror bits and strength.
void sculpt_tool_apply(SculptSession *ss, Sculpt *sd, PBVHTreeNode **nodes, int count)
{
  Brush *brush = ss->stroke_cache->brush;
  switch (brush->sculpt_tool) {
  case SCULPT_TOOL_DRAW:
    draw_tool(ss, sd, nodes, count);
    break;
  case SCULPT_TOOL_SMOOTH:
    smooth_tool(ss, sd, nodes, count);
    break;
  case SCULPT_TOOL_PINCH:
    pinch_tool(ss, sd, nodes, count);
    break;
  case SCULPT_TOOL_INFLATE:
    inflate_tool(ss, sd, nodes, count);
    break;
  case SCULPT_TOOL_GRAB:
    grab_tool(ss, sd, nodes, count);
    break;
  case SCULPT_TOOL_LAYER:
    layer_tool(ss, sd, nodes, count);
    break;
  case SCULPT_TOOL_FLATTEN:
    flatten_clay_tool(ss, sd, nodes, count, false);
    break;
  case SCULPT_TOOL_CLAY:
    flatten_clay_tool(ss, sd, nodes, count, true);
    break;
  default:
    break;
  }
  // Has to come after the tool, since it looks for the flags the tool set on moved vertices.
  sharers_follow_moved_vertices(ss, nodes, count);
}

// Puts every node changed by the stroke back to its saved shape. The records stay in place, so the
// same start shape can be restored again for the next dab.
void sculpt_anchor_restore(SculptSession *ss)
{
  if (!ss->pbvh) {
    return;
  }
  PBVHTreeNode **nodes = nullptr;
  int count = 0;
  // No filter is given, so the restore is not limited to the brush's present reach.
  QVI_pbvh_gather_nodes(ss->pbvh, nullptr, nullptr, &nodes, &count);
  for (int i = 0; i < count; i++) {
    SculptUndoNode *rec = sculpt_undo_node_get(nodes[i]);
    // Tools push a record before moving a node, so a node without one still has its start shape.
    if (!rec) {
      continue;
    }
    // The record is withheld from the iteration on purpose. With it, only cells under the current
    // sphere would be visited, and vertices moved by an earlier, larger dab would not be restored.
    node_vertices_each(ss, nodes[i], nullptr, [&](const SculptVert &v) {
      std::memcpy(v.co, rec->co[v.order], sizeof(float[3]));
      if (!rec->no) {
        return;
      }
      for (int c = 0; c < 3; c++) {
        if (v.no_float) {
          // Saved normals are shorts; a grid element needs them scaled back to floats.
          v.no_float[c] = float(rec->no[v.order][c]) * (1.0f / 32767.0f);
        } else {
          v.no_short[c] = rec->no[v.order][c];
        }
      }
    });
    // The vertices moved back, perhaps far inside the grown box, so the node is tagged in full
    // instead of growing its box again.
    QVI_pbvh_node_tag_all(nodes[i]);
  }
  if (nodes) {
    MEM_free_block(nodes);
  }
}
