/* Curve, spline, point and text types through the data-access layer: the kind a curve is shown
 * as, the spline collection's methods, resolution and dimension changes, the point collections
 * and their methods, and the text settings. */
#include "rna_geometry_fixture.h"
#include "rna_prototypes_gen.h"

#include "QKE_key.h"
#include "QKE_id.h"
#include "QKE_object.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "key_types.h"
#include "object_types.h"

#include <cstring>
#include <string>

// Splines are built by hand on real curve data-blocks, then properties and collection methods act
// on them and the tests read the resulting Curve, Nurb and point arrays. Collection methods are
// reached in two steps: api() turns a collection such as "splines" into a pointer, and call() runs
// a method on it and returns the number of reports, so 0 means nothing was reported. Property
// writes do not run their update step by themselves; tests that need the effect on splines, orders
// or knots ask for it explicitly. A second fixture does the same for text curves.
class RNACurveTest : public RNAGeometryTest {
 protected:
  Curve *cu = nullptr;
  PointerRNA curve_ptr = {};

  void SetUp() override
  {
    RNAGeometryTest::SetUp();
    cu = QKE_curve_create("Curve", OB_CURVE);
    // The pointer's type is settled here, while the curve has no splines, and it does not change
    // when splines are added later.
    curve_ptr = id_pointer(&RNA_Curve, &cu->id);
  }

  /* A spline of the type with u x v zeroed points (Bezier: u points) appended to list. */
  static Nurb *add_spline(ListBase *list, int type, int u, int v)
  {
    Nurb *nu = MEM_calloc_struct<Nurb>("test spline");
    nu->type = short(type);
    nu->pntsu = short(u);
    nu->pntsv = short(v);
    nu->orderu = nu->orderv = 4;
    // Type 1 keeps its points in bezt and the other types keep theirs in bp; the unused array
    // stays null, which the point collections and methods depend on.
    if (type == 1) {
      nu->bezt = MEM_calloc_array<BezTriple>(size_t(u), "test bezt");
    }
    else {
      // A v of 0 still allocates one row, so 4 x 0 gives four points.
      nu->bp = MEM_calloc_array<BPoint>(size_t(u * (v > 0 ? v : 1)), "test bp");
    }
    QVI_list_push_back(list, nu);
    return nu;
  }

  PointerRNA spline_ptr(Nurb *nu)
  {
    return pointer(&cu->id, &RNA_Spline, nu);
  }
};

TEST_F(RNACurveTest, KindDecidesThePresentedType)
{
  EXPECT_EQ(curve_ptr.type, &RNA_Curve);
  add_spline(&cu->nurb, 4, 4, 2);
  // A pointer made anew sees the 4 x 2 spline and gets the surface type. The text curve below has
  // the same spline and stays text, so the curve's own kind comes before its splines.
  EXPECT_EQ(id_pointer(&RNA_Curve, &cu->id).type, &RNA_SurfaceCurve);
  Curve *text = QKE_curve_create("Text", OB_TEXT);
  add_spline(&text->nurb, 4, 4, 2);
  EXPECT_EQ(id_pointer(&RNA_Curve, &text->id).type, &RNA_TextCurve);
}

TEST_F(RNACurveTest, ResolutionIsAtLeastOneAndSpreadsToTheSplines)
{
  Nurb *nu = add_spline(&cu->nurb, 0, 3, 1);
  PropertyRNA *prop = RNA_struct_lookup_property(&curve_ptr, "resolution_u");
  // 0 is raised to 1, the lowest resolution.
  RNA_property_int_write(&curve_ptr, prop, 0);
  EXPECT_EQ(cu->resolu, 1);
  RNA_property_int_write(&curve_ptr, prop, 7);
  // The splines are checked after the update step, which also sends exactly one notifier.
  RNA_property_update_with_main(QKE_globals.main, nullptr, &curve_ptr, prop);
  EXPECT_EQ(nu->resolu, 7);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x105B0000u);
}

