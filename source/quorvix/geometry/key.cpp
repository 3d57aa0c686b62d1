/* The shape-key data block, its blocks and their names, and the conversions between blocks and
 * the points of meshes, lattices and curves. */

#include "QKE_key.h"
#include "key_owners.h"
#include "HOOK_registry.h"

#include "key_intern.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_rna_pointer.h"
#include "meshdata_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include <cstddef>
#include <cstring>

// Manages the life of a shape key, from creation for an owner through copying to release, and
// moves coordinates between its blocks and the geometry they describe. The owner's ID code fixes
// the element size when a key is made, and later reads and writes of block data depend on that
// layout. Filling a block swaps in a new allocation sized to the owner, while writing back is
// bounded by what the block really holds. The hooks may be empty, so each is tested before it is
// called.
QKE_KeyHooks QKE_key_hooks = {};
HOOK_TABLE_BEGIN(QKE_KeyHooks, QKE_key_hooks)
  HOOK_SLOT(animdata_release)
  HOOK_SLOT(animsys_eval_animdata)
  HOOK_SLOT(key_block_struct)
  HOOK_SLOT(struct_lookup_property)
  HOOK_SLOT(path_from_id_to_property)
HOOK_TABLE_END(QKE_key_hooks)
int key_slurph_speedup = 1;

// Limit handed to the unique-name helper for KeyBlock::name. The bounded copies take sizeof of the
// field instead, so a change to the field's size has to be carried over here.
constexpr int KEY_NAME_SIZE = 32;

// Zero marks an owner kind that cannot carry shape keys. Creation refuses such owners, and
// evaluation compares this result with the key's stored elemsize before it reads any block.
int key_elemsize_for_code(short code)
{
  if (code == ID_ME || code == ID_LT) {
    return KEY_ELEMSIZE_POINT;
  }
  if (code == ID_CU) {
    return KEY_ELEMSIZE_CURVE;
  }
  return 0;
}

// Falls back to the first block when refkey is unset, so the result is null only for a null key or
// an empty list.
KeyBlock *key_reference_block(Key *key)
{
  if (!key) {
    return nullptr;
  }
  return key->refkey ? key->refkey : static_cast<KeyBlock *>(key->block.first);
}

// Smaller of the block's stated count and the whole elements that fit in data. With totelem 10,
// elemsize 12 and 96 bytes allocated, 96 / 12 gives 8. The data is a separate argument because
// evaluation may pass a temporary array of edit-mesh positions in place of kb->data; it must be
// the start of a guarded allocation.
int key_block_usable_count(const Key *key, const KeyBlock *kb, const char *data)
{
  if (!key || !kb || !data || kb->totelem <= 0 || key->elemsize <= 0) {
    return 0;
  }
  const size_t capacity = MEM_block_length(data) / size_t(key->elemsize);
  return size_t(kb->totelem) > capacity ? int(capacity) : kb->totelem;
}

/* ---- Data block ---- */

/* A new key block in the current main database with one user and a unique name. The kernel's
 * type table allocates it once it knows the record's size; until then it is laid out here. */
static Key *key_new_in_main(const char *name)
{
  ListBase *list = QKE_main_list_of_idcode(QKE_globals.main, ID_KE);
  if (!list) {
    return nullptr;
  }
  ID *id = QKE_id_create_in_list(list, ID_KE, name);
  // A record shorter than Key cannot be used through a Key pointer, so it is dropped and the block
  // below lays one out at full size.
  if (id && MEM_block_length(id) < sizeof(Key)) {
    // Unlinking comes before freeing, or the main list would keep a pointer to freed memory.
    QKE_id_unlink_from_list(list, id);
    MEM_free_block(id);
    id = nullptr;
  }
  if (!id) {
    id = reinterpret_cast<ID *>(MEM_calloc_struct<Key>("key"));
    if (!id) {
      return nullptr;
    }
    // The ID code fills the first two bytes of the name, low byte first; the readable name starts
    // at name + 2, which is what key_copy_record passes on.
    id->name[0] = char(ID_KE & 0xFF);
    id->name[1] = char((ID_KE >> 8) & 0xFF);
    id->us = 1;
    QVI_list_push_back(list, id);
    QKE_id_assign_unique_name(list, id, name);
  }
  return reinterpret_cast<Key *>(id);
}

