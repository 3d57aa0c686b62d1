/* ID-property collections, the built-in listing, data paths and descriptions. */
#include "rna_test_support.h"

#include "id_types.h"

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

// Gives a test a fresh Owner type with a collection of Item and a three-float vector, both defined
// at run time, and one pointer to it over data. Values written to these properties end up as ID
// properties in the group that data holds.
class RNACollectionTest : public RNATest {
 protected:
  StructRNA *owner = nullptr;
  StructRNA *item = nullptr;
  PropertyRNA *items = nullptr;
  PropertyRNA *vec = nullptr;
  RNATestData data;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNATest::SetUp();
    item = RNA_def_struct(&QUORVIX_RNA, "Item", nullptr);
    // Item is made without def_type, so its ID-property callback is set by hand; the item names
    // are stored through it.
    item->idproperties = rna_test_group_idproperties;
    PropertyRNA *name = RNA_def_string_prop(item, "name", "", 64, "Name", "");
    // Finding items by name and resolving quoted keys in paths both rely on the struct having a
    // name property.
    RNA_def_struct_name_property(item, name);
    owner = def_type("Owner");
    items = RNA_def_collection_runtime_prop(owner, "items", item, "Items", "");
    vec = RNA_def_float_xyz_prop(owner, "vec", 3, nullptr, -FLT_MAX, FLT_MAX, "Vec", "", -1, 1);
    ptr = pointer(owner, &data);
  }

  // Appends first and names afterwards, through the pointer that the append fills in. Names are
  // not checked for duplicates here.
  PointerRNA add(const char *name)
  {
    PointerRNA added;
    RNA_property_collection_append(&ptr, items, &added);
    RNA_string_set(&added, "name", name);
    return added;
  }

  // Lists the item names in stored order, so one comparison checks both the content and the order.
  // An empty collection gives an empty vector.
  std::vector<std::string> names()
  {
    std::vector<std::string> out;
    CollectionIterator iter;
    RNA_property_collection_start(&ptr, items, &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      // 64 bytes matches the maximum length that SetUp gives "name".
      char buf[64];
      RNA_string_get(&iter.ptr, "name", buf);
      out.push_back(buf);
    }
    RNA_property_collection_finish(&iter);
    return out;
  }
};

TEST_F(RNACollectionTest, AppendRemoveAndMoveItems)
{
  add("a");
  add("b");
  PointerRNA c = add("c");
  EXPECT_EQ(c.type, item);
  EXPECT_EQ(RNA_property_collection_count(&ptr, items), 3);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

  // Index 7 is out of range, yet the call returns 1 and the count stays 3. The return value
  // therefore does not tell whether an item was removed.
  EXPECT_EQ(RNA_property_collection_remove_at(&ptr, items, 7), 1);
  EXPECT_EQ(RNA_property_collection_count(&ptr, items), 3);

  // A move shifts the items in between instead of swapping: taking index 0 to 2 turns a, b, c into
  // b, c, a, where a swap would give c, b, a.
  EXPECT_EQ(RNA_property_collection_move_item(&ptr, items, 0, 2), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(RNA_property_collection_remove_at(&ptr, items, 1), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));

  PointerRNA found;
  // Two items are left, so index 2 is one past the end. The miss must also leave a null data
  // pointer in found.
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, items, 2, &found));
  EXPECT_EQ(found.data, nullptr);
  ASSERT_TRUE(RNA_property_collection_find_by_name(&ptr, items, "a", &found));
  EXPECT_EQ(RNA_property_collection_index_of(&ptr, items, &found), 1);
}