TEST_F(RNACurveTest, SplinesNewAppendsToTheStoredListEvenInEditMode)
{
  // An empty edit list stands in for edit mode. The new spline must go to cu->nurb and leave this
  // list empty.
  ListBase edit = {nullptr, nullptr};
  cu->editnurb = &edit;
  PointerRNA splines = api(&curve_ptr, "splines");
  call(&splines, "new", {{"type", 1}});
  // The list lives on this function's stack, so the curve must let go of it before the test
  // returns.
  cu->editnurb = nullptr;
  EXPECT_EQ(edit.first, nullptr);
  Nurb *nu = static_cast<Nurb *>(cu->nurb.last);
  ASSERT_NE(nu, nullptr);
  EXPECT_EQ(nu->type, 1);
  // A new Bezier spline comes with its first triple already allocated, at radius 1 and with no bp
  // array; type 4 below gets a bp point instead.
  ASSERT_NE(nu->bezt, nullptr);
  EXPECT_FLOAT_EQ(nu->bezt->radius, 1.0f);
  EXPECT_EQ(nu->bp, nullptr);
  EXPECT_EQ(nu->orderu, 4);
  EXPECT_EQ(nu->resolu, 12);
  EXPECT_EQ(nu->flag, 0x1);

  call(&splines, "new", {{"type", 4}});
  nu = static_cast<Nurb *>(cu->nurb.last);
  ASSERT_NE(nu->bp, nullptr);
  EXPECT_FLOAT_EQ(nu->bp->radius, 1.0f);
}

TEST_F(RNACurveTest, RemovingAnotherCurvesSplineReportsIt)
{
  Nurb *own = add_spline(&cu->nurb, 0, 2, 1);
  Curve *other = QKE_curve_create("Other", OB_CURVE);
  Nurb *foreign = add_spline(&other->nurb, 0, 2, 1);
  PointerRNA splines = api(&curve_ptr, "splines");
  std::string message;
  // The method searches this curve's own list, so a spline of another curve gives one report and
  // stays where it is.
  EXPECT_EQ(call(&splines, "remove", {}, &message, "spline", foreign), 1);
  EXPECT_EQ(message, "Curve \"Curve\" does not contain spline given");
  EXPECT_EQ(other->nurb.first, foreign);
  // Removing its own spline gives 0 reports. call() writes the message only when there is a
  // report, so the string still holds the earlier text.
  EXPECT_EQ(call(&splines, "remove", {}, &message, "spline", own), 0);
  EXPECT_EQ(cu->nurb.first, nullptr);
}

TEST_F(RNACurveTest, ActiveSplineIsAPositionInTheList)
{
  Nurb *first = add_spline(&cu->nurb, 0, 2, 1);
  Nurb *second = add_spline(&cu->nurb, 0, 2, 1);
  PointerRNA splines = api(&curve_ptr, "splines");
  // The index counts from zero in list order. With two splines, both -1 and 2 fall outside the
  // list and read as null.
  const struct {
    int actnu;
    Nurb *active;
  } cases[] = {{-1, nullptr}, {0, first}, {1, second}, {2, nullptr}};
  for (const auto &c : cases) {
    cu->actnu = c.actnu;
    EXPECT_EQ(RNA_pointer_get(&splines, "active").data, c.active) << c.actnu;
  }
  // Writing goes the other way: the spline's position is stored, and an empty pointer stores -1.
  pointer_set(&splines, "active", spline_ptr(second));
  EXPECT_EQ(cu->actnu, 1);
  pointer_set(&splines, "active", PointerRNA_NULL);
  EXPECT_EQ(cu->actnu, -1);
}