// Only the key records the link, through its from pointer. The owner is not changed, so attaching
// the key to it is left to the caller.
Key *QKE_key_create_for_id(ID *owner)
{
  if (!owner) {
    return nullptr;
  }
  const short code = QKE_id_code(owner);
  const int elemsize = key_elemsize_for_code(code);
  // Tested before anything is allocated, so an unsupported owner leaves no stray key in the main
  // database.
  if (elemsize == 0) {
    return nullptr;
  }
  Key *key = key_new_in_main("Key");
  if (!key) {
    return nullptr;
  }
  key->type = KEY_NORMAL;
  key->from = owner;
  key->elemsize = elemsize;
  // The leading byte agrees with the floats per element used by the conversions: four for curves
  // (x, y, z, tilt) and three for mesh or lattice points.
  if (code == ID_CU) {
    key->elemstr[0] = 4;
    key->elemstr[1] = char(KEY_ELEM_BPOINT);
  } else {
    key->elemstr[0] = 3;
    key->elemstr[1] = KEY_ELEM_POINT;
  }
  key->elemstr[2] = 0;
  return key;
}

/* The generic copy of the kernel, or the same steps here while the kernel cannot size keys. */
static Key *key_copy_record(Key *key)
{
  ID *copy = QKE_id_copy_generic(&key->id);
  if (copy) {
    return reinterpret_cast<Key *>(copy);
  }
  Key *fresh = key_new_in_main(key->id.name + 2);
  if (!fresh) {
    return nullptr;
  }
  // Copying starts after the ID so that the new record keeps its own name, list links and user
  // count. The block list and refkey still point at the source's blocks afterwards, and
  // QKE_key_duplicate has to reset them.
  std::memcpy(reinterpret_cast<char *>(fresh) + sizeof(ID),
              reinterpret_cast<const char *>(key) + sizeof(ID), sizeof(Key) - sizeof(ID));
  key->id.newid = &fresh->id;
  fresh->id.flag |= ID_FLAG_NEW;
  QKE_id_copy_properties_and_animdata(&fresh->id, &key->id);
  return fresh;
}

Key *QKE_key_duplicate(Key *key)
{
  if (!key) {
    return nullptr;
  }
  Key *copy = key_copy_record(key);
  if (!copy) {
    return nullptr;
  }
  // The copied list head still refers to the source's blocks. Without this reset, the appends
  // below would link the new blocks into the source's chain.
  copy->block.first = copy->block.last = nullptr;
  copy->refkey = nullptr;
  for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    KeyBlock *kbn = static_cast<KeyBlock *>(MEM_duplicate_block(kb));
    if (!kbn) {
      continue;
    }
    kbn->next = kbn->prev = nullptr;
    // Weights are temporary arrays attached during relative evaluation and freed through their
    // block. Sharing the pointer would free the same array twice.
    kbn->weights = nullptr;
    kbn->data = kb->data ? MEM_duplicate_block(kb->data) : nullptr;
    // Keeps the count in step with the data when the source had none or its copy could not be
    // allocated.
    if (!kbn->data) {
      kbn->totelem = 0;
    }
    QVI_list_push_back(&copy->block, kbn);
    // The reference is matched by source pointer, so the copy's refkey lands on its own
    // counterpart block.
    if (kb == key->refkey) {
      copy->refkey = kbn;
    }
  }
  return copy;
}

// Empties the key but does not free the Key record itself. Clearing adt, the list and refkey makes
// a second call harmless.
void QKE_key_release(Key *key)
{
  if (!key) {
    return;
  }
  if (key->adt && QKE_key_hooks.animdata_release) {
    QKE_key_hooks.animdata_release(&key->id);
    key->adt = nullptr;
  }
  while (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first)) {
    // The loop takes the list's first block again on each pass, so a block must leave the list
    // before its memory goes.
    QVI_list_unlink(&key->block, kb);
    if (kb->data) {
      MEM_free_block(kb->data);
    }
    if (kb->weights) {
      MEM_free_block(kb->weights);
    }
    MEM_free_block(kb);
  }
  key->refkey = nullptr;
}

