/* Colour ramps and their elements, curve mappings with their curves and points, and the image
 * statistics (histogram and scopes). Ramps live in materials, textures and ramp nodes; their
 * element paths let animation address one element. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <cstdio>

#ifdef RNA_RUNTIME

#include "rna_nodetree_intern.h"
#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_string.h"

#include "colortools_types.h"
#include "material_types.h"
#include "node_types.h"
#include "texture_types.h"

#include <cstring>

// Exposes colour ramps, curve mappings and image scopes to the property system, with runtime
// callbacks in one half and struct definitions that name them as text in the other. Ramp elements
// carry no link to their ramp, so a path is found by searching the owner for the ramp whose array
// contains the element's address. Collections share one pattern: begin clears and starts an array
// iterator, next advances it, get wraps the current item, and length supplies the bound for lookup
// by index. Setters keep derived values in step, and update callbacks tag owners or clear a state
// flag.
static bool rna_is_ramp_node(const bNode *node)
{
  return node->type == 104 || node->type == 205 || node->type == 408;
}

// A material can hold two ramps, so the ramp's address decides between their property names. Every
// other case, including a null owner, gives "color_ramp".
static const char *rna_ramp_path_in_owner(ID *owner, const ColorBand *coba)
{
  if (owner && QKE_id_code(owner) == ID_MA) {
    const Material *ma = reinterpret_cast<Material *>(owner);
    if (ma->ramp_col == coba) {
      return "diffuse_ramp";
    }
    if (ma->ramp_spec == coba) {
      return "specular_ramp";
    }
  }
  return "color_ramp";
}

static char *rna_ColorRamp_path(PointerRNA *ptr)
{
  // The name is a string literal, so a duplicate is returned, as rna_ColorRampElement_path does
  // with its local buffer.
  return QVI_str_dup(rna_ramp_path_in_owner(ptr->owner_id, static_cast<ColorBand *>(ptr->data)));
}

/* The ramp of the owner that holds element, or null. */
static ColorBand *rna_ramp_of_element(PointerRNA *ptr, const CBData *element)
{
  // An element belongs to a ramp when its address lies within the used part of the array: with tot
  // at 3, the addresses of data[0] to data[2] match and data[3] does not. A null ramp holds
  // nothing, so callers need not test for it.
  auto holds = [element](ColorBand *coba) {
    return coba && element >= coba->data && element < coba->data + coba->tot;
  };
  ID *owner = ptr->owner_id;
  if (!owner) {
    return nullptr;
  }
  switch (QKE_id_code(owner)) {
  case ID_MA: {
    Material *ma = reinterpret_cast<Material *>(owner);
    // If neither ramp contains the element the result is null, not a default ramp.
    return holds(ma->ramp_col) ? ma->ramp_col : (holds(ma->ramp_spec) ? ma->ramp_spec : nullptr);
  }
  case ID_NT:
    for (bNode *node = static_cast<bNode *>(reinterpret_cast<bNodeTree *>(owner)->nodes.first);
         node; node = node->next) {
      // The node type is tested first because storage may be read as a ColorBand only for ramp
      // nodes; swapping the two tests would interpret other node data as a ramp.
      if (rna_is_ramp_node(node) && holds(static_cast<ColorBand *>(node->storage))) {
        return static_cast<ColorBand *>(node->storage);
      }
    }
    return nullptr;
  // Other owners are searched through their property named "color_ramp", so no record layout has
  // to be known here.
  default: {
    PointerRNA id_ptr;
    RNA_pointer_make_for_id(owner, &id_ptr);
    PropertyRNA *prop = RNA_struct_lookup_property(&id_ptr, "color_ramp");
    // The kind is checked before the value is read as a pointer, since an owner may lack the
    // property or use that name for something else.
    if (!prop || RNA_property_value_type(prop) != PROP_POINTER) {
      return nullptr;
    }
    ColorBand *coba = static_cast<ColorBand *>(RNA_property_pointer_read(&id_ptr, prop).data);
    return holds(coba) ? coba : nullptr;
  }
  }
}

static char *rna_ColorRampElement_path(PointerRNA *ptr)
{
  const CBData *element = static_cast<CBData *>(ptr->data);
  ColorBand *coba = rna_ramp_of_element(ptr, element);
  // Without a ramp there is no base address to compute an index from, so no path is given.
  if (!coba) {
    return nullptr;
  }
  char buf[64];
  // The index is the distance from the start of the array. The third element of a material's
  // diffuse ramp has distance 2 and gives "diffuse_ramp.elements[2]". The longest name used,
  // "specular_ramp", with any int still fits in the 64 bytes.
  snprintf(buf, sizeof(buf), "%s.elements[%d]", rna_ramp_path_in_owner(ptr->owner_id, coba),
           int(element - coba->data));
  return QVI_str_dup(buf);
}