TEST_F(RNACollectionTest, ListingShowsIDPropertiesLastAndOnce)
{
  IDPropertyTemplate tmpl = {};
  tmpl.i = 3;
  // The group has to exist before "extra" is added to data.group below; the 1 asks for it to be
  // created.
  RNA_struct_id_properties_get(&ptr, 1);
  IDP_group_add(data.group, IDP_create(IDP_INT, tmpl, "extra"));
  float values[3] = {1, 2, 3};
  RNA_property_float_write_array(&ptr, vec, values); /* stored as the ID property "vec" */

  std::vector<std::string> listed;
  CollectionIterator iter;
  // The type's iterator property lists properties instead of items, so the data of each element is
  // a property.
  RNA_property_collection_start(&ptr, owner->iteratorproperty, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    listed.push_back(RNA_property_identifier_get(static_cast<PropertyRNA *>(iter.ptr.data)));
  }
  RNA_property_collection_finish(&iter);
  // "vec" exists both as a definition and as a stored ID property, but appears once, at its
  // defined place. "extra" has no definition and so follows the defined ones.
  EXPECT_EQ(listed, (std::vector<std::string>{"rna_type", "items", "vec", "extra"}));

  // The description leaves out rna_type and writes an empty collection as []. The string is
  // allocated and the caller frees it.
  char *description = RNA_pointer_describe(&ptr);
  EXPECT_STREQ(description, "{\"items\":[], \"vec\":(1, 2, 3), \"extra\":3}");
  MEM_free_block(description);
}

TEST_F(RNACollectionTest, PathsResolveItemsElementsAndIDProperties)
{
  add("first");
  add("odd]name");
  PointerRNA r_ptr;
  PropertyRNA *r_prop = nullptr;
  // -2 is not an index expected below, so a call that failed to write the index would show up.
  int index = -2;

  ASSERT_TRUE(RNA_path_resolve_to_property(&ptr, "items", &r_ptr, &r_prop));
  EXPECT_EQ(r_ptr.data, &data);
  EXPECT_EQ(r_prop, items);

  // A component letter counts as an index: y is the second component, so it gives 1, just as [2]
  // gives 2.
  ASSERT_TRUE(RNA_path_resolve_with_index(&ptr, "vec.y", &r_ptr, &r_prop, &index));
  EXPECT_EQ(r_prop, vec);
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(RNA_path_resolve_with_index(&ptr, "vec[2]", &r_ptr, &r_prop, &index));
  EXPECT_EQ(index, 2);
  // Without an index to fill in, a path that ends in an array element is refused instead of
  // resolving to the whole array.
  EXPECT_FALSE(RNA_path_resolve_to_property(&ptr, "vec[2]", &r_ptr, &r_prop));

  ASSERT_TRUE(RNA_path_resolve_to_property(&ptr, "items[1].name", &r_ptr, &r_prop));
  char name[64];
  RNA_property_string_read(&r_ptr, r_prop, name);
  EXPECT_STREQ(name, "odd]name");

  /* A built item path with a bracket in the key resolves back to that item. */
  char *path = rna_path_join_item(nullptr, items, -1, "odd]name");
  // The path text is items["odd\]name"]. The backslash keeps the bracket inside the name from
  // ending the key early.
  EXPECT_STREQ(path, "items[\"odd\\]name\"]");
  PointerRNA odd;
  ASSERT_TRUE(RNA_path_resolve_to_property(&ptr, path, &odd, &r_prop));
  MEM_free_block(path);
  RNA_string_get(&odd, "name", name);
  EXPECT_STREQ(name, "odd]name");

  IDPropertyTemplate tmpl = {};
  tmpl.f = 2.5f;
  IDProperty *loose = IDP_create(IDP_FLOAT, tmpl, "loose");
  IDP_group_add(data.group, loose);
  ASSERT_TRUE(RNA_path_resolve_to_property(&ptr, "[\"loose\"]", &r_ptr, &r_prop));
  EXPECT_EQ(r_ptr.data, &data);
  // A loose ID property has no definition, so the IDProperty itself comes back cast to
  // PropertyRNA. Code that receives such a pointer must tell the two kinds apart before it reads
  // any fields.
  EXPECT_EQ(r_prop, reinterpret_cast<PropertyRNA *>(loose));
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "[\"loose\"]"), r_prop);
}