void QKE_key_make_local(Key *key)
{
  if (!key) {
    return;
  }
  key->id.lib = nullptr;
  QKE_id_assign_unique_name(nullptr, &key->id, nullptr);
}

// The new block has no data and a totelem of zero until one of the fill functions runs on it.
KeyBlock *QKE_key_append_block(Key *key, const char *name)
{
  if (!key) {
    return nullptr;
  }
  // Read before the new block is linked, since the new position is derived from the previous
  // block.
  KeyBlock *last = static_cast<KeyBlock *>(key->block.last);
  KeyBlock *kb = MEM_calloc_struct<KeyBlock>("Keyblock");
  if (!kb) {
    return nullptr;
  }
  QVI_list_push_back(&key->block, kb);
  kb->type = KEY_CARDINAL;

  // Counts the new block too: the first unnamed block becomes "Basis" and an unnamed second one
  // gets "Key 1".
  const int total = QVI_list_count(&key->block);
  if (name) {
    QVI_str_copy_bounded_utf8(kb->name, name, sizeof(kb->name));
  } else if (total == 1) {
    QVI_str_copy_bounded(kb->name, "Basis", sizeof(kb->name));
  } else {
    QVI_str_format_bounded(kb->name, sizeof(kb->name), "Key %d", total - 1);
  }
  QVI_list_make_unique_name(&key->block, kb, "Key", '.', int(offsetof(KeyBlock, name)),
                            KEY_NAME_SIZE);

  kb->adrcode = short(total - 1);
  key->totkey++;
  if (key->totkey == 1) {
    key->refkey = kb;
  }
  kb->slidermin = 0.0f;
  kb->slidermax = 1.0f;
  // Relative keys get evenly spaced positions: 0.0, 0.1, 0.2 and so on. For other types pos stays
  // at the allocation's zero, and absolute evaluation expects the blocks to be sorted by it.
  if (key->type == KEY_RELATIVE) {
    kb->pos = last ? last->pos + 0.1f : 0.0f;
  }
  return kb;
}

Key *QKE_object_shape_key(Object *ob)
{
  if (!ob || !ob->data) {
    return nullptr;
  }
  ID *data = static_cast<ID *>(ob->data);
  const short code = QKE_id_code(data);
  // Object type and data code must agree before the data is asked for its key; curve and surface
  // objects share one code.
  const bool matches = (ob->type == OB_MESH && code == ID_ME) ||
                       ((ob->type == OB_CURVE || ob->type == OB_SURFACE) && code == ID_CU) ||
                       (ob->type == OB_LATTICE && code == ID_LT);
  const QKE_IDTypeOps *ops = matches ? QKE_idtype_ops(code) : nullptr;
  if (!ops || !ops->shape_key) {
    return nullptr;
  }
  ID *key = ops->shape_key(data);
  return (key && QKE_id_code(key) == ID_KE) ? reinterpret_cast<Key *>(key) : nullptr;
}

KeyBlock *QKE_object_active_key_block(Object *ob)
{
  Key *key = QKE_object_shape_key(ob);
  if (!key) {
    return nullptr;
  }
  // shapenr counts from one, so 1 selects list index 0.
  return static_cast<KeyBlock *>(QVI_list_link_at(&key->block, ob->shapenr - 1));
}

// Returns null while refkey is unset, without the first-block fallback of key_reference_block.
KeyBlock *QKE_object_reference_key_block(Object *ob)
{
  Key *key = QKE_object_shape_key(ob);
  return key ? key->refkey : nullptr;
}

// The index counts from zero, but the first block is refused: with totkey 3, only 1 and 2 are
// accepted. The loop also tests kb, in case the list is shorter than totkey.
KeyBlock *QKE_key_block_at(Key *key, int index)
{
  if (!key || index < 1 || index >= key->totkey) {
    return nullptr;
  }
  KeyBlock *kb = static_cast<KeyBlock *>(key->block.first);
  for (int i = 0; kb && i < index; i++) {
    kb = kb->next;
  }
  return kb;
}

KeyBlock *QKE_key_block_named(Key *key, const char *name)
{
  if (!key || !name) {
    return nullptr;
  }
  for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    if (std::strcmp(kb->name, name) == 0) {
      return kb;
    }
  }
  return nullptr;
}

