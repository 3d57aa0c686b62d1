/* Property values through ID properties, callbacks and defaults; ranges; enums; reset; the
 * update step. */
#include "rna_test_support.h"

#include "RNA_notifier.h"

#include "id_types.h"

#include <cfloat>
#include <cstring>

// Runs property access against a type defined at run time, whose instance holds nothing but an
// ID-property group. SetUp starts the layer first, because the type is defined into its registry,
// and points ptr at the instance; a test then defines the properties it needs. A write travels
// through the type's idproperties callback into data.group, where member() shows what was really
// stored, and an unset property falls back to its definition's default. The group does not exist
// until something asks for it to be created. Handles that are ID properties themselves, cast to
// PropertyRNA, go through the same calls.
class RNAPropertyTest : public RNATest {
 protected:
  StructRNA *type = nullptr;
  RNATestData data;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNATest::SetUp();
    type = def_type("PropertyHolder");
    ptr = pointer(type, &data);
  }

  // Null before the first write as well, when there is no group to search yet.
  IDProperty *member(const char *name)
  {
    return data.group ? IDP_group_find_by_name(data.group, name) : nullptr;
  }
};

TEST_F(RNAPropertyTest, BooleanWriteStoresZeroOrOne)
{
  PropertyRNA *prop = RNA_def_boolean_prop(type, "flag", 0, "Flag", "");
  RNA_property_boolean_write(&ptr, prop, 7);
  ASSERT_NE(member("flag"), nullptr);
  // Booleans have no stored type of their own; they are kept as ints, and the write turns 7 into
  // 1.
  EXPECT_EQ(member("flag")->type, IDP_INT);
  EXPECT_EQ(IDP_int_get(member("flag")), 1);

  /* A stored 7 reads as it is. */
  member("flag")->data.val = 7;
  EXPECT_EQ(RNA_property_boolean_read(&ptr, prop), 7);
}

TEST_F(RNAPropertyTest, ValuesFallBackToDefaults)
{
  PropertyRNA *count = RNA_def_int_prop(type, "count", 5, 0, 10, "Count", "", 0, 10);
  static const float defaults[3] = {1.0f, 2.0f, 3.0f};
  PropertyRNA *vec = RNA_def_float_xyz_prop(type, "vec", 3, defaults, -FLT_MAX, FLT_MAX, "Vec",
                                            "", -10, 10);
  PropertyRNA *name = RNA_def_string_prop(type, "label", "none", 32, "Label", "");
  // Nothing has been written, so there is no group and the value comes from the definition.
  EXPECT_EQ(RNA_property_int_read(&ptr, count), 5);
  float values[3];
  RNA_property_float_read_array(&ptr, vec, values);
  EXPECT_EQ(values[2], 3.0f);
  // The read takes no buffer size, so the caller must make room: "none" needs 5 bytes with its
  // terminator.
  char text[8];
  RNA_property_string_read(&ptr, name, text);
  EXPECT_STREQ(text, "none");

  /* Null data reads the default too, and writes go nowhere. */
  PointerRNA empty = pointer(type, nullptr);
  EXPECT_EQ(RNA_property_int_read(&empty, count), 5);
  // The type's idproperties callback dereferences its data, so access has to stop at the null
  // before asking for a group.
  RNA_property_int_write(&empty, count, 9);
  EXPECT_EQ(RNA_property_float_get_index(&empty, vec, 1), 2.0f);
}

/* Arrays whose length the data gives, with a getter that sees the allocations made around it. */
static size_t rna_test_blocks_during_read = 0;
// The callbacks receive no user data, so the test hands them the length, and gets the block count
// back, through statics.
static int rna_test_length = 0;

// Gives the total and also fills the first dimension; the other two are left alone because the
// array is flat.
static int rna_test_getlength(PointerRNA * /*ptr*/, int length[3])
{
  length[0] = rna_test_length;
  return rna_test_length;
}

static void rna_test_getarray(PointerRNA * /*ptr*/, float *values)
{
  // Counted while the caller's temporary buffer, if it made one, is still alive.
  rna_test_blocks_during_read = MEM_blocks_in_use();
  for (int i = 0; i < rna_test_length; i++) {
    values[i] = static_cast<float>(i);
  }
}

