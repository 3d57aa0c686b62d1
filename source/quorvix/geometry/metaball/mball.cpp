/* The metaball data block, its families and its registration with the core kernel. */
#include "QKE_mball.h"
#include "HOOK_registry.h"

#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_displist.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_object_bounds.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "material_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "scene_types.h"

/* Object.flag mirror of the base's dupli bit. */
constexpr int MB_OBJECT_FROMDUPLI = 0x200;

// Visible elements counted by the latest QKE_mball_basis_of_family call, whichever object that
// call was given. The polygoniser reads it through QKE_mball_family_element_count to size its
// element array, so a search for another family in between would leave a count that belongs to the
// wrong one.
static int mball_family_elements = 0;

static void mem_free_optional(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

MetaBall *QKE_mball_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  auto *mb = reinterpret_cast<MetaBall *>(QKE_id_create_in_list(&main->metaballs, ID_MB, name));
  if (!mb) {
    return nullptr;
  }
  mb->size[0] = mb->size[1] = mb->size[2] = 1.0f;
  mb->texflag = MB_AUTOSPACE;
  // The two lattice cube sizes of the polygoniser, wiresize outside a render and rendersize during
  // one. With these defaults a render has twice as many cubes along an axis.
  mb->wiresize = 0.4f;
  mb->rendersize = 0.2f;
  mb->thresh = 0.6f;
  mb->flag = MB_UPDATE_ALWAYS;
  return mb;
}

// Gives back the material users but keeps the slot array and totcol. Slots are cleared as they are
// released, so a second call, such as the one from QKE_mball_free, does not decrement twice.
void QKE_mball_unlink(MetaBall *mb)
{
  if (!mb || !mb->mat) {
    return;
  }
  for (int a = 0; a < mb->totcol; a++) {
    if (mb->mat[a]) {
      QKE_id_user_decrement(&mb->mat[a]->id);
    }
    mb->mat[a] = nullptr;
  }
}

// Frees what hangs on the block; the MetaBall memory itself is left to the caller.
void QKE_mball_free(MetaBall *mb)
{
  if (!mb) {
    return;
  }
  // Has to run before mat is freed, because the slots are read to find the materials to release.
  QKE_mball_unlink(mb);
  if (mb->adt) {
    if (QKE_scene_hooks.animdata_release) {
      QKE_scene_hooks.animdata_release(&mb->id);
    }
    mb->adt = nullptr;
  }
  mem_free_optional(mb->mat);
  mb->mat = nullptr;
  mem_free_optional(mb->bb);
  mb->bb = nullptr;
  QVI_list_free_links(&mb->elems);
  if (mb->disp.first) {
    QKE_displist_free_list(&mb->disp);
  }
}

MetaBall *QKE_mball_duplicate(MetaBall *mb)
{
  if (!mb) {
    return nullptr;
  }
  auto *mbn = reinterpret_cast<MetaBall *>(QKE_id_copy_generic(&mb->id));
  if (!mbn) {
    return nullptr;
  }
  // Emptied first so that the loop builds a list made of the element copies alone.
  mbn->elems.first = mbn->elems.last = nullptr;
  for (MetaElem *ml = static_cast<MetaElem *>(mb->elems.first); ml; ml = ml->next) {
    auto *copy = static_cast<MetaElem *>(MEM_duplicate_block(ml));
    QVI_list_push_back(&mbn->elems, copy);
    // lastelem is carried over by position, so the copy does not point back into the source's
    // list.
    if (mb->lastelem == ml) {
      mbn->lastelem = copy;
    }
  }
  // A lastelem that was not in the source's elems is not replaced by the loop; anything outside
  // the new list is dropped here.
  if (mbn->lastelem && QVI_list_index_of(&mbn->elems, mbn->lastelem) < 0) {
    mbn->lastelem = nullptr;
  }
  mbn->mat = mb->mat ? static_cast<Material **>(MEM_duplicate_block(mb->mat)) : nullptr;
  // Loops over the slots run up to totcol, so the count must be 0 when there is no array.
  if (!mbn->mat) {
    mbn->totcol = 0;
  }
  for (int a = 0; a < mbn->totcol; a++) {
    if (mbn->mat[a]) {
      // The materials are shared with the source: one more user per filled slot balances the
      // decrement in QKE_mball_unlink.
      QKE_id_user_increment(&mbn->mat[a]->id);
    }
  }
  mbn->bb = mb->bb ? static_cast<BoundBox *>(MEM_duplicate_block(mb->bb)) : nullptr;
  /* Caches and edit data are not copied. */
  mbn->disp.first = mbn->disp.last = nullptr;
  mbn->editelems = nullptr;
  return mbn;
}