TEST_F(RNACurveTest, TwoDimensionsFlattenPointsAndHandles)
{
  Nurb *bez = add_spline(&cu->nurb, 1, 2, 1);
  Nurb *poly = add_spline(&cu->nurb, 0, 2, 1);
  // Each triple has three coordinates, the point and its two handles. They get heights 1, 2 and 3,
  // so one that is left unflattened would show.
  for (int i = 0; i < 2; i++) {
    for (int k = 0; k < 3; k++) {
      bez->bezt[i].vec[k][2] = 1.0f + float(k);
    }
    poly->bp[i].vec[2] = 5.0f;
  }
  // The flattening is part of the write itself; no update step is run before the heights are
  // checked.
  RNA_enum_set(&curve_ptr, "dimensions", 0);
  EXPECT_EQ(cu->flag & 0x1, 0);
  for (int i = 0; i < 2; i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(bez->bezt[i].vec[k][2], 0.0f);
    }
    EXPECT_FLOAT_EQ(poly->bp[i].vec[2], 0.0f);
  }
  EXPECT_EQ(poly->flag & 0x8, 0x8);
  // Going back to 1 clears the spline's 0x8 bit and sets the curve's 0x1 bit.
  RNA_enum_set(&curve_ptr, "dimensions", 1);
  EXPECT_EQ(cu->flag & 0x1, 0x1);
  EXPECT_EQ(RNA_enum_get(&curve_ptr, "dimensions"), 1);
  EXPECT_EQ(poly->flag & 0x8, 0);
}

TEST_F(RNACurveTest, PointCollectionsCountUTimesV)
{
  // A v of 0 counts as one row: 4 x 0 gives 4 points, 4 x 3 gives 12. The loop then finds index
  // count - 1 and must fail at count.
  const struct {
    int u, v, count;
  } cases[] = {{4, 0, 4}, {4, 3, 12}, {2, 1, 2}};
  for (const auto &c : cases) {
    Nurb *nu = add_spline(&cu->nurb, 0, c.u, c.v);
    PointerRNA ptr = spline_ptr(nu);
    PropertyRNA *points = RNA_struct_lookup_property(&ptr, "points");
    EXPECT_EQ(RNA_property_collection_count(&ptr, points), c.count) << c.u << "x" << c.v;
    PointerRNA last;
    EXPECT_TRUE(RNA_property_collection_find_by_index(&ptr, points, c.count - 1, &last));
    EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, points, c.count, &last));
  }
}

TEST_F(RNACurveTest, AddingPointsFollowsTheSplineType)
{
  Nurb *bez = add_spline(&cu->nurb, 1, 2, 1);
  Nurb *nurbs = add_spline(&cu->nurb, 4, 4, 1);
  // This mark on an existing point shows later that old points survive when the array grows.
  nurbs->bp[0].vec[0] = 9.0f;
  PointerRNA bez_ptr = spline_ptr(bez), nurbs_ptr = spline_ptr(nurbs);
  PointerRNA bez_points = api(&bez_ptr, "points");
  PointerRNA nurbs_points = api(&nurbs_ptr, "points");
  PointerRNA nurbs_bezier = api(&nurbs_ptr, "bezier_points");
  PointerRNA bez_bezier = api(&bez_ptr, "bezier_points");

  std::string message;
  // Each collection refuses splines of the other kind with one report, and the point count stays
  // at 2.
  EXPECT_EQ(call(&bez_points, "add", {{"number", 2}}, &message), 1);
  EXPECT_EQ(message, "Bezier spline can't have points added");
  EXPECT_EQ(bez->pntsu, 2);
  EXPECT_EQ(call(&nurbs_bezier, "add", {{"number", 2}}, &message), 1);
  EXPECT_EQ(message, "Only bezier splines can be added");

  // Cleared so the counts below cover the two additions alone: adding 0 points succeeds silently
  // and sends nothing, while adding 3 sends one notifier.
  RNA_notifier_record_clear();
  EXPECT_EQ(call(&nurbs_points, "add", {{"number", 0}}), 0);
  EXPECT_EQ(nurbs->pntsu, 4);
  EXPECT_EQ(RNA_notifier_record_count(), 0);

  EXPECT_EQ(call(&nurbs_points, "add", {{"number", 3}}), 0);
  ASSERT_EQ(nurbs->pntsu, 7);
  EXPECT_FLOAT_EQ(nurbs->bp[0].vec[0], 9.0f);
  // 4 + 3 = 7, so indices 4 to 6 are new. They start with radius 1 and zero coordinates, including
  // the fourth, which is the point's weight.
  for (int i = 4; i < 7; i++) {
    EXPECT_FLOAT_EQ(nurbs->bp[i].radius, 1.0f);
    EXPECT_FLOAT_EQ(nurbs->bp[i].vec[0], 0.0f);
    EXPECT_FLOAT_EQ(nurbs->bp[i].vec[3], 0.0f);
  }
  EXPECT_NE(nurbs->knotsu, nullptr);
  EXPECT_EQ(RNA_notifier_record_count(), 1);

  EXPECT_EQ(call(&bez_bezier, "add", {{"number", 1}}), 0);
  EXPECT_EQ(bez->pntsu, 3);
  EXPECT_FLOAT_EQ(bez->bezt[2].radius, 1.0f);

  /* A surface's u-by-v layout cannot grow in u alone. */
  Nurb *surface = add_spline(&cu->nurb, 4, 4, 2);
  PointerRNA surface_ptr = spline_ptr(surface);
  PointerRNA surface_points = api(&surface_ptr, "points");
  EXPECT_EQ(call(&surface_points, "add", {{"number", 1}}), 1);
  EXPECT_EQ(surface->pntsu, 4);
}

