/* Lattice data blocks ("Lattice") and their grid points ("LatticePoint"). Resolution writes
 * only request new counts; the grid is rebuilt by the update. While a lattice is in edit mode
 * its edit copy follows every change and its points are the ones listed. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include <climits>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QVI_string.h"

// Makes lattices and their points readable and editable through RNA, with a runtime half of
// accessors and a definition half that names them as strings. Writing a point count stores a
// request; the update callback then resizes the lattice and its edit copy and notifies listeners.
// Point iteration and the length function share the same choice of array and the same count, which
// rests on both copies having equal dimensions. A point's rest position is not stored but worked
// out from its index in that array.
static Lattice *rna_owner_lattice(PointerRNA *ptr)
{
  // The owner can be absent or another kind of data block, so its ID code is checked before the
  // cast; callers must handle a null result.
  ID *id = ptr->owner_id;
  return (id && QKE_id_code(id) == ID_LT) ? reinterpret_cast<Lattice *>(id) : nullptr;
}

static void rna_lattice_tag_and_notify(Lattice *lt)
{
  DAG_tag_id_and_flush(&lt->id, 2);
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, lt);
}

// Update callback that carries out the requested counts. An axis whose request is zero keeps its
// current count: with a 2x2x2 grid and requests of 5, 0 and 0, the new size is 5x2x2.
static void rna_lattice_resize_grid(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  Lattice *lt = static_cast<Lattice *>(ptr->data);
  const int u = lt->opntsu > 0 ? lt->opntsu : lt->pntsu;
  const int v = lt->opntsv > 0 ? lt->opntsv : lt->pntsv;
  const int w = lt->opntsw > 0 ? lt->opntsw : lt->pntsw;
  // Finds the first object using this lattice to pass along to the resize. If several share it,
  // list order decides; with no main or no user, owner stays null.
  Object *owner = nullptr;
  for (Object *ob = main ? static_cast<Object *>(main->objects.first) : nullptr; ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->data == lt) {
      owner = ob;
      break;
    }
  }
  QKE_lattice_resize(lt, u, v, w, owner);
  // The edit copy must get the same counts, because its points are listed using the dimensions of
  // lt. A smaller copy would make iteration run past its array.
  if (lt->editlatt) {
    QKE_lattice_resize(lt->editlatt, u, v, w, owner);
  }
  // Tagging comes last, so whatever reacts to it finds both grids already resized.
  rna_lattice_tag_and_notify(lt);
}

// The getter reads the current count, but the setter writes the pending one, so a new value is not
// visible until rna_lattice_resize_grid has run. Requests are clamped to 1 to 64, so 0 becomes 1
// and 100 becomes 64; this also keeps the narrowing to short lossless and zero free to mean "no
// request".
#define RNA_LATTICE_AXIS(axis)                                                                 \
  static int rna_Lattice_points_##axis##_get(PointerRNA *ptr)                                  \
  {                                                                                            \
    return static_cast<Lattice *>(ptr->data)->pnts##axis;                                      \
  }                                                                                            \
  static void rna_Lattice_points_##axis##_set(PointerRNA *ptr, int value)                      \
  {                                                                                            \
    static_cast<Lattice *>(ptr->data)->opnts##axis =                                           \
        static_cast<short>(value < 1 ? 1 : (value > 64 ? 64 : value));                         \
  }

// The pasted names, such as rna_Lattice_points_u_get, have to match the strings in the axes table
// of rna_def_lattice_block.
RNA_LATTICE_AXIS(u)
RNA_LATTICE_AXIS(v)
RNA_LATTICE_AXIS(w)

static void rna_lattice_outside_apply(Lattice *lt, int value)
{
  // The flag is set before the update call, which receives no value of its own and can learn the
  // new state just from the lattice.
  if (value) {
    lt->flag |= LT_OUTSIDE;
  }
  else {
    lt->flag &= ~LT_OUTSIDE;
  }
  QKE_lattice_update_outside(lt);
}

static void rna_Lattice_outside_set(PointerRNA *ptr, int value)
{
  Lattice *lt = static_cast<Lattice *>(ptr->data);
  rna_lattice_outside_apply(lt, value);
  // Flag and points are handled separately for the edit copy, so it does not keep the old state
  // while being edited.
  if (lt->editlatt) {
    rna_lattice_outside_apply(lt->editlatt, value);
  }
}

static void rna_Lattice_vertex_group_set(PointerRNA *ptr, const char *value)
{
  Lattice *lt = static_cast<Lattice *>(ptr->data);
  QVI_str_copy_bounded(lt->vgroup, value, sizeof(lt->vgroup));
  if (lt->editlatt) {
    // Each copy is limited by the size of its own destination field.
    QVI_str_copy_bounded(lt->editlatt->vgroup, value, sizeof(lt->editlatt->vgroup));
  }
}

/* The listed points: the edit copy's while it has any, else the lattice's own. */
static BPoint *rna_lattice_points(Lattice *lt)
{
  // An edit copy without points does not count, so the lattice's own array is listed in that case.
  return (lt->editlatt && lt->editlatt->def) ? lt->editlatt->def : lt->def;
}

