/* Curve data blocks: "Curve" (presented as "SurfaceCurve" or "TextCurve" by its kind), the
 * spline collection "CurveSplines", the splines ("Spline") with their points ("SplinePoint",
 * "BezierSplinePoint") and point collections, and the text types "TextCurve", "TextBox" and
 * "TextCharacterFormat". While a curve is in edit mode the hand-written callbacks work on its
 * edit list; the stored list stays what `splines` lists. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cstring>

// Asks QKE_curve_kind on each call, so the answer follows the data and not the type the pointer
// had before. Kinds other than text and surface end at RNA_Curve. SurfaceCurve and TextCurve
// register this callback as well, so refining an already refined pointer is stable.
static StructRNA *rna_Curve_refine(PointerRNA *ptr)
{
  switch (QKE_curve_kind(static_cast<Curve *>(ptr->data))) {
    case OB_TEXT:
      return &RNA_TextCurve;
    case OB_SURFACE:
      return &RNA_SurfaceCurve;
  }
  return &RNA_Curve;
}

/* The splines the callbacks work on: the edit list in edit mode, else the stored one. */
static ListBase *rna_curve_splines(Curve *cu)
{
  // The list belongs to the curve: a change made through the result changes the curve itself. The
  // answer holds for the mode the curve is in now, so callbacks ask again each time instead of
  // keeping it.
  return cu->editnurb ? cu->editnurb : &cu->nurb;
}

// Finds the curve behind a nested pointer, such as that of a spline, through the pointer's owner.
// The result is null without an owner or when the owner is another kind of data block, so callers
// must test it. The code is compared before the cast because another ID read as a Curve would
// yield unrelated memory.
static Curve *rna_owner_curve(PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  return (id && QKE_id_code(id) == ID_CU) ? reinterpret_cast<Curve *>(id) : nullptr;
}

// Common ending for callbacks that already hold the curve: the tag makes dependent objects
// evaluate the new shape, and the notifier makes the interface redraw. Callbacks that have only a
// property pointer use rna_id_recalc_geometry instead.
static void rna_curve_tag_and_notify(Curve *cu)
{
  DAG_tag_id_and_flush(&cu->id, 2);
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, cu);
}

/* Bevel and taper objects: only curve objects that do not use this curve; users unchanged. */
static void rna_curve_shape_object_set(Curve *cu, Object **field, Object *ob)
{
  // Null always clears the field. An object that fails the test below is dropped silently: the
  // field keeps its former value and nothing is reported. Comparing the object's data with this
  // curve stops the curve from being its own bevel or taper, which would make its shape depend on
  // itself.
  if (!ob) {
    *field = nullptr;
  }
  else if (ob->type == OB_CURVE && ob->data != cu) {
    *field = ob;
  }
}

// Hands over the address of the field so that bevel and taper obey one rule; a cleared property
// arrives here with null in value.data.
static void rna_Curve_bevel_object_set(PointerRNA *ptr, PointerRNA value)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  rna_curve_shape_object_set(cu, &cu->bevobj, static_cast<Object *>(value.data));
}

static void rna_Curve_taper_object_set(PointerRNA *ptr, PointerRNA value)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  rna_curve_shape_object_set(cu, &cu->taperobj, static_cast<Object *>(value.data));
}

// Update for properties that link to another object: bevel, taper and the curve a text follows.
// Such a link changes what has to be evaluated first, so the scene's bases are sorted before the
// curve is tagged. Without a scene the sort is skipped, but the tag and the notifier still go out.
static void rna_curve_relations_changed(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  rna_curve_tag_and_notify(static_cast<Curve *>(ptr->data));
}

// Keeps two marks in step: bit 0x1 on the curve means 3D, while bit 0x8 on a spline means 2D.
// Value 1 sets the first and clears the second on every spline; the other value does the reverse.
// Writing the curve's bit alone would leave splines that disagree with their curve.
static void rna_Curve_dimensions_set(PointerRNA *ptr, int value)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  ListBase *splines = rna_curve_splines(cu);
  if (value == 1) {
    // Going to 3D moves no points, so depth lost in an earlier switch to 2D does not come back.
    cu->flag |= 0x1;
    for (Nurb *nu = static_cast<Nurb *>(splines->first); nu; nu = nu->next) {
      nu->flag &= ~0x8;
    }
    return;
  }
  cu->flag &= ~0x1;
  for (Nurb *nu = static_cast<Nurb *>(splines->first); nu; nu = nu->next) {
    // The mark comes before the flatten call, since that call is given just the spline and has to
    // find there that it is 2D.
    nu->flag |= 0x8;
    QKE_nurb_flatten_if_2d(nu);
    // Flattening may shift control points and handles, so Bezier handles are worked out again
    // afterwards; doing it earlier would fit them to the old positions.
    if (nu->type == 1) {
      QKE_nurb_recalc_handles(nu);
    }
  }
}

// Runs after the curve's own value is stored and copies it to every spline, replacing values set
// on single splines. With splines at 12 and 24, setting the curve to 8 leaves both at 8. The copy
// is needed because each spline carries a resolution of its own.
static void rna_Curve_resolution_u_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  for (Nurb *nu = static_cast<Nurb *>(rna_curve_splines(cu)->first); nu; nu = nu->next) {
    nu->resolu = cu->resolu;
  }
  rna_curve_tag_and_notify(cu);
}

// The same push for the v direction; the u values of the splines stay as they are.
static void rna_Curve_resolution_v_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  for (Nurb *nu = static_cast<Nurb *>(rna_curve_splines(cu)->first); nu; nu = nu->next) {
    nu->resolv = cu->resolv;
  }
  rna_curve_tag_and_notify(cu);
}

// Returning 0 makes the property read-only. This happens while bit 0x1 of texflag is set, the bit
// shown as auto_texspace, because location and size are then calculated and a value typed by hand
// would not last.
static int rna_Curve_texspace_editable(PointerRNA *ptr)
{
  return (static_cast<Curve *>(ptr->data)->texflag & 0x1) ? 0 : PF_EDITABLE;
}