TEST_F(RNACollectionTest, BadPathsFailWithoutWriting)
{
  add("only");
  // There is one item and "vec" has three elements, so items[5] and vec[3] are out of range. The
  // twenty-digit index checks that a number too large for an int does not wrap round to a valid
  // one.
  const char *const paths[] = {
      "",          "missing",    "items[",    "items[5]",  "items.name", "items[\"none\"]",
      "vec[3]",    "vec[-1]",    "vec.q",     "vec[99999999999999999999]", "[loose]",
      "items[0]..name", ".vec",
  };
  for (const char *path : paths) {
    SCOPED_TRACE(path);
    // The outputs start from a marker address that is never dereferenced. Finding it unchanged
    // shows that a failed resolve leaves the caller's pointer and property alone, even when the
    // first part of the path was valid.
    PointerRNA r_ptr = {nullptr, nullptr, reinterpret_cast<void *>(0x1)};
    PropertyRNA *r_prop = reinterpret_cast<PropertyRNA *>(0x1);
    int index = 0;
    EXPECT_FALSE(RNA_path_resolve_with_index(&ptr, path, &r_ptr, &r_prop, &index));
    EXPECT_EQ(r_ptr.data, reinterpret_cast<void *>(0x1));
    EXPECT_EQ(r_prop, reinterpret_cast<PropertyRNA *>(0x1));
  }
  std::string long_token(300, 'a');
  PointerRNA r_ptr;
  PropertyRNA *r_prop;
  EXPECT_FALSE(RNA_path_resolve_to_property(&ptr, long_token.c_str(), &r_ptr, &r_prop));
  EXPECT_FALSE(RNA_path_resolve_to_property(&ptr, nullptr, &r_ptr, &r_prop));
}

TEST_F(RNACollectionTest, PathTokensKeepBackslashesExceptBeforeBrackets)
{
  struct Row {
    const char *path;
    int bracket;
    const char *token, *rest;
  };
  // In the third row the path text is ["a\]b"].x: the backslash before the bracket is dropped, the
  // quotes stay in the token and the dot is skipped, leaving x. In [a\b] the backslash stays
  // because no bracket follows it.
  const Row rows[] = {
      {"abc.def", 0, "abc", "def"},
      {"abc[1]", 0, "abc", "[1]"},
      {"[\"a\\]b\"].x", 1, "\"a]b\"", "x"},
      {"[a\\b]", 1, "a\\b", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    // The call moves this pointer past the token, so each row works on its own copy.
    const char *path = row.path;
    char buf[256];
    char *token = rna_path_token(&path, buf, sizeof(buf), row.bracket);
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, row.token);
    EXPECT_STREQ(path, row.rest);
  }
  const char *unterminated = "[abc";
  char buf[8];
  // A bracket that is never closed gives no token at all, not the part read so far.
  EXPECT_EQ(rna_path_token(&unterminated, buf, sizeof(buf), 1), nullptr);
  const char *long_path = "abcdefghijk";
  char *token = rna_path_token(&long_path, buf, sizeof(buf), 0);
  // Eleven characters and a terminator need 12 bytes and buf has 8, so the token is allocated and
  // the caller must free it. The rows above fit their 256 bytes and are not freed.
  EXPECT_NE(token, buf);
  EXPECT_STREQ(token, "abcdefghijk");
  MEM_free_block(token);
}

TEST_F(RNACollectionTest, PropertyPathsFromTheDataBlock)
{
  ID block = {};
  // Eight bytes cover the seven characters and the terminator.
  memcpy(block.name, "XXblock", 8);
  PointerRNA owned = ptr;
  owned.owner_id = &block;
  char *path = RNA_path_from_id_to_property_build(&owned, vec);
  EXPECT_STREQ(path, "vec");
  MEM_free_block(path);
  // The same property gives no path when the pointer has no owning data block to start from.
  EXPECT_EQ(RNA_path_from_id_to_property_build(&ptr, vec), nullptr);
}
