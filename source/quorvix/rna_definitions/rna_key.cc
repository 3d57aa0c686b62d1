/* Shape keys: the "Key" data block, its blocks ("ShapeKey") and the points inside a block, whose
 * layout follows the key's user (mesh and lattice points, curve points, Bezier triples). A block
 * pointer's owner is either the key or the data block using it; the key is found from either. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "QKE_animsys.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cstdio>

// Gives the Key behind an ID. A Key stands for itself, while a mesh, lattice or curve gives its
// key field, which can be null. A null id and any other ID type give null too, so callers test the
// result instead of checking the owner's type first.
Key *rna_shape_key_of_owner(ID *id)
{
  if (!id) {
    return nullptr;
  }
  switch (QKE_id_code(id)) {
    // Needed because a block reached through the key's own "keys" collection has the Key as its
    // owner, not the geometry that uses it.
    case ID_KE:
      return reinterpret_cast<Key *>(id);
    case ID_ME:
      return reinterpret_cast<Mesh *>(id)->key;
    case ID_LT:
      return reinterpret_cast<Lattice *>(id)->key;
    case ID_CU:
      return reinterpret_cast<Curve *>(id)->key;
  }
  return nullptr;
}

// Update callback of most properties here. It finds the Key from the pointer's owner, then walks
// every object in main and tags those whose shape key is that same Key. Several objects can share
// one piece of geometry, so the walk goes on after a match. The definition half refers to this
// function by its name as text, so a rename has to be made in both places.
void rna_key_recalc_users(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  Key *key = rna_shape_key_of_owner(ptr->owner_id);
  if (!main || !key) {
    return;
  }
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // The key is known to be non-null here, so an object for which this call gives null cannot
    // match.
    if (QKE_object_shape_key(ob) == key) {
      DAG_tag_id_and_flush(&ob->id, 2);
      rna_notifier_add_global(NOTIFY_OBJECT | NDATA_MODIFIER, ob);
    }
  }
}

// Renames a block and keeps animation in step: the old name is saved, the new one stored and made
// unique within the Key, and only then are animation paths rewritten. Without an owner or a Key
// the new name is still stored, but it is not made unique and no path is changed.
static void rna_ShapeKey_name_set(PointerRNA *ptr, const char *value)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  char oldname[sizeof(kb->name)];
  // Must run before kb->name is overwritten, since the path rename at the end needs both texts.
  // The buffer has the size of the field, so the old name fits whole.
  QVI_str_copy_bounded(oldname, kb->name, sizeof(oldname));
  QVI_str_copy_bounded(kb->name, value, sizeof(kb->name));
  if (!ptr->owner_id) {
    return;
  }
  Key *key = rna_shape_key_of_owner(ptr->owner_id);
  if (!key) {
    return;
  }
  // This can change kb->name once more when another block already has the name, so it has to come
  // before the path rename; otherwise the paths would be given a name the block does not end up
  // with.
  QVI_list_make_unique_name(&key->block, kb, "Key", '.', offsetof(KeyBlock, name),
                            sizeof(kb->name));
  // "keys" is the collection's identifier, as it also appears in the text built by
  // rna_ShapeKey_path. Renaming the collection means changing it here as well.
  QKE_animdata_rename_paths_all("keys", oldname, kb->name);
}

// Clamps to the block's own slider limits instead of refusing the value. With slidermin 0 and
// slidermax 1, an input of 1.5 is stored as 1 and -0.2 as 0.
static void rna_ShapeKey_value_set(PointerRNA *ptr, float value)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  if (value < kb->slidermin) {
    value = kb->slidermin;
  }
  else if (value > kb->slidermax) {
    value = kb->slidermax;
  }
  kb->curval = value;
}

// Reports the same two fields that rna_ShapeKey_value_set clamps to, so the range shown and the
// range stored agree. Change the two functions together.
static void rna_ShapeKey_value_range(PointerRNA *ptr, float *min, float *max)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  *min = kb->slidermin;
  *max = kb->slidermax;
}

// The block stores its relative key as a position in the Key's list, not as a pointer, so the
// block is looked up on each read: a stored 2 means the third block. If the position is at or past
// totkey, or the owner has no Key, a null block is passed on.
static PointerRNA rna_ShapeKey_relative_key_get(PointerRNA *ptr)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  Key *key = rna_shape_key_of_owner(ptr->owner_id);
  KeyBlock *relative = nullptr;
  if (key && kb->relative < key->totkey) {
    relative = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, kb->relative));
  }
  return rna_pointer_derive_child(ptr, &RNA_ShapeKey, relative);
}

// Turns the chosen block back into its position. A block that is not in this Key's list gives -1
// and the earlier choice stays. Since a position is kept, code that reorders the list has to
// adjust the relative fields, or they will mean other blocks.
static void rna_ShapeKey_relative_key_set(PointerRNA *ptr, PointerRNA value)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  Key *key = rna_shape_key_of_owner(ptr->owner_id);
  if (!key) {
    return;
  }
  const int index = QVI_list_index_of(&key->block, value.data);
  if (index != -1) {
    kb->relative = static_cast<short>(index);
  }
}

// The path starts at the owner, so it depends on how the block was reached. A block named Smile is
// keys["Smile"] from the Key itself, but shape_keys.keys["Smile"] from a mesh, where the Key is
// one step further away.
static char *rna_ShapeKey_path(PointerRNA *ptr)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  char buf[96];
  if (ptr->owner_id && QKE_id_code(ptr->owner_id) != ID_KE) {
    snprintf(buf, sizeof(buf), "shape_keys.keys[\"%s\"]", kb->name);
  }
  else {
    snprintf(buf, sizeof(buf), "keys[\"%s\"]", kb->name);
  }
  // The buffer ends with this function, so the caller is given a copy.
  return QVI_str_dup(buf);
}

/* The item size and count of a block's points, and their type. */
static StructRNA *rna_key_point_layout(PointerRNA *ptr, int *r_size, int *r_count)
{
  // One answer holds for the whole block. Iteration, length and index lookup all ask here, which
  // keeps their stride and count equal. Both outputs are set before the first return; without a
  // Key they are 0, which the callers treat as a block with no points.
  KeyBlock *kb = static_cast<KeyBlock *>(ptr->data);
  Key *key = rna_shape_key_of_owner(ptr->owner_id);
  *r_size = key ? key->elemsize : 0;
  *r_count = key ? kb->totelem : 0;
  // Anything but a curve as the key's user, and a key with no user at all, gets the plain point
  // type, which has coordinates only.
  if (!key || !key->from || QKE_id_code(key->from) != ID_CU) {
    return &RNA_ShapeKeyPoint;
  }
  const Nurb *first = static_cast<const Nurb *>(reinterpret_cast<Curve *>(key->from)->nurb.first);
  // A Bezier triple takes the room of three stored elements, so the item size triples and the
  // count drops to a third. A block with 12 elements is seen as 4 items, and the total number of
  // bytes stays the same.
  if (first && first->bezt) {
    *r_size *= 3;
    *r_count /= 3;
    return &RNA_ShapeKeyBezierPoint;
  }
  return &RNA_ShapeKeyCurvePoint;
}