// Uses the lattice's dimensions even when the edit copy's points are listed. The largest grid, 64
// x 64 x 64, has 262144 points and fits easily in an int.
static int rna_lattice_point_count(const Lattice *lt)
{
  return lt->pntsu * lt->pntsv * lt->pntsw;
}

static void rna_Lattice_points_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Lattice *lt = static_cast<Lattice *>(ptr->data);
  BPoint *points = rna_lattice_points(lt);
  // With no array the count is forced to 0, so the iterator starts out invalid instead of walking
  // a null pointer for the stored dimensions.
  rna_iterator_array_start(iter, points, sizeof(BPoint), points ? rna_lattice_point_count(lt) : 0,
                           0, nullptr);
  // The next and get callbacks receive just the iterator, so the lattice pointer is kept here for
  // them to derive each point from.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_LatticePoint, rna_iterator_array_get(iter));
  }
}

static void rna_Lattice_points_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  // After the last step there is no current element, so the pointer is refreshed only while the
  // iterator is still valid.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_LatticePoint,
                                         rna_iterator_array_get(iter));
  }
}

static PointerRNA rna_Lattice_points_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_LatticePoint, rna_iterator_array_get(iter));
}

static int rna_Lattice_points_length(PointerRNA *ptr)
{
  Lattice *lt = static_cast<Lattice *>(ptr->data);
  // Applies the same null test as rna_Lattice_points_begin, so the reported length agrees with the
  // number of points iterated.
  return rna_lattice_points(lt) ? rna_lattice_point_count(lt) : 0;
}

/* The rest position of a grid point, from its index in the array that holds it. */
static void rna_LatticePoint_co_get(PointerRNA *ptr, float *values)
{
  // Zeros are written first, so each early exit, and a point found in neither array, still leaves
  // defined output.
  values[0] = values[1] = values[2] = 0.0f;
  Lattice *lt = rna_owner_lattice(ptr);
  // The U and V counts are divisors below, so zero must be ruled out; the W count is never divided
  // by.
  if (!lt || lt->pntsu <= 0 || lt->pntsv <= 0) {
    return;
  }
  const BPoint *bp = static_cast<BPoint *>(ptr->data);
  const int count = rna_lattice_point_count(lt);
  // The point may come from either array, so both are searched rather than just the one listed at
  // the moment.
  const BPoint *arrays[2] = {lt->def, lt->editlatt ? lt->editlatt->def : nullptr};
  for (const BPoint *array : arrays) {
    if (array && bp >= array && bp < array + count) {
      const int n = static_cast<int>(bp - array);
      // U varies fastest, then V, then W. With 4 points in U and 3 in V, index 17 gives u = 17 % 4
      // = 1, v = (17 / 4) % 3 = 1 and w = 17 / 12 = 1. Each coordinate is the axis start plus that
      // many steps; with fu = -1.5 and du = 1, the U value is -0.5.
      values[0] = lt->fu + lt->du * static_cast<float>(n % lt->pntsu);
      values[1] = lt->fv + lt->dv * static_cast<float>((n / lt->pntsu) % lt->pntsv);
      values[2] = lt->fw + lt->dw * static_cast<float>(n / (lt->pntsu * lt->pntsv));
      return;
    }
  }
}

#else