TEST_F(RNAPropertyTest, ElementReadsAllocateOnlyPastThirtyTwo)
{
  PropertyRNA *prop = RNA_def_property(type, "samples", PROP_FLOAT, PROP_NONE);
  // The fixed length of 1 only makes the property an array; the callback and the flag below supply
  // the real length.
  RNA_def_property_array(prop, 1);
  prop->getlength = rna_test_getlength;
  prop->flag |= PF_DYNAMIC_LENGTH;
  // The cast relies on the generic property being the first member of the float one.
  reinterpret_cast<FloatPropertyRNA *>(prop)->getarray = rna_test_getarray;

  struct Row {
    int length, index;
    size_t buffers;
  };
  // 64 and 33 values need one temporary block, 32 need none. Index 32 of 33 is also the last
  // element, the first one past the limit.
  for (Row row : {Row{64, 40, 1}, Row{32, 5, 0}, Row{33, 32, 1}}) {
    SCOPED_TRACE(row.length);
    rna_test_length = row.length;
    size_t before = MEM_blocks_in_use();
    EXPECT_EQ(RNA_property_float_get_index(&ptr, prop, row.index), float(row.index));
    // The difference is the number of blocks made between the call and the getter; the next check
    // shows that they were freed again.
    EXPECT_EQ(rna_test_blocks_during_read - before, row.buffers);
    EXPECT_EQ(MEM_blocks_in_use(), before);
  }
  /* An index outside the array reads 0 and touches nothing. */
  EXPECT_EQ(RNA_property_float_get_index(&ptr, prop, 64), 0.0f);
  // The last row left the length at 33, so 64 lies outside as well as -1.
  EXPECT_EQ(RNA_property_float_get_index(&ptr, prop, -1), 0.0f);
}

TEST_F(RNAPropertyTest, FloatIDPropertyWithoutMinHasSmallestNormalLowerBound)
{
  IDPropertyTemplate tmpl = {};
  IDProperty *group = IDP_create(IDP_GROUP, tmpl, "");
  tmpl.f = 0.5f;
  IDProperty *value = IDP_create(IDP_FLOAT, tmpl, "weight");
  IDP_group_add(group, value);
  // Limits and description live in a sibling group named "_RNA_UI", in a subgroup that carries the
  // property's own name. Both names must match for the settings to be found.
  IDProperty *ui = IDP_create(IDP_GROUP, IDPropertyTemplate{}, "_RNA_UI");
  IDProperty *settings = IDP_create(IDP_GROUP, IDPropertyTemplate{}, "weight");
  tmpl.d = 4.0;
  IDP_group_add(settings, IDP_create(IDP_DOUBLE, tmpl, "max"));
  tmpl.str = "How heavy";
  IDP_group_add(settings, IDP_create(IDP_STRING, tmpl, "description"));
  IDP_group_add(ui, settings);
  // The settings are looked up from the group that holds the value, so both must sit in the same
  // one.
  IDP_group_add(group, ui);

  // An ID property can serve as a property handle; access functions tell the two apart before they
  // use any field.
  PropertyRNA *handle = reinterpret_cast<PropertyRNA *>(value);
  float min = 0, max = 0;
  RNA_property_float_hard_range(&ptr, handle, &min, &max);
  // With no "min" in the settings the bound is FLT_MIN, which is the smallest positive normal
  // float and not the most negative one.
  EXPECT_EQ(min, 1.1754944e-38f);
  // The limit was stored as a double and is handed out as a float.
  EXPECT_EQ(max, 4.0f);
  float softmin, softmax, step, precision;
  RNA_property_float_soft_range(&ptr, handle, &softmin, &softmax, &step, &precision);
  EXPECT_EQ(softmin, FLT_MIN);
  // The hard maximum of 4 does not narrow the soft range; without soft settings the fallbacks
  // apply.
  EXPECT_EQ(softmax, FLT_MAX);
  EXPECT_EQ(step, 1.0f);
  EXPECT_EQ(precision, 3.0f);
  EXPECT_STREQ(RNA_property_ui_description(handle), "How heavy");
  EXPECT_STREQ(RNA_property_identifier_get(handle), "weight");
  EXPECT_EQ(RNA_property_value_type(handle), PROP_FLOAT);
  EXPECT_EQ(RNA_property_float_read(&ptr, handle), 0.5f);
  // This group was never attached to the instance, so it is freed here, and its members go with
  // it.
  IDP_free_property(group);
}