char *QKE_key_block_value_path(Key *key, KeyBlock *kb)
{
  const QKE_KeyHooks &hooks = QKE_key_hooks;
  if (!key || !kb || !hooks.key_block_struct || !hooks.struct_lookup_property ||
      !hooks.path_from_id_to_property) {
    return nullptr;
  }
  PointerRNA ptr = QKE_rna_pointer_make(&key->id, hooks.key_block_struct, kb);
  PropertyRNA *prop = hooks.struct_lookup_property(&ptr, "value");
  return prop ? hooks.path_from_id_to_property(&ptr, prop) : nullptr;
}

/* ---- Conversions ---- */

/* Replaces kb's data by count zeroed elements of elemsize; false on no memory. */
static bool key_block_replace_data(KeyBlock *kb, int count, int elemsize)
{
  // Allocated before the old data is freed, so a failure leaves the block's data and count as they
  // were.
  void *data = MEM_alloc_block_zeroed(size_t(count) * size_t(elemsize), "kb->data");
  if (!data) {
    return false;
  }
  if (kb->data) {
    MEM_free_block(kb->data);
  }
  kb->data = data;
  kb->totelem = count;
  return true;
}

/* Points of a mesh (vertex positions) or lattice as first float, count and stride. */
static float *owner_points(ID *owner, int *r_count, int *r_stride)
{
  *r_count = 0;
  *r_stride = 0;
  if (!owner) {
    return nullptr;
  }
  const short code = QKE_id_code(owner);
  if (code == ID_ME) {
    MVert *verts = mesh_key_vertices(owner, r_count);
    *r_stride = int(sizeof(MVert));
    return verts ? verts->co : nullptr;
  }
  if (code == ID_LT) {
    return key_lattice_points(owner, r_count, r_stride);
  }
  return nullptr;
}

static void points_to_block(ID *owner, KeyBlock *kb)
{
  int count = 0, stride = 0;
  const float *points = owner_points(owner, &count, &stride);
  // Replacement is the last condition, so an owner without points leaves the block's existing data
  // in place.
  if (!points || count <= 0 || !key_block_replace_data(kb, count, KEY_ELEMSIZE_POINT)) {
    return;
  }
  float *fp = static_cast<float *>(kb->data);
  for (int i = 0; i < count; i++, fp += 3) {
    // Owner points are stepped by bytes, since other fields may lie between coordinates: with a
    // stride of 20, point 2 starts at byte 40. The block side is tightly packed.
    const float *co = reinterpret_cast<const float *>(reinterpret_cast<const char *>(points) +
                                                      ptrdiff_t(i) * stride);
    fp[0] = co[0];
    fp[1] = co[1];
    fp[2] = co[2];
  }
}

static void block_to_points(const KeyBlock *kb, ID *owner)
{
  int count = 0, stride = 0;
  float *points = owner_points(owner, &count, &stride);
  if (!points || !kb || !kb->data) {
    return;
  }
  const size_t held = MEM_block_length(kb->data) / KEY_ELEMSIZE_POINT;
  // The smallest of three counts wins: totelem 8, 10 owner points and room for 6 elements copy 6,
  // and the remaining points keep their values. A negative totelem skips the size_t comparison and
  // the loop.
  int n = kb->totelem < count ? kb->totelem : count;
  if (n > 0 && size_t(n) > held) {
    n = int(held);
  }
  const float *fp = static_cast<const float *>(kb->data);
  for (int i = 0; i < n; i++, fp += 3) {
    float *co = reinterpret_cast<float *>(reinterpret_cast<char *>(points) + ptrdiff_t(i) * stride);
    co[0] = fp[0];
    co[1] = fp[1];
    co[2] = fp[2];
  }
}

void QKE_key_block_fill_from_mesh(Mesh *mesh, KeyBlock *kb)
{
  if (kb) {
    points_to_block(reinterpret_cast<ID *>(mesh), kb);
  }
}

void QKE_key_block_to_mesh(const KeyBlock *kb, Mesh *mesh)
{
  block_to_points(kb, reinterpret_cast<ID *>(mesh));
}

void QKE_key_block_fill_from_lattice(Lattice *lattice, KeyBlock *kb)
{
  if (kb) {
    points_to_block(reinterpret_cast<ID *>(lattice), kb);
  }
}

