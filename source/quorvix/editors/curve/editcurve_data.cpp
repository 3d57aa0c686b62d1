/* The edit spline list of curves and surfaces: building it from the stored splines (or the
 * active shape key), writing it back, freeing it and its edit-mode undo steps. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_mesh.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "key_types.h"
#include "object_types.h"

// Manages a separate list of splines that edit mode works on, held in the curve's editnurb beside
// the stored nurb list. Entering edit mode fills that list with duplicates, loading copies it back
// to the active shape key, the stored splines or both, and freeing drops it. Undo steps hold their
// own duplicates and go through the same copying helper in both directions. The active point,
// lastsel, is a raw address inside the edit list, so code that replaces the list must remap or
// clear it.
static bool object_is_curve(const Object *ob)
{
  return ob && ob->data && (ob->type == OB_CURVE || ob->type == OB_SURFACE);
}

ListBase *ED_curve_edit_list(Object *ob)
{
  return object_is_curve(ob) ? static_cast<Curve *>(ob->data)->editnurb : nullptr;
}

// Counts a Bezier point as selected when its centre or either handle is, whatever the handle
// display setting, and stops at the first hit. A spline without a point array gives 0.
int curve_spline_has_selection(const Nurb *nu)
{
  if (nu->type == CU_BEZIER) {
    for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
      const BezTriple &b = nu->bezt[i];
      if ((b.f1 | b.f2 | b.f3) & BEZT_SELECT) {
        return 1;
      }
    }
    return 0;
  }
  const int total = nu->pntsu * nu->pntsv;
  for (int i = 0; nu->bp && i < total; i++) {
    if (nu->bp[i].f1 & 1) {
      return 1;
    }
  }
  return 0;
}

int curve_spline_count_selected(const Curve *cu, const Nurb *nu)
{
  int count = 0;
  if (nu->type == CU_BEZIER) {
    // With this bit set only the centre flag f2 counts, so a point with just a handle selected
    // adds nothing. A point adds at most one to the count.
    const bool handles_hidden = (cu->drawflag & 1) != 0;
    for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
      const BezTriple &b = nu->bezt[i];
      const int flags = handles_hidden ? b.f2 : (b.f1 | b.f2 | b.f3);
      count += (flags & BEZT_SELECT) != 0;
    }
    return count;
  }
  const int total = nu->pntsu * nu->pntsv;
  for (int i = 0; nu->bp && i < total; i++) {
    count += (nu->bp[i].f1 & 1) != 0;
  }
  return count;
}

// Overwrites the whole flag value rather than one bit, on hidden points too. It leaves lastsel
// alone, so callers that need the active point cleared do that themselves.
void curve_select_flags_set(ListBase *editnurb, int value)
{
  if (!editnurb) {
    return;
  }
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
        BezTriple &b = nu->bezt[i];
        b.f1 = b.f2 = b.f3 = static_cast<unsigned char>(value);
      }
      continue;
    }
    const int total = nu->pntsu * nu->pntsv;
    for (int i = 0; nu->bp && i < total; i++) {
      nu->bp[i].f1 = static_cast<short>(value);
    }
  }
}

void ED_curve_edit_make(Object *ob)
{
  if (!object_is_curve(ob)) {
    return;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  cu->actnu = -1;
  // An existing list is emptied and reused, so the ListBase address stays valid for its holders.
  if (cu->editnurb) {
    QKE_nurb_list_free(cu->editnurb);
  }
  else {
    cu->editnurb = MEM_calloc_struct<ListBase>("editnurb");
    if (!cu->editnurb) {
      return;
    }
  }
  cu->lastsel = nullptr;
  int index = 0;
  for (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu; nu = nu->next, index++) {
    Nurb *copy = duplicateNurb(nu);
    if (!copy) {
      continue;
    }
    QKE_nurb_flatten_if_2d(copy);
    QVI_list_push_back(cu->editnurb, copy);
    // The first spline with a selected point becomes the active one; with no selection actnu stays
    // -1.
    if (cu->actnu == -1 && curve_spline_has_selection(copy)) {
      cu->actnu = index;
    }
  }
  // The key is applied last because it writes into the duplicated splines, which must exist by
  // then.
  if (KeyBlock *kb = QKE_object_active_key_block(ob)) {
    QKE_key_block_to_curve(kb, cu, cu->editnurb);
  }
}

void ED_curve_edit_load(Object *ob)
{
  if (!object_is_curve(ob)) {
    return;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu->editnurb) {
    return;
  }
  cu->actnu = -1;
  const int count = QKE_nurbs_total_points(cu->editnurb);
  KeyBlock *actkey = QKE_object_active_key_block(ob);
  if (actkey && count != 0) {
    QKE_key_block_fill_from_curve(cu, actkey, cu->editnurb);
  }
  // The stored splines are replaced only when there are no shape keys or the active key is the
  // reference key. While another key is active, the edit went into that key block above and the
  // stored splines keep their shape.
  if (!cu->key || (actkey && actkey == cu->key->refkey)) {
    QKE_id_data_freed(&cu->id, nullptr, 0);
    QKE_nurb_list_free(&cu->nurb);
    for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
      Nurb *copy = duplicateNurb(nu);
      if (!copy) {
        continue;
      }
      QVI_list_push_back(&cu->nurb, copy);
      if (nu->type == CU_NURBS) {
        QKE_nurb_clamp_order_u(nu);
      }
    }
  }
  cu->actnu = -1;
}

void ED_curve_edit_free(Object *ob)
{
  if (!object_is_curve(ob)) {
    return;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu->editnurb) {
    return;
  }
  // The row selection remembers a point address from this list. Memory allocated later could reuse
  // that address and be taken for the same point, so it is forgotten before the splines go.
  curve_select_row_forget();
  QKE_nurb_list_free(cu->editnurb);
  MEM_free_block(cu->editnurb);
  cu->editnurb = nullptr;
  cu->lastsel = nullptr;
}

/* ---- Undo ---- */