static void rna_def_lattice_point(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "LatticePoint", nullptr);
  RNA_def_struct_sdna(srna, "BPoint");
  RNA_def_struct_ui_text_set(srna, "LatticePoint", "Point in the lattice grid");

  PropertyRNA *prop = RNA_def_property(srna, "co", PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_array(prop, 3);
  RNA_def_property_float_funcs(prop, "rna_LatticePoint_co_get", nullptr, nullptr);
  // The position is computed and has no setter, so the property must not be offered as editable.
  // Moving a point goes through deformed_co, which is bound to the stored vec.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Location", "");

  prop = RNA_def_property(srna, "deformed_co", PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_float_sdna(prop, nullptr, "vec");
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_text_set(prop, "Deformed Location", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  rna_def_vertex_groups(srna, "Weights for the vertex groups this point is member of");
}

static void rna_def_lattice_block(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Lattice", "ID");
  RNA_def_struct_ui_text_set(srna, "Lattice",
                             "Lattice datablock defining a grid for deforming other objects");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 163);

  // Each row holds the count property, its getter and setter, its label and the interpolation
  // property. Row i goes with entry i of type_fields and type_names, so all three tables must keep
  // the same axis order.
  const char *axes[][5] = {
      {"points_u", "rna_Lattice_points_u_get", "rna_Lattice_points_u_set", "U", "interpolation_type_u"},
      {"points_v", "rna_Lattice_points_v_get", "rna_Lattice_points_v_set", "V", "interpolation_type_v"},
      {"points_w", "rna_Lattice_points_w_get", "rna_Lattice_points_w_set", "W", "interpolation_type_w"}};
  const char *type_fields[] = {"typeu", "typev", "typew"};
  const char *type_names[] = {"Interpolation Type U", "Interpolation Type V",
                              "Interpolation Type W"};
  static const EnumPropertyItem interpolation_items[] = {
      {0, "KEY_LINEAR", 0, "Linear", ""},
      {1, "KEY_CARDINAL", 0, "Cardinal", ""},
      {2, "KEY_BSPLINE", 0, "BSpline", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  for (int i = 0; i < 3; i++) {
    PropertyRNA *prop = RNA_def_property(srna, axes[i][0], PROP_INT, PROP_NONE);
    RNA_def_property_int_funcs(prop, axes[i][1], axes[i][2], nullptr);
    // Has to agree with the clamp in the setters, which enforces the same 1 to 64.
    RNA_def_property_range(prop, 1, 64);
    RNA_def_property_ui_text_set(prop, axes[i][3], "Points in the U direction");
    // This callback turns the stored request into an actual resize; with a plain recalculation,
    // the grid would keep its old size.
    RNA_def_property_update(prop, 0, "rna_lattice_resize_grid");

    prop = RNA_def_property(srna, axes[i][4], PROP_ENUM, PROP_NONE);
    RNA_def_property_enum_sdna(prop, nullptr, type_fields[i]);
    RNA_def_property_enum_items(prop, interpolation_items);
    RNA_def_property_ui_text_set(prop, type_names[i], "");
    RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
  }

  PropertyRNA *prop = RNA_def_property(srna, "outside", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", 0x2);
  // Reading uses the bound flag bit directly, while writing needs the custom setter so that the
  // points and the edit copy are updated along with the flag.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Lattice_outside_set");
  RNA_def_property_ui_text_set(prop, "Outside", "Only draw, and take into account, the outer vertices");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  prop = RNA_def_property(srna, "vertex_group", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "vgroup");
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_Lattice_vertex_group_set");
  RNA_def_property_ui_text_set(prop, "Vertex Group", "Vertex group to apply the influence of the lattice");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  prop = RNA_def_property(srna, "shape_keys", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "key");
  RNA_def_property_struct_type(prop, "Key");
  RNA_def_property_ui_text_set(prop, "Shape Keys", "");

  prop = RNA_def_property(srna, "points", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "LatticePoint");
  // Ending the iteration uses the generic array function, because begin sets up an ordinary array
  // iterator with no extra state to release.
  RNA_def_property_collection_funcs(prop, "rna_Lattice_points_begin", "rna_Lattice_points_next",
                                    "rna_iterator_array_end", "rna_Lattice_points_get",
                                    "rna_Lattice_points_length", nullptr, nullptr);
  RNA_def_property_add_flag(prop, PF_RAW_ARRAY);
  RNA_def_property_ui_text_set(prop, "Points", "Points of the lattice");
}

void RNA_def_lattice(QuorvixRNA *root)
{
  // The points collection refers to LatticePoint by name, so the lattice can be defined before its
  // point struct.
  rna_def_lattice_block(root);
  rna_def_lattice_point(root);
}

#endif