// What follows an edit depends on the type of the owner; without an owner, or with a type not
// listed, nothing is tagged or notified.
static void rna_ColorRamp_update(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  ID *owner = ptr->owner_id;
  if (!owner) {
    return;
  }
  switch (QKE_id_code(owner)) {
  case ID_MA:
    // The material is tagged for re-evaluation and then a global notification is sent for it;
    // textures follow the same two steps with their own code.
    DAG_tag_id_and_flush(owner, 0);
    rna_notifier_add_global(NOTIFY_MATERIAL | NDATA_SHADING_DRAW, owner);
    break;
  case ID_TE:
    DAG_tag_id_and_flush(owner, 0);
    rna_notifier_add_global(NOTIFY_TEXTURE, owner);
    break;
  case ID_NT: {
    bNodeTree *tree = reinterpret_cast<bNodeTree *>(owner);
    // The edited ramp is not compared with each node's storage, so every ramp node in the tree is
    // reported as changed, not just the one that was edited.
    for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      if (rna_is_ramp_node(node)) {
        rna_node_changed(main, tree, node);
      }
    }
    break;
  }
  default:
    break;
  }
}

static void rna_ColorRamp_elements_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  ColorBand *coba = static_cast<ColorBand *>(ptr->data);
  // The iterator is cleared first; setting parent before this would lose it, and the get callback
  // needs it to derive each item.
  memset(iter, 0, sizeof(*iter));
  iter->parent = *ptr;
  // The stored count is limited to the size of the fixed array: -2 becomes 0, and anything above
  // MAXCOLORBAND becomes MAXCOLORBAND. rna_ColorRamp_elements_length applies the same limits, and
  // the two must agree.
  const int tot = coba->tot < 0 ? 0 : (coba->tot > MAXCOLORBAND ? MAXCOLORBAND : coba->tot);
  rna_iterator_array_start(iter, coba->data, int(sizeof(CBData)), tot, 0, nullptr);
  // An empty ramp leaves the iterator invalid, and then there is no current item to wrap.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_ColorRampElement, rna_iterator_array_get(iter));
  }
}

static PointerRNA rna_ColorRamp_elements_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_ColorRampElement,
                                  rna_iterator_array_get(iter));
}

// The iterator moves first and the item pointer is refreshed after, only while still valid; past
// the end, ptr keeps the last element.
static void rna_ColorRamp_elements_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_ColorRamp_elements_get(iter);
  }
}

static int rna_ColorRamp_elements_length(PointerRNA *ptr)
{
  const ColorBand *coba = static_cast<ColorBand *>(ptr->data);
  return coba->tot < 0 ? 0 : (coba->tot > MAXCOLORBAND ? MAXCOLORBAND : coba->tot);
}

// The bound comes from the length callback, so a damaged count cannot lead past the array.
// Negative indices give the null pointer and are not counted from the end.
static PointerRNA rna_ColorRamp_elements_lookup_int(PointerRNA *ptr, int index)
{
  if (index < 0 || index >= rna_ColorRamp_elements_length(ptr)) {
    return PointerRNA_NULL;
  }
  return rna_pointer_derive_child(ptr, &RNA_ColorRampElement,
                                  &static_cast<ColorBand *>(ptr->data)->data[index]);
}

// The colour is kept as four separate fields, so it is gathered here into the array form the
// property uses; values needs room for the four floats declared for it.
static void rna_ColorRampElement_color_get(PointerRNA *ptr, float *values)
{
  const CBData *d = static_cast<CBData *>(ptr->data);
  values[0] = d->r;
  values[1] = d->g;
  values[2] = d->b;
  values[3] = d->a;
}

// Components are stored as given, without a clamp; the 0 to 1 span in the definition is a range
// for the interface.
static void rna_ColorRampElement_color_set(PointerRNA *ptr, const float *values)
{
  CBData *d = static_cast<CBData *>(ptr->data);
  d->r = values[0];
  d->g = values[1];
  d->b = values[2];
  d->a = values[3];
}

