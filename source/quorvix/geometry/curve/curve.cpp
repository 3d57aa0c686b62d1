/* The curve data block: creation with its defaults, its kind, dropping users, freeing,
 * copying, making local, and the bound box and automatic texture space from its display
 * lists. */
#include "QKE_curve.h"
#include "HOOK_registry.h"

#include "QKE_displist.h"
#include "curve_intern.h"
#include "QKE_key.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_object_bounds.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_vfont.h"
#include "QVI_listbase.h"

#include "key_types.h"
#include "material_types.h"
#include "object_types.h"
#include "vfont_types.h"

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>

// Starts with every slot null, so code that calls through a slot tests it first, as
// QKE_curve_free_editfont does.
QKE_CurveDataHooks QKE_curve_data_hooks = {};
HOOK_TABLE_BEGIN(QKE_CurveDataHooks, QKE_curve_data_hooks)
  HOOK_SLOT(curve_path_build)
  HOOK_SLOT(path_measure)
  HOOK_SLOT(path_point)
  HOOK_SLOT(editfont_free)
HOOK_TABLE_END(QKE_curve_data_hooks)

Curve *QKE_curve_create(const char *name, int type)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  // The block is registered in the curve list of the current main, so without a main there is
  // nothing to create it in and the result is null.
  Curve *cu = reinterpret_cast<Curve *>(QKE_id_create_in_list(&main->curves, ID_CU, name));
  if (!cu) {
    return nullptr;
  }
  cu->size[0] = cu->size[1] = cu->size[2] = 1.0f;
  cu->width = 1.0f;
  cu->wordspace = 1.0f;
  cu->flag = CU_FRONT | CU_BACK | CU_PATH_RADIUS;
  cu->linedist = 1.0f;
  cu->spacing = 1.0f;
  cu->pathlen = 100;
  cu->fsize = 1.0f;
  cu->resolu = cu->resolv = 12;
  cu->ulheight = 0.05f;
  cu->texflag = 1;
  cu->twist_mode = CU_TWIST_MINIMUM;
  cu->bb = QKE_boundbox_alloc_default();
  if (type == OB_TEXT) {
    VFont *font = QKE_vfont_get_builtin();
    cu->vfont = cu->vfontb = cu->vfonti = cu->vfontbi = font;
    if (font) {
      // The font fills four slots and each slot counts as one user. QKE_curve_unlink gives them
      // back one by one, so the count has to rise by four here.
      font->id.us = short(font->id.us + 4);
    }
    // Twelve bytes hold the four letters and their terminator with room to spare. The character
    // info array has the same number of entries, and len leaves the terminator out.
    cu->str = static_cast<char *>(MEM_alloc_block_zeroed(12, "str"));
    std::strcpy(cu->str, "Text");
    cu->len = 4;
    cu->strinfo = static_cast<CharInfo *>(MEM_alloc_block_zeroed(12 * sizeof(CharInfo), "strinfo new"));
    cu->totbox = cu->actbox = 1;
    cu->tb = static_cast<TextBox *>(MEM_alloc_block_zeroed(256 * sizeof(TextBox), "textbox"));
  }
  return cu;
}

// Derives the kind from the content, not from a stored type: a font makes it text, then any spline
// with more than one row makes it a surface. A block without font or splines counts as a curve.
int QKE_curve_kind(const Curve *cu)
{
  if (cu->vfont) {
    return OB_TEXT;
  }
  for (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    if (nu->pntsv > 1) {
      return OB_SURFACE;
    }
  }
  return OB_CURVE;
}

// The data pointer is cast without a check, so the object must already hold curve data.
void QKE_object_curve_type_sync(Object *ob)
{
  if (ob && ob->data) {
    ob->type = short(QKE_curve_kind(static_cast<Curve *>(ob->data)));
  }
}

static void drop_user(ID *id)
{
  if (id) {
    QKE_id_user_decrement(id);
  }
}

