/* The definition interface in run-time mode. */
#include "rna_test_support.h"

#include <cfloat>
#include <climits>
#include <string>

TEST_F(RNATest, ArrayLengthsUpToThirtyTwo)
{
  StructRNA *srna = def_type("Arrays");
  PropertyRNA *prop = RNA_def_property(srna, "values", PROP_FLOAT, PROP_NONE);
  testing::internal::CaptureStderr();
  RNA_def_property_array(prop, 32);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(prop->totarraylength, 32);
  EXPECT_EQ(RNA_define_error_get(), 0);

  testing::internal::CaptureStderr();
  // 32 itself is accepted and 33 is the first length refused. The refusal leaves the earlier
  // length in place, so the property remains usable.
  RNA_def_property_array(prop, 33);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RNA_def_property_array: Arrays.values, array length must be smaller than 32.\n");
  EXPECT_EQ(prop->totarraylength, 32);
  EXPECT_EQ(RNA_define_error_get(), 1);
  // The error flag is shared by all definitions and stays set once raised, so a test that provokes
  // an error clears it again.
  DefRNA.error = 0;
}

TEST(RNAEnumItems, AppendGrowsAtEightAndSixteen)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  int moves = 0;
  const EnumPropertyItem item = {1, "ITEM", 0, "Item", ""};
  // Seventeen items are just enough to pass both growth steps: the array holds 8, then 16, and
  // moves when the ninth and the seventeenth item are added.
  for (int i = 0; i < 17; i++) {
    EnumPropertyItem *before = items;
    RNA_enum_item_append(&items, &count, &item);
    // The first allocation starts from null and is not counted as a move.
    if (before && items != before) {
      moves++;
      EXPECT_TRUE(i == 8 || i == 16) << "moved when appending item " << i + 1;
    }
    // The check inside the move branch runs only if a move happens, so this one catches a move
    // that is missing.
    if (i == 8) {
      EXPECT_EQ(moves, 1);
    }
  }
  EXPECT_EQ(moves, 2);
  RNA_enum_item_append_separator(&items, &count);
  RNA_enum_item_terminate(&items, &count);
  // The count includes the separator and the terminator: 17 + 1 + 1 = 19.
  EXPECT_EQ(count, 19);
  // A separator has an empty identifier and the terminator a null one, so code that walks the
  // items must stop at null and not at an empty text.
  EXPECT_STREQ(items[17].identifier, "");
  EXPECT_EQ(items[18].identifier, nullptr);
  MEM_free_block(items);
}