void QKE_mball_make_local(MetaBall *mb)
{
  // Two callbacks for the generic code: one turns the block local in place, the other supplies a
  // duplicate, or null when copying fails.
  static const QKE_ObdataLocalOps ops = {
      -1,
      [](ID *id) {
        id->lib = nullptr;
        id->flag = 0;
        QKE_id_name_index_clear(); /* a local name now, not renamed */
      },
      [](ID *id) -> ID * {
        MetaBall *copy = QKE_mball_duplicate(reinterpret_cast<MetaBall *>(id));
        return copy ? &copy->id : nullptr;
      },
      nullptr,
  };
  if (mb) {
    QKE_obdata_make_local(&mb->id, &ops);
  }
}

/* ---- Families ---- */

int QKE_mball_is_basis(Object *ob)
{
  const char *name = ob->id.name + 2;
  const size_t len = strlen(name);
  if (len == 0) {
    return 1;
  }
  // Decided by the last character alone, without looking at other objects: "MBall" gives 1,
  // "MBall.001" gives 0, and so does "Ball2".
  const char last = name[len - 1];
  return (last >= '0' && last <= '9') ? 0 : 1;
}

// An edit list, while there is one, stands in for elems. QKE_metaball_elements_init makes the same
// choice, and the two must agree because one counts what the other stores.
static ListBase *mball_elements(MetaBall *mb)
{
  return mb->editelems ? mb->editelems : &mb->elems;
}

static int mball_visible_count(MetaBall *mb)
{
  int count = 0;
  for (MetaElem *ml = static_cast<MetaElem *>(mball_elements(mb)->first); ml; ml = ml->next) {
    if (!(ml->flag & MB_HIDE)) {
      count++;
    }
  }
  return count;
}

int QKE_mball_family_element_count(void)
{
  return mball_family_elements;
}

// Finds the family member with the lowest number, and as a side effect counts the visible elements
// of the whole family. Members are metaball objects whose names split into the same stem.
Object *QKE_mball_basis_of_family(Scene *scene, Object *ob)
{
  char stem[32], other[32];
  int number = 0, other_number = 0;
  QKE_id_name_split(ob->id.name + 2, stem, &number);
  // Reset before the scene test, so a failed search leaves 0 and the polygoniser then does
  // nothing.
  mball_family_elements = 0;
  if (QKE_scene_next_object(scene, 0, nullptr, nullptr) < 0) {
    return nullptr;
  }
  Object *basis = ob;
  int best = number;
  Base *base = nullptr;
  Object *m = nullptr;
  while (QKE_scene_next_object(scene, 1, &base, &m)) {
    if (!m || m->type != OB_META || !m->data) {
      continue;
    }
    MetaBall *mb = static_cast<MetaBall *>(m->data);
    if (m == ob) {
      mball_family_elements += mball_visible_count(mb);
      continue;
    }
    QKE_id_name_split(m->id.name + 2, other, &other_number);
    if (strcmp(other, stem) != 0) {
      continue;
    }
    mball_family_elements += mball_visible_count(mb);
    // A duplicated object adds its elements but cannot become the basis. With ob numbered 3 and
    // members 5 and 1, best stays 3 at the 5 and drops to 1. On a tie the earlier choice stays.
    if (other_number < best && !(m->flag & MB_OBJECT_FROMDUPLI)) {
      basis = m;
      best = other_number;
    }
  }
  return basis;
}