// Gives up the users held on materials, fonts and the shape key. Each pointer is cleared once its
// user is dropped, so a second call cannot drop it twice. The material array itself stays
// allocated.
void QKE_curve_unlink(Curve *cu)
{
  for (int a = 0; a < cu->totcol && cu->mat; a++) {
    drop_user(cu->mat[a] ? &cu->mat[a]->id : nullptr);
    cu->mat[a] = nullptr;
  }
  // Slots are handled one at a time even if they share a font, matching the one user per slot
  // taken at creation and duplication.
  for (VFont **font : {&cu->vfont, &cu->vfontb, &cu->vfonti, &cu->vfontbi}) {
    drop_user(*font ? &(*font)->id : nullptr);
    *font = nullptr;
  }
  drop_user(cu->key ? &cu->key->id : nullptr);
  cu->key = nullptr;
}

void QKE_curve_free_editfont(Curve *cu)
{
  if (!cu->editfont) {
    return;
  }
  if (QKE_curve_data_hooks.editfont_free) {
    QKE_curve_data_hooks.editfont_free(cu->editfont);
  }
  else {
    curve_mem_free(cu->editfont);
  }
  cu->editfont = nullptr;
}

static void path_free(Curve *cu)
{
  if (!cu->path) {
    return;
  }
  if (QKE_object_hooks.path_free) {
    QKE_object_hooks.path_free(cu->path);
  }
  cu->path = nullptr;
}

// Frees what the block owns but not the Curve struct itself. Pointers are cleared after freeing,
// so nothing dangles if the struct is used or freed again.
void QKE_curve_free(Curve *cu)
{
  QKE_nurb_list_free(&cu->nurb);
  QKE_curve_bevel_lists_free(&cu->bev);
  QKE_displist_free_list(&cu->disp);
  QKE_curve_free_editfont(cu);
  if (cu->editnurb) {
    // The edit list head is a separate allocation, so its splines go first and the head after
    // them.
    QKE_nurb_list_free(cu->editnurb);
    curve_mem_free(cu->editnurb);
    cu->editnurb = nullptr;
  }
  // Must run before the material array is freed below, because it walks that array to drop the
  // users.
  QKE_curve_unlink(cu);
  if (cu->adt && QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(&cu->id);
  }
  cu->adt = nullptr;
  curve_mem_free(cu->mat);
  curve_mem_free(cu->str);
  curve_mem_free(cu->strinfo);
  curve_mem_free(cu->bb);
  cu->mat = nullptr;
  cu->str = nullptr;
  cu->strinfo = nullptr;
  cu->bb = nullptr;
  path_free(cu);
  curve_mem_free(cu->tb);
  cu->tb = nullptr;
  curve_mem_free(cu->selboxes);
  cu->selboxes = nullptr;
}

Curve *QKE_curve_duplicate(Curve *cu)
{
  if (!cu) {
    return nullptr;
  }
  Curve *cun = reinterpret_cast<Curve *>(QKE_id_copy_generic(&cu->id));
  if (!cun) {
    return nullptr;
  }
  // The generic copy still carries the list pointers of the source. Without this reset the new
  // splines would be appended to the source's own list.
  cun->nurb.first = cun->nurb.last = nullptr;
  for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    QVI_list_push_back(&cun->nurb, duplicateNurb(nu));
  }
  // The array is duplicated but the materials are shared, so each one gains a user for the new
  // block.
  cun->mat = static_cast<Material **>(MEM_duplicate_block(cu->mat));
  for (int a = 0; cun->mat && a < cun->totcol; a++) {
    if (cun->mat[a]) {
      QKE_id_user_increment(&cun->mat[a]->id);
    }
  }
  cun->str = static_cast<char *>(MEM_duplicate_block(cu->str));
  cun->strinfo = static_cast<CharInfo *>(MEM_duplicate_block(cu->strinfo));
  cun->tb = static_cast<TextBox *>(MEM_duplicate_block(cu->tb));
  cun->bb = static_cast<BoundBox *>(MEM_duplicate_block(cu->bb));
  cun->key = QKE_key_duplicate(cu->key);
  if (cun->key) {
    // The duplicated key has to point back to the new curve as its owner, not to the source.
    cun->key->from = &cun->id;
  }
  // Display lists, bevel lists, path and edit data stay with the source. Sharing them would make
  // both blocks free the same memory.
  cun->disp.first = cun->disp.last = nullptr;
  cun->bev.first = cun->bev.last = nullptr;
  cun->path = nullptr;
  cun->editnurb = nullptr;
  cun->editfont = nullptr;
  cun->selboxes = nullptr;
  // One extra user per filled slot, so that freeing the copy leaves the source's counts intact.
  for (VFont *font : {cun->vfont, cun->vfontb, cun->vfonti, cun->vfontbi}) {
    if (font) {
      QKE_id_user_increment(&font->id);
    }
  }
  return cun;
}