// A read that can change the curve: a null bb means that the texture space has not been worked
// out, so it is calculated first and loc is copied after that. The buffer must hold the whole of
// loc, which def_texspace registers as three floats.
static void rna_Curve_texspace_loc_get(PointerRNA *ptr, float *values)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  if (!cu->bb) {
    QKE_curve_texture_space(cu);
  }
  memcpy(values, cu->loc, sizeof(cu->loc));
}

// Tests bb again for itself, since either of the two getters may be the first one called.
static void rna_Curve_texspace_size_get(PointerRNA *ptr, float *values)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  if (!cu->bb) {
    QKE_curve_texture_space(cu);
  }
  memcpy(values, cu->size, sizeof(cu->size));
}

// Turns the stored position into a pointer. A negative position means that no spline is active and
// skips the lookup. The position counts along the list in use, so in edit mode it refers to the
// edit list. Deriving the child from ptr keeps the curve as owner, which rna_owner_curve later
// depends on.
static PointerRNA rna_CurveSplines_active_get(PointerRNA *ptr)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  Nurb *nu = cu->actnu >= 0 ? static_cast<Nurb *>(QVI_list_link_at(rna_curve_splines(cu),
                                                                   cu->actnu))
                            : nullptr;
  return rna_pointer_derive_child(ptr, &RNA_Spline, nu);
}

// Stores a position and not an address: making the third spline active stores 2. Null stores -1,
// and so does a spline that is not in the list, as -1 is the not-found result the remove callback
// also tests for.
static void rna_CurveSplines_active_set(PointerRNA *ptr, PointerRNA value)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  cu->actnu = value.data ? QVI_list_index_of(rna_curve_splines(cu), value.data) : -1;
}

// Builds a spline that starts with one point. Type 1 gets a BezTriple in bezt, and every other
// type gets a BPoint in bp. The zeroed block leaves the unused one of the two pointers null, and
// the points callbacks read a null bp as "no plain points". The curve owns the result, so the
// caller must not free it.
static Nurb *rna_Curve_spline_new(Curve *cu, int type)
{
  Nurb *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "spline.new"));
  if (type == 1) {
    BezTriple *bezt = static_cast<BezTriple *>(
        MEM_alloc_block_zeroed(sizeof(BezTriple), "spline.new.bezt"));
    // The block is zeroed, so without this line the point would start with a bevel radius of 0.
    // The location and the handles do stay at zero.
    bezt->radius = 1.0f;
    nu->bezt = bezt;
  }
  else {
    BPoint *bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint), "spline.new.bp"));
    bp->radius = 1.0f;
    nu->bp = bp;
  }
  nu->type = static_cast<short>(type);
  // The counts must match the block allocated above: 1 * 1 = 1 point. Readers take the array
  // length from them, so a larger count without a larger block would send them past its end.
  nu->pntsu = 1;
  nu->pntsv = 1;
  nu->orderu = nu->orderv = 4;
  nu->resolu = nu->resolv = 12;
  nu->flag = 0x1;
  QVI_list_push_back(&cu->nurb, nu);
  return nu;
}

static void rna_Curve_spline_remove(Curve *cu, ReportList *reports, Nurb *nu)
{
  ListBase *splines = rna_curve_splines(cu);
  // Membership is checked before anything is touched, so null or a spline of another curve ends in
  // a report and leaves the list whole. In edit mode the search covers the edit list.
  if (!nu || QVI_list_index_of(splines, nu) == -1) {
    // Adding 2 skips the two-letter type code that precedes the visible name in an ID.
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Curve \"%s\" does not contain spline given",
                                  cu->id.name + 2);
    return;
  }
  // Unlinking comes first because the links to the neighbours are stored in the spline that is
  // about to be freed. Pointers to this spline held elsewhere are dead after the next line.
  QVI_list_unlink(splines, nu);
  QKE_nurb_free(nu);
}

/* Splines. */

static int rna_Spline_points_count(const Nurb *nu)
{
  // A surface holds a grid, so 4 by 3 gives 12 points. A v count of 0 is taken as a single row;
  // multiplying by it would report no points at all.
  return nu->pntsv > 0 ? nu->pntsu * nu->pntsv : nu->pntsu;
}

// Replaces the default walk, whose registered length is pntsu alone and would stop after 4 of the
// 12 points of a 4 by 3 surface. The points lie in one flat array, which is walked from end to
// end. A Bezier spline has no bp, so its collection is empty.
static void rna_Spline_points_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Nurb *nu = static_cast<Nurb *>(ptr->data);
  memset(iter, 0, sizeof(*iter));
  iter->parent = *ptr;
  rna_iterator_array_start(iter, nu->bp, sizeof(BPoint), nu->bp ? rna_Spline_points_count(nu) : 0,
                           0, nullptr);
  // An empty collection has no current element to fetch; iter->ptr then stays as the memset left
  // it.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_SplinePoint, rna_iterator_array_get(iter));
  }
}

// Has to give the same number as the walk above, which is why both use rna_Spline_points_count and
// treat a null bp as zero points.
static int rna_Spline_points_length(PointerRNA *ptr)
{
  Nurb *nu = static_cast<Nurb *>(ptr->data);
  return nu->bp ? rna_Spline_points_count(nu) : 0;
}

// Reaches a point directly instead of stepping through the iterator. For a 4 by 3 surface the
// indices 0 to 11 are accepted; a negative index, one past the end or a spline without bp gives
// the null pointer.
static PointerRNA rna_Spline_points_lookup_int(PointerRNA *ptr, int index)
{
  Nurb *nu = static_cast<Nurb *>(ptr->data);
  if (!nu->bp || index < 0 || index >= rna_Spline_points_count(nu)) {
    return PointerRNA_NULL;
  }
  return rna_pointer_derive_child(ptr, &RNA_SplinePoint, &nu->bp[index]);
}

static void rna_Spline_material_index_range(PointerRNA *ptr, int *min, int *max)
{
  // The material slots belong to the curve and not to the spline, so the limit has to come from
  // the owner. If no curve is found, the limits are 0 and 0.
  Curve *cu = rna_owner_curve(ptr);
  *min = 0;
  *max = cu ? cu->totcol - 1 : 0;
}

