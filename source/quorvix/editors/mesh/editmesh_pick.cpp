/* Which vertex, edge or face of the edit mesh lies under the mouse: read from the 3D view's index
 * back-buffer when it draws occluding solid geometry, else the nearest projected element, with
 * repeated clicks cycling through overlapping ones. Also the back-buffer hit sets that border,
 * lasso and circle selection test elements against. */

#include "EM_editmesh.h"

#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_text_cache.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_paint.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"

#include "QVI_editmesh_types.h"
#include "object_types.h"
#include "view3d_types.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

/* ---- Hit sets ---- */

static unsigned char *bb_select_lookup = nullptr;
// Set together with bb_select_lookup. Every read and write of the table is bounded by this,
// because the global backbuf_end_offset may differ by the time a check is made.
static unsigned int bb_lookup_end = 0; /* the highest index the lookup holds */

// Drops the current hit set. From then on EM_backbuf_check accepts every index, so callers should
// release the set only once their element tests are finished.
void EM_backbuf_free(void)
{
  if (bb_select_lookup) {
    MEM_free_block(bb_select_lookup);
  }
  bb_select_lookup = nullptr;
  bb_lookup_end = 0;
}

// With no hit set at all, everything passes, so a selection that could not build one is not
// restricted by it. With a set, index 0 and indices past its end fail.
int EM_backbuf_check(unsigned int index)
{
  if (!bb_select_lookup) {
    return 1;
  }
  return index > 0 && index <= bb_lookup_end && bb_select_lookup[index];
}

static bool occluding_solid(const ViewContext3D *vc)
{
  return vc->view3d && vc->view3d->drawtype > 2 && (vc->view3d->flag & V3D_ZBUF_SELECT);
}

// Replaces the hit set with an empty one. The extra byte makes the highest index itself
// addressable: an end offset of 500 gives 501 bytes, slots 0 to 500, with slot 0 never marked.
static bool lookup_begin(void)
{
  EM_backbuf_free();
  if (backbuf_end_offset == 0) {
    return false;
  }
  bb_select_lookup = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(backbuf_end_offset) + 1, "selbuf"));
  bb_lookup_end = backbuf_end_offset;
  return true;
}

/* Marks every index of the rectangle's pixels that keep (x, y from the rectangle's corner)
 * accepts. */
template <typename Keep>
static int lookup_from_rect(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax, Keep keep)
{
  // The old set goes first, so each early return below leaves no set, which EM_backbuf_check
  // treats as accepting everything, rather than the marks of an earlier selection.
  EM_backbuf_free();
  ED_view3d_backbuf_validate(vc);
  if (backbuf_end_offset == 0) {
    return 0;
  }
  ImBuf *buf = ED_view3d_backbuf_read(vc, xmin, ymin, xmax, ymax);
  if (!buf) {
    return 0;
  }
  // Begun only after the pixels were read: an empty table left behind by a failed read would
  // reject every element instead of accepting them all.
  if (!lookup_begin()) {
    IMB_imbuf_release(buf);
    return 0;
  }
  const unsigned int *px = buf->byte_pixels;
  for (int y = 0; y < buf->height; y++) {
    for (int x = 0; x < buf->width; x++, px++) {
      // Zero means no element was drawn there. The upper bound keeps the write below inside the
      // table, and both are tested before the possibly costlier keep.
      if (*px > 0 && *px <= bb_lookup_end && keep(x, y)) {
        bb_select_lookup[*px] = 1;
      }
    }
  }
  IMB_imbuf_release(buf);
  return 1;
}

// Returns 1 when a hit set was built, else 0. The set stays in force until EM_backbuf_free or the
// next lookup replaces it.
int EM_backbuf_init_border(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax)
{
  if (!vc->edit_object || !occluding_solid(vc)) {
    return 0;
  }
  return lookup_from_rect(vc, xmin, ymin, xmax, ymax, [](int, int) { return true; });
}