// Caches the factor that scales the span from black to white to one, per channel. Black 0.2 and
// white 0.7 give a span of 0.5 and a factor of 2. Equal levels give 0, which avoids a division by
// zero, and a white level below black gives a negative factor.
static void rna_curve_mapping_bwmul(CurveMapping *cumap)
{
  for (int i = 0; i < 3; i++) {
    const float span = cumap->white[i] - cumap->black[i];
    cumap->bwmul[i] = span != 0.0f ? 1.0f / span : 0.0f;
  }
}

static void rna_CurveMapping_black_level_set(PointerRNA *ptr, const float *values)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(ptr->data);
  for (int i = 0; i < 3; i++) {
    // The limits repeat the declared range of the property, so a change to one needs the same
    // change in the other: 1500 is stored as 1000.
    cumap->black[i] = values[i] < -1000.0f ? -1000.0f : (values[i] > 1000.0f ? 1000.0f : values[i]);
  }
  // The factors depend on both levels, so they are recomputed after either one is written, once
  // all three channels are in place.
  rna_curve_mapping_bwmul(cumap);
}

// Counterpart of the black level setter, with the same limits and the same recomputation
// afterwards.
static void rna_CurveMapping_white_level_set(PointerRNA *ptr, const float *values)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(ptr->data);
  for (int i = 0; i < 3; i++) {
    cumap->white[i] = values[i] < -1000.0f ? -1000.0f : (values[i] > 1000.0f ? 1000.0f : values[i]);
  }
  rna_curve_mapping_bwmul(cumap);
}

static void rna_CurveMapping_clip_set(PointerRNA *ptr, int value)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(ptr->data);
  // Only the clipping bit changes; the other bits of flag are kept. The mapping is told of the
  // change after the flag is stored, so that it works with the new setting.
  cumap->flag = value ? (cumap->flag | CUMA_DO_CLIP) : (cumap->flag & ~CUMA_DO_CLIP);
  QKE_curvemapping_changed(cumap, 0);
}

/* The reported ranges stop at the opposite bound; writes only clamp to -100 and 100. */
static void rna_CurveMapping_clip_min_x_range(PointerRNA *ptr, float *min, float *max)
{
  *min = -100.0f;
  *max = static_cast<CurveMapping *>(ptr->data)->clipr.xmax;
}
static void rna_CurveMapping_clip_min_y_range(PointerRNA *ptr, float *min, float *max)
{
  *min = -100.0f;
  *max = static_cast<CurveMapping *>(ptr->data)->clipr.ymax;
}
// Here the opposite bound is the lower end: with xmin at 0.25 the reported range is 0.25 to 100.
static void rna_CurveMapping_clip_max_x_range(PointerRNA *ptr, float *min, float *max)
{
  *min = static_cast<CurveMapping *>(ptr->data)->clipr.xmin;
  *max = 100.0f;
}
static void rna_CurveMapping_clip_max_y_range(PointerRNA *ptr, float *min, float *max)
{
  *min = static_cast<CurveMapping *>(ptr->data)->clipr.ymin;
  *max = 100.0f;
}

// Counting stops at the first slot without a curve, so a curve after a gap is not reported: with
// cm[0] and cm[1] set and cm[2] null the result is 2. The bound is tested before the slot, which
// keeps the read inside the array.
static int rna_CurveMapping_curves_length(PointerRNA *ptr)
{
  const CurveMapping *cumap = static_cast<CurveMapping *>(ptr->data);
  int count = 0;
  while (count < CM_TOT && cumap->cm[count].curve) {
    count++;
  }
  return count;
}

static void rna_CurveMapping_curves_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(ptr->data);
  memset(iter, 0, sizeof(*iter));
  iter->parent = *ptr;
  // The step is the size of a whole CurveMap, as the curves lie side by side in the mapping. Using
  // the length callback here keeps iteration and index lookup in agreement.
  rna_iterator_array_start(iter, cumap->cm, int(sizeof(CurveMap)),
                           rna_CurveMapping_curves_length(ptr), 0, nullptr);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_CurveMap, rna_iterator_array_get(iter));
  }
}

// Items are derived from the parent saved by begin, as the iterator callbacks receive no pointer
// to the mapping itself.
static PointerRNA rna_CurveMapping_curves_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_CurveMap, rna_iterator_array_get(iter));
}

static void rna_CurveMapping_curves_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_CurveMapping_curves_get(iter);
  }
}