TEST_F(RNAPropertyTest, IDPropertyHandlesMapToTemplates)
{
  struct Row {
    int type, subtype;
    PropertyRNA *expected;
  };
  // The subtype matters for arrays alone, where it gives the element type; an array of groups acts
  // as a collection.
  const Row rows[] = {
      {IDP_STRING, 0, &rna_IDProperty_string.property},
      {IDP_INT, 0, &rna_IDProperty_int.property},
      {IDP_FLOAT, 0, &rna_IDProperty_float.property},
      {IDP_GROUP, 0, &rna_IDProperty_group.property},
      {IDP_DOUBLE, 0, &rna_IDProperty_double.property},
      {IDP_ARRAY, IDP_INT, &rna_IDProperty_int_array.property},
      {IDP_ARRAY, IDP_FLOAT, &rna_IDProperty_float_array.property},
      {IDP_ARRAY, IDP_DOUBLE, &rna_IDProperty_double_array.property},
      {IDP_ARRAY, IDP_GROUP, &rna_IDProperty_collection.property},
  };
  for (const Row &row : rows) {
    // Type and subtype are all that is filled in, since the mapping needs nothing else from the
    // handle.
    IDProperty idprop = {};
    idprop.type = static_cast<char>(row.type);
    idprop.subtype = static_cast<char>(row.subtype);
    EXPECT_EQ(rna_ensure_property(reinterpret_cast<PropertyRNA *>(&idprop)), row.expected);
  }
  // Doubles have no value type of their own and are presented as floats.
  EXPECT_EQ(RNA_property_value_type(&rna_IDProperty_double_array.property), PROP_FLOAT);
  EXPECT_EQ(RNA_property_value_type(&rna_IDProperty_collection.property), PROP_COLLECTION);
}

TEST_F(RNAPropertyTest, IncompatibleIDPropertyIsKeptOnReadAndReplacedOnWrite)
{
  static const float defaults[4] = {1, 2, 3, 4};
  PropertyRNA *prop = RNA_def_float_color_prop(type, "color", 4, defaults, 0, 1, "Color", "", 0,
                                               1);
  IDPropertyTemplate tmpl = {};
  tmpl.array.type = IDP_FLOAT;
  // Three elements against the property's four: this mismatch is what makes the stored value
  // incompatible.
  tmpl.array.len = 3;
  IDProperty *stale = IDP_create(IDP_ARRAY, tmpl, "color");
  // Asking with create set makes data.group, which the next line needs.
  RNA_struct_id_properties_get(&ptr, 1);
  IDP_group_add(data.group, stale);

  float values[4];
  RNA_property_float_read_array(&ptr, prop, values);
  // The fallback covers the whole array, not just the missing fourth element.
  EXPECT_EQ(values[3], 4.0f);
  // Reading must not change data, so the very same block has to be there still.
  EXPECT_EQ(member("color"), stale);

  const float written[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  RNA_property_float_write_array(&ptr, prop, written);
  ASSERT_NE(member("color"), nullptr);
  // Checks the length and not the address: the old block is gone after the write, so stale must
  // not be used, and a new block could even land in its place.
  EXPECT_EQ(member("color")->len, 4);
  RNA_property_float_read_array(&ptr, prop, values);
  EXPECT_EQ(values[0], 0.5f);
}

TEST_F(RNAPropertyTest, StringReadAllocatesWhenTheTextFillsTheBuffer)
{
  // A maximum length of 0 means no limit, so both texts are stored whole.
  PropertyRNA *prop = RNA_def_string_prop(type, "text", "", 0, "Text", "");
  for (int length : {14, 15}) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    RNA_property_string_write(&ptr, prop, text.c_str());
    char buf[16];
    char *result = RNA_property_string_read_alloc(&ptr, prop, buf, sizeof(buf));
    // 14 characters leave a byte spare after the terminator and stay in buf. 15 would fill all 16
    // bytes exactly, and that already goes to an allocated block.
    EXPECT_EQ(result == buf, length == 14);
    EXPECT_EQ(std::string(result), text);
    // The caller owns the result only when it is not the caller's own buffer.
    if (result != buf) {
      MEM_free_block(result);
    }
  }
}

/* Operators read bounded strings into buffers of the maximum length: a longer text set from a
 * script must not overrun them. */