int EM_backbuf_init_circle(ViewContext3D *vc, int x, int y, int radius)
{
  // Outside edit mode the circle also works on an active object whose face mask is on. This route
  // does not ask for occluding solid drawing.
  const bool face_mask =
      !vc->edit_object && vc->active_object && QKE_paint_face_mask_enabled(vc->active_object);
  if (!(vc->edit_object && occluding_solid(vc)) && !face_mask) {
    return 0;
  }
  const long r2 = long(radius) * radius;
  return lookup_from_rect(vc, x - radius, y - radius, x + radius, y + radius,
                          [&](int px, int py) {
                            // The rectangle starts at x - radius, y - radius, so the centre is its
                            // pixel (radius, radius). With radius 5, pixel (0, 5) gives 25, which
                            // is not below 25, and stays out; (1, 5) gives 16 and is in.
                            const long dx = px - radius, dy = py - radius;
                            return dx * dx + dy * dy < r2;
                          });
}

namespace
{

/* The lasso's pixels of the rectangle (xmin, ymin) .. (xmax, ymax): its inside, and its outline
 * as a line would be drawn, so that a lasso of no area still covers the pixels under it. */
struct LassoCover {
  // Both ends of the rectangle are included: xmin 10 and xmax 12 make a width of 3. Cells are
  // stored row by row from the (xmin, ymin) corner.
  int xmin, ymin, width, height;
  unsigned char *cells;