// Starts a walk over the block's points with the item size as stride. A missing data array or a
// size of 0 is turned into a count of 0, so the walk is empty and the array is never read.
static void rna_ShapeKey_data_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  int size, count;
  StructRNA *type = rna_key_point_layout(ptr, &size, &count);
  void *data = static_cast<KeyBlock *>(ptr->data)->data;
  rna_iterator_array_start(iter, data, size, data && size > 0 ? count : 0, 0, nullptr);
  // The next and get callbacks receive only the iterator, so the block's pointer is kept here for
  // them to work out the layout again.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, type, rna_iterator_array_get(iter));
  }
}

// Steps first and then builds the pointer for the new item. Past the end iter->ptr is not
// refreshed, so valid has to be tested before it is used.
static void rna_ShapeKey_data_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    int size, count;
    StructRNA *type = rna_key_point_layout(&iter->parent, &size, &count);
    iter->ptr = rna_pointer_derive_child(&iter->parent, type, rna_iterator_array_get(iter));
  }
}

// Unlike begin and next, this does not look at valid, so call it only while the iterator stands on
// an item.
static PointerRNA rna_ShapeKey_data_get(CollectionIterator *iter)
{
  int size, count;
  StructRNA *type = rna_key_point_layout(&iter->parent, &size, &count);
  return rna_pointer_derive_child(&iter->parent, type, rna_iterator_array_get(iter));
}

