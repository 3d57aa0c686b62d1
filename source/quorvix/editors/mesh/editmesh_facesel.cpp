/* Face selection of painted meshes outside edit mode: the selection is bit ME_FACE_SEL of the
 * stored faces, picked and border-selected through the 3D view's index back-buffer (face index
 * + 1 a pixel), linked across edges that are not UV seams, and copied to the evaluated mesh so
 * that the next draw shows it. Also the active face's UV data of an edit mesh. Main thread. */

#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "WM_notifier_api.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QVI_edgehash.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "rect_types.h"

#include <algorithm>
#include <cstdint>

namespace
{

// A non-null result guarantees an mface array with at least one face, which is why callers index
// it without a further test.
Mesh *faced_mesh(Object *ob)
{
  if (!ob || ob->type != OB_MESH || !ob->data) {
    return nullptr;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  return me->mface && me->totface > 0 ? me : nullptr;
}

bool hidden(const MFace &mf)
{
  return (mf.flag & ME_FACE_HIDE) != 0;
}

// Changes the selection bit alone. The casts are there because the bit operations yield int while
// the flag is a char.
void select_set(MFace &mf, bool select)
{
  mf.flag = select ? char(mf.flag | ME_FACE_SEL) : char(mf.flag & ~ME_FACE_SEL);
}

// A zero fourth index marks a triangle, so vertex 0 must not be stored as the fourth corner of a
// quad.
int corner_count(const MFace &mf)
{
  return mf.v4 ? 4 : 3;
}

/* Side k of the face as its two vertex indices. */
void face_side(const MFace &mf, int k, unsigned int *r_a, unsigned int *r_b)
{
  // k must be below the corner count. The remainder closes the outline: side 2 of a triangle runs
  // from v3 back to v1, since (2 + 1) % 3 is 0.
  const int v[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
  const int n = corner_count(mf);
  *r_a = unsigned(v[k]);
  *r_b = unsigned(v[(k + 1) % n]);
}

// Returns 1 and writes the zero-based face index on a hit; on a miss it returns 0 and leaves
// *r_index alone. With rect set it searches an area around the mouse instead of the one pixel.
int face_pick(ViewContext3D *vc, Mesh *me, const short mouse[2], unsigned int *r_index, int rect)
{
  if (!me || !me->mface || me->totface <= 0 || !vc->region || !vc->view3d) {
    return 0;
  }
  unsigned int index;
  if (rect) {
    int distance = 0;
    index = ED_view3d_backbuf_sample_rect(vc, mouse, 3, 1, unsigned(me->totface) + 1, &distance,
                                          0, nullptr, nullptr);
  }
  else {
    index = ED_view3d_backbuf_sample(vc, mouse[0], mouse[1]);
  }
  // The buffer holds the face index plus 1, so 0 is background and a value of 5 means face 4.
  // Anything above totface is no face of this mesh.
  if (index < 1 || index > unsigned(me->totface)) {
    return 0;
  }
  *r_index = index - 1;
  return 1;
}

/* Faces by their sides: the faces of a side key are chained through the corners that start it
 * (corner c = face * 4 + side), the chain's head kept in the hash as head + 1. */
struct SideFaces {
  EdgeHash *heads = nullptr;
  // One entry for each possible corner, four a face. The fourth entry of a triangle and the
  // entries of seam sides stay unset, which does no harm because no chain leads to them.
  int *next = nullptr;

  // Releases whatever build managed to get, so a build that failed half way needs no cleanup by
  // its caller.
  ~SideFaces()
  {
    QVI_edgehash_delete(heads, nullptr);
    if (next) {
      MEM_free_block(next);
    }
  }

  // If face 0 has a side as corner 1 and face 1 has the same side as corner 4, the first visit
  // stores next[1] = -1 and head 2, the second next[4] = 1 and head 5. Walking then gives corners
  // 4, 1 and the end. Must be called once on a fresh object.
  bool build(const Mesh *me, const EdgeHash *seams)
  {
    heads = QVI_edgehash_create();
    next = static_cast<int *>(
        MEM_alloc_block(size_t(me->totface) * 4 * sizeof(int), "linked face sides"));
    if (!heads || !next) {
      return false;
    }
    for (int f = 0; f < me->totface; f++) {
      const MFace &mf = me->mface[f];
      for (int k = 0; k < corner_count(mf); k++) {
        unsigned int a, b;
        face_side(mf, k, &a, &b);
        const int corner = f * 4 + k;
        // Seam sides are never entered, so no chain crosses a seam and the search needs no seam
        // test of its own.
        if (QVI_edgehash_contains(seams, a, b)) {
          continue;
        }
        if (void **head = QVI_edgehash_lookup_pointer(heads, a, b)) {
          // The new corner goes in front, so the old head has to be read before it is overwritten.
          next[corner] = int(reinterpret_cast<intptr_t>(*head)) - 1;
          *head = reinterpret_cast<void *>(intptr_t(corner) + 1);
        }
        else {
          next[corner] = -1;
          if (!QVI_edgehash_insert(heads, a, b, reinterpret_cast<void *>(intptr_t(corner) + 1))) {
            return false;
          }
        }
      }
    }
    return true;
  }

  // The stored value is one too high so that an absent side, looked up as null, comes out as -1
  // and ends the caller's loop at once.
  int first(unsigned int a, unsigned int b) const
  {
    return int(reinterpret_cast<intptr_t>(QVI_edgehash_lookup(heads, a, b))) - 1;
  }
};

} // namespace

int ED_facesel_face_pick(bContext *C, Mesh *me, const short mouse[2], unsigned int *r_index,
                         int rect)
{
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  return face_pick(&vc, me, mouse, r_index, rect);
}

// Returns 1 only after a visible face was hit. With extend the face's state is toggled and the
// others stay; without it all others are cleared and the face ends up selected.
int ED_facesel_pick_select(bContext *C, Object *ob, const short mouse[2], int extend)
{
  Mesh *me = faced_mesh(ob);
  unsigned int index = 0;
  if (!me || !ED_facesel_face_pick(C, me, mouse, &index, 1)) {
    return 0;
  }
  MFace &picked = me->mface[index];
  // Tested before the clearing loop, so a click on a hidden face does not lose the selection.
  if (hidden(picked)) {
    return 0;
  }
  if (!extend) {
    for (int i = 0; i < me->totface; i++) {
      select_set(me->mface[i], false);
    }
  }
  // The face becomes the active one even when extend is about to deselect it.
  me->act_face = int(index);
  select_set(picked, extend ? !(picked.flag & ME_FACE_SEL) : true);
  ED_facesel_flush_derived(ob);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, me);
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return 1;
}

void ED_facesel_border_select(ViewContext3D *vc, const rcti *rect, int select, int extend)
{
  Object *ob = vc->active_object;
  Mesh *me = faced_mesh(ob);
  if (!me || !vc->region || !vc->view3d) {
    return;
  }
  // The two corners may come in any order, as a border can be dragged in any direction.
  const int xmin = std::min(rect->xmin, rect->xmax), xmax = std::max(rect->xmin, rect->xmax);
  const int ymin = std::min(rect->ymin, rect->ymax), ymax = std::max(rect->ymin, rect->ymax);
  // A border without area leaves before the clearing below and keeps the selection.
  if (xmin == xmax || ymin == ymax) {
    return;
  }
  // Only a plain select replaces what was selected. Deselecting and extending build on it, and
  // hidden faces keep their bit in all cases.
  if (select && !extend) {
    for (int i = 0; i < me->totface; i++) {
      if (!hidden(me->mface[i])) {
        select_set(me->mface[i], false);
      }
    }
  }
  ImBuf *ibuf = ED_view3d_backbuf_read(vc, xmin, ymin, xmax, ymax);
  if (ibuf) {
    const size_t total = size_t(me->totface);
    // Indexed by the buffer's value, where faces run from 1 to total, hence one entry more than
    // there are faces.
    auto *seen =
        static_cast<unsigned char *>(MEM_alloc_block_zeroed(total + 1, "selar"));
    if (seen) {
      const size_t pixels = size_t(ibuf->width) * size_t(ibuf->height);
      for (size_t p = 0; p < pixels; p++) {
        const unsigned int index = ibuf->byte_pixels[p];
        // The upper bound keeps a pixel value that names no face of this mesh from writing past
        // the array.
        if (index && index <= total) {
          seen[index] = 1;
        }
      }
      for (size_t i = 0; i < total; i++) {
        if (seen[i + 1] && !hidden(me->mface[i])) {
          select_set(me->mface[i], select != 0);
        }
      }
      MEM_free_block(seen);
    }
    IMB_imbuf_release(ibuf);
  }
  // Runs even when the buffer could not be read, because the clearing above may already have
  // changed the flags.
  ED_facesel_flush_derived(ob);
}

// Action 1 selects all, 2 deselects all and 3 inverts, on visible faces only. Action 0 picks
// between the first two: a single selected visible face turns it into 2, none into 1.
void ED_facesel_deselect_all(Object *ob, int action)
{
  Mesh *me = faced_mesh(ob);
  if (!me) {
    return;
  }
  if (action == 0) {
    action = 1;
    for (int i = 0; i < me->totface; i++) {
      if (!hidden(me->mface[i]) && (me->mface[i].flag & ME_FACE_SEL)) {
        action = 2;
        break;
      }
    }
  }
  for (int i = 0; i < me->totface; i++) {
    MFace &mf = me->mface[i];
    if (hidden(mf)) {
      continue;
    }
    switch (action) {
      case 1: select_set(mf, true); break;
      case 2: select_set(mf, false); break;
      case 3: select_set(mf, !(mf.flag & ME_FACE_SEL)); break;
      default: break;
    }
  }
  ED_facesel_flush_derived(ob);
}

// Mode 2 grows the present selection, and any other mode starts from one face. Mode 1 toggles the
// linked part and leaves the rest; the others make the linked part the whole selection. Flags are
// written only at the end, so a return of 0 means none has changed.
int ED_facesel_linked_with_seams(Mesh *me, int mode, int start)
{
  if (!me || !me->mface || me->totface <= 0) {
    return 0;
  }
  if (mode != 2 && (start < 0 || start >= me->totface)) {
    return 0;
  }
  EdgeHash *seams = QVI_edgehash_create();
  if (!seams) {
    return 0;
  }
  bool ok = true;
  for (int i = 0; ok && me->medge && i < me->totedge; i++) {
    const MEdge &med = me->medge[i];
    if (med.flag & ME_EDGE_SEAM) {
      ok = QVI_edgehash_insert(seams, unsigned(med.v1), unsigned(med.v2), nullptr);
    }
  }
  SideFaces sides;
  ok = ok && sides.build(me, seams);
  // Only build asks for the seams and SideFaces keeps no reference to them, so they can go before
  // the search.
  QVI_edgehash_delete(seams, nullptr);
  auto *reached =
      static_cast<unsigned char *>(MEM_alloc_block_zeroed(size_t(me->totface), "linkflaguv"));
  // Room for each face once is enough, since reached is set at the moment a face is queued and
  // blocks a second entry.
  auto *queue = static_cast<int *>(MEM_alloc_block(size_t(me->totface) * sizeof(int),
                                                   "linked face queue"));
  if (!ok || !reached || !queue) {
    if (reached) {
      MEM_free_block(reached);
    }
    if (queue) {
      MEM_free_block(queue);
    }
    return 0;
  }
  int queued = 0;
  if (mode == 2) {
    for (int i = 0; i < me->totface; i++) {
      const MFace &mf = me->mface[i];
      if (!hidden(mf) && (mf.flag & ME_FACE_SEL)) {
        reached[i] = 1;
        queue[queued++] = i;
      }
    }
  }
  else {
    reached[start] = 1;
    queue[queued++] = start;
  }
  /* A visible face is reached through any side it shares, seams aside, with a reached face. */
  for (int q = 0; q < queued; q++) {
    const MFace &mf = me->mface[queue[q]];
    for (int k = 0; k < corner_count(mf); k++) {
      unsigned int a, b;
      face_side(mf, k, &a, &b);
      for (int corner = sides.first(a, b); corner >= 0; corner = sides.next[corner]) {
        // Undoes the corner numbering: corner 9 is side 1 of face 2.
        const int f = corner / 4;
        if (!reached[f] && !hidden(me->mface[f])) {
          reached[f] = 1;
          queue[queued++] = f;
        }
      }
    }
  }
  // One selected face is enough to make the toggle deselect the whole linked part; otherwise the
  // part is selected.
  if (mode == 1) {
    bool any_selected = false;
    for (int i = 0; i < me->totface && !any_selected; i++) {
      any_selected = reached[i] && (me->mface[i].flag & ME_FACE_SEL);
    }
    for (int i = 0; i < me->totface; i++) {
      if (reached[i]) {
        select_set(me->mface[i], !any_selected);
      }
    }
  }
  else {
    // Faces not reached lose their bit here, hidden ones included.
    for (int i = 0; i < me->totface; i++) {
      select_set(me->mface[i], reached[i] != 0);
    }
  }
  MEM_free_block(queue);
  MEM_free_block(reached);
  return 1;
}

int ED_facesel_linked_select(bContext *C, Object *ob, const short mouse[2], int mode)
{
  Mesh *me = faced_mesh(ob);
  if (!me) {
    return 0;
  }
  int start = 0;
  if (mode != 2) {
    /* From the face under the mouse rather than from the first face, which would make the pick
     * form link whatever part the mesh begins with. */
    unsigned int index = 0;
    if (!ED_facesel_face_pick(C, me, mouse, &index, 1) || hidden(me->mface[index])) {
      return 0;
    }
    start = int(index);
  }
  if (!ED_facesel_linked_with_seams(me, mode, start)) {
    return 0;
  }
  ED_facesel_flush_derived(ob);
  return 1;
}

// Widens the caller's min and max, which must hold start values already, by the world-space
// corners of the selected visible faces. Returns 0 with both untouched when there are none.
int ED_facesel_minmax(Object *ob, float min[3], float max[3])
{
  Mesh *me = faced_mesh(ob);
  if (!me || !me->mvert) {
    return 0;
  }
  int found = 0;
  for (int i = 0; i < me->totface; i++) {
    const MFace &mf = me->mface[i];
    if (hidden(mf) || !(mf.flag & ME_FACE_SEL)) {
      continue;
    }
    const int v[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    for (int k = 0; k < corner_count(mf); k++) {
      // A corner index outside the vertex array is passed over, and the other corners of the face
      // still count.
      if (v[k] < 0 || v[k] >= me->totvert) {
        continue;
      }
      float co[3];
      QVI_m4_transform_point_to(co, ob->obmat, me->mvert[v[k]].co);
      QVI_v3_minmax(min, max, co);
      found = 1;
    }
  }
  return found;
}

void ED_facesel_flush_derived(Object *ob)
{
  Mesh *me = faced_mesh(ob);
  DerivedMesh *dm = me ? ob->derivedFinal : nullptr;
  if (!dm || !dm->faceLayerArray || !dm->faceArray) {
    return;
  }
  // This layer maps each evaluated face to its stored face. Without it there is no telling which
  // flag belongs where, so nothing is copied.
  const int *orig = static_cast<const int *>(dm->faceLayerArray(dm, CDOrigIndex));
  MFace *faces = orig ? dm->faceArray(dm) : nullptr;
  if (!faces) {
    return;
  }
  const int count = dm->faceCount ? dm->faceCount(dm) : dm->numFaces;
  for (int i = 0; i < count; i++) {
    /* Faces a modifier made from nothing carry no original. */
    if (orig[i] >= 0 && orig[i] < me->totface) {
      // The whole flag is copied, so the hide bit follows the stored face along with the
      // selection. Several evaluated faces may share one original.
      faces[i].flag = me->mface[orig[i]].flag;
    }
  }
}

// Both outputs are optional and are cleared first, so a null return comes with null outputs. The
// color output can stay null next to a valid UV result when the mesh has no such layer.
MTFace *EM_active_uv_face_get(EditMesh *em, EditMeshFace **r_face, MCol **r_mcol, int sloppy)
{
  if (r_face) {
    *r_face = nullptr;
  }
  if (r_mcol) {
    *r_mcol = nullptr;
  }
  if (!em || !CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    return nullptr;
  }
  EditMeshFace *efa = EM_active_face_get(em, sloppy);
  if (!efa || !efa->data) {
    return nullptr;
  }
  if (r_face) {
    *r_face = efa;
  }
  if (r_mcol && CustomData_has_layer_type(&em->fdata, CDMCol)) {
    *r_mcol = static_cast<MCol *>(CustomData_block_active_element(&em->fdata, efa->data, CDMCol));
  }
  return static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
}