  // Needs at least one point and a rectangle that is not inverted, which EM_backbuf_init_lasso
  // checks before constructing it.
  LassoCover(const short (*points)[2], int count, int xmin_, int ymin_, int xmax, int ymax)
      : xmin(xmin_), ymin(ymin_), width(xmax - xmin_ + 1), height(ymax - ymin_ + 1)
  {
    cells = static_cast<unsigned char *>(
        MEM_alloc_block_zeroed(size_t(width) * size_t(height), "poly verts"));
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        if (ED_view3d_lasso_contains(points, count, xmin + x, ymin + y)) {
          cells[size_t(y) * size_t(width) + size_t(x)] = 1;
        }
      }
    }
    // The modulo closes the outline by joining the last point to the first. A single point is
    // joined to itself and covers one cell.
    for (int i = 0; i < count; i++) {
      const short *a = points[i], *b = points[(i + 1) % count];
      line(a[0], a[1], b[0], b[1]);
    }
  }
  ~LassoCover() { MEM_free_block(cells); }
  LassoCover(const LassoCover &) = delete;
  LassoCover &operator=(const LassoCover &) = delete;

  // Takes view coordinates, unlike covers. Pixels outside the rectangle are dropped, so the
  // outline may run beyond it.
  void set(int x, int y)
  {
    x -= xmin;
    y -= ymin;
    if (x >= 0 && y >= 0 && x < width && y < height) {
      cells[size_t(y) * size_t(width) + size_t(x)] = 1;
    }
  }
  // Bresenham's line for every direction, both end points included. From (0, 0) to (3, 1), err
  // starts at 2 and the cells set are (0, 0), (1, 0), (2, 1) and (3, 1).
  void line(int x0, int y0, int x1, int y1)
  {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      set(x0, y0);
      if (x0 == x1 && y0 == y1) {
        return;
      }
      // Taken once for both tests, so that the x step's change to err does not sway the y step.
      // When both tests hold, the step is diagonal.
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // Takes coordinates from the rectangle's corner and tests no bounds, so they must lie within
  // width and height.
  bool covers(int x, int y) const { return cells[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

} // namespace

int EM_backbuf_init_lasso(ViewContext3D *vc, const short (*points)[2], int count, int xmin,
                          int ymin, int xmax, int ymax)
{
  const bool face_mask =
      !vc->edit_object && vc->active_object && QKE_paint_face_mask_enabled(vc->active_object);
  if (!(vc->edit_object && occluding_solid(vc)) && !face_mask) {
    return 0;
  }
  if (count < 1 || xmax < xmin || ymax < ymin) {
    return 0;
  }
  LassoCover cover(points, count, xmin, ymin, xmax, ymax);
  return lookup_from_rect(vc, xmin, ymin, xmax, ymax,
                          [&](int x, int y) { return cover.covers(x, y); });
}

/* ---- Nearest elements ---- */

float em_segment_param(const float m[2], const float a[2], const float b[2])
{
  // Projects m onto the line through a and b: 0 is a, 1 is b, and the result is not clamped. For a
  // (0, 0), b (10, 0) and m (4, 3) it is 40 / 100 = 0.4; m (15, 0) gives 1.5.
  const float d[2] = {b[0] - a[0], b[1] - a[1]};
  const float len2 = d[0] * d[0] + d[1] * d[1];
  // A segment seen end on can project to one point; its start stands for it, avoiding a division
  // by zero.
  if (len2 == 0.0f) {
    return 0.0f;
  }
  return ((m[0] - a[0]) * d[0] + (m[1] - a[1]) * d[1]) / len2;
}

namespace
{

/* What the projected searches remember between calls, one for vertices and one for faces. */
struct Cycle {
  void *element = nullptr;
  int index = 0;

  /* Forgotten when the list no longer holds the element at its place. */
  void validate(const ListBase &list)
  {
    // Only compares the pointer and never reads through it, so the remembered element may have
    // been freed or belong to another mesh.
    if (element && QVI_list_link_at(&list, index) != element) {
      element = nullptr;
      index = 0;
    }
  }
};

Cycle vert_cycle, face_cycle;

// best starts as the caller's distance limit and shrinks with each hit. The first two fields are
// filled by position where a search is created, so their order matters.
template <typename T> struct ProjectedSearch {
  const short *mouse;
  int best;
  T *found = nullptr;
  int found_index = 0;
  int pass = 0;
  int boundary = 0;
  short select = 0;
  int strict = 0;

  // With the boundary at 3 and elements 0 to 5, the first pass takes 4 and 5 and the second 0 to
  // 3, so no element is offered twice.
  bool visits(int index) const { return pass == 0 ? index > boundary : index <= boundary; }
  void offer(T *element, int index, int distance)
  {
    if (distance < best) {
      best = distance;
      found = element;
      found_index = index;
    }
  }
};

void nearest_vert_visit(void *user, EditMeshVert *eve, int x, int y, int index)
{
  auto *s = static_cast<ProjectedSearch<EditMeshVert> *>(user);
  // Something within 3 pixels ends the search for the remaining elements. A starting limit of 3 or
  // less therefore finds nothing.
  if (s->best <= 3 || !s->visits(index)) {
    return;
  }
  int distance = std::abs(s->mouse[0] - x) + std::abs(s->mouse[1] - y);
  // Vertices already in the given state are handicapped, or left out when strict. With select at
  // EM_SELECT, a selected vertex 4 pixels away counts as 9 and loses to an unselected one at 8.
  if ((eve->select & EM_SELECT) == s->select) {
    if (s->strict) {
      return;
    }
    distance += 5;
  }
  s->offer(eve, index, distance);
}

void nearest_face_visit(void *user, EditMeshFace *efa, int x, int y, int index)
{
  auto *s = static_cast<ProjectedSearch<EditMeshFace> *>(user);
  if (s->best <= 3 || !s->visits(index) || x == PROJECT_INVALID_SHORT) {
    return;
  }
  s->offer(efa, index, std::abs(s->mouse[0] - x) + std::abs(s->mouse[1] - y));
}

/* Two passes from the remembered place: first the elements after it, then (unless something
 * within 3 pixels was found) those up to it, so that a repeated click moves on. */
template <typename T, typename Walk>
T *cycle_search(Cycle &cycle, const ListBase &list, ProjectedSearch<T> &search, Walk walk)
{
  // Must come before the boundary is read, or a place remembered from a changed list would split
  // the passes.
  cycle.validate(list);
  search.boundary = cycle.index;
  search.pass = 0;
  walk(&search);
  if (search.best > 3) {
    search.pass = 1;
    walk(&search);
  }
  // Stored even when nothing was found, which resets the cycle to its start.
  cycle.element = search.found;
  cycle.index = search.found_index;
  return search.found;
}

/* The projections read the edit object's matrices, which drawing leaves set for the last object
 * it drew. */
void edit_matrices_set(ViewContext3D *vc)
{
  if (vc->region_view && vc->edit_object) {
    ED_view3d_object_matrices_set(vc->edit_object, vc->region_view);
  }
}

struct StrictTest {
  EditMesh *em;
};

int vert_unselected(void *user, unsigned int index)
{
  const EditMesh *em = static_cast<StrictTest *>(user)->em;
  // Back-buffer indices count from 1, list positions from 0.
  const auto *eve = static_cast<const EditMeshVert *>(QVI_list_link_at(&em->verts, int(index) - 1));
  return eve && !(eve->select & EM_SELECT);
}

} // namespace

// On entry *dist is the limit a hit must beat; on a hit it becomes the hit's distance, which in
// the projected search includes any handicap. A miss leaves it unchanged.
EditMeshVert *EM_nearest_vert_find(ViewContext3D *vc, int *dist, short select, int strict)
{
  EditMesh *em = vc->edit_mesh;
  if (occluding_solid(vc)) {
    int distance = 0;
    StrictTest test{em};
    const unsigned int found = ED_view3d_backbuf_sample_rect(
        vc, vc->mouse, 50, backbuf_vert_offset, 0xFFFFFF, &distance, strict, &test,
        vert_unselected);
    auto *eve =
        found ? static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, int(found) - 1)) : nullptr;
    if (eve && distance < *dist) {
      *dist = distance;
      return eve;
    }
    return nullptr;
  }
  edit_matrices_set(vc);
  ProjectedSearch<EditMeshVert> search{vc->mouse, *dist};
  search.select = select;
  search.strict = strict;
  EditMeshVert *eve = cycle_search(vert_cycle, em->verts, search, [&](void *user) {
    view3d_mesh_foreach_screen_vert(vc, nearest_vert_visit, user, 1);
  });
  *dist = search.best;
  return eve;
}