// Applies the same test as rna_ShapeKey_data_begin, so the length equals the number of points a
// walk visits.
static int rna_ShapeKey_data_length(PointerRNA *ptr)
{
  int size, count;
  rna_key_point_layout(ptr, &size, &count);
  return static_cast<KeyBlock *>(ptr->data)->data && size > 0 ? count : 0;
}

// Reaches a point without walking. The index counts items, not stored elements: for a Bezier block
// of 12 elements, 3 is the last valid index and 4 gives PointerRNA_NULL, as does any negative
// index.
static PointerRNA rna_ShapeKey_data_lookup_int(PointerRNA *ptr, int index)
{
  int size, count;
  StructRNA *type = rna_key_point_layout(ptr, &size, &count);
  char *data = static_cast<char *>(static_cast<KeyBlock *>(ptr->data)->data);
  if (!data || size <= 0 || index < 0 || index >= count) {
    return PointerRNA_NULL;
  }
  // The data is a char pointer, so the offset is in bytes: index 2 with an item size of 16 lands
  // at byte 32. Widening the index before the multiplication keeps large blocks from overflowing
  // int.
  return rna_pointer_derive_child(ptr, type, data + static_cast<size_t>(index) * size);
}

/* Point coordinates at a float offset inside the item. */
static void rna_key_point_get(PointerRNA *ptr, int offset, float *values)
{
  // The cast comes before the addition, so the offset counts floats: 3 moves on by three floats,
  // not three bytes.
  const float *item = static_cast<const float *>(ptr->data) + offset;
  values[0] = item[0];
  values[1] = item[1];
  values[2] = item[2];
}

// The pointer leads straight into the block's data array, so this changes the shape itself.
// Objects are tagged by the property's update callback, not from here.
static void rna_key_point_set(PointerRNA *ptr, int offset, const float *values)
{
  float *item = static_cast<float *>(ptr->data) + offset;
  item[0] = values[0];
  item[1] = values[1];
  item[2] = values[2];
}

// Each use makes a getter and a setter with the offset built in. Their names are put together from
// the arguments, so ShapeKeyPoint and co give rna_ShapeKeyPoint_co_get, and the definition half
// must spell the same names as text.
#define RNA_KEY_POINT_COORDS(type, name, offset)                                               \
  static void rna_##type##_##name##_get(PointerRNA *ptr, float *values)                       \
  {                                                                                            \
    rna_key_point_get(ptr, offset, values);                                                    \
  }                                                                                            \
  static void rna_##type##_##name##_set(PointerRNA *ptr, const float *values)                 \
  {                                                                                            \
    rna_key_point_set(ptr, offset, values);                                                    \
  }

// Offsets are in floats. A Bezier item has its first handle at floats 0 to 2, the point itself at
// 3 to 5 and the second handle at 6 to 8.
RNA_KEY_POINT_COORDS(ShapeKeyPoint, co, 0)
RNA_KEY_POINT_COORDS(ShapeKeyCurvePoint, co, 0)
RNA_KEY_POINT_COORDS(ShapeKeyBezierPoint, handle_1_co, 0)
RNA_KEY_POINT_COORDS(ShapeKeyBezierPoint, co, 3)
RNA_KEY_POINT_COORDS(ShapeKeyBezierPoint, handle_2_co, 6)

static float rna_ShapeKeyCurvePoint_tilt_get(PointerRNA *ptr)
{
  // Index 3 is the float right after the three coordinates of a curve point.
  return static_cast<const float *>(ptr->data)[3];
}

static void rna_ShapeKeyCurvePoint_tilt_set(PointerRNA *ptr, float value)
{
  static_cast<float *>(ptr->data)[3] = value;
}

#else

