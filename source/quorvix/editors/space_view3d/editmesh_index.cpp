#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "MEM_guardedalloc.h"

#include "QKE_global.h"
#include "QKE_paint.h"

#include "QVI_editmesh_types.h"
#include "rect_types.h"
#include "view3d_types.h"

#include <cstdio>

EM_MeshEditHooks EM_mesh_edit_hooks;

/* ---- Index arrays ---- */

void view3d_em_index_arrays_build(EditMesh *em, int verts, int edges, int faces)
{
  if (EM_mesh_edit_hooks.index_arrays_build) {
    EM_mesh_edit_hooks.index_arrays_build(em, verts, edges, faces);
  }
}

void view3d_em_index_arrays_release(void)
{
  if (EM_mesh_edit_hooks.index_arrays_release) {
    EM_mesh_edit_hooks.index_arrays_release();
  }
}

EditMeshVert *view3d_em_vert_at_index(int index)
{
  return EM_mesh_edit_hooks.vert_at_index ? EM_mesh_edit_hooks.vert_at_index(index) : nullptr;
}

EditMeshEdge *view3d_em_edge_at_index(int index)
{
  return EM_mesh_edit_hooks.edge_at_index ? EM_mesh_edit_hooks.edge_at_index(index) : nullptr;
}

EditMeshFace *view3d_em_face_at_index(int index)
{
  return EM_mesh_edit_hooks.face_at_index ? EM_mesh_edit_hooks.face_at_index(index) : nullptr;
}

/* ---- Back-buffer hit set ---- */

static unsigned char *g_hits = nullptr;
static unsigned int g_hits_len = 0;

void EM_backbuf_mask_free(void)
{
  if (g_hits) {
    MEM_free_block(g_hits);
  }
  g_hits = nullptr;
  g_hits_len = 0;
}

int EM_backbuf_check(unsigned int index)
{
  if (!g_hits) {
    return 1;
  }
  return index < g_hits_len && g_hits[index];
}

static bool occluded_solid_edit(const ViewContext3D *vc)
{
  return vc->edit_object && vc->view3d && vc->view3d->drawtype > 2 &&
         (vc->view3d->flag & V3D_ZBUF_SELECT);
}

/* Reads the rectangle and marks every index that passes keep (x, y relative to the
 * rectangle's corner); 0 when nothing could be read. */
template <typename Keep>
static int mask_from_rect(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax, Keep keep)
{
  EM_backbuf_mask_free();
  /* The offsets are those of the last drawing: bring it up to date before trusting them. */
  ED_view3d_backbuf_validate(vc);
  if (backbuf_end_offset == 0) {
    return 0;
  }
  ImBuf *buf = ED_view3d_backbuf_read(vc, xmin, ymin, xmax, ymax);
  if (!buf) {
    return 0;
  }
  g_hits = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(backbuf_end_offset) + 1, "back-buffer hit set"));
  if (!g_hits) {
    IMB_imbuf_release(buf);
    return 0;
  }
  g_hits_len = backbuf_end_offset + 1;
  const unsigned int *px = buf->byte_pixels;
  for (int y = 0; y < buf->height; y++) {
    for (int x = 0; x < buf->width; x++, px++) {
      if (*px > 0 && *px < g_hits_len && keep(x, y)) {
        g_hits[*px] = 1;
      }
    }
  }
  IMB_imbuf_release(buf);
  return 1;
}

int EM_backbuf_mask_rect(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax)
{
  if (!occluded_solid_edit(vc)) {
    return 0;
  }
  return mask_from_rect(vc, xmin, ymin, xmax, ymax, [](int, int) { return true; });
}

int EM_backbuf_mask_circle(ViewContext3D *vc, int x, int y, int radius)
{
  if (!occluded_solid_edit(vc)) {
    return 0;
  }
  const long r2 = long(radius) * radius;
  return mask_from_rect(vc, x - radius, y - radius, x + radius, y + radius, [&](int px, int py) {
    const long dx = px - radius, dy = py - radius;
    return dx * dx + dy * dy <= r2;
  });
}

int EM_backbuf_mask_lasso(ViewContext3D *vc, const short (*points)[2], int count,
                          const rcti *bounds)
{
  const bool face_mask =
      !vc->edit_object && vc->active_object && QKE_paint_face_mask_enabled(vc->active_object);
  if (!occluded_solid_edit(vc) && !face_mask) {
    return 0;
  }
  return mask_from_rect(vc, bounds->xmin, bounds->ymin, bounds->xmax, bounds->ymax,
                        [&](int px, int py) {
                          return ED_view3d_lasso_contains(points, count, bounds->xmin + px,
                                                          bounds->ymin + py) != 0;
                        });
}