void QKE_key_block_to_lattice(const KeyBlock *kb, Lattice *lattice)
{
  block_to_points(kb, reinterpret_cast<ID *>(lattice));
}

static bool spline_of(void *nurb, QKE_KeySpline *spline)
{
  // Zeroed first, so a view that is not filled in reads as having no points and is rejected.
  std::memset(spline, 0, sizeof(*spline));
  key_curve_spline_view(nurb, spline);
  return spline->points && spline->count > 0 &&
         (spline->kind == KEY_SPLINE_POINTS || spline->kind == KEY_SPLINE_BEZIER);
}

static float *spline_point(const QKE_KeySpline &spline, int i, int offset)
{
  return reinterpret_cast<float *>(spline.points + ptrdiff_t(i) * spline.stride + offset);
}

/* Bezier points fill three elements: handle, point, handle (9 floats), tilt, 2 zero floats.
 * Control points fill one: x, y, z, tilt. */
void QKE_key_block_fill_from_curve(Curve * /*curve*/, KeyBlock *kb, ListBase *splines)
{
  if (!kb || !splines) {
    return;
  }
  // The first pass sizes the data and the second writes it. Both must skip the same splines, or
  // the writes would outrun the allocation. A Bezier spline of 2 points and a control spline of 5
  // give 3 * 2 + 5 = 11 elements.
  int total = 0;
  QKE_KeySpline spline;
  for (Link *nu = static_cast<Link *>(splines->first); nu; nu = nu->next) {
    if (spline_of(nu, &spline)) {
      total += spline.kind == KEY_SPLINE_BEZIER ? 3 * spline.count : spline.count;
    }
  }
  if (total == 0 || !key_block_replace_data(kb, total, KEY_ELEMSIZE_CURVE)) {
    return;
  }
  float *fp = static_cast<float *>(kb->data);
  for (Link *nu = static_cast<Link *>(splines->first); nu; nu = nu->next) {
    if (!spline_of(nu, &spline)) {
      continue;
    }
    for (int i = 0; i < spline.count; i++) {
      const float *co = spline_point(spline, i, spline.position_offset);
      const float tilt = *spline_point(spline, i, spline.tilt_offset);
      if (spline.kind == KEY_SPLINE_BEZIER) {
        std::memcpy(fp, co, 9 * sizeof(float));
        fp[9] = tilt;
        // Twelve floats are three elements of four. Floats 10 and 11 are not written and keep the
        // zero from the allocation.
        fp += 12;
      } else {
        std::memcpy(fp, co, 3 * sizeof(float));
        fp[3] = tilt;
        fp += 4;
      }
    }
  }
}

void QKE_key_block_to_curve(const KeyBlock *kb, Curve * /*curve*/, ListBase *splines)
{
  if (!kb || !kb->data || !splines) {
    return;
  }
  const size_t held = MEM_block_length(kb->data) / KEY_ELEMSIZE_CURVE;
  // left counts elements, not points, and never exceeds what the data can hold.
  int left = kb->totelem < 0 ? 0 : kb->totelem;
  if (size_t(left) > held) {
    left = int(held);
  }
  const float *fp = static_cast<const float *>(kb->data);
  QKE_KeySpline spline;
  for (Link *nu = static_cast<Link *>(splines->first); nu; nu = nu->next) {
    if (!spline_of(nu, &spline)) {
      continue;
    }
    for (int i = 0; i < spline.count; i++) {
      float *co = spline_point(spline, i, spline.position_offset);
      float *tilt = spline_point(spline, i, spline.tilt_offset);
      if (spline.kind == KEY_SPLINE_BEZIER) {
        // Stops the whole conversion rather than reading part of a point. With 7 elements left,
        // two Bezier points use 6 and the third finds only 1, so it and all later splines keep
        // their values.
        if (left < 3) {
          return;
        }
        std::memcpy(co, fp, 9 * sizeof(float));
        *tilt = fp[9];
        fp += 12;
        left -= 3;
      } else {
        if (left < 1) {
          return;
        }
        std::memcpy(co, fp, 3 * sizeof(float));
        *tilt = fp[3];
        fp += 4;
        left -= 1;
      }
    }
  }
}