namespace
{

// One undo step. It owns the splines in nubase, and lastsel points into those splines or is null,
// never into the edit list.
struct UndoCurve {
  ListBase nubase;
  void *lastsel;
};

/* The point of copy at the index that point has in src, or null when src does not hold it. */
void *curve_point_map(const Nurb *src, Nurb *copy, const void *point)
{
  if (src->type == CU_BEZIER) {
    if (!src->bezt || !copy->bezt) {
      return nullptr;
    }
    const BezTriple *p = static_cast<const BezTriple *>(point);
    if (p >= src->bezt && p < src->bezt + src->pntsu) {
      return copy->bezt + (p - src->bezt);
    }
    return nullptr;
  }
  if (!src->bp || !copy->bp) {
    return nullptr;
  }
  const BPoint *p = static_cast<const BPoint *>(point);
  if (p >= src->bp && p < src->bp + src->pntsu * src->pntsv) {
    return copy->bp + (p - src->bp);
  }
  return nullptr;
}

/* Fills dst with copies of src's splines in order; returns where lastsel lands in them. */
void *curve_list_copy_mapped(ListBase *dst, const ListBase *src, const void *lastsel)
{
  void *mapped = nullptr;
  for (const Nurb *nu = static_cast<const Nurb *>(src->first); nu; nu = nu->next) {
    Nurb *copy = duplicateNurb(nu);
    if (!copy) {
      continue;
    }
    QVI_list_push_back(dst, copy);
    if (lastsel && !mapped) {
      mapped = curve_point_map(nu, copy, lastsel);
    }
  }
  return mapped;
}

} // namespace

void *curve_undo_get_data(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  return object_is_curve(obedit) ? obedit->data : nullptr;
}

void *curve_undo_from_edit(void *data)
{
  Curve *cu = static_cast<Curve *>(data);
  if (!cu->editnurb) {
    return nullptr;
  }
  UndoCurve *undo = MEM_calloc_struct<UndoCurve>("undoCurve");
  if (!undo) {
    return nullptr;
  }
  undo->lastsel = curve_list_copy_mapped(&undo->nubase, cu->editnurb, cu->lastsel);
  return undo;
}

int curve_undo_to_edit(void *undo_data, void *data)
{
  UndoCurve *undo = static_cast<UndoCurve *>(undo_data);
  Curve *cu = static_cast<Curve *>(data);
  if (!undo || !cu->editnurb) {
    return 1;
  }
  QKE_nurb_list_free(cu->editnurb);
  // The step's lastsel is mapped into the fresh copies by index: the sixth point of a spline maps
  // to the sixth point of its duplicate. The step itself is unchanged, so it can be restored
  // again.
  cu->lastsel = curve_list_copy_mapped(cu->editnurb, &undo->nubase, undo->lastsel);
  /* The active index is not stored: a restored list may be shorter than the one it replaced. */
  if (cu->actnu >= QVI_list_count(cu->editnurb)) {
    cu->actnu = -1;
  }
  return 1;
}

void curve_undo_free(void *undo_data)
{
  UndoCurve *undo = static_cast<UndoCurve *>(undo_data);
  if (!undo) {
    return;
  }
  QKE_nurb_list_free(&undo->nubase);
  MEM_free_block(undo);
}

void ED_curve_undo_push(bContext *C, const char *name)
{
  ED_editmode_undo_push(C, name, curve_undo_get_data, curve_undo_free, curve_undo_to_edit,
                        curve_undo_from_edit, nullptr);
}