TEST_F(RNATest, NewPropertiesStartFromTheirKindsDefaults)
{
  StructRNA *srna = def_type("Defaults");
  struct Row {
    const char *identifier;
    int subtype;
    float hardmin, hardmax, softmin, softmax;
  };
  // The subtype decides which limits apply. The hard range is what a value may reach and the soft
  // range is the narrower one for the interface: a color is unbounded in the first and 0 to 1 in
  // the second, while a factor is 0 to 1 in both.
  const Row rows[] = {
      {"factor", PROP_FACTOR, 0, 1, 0, 1},
      {"color", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, 1},
      {"amount", PROP_UNSIGNED, 0, FLT_MAX, 0, 10000},
      {"plain", PROP_NONE, -FLT_MAX, FLT_MAX, -10000, 10000},
  };
  for (const Row &row : rows) {
    FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(
        RNA_def_property(srna, row.identifier, PROP_FLOAT, row.subtype));
    SCOPED_TRACE(row.subtype);
    EXPECT_EQ(fprop->hardmin, row.hardmin);
    EXPECT_EQ(fprop->hardmax, row.hardmax);
    EXPECT_EQ(fprop->softmin, row.softmin);
    EXPECT_EQ(fprop->softmax, row.softmax);
    EXPECT_EQ(fprop->step, 10.0f);
    EXPECT_EQ(fprop->precision, 3);
    // The mask limits the comparison to the four flags named here, so other flags may differ
    // without failing the test.
    EXPECT_EQ(fprop->property.flag & (PF_EDITABLE | PF_ANIMATABLE | PF_ID_PROPERTY_BACKED |
                                      PF_RUNTIME),
              PF_EDITABLE | PF_ANIMATABLE | PF_ID_PROPERTY_BACKED | PF_RUNTIME);
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(
      RNA_def_property(srna, "i", PROP_INT, PROP_NONE));
  EXPECT_EQ(iprop->hardmin, INT_MIN);
  EXPECT_EQ(iprop->softmin, -10000);
  PropertyRNA *pointer = RNA_def_property(srna, "p", PROP_POINTER, PROP_NONE);
  // Unlike the number properties above, a pointer property does not start out editable.
  EXPECT_EQ(pointer->flag & PF_EDITABLE, 0);

  testing::internal::CaptureStderr();
  // An invalid type gives a null property, so a caller has to check the result before using it.
  EXPECT_EQ(RNA_def_property(srna, "bad", 7, PROP_NONE), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RNA_def_property: Defaults.bad, invalid property type.\n");
  DefRNA.error = 0;
}

TEST_F(RNATest, EnumDefaultsSkipSeparators)
{
  static const EnumPropertyItem items[] = {
      {0, "", 0, "Heading", ""},
      {3, "THREE", 0, "Three", ""},
      {5, "FIVE", 0, "Five", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  StructRNA *srna = def_type("Enums");
  EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(
      RNA_def_enum(srna, "pick", items, 0, "Pick", ""));
  EXPECT_EQ(eprop->defaultvalue, 3);
  EXPECT_EQ(eprop->totitem, 3);
  testing::internal::CaptureStderr();
  // 4 lies between the item values 3 and 5 but belongs to no item, so it is refused.
  RNA_def_property_enum_default(&eprop->property, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RNA_def_property_enum_default: Enums.pick, default is not in items.\n");
  DefRNA.error = 0;
  testing::internal::CaptureStdout();
  // This message goes to standard output, while the other definition errors in these tests go to
  // standard error, so the capture differs.
  EXPECT_EQ(RNA_def_enum(srna, "none", nullptr, 0, "", ""), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "RNA_def_enum: items not allowed to be NULL.\n");
}

TEST_F(RNATest, RemovingPropertiesByName)
{
  StructRNA *srna = def_type("Removal");
  RNA_def_boolean_prop(srna, "gone", 0, "Gone", "");
  // The result has three cases: 1 when the property was removed, 0 when there is none of that
  // name, and -1 when the type is static and may not be changed.
  EXPECT_EQ(RNA_def_property_remove_by_name(srna, "gone"), 1);
  EXPECT_EQ(RNA_def_property_remove_by_name(srna, "gone"), 0);
  PointerRNA ptr = pointer(srna, nullptr);
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "gone"), nullptr);
  /* A static type's properties stay. */
  EXPECT_EQ(RNA_def_property_remove_by_name(&RNA_Struct, "identifier"), -1);
  // RNA_Struct describes struct definitions, its own included, so it serves here as both type and
  // data.
  PointerRNA struct_ptr = pointer(&RNA_Struct, &RNA_Struct);
  EXPECT_NE(RNA_struct_lookup_property(&struct_ptr, "identifier"), nullptr);
}

TEST_F(RNATest, DerivedRunTimeTypesShareTheBaseListing)
{
  StructRNA *base = def_type("BaseType");
  RNA_def_int_prop(base, "base_value", 0, 0, 10, "", "", 0, 10);
  StructRNA *derived = RNA_def_struct(&QUORVIX_RNA, "DerivedType", "BaseType");
  RNA_def_int_prop(derived, "own_value", 0, 0, 10, "", "", 0, 10);
  // A derived type has no listing property of its own but points to the one of its base, so
  // changing that property affects both types.
  EXPECT_EQ(derived->iteratorproperty, base->iteratorproperty);
  EXPECT_EQ(derived->base, base);
  EXPECT_TRUE(derived->flag & SF_RUNTIME);

  RNATestData data;
  PointerRNA ptr = pointer(derived, &data);
  std::vector<std::string> listed;
  CollectionIterator iter;
  RNA_property_collection_start(&ptr, derived->iteratorproperty, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    // The identifier is read directly, which works only because no loose ID property is listed
    // here; one of those would have to go through RNA_property_identifier_get.
    listed.push_back(static_cast<PropertyRNA *>(iter.ptr.data)->identifier);
  }
  RNA_property_collection_finish(&iter);
  // Base properties come before the type's own, and rna_type appears once although both types are
  // walked.
  EXPECT_EQ(listed, (std::vector<std::string>{"rna_type", "base_value", "own_value"}));
  PointerRNA recast = RNA_pointer_recast_to_base(&ptr);
  EXPECT_EQ(recast.type, base);
}

TEST_F(RNATest, OwnedCopiesOutliveTheCallersTexts)
{
  StructRNA *srna = def_type("Owned");
  std::string identifier = "copied";
  std::string label = "Copied";
  PropertyRNA *prop = RNA_def_string_prop(srna, identifier.c_str(), "text", 8, label.c_str(), "");
  // The copies must be made while the caller's strings still hold their first values.
  RNA_def_property_own_copies(prop);
  // The new text is as long as the old, so the string is overwritten in place. A property that
  // still pointed at the caller's buffer would now read "xxxxxx".
  identifier.assign("xxxxxx");
  label.assign("xxxxxx");
  EXPECT_STREQ(prop->identifier, "copied");
  EXPECT_STREQ(prop->name, "Copied");
  EXPECT_STREQ(reinterpret_cast<StringPropertyRNA *>(prop)->defaultvalue, "text");
  EXPECT_TRUE(prop->flag & PF_OWNS_TEXTS);
}

TEST(RNAIdentifiers, ValidationMessages)
{
  struct Row {
    const char *identifier;
    int valid;
    const char *message;
  };
  // Each refused name breaks one rule and has its own message. A space is reported separately from
  // other bad characters such as the dash, and "lambda" is well formed but is a Python keyword.
  const Row rows[] = {
      {"good_name2", 1, ""},
      {"2bad", 0, "first character failed isalpha() check"},
      {"has space", 0, "spaces are not ok in identifier names"},
      {"dash-ed", 0, "one of the characters failed an isalnum() check and is not an underscore"},
      {"lambda", 0, "this keyword is reserved by python"},
      {"Upper", 1, ""}, /* upper case is refused only for properties in preprocess mode */
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.identifier);
    char error[256];
    EXPECT_EQ(rna_validate_identifier(error, 1, row.identifier), row.valid);
    // The buffer is not initialised, so the rows with an empty message also check that success
    // writes an empty text.
    EXPECT_STREQ(error, row.message);
  }
}