void QKE_mball_family_copy_properties(Scene *scene, Object *active)
{
  if (!active || active->type != OB_META || !active->data) {
    return;
  }
  const MetaBall *from = static_cast<MetaBall *>(active->data);
  char stem[32], other[32];
  int number = 0, other_number = 0;
  QKE_id_name_split(active->id.name + 2, stem, &number);
  if (QKE_scene_next_object(scene, 0, nullptr, nullptr) < 0) {
    return;
  }
  Base *base = nullptr;
  Object *m = nullptr;
  while (QKE_scene_next_object(scene, 1, &base, &m)) {
    if (!m || m == active || m->type != OB_META || !m->data) {
      continue;
    }
    QKE_id_name_split(m->id.name + 2, other, &other_number);
    if (strcmp(other, stem) == 0) {
      MetaBall *mb = static_cast<MetaBall *>(m->data);
      // The polygoniser takes these settings from the basis's MetaBall, which need not be the
      // active one, so they are kept equal across the family.
      mb->wiresize = from->wiresize;
      mb->rendersize = from->rendersize;
      mb->thresh = from->thresh;
      mb->flag = from->flag;
    }
  }
}

/* ---- Display list ---- */

void QKE_mball_texture_space(Object *ob)
{
  if (!ob->bb) {
    ob->bb = MEM_calloc_struct<BoundBox>("mb boundbox");
  }
  // Starts inverted so that the first vertex replaces both limits.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  for (DisplayList *dl = static_cast<DisplayList *>(ob->disp.first); dl; dl = dl->next) {
    for (int a = 0; a < dl->points && dl->verts; a++) {
      const float *v = dl->verts + 3 * a;
      for (int c = 0; c < 3; c++) {
        min[c] = v[c] < min[c] ? v[c] : min[c];
        max[c] = v[c] > max[c] ? v[c] : max[c];
      }
      any = true;
    }
  }
  // Without vertices the limits are still inverted, so a box from -1 to 1 is used instead.
  if (!any) {
    min[0] = min[1] = min[2] = -1.0f;
    max[0] = max[1] = max[2] = 1.0f;
  }
  QKE_boundbox_fill_min_max(ob->bb, min, max);
}

// Maps the vertices of the first display list into the object's bounding box, -1 to 1 on each
// axis. Returns null without a box or vertices; otherwise the caller owns the new array.
float *QKE_mball_orco(Object *ob)
{
  const DisplayList *dl = static_cast<const DisplayList *>(ob->disp.first);
  if (!ob->bb || !dl || !dl->verts || dl->points <= 0) {
    return nullptr;
  }
  const float(*vec)[3] = ob->bb->vec;
  const int opposite[3] = {4, 2, 1};
  float centre[3], half[3];
  for (int c = 0; c < 3; c++) {
    // With a box from 2 to 6 on one axis, centre is 4 and half is 2, so a vertex at 5 maps to 0.5.
    centre[c] = (vec[0][c] + vec[opposite[c]][c]) / 2.0f;
    half[c] = vec[opposite[c]][c] - centre[c];
  }
  auto *orco = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * 3 * size_t(dl->points), "MballOrco"));
  for (int a = 0; a < dl->points; a++) {
    for (int c = 0; c < 3; c++) {
      /* A flat box would divide by zero: its axis maps to 0. */
      orco[a * 3 + c] = half[c] != 0.0f ? (dl->verts[a * 3 + c] - centre[c]) / half[c] : 0.0f;
    }
  }
  return orco;
}

