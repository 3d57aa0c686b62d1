/*
 * Checks how game properties store, copy, print and name their values. The central rule is where
 * the value pointer leads: into the property's own data field for numbers, to a separate text
 * block for strings, and nowhere for kinds without a value. Creation, a change of kind and copying
 * each have to restore that rule. The fixture owns a list on a local object, the tests append to
 * it through a helper, and TearDown frees whatever is left.
 */
#include "QKE_property.h"

#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

/* The properties of an object-like owner; freed at the end of each test. */
struct PropertyTest : testing::Test {
  Object ob = {};

  // Also runs after a test that has emptied the list itself, in which case there is nothing left
  // to free.
  void TearDown() override { QKE_properties_free(&ob.prop); }

  // Appends to the object's list, which then owns the property. The name is copied without a
  // length check, so it must fit the name field; the longest used here has 31 characters plus the
  // terminator.
  bProperty *add(int kind, const char *name)
  {
    bProperty *prop = QKE_property_new(kind);
    std::strcpy(prop->name, name);
    QVI_list_push_back(&ob.prop, prop);
    return prop;
  }

  // Names come back in list order, so one comparison checks renaming as well as position.
  std::vector<std::string> names() const
  {
    std::vector<std::string> result;
    for (const bProperty *prop = static_cast<const bProperty *>(ob.prop.first); prop;
         prop = prop->next) {
      result.push_back(prop->name);
    }
    return result;
  }
};

bool all_zero(const void *block, size_t length)
{
  const unsigned char *bytes = static_cast<const unsigned char *>(block);
  for (size_t i = 0; i < length; i++) {
    if (bytes[i]) {
      return false;
    }
  }
  return true;
}

TEST_F(PropertyTest, NewPropertyStorageByKind)
{
  struct Row {
    const char *name;
    int kind;
    // Says where the value pointer must lead. Unknown kinds still give a valid property, only
    // without storage.
    enum { OwnData, TextBuffer, None } storage;
  };
  const Row rows[] = {
      {"bool", GPROP_BOOL, Row::OwnData},
      {"int", GPROP_INT, Row::OwnData},
      {"float", GPROP_FLOAT, Row::OwnData},
      {"timer", GPROP_TIMER, Row::OwnData},
      {"string", GPROP_STRING, Row::TextBuffer},
      {"kind 4", 4, Row::None},
      {"kind 9", 9, Row::None},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bProperty *prop = QKE_property_new(row.kind);
    ASSERT_NE(prop, nullptr);
    EXPECT_STREQ(prop->name, "prop");
    EXPECT_EQ(prop->type, row.kind);
    EXPECT_EQ(prop->data, 0);
    switch (row.storage) {
    case Row::OwnData:
      // Because the pointer refers to the property itself, a byte copy of the struct would still
      // point into the original.
      EXPECT_EQ(prop->poin, &prop->data);
      break;
    case Row::TextBuffer:
      ASSERT_NE(prop->poin, nullptr);
      EXPECT_NE(prop->poin, &prop->data);
      EXPECT_EQ(MEM_block_length(prop->poin), size_t(GPROP_STRING_LEN));
      EXPECT_TRUE(all_zero(prop->poin, GPROP_STRING_LEN));
      break;
    case Row::None:
      EXPECT_EQ(prop->poin, nullptr);
      break;
    }
    // These properties never enter the object's list, so TearDown would not free them.
    QKE_property_free(prop);
  }
}