// Detaches the block from its library and clears its flags before asking for a unique name, so the
// naming step already sees a local block.
static void curve_become_local(Curve *cu)
{
  cu->id.lib = nullptr;
  cu->id.flag = 0;
  QKE_id_assign_unique_name(nullptr, &cu->id, nullptr);
}

void QKE_curve_make_local(Curve *cu)
{
  if (!cu || !cu->id.lib) {
    return;
  }
  if (cu->vfont) {
    cu->vfont->id.lib = nullptr;
    QKE_id_name_index_clear(); /* a local name now, not renamed */
  }
  // The lambdas capture nothing, so they convert to plain function pointers, and the static table
  // outlives the call. The second lambda passes a failed duplication on as null.
  static const QKE_ObdataLocalOps ops = {
      -1,
      [](ID *id) { curve_become_local(reinterpret_cast<Curve *>(id)); },
      [](ID *id) -> ID * {
        Curve *copy = QKE_curve_duplicate(reinterpret_cast<Curve *>(id));
        return copy ? &copy->id : nullptr;
      },
      nullptr,
  };
  QKE_obdata_make_local(&cu->id, &ops);
}

void QKE_curve_texture_space(Curve *cu)
{
  if (!cu->bb) {
    cu->bb = static_cast<BoundBox *>(MEM_alloc_block_zeroed(sizeof(BoundBox), "boundbox"));
  }
  // The limits start inverted, so the first vertex sets both. If no vertex is found they would
  // stay inverted, hence the flag and the fallback box from -1 to 1.
  float min[3] = {1.0e30f, 1.0e30f, 1.0e30f}, max[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
  bool any = false;
  for (DisplayList *dl = static_cast<DisplayList *>(cu->disp.first); dl; dl = dl->next) {
    const int n = QKE_displist_vertex_count(dl);
    for (int a = 0; a < n && dl->verts; a++) {
      any = true;
      for (int k = 0; k < 3; k++) {
        min[k] = std::min(min[k], dl->verts[3 * a + k]);
        max[k] = std::max(max[k], dl->verts[3 * a + k]);
      }
    }
  }
  if (!any) {
    min[0] = min[1] = min[2] = -1.0f;
    max[0] = max[1] = max[2] = 1.0f;
  }
  QKE_boundbox_fill_min_max(cu->bb, min, max);
  // With this bit set, which is the default at creation, location and size follow the box: limits
  // of 2 and 6 give centre 4 and half extent 2. Without it, the existing texture space is kept.
  if (cu->texflag & 1) {
    for (int k = 0; k < 3; k++) {
      cu->loc[k] = (min[k] + max[k]) / 2.0f;
      float size = (max[k] - min[k]) / 2.0f;
      // A flat curve has no extent on one axis. Size 1 there, and a floor of 0.00001 for tiny
      // extents, keep the size usable as a divisor.
      if (size == 0.0f) {
        size = 1.0f;
      }
      else if (size > 0.0f && size < 0.00001f) {
        size = 0.00001f;
      }
      else if (size < 0.0f && size > -0.00001f) {
        size = -0.00001f;
      }
      cu->size[k] = size;
      cu->rot[k] = 0.0f;
    }
  }
}

// Tells whether a spline's evaluated point count is acceptable; zero is. The wide type lets a
// count too large for int arrive intact and be refused, as a negative one is. A refusal is
// reported on stderr, and cu may be null.
bool curve_eval_count_fits(const Curve *cu, long long count)
{
  if (count >= 0 && count <= CURVE_MAX_EVAL_POINTS) {
    return true;
  }
  std::fprintf(stderr, "curve %s: a spline of %lld evaluated points is skipped (at most %d)\n",
               cu ? cu->id.name + 2 : "?", count, CURVE_MAX_EVAL_POINTS);
  return false;
}