TEST_F(RNAPropertyTest, BoundedStringKeepsWhatItsBufferHolds)
{
  // The 8 counts the terminator, so at most 7 bytes of text are kept.
  PropertyRNA *prop = RNA_def_string_prop(type, "name", "", 8, "Name", "");
  struct Case {
    const char *written, *kept;
  };
  const Case cases[] = {
      {"short", "short"},
      {"1234567", "1234567"},
      {"12345678", "1234567"},
      {"a much longer name than eight bytes", "a much "},
      /* Not cut inside a two-byte sequence: "123456" and half of "é" would be invalid. */
      {"123456\xc3\xa9xyz", "123456"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    RNA_property_string_write(&ptr, prop, c.written);
    // The 16 spare bytes catch an overlong copy inside the array, where the comparison shows it.
    // The '#' filling makes a missing terminator visible too.
    char buf[8 + 16];
    std::memset(buf, '#', sizeof(buf));
    RNA_property_string_read(&ptr, prop, buf);
    EXPECT_STREQ(buf, c.kept);
    // The reported length must be that of the cut text, because callers size their buffers by it.
    EXPECT_EQ(RNA_property_string_length_get(&ptr, prop), int(std::strlen(c.kept)));
  }

  /* A longer text stored straight in the ID property (a document, another writer) reads cut. */
  IDP_string_assign(member("name"), "0123456789");
  char buf[8 + 16];
  RNA_property_string_read(&ptr, prop, buf);
  // The limit holds on reading as well: ten characters are stored and seven come back.
  EXPECT_STREQ(buf, "0123456");
}

/* Operator code reads enum properties as ints (a radial control's "mode"): an unset one reads its
 * default from the enum's own record, not past its end. */
TEST_F(RNAPropertyTest, IntReadOfAnEnumReadsTheEnum)
{
  static const EnumPropertyItem items[] = {
      {1, "SIZE", 0, "Size", ""}, {2, "STRENGTH", 0, "Strength", ""}, {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = RNA_def_enum(type, "mode", items, 2, "Mode", "");
  // Unset, so the 2 can only come from the default in the enum's definition.
  EXPECT_EQ(RNA_property_int_read(&ptr, prop), 2);
  RNA_property_int_write(&ptr, prop, 1);
  EXPECT_EQ(RNA_property_int_read(&ptr, prop), 1);
}

TEST_F(RNAPropertyTest, ResetOneElementLeavesTheOthers)
{
  static const int defaults[3] = {1, 2, 3};
  PropertyRNA *prop = RNA_def_int_xyz_prop(type, "cells", 3, defaults, 0, 100, "Cells", "", 0,
                                           100);
  const int values[3] = {10, 20, 30};
  RNA_property_int_write_array(&ptr, prop, values);
  // Index 2 touches the third element alone: {10, 20, 30} becomes {10, 20, 3}.
  EXPECT_EQ(RNA_property_reset_to_default(&ptr, prop, 2), 1);
  int read[3];
  RNA_property_int_read_array(&ptr, prop, read);
  EXPECT_EQ(read[0], 10);
  EXPECT_EQ(read[1], 20);
  EXPECT_EQ(read[2], 3);
  // Index -1 stands for the whole array, which goes back to {1, 2, 3}.
  EXPECT_EQ(RNA_property_reset_to_default(&ptr, prop, -1), 1);
  RNA_property_int_read_array(&ptr, prop, read);
  EXPECT_EQ(read[0], 1);
}

TEST_F(RNAPropertyTest, IntRangesClampAndReportTheDirection)
{
  // Hard limits are -5 to 5, soft limits -2 to 2.
  PropertyRNA *prop = RNA_def_int_prop(type, "level", 0, -5, 5, "Level", "", -2, 2);
  struct Row {
    int value, clamped, result;
  };
  // The result is -1 when the value was raised to the minimum, 1 when it was lowered to the
  // maximum and 0 when it was left alone. 3 lies beyond the soft maximum but passes, as clamping
  // uses the hard limits.
  for (Row row : {Row{-9, -5, -1}, Row{9, 5, 1}, Row{3, 3, 0}}) {
    int value = row.value;
    EXPECT_EQ(RNA_property_int_clamp_to_range(&ptr, prop, &value), row.result);
    EXPECT_EQ(value, row.clamped);
  }
  int softmin, softmax, step;
  RNA_property_int_soft_range(&ptr, prop, &softmin, &softmax, &step);
  EXPECT_EQ(softmin, -2);
  EXPECT_EQ(softmax, 2);
  EXPECT_EQ(step, 1);
}

TEST_F(RNAPropertyTest, EnumLookupsAndBitIdentifiers)
{
  static const EnumPropertyItem items[] = {
      {1, "X", 0, "X Axis", ""},
      {0, "", 0, "Separator", ""},
      {2, "Y", 0, "Y Axis", ""},
      {4, "Z", 0, "Z Axis", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = RNA_def_enum(type, "axes", items, 1, "Axes", "");
  int value = 0;
  EXPECT_TRUE(RNA_property_enum_value_by_identifier(nullptr, &ptr, prop, "Y", &value));
  EXPECT_EQ(value, 2);
  // The separator has an empty identifier, which a lookup through the property must not match.
  EXPECT_FALSE(RNA_property_enum_value_by_identifier(nullptr, &ptr, prop, "", &value));
  const char *identifiers[8];
  // 5 is 1 | 4, so X and Z match and Y does not. A null entry follows the matches, so the array
  // needs one slot more than the identifiers it can receive.
  EXPECT_EQ(RNA_property_enum_bit_identifiers(nullptr, &ptr, prop, 5, identifiers), 2);
  EXPECT_STREQ(identifiers[0], "X");
  EXPECT_STREQ(identifiers[1], "Z");
  EXPECT_EQ(identifiers[2], nullptr);
  /* On a bare list, empty identifiers count for the value search. */
  EXPECT_TRUE(RNA_enum_items_find_value(items, "", &value));
  EXPECT_EQ(value, 0);

  RNA_enum_set_identifier(&ptr, "axes", "Z");
  EXPECT_EQ(RNA_enum_get(&ptr, "axes"), 4);
  testing::internal::CaptureStdout();
  RNA_enum_set_identifier(&ptr, "axes", "W");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "RNA_enum_set_identifier: PropertyHolder.axes has no enum id 'W'.\n");
  // An unknown identifier is reported and the earlier value stays.
  EXPECT_EQ(RNA_enum_get(&ptr, "axes"), 4);
}

TEST_F(RNAPropertyTest, UpdateQueuesTheNotifier)
{
  // The record is shared, so it is emptied before counting and again at the end.
  RNA_notifier_record_clear();
  PropertyRNA *prop = RNA_def_boolean_prop(type, "shown", 1, "Shown", "");
  prop->noteflag = 0x11000000;
  RNA_property_update_with_main(nullptr, nullptr, &ptr, prop);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x11000000u);

  IDPropertyTemplate tmpl = {};
  IDProperty *idprop = IDP_create(IDP_INT, tmpl, "loose");
  // A loose ID property has no definition to take a notifier from, so a general one without a
  // reference is queued.
  RNA_property_update_with_main(nullptr, nullptr, &ptr, reinterpret_cast<PropertyRNA *>(idprop));
  ASSERT_EQ(RNA_notifier_record_count(), 2);
  EXPECT_EQ(RNA_notifier_record_at(1)->type, 0x02000000u);
  EXPECT_EQ(RNA_notifier_record_at(1)->reference, nullptr);
  IDP_free_property(idprop);
  RNA_notifier_record_clear();
}

TEST_F(RNAPropertyTest, EditabilityFollowsTheLibrary)
{
  PropertyRNA *prop = RNA_def_boolean_prop(type, "lock", 0, "Lock", "");
  ID owner = {};
  Library library = {};
  // The fixture's pointer has no owner; a library can only matter once there is one.
  PointerRNA owned = ptr;
  owned.owner_id = &owner;
  EXPECT_TRUE(RNA_property_is_editable(&owned, prop));
  owner.lib = &library;
  EXPECT_FALSE(RNA_property_is_editable(&owned, prop));
  // This query looks at the property alone and ignores that the owner is linked.
  EXPECT_TRUE(RNA_property_editable_flag(&owned, prop));
  prop->flag |= PF_EDITABLE_IN_LIBRARY;
  EXPECT_TRUE(RNA_property_is_editable(&owned, prop));
}

TEST_F(RNAPropertyTest, NamedAccessReportsMissingProperties)
{
  testing::internal::CaptureStdout();
  // A missing name is not fatal: the read gives 0, the write does nothing, and each prints one
  // line.
  EXPECT_EQ(RNA_int_get(&ptr, "missing"), 0);
  RNA_float_set(&ptr, "missing", 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "RNA_int_get: PropertyHolder.missing not found.\n"
            "RNA_float_set: PropertyHolder.missing not found.\n");
  RNA_def_int_prop(type, "count", 3, 0, 10, "Count", "", 0, 10);
  // Having a default does not count as being set; only a stored value does.
  EXPECT_FALSE(RNA_property_was_set(&ptr, "count"));
  RNA_int_set(&ptr, "count", 4);
  EXPECT_TRUE(RNA_property_was_set(&ptr, "count"));
  EXPECT_EQ(RNA_int_get(&ptr, "count"), 4);
}