// These numbers are what the block's type field holds, so renumbering an entry would change the
// meaning of blocks that already use it. The entry with a null identifier ends the list.
static const EnumPropertyItem key_interpolation_items[] = {
    {0, "KEY_LINEAR", 0, "Linear", ""},
    {1, "KEY_CARDINAL", 0, "Cardinal", ""},
    {2, "KEY_BSPLINE", 0, "BSpline", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Defines one three-float property served by the accessor pair made in the runtime half. The
// accessors are passed as text, so the compiler does not notice a misspelt name here.
static void def_point_coords(StructRNA *srna, const char *identifier, const char *ui_name,
                             const char *get, const char *set)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_array(prop, 3);
  RNA_def_property_float_funcs(prop, get, set, nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");
}

// The struct names have to match the RNA_ShapeKey...Point types that rna_key_point_layout hands
// out. The points are raw floats, so every property goes through accessors instead of being mapped
// to a named field.
static void rna_def_key_points(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ShapeKeyPoint", nullptr);
  RNA_def_struct_ui_text_set(srna, "Shape Key Point", "Point in a shape key");
  def_point_coords(srna, "co", "Location", "rna_ShapeKeyPoint_co_get", "rna_ShapeKeyPoint_co_set");

  srna = RNA_def_struct(root, "ShapeKeyCurvePoint", nullptr);
  RNA_def_struct_ui_text_set(srna, "Shape Key Curve Point", "Point in a shape key for curves");
  def_point_coords(srna, "co", "Location", "rna_ShapeKeyCurvePoint_co_get",
                   "rna_ShapeKeyCurvePoint_co_set");
  PropertyRNA *prop = RNA_def_property(srna, "tilt", PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_funcs(prop, "rna_ShapeKeyCurvePoint_tilt_get",
                               "rna_ShapeKeyCurvePoint_tilt_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Tilt", "");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  srna = RNA_def_struct(root, "ShapeKeyBezierPoint", nullptr);
  RNA_def_struct_ui_text_set(srna, "Shape Key Bezier Point",
                             "Point in a shape key for bezier curves");
  def_point_coords(srna, "handle_1_co", "Handle 1 Location",
                   "rna_ShapeKeyBezierPoint_handle_1_co_get",
                   "rna_ShapeKeyBezierPoint_handle_1_co_set");
  def_point_coords(srna, "co", "Location", "rna_ShapeKeyBezierPoint_co_get",
                   "rna_ShapeKeyBezierPoint_co_set");
  def_point_coords(srna, "handle_2_co", "Handle 2 Location",
                   "rna_ShapeKeyBezierPoint_handle_2_co_get",
                   "rna_ShapeKeyBezierPoint_handle_2_co_set");
}

// Describes one block on top of the KeyBlock struct. Where the property name differs from the
// field, a mapping call joins them: frame reads pos, value reads curval and interpolation reads
// type.
static void rna_def_keyblock(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ShapeKey", nullptr);
  RNA_def_struct_sdna(srna, "KeyBlock");
  RNA_def_struct_ui_text_set(srna, "Shape Key", "Shape key in a shape keys datablock");
  RNA_def_struct_ui_icon(srna, 176);
  RNA_def_struct_path_func(srna, "rna_ShapeKey_path");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  // Only the setter is special; it makes the name unique and updates animation paths, which a
  // plain write to the field would not do.
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_ShapeKey_name_set");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "frame", PROP_FLOAT, PROP_TIME);
  RNA_def_property_float_sdna(prop, nullptr, "pos");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Frame", "Frame for absolute keys");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  prop = RNA_def_property(srna, "value", PROP_FLOAT, PROP_FACTOR);
  RNA_def_property_float_sdna(prop, nullptr, "curval");
  // The fixed range is 0 to 1, but the range callback supplies each block's own limits. The UI
  // range reaches from -10 to 10, the same span that slider_min and slider_max may take.
  RNA_def_property_range(prop, 0.0, 1.0);
  RNA_def_property_ui_range(prop, -10.0, 10.0, 10, 3);
  RNA_def_property_float_funcs(prop, nullptr, "rna_ShapeKey_value_set",
                               "rna_ShapeKey_value_range");
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Value", "Value of shape key at the current frame");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  prop = RNA_def_property(srna, "interpolation", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "type");
  RNA_def_property_enum_items(prop, key_interpolation_items);
  RNA_def_property_ui_text_set(prop, "Interpolation", "Interpolation type");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  prop = RNA_def_property(srna, "vertex_group", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "vgroup");
  RNA_def_property_ui_text_set(prop, "Vertex Group", "Vertex weight group, to blend with basis shape");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  prop = RNA_def_property(srna, "relative_key", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "ShapeKey");
  // The relative field is only a number, so the pointer that users see has to be made and read
  // back by these functions.
  RNA_def_property_pointer_funcs(prop, "rna_ShapeKey_relative_key_get",
                                 "rna_ShapeKey_relative_key_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Relative Key", "Shape used as a relative key");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  prop = RNA_def_property(srna, "mute", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", 0x1);
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
  RNA_def_property_ui_text_set(prop, "Mute", "Mute this shape key");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  // The two limits have no update callback. Changing them leaves curval alone; the new limit takes
  // effect the next time the value is set.
  prop = RNA_def_property(srna, "slider_min", PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_sdna(prop, nullptr, "slidermin");
  RNA_def_property_range(prop, -10.0, 10.0);
  RNA_def_property_ui_text_set(prop, "Slider Min", "Minimum for slider");

  prop = RNA_def_property(srna, "slider_max", PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_sdna(prop, nullptr, "slidermax");
  RNA_def_property_range(prop, -10.0, 10.0);
  RNA_def_property_float_default(prop, 1.0f);
  RNA_def_property_ui_text_set(prop, "Slider Max", "Maximum for slider");

  prop = RNA_def_property(srna, "data", PROP_COLLECTION, PROP_NONE);
  // The item type is not fixed at definition time. Each item gets its real type from
  // rna_key_point_layout when it is reached.
  RNA_def_property_struct_type(prop, "UnknownType");
  RNA_def_property_collection_funcs(prop, "rna_ShapeKey_data_begin", "rna_ShapeKey_data_next",
                                    "rna_iterator_array_end", "rna_ShapeKey_data_get",
                                    "rna_ShapeKey_data_length", "rna_ShapeKey_data_lookup_int",
                                    nullptr);
  RNA_def_property_ui_text_set(prop, "Data", "");
}

// Defines the data block itself, while the similarly named rna_def_keyblock defines the single
// shapes inside it.
static void rna_def_key_block(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Key", "ID");
  RNA_def_struct_ui_text_set(srna, "Key",
                             "Shape keys datablock containing different shapes of geometric "
                             "datablocks");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 176);

  rna_def_animation_data(srna);
  // This is the same from pointer that rna_key_point_layout checks to choose the type of the
  // points.
  PropertyRNA *prop = RNA_def_property(srna, "user", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "from");
  RNA_def_property_struct_type(prop, "ID");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "User", "Datablock using these shape keys");

  prop = RNA_def_property(srna, "reference_key", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "refkey");
  RNA_def_property_struct_type(prop, "ShapeKey");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "Reference Key", "");

  prop = RNA_def_property(srna, "keys", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "block", nullptr);
  RNA_def_property_struct_type(prop, "ShapeKey");
  RNA_def_property_ui_text_set(prop, "Keys", "Shape keys");

  // Uses bit 0x1 of the Key's own type field, which is separate from the KeyBlock type field
  // behind "interpolation".
  prop = RNA_def_property(srna, "relative", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "type", 0x1);
  RNA_def_property_ui_text_set(prop, "Relative", "Makes shape keys relative");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");

  prop = RNA_def_property(srna, "slurph", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_range(prop, -500, 500);
  RNA_def_property_ui_text_set(prop, "Slurph",
                               "Creates a delay in amount of frames in applying keypositions, "
                               "first vertex goes first");
  RNA_def_property_update(prop, 0, "rna_key_recalc_users");
}

// Key comes first although its properties refer to ShapeKey. That works because struct types are
// given by name, not as pointers to finished definitions.
void RNA_def_key(QuorvixRNA *root)
{
  rna_def_key_block(root);
  rna_def_keyblock(root);
  rna_def_key_points(root);
}

#endif