/* A cyclic NURBS spline has order - 1 knots more than an open one: its knot vector is made
 * again (the evaluation reads all of them). */
static void rna_Spline_cyclic_u_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Nurb *nu = static_cast<Nurb *>(ptr->data);
  // A Bezier spline is shaped by handles instead of knots. Closing or opening it changes the
  // neighbours of its end points, and automatic handles depend on those neighbours.
  if (nu->type == 1) {
    QKE_nurb_recalc_handles(nu);
  }
  else {
    makeknots(nu, 1);
  }
  rna_id_recalc_geometry(main, scene, ptr);
}

// The v counterpart: the 2 selects the v direction, where the u callbacks pass 1.
static void rna_Spline_cyclic_v_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  makeknots(static_cast<Nurb *>(ptr->data), 2);
  rna_id_recalc_geometry(main, scene, ptr);
}

// Serves the order, endpoint and Bezier settings in u, all of which alter the knot vector. An open
// vector has as many knots as points plus order, so 5 points of order 4 need 9. The order is
// therefore clamped first; clamping after makeknots would leave a vector that fits the old order.
static void rna_Spline_knots_u_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Nurb *nu = static_cast<Nurb *>(ptr->data);
  QKE_nurb_clamp_order_u(nu);
  makeknots(nu, 1);
  rna_id_recalc_geometry(main, scene, ptr);
}

// Same sequence for v: clamp the order, build the knots, then recalculate. The u knots are not
// touched.
static void rna_Spline_knots_v_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Nurb *nu = static_cast<Nurb *>(ptr->data);
  QKE_nurb_clamp_order_v(nu);
  makeknots(nu, 2);
  rna_id_recalc_geometry(main, scene, ptr);
}

/* Growing a surface's u count alone does not fit its u-by-v point layout: refused. */
static void rna_Curve_spline_points_add(ID *id, Nurb *nu, ReportList *reports, int number)
{
  // The points of a Bezier spline are in bezt, while this function extends bp. The type is tested
  // before the count, so a Bezier spline gets the error even when zero points are asked for.
  if (nu->type == 1) {
    QKE_report_list_add(reports, RPT_ERROR, "Bezier spline can't have points added");
    return;
  }
  // The registered range starts at INT_MIN, so zero and negative counts do arrive here. They count
  // as nothing to do and give no report.
  if (number <= 0) {
    return;
  }
  if (nu->pntsv > 1) {
    QKE_report_list_add(reports, RPT_ERROR, "Surface spline can't have points added");
    return;
  }
  if (nu->pntsu + number > SHRT_MAX) {
    QKE_report_list_add(reports, RPT_ERROR, "Too many points for one spline");
    return;
  }
  QKE_nurb_add_points(nu, number);
  // The old knot vector was made for the old number of points, so it is rebuilt once the spline
  // has grown.
  makeknots(nu, 1);
  // Without an owner the points are still added, but nothing is tagged or redrawn.
  if (id) {
    rna_curve_tag_and_notify(reinterpret_cast<Curve *>(id));
  }
}

// Counterpart of the function above for the Bezier collection. It accepts type 1 alone, because
// the other types keep their points in bp and have no bezt array to extend. It also tags the owner
// itself, since a function call, unlike a property, has no update callback registered here.
static void rna_Curve_spline_bezpoints_add(ID *id, Nurb *nu, ReportList *reports, int number)
{
  if (nu->type != 1) {
    QKE_report_list_add(reports, RPT_ERROR, "Only bezier splines can be added");
    return;
  }
  if (number <= 0) {
    return;
  }
  if (nu->pntsu + number > SHRT_MAX) {
    QKE_report_list_add(reports, RPT_ERROR, "Too many points for one spline");
    return;
  }
  QKE_nurb_add_bezier_points(nu, number);
  makeknots(nu, 1);
  if (id) {
    rna_curve_tag_and_notify(reinterpret_cast<Curve *>(id));
  }
}

/* Text. */

static void rna_TextCurve_body_get(PointerRNA *ptr, char *value)
{
  const Curve *cu = static_cast<Curve *>(ptr->data);
  if (cu->str) {
    memcpy(value, cu->str, static_cast<size_t>(cu->len) + 1);
  }
  else {
    value[0] = '\0';
  }
}

static int rna_TextCurve_body_length(PointerRNA *ptr)
{
  return static_cast<Curve *>(ptr->data)->len;
}

/* The formatting of every character is reset with the text. */
static void rna_TextCurve_body_set(PointerRNA *ptr, const char *value)
{
  Curve *cu = static_cast<Curve *>(ptr->data);
  size_t len = strlen(value);
  // 8191 bytes plus the terminator make up the 8192 registered as the maximum length of body. A
  // longer value is cut, not refused. The limit counts bytes, as strlen does, and not characters.
  if (len > 8191) {
    len = 8191;
  }
  // The cursor moves to the end of the new text: "Hello" sets both len and pos to 5.
  cu->len = cu->pos = static_cast<short>(len);
  // The old blocks are released before the value is copied, so value has to be a buffer separate
  // from cu->str.
  if (cu->str) {
    MEM_free_block(cu->str);
  }
  if (cu->strinfo) {
    MEM_free_block(cu->strinfo);
  }
  // The two spare zeroed bytes supply the terminator. It cannot come from value, because a cut
  // text has no zero at that place, and the body getter reads one byte past len.
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(len + 2, "str"));
  memcpy(cu->str, value, len);
  // The formatting array runs parallel to the text and has to be resized with it. Five characters
  // get 9 zeroed entries, that is one each and four spare.
  cu->strinfo = static_cast<CharInfo *>(
      MEM_alloc_block_zeroed((len + 4) * sizeof(CharInfo), "strinfo"));
}

// Boxes are numbered from zero, so three boxes give the limits 0 and 2. These replace the open
// range registered with the property, which cannot know the number of boxes.
static void rna_TextCurve_active_textbox_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  *max = static_cast<Curve *>(ptr->data)->totbox - 1;
}

#else

#include "rna_define_fields.h"