TEST_F(RNACurveTest, SplineSettings)
{
  Nurb *nu = add_spline(&cu->nurb, 4, 4, 1);
  PointerRNA ptr = spline_ptr(nu);
  RNA_enum_set_identifier(&ptr, "tilt_interpolation", "EASE");
  EXPECT_EQ(nu->tilt_interp, 3);

  PropertyRNA *order = RNA_struct_lookup_property(&ptr, "order_u");
  // The write accepts 6 although the spline has four points in u; the update step then brings the
  // order down to 4.
  RNA_property_int_write(&ptr, order, 6);
  EXPECT_EQ(nu->orderu, 6);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, order);
  EXPECT_EQ(nu->orderu, 4);

  nu->bp[1].f1 = 3;
  PointerRNA point;
  RNA_property_collection_find_by_index(&ptr, RNA_struct_lookup_property(&ptr, "points"), 1,
                                        &point);
  // The boolean read returns the stored bits as they are, 3 and not 1, so callers should test for
  // nonzero.
  EXPECT_EQ(RNA_boolean_get(&point, "selected"), 3);
  // The two weights are separate fields: "weight" is the fourth coordinate, while
  // "weight_softbody" has its own member and is capped at 100.
  RNA_float_set(&point, "weight", 0.5f);
  EXPECT_FLOAT_EQ(nu->bp[1].vec[3], 0.5f);
  RNA_float_set(&point, "weight_softbody", 500.0f);
  EXPECT_FLOAT_EQ(nu->bp[1].weight, 100.0f);
}

/* A cyclic spline has more knots than an open one: toggling it through the data API makes the
 * knot vector anew, long enough for what the evaluation reads. */