// An index at or beyond the counted curves gives the null pointer, even if it is a valid slot of
// the fixed array.
static PointerRNA rna_CurveMapping_curves_lookup_int(PointerRNA *ptr, int index)
{
  if (index < 0 || index >= rna_CurveMapping_curves_length(ptr)) {
    return PointerRNA_NULL;
  }
  return rna_pointer_derive_child(ptr, &RNA_CurveMap,
                                  &static_cast<CurveMapping *>(ptr->data)->cm[index]);
}

// A missing point array or a count of zero or less is reported as empty, so begin and lookup do
// not follow a null array.
static int rna_CurveMap_points_length(PointerRNA *ptr)
{
  const CurveMap *cuma = static_cast<CurveMap *>(ptr->data);
  return cuma->curve && cuma->totpoint > 0 ? cuma->totpoint : 0;
}

// Unlike ramp elements and curves, the points sit in a separate array behind a pointer. Items wrap
// addresses in that array, so they are valid only as long as it is not replaced.
static void rna_CurveMap_points_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  CurveMap *cuma = static_cast<CurveMap *>(ptr->data);
  memset(iter, 0, sizeof(*iter));
  iter->parent = *ptr;
  rna_iterator_array_start(iter, cuma->curve, int(sizeof(CurveMapPoint)),
                           rna_CurveMap_points_length(ptr), 0, nullptr);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_CurveMapPoint, rna_iterator_array_get(iter));
  }
}

static PointerRNA rna_CurveMap_points_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_CurveMapPoint, rna_iterator_array_get(iter));
}

static void rna_CurveMap_points_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_CurveMap_points_get(iter);
  }
}

// The length is checked first; it also covers a null curve, so the array is indexed only when it
// exists.
static PointerRNA rna_CurveMap_points_lookup_int(PointerRNA *ptr, int index)
{
  if (index < 0 || index >= rna_CurveMap_points_length(ptr)) {
    return PointerRNA_NULL;
  }
  return rna_pointer_derive_child(ptr, &RNA_CurveMapPoint,
                                  &static_cast<CurveMap *>(ptr->data)->curve[index]);
}

// The coordinates are two separate fields, gathered into the two-item array that the property
// declares. There is no matching setter.
static void rna_CurveMapPoint_location_get(PointerRNA *ptr, float *values)
{
  const CurveMapPoint *point = static_cast<CurveMapPoint *>(ptr->data);
  values[0] = point->x;
  values[1] = point->y;
}

static void rna_Scopes_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  // Nothing is recomputed here; the update only clears the state flag. It is attached to accuracy,
  // full resolution and waveform mode, while the two opacity settings have no update.
  static_cast<Scopes *>(ptr->data)->ok = 0;
}

#else

/* A collection over a record's array with its own accessors rna_<type>_<identifier>_*. */
static PropertyRNA *def_array_collection(StructRNA *srna, const char *type,
                                         const char *identifier, const char *item_type,
                                         const char *ui_name)
{
  // The type name must leave room for "rna_" and the terminator, so at most 43 characters fit. A
  // longer name would be cut, and the callback names built from it would no longer match the
  // functions.
  char prefix[48];
  snprintf(prefix, sizeof(prefix), "rna_%s", type);
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, item_type);
  // For ColorRamp and elements this names rna_ColorRamp_elements_begin and its companions, all of
  // which must exist in the runtime half. Only the end callback is shared, as no collection here
  // allocates anything of its own to release.
  RNA_def_property_collection_funcs(
      prop, rna_kept_callback_name(prefix, identifier, "begin"),
      rna_kept_callback_name(prefix, identifier, "next"), "rna_iterator_array_end",
      rna_kept_callback_name(prefix, identifier, "get"),
      rna_kept_callback_name(prefix, identifier, "length"),
      rna_kept_callback_name(prefix, identifier, "lookup_int"), nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  return prop;
}

