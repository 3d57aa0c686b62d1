/* The schema binding of preprocess mode, over the toy schema. */
#include "RNA_define.h"
#include "makesrna.h"
#include "rna_internal.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>

// Builds a schema from the toy headers, opens a preprocess root over it and defines the Toy struct
// there. Properties the tests add to Toy bind to the schema field with the same name, if there is
// one, and can be bound to another field afterwards.
class RNASchemaBinding : public ::testing::Test {
 protected:
  QuorvixRNA *root = nullptr;
  StructRNA *toy = nullptr;

  void SetUp() override
  {
    SDNA *sdna = makesrna::schema_from_headers({RNA_LISTBASE_HEADER, RNA_TOY_HEADER});
    ASSERT_NE(sdna, nullptr);
    root = RNA_preprocess_begin(sdna);
    RNA_define_verify_sdna(1);
    toy = RNA_def_struct(root, "Toy", nullptr);
  }
  void TearDown() override
  {
    // Some tests set the error flag on purpose. It is global, so it is cleared here to keep it
    // from reaching the next test, where ShortFieldsBindTheirRange expects zero.
    DefRNA.error = 0;
    RNA_root_release(root);
  }
};

TEST_F(RNASchemaBinding, ShortFieldsBindTheirRange)
{
  // The name matches a schema field, so the definition alone binds it, and the range becomes that
  // of a 16-bit short, -32768 to 32767.
  IntPropertyRNA *plain = reinterpret_cast<IntPropertyRNA *>(
      RNA_def_property(toy, "small", PROP_INT, PROP_NONE));
  EXPECT_EQ(plain->hardmin, -32768);
  EXPECT_EQ(plain->softmax, 32767);
  // No field is called "small_factor", so this property stays unbound, without an error, until the
  // explicit call below. Binding then keeps the factor's minimum of 0 and takes only the maximum,
  // 32767, from the short.
  IntPropertyRNA *factor = reinterpret_cast<IntPropertyRNA *>(
      RNA_def_property(toy, "small_factor", PROP_INT, PROP_FACTOR));
  RNA_def_property_int_sdna(&factor->property, nullptr, "small");
  EXPECT_EQ(factor->hardmin, 0);
  EXPECT_EQ(factor->softmin, 0);
  EXPECT_EQ(factor->hardmax, 32767);
  EXPECT_EQ(RNA_define_error_get(), 0);
}

TEST_F(RNASchemaBinding, CollectionsGetTheirIteratorsByName)
{
  CollectionPropertyRNA *list = reinterpret_cast<CollectionPropertyRNA *>(
      RNA_def_property(toy, "items", PROP_COLLECTION, PROP_NONE));
  // In preprocess mode the callbacks are held as function names, so they are compared as text.
  EXPECT_STREQ(rna_callback_text(list->next), "rna_iterator_listbase_next");
  EXPECT_STREQ(rna_callback_text(list->get), "rna_iterator_listbase_get");
  EXPECT_STREQ(rna_callback_text(list->end), "rna_iterator_listbase_end");

  CollectionPropertyRNA *array = reinterpret_cast<CollectionPropertyRNA *>(
      RNA_def_property(toy, "array", PROP_COLLECTION, PROP_NONE));
  // Naming a count field turns the property into a counted array: the array iterators are chosen
  // and the raw-array flag is set.
  RNA_def_property_collection_sdna(&array->property, nullptr, "array", "totarray");
  EXPECT_STREQ(rna_callback_text(array->next), "rna_iterator_array_next");
  EXPECT_STREQ(rna_callback_text(array->get), "rna_iterator_array_get");
  EXPECT_TRUE(array->property.flag & PF_RAW_ARRAY);

  testing::internal::CaptureStderr();
  // An unknown count field is an error even though the array field itself exists. The message
  // names the count field, not the property.
  RNA_def_property_collection_sdna(&array->property, nullptr, "array", "nosuchcount");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RNA_def_property_collection_sdna: Toy.nosuchcount not found.\n");
  EXPECT_EQ(RNA_define_error_get(), 1);
}