TEST_F(RNACurveTest, CyclicTogglesRemakeTheKnots)
{
  Nurb *nu = add_spline(&cu->nurb, 4, 4, 4);
  // Knots for both directions exist before the toggles, so the length check meets vectors that
  // have to be made again.
  makeknots(nu, 1);
  makeknots(nu, 2);
  PointerRNA ptr = spline_ptr(nu);
  struct Case {
    const char *property;
    // The address of the member is kept, not the array, because the update may replace the array
    // and a copied pointer would then be stale.
    float **knots;
    int (*count)(const Nurb *);
  };
  const Case cases[] = {
      {"cyclic_u", &nu->knotsu, [](const Nurb *n) { return int(KNOTSU(n)); }},
      {"cyclic_v", &nu->knotsv, [](const Nurb *n) { return int(KNOTSV(n)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.property);
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, c.property);
    for (bool on : {true, false}) {
      RNA_property_boolean_write(&ptr, prop, on);
      RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, prop);
      ASSERT_NE(*c.knots, nullptr);
      // The count is evaluated after each toggle, as it depends on the cyclic flag just written.
      // The block may be longer than needed, but not shorter.
      EXPECT_GE(MEM_block_length(*c.knots), sizeof(float) * size_t(c.count(nu))) << on;
    }
  }
}

TEST_F(RNACurveTest, BezierKeyListsOneItemPerTriple)
{
  add_spline(&cu->nurb, 1, 2, 1);
  Key *key = QKE_key_create_for_id(&cu->id);
  cu->key = key;
  KeyBlock *kb = QKE_key_append_block(key, nullptr);
  // A block may arrive without data. Six elements then cover the two triples, and elemsize is in
  // bytes, so dividing by 4 gives floats per element.
  if (!kb->data) {
    kb->totelem = 6;
    kb->data = MEM_calloc_array<float>(size_t(key->elemsize / 4 * kb->totelem), "KeyBlock data");
  }
  PointerRNA ptr = pointer(&cu->id, &RNA_ShapeKey, kb);
  PropertyRNA *data = RNA_struct_lookup_property(&ptr, "data");
  EXPECT_EQ(RNA_property_collection_count(&ptr, data), kb->totelem / 3);
  PointerRNA item;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, data, 1, &item));
  EXPECT_EQ(item.type, &RNA_ShapeKeyBezierPoint);
  // One triple takes three key elements, so six elements list as two items and item 1 starts three
  // elements in.
  EXPECT_EQ(static_cast<char *>(item.data) - static_cast<char *>(kb->data), 3 * key->elemsize);
}

TEST_F(RNACurveTest, BevelObjectMustBeAnotherCurvesObject)
{
  auto object_of = [](int type, ID *data) {
    Object *ob = QKE_object_create_bare(type, "Ob");
    ob->data = data;
    // The object refers to its data, so it is counted as a user.
    QKE_id_user_increment(data);
    return ob;
  };
  Curve *other = QKE_curve_create("Other", OB_CURVE);
  Object *bevel = object_of(OB_CURVE, &other->id);
  Object *own = object_of(OB_CURVE, &cu->id);
  Object *mesh = object_of(OB_MESH, &make_quad_and_triangle()->id);
  const short users = bevel->id.us;

  pointer_set(&curve_ptr, "bevel_object", pointer(&bevel->id, &RNA_Object, bevel));
  EXPECT_EQ(cu->bevobj, bevel);
  // The bevel reference is not counted: the object's users stay as they were.
  EXPECT_EQ(bevel->id.us, users);
  // The mesh object is refused for its type and the other because its data is this very curve. A
  // refused write keeps the earlier bevel object.
  const Object *rejected[] = {mesh, own};
  for (const Object *ob : rejected) {
    pointer_set(&curve_ptr, "bevel_object",
                pointer(const_cast<ID *>(&ob->id), &RNA_Object, const_cast<Object *>(ob)));
    EXPECT_EQ(cu->bevobj, bevel);
  }
  pointer_set(&curve_ptr, "taper_object", pointer(&bevel->id, &RNA_Object, bevel));
  EXPECT_EQ(cu->taperobj, bevel);
  pointer_set(&curve_ptr, "bevel_object", PointerRNA_NULL);
  EXPECT_EQ(cu->bevobj, nullptr);
  cu->taperobj = nullptr;
}