namespace
{

struct EdgeSearch {
  ViewContext3D *vc;
  float mouse[2];
  int best;
  EditMeshEdge *found = nullptr;
};

void nearest_edge_visit(void *user, EditMeshEdge *eed, int x0, int y0, int x1, int y1, int)
{
  auto *s = static_cast<EdgeSearch *>(user);
  const float a[2] = {float(x0), float(y0)}, b[2] = {float(x1), float(y1)};
  int distance = int(QVI_v2_dist_point_segment(s->mouse, a, b));
  if (eed->select & EM_SELECT) {
    distance += 5;
  }
  // Tested before the clipping work, which is then done only for edges that would win.
  if (distance >= s->best) {
    return;
  }
  RegionView3D *rv3d = s->vc->region_view;
  // Tests the point of the edge under the mouse rather than its ends, so a partly clipped edge can
  // still be picked on its visible part. A clipped one returns before best changes and cannot hide
  // a farther visible edge.
  if (rv3d && (rv3d->rflag & RV3D_FLAG_CLIPPING)) {
    const float t = em_segment_param(s->mouse, a, b);
    float point[3];
    for (int i = 0; i < 3; i++) {
      point[i] = eed->v1->co[i] + t * (eed->v2->co[i] - eed->v1->co[i]);
    }
    QVI_m4_transform_point(s->vc->edit_object->obmat, point);
    if (ED_view3d_clipping_point_test(rv3d, point, 0)) {
      return;
    }
  }
  s->best = distance;
  s->found = eed;
}

} // namespace