TEST_F(RNASchemaBinding, CharArraysBoundAsStringsGiveTheMaximumLength)
{
  StringPropertyRNA *path = reinterpret_cast<StringPropertyRNA *>(
      RNA_def_property(toy, "path", PROP_STRING, PROP_FILEPATH));
  // The 64 chars of the field become the maximum string length and not an array length, which
  // stays 0.
  EXPECT_EQ(path->maxlength, 64);
  EXPECT_EQ(path->property.totarraylength, 0);
  FloatPropertyRNA *matrix = reinterpret_cast<FloatPropertyRNA *>(
      RNA_def_property(toy, "matrix", PROP_FLOAT, PROP_MATRIX));
  // Array dimensions are multiplied together: mat[4][4] gives 16.
  RNA_def_property_float_sdna(&matrix->property, nullptr, "mat");
  EXPECT_EQ(matrix->property.totarraylength, 16);
}

TEST_F(RNASchemaBinding, MemberPathsFollowDotsAndArrows)
{
  struct Row {
    const char *path;
    int found;
    const char *type;
    int pointerlevel, arraylength;
  };
  // The binding describes the last member on the path, not the first. "items.first" is a void
  // pointer, so its level is 1, and "other->small" is a plain short, so its level is 0. An index
  // narrows the length: 16 for the whole of mat, 1 for mat[1]. A function pointer is not found at
  // all.
  const Row rows[] = {
      {"items.first", 1, "void", 1, 1},
      {"other->small", 1, "short", 0, 1},
      {"other->mat", 1, "float", 0, 16},
      {"mat[1]", 1, "float", 0, 1},
      {"callback", 0, nullptr, 0, 0},
      {"items.missing", 0, nullptr, 0, 0},
      {"nothing", 0, nullptr, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    // A cleared binding for each row keeps the results of the previous row out of the comparison.
    PropertyDefRNA binding = {};
    EXPECT_EQ(rna_schema_find_field(DefRNA.sdna, "Toy", row.path, &binding), row.found);
    if (row.found) {
      EXPECT_STREQ(binding.dnatype, row.type);
      EXPECT_EQ(binding.dnapointerlevel, row.pointerlevel);
      EXPECT_EQ(binding.dnaarraylength, row.arraylength);
    }
  }
  // The result also tells how the path goes on: 1 for a full match, 2 when a dot follows, 3 when
  // an arrow follows and 0 for no match. Stars and array sizes in the schema name are ignored, and
  // a shared beginning is not enough, as "item" against "items" shows.
  EXPECT_EQ(rna_schema_field_name_match("mat[4][4]", "mat"), 1);
  EXPECT_EQ(rna_schema_field_name_match("(*callback)()", "callback"), 0);
  EXPECT_EQ(rna_schema_field_name_match("*other", "other->small"), 3);
  EXPECT_EQ(rna_schema_field_name_match("items", "items.first"), 2);
  EXPECT_EQ(rna_schema_field_name_match("item", "items"), 0);
}

// Makes four calls that are refused for different reasons: wrong field type, unknown field,
// repeated identifier and upper case. Since the output is compared as a whole, both the wording
// and the order of the messages matter.
TEST_F(RNASchemaBinding, RefusalsSetTheErrorFlag)
{
  PropertyRNA *prop = RNA_def_property(toy, "level", PROP_INT, PROP_NONE);
  testing::internal::CaptureStderr();
  RNA_def_property_float_sdna(prop, nullptr, "level");
  RNA_def_property_int_sdna(prop, nullptr, "absent");
  RNA_def_property(toy, "level", PROP_INT, PROP_NONE);
  RNA_def_property(toy, "Upper", PROP_INT, PROP_NONE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RNA_def_property_float_sdna: Toy.level, type is not float.\n"
            "rna_def_property_sdna: Toy.absent not found.\n"
            "RNA_def_property: duplicate identifier \"level\"\n"
            "RNA_def_property: property identifier \"Upper\" - property names must contain "
            "lower case characters only\n");
  EXPECT_EQ(RNA_define_error_get(), 1);
}

/* The lower-case rule is the properties' alone: the layout's template_ID is a method name. */
TEST_F(RNASchemaBinding, MethodNamesMayCarryCapitals)
{
  testing::internal::CaptureStderr();
  RNA_def_function(toy, "template_ID", nullptr, 0);
  // Of the two names only this one is reported, so spaces are refused for functions even though
  // capitals are not.
  RNA_def_function(toy, "with space", nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RNA_def_function: function identifier \"with space\" - spaces are not ok in "
            "identifier names\n");
}