// Here the curve is created as text, so the pointer made in SetUp already has the text type and
// the text properties can be used on it directly.
class RNATextCurveTest : public RNAGeometryTest {
 protected:
  Curve *cu = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNAGeometryTest::SetUp();
    cu = QKE_curve_create("Text", OB_TEXT);
    ptr = id_pointer(&RNA_Curve, &cu->id);
  }
};

TEST_F(RNATextCurveTest, BodyReplacesTheTextAndResetsItsFormatting)
{
  ASSERT_EQ(ptr.type, &RNA_TextCurve);
  RNA_string_set(&ptr, "body", "Hello");
  EXPECT_EQ(cu->len, 5);
  // The cursor moves to the end of the new text, so len and pos agree.
  EXPECT_EQ(cu->pos, 5);
  EXPECT_STREQ(cu->str, "Hello");
  // Formatting is put on the second character to show that new text does not inherit it.
  cu->strinfo[1].flag = 0x3;
  RNA_string_set(&ptr, "body", "Hi");
  EXPECT_EQ(cu->strinfo[1].flag, 0);
  // Two characters get six entries, four more than the text is long.
  EXPECT_EQ(MEM_block_length(cu->strinfo), 6 * sizeof(CharInfo));

  RNA_string_set(&ptr, "body", "");
  EXPECT_EQ(cu->len, 0);
  EXPECT_EQ(cu->pos, 0);
  // Empty text still has a buffer, with at least a second byte that is zero.
  ASSERT_NE(cu->str, nullptr);
  EXPECT_EQ(cu->str[1], '\0');
  char value[8] = "x";
  RNA_string_get(&ptr, "body", value);
  EXPECT_STREQ(value, "");
}

TEST_F(RNATextCurveTest, SettingsKeepTheirLimits)
{
  // Thirty characters go in and the first twenty are kept, "a" to "t".
  RNA_string_set(&ptr, "family", "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_STREQ(cu->family, "abcdefghijklmnopqrst");
  const struct {
    const char *name;
    float written, stored;
  } cases[] = {{"text_size", 0.0f, 0.0001f}, {"text_size", 20000.0f, 10000.0f},
               {"shear", 3.0f, 1.0f},        {"ul_position", -1.0f, -0.2f},
               {"offset_x", 60.0f, 50.0f}};
  for (const auto &c : cases) {
    RNA_float_set(&ptr, c.name, c.written);
    EXPECT_FLOAT_EQ(RNA_float_get(&ptr, c.name), c.stored) << c.name;
  }

  cu->totbox = 2;
  // The setter stores 7 as given. The limit is found in the hard range, which runs from 0 to
  // totbox - 1, here 1.
  RNA_int_set(&ptr, "active_textbox", 7);
  EXPECT_EQ(cu->actbox, 7);
  int min, max;
  RNA_property_int_hard_range(&ptr, RNA_struct_lookup_property(&ptr, "active_textbox"), &min,
                              &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1);
  // The count was raised by hand with no boxes allocated for it, so it goes back to 0 before
  // teardown.
  cu->totbox = 0;
}

TEST_F(RNATextCurveTest, StyleIsBoldOrItalic)
{
  PointerRNA format = RNA_pointer_get(&ptr, "edit_format");
  // The format pointer refers to curinfo inside the curve, so the direct flag changes below show
  // through it at once.
  ASSERT_EQ(format.data, &cu->curinfo);
  // With just 0x2 set, "style" is true although "bold" is false. Writing "style" acts on both
  // bits: 0 clears them and 1 sets 0x3.
  cu->curinfo.flag = 0x2;
  EXPECT_EQ(RNA_boolean_get(&format, "style"), 1);
  EXPECT_EQ(RNA_boolean_get(&format, "bold"), 0);
  RNA_boolean_set(&format, "style", 0);
  EXPECT_EQ(cu->curinfo.flag & 0x3, 0);
  RNA_boolean_set(&format, "style", 1);
  EXPECT_EQ(cu->curinfo.flag & 0x3, 0x3);
}