void QKE_mball_build_displist(Scene *scene, Object *ob)
{
  if (!ob || ob->type != OB_META) {
    return;
  }
  // Freed before the basis test, so a member that is not the basis ends up with an empty list; its
  // elements are part of the basis's surface.
  QKE_displist_free_list(&ob->disp);
  // Needed for its count as well as its answer: QKE_metaball_polygonize relies on the total this
  // search leaves behind.
  if (QKE_mball_basis_of_family(scene, ob) != ob) {
    return;
  }
  QKE_metaball_polygonize(scene, ob);
  // Reads the vertices just built, so it must follow the polygoniser. It comes before the lattice
  // call, so the box is that of the surface as polygonised.
  QKE_mball_texture_space(ob);
  QKE_metaball_lattice_deform(ob);
}

/* ---- Registration ---- */

static MetaBall *as_mball(ID *id)
{
  return reinterpret_cast<MetaBall *>(id);
}

static void mball_free_id(ID *id)
{
  QKE_mball_free(as_mball(id));
}

static ID *mball_copy_id(ID *id)
{
  MetaBall *copy = QKE_mball_duplicate(as_mball(id));
  return copy ? &copy->id : nullptr;
}

static void mball_make_local_id(ID *id)
{
  QKE_mball_make_local(as_mball(id));
}

static ID *mball_create_id(const char *name)
{
  MetaBall *mb = QKE_mball_create(name);
  return mb ? &mb->id : nullptr;
}

static void mball_unlink_id(ID *id)
{
  QKE_mball_unlink(as_mball(id));
}

static int (*previous_texture_space)(ID *data, short **texflag, float **loc, float **size,
                                     float **rot) = nullptr;

// Answers for metaballs and passes other data, null included, to the hook that was installed
// before. The results point into the MetaBall, so writing through them changes it.
static int mball_texture_space(ID *data, short **r_texflag, float **r_loc, float **r_size,
                               float **r_rot)
{
  if (!data || QKE_id_code(data) != ID_MB) {
    return previous_texture_space ? previous_texture_space(data, r_texflag, r_loc, r_size, r_rot)
                                  : 0;
  }
  MetaBall *mb = as_mball(data);
  if (r_texflag) {
    *r_texflag = &mb->texflag;
  }
  if (r_loc) {
    *r_loc = mb->loc;
  }
  if (r_size) {
    *r_size = mb->size;
  }
  if (r_rot) {
    *r_rot = mb->rot;
  }
  return 1;
}

// Returns the address of the field, which lets generic material code replace the array as well as
// read it.
static Material ***mball_material_array(ID *data)
{
  return &as_mball(data)->mat;
}

static short *mball_material_count(ID *data)
{
  return &as_mball(data)->totcol;
}

void QKE_mball_register_types(void)
{
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_MB)) {
    ops->free = mball_free_id;
    ops->copy = mball_copy_id;
    ops->make_local = mball_make_local_id;
  }
  QKE_ObjectHooks &hooks = QKE_object_hooks;
  HOOK_SET(hooks, mball_create, mball_create_id);
  HOOK_SET(hooks, mball_unlink_data, mball_unlink_id);
  HOOK_SET(hooks, mball_basis_of_family, QKE_mball_basis_of_family);
  // Without this test a second registration would store this function as its own predecessor, and
  // data of another type would recurse without end.
  if (hooks.obdata_texture_space != mball_texture_space) {
    previous_texture_space = hooks.obdata_texture_space;
    HOOK_REPLACE(QKE_object_hooks, obdata_texture_space, mball_texture_space);
  }
  HOOK_SET(QKE_object_eval_hooks, mball_build_displist, QKE_mball_build_displist);
  HOOK_SET(QKE_dag_hooks, metaball_basis, QKE_mball_basis_of_family);
  if (QKE_MaterialDataType *type = QKE_material_data_type(ID_MB)) {
    HOOK_SET(*type, material_array, mball_material_array);
    HOOK_SET(*type, material_count, mball_material_count);
  }
}