// These numbers are what a spline stores in its type field, and the runtime callbacks compare
// against a literal 1 for Bezier. Renumbering the list would break those tests. It serves both the
// type property and the argument of the "new" function.
static const EnumPropertyItem spline_type_items[] = {
    {0, "POLY", 0, "Poly", ""},
    {1, "BEZIER", 0, "Bezier", ""},
    {2, "BSPLINE", 0, "BSpline", ""},
    {3, "CARDINAL", 0, "Cardinal", ""},
    {4, "NURBS", 0, "Nurbs", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Shared by tilt and radius. The numbers are not those of the spline types: Cardinal is 1 here and
// 3 there, so the two lists cannot stand in for each other.
static const EnumPropertyItem spline_interpolation_items[] = {
    {0, "LINEAR", 0, "Linear", ""},
    {1, "CARDINAL", 0, "Cardinal", ""},
    {2, "BSPLINE", 0, "BSpline", ""},
    {3, "EASE", 0, "Ease", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem handle_type_items[] = {
    {0, "FREE", 0, "Free", ""},
    {1, "AUTO", 0, "Auto", ""},
    {2, "VECTOR", 0, "Vector", ""},
    {3, "ALIGNED", 0, "Aligned", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Registers a switch kept in one bit of a field. With negative set the meaning is turned round:
// draw_handles reads true while bit 0x1 of drawflag is clear. The returned property lets a caller
// refine it further.
static PropertyRNA *def_bit(StructRNA *srna, const char *identifier, const char *field, int bit,
                            bool negative, const char *ui_name, const char *update, int noteflag)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  if (negative) {
    RNA_def_property_boolean_negative_sdna(prop, nullptr, field, bit);
  }
  else {
    RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
  }
  RNA_def_property_ui_text_set(prop, ui_name, "");
  // A callback and a notifier are independent, and either one is reason enough to register. With
  // neither, as for auto_texspace, the property changes without any follow-up.
  if (update || noteflag) {
    RNA_def_property_update(prop, noteflag, update);
  }
  return prop;
}

// Registers a number with its hard limits; types other than PROP_INT go down the float path. The
// field may be a single array element, such as "vec[3]". Limits are doubles so that SHRT_MAX and
// FLT_MAX both pass through unchanged. Callers narrow the slider afterwards with a separate
// interface range.
static PropertyRNA *def_number(StructRNA *srna, const char *identifier, int type, int subtype,
                               const char *field, double min, double max, const char *ui_name,
                               const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, type, subtype);
  if (type == PROP_INT) {
    RNA_def_property_int_sdna(prop, nullptr, field);
  }
  else {
    RNA_def_property_float_sdna(prop, nullptr, field);
  }
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
  return prop;
}

// Gives the splines collection a type of its own, so that new, remove and active are reached
// through the collection. The record behind that type is the Curve itself, which is why the
// callbacks can treat ptr->data as a Curve.
static void rna_def_curve_splines(QuorvixRNA *root, PropertyRNA *cprop)
{
  RNA_def_property_srna(cprop, "CurveSplines");
  StructRNA *srna = RNA_def_struct(root, "CurveSplines", nullptr);
  RNA_def_struct_sdna(srna, "Curve");
  RNA_def_struct_ui_text_set(srna, "Curve Splines", "Collection of curve splines");

  // The flags decide which arguments the callback receives. With 0 it gets the curve and the type;
  // remove passes MF_USE_REPORTS and so has a ReportList between the curve and the spline. Flag
  // and signature must be changed together.
  MethodRNA *func = RNA_def_function(srna, "new", "rna_Curve_spline_new", 0);
  func->description = "Add a new spline to the curve.";
  PropertyRNA *parm = RNA_def_enum(func, "type", spline_type_items, 0, "",
                                   "type for the new spline.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_property(func, "spline", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Spline");
  RNA_def_property_ui_text_set(parm, "", "The newly created spline.");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "remove", "rna_Curve_spline_remove", MF_USE_REPORTS);
  func->description = "Remove a spline from a curve.";
  parm = RNA_def_property(func, "spline", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Spline");
  RNA_def_property_ui_text_set(parm, "", "The spline to remove.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);

  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Spline");
  // There is no pointer field behind this property: the curve stores a position, so both reading
  // and writing need a callback to convert it.
  RNA_def_property_pointer_funcs(prop, "rna_CurveSplines_active_get",
                                 "rna_CurveSplines_active_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Spline", "Active curve spline");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, nullptr);
}

// Registers one of the two texture-space vectors. Reading goes through the given getter, so the
// values are calculated when needed. Writing has no callback and goes to the field itself, subject
// to the editable check that locks it in automatic mode.
static void def_texspace(StructRNA *srna, const char *identifier, const char *field, int subtype,
                         const char *ui_name, const char *get)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_float_sdna(prop, nullptr, field);
  RNA_def_property_array(prop, 3);
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_editable_func(prop, "rna_Curve_texspace_editable");
  RNA_def_property_float_funcs(prop, get, nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
}

static void rna_def_curve(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Curve", "ID");
  RNA_def_struct_ui_text_set(srna, "Curve", "Curve datablock storing curves, splines and NURBS");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 161);
  RNA_def_struct_refine_func(srna, "rna_Curve_refine");

  const char *geometry = "rna_id_recalc_geometry";
  rna_def_animation_data(srna);
  rna_def_data_materials(srna);
  PropertyRNA *prop = nullptr;

  // The columns are identifier, field, setter and label. The setter is needed to turn away
  // unsuitable objects; reading uses the field directly. No user counting flag is added, in line
  // with setters that leave the users alone.
  const char *shape_objects[][4] = {
      {"bevel_object", "bevobj", "rna_Curve_bevel_object_set", "Bevel Object"},
      {"taper_object", "taperobj", "rna_Curve_taper_object_set", "Taper Object"}};
  for (const auto &shape : shape_objects) {
    prop = RNA_def_property(srna, shape[0], PROP_POINTER, PROP_NONE);
    RNA_def_property_pointer_sdna(prop, nullptr, shape[1]);
    RNA_def_property_struct_type(prop, "Object");
    RNA_def_property_pointer_funcs(prop, nullptr, shape[2], nullptr);
    RNA_def_property_add_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, shape[3], "");
    RNA_def_property_update(prop, 0, "rna_curve_relations_changed");
  }

  prop = RNA_def_property(srna, "shape_keys", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "key");
  RNA_def_property_struct_type(prop, "Key");
  RNA_def_property_ui_text_set(prop, "Shape Keys", "");

  prop = RNA_def_property(srna, "splines", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "nurb", nullptr);
  RNA_def_property_struct_type(prop, "Spline");
  RNA_def_property_ui_text_set(prop, "Splines", "Collection of splines in this curve data object");
  // The variable prop is used again for the properties that follow, so the collection is kept for
  // the call at the end of this function.
  PropertyRNA *splines = prop;

  def_bit(srna, "auto_texspace", "texflag", 0x1, false, "Auto Texture Space", nullptr, 0);
  def_bit(srna, "back", "flag", 0x4, false, "Back", geometry, 0);
  def_bit(srna, "front", "flag", 0x2, false, "Front", geometry, 0);
  // These two affect drawing alone, so they send a notifier and skip the geometry update. The
  // stored bits mean "hide", so a zeroed drawflag shows both handles and normals.
  def_bit(srna, "draw_handles", "drawflag", 0x1, true, "Draw Handles", nullptr, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA);
  def_bit(srna, "draw_normals", "drawflag", 0x2, true, "Draw Normals", nullptr, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA);
  def_bit(srna, "use_deform_fill", "flag", 0x2000, false, "Fill deformed", geometry, 0);
  def_bit(srna, "use_path", "flag", 0x8, false, "Path", geometry, 0);
  def_bit(srna, "use_path_follow", "flag", 0x10, false, "Follow", geometry, 0);
  def_bit(srna, "use_radius", "flag", 0x1000, false, "Radius", geometry, 0);
  def_bit(srna, "use_stretch", "flag", 0x80, false, "Stretch", geometry, 0);
  def_bit(srna, "use_time_offset", "flag", 0x100, false, "Offset Path Distance", geometry, 0);

  prop = def_number(srna, "bevel_depth", PROP_FLOAT, PROP_NONE, "ext2", -FLT_MAX, FLT_MAX,
                    "Bevel Depth", geometry);
  // The limits here bound the slider and not the value: a depth outside 0 to 100 can still be
  // entered, as the hard range is the whole of float.
  RNA_def_property_ui_range(prop, 0, 100, 0.1, 0);
  def_number(srna, "bevel_resolution", PROP_INT, PROP_NONE, "bevresol", 0, 32,
             "Bevel Resolution", geometry);
  def_number(srna, "eval_time", PROP_FLOAT, PROP_NONE, "ctime", -FLT_MAX, FLT_MAX,
             "Evaluation Time", geometry);
  prop = def_number(srna, "extrude", PROP_FLOAT, PROP_NONE, "ext1", 0, FLT_MAX, "Extrude",
                    geometry);
  RNA_def_property_ui_range(prop, 0, 100, 0.1, 0);
  def_number(srna, "path_length", PROP_INT, PROP_NONE, "pathlen", 1, SHRT_MAX, "Path Length",
             geometry);
  // The render resolutions have no update callback, so changing them does not make the displayed
  // curve evaluate again.
  prop = def_number(srna, "render_resolution_u", PROP_INT, PROP_NONE, "resolu_ren", 0, SHRT_MAX,
                    "Render Resolution U", nullptr);
  RNA_def_property_ui_range(prop, 0, 64, 1, 0);
  def_number(srna, "render_resolution_v", PROP_INT, PROP_NONE, "resolv_ren", 0, SHRT_MAX,
             "Render Resolution V", nullptr);
  // The curve's resolution needs its own update, which hands the value on to the splines; the
  // generic geometry update would leave them at their old resolution.
  prop = def_number(srna, "resolution_u", PROP_INT, PROP_NONE, "resolu", 1, SHRT_MAX,
                    "Resolution U", "rna_Curve_resolution_u_update");
  RNA_def_property_ui_range(prop, 1, 64, 1, 0);
  prop = def_number(srna, "resolution_v", PROP_INT, PROP_NONE, "resolv", 1, SHRT_MAX,
                    "Resolution V", "rna_Curve_resolution_v_update");
  RNA_def_property_ui_range(prop, 1, 64, 1, 0);
  prop = def_number(srna, "twist_smooth", PROP_FLOAT, PROP_NONE, "twist_smooth", -FLT_MAX,
                    FLT_MAX, "Twist Smooth", geometry);
  RNA_def_property_ui_range(prop, 0, 100, 0.1, 0);
  prop = def_number(srna, "width", PROP_FLOAT, PROP_NONE, "width", -FLT_MAX, FLT_MAX, "Width",
                    geometry);
  RNA_def_property_ui_range(prop, 0, 2, 0.1, 0);

  static const EnumPropertyItem dimension_items[] = {
      {0, "2D", 0, "2D", "Clamp the Z axis of of the curve"},
      {1, "3D", 0, "3D", "Allow editing on the Z axis of this curve, also alows tilt and curve "
                         "radius to be used"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "dimensions", PROP_ENUM, PROP_NONE);
  // Treats the enum as a bit within flag, so that other switches in the same field, such as 0x2
  // for front, do not disturb the reading. The setter registered below is needed because writing
  // the bit alone would not update the splines.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, dimension_items);
  RNA_def_property_enum_funcs(prop, nullptr, "rna_Curve_dimensions_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Dimensions", "Select 2D or 3D curve type");
  RNA_def_property_update(prop, 0, geometry);

  // The numbers are the stored values and not positions in the list: MINIMUM is 3 although it
  // comes second. Closing the gap would change the meaning of curves already stored.
  static const EnumPropertyItem twist_items[] = {
      {0, "Z_UP", 0, "Z-Up", "Use Z-Up axis to calculate the curve twist at each point"},
      {3, "MINIMUM", 0, "Minimum", "Use the least twist over the entire curve"},
      {4, "TANGENT", 0, "Tangent", "Use the tangent to calculate twist"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "twist_mode", "twist_mode", twist_items, "Twist Method", geometry);

  def_texspace(srna, "texspace_loc", "loc", PROP_TRANSLATION, "Texture Space Location",
               "rna_Curve_texspace_loc_get");
  def_texspace(srna, "texspace_size", "size", PROP_XYZ, "Texture Space Size",
               "rna_Curve_texspace_size_get");

  // Inherits all the properties of Curve and adds two. TextCurve derives from Curve and not from
  // this struct, so it has to register the same two bits again.
  srna = RNA_def_struct(root, "SurfaceCurve", "Curve");
  RNA_def_struct_ui_text_set(srna, "Surface Curve", "Curve datablock used for storing surfaces");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 188);
  RNA_def_struct_refine_func(srna, "rna_Curve_refine");
  def_bit(srna, "uv_orco", "flag", 0x20, false, "UV Orco", geometry, 0);
  def_bit(srna, "vertex_normal_flip", "flag", 0x40, true, "Vertex Normal Flip", geometry, 0);

  rna_def_curve_splines(root, splines);
}

// Registers "add" for both point collections. The two flags make the owner ID come first and place
// the ReportList before the number, so both callbacks must keep that order of arguments. One point
// is the default, and the interface range starts at 0 although the hard range goes below it.
static void def_points_add(StructRNA *srna, const char *call)
{
  MethodRNA *func = RNA_def_function(srna, "add", call, MF_USE_REPORTS | MF_USE_OWNER_ID);
  func->description = "Add a number of points to this spline.";
  RNA_def_int_prop(func, "number", 1, INT_MIN, INT_MAX, "Number",
                   "Number of points to add to the spline", 0, INT_MAX);
}

static void rna_def_spline(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Spline", nullptr);
  RNA_def_struct_sdna(srna, "Nurb");
  RNA_def_struct_ui_text_set(
      srna, "Spline",
      "Element of a curve, either Nurbs, Bezier or Polyline or a character with text objects");

  const char *geometry = "rna_id_recalc_geometry";
  PropertyRNA *prop = RNA_def_property(srna, "bezier_points", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "bezt", "pntsu");
  RNA_def_property_struct_type(prop, "BezierSplinePoint");
  RNA_def_property_srna(prop, "SplineBezierPoints");
  RNA_def_property_ui_text_set(prop, "Bezier Points", "Collection of points for bezier curves only");

  prop = RNA_def_property(srna, "points", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "bp", "pntsu");
  // The pntsu given above is not the full count for a surface, so walk, length and lookup are all
  // replaced; replacing one alone would let them disagree.
  RNA_def_property_collection_funcs(prop, "rna_Spline_points_begin", nullptr, nullptr, nullptr,
                                    "rna_Spline_points_length", "rna_Spline_points_lookup_int",
                                    nullptr);
  RNA_def_property_struct_type(prop, "SplinePoint");
  RNA_def_property_srna(prop, "SplinePoints");
  RNA_def_property_ui_text_set(prop, "Points", "Collection of points that make up this poly or nurbs spline");

  // Whatever changes the knot vector must use one of these two. The cyclic switches have callbacks
  // of their own, since closing a Bezier spline in u means new handles instead of knots.
  const char *knots_u = "rna_Spline_knots_u_update", *knots_v = "rna_Spline_knots_v_update";
  def_bit(srna, "bezier_u", "flagu", 0x4, false, "Bezier U", knots_u, 0);
  def_bit(srna, "bezier_v", "flagv", 0x4, false, "Bezier V", knots_v, 0);
  def_bit(srna, "endpoint_u", "flagu", 0x2, false, "Endpoint U", knots_u, 0);
  def_bit(srna, "endpoint_v", "flagv", 0x2, false, "Endpoint V", knots_v, 0);
  def_bit(srna, "cyclic_u", "flagu", 0x1, false, "Cyclic U", "rna_Spline_cyclic_u_update", 0);
  def_bit(srna, "cyclic_v", "flagv", 0x1, false, "Cyclic V", "rna_Spline_cyclic_v_update",
          0);
  def_bit(srna, "hide", "hide", 0x1, false, "Hide", geometry, 0);
  def_bit(srna, "smooth", "flag", 0x1, false, "Smooth", geometry, 0);

  def_number(srna, "order_u", PROP_INT, PROP_NONE, "orderu", 2, 6, "Order U", knots_u);
  def_number(srna, "order_v", PROP_INT, PROP_NONE, "orderv", 2, 6, "Order V", knots_v);
  prop = def_number(srna, "resolution_u", PROP_INT, PROP_NONE, "resolu", 1, SHRT_MAX,
                    "Resolution U", geometry);
  RNA_def_property_ui_range(prop, 1, 64, 1, 0);
  prop = def_number(srna, "resolution_v", PROP_INT, PROP_NONE, "resolv", 1, SHRT_MAX,
                    "Resolution V", geometry);
  RNA_def_property_ui_range(prop, 1, 64, 1, 0);
  prop = def_number(srna, "material_index", PROP_INT, PROP_UNSIGNED, "mat_nr", 0, 32767,
                    "Material Index", geometry);
  RNA_def_property_int_funcs(prop, nullptr, nullptr, "rna_Spline_material_index_range");

  // These numbers describe arrays that are already allocated, and the character position is
  // likewise just reported. They are made read-only because raising a count without growing its
  // array would lead readers beyond the end.
  const char *counts[][3] = {{"point_count_u", "pntsu", "Points U"},
                             {"point_count_v", "pntsv", "Points V"},
                             {"character_index", "charidx", "Character Index"}};
  for (const auto &count : counts) {
    prop = RNA_def_property(srna, count[0], PROP_INT, PROP_UNSIGNED);
    RNA_def_property_int_sdna(prop, nullptr, count[1]);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, count[2], "");
  }

  rna_def_field_enum(srna, "type", "type", spline_type_items, "Type", geometry);
  rna_def_field_enum(srna, "tilt_interpolation", "tilt_interp", spline_interpolation_items,
           "Tilt Interpolation", geometry);
  rna_def_field_enum(srna, "radius_interpolation", "radius_interp", spline_interpolation_items,
           "Radius Interpolation", geometry);

  // The names of the two collection structs must match the strings given to RNA_def_property_srna
  // above. Their record is Nurb, because the collection pointer carries the spline itself, and so
  // the add callbacks receive a Nurb.
  srna = RNA_def_struct(root, "SplinePoints", nullptr);
  RNA_def_struct_sdna(srna, "Nurb");
  RNA_def_struct_ui_text_set(srna, "Spline Points", "Collection of spline points");
  def_points_add(srna, "rna_Curve_spline_points_add");

  srna = RNA_def_struct(root, "SplineBezierPoints", nullptr);
  RNA_def_struct_sdna(srna, "Nurb");
  RNA_def_struct_ui_text_set(srna, "Spline Bezier Points", "Collection of spline bezirt points");
  def_points_add(srna, "rna_Curve_spline_bezpoints_add");
}

// Registers a hidden or selected state. Unlike def_bit it passes 0 in place of a bit, so the
// property stands for the field as a whole.
static void def_point_state(StructRNA *srna, const char *identifier, const char *field,
                            const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, 0);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
}

static void rna_def_spline_points(QuorvixRNA *root)
{
  const char *geometry = "rna_id_recalc_geometry";
  StructRNA *srna = RNA_def_struct(root, "SplinePoint", nullptr);
  RNA_def_struct_sdna(srna, "BPoint");
  RNA_def_struct_ui_text_set(srna, "SplinePoint", "Spline point without handles");

  PropertyRNA *prop = def_number(srna, "co", PROP_FLOAT, PROP_TRANSLATION, "vec", -FLT_MAX,
                                 FLT_MAX, "Point", geometry);
  // Four values, because a plain point carries a weight after x, y and z. The weight property
  // below shows the same memory as co[3], so writing one changes the other. The soft body weight
  // is a separate field.
  RNA_def_property_array(prop, 4);
  def_number(srna, "weight", PROP_FLOAT, PROP_NONE, "vec[3]", -FLT_MAX, FLT_MAX, "Weight",
             geometry);
  def_number(srna, "tilt", PROP_FLOAT, PROP_NONE, "alfa", -FLT_MAX, FLT_MAX, "Tilt", geometry);
  def_number(srna, "weight_softbody", PROP_FLOAT, PROP_NONE, "weight", 0.01, 100, "Weight",
             geometry);
  prop = def_number(srna, "radius", PROP_FLOAT, PROP_NONE, "radius", -FLT_MAX, FLT_MAX,
                    "Bevel Radius", geometry);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  def_point_state(srna, "hidden", "hide", "Hidden");
  def_point_state(srna, "selected", "f1", "Selected");

  srna = RNA_def_struct(root, "BezierSplinePoint", nullptr);
  RNA_def_struct_sdna(srna, "BezTriple");
  RNA_def_struct_ui_text_set(srna, "Bezier Curve Point", "Bezier curve point with two handles");
  // One BezTriple keeps three vectors in a row: first handle, control point, second handle.
  // Swapping the indices would exchange the handles without any error, and handle1_type and
  // handle2_type would then describe the wrong ones.
  const char *rows[][3] = {{"handle1", "vec[0]", "Handle 1"},
                           {"co", "vec[1]", "Control Point"},
                           {"handle2", "vec[2]", "Handle 2"}};
  for (const auto &row : rows) {
    prop = def_number(srna, row[0], PROP_FLOAT, PROP_TRANSLATION, row[1], -FLT_MAX, FLT_MAX,
                      row[2], geometry);
    RNA_def_property_array(prop, 3);
    RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  }
  rna_def_field_enum(srna, "handle1_type", "h1", handle_type_items, "Handle 1 Type", geometry);
  rna_def_field_enum(srna, "handle2_type", "h2", handle_type_items, "Handle 2 Type", geometry);
  def_number(srna, "tilt", PROP_FLOAT, PROP_NONE, "alfa", -FLT_MAX, FLT_MAX, "Tilt", geometry);
  def_number(srna, "weight", PROP_FLOAT, PROP_NONE, "weight", 0.01, 100, "Weight", geometry);
  prop = def_number(srna, "radius", PROP_FLOAT, PROP_NONE, "radius", -FLT_MAX, FLT_MAX,
                    "Bevel Radius", geometry);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  def_point_state(srna, "hidden", "hide", "Hidden");
  // A Bezier point can have its handles and its control point selected separately, so there are
  // three fields, while a plain point uses f1 alone.
  def_point_state(srna, "selected_handle1", "f1", "Handle 1 selected");
  def_point_state(srna, "selected_control_point", "f2", "Control Point selected");
  def_point_state(srna, "selected_handle2", "f3", "Handle 2 selected");
}

static void rna_def_text(QuorvixRNA *root)
{
  const char *geometry = "rna_id_recalc_geometry";
  StructRNA *srna = RNA_def_struct(root, "TextCurve", "Curve");
  RNA_def_struct_ui_text_set(srna, "Text Curve", "Curve datablock used for storing text");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 186);
  RNA_def_struct_refine_func(srna, "rna_Curve_refine");

  // The body has no field registered, so all access passes through the three callbacks, which keep
  // the length, cursor and formatting in step with the text. The maximum of 8192 includes the
  // terminator and must match the 8191 at which the setter cuts.
  PropertyRNA *prop = RNA_def_property(srna, "body", PROP_STRING, PROP_NONE);
  RNA_def_property_string_maxlength(prop, 8192);
  RNA_def_property_string_funcs(prop, "rna_TextCurve_body_get", "rna_TextCurve_body_length",
                                "rna_TextCurve_body_set");
  RNA_def_property_ui_text_set(prop, "Body Text", "contence of this text object");
  RNA_def_property_update(prop, 0, geometry);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "family", PROP_STRING, PROP_NONE);
  // The limit includes the terminator, so 20 characters fit.
  RNA_def_property_string_maxlength(prop, 21);
  RNA_def_property_ui_text_set(prop, "Object Font",
                               "Use Blender Objects as font characters. Give font objects a "
                               "common name followed by the character it represents, eg. "
                               "familya, familyb etc, and turn on Verts Duplication");
  RNA_def_property_update(prop, 0, geometry);

  prop = RNA_def_property(srna, "text_on_curve", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "textoncurve");
  RNA_def_property_struct_type(prop, "Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Text on Curve", "Curve deforming text object");
  // The text depends on the object it follows, so a new link needs the sorting update and not just
  // a recalculation of the geometry.
  RNA_def_property_update(prop, 0, "rna_curve_relations_changed");

  prop = RNA_def_property(srna, "font", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "vfont");
  RNA_def_property_struct_type(prop, "VectorFont");
  // A font is held with a user count, so assigning one has to adjust the counts of the old and the
  // new font; the link to an object above does not count.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_ui_text_set(prop, "Font", "");
  RNA_def_property_update(prop, 0, geometry);

  prop = RNA_def_property(srna, "edit_format", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "curinfo");
  RNA_def_property_struct_type(prop, "TextCharacterFormat");
  RNA_def_property_ui_text_set(prop, "Edit Format", "Editing settings character formatting");
  RNA_def_property_update(prop, 0, geometry);

  prop = RNA_def_property(srna, "active_textbox", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "actbox");
  // Left open on purpose, as the callback on the next line supplies the real limits from the
  // current number of boxes.
  RNA_def_property_range(prop, INT_MIN, INT_MAX);
  RNA_def_property_int_funcs(prop, nullptr, nullptr, "rna_TextCurve_active_textbox_range");
  RNA_def_property_ui_text_set(prop, "The active text box", "");

  def_bit(srna, "fast", "flag", 0x200, false, "Fast", geometry, 0);
  def_bit(srna, "uv_orco", "flag", 0x20, false, "UV Orco", geometry, 0);
  def_bit(srna, "vertex_normal_flip", "flag", 0x40, true, "Vertex Normal Flip", geometry, 0);

  def_number(srna, "line_dist", PROP_FLOAT, PROP_NONE, "linedist", 0, 10,
             "Distance between lines of text", geometry);
  def_number(srna, "offset_x", PROP_FLOAT, PROP_NONE, "xof", -50, 50, "X Offset", geometry);
  def_number(srna, "offset_y", PROP_FLOAT, PROP_NONE, "yof", -50, 50, "Y Offset", geometry);
  def_number(srna, "shear", PROP_FLOAT, PROP_NONE, "shear", -1, 1, "Shear", geometry);
  def_number(srna, "spacing", PROP_FLOAT, PROP_NONE, "spacing", 0, 10,
             "Global spacing between characters", geometry);
  def_number(srna, "word_spacing", PROP_FLOAT, PROP_NONE, "wordspace", 0, 10,
             "Spacing between words", geometry);
  def_number(srna, "ul_height", PROP_FLOAT, PROP_NONE, "ulheight", -0.2, 0.8,
             "Underline Thickness", geometry);
  def_number(srna, "ul_position", PROP_FLOAT, PROP_NONE, "ulpos", -0.2, 0.8,
             "Underline Position", geometry);
  // The lower limit is above zero, so a text cannot be given the size 0; the slider runs over the
  // narrower span of 0.01 to 10.
  prop = def_number(srna, "text_size", PROP_FLOAT, PROP_NONE, "fsize", 0.0001, 10000,
                    "Font size", geometry);
  RNA_def_property_ui_range(prop, 0.01, 10, 1, 1);

  static const EnumPropertyItem align_items[] = {
      {0, "LEFT", 0, "Left", "Align text to the left"},
      {1, "CENTRAL", 0, "Center", "Center text"},
      {2, "RIGHT", 0, "Right", "Align text to the right"},
      {3, "JUSTIFY", 0, "Justify", "Align to the left and the right"},
      {4, "FLUSH", 0, "Flush", "Align to the left and the right, with equal character spacing"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "spacemode", "spacemode", align_items, "Text Align", geometry);

  prop = RNA_def_property(srna, "textboxes", PROP_COLLECTION, PROP_NONE);
  // A plain array with totbox as its length, so no callbacks are needed to walk it.
  RNA_def_property_collection_sdna(prop, nullptr, "tb", "totbox");
  RNA_def_property_struct_type(prop, "TextBox");
  RNA_def_property_ui_text_set(prop, "Textboxes", "");

  srna = RNA_def_struct(root, "TextBox", nullptr);
  RNA_def_struct_ui_text_set(srna, "Text Box", "Text bounding box for layout");
  def_number(srna, "x", PROP_FLOAT, PROP_NONE, "x", -50, 50, "Textbox X Offset", geometry);
  def_number(srna, "y", PROP_FLOAT, PROP_NONE, "y", -50, 50, "Textbox Y Offset", geometry);
  def_number(srna, "width", PROP_FLOAT, PROP_NONE, "w", 0, 50, "Textbox Width", geometry);
  def_number(srna, "height", PROP_FLOAT, PROP_NONE, "h", 0, 50, "Textbox Height", geometry);

  srna = RNA_def_struct(root, "TextCharacterFormat", nullptr);
  // The record name has to be given because it differs from the struct's name. TextBox above makes
  // no such call, as there the two names are the same.
  RNA_def_struct_sdna(srna, "CharInfo");
  RNA_def_struct_ui_text_set(srna, "Text Character Format", "Text character formatting settings");
  def_bit(srna, "bold", "flag", 0x1, false, "Bold", geometry, 0);
  def_bit(srna, "italic", "flag", 0x2, false, "Italic", geometry, 0);
  def_bit(srna, "style", "flag", 0x3, false, "Style", geometry, 0);
  def_bit(srna, "underline", "flag", 0x4, false, "Underline", geometry, 0);
  def_bit(srna, "wrap", "flag", 0x8, false, "Wrap", geometry, 0);
}

// Curve has to be registered first, because TextCurve names it as its base. References by string,
// such as the "Spline" of the splines collection, may come before the struct they name.
void RNA_def_curve(QuorvixRNA *root)
{
  rna_def_curve(root);
  rna_def_spline(root);
  rna_def_spline_points(root);
  rna_def_text(root);
}

#endif