EditMeshEdge *EM_nearest_edge_find(ViewContext3D *vc, int *dist)
{
  EditMesh *em = vc->edit_mesh;
  if (occluding_solid(vc)) {
    int distance = 0;
    // Edges hold the indices between the edge and vertex offsets. Unlike vertices and faces, they
    // have no cycling between calls.
    const unsigned int found = ED_view3d_backbuf_sample_rect(
        vc, vc->mouse, 50, backbuf_edge_offset, backbuf_vert_offset, &distance, 0, nullptr,
        nullptr);
    auto *eed =
        found ? static_cast<EditMeshEdge *>(QVI_list_link_at(&em->edges, int(found) - 1)) : nullptr;
    if (eed && distance < *dist) {
      *dist = distance;
      return eed;
    }
    return nullptr;
  }
  edit_matrices_set(vc);
  EdgeSearch search{vc, {float(vc->mouse[0]), float(vc->mouse[1])}, *dist};
  view3d_mesh_foreach_screen_edge(vc, nearest_edge_visit, &search, 2);
  *dist = search.best;
  return search.found;
}

namespace
{

struct FaceCentre {
  const EditMeshFace *face;
  const short *mouse;
  // Stays this large when the face's centre is never visited or has no valid projection, so the
  // face loses to any ordinary limit.
  int distance = 0x7FFF;
};

void face_centre_visit(void *user, EditMeshFace *efa, int x, int y, int)
{
  auto *s = static_cast<FaceCentre *>(user);
  if (efa == s->face && x != PROJECT_INVALID_SHORT) {
    s->distance = std::abs(s->mouse[0] - x) + std::abs(s->mouse[1] - y);
  }
}

} // namespace

EditMeshFace *EM_nearest_face_find(ViewContext3D *vc, int *dist)
{
  EditMesh *em = vc->edit_mesh;
  if (occluding_solid(vc)) {
    const unsigned int index = ED_view3d_backbuf_sample(vc, vc->mouse[0], vc->mouse[1]);
    auto *efa =
        index ? static_cast<EditMeshFace *>(QVI_list_link_at(&em->faces, int(index) - 1)) : nullptr;
    if (!efa) {
      return nullptr;
    }
    edit_matrices_set(vc);
    FaceCentre centre{efa, vc->mouse};
    view3d_mesh_foreach_screen_face(vc, face_centre_visit, &centre);
    // With face selection alone, the face under the mouse is taken however far its centre is. In
    // mixed modes the centre must beat *dist, so a nearer vertex keeps its claim.
    if (em->selectmode == SCE_SELECT_FACE || centre.distance < *dist) {
      *dist = centre.distance;
      return efa;
    }
    return nullptr;
  }
  edit_matrices_set(vc);
  ProjectedSearch<EditMeshFace> search{vc->mouse, *dist};
  EditMeshFace *efa = cycle_search(face_cycle, em->faces, search, [&](void *user) {
    view3d_mesh_foreach_screen_face(vc, nearest_face_visit, user);
  });
  *dist = search.best;
  return efa;
}

// The searches share dist, so each later one must beat what was found before it. At most one of
// the three results is set on return.
int EM_nearest_element_find(ViewContext3D *vc, EditMeshVert **r_eve, EditMeshEdge **r_eed,
                            EditMeshFace **r_efa)
{
  EditMesh *em = vc->edit_mesh;
  int dist = 75;
  *r_eve = nullptr;
  *r_eed = nullptr;
  *r_efa = nullptr;
  if (vc->view3d) {
    ED_view3d_backbuf_validate(vc);
  }
  if (em->selectmode & SCE_SELECT_VERTEX) {
    *r_eve = EM_nearest_vert_find(vc, &dist, EM_SELECT, 0);
  }
  if (em->selectmode & SCE_SELECT_FACE) {
    *r_efa = EM_nearest_face_find(vc, &dist);
  }
  /* Vertices and face dots get a 20-pixel advantage over edges. */
  dist -= 20;
  // A vertex found at 30 pixels leaves edges a limit of 10, and one at 20 or less rules them out.
  // With nothing found, the limit is 55.
  if (em->selectmode & SCE_SELECT_EDGE) {
    *r_eed = EM_nearest_edge_find(vc, &dist);
  }
  // A later hit has already beaten the earlier ones on distance, so edge over face over vertex
  // needs no further comparison.
  if (*r_eed) {
    *r_efa = nullptr;
    *r_eve = nullptr;
  }
  else if (*r_efa) {
    *r_eve = nullptr;
  }
  return *r_eve || *r_eed || *r_efa;
}