static void rna_def_color_ramp(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ColorRamp", nullptr);
  RNA_def_struct_ui_text_set(srna, "Color Ramp", "Color ramp mapping a scalar value to a color");
  RNA_def_struct_sdna(srna, "ColorBand");
  RNA_def_struct_path_func(srna, "rna_ColorRamp_path");

  PropertyRNA *prop = def_array_collection(srna, "ColorRamp", "elements", "ColorRampElement",
                                           "Elements");
  RNA_def_property_update(prop, 0, "rna_ColorRamp_update");
  // The first column is the number stored in ipotype, so rows may be reordered for display but
  // their numbers must stay. The row with a null identifier ends the list, as in the other item
  // tables.
  static const EnumPropertyItem interpolation_items[] = {
      {1, "EASE", 0, "Ease", ""},
      {3, "CARDINAL", 0, "Cardinal", ""},
      {0, "LINEAR", 0, "Linear", ""},
      {2, "B_SPLINE", 0, "B-Spline", ""},
      {4, "CONSTANT", 0, "Constant", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "interpolation", "ipotype", interpolation_items, "Interpolation",
                     "rna_ColorRamp_update");

  srna = RNA_def_struct(root, "ColorRampElement", nullptr);
  RNA_def_struct_ui_text_set(srna, "Color Ramp Element",
                             "Element defining a color at a position in the color ramp");
  RNA_def_struct_sdna(srna, "CBData");
  RNA_def_struct_path_func(srna, "rna_ColorRampElement_path");
  prop = RNA_def_property(srna, "color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_array(prop, 4);
  // No record field is named for the colour, as it is spread over four fields; both directions
  // therefore need a callback.
  RNA_def_property_float_funcs(prop, "rna_ColorRampElement_color_get",
                               "rna_ColorRampElement_color_set", nullptr);
  RNA_def_property_ui_range(prop, 0, 1, 10, 3);
  RNA_def_property_ui_text_set(prop, "Color", "");
  RNA_def_property_update(prop, 0, "rna_ColorRamp_update");
  rna_def_field_float(srna, "position", PROP_NONE, "pos", 0, 1, "Position",
                      "rna_ColorRamp_update");
}

static void rna_def_curve_mapping(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "CurveMapping", nullptr);
  RNA_def_struct_ui_text_set(srna, "CurveMapping",
                             "Curve mapping to map color, vector and scalar values to other "
                             "values using a user defined curve");
  RNA_def_struct_sdna(srna, "CurveMapping");

  const struct {
    const char *identifier, *field, *ui_name, *description, *set;
  } levels[] = {
      {"black_level", "black", "Black Level", "For RGB curves, the color that black is mapped to",
       "rna_CurveMapping_black_level_set"},
      {"white_level", "white", "White Level", "For RGB curves, the color that white is mapped to",
       "rna_CurveMapping_white_level_set"},
  };
  for (const auto &l : levels) {
    PropertyRNA *prop = RNA_def_property(srna, l.identifier, PROP_FLOAT, PROP_COLOR);
    RNA_def_property_float_sdna(prop, nullptr, l.field);
    // This range has to match the clamp written out in the black and white level setters.
    RNA_def_property_range(prop, -1000, 1000);
    RNA_def_property_float_funcs(prop, nullptr, l.set, nullptr);
    RNA_def_property_ui_text_set(prop, l.ui_name, l.description);
  }
  PropertyRNA *prop = rna_def_field_flag(srna, "clip", "flag", 0x1, "Clip", nullptr);
  // Reading tests the bit through the field definition above; only writing is redirected, so that
  // the mapping learns of the change.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_CurveMapping_clip_set");
  RNA_def_property_ui_text_set(prop, "Clip", "Force the curve view to fit a defined boundary");
  const struct {
    const char *identifier, *field, *ui_name, *range;
  } clips[] = {
      {"clip_min_x", "clipr.xmin", "Clip Min X", "rna_CurveMapping_clip_min_x_range"},
      {"clip_min_y", "clipr.ymin", "Clip Min Y", "rna_CurveMapping_clip_min_y_range"},
      {"clip_max_x", "clipr.xmax", "Clip Max X", "rna_CurveMapping_clip_max_x_range"},
      {"clip_max_y", "clipr.ymax", "Clip Max Y", "rna_CurveMapping_clip_max_y_range"},
  };
  for (const auto &c : clips) {
    prop = RNA_def_property(srna, c.identifier, PROP_FLOAT, PROP_NONE);
    // The dotted name reaches into the nested rectangle, so each bound is a property without
    // accessors of its own.
    RNA_def_property_float_sdna(prop, nullptr, c.field);
    RNA_def_property_range(prop, -100, 100);
    // Just the range is dynamic. The fixed range above gives the outer limits, and the callback
    // narrows one side to the opposite bound.
    RNA_def_property_float_funcs(prop, nullptr, nullptr, c.range);
    RNA_def_property_ui_text_set(prop, c.ui_name, "");
  }
  prop = def_array_collection(srna, "CurveMapping", "curves", "CurveMap", "Curves");
  // The collection itself is marked not editable; the same is done for the points below.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  srna = RNA_def_struct(root, "CurveMap", nullptr);
  RNA_def_struct_ui_text_set(srna, "CurveMap", "Curve in a curve mapping");
  RNA_def_struct_sdna(srna, "CurveMap");
  static const EnumPropertyItem extend_items[] = {
      {0, "HORIZONTAL", 0, "Horizontal", ""},
      {1, "EXTRAPOLATED", 0, "Extrapolated", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "extend", PROP_ENUM, PROP_NONE);
  // flag is a set of bits, so the choice is read as a bit flag and not as the whole value of the
  // field.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, extend_items);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Extend", "");
  prop = def_array_collection(srna, "CurveMap", "points", "CurveMapPoint", "Points");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  srna = RNA_def_struct(root, "CurveMapPoint", nullptr);
  RNA_def_struct_ui_text_set(srna, "CurveMapPoint", "Point of a curve used for a curve mapping");
  RNA_def_struct_sdna(srna, "CurveMapPoint");
  // The values are bits of flag, which the selected property below shares through 0x1. A selected
  // point with a vector handle has flag 3, which matches neither item as a plain number, hence the
  // bit flag definition.
  static const EnumPropertyItem handle_items[] = {
      {0, "AUTO", 0, "Auto Handle", ""},
      {2, "VECTOR", 0, "Vector Handle", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "handle_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, handle_items);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Handle Type", "");
  prop = RNA_def_property(srna, "location", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_array(prop, 2);
  // With only a getter and the editable flag removed below, a point's position can be read but not
  // written through this property.
  RNA_def_property_float_funcs(prop, "rna_CurveMapPoint_location_get", nullptr, nullptr);
  RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Location", "");
  rna_def_field_flag(srna, "selected", "flag", 0x1, "Selected", nullptr);
}

static void rna_def_scopes(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Histogram", nullptr);
  RNA_def_struct_ui_text_set(srna, "Histogram",
                             "Statistical view of the levels of color in an image");
  RNA_def_struct_sdna(srna, "Histogram");
  static const EnumPropertyItem histogram_mode_items[] = {
      {0, "Luma", 1, "Luma", ""},   {1, "RGB", 1, "Red Green Blue", ""}, {2, "R", 1, "Red", ""},
      {3, "G", 1, "Green", ""},     {4, "B", 1, "Blue", ""},             {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "mode", "mode", histogram_mode_items, "Mode", nullptr);

  srna = RNA_def_struct(root, "Scopes", nullptr);
  RNA_def_struct_ui_text_set(srna, "Scopes", "Scopes for statistical view of an image");
  RNA_def_struct_sdna(srna, "Scopes");
  // Accuracy runs from 0 to 100, while the opacity settings below share its percentage subtype but
  // are stored as 0 to 1.
  PropertyRNA *prop = rna_def_field_float(srna, "accuracy", PROP_PERCENTAGE, "accuracy", 0, 100,
                                          "Accuracy", "rna_Scopes_update");
  RNA_def_property_ui_range(prop, 0, 100, 10, 1);
  rna_def_field_flag(srna, "use_full_resolution", "sample_full", 0x1, "Full Sample",
                     "rna_Scopes_update");
  prop = rna_def_field_pointer(srna, "histogram", "hist", "Histogram", "Histogram");
  rna_def_field_float(srna, "vectorscope_alpha", PROP_PERCENTAGE, "vecscope_alpha", 0, 1,
                      "Vectorscope Opacity", nullptr);
  // The numbers are the values kept in wavefrm_mode; changing the mode clears the scopes' state
  // flag through the update callback.
  static const EnumPropertyItem waveform_items[] = {
      {0, "LUMA", 0, "Luma", ""},
      {1, "RGB", 0, "Red Green Blue", ""},
      {2, "YCBCR601", 0, "YCbCr (ITU 601)", ""},
      {3, "YCBCR709", 0, "YCbCr (ITU 709)", ""},
      {4, "YCBCRJPG", 0, "YCbCr (Jpeg)", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "waveform_mode", "wavefrm_mode", waveform_items, "Waveform Mode",
                     "rna_Scopes_update");
  rna_def_field_float(srna, "waveform_alpha", PROP_PERCENTAGE, "wavefrm_alpha", 0, 1,
                      "Waveform Opacity", nullptr);
}

void RNA_def_color(QuorvixRNA *root)
{
  rna_def_color_ramp(root);
  rna_def_curve_mapping(root);
  rna_def_scopes(root);
}

#endif