TEST_F(PropertyTest, ChangingStringToIntFreesTheText)
{
  bProperty *prop = add(GPROP_STRING, "name");
  std::strcpy(static_cast<char *>(prop->poin), "hello");
  // Counted after the text block exists. One block fewer afterwards means that the text was freed
  // and that the int allocated nothing in its place.
  const size_t blocks = MEM_blocks_in_use();

  // The kind is set first, since initialising builds storage for the new kind. The old kind is
  // overwritten by then, so it cannot be what tells whether a text block has to be freed.
  prop->type = GPROP_INT;
  QKE_property_init(prop);

  EXPECT_EQ(MEM_blocks_in_use(), blocks - 1);
  EXPECT_EQ(prop->poin, &prop->data);
  EXPECT_EQ(prop->data, 0);

  // A nonzero number is left behind to show that going back to a string clears the data field too.
  prop->data = 7;
  prop->type = GPROP_STRING;
  QKE_property_init(prop);
  EXPECT_EQ(prop->data, 0);
  ASSERT_NE(prop->poin, &prop->data);
  EXPECT_STREQ(static_cast<char *>(prop->poin), "");
}

TEST_F(PropertyTest, ValueAsText)
{
  // Float and timer values are kept as raw bits in the int data field. For 1.5f those bits are
  // 0x3FC00000, not the integer 1. Copying the bytes avoids reading a float through an int
  // pointer, which the language does not allow.
  auto float_bits = [](float value) {
    int bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
  };
  const std::string long_text(200, 'x');
  struct Row {
    const char *name;
    int kind;
    int data;
    const char *text; /* string value, or null */
    std::string expected;
  };
  const Row rows[] = {
      {"bool", GPROP_BOOL, 1, nullptr, "1"},
      {"negative int", GPROP_INT, -42, nullptr, "-42"},
      {"float", GPROP_FLOAT, float_bits(1.5f), nullptr, "1.500000"},
      {"timer", GPROP_TIMER, float_bits(-0.25f), nullptr, "-0.250000"},
      {"string", GPROP_STRING, 0, "hello", "hello"},
      {"string cut to its buffer", GPROP_STRING, 0, long_text.c_str(), std::string(127, 'x')},
      {"kind without value", 4, 5, nullptr, "untouched"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bProperty *prop = QKE_property_new(row.kind);
    prop->data = row.data;
    if (row.text) {
      /* A longer text than the buffer holds, as a careless writer may leave it. */
      MEM_free_block(prop->poin);
      // The property takes over this block and frees it later. The 200 characters are more than
      // the output holds, so the result must stop at 127 plus the terminator.
      prop->poin = MEM_alloc_block(std::strlen(row.text) + 1, "test text");
      std::strcpy(static_cast<char *>(prop->poin), row.text);
    }
    // The starting text shows whether anything was written: a kind without a value must leave it
    // as it is.
    char out[GPROP_STRING_LEN] = "untouched";
    QKE_property_value_string(prop, out);
    EXPECT_EQ(std::string(out), row.expected);
    QKE_property_value_string(prop, nullptr);
    QKE_property_free(prop);
  }
}

TEST_F(PropertyTest, CopiesOwnTheirValues)
{
  bProperty *text = add(GPROP_STRING, "text");
  std::strcpy(static_cast<char *>(text->poin), "abc");
  bProperty *number = add(GPROP_INT, "number");
  number->data = 3;
  add(4, "novalue");

  ListBase copies = {};
  QKE_properties_copy(&copies, &ob.prop); /* into an empty list */
  /* Copying again frees what the destination held first (the leak check sees the rest). */
  QKE_properties_copy(&copies, &ob.prop);

  // Three and not six: the second copy replaces the first instead of adding to it.
  ASSERT_EQ(QVI_list_count(&copies), 3);
  bProperty *text_copy = static_cast<bProperty *>(copies.first);
  bProperty *number_copy = text_copy->next;
  bProperty *none_copy = number_copy->next;
  EXPECT_NE(text_copy->poin, text->poin);
  EXPECT_STREQ(static_cast<char *>(text_copy->poin), "abc");
  std::strcpy(static_cast<char *>(text->poin), "changed");
  EXPECT_STREQ(static_cast<char *>(text_copy->poin), "abc");
  // The copied number must point at its own data field. Left pointing into the source, it would
  // follow the source's changes and dangle once the source is freed.
  EXPECT_EQ(number_copy->poin, &number_copy->data);
  EXPECT_EQ(number_copy->data, 3);
  EXPECT_EQ(none_copy->poin, nullptr);

  QKE_properties_free(&copies);
  EXPECT_EQ(copies.first, nullptr);
  EXPECT_EQ(copies.last, nullptr);
}

TEST_F(PropertyTest, FindAndSetByName)
{
  add(GPROP_INT, "score")->data = 1;
  add(GPROP_INT, "lives")->data = 3;

  EXPECT_EQ(QKE_game_property_find(&ob, "Score"), nullptr) << "names match exactly";
  EXPECT_EQ(QKE_game_property_find(&ob, "lives")->data, 3);
  EXPECT_EQ(QKE_game_property_find(nullptr, "lives"), nullptr);

  bProperty *update = QKE_property_new(GPROP_INT);
  std::strcpy(update->name, "score");
  update->data = 10;
  QKE_object_property_set(&ob, update);
  // Changed after the call to show that the object stored a copy, which must still read 10.
  update->data = 11;

  // The old "score" is removed and the new one goes to the end, so the order turns from score,
  // lives into lives, score.
  EXPECT_EQ(names(), (std::vector<std::string>{"lives", "score"}));
  bProperty *stored = QKE_game_property_find(&ob, "score");
  EXPECT_NE(stored, update);
  EXPECT_EQ(stored->data, 10);
  EXPECT_EQ(stored->poin, &stored->data);
  // Setting leaves the caller's property with the caller, who has to free it.
  QKE_property_free(update);
}

TEST_F(PropertyTest, UniqueNames)
{
  const std::string long31(31, 'a');
  struct Row {
    const char *name;
    std::vector<std::string> list;
    int renamed; /* index of the property made unique */
    std::vector<std::string> expected;
  };
  // Digits at the end of the name are dropped, then the lowest free number is added. "prop12"
  // becomes "prop" and then "prop0"; "12" has an empty base and becomes "0"; "x" skips the taken 0
  // and 1 and ends as "x2". A name of 31 characters gives up its last one, so the number still
  // fits.
  const Row rows[] = {
      {"second prop", {"prop", "prop"}, 1, {"prop", "prop0"}},
      {"second prop0", {"prop", "prop0", "prop0"}, 2, {"prop", "prop0", "prop1"}},
      {"digits dropped from the base", {"prop12", "prop12"}, 1, {"prop12", "prop0"}},
      {"taken numbers skipped", {"x", "x0", "x1", "x"}, 3, {"x", "x0", "x1", "x2"}},
      {"all digits", {"12", "12"}, 0, {"0", "12"}},
      {"no clash keeps its name", {"prop", "prop7"}, 1, {"prop", "prop7"}},
      {"long name cut for the number", {long31, long31}, 1, {long31, std::string(30, 'a') + "0"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<bProperty *> props;
    for (const std::string &name : row.list) {
      props.push_back(add(GPROP_INT, name.c_str()));
    }
    /* Without a first property the head is found by walking back. */
    QKE_property_make_unique(nullptr, props[size_t(row.renamed)], 0);
    EXPECT_EQ(names(), row.expected);
    // Empties the list so that names from this row cannot clash with the next.
    QKE_properties_free(&ob.prop);
  }
}

TEST_F(PropertyTest, ForcedUniqueNameRenamesTheOthers)
{
  bProperty *first = add(GPROP_INT, "a");
  add(GPROP_INT, "b");
  bProperty *keep = add(GPROP_INT, "a");
  add(GPROP_INT, "a");

  // With the last argument set, the given property keeps its name and the others give way: the
  // first "a" becomes "a0", the last "a1", and "b" is left alone.
  QKE_property_make_unique(first, keep, 1);

  EXPECT_EQ(names(), (std::vector<std::string>{"a0", "b", "a", "a1"}));
}

} // namespace
