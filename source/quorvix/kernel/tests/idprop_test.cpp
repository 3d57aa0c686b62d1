#include "QKE_idprop.h"

#include "id_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

IDPropertyTemplate int_value(int i)
{
  IDPropertyTemplate value = {};
  value.i = i;
  return value;
}

IDPropertyTemplate float_value(float f)
{
  IDPropertyTemplate value = {};
  value.f = f;
  return value;
}

IDPropertyTemplate double_value(double d)
{
  IDPropertyTemplate value = {};
  value.d = d;
  return value;
}

IDPropertyTemplate string_value(const char *text)
{
  IDPropertyTemplate value = {};
  value.str = text;
  return value;
}

IDPropertyTemplate array_value(int kind, int length)
{
  IDPropertyTemplate value = {};
  value.array.type = short(kind);
  value.array.len = short(length);
  return value;
}

IDProperty *new_int(const char *name, int i)
{
  return IDP_create(IDP_INT, int_value(i), name);
}

IDProperty *new_string(const char *name, const char *text)
{
  return IDP_create(IDP_STRING, string_value(text), name);
}

IDProperty *new_int_array(const char *name, const std::vector<int> &values)
{
  IDProperty *array = IDP_create(IDP_ARRAY, array_value(IDP_INT, int(values.size())), name);
  if (array && !values.empty()) {
    std::memcpy(array->data.pointer, values.data(), values.size() * sizeof(int));
  }
  return array;
}

/* A group holding the given members in order. */
IDProperty *new_group(const char *name, std::vector<IDProperty *> members)
{
  IDProperty *group = IDP_create(IDP_GROUP, int_value(0), name);
  for (IDProperty *member : members) {
    EXPECT_EQ(IDP_group_add(group, member), 1) << member->name;
  }
  return group;
}

std::string numbered(const char *stem, int i)
{
  char name[32];
  std::snprintf(name, sizeof(name), "%s%d", stem, i);
  return name;
}

void remove_named(IDProperty *group, const char *name)
{
  IDProperty *member = IDP_group_find_by_name(group, name);
  IDP_group_remove(group, member);
  IDP_free_property(member);
}

std::vector<std::string> member_names(const IDProperty *group)
{
  std::vector<std::string> names;
  for (const IDProperty *member = static_cast<const IDProperty *>(group->data.group.first); member;
       member = member->next) {
    names.push_back(member->name);
  }
  return names;
}

const char *text_of(const IDProperty *string)
{
  return static_cast<const char *>(string->data.pointer);
}

IDProperty **groups_of(const IDProperty *array)
{
  return static_cast<IDProperty **>(array->data.pointer);
}

/* Every test must give back what it allocated. */
struct IDPropTest : testing::Test {
  size_t blocks_before = 0;
  void SetUp() override { blocks_before = MEM_blocks_in_use(); }
  void TearDown() override { EXPECT_EQ(MEM_blocks_in_use(), blocks_before) << "leaked blocks"; }
};

/* -------------------------------------------------------------------- */
/* Creation */

const char *const forty_characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

TEST_F(IDPropTest, LongNamesKeepTheirFirst31Characters)
{
  ASSERT_EQ(std::strlen(forty_characters), 40u);
  const std::string expected(forty_characters, 31);
  struct Row {
    const char *name;
    IDProperty *prop;
  };
  IDProperty *source = new_int(forty_characters, 1);
  Row rows[] = {
      {"string", new_string(forty_characters, "x")},
      {"empty string", new_string(forty_characters, nullptr)},
      {"int", source},
      {"float", IDP_create(IDP_FLOAT, float_value(1.0f), forty_characters)},
      {"double", IDP_create(IDP_DOUBLE, double_value(1.0), forty_characters)},
      {"array", IDP_create(IDP_ARRAY, array_value(IDP_FLOAT, 2), forty_characters)},
      {"group", IDP_create(IDP_GROUP, int_value(0), forty_characters)},
      {"reserved kind", IDP_create(7, int_value(0), forty_characters)},
      {"property array", IDP_property_array_create(forty_characters)},
      {"copy", IDP_duplicate(source)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.prop, nullptr);
    EXPECT_EQ(std::string(row.prop->name), expected);
  }
  for (const Row &row : rows) {
    IDP_free_property(row.prop);
  }
}

TEST_F(IDPropTest, EmptyStringHasRoomFor64Bytes)
{
  IDProperty *empty = new_string("a", nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(MEM_block_length(empty->data.pointer), 64u);
  EXPECT_EQ(empty->totallen, 64);
  EXPECT_EQ(empty->len, 1) << "the terminator alone";
  EXPECT_STREQ(text_of(empty), "");

  IDProperty *other = new_string("b", nullptr);
  EXPECT_EQ(IDP_equals(empty, other), 1);
  IDP_free_property(other);

  IDProperty *text = new_string("c", "hello");
  EXPECT_EQ(text->len, 6);
  EXPECT_EQ(text->totallen, 6);
  EXPECT_STREQ(text_of(text), "hello");
  EXPECT_EQ(IDP_equals(empty, text), 0);
  IDP_free_property(text);
  IDP_free_property(empty);
}

TEST_F(IDPropTest, PlainValuesAreStoredInTheRecord)
{
  IDProperty *i = new_int("i", -7);
  IDProperty *f = IDP_create(IDP_FLOAT, float_value(2.5f), "f");
  IDProperty *d = IDP_create(IDP_DOUBLE, double_value(1.0 / 3.0), "d");
  EXPECT_EQ(IDP_int_get(i), -7);
  EXPECT_EQ(IDP_float_get(f), 2.5f);
  EXPECT_EQ(IDP_double_get(d), 1.0 / 3.0);
  EXPECT_EQ(d->type, IDP_DOUBLE);
  IDP_free_property(i);
  IDP_free_property(f);
  IDP_free_property(d);
}

TEST_F(IDPropTest, ArraysOfTheFourElementKinds)
{
  struct Row {
    const char *name;
    int kind;
    int length;
    bool created;
    size_t buffer_bytes; /* 0: no buffer */
  };
  const Row rows[] = {
      {"ints", IDP_INT, 5, true, 20},
      {"floats", IDP_FLOAT, 3, true, 12},
      {"doubles", IDP_DOUBLE, 2, true, 16},
      {"groups", IDP_GROUP, 4, true, 32},
      {"empty", IDP_INT, 0, true, 0},
      {"strings cannot be elements", IDP_STRING, 2, false, 0},
      {"nor arrays", IDP_ARRAY, 2, false, 0},
      {"nor property arrays", IDP_IDPARRAY, 2, false, 0},
      {"nor reserved kinds", 3, 2, false, 0},
      {"negative length", IDP_INT, -1, false, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IDProperty *array = IDP_create(IDP_ARRAY, array_value(row.kind, row.length), "arr");
    if (!row.created) {
      EXPECT_EQ(array, nullptr);
      continue;
    }
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->subtype, row.kind);
    EXPECT_EQ(array->len, row.length);
    EXPECT_EQ(array->totallen, row.length);
    EXPECT_EQ(MEM_block_length(array->data.pointer), row.buffer_bytes);
    for (size_t i = 0; i < row.buffer_bytes; i++) {
      EXPECT_EQ(static_cast<const char *>(array->data.pointer)[i], 0);
    }
    IDP_free_property(array);
  }
  EXPECT_EQ(IDP_create(300, int_value(0), "too big a kind"), nullptr);
}

TEST_F(IDPropTest, DataBlockGroupIsMadeOnRequest)
{
  ID id = {};
  EXPECT_EQ(IDP_id_properties_get(&id, 0), nullptr);
  IDProperty *group = IDP_id_properties_get(&id, 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->type, IDP_GROUP);
  EXPECT_STREQ(group->name, "");
  EXPECT_EQ(IDP_id_properties_get(&id, 1), group);
  EXPECT_EQ(IDP_id_properties_get(&id, 0), group);
  IDP_free_property(id.properties);
}

/* -------------------------------------------------------------------- */
/* Groups */

TEST_F(IDPropTest, GroupMembership)
{
  IDProperty *group = new_group("g", {new_int("a", 1), new_int("b", 2)});
  IDProperty *second_a = new_int("a", 3);
  EXPECT_EQ(IDP_group_add(group, second_a), 0) << "names are unique within a group";
  EXPECT_EQ(group->len, 2);
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(group, "a")), 1);
  EXPECT_EQ(IDP_group_find_by_name(group, "A"), nullptr) << "names compare exactly";
  EXPECT_EQ(IDP_group_find_by_name(group, "missing"), nullptr);

  /* Replacing keeps the member's place and frees the old one. */
  IDP_group_replace(group, second_a);
  EXPECT_EQ(member_names(group), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(group, "a")), 3);
  EXPECT_EQ(group->len, 2);
  IDP_group_replace(group, second_a);
  EXPECT_EQ(group->len, 2) << "replacing a member by itself changes nothing";

  IDP_group_replace(group, new_int("c", 4));
  EXPECT_EQ(member_names(group), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(group->len, 3);

  IDProperty *b = IDP_group_find_by_name(group, "b");
  IDP_group_remove(group, b);
  EXPECT_EQ(group->len, 2);
  EXPECT_EQ(member_names(group), (std::vector<std::string>{"a", "c"}));
  IDP_group_remove(group, b);
  EXPECT_EQ(group->len, 2) << "removing a stranger leaves the count alone";
  IDP_free_property(b);

  IDP_free_property(group);
}

/* Large groups are searched through an index beside the list; every answer must be the list's
 * own (the first member of the name), whichever way the group changed. */
TEST_F(IDPropTest, LargeGroupSearchesAnswerAsTheListDoes)
{
  auto list_find = [](const IDProperty *group, const char *name) -> IDProperty * {
    for (IDProperty *m = static_cast<IDProperty *>(group->data.group.first); m; m = m->next) {
      if (std::strcmp(m->name, name) == 0) {
        return m;
      }
    }
    return nullptr;
  };
  IDProperty *group = new_group("g", {});
  auto check_all = [&](const char *step) {
    for (int i = -2; i < 260; i++) {
      const std::string name = numbered("p", i);
      EXPECT_EQ(IDP_group_find_by_name(group, name.c_str()), list_find(group, name.c_str()))
          << step << ": " << name;
    }
    EXPECT_EQ(IDP_group_find_by_name(group, forty_characters), nullptr) << step;
  };
  for (int i = 0; i < 200; i++) {
    IDP_group_replace(group, new_int(numbered("p", i).c_str(), i));
  }
  check_all("made by replace");

  struct Step {
    const char *what;
    void (*apply)(IDProperty *group);
  };
  const Step steps[] = {
      {"replace the first", [](IDProperty *g) { IDP_group_replace(g, new_int("p0", -1)); }},
      {"replace the last", [](IDProperty *g) { IDP_group_replace(g, new_int("p199", -1)); }},
      {"replace in the middle", [](IDProperty *g) { IDP_group_replace(g, new_int("p77", -1)); }},
      {"add a new name", [](IDProperty *g) { EXPECT_EQ(IDP_group_add(g, new_int("p200", 1)), 1); }},
      {"remove the first",
       [](IDProperty *g) { remove_named(g, "p0"); }},
      {"remove the last",
       [](IDProperty *g) { remove_named(g, "p200"); }},
      {"remove in the middle",
       [](IDProperty *g) { remove_named(g, "p100"); }},
      /* As a reader builds groups: straight onto the list, here with a name already there. */
      {"a second member of one name pushed on the list",
       [](IDProperty *g) {
         QVI_list_push_back(&g->data.group, new_int("p5", 55));
         g->len++;
       }},
      {"remove the first of two of one name",
       [](IDProperty *g) { remove_named(g, "p5"); }},
      {"unlinked from the list behind the kernel's back",
       [](IDProperty *g) {
         IDProperty *m = static_cast<IDProperty *>(g->data.group.last);
         QVI_list_unlink(&g->data.group, m);
         g->len--;
         IDP_free_property(m);
       }},
      {"emptied and refilled",
       [](IDProperty *g) {
         IDP_release_data(g);
         for (int i = 0; i < 50; i++) {
           IDP_group_replace(g, new_int(numbered("p", i * 3).c_str(), i));
         }
       }},
  };
  for (const Step &step : steps) {
    step.apply(group);
    check_all(step.what);
  }
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(group, "p3")), 1);
  IDP_free_property(group);

  /* A group freed and another made where it stood see nothing of the first's names. */
  IDProperty *again = new_group("g", {});
  for (int i = 0; i < 100; i++) {
    IDP_group_replace(again, new_int(numbered("q", i).c_str(), i));
  }
  EXPECT_EQ(IDP_group_find_by_name(again, "p3"), nullptr);
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(again, "q99")), 99);
  IDP_free_property(again);
}

TEST_F(IDPropTest, GroupsCompareByNameNotOrder)
{
  IDProperty *ab = new_group("g", {new_int("a", 1), new_string("b", "text")});
  IDProperty *ba = new_group("g", {new_string("b", "text"), new_int("a", 1)});
  EXPECT_EQ(IDP_equals(ab, ba), 1);
  EXPECT_EQ(IDP_equals(ba, ab), 1);

  IDProperty *changed = new_group("g", {new_int("a", 2), new_string("b", "text")});
  IDProperty *renamed = new_group("g", {new_int("a", 1), new_string("c", "text")});
  IDProperty *shorter = new_group("g", {new_int("a", 1)});
  EXPECT_EQ(IDP_equals(ab, changed), 0);
  EXPECT_EQ(IDP_equals(ab, renamed), 0);
  EXPECT_EQ(IDP_equals(ab, shorter), 0);
  EXPECT_EQ(IDP_equals(shorter, ab), 0);
  for (IDProperty *group : {ab, ba, changed, renamed, shorter}) {
    IDP_free_property(group);
  }
}

TEST_F(IDPropTest, EqualityOfPlainKinds)
{
  const double nan = std::nan("");
  struct Row {
    const char *name;
    IDProperty *a, *b;
    int expected;
  };
  Row rows[] = {
      {"same int", new_int("x", 4), new_int("y", 4), 1},
      {"other int", new_int("x", 4), new_int("x", 5), 0},
      {"int and float", new_int("x", 0), IDP_create(IDP_FLOAT, float_value(0.0f), "x"), 0},
      {"float zeros of both signs", IDP_create(IDP_FLOAT, float_value(0.0f), "x"),
       IDP_create(IDP_FLOAT, float_value(-0.0f), "x"), 1},
      {"double zeros of both signs", IDP_create(IDP_DOUBLE, double_value(0.0), "x"),
       IDP_create(IDP_DOUBLE, double_value(-0.0), "x"), 1},
      {"double NaN", IDP_create(IDP_DOUBLE, double_value(nan), "x"),
       IDP_create(IDP_DOUBLE, double_value(nan), "x"), 0},
      {"doubles differing in the low word", IDP_create(IDP_DOUBLE, double_value(1.0), "x"),
       IDP_create(IDP_DOUBLE, double_value(std::nextafter(1.0, 2.0)), "x"), 0},
      {"strings", new_string("x", "abc"), new_string("x", "abc"), 1},
      {"string prefix", new_string("x", "abc"), new_string("x", "ab"), 0},
      {"int arrays", new_int_array("x", {1, 2, 3}), new_int_array("x", {1, 2, 3}), 1},
      {"int arrays, one element off", new_int_array("x", {1, 2, 3}), new_int_array("x", {1, 2, 4}),
       0},
      {"int arrays of other lengths", new_int_array("x", {1, 2}), new_int_array("x", {1, 2, 3}), 0},
      {"one absent", new_int("x", 1), nullptr, 0},
      {"both absent", nullptr, nullptr, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IDP_equals(row.a, row.b), row.expected);
    EXPECT_EQ(IDP_equals(row.b, row.a), row.expected);
    IDP_free_property(row.a);
    IDP_free_property(row.b);
  }
}

TEST_F(IDPropTest, SyncValuesCopiesOnlyMatchingMembers)
{
  IDProperty *dest = new_group("d", {
                                        new_int("count", 1),
                                        new_string("label", "old"),
                                        new_int("kind", 5),
                                        new_group("nested", {new_int("depth", 1)}),
                                    });
  const IDProperty *label_before = IDP_group_find_by_name(dest, "label");
  IDProperty *src = new_group("s", {
                                       new_int("count", 9),
                                       new_string("label", "new"),
                                       new_string("kind", "not an int"),
                                       new_int("extra", 3),
                                       new_group("nested", {new_int("depth", 2)}),
                                   });

  IDP_group_sync_values(dest, src);
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(dest, "count")), 9);
  const IDProperty *label = IDP_group_find_by_name(dest, "label");
  EXPECT_STREQ(text_of(label), "new");
  EXPECT_NE(label, label_before) << "other kinds are replaced by a copy";
  EXPECT_NE(label, IDP_group_find_by_name(src, "label"));
  EXPECT_EQ(IDP_group_find_by_name(dest, "kind")->type, IDP_INT) << "another type is skipped";
  EXPECT_EQ(IDP_group_find_by_name(dest, "extra"), nullptr) << "missing members are skipped";
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(IDP_group_find_by_name(dest, "nested"), "depth")),
            2);
  EXPECT_EQ(member_names(dest), (std::vector<std::string>{"count", "label", "kind", "nested"}));
  IDP_free_property(dest);
  IDP_free_property(src);
}

TEST_F(IDPropTest, ReplaceFromGroupReplacesInPlaceOrAppends)
{
  IDProperty *dest = new_group("d", {new_int("a", 1), new_int("b", 2)});
  IDProperty *src = new_group("s", {new_string("a", "text"), new_int("c", 3)});
  IDP_group_replace_from_group(dest, src);
  EXPECT_EQ(member_names(dest), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(dest->len, 3);
  EXPECT_STREQ(text_of(IDP_group_find_by_name(dest, "a")), "text");
  EXPECT_EQ(src->len, 2) << "the source keeps its members";
  IDP_free_property(dest);
  IDP_free_property(src);
}

/* -------------------------------------------------------------------- */
/* Copy */

TEST_F(IDPropTest, DeepCopyOwnsEverything)
{
  IDProperty *inner = new_group("inner", {new_string("s", "deep")});
  IDProperty *source = new_group("root", {new_int("i", 1), new_int_array("arr", {4, 5}), inner});
  source->flag = 0x12;

  IDProperty *copy = IDP_duplicate(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(IDP_equals(source, copy), 1);
  EXPECT_EQ(copy->flag, 0x12);
  EXPECT_EQ(member_names(copy), member_names(source));
  const IDProperty *copied_array = IDP_group_find_by_name(copy, "arr");
  EXPECT_NE(copied_array->data.pointer, IDP_group_find_by_name(source, "arr")->data.pointer);
  const IDProperty *copied_string =
      IDP_group_find_by_name(IDP_group_find_by_name(copy, "inner"), "s");
  EXPECT_NE(copied_string->data.pointer, IDP_group_find_by_name(inner, "s")->data.pointer);

  IDP_free_property(copy);
  EXPECT_STREQ(text_of(IDP_group_find_by_name(inner, "s")), "deep");
  IDP_free_property(source);
}

TEST_F(IDPropTest, CopiedGroupArrayOwnsItsGroups)
{
  IDProperty *array = IDP_create(IDP_ARRAY, array_value(IDP_GROUP, 0), "groups");
  ASSERT_EQ(IDP_ResizeArray(array, 2), 1);
  IDP_group_add(groups_of(array)[0], new_int("v", 7));

  IDProperty *copy = IDP_duplicate(array);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(groups_of(copy)[0], groups_of(array)[0]);
  EXPECT_NE(groups_of(copy)[1], groups_of(array)[1]);
  EXPECT_EQ(IDP_equals(array, copy), 1) << "equal contents, even at other addresses";

  IDP_free_property(copy);
  EXPECT_EQ(IDP_int_get(IDP_group_find_by_name(groups_of(array)[0], "v")), 7);
  IDP_free_property(array);
}

/* -------------------------------------------------------------------- */
/* Resizing */

TEST_F(IDPropTest, ResizeGrowsByAnEighthPlusAFew)
{
  struct Row {
    const char *name;
    int length;
    int capacity;
  };
  const Row rows[] = {
      {"0", 0, 3},  {"1", 1, 4},    {"2", 2, 5},       {"8", 8, 12},
      {"9", 9, 16}, {"16", 16, 24}, {"100", 100, 118},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IDProperty *array = IDP_create(IDP_ARRAY, array_value(IDP_FLOAT, 0), "arr");
    ASSERT_EQ(IDP_ResizeArray(array, row.length), 1);
    EXPECT_EQ(array->len, row.length);
    EXPECT_EQ(array->totallen, row.capacity);
    EXPECT_EQ(MEM_block_length(array->data.pointer), size_t(row.capacity) * sizeof(float));
    IDP_free_property(array);
  }
}

TEST_F(IDPropTest, ResizeKeepsLeadingElementsAndSmallSlack)
{
  std::vector<int> values;
  for (int i = 0; i < 10; i++) {
    values.push_back(i + 1);
  }
  IDProperty *array = new_int_array("arr", values);
  ASSERT_EQ(IDP_ResizeArray(array, 20), 1);
  EXPECT_EQ(array->totallen, 28) << "20 + 20 / 8 + 6";
  const int *elems = static_cast<const int *>(array->data.pointer);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(elems[i], i + 1);
  }
  for (int i = 10; i < 20; i++) {
    EXPECT_EQ(elems[i], 0);
  }

  const void *buffer = array->data.pointer;
  ASSERT_EQ(IDP_ResizeArray(array, 10), 1);
  EXPECT_EQ(array->data.pointer, buffer) << "18 spare elements keep the buffer";
  EXPECT_EQ(array->totallen, 28);
  EXPECT_EQ(array->len, 10);

  /* What was dropped does not come back when the array grows into its slack again. */
  static_cast<int *>(array->data.pointer)[9] = 99;
  ASSERT_EQ(IDP_ResizeArray(array, 9), 1);
  ASSERT_EQ(IDP_ResizeArray(array, 10), 1);
  EXPECT_EQ(static_cast<const int *>(array->data.pointer)[9], 0);

  ASSERT_EQ(IDP_ResizeArray(array, 300), 1);
  EXPECT_EQ(array->totallen, 343);
  ASSERT_EQ(IDP_ResizeArray(array, 50), 1);
  EXPECT_EQ(array->totallen, 62) << "293 spare elements are given back";
  EXPECT_EQ(static_cast<const int *>(array->data.pointer)[0], 1);

  EXPECT_EQ(IDP_ResizeArray(array, -1), 0);
  EXPECT_EQ(array->len, 50);
  IDProperty *group = IDP_create(IDP_GROUP, int_value(0), "g");
  EXPECT_EQ(IDP_ResizeArray(group, 4), 0) << "only arrays and strings resize";
  IDP_free_property(group);
  IDP_free_property(array);
}

TEST_F(IDPropTest, ResizingGroupArraysMakesAndFreesGroups)
{
  IDProperty *array = IDP_create(IDP_ARRAY, array_value(IDP_GROUP, 0), "groups");
  ASSERT_EQ(IDP_ResizeArray(array, 4), 1);
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    ASSERT_NE(groups_of(array)[i], nullptr);
    EXPECT_EQ(groups_of(array)[i]->type, IDP_GROUP);
    EXPECT_STREQ(groups_of(array)[i]->name, "IDP_ResizeArray group");
  }
  IDP_group_add(groups_of(array)[3], new_int("member", 1));

  const size_t blocks = MEM_blocks_in_use();
  ASSERT_EQ(IDP_ResizeArray(array, 2), 1);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 3) << "two groups and one member freed";

  ASSERT_EQ(IDP_ResizeArray(array, 3), 1);
  EXPECT_EQ(groups_of(array)[2]->len, 0) << "a fresh group, within the kept buffer";
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 2);

  ASSERT_EQ(IDP_ResizeArray(array, 0), 1);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 5);
  IDP_free_property(array);
}

TEST_F(IDPropTest, StringAssignResizesAsBytes)
{
  IDProperty *string = new_string("s", "hi");
  ASSERT_EQ(IDP_string_assign(string, "a longer text"), 1);
  EXPECT_STREQ(text_of(string), "a longer text");
  EXPECT_EQ(string->len, 14);
  EXPECT_EQ(string->totallen, 14 + 14 / 8 + 6);

  ASSERT_EQ(IDP_string_assign(string, "ab"), 1);
  EXPECT_STREQ(text_of(string), "ab");
  EXPECT_EQ(string->len, 3);

  /* Its own tail: the text must survive the resize. */
  ASSERT_EQ(IDP_string_assign(string, std::string(300, 'x').c_str()), 1);
  ASSERT_EQ(IDP_string_assign(string, text_of(string) + 290), 1);
  EXPECT_STREQ(text_of(string), "xxxxxxxxxx");

  IDProperty *number = new_int("n", 1);
  EXPECT_EQ(IDP_string_assign(number, "text"), 0);
  EXPECT_EQ(IDP_string_assign(string, nullptr), 0);
  IDP_free_property(number);
  IDP_free_property(string);
}

/* -------------------------------------------------------------------- */
/* Property arrays */

IDProperty make_record(const char *name, const char *text)
{
  IDProperty *prop = new_string(name, text);
  IDProperty record = *prop;
  MEM_free_block(prop); /* the record's data now belongs to the copy */
  return record;
}

TEST_F(IDPropTest, PropertyArrayAppendTakesTheRecordsData)
{
  IDProperty *array = IDP_property_array_create("records");
  for (const char *text : {"one", "two", "three"}) {
    IDProperty record = make_record(text, text);
    ASSERT_EQ(IDP_property_array_append(array, &record), 1);
  }
  EXPECT_EQ(array->len, 3);
  EXPECT_EQ(array->totallen, 4) << "the first append makes room for 1 + 3 records";
  EXPECT_STREQ(text_of(IDP_property_array_item(array, 2)), "three");
  EXPECT_EQ(IDP_property_array_item(array, 3), nullptr);
  EXPECT_EQ(IDP_property_array_item(array, -1), nullptr);

  for (const char *text : {"four", "five"}) {
    IDProperty record = make_record(text, text);
    ASSERT_EQ(IDP_property_array_append(array, &record), 1);
  }
  EXPECT_EQ(array->totallen, 5 + 0 + 3);
  EXPECT_STREQ(text_of(IDP_property_array_item(array, 0)), "one");
  EXPECT_STREQ(text_of(IDP_property_array_item(array, 4)), "five");
  IDP_free_property(array);
}

TEST_F(IDPropTest, PropertyArrayShrinkFreesAndRegrowGivesEmptyRecords)
{
  IDProperty *array = IDP_property_array_create("records");
  ASSERT_EQ(IDP_property_array_resize(array, 4), 1);
  for (int i = 0; i < 4; i++) {
    IDProperty *slot = IDP_property_array_item(array, i);
    *slot = make_record("s", "text");
  }
  const size_t blocks = MEM_blocks_in_use();
  ASSERT_EQ(IDP_property_array_resize(array, 1), 1);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 3) << "the texts of the dropped records";
  ASSERT_EQ(IDP_property_array_resize(array, 4), 1);
  EXPECT_EQ(IDP_property_array_item(array, 3)->data.pointer, nullptr);
  EXPECT_STREQ(text_of(IDP_property_array_item(array, 0)), "text");
  IDP_free_property(array);
}

TEST_F(IDPropTest, NestedPropertyArraysCopyAndCompare)
{
  IDProperty *inner = IDP_property_array_create("inner");
  IDProperty record = make_record("leaf", "leaf text");
  IDP_property_array_append(inner, &record);
  IDProperty *outer = IDP_property_array_create("outer");
  IDP_property_array_append(outer, inner);
  MEM_free_block(inner); /* its buffer now belongs to outer's record */

  IDProperty *copy = IDP_duplicate(outer);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(IDP_equals(outer, copy), 1);
  const IDProperty *inner_copy = IDP_property_array_item(copy, 0);
  EXPECT_NE(inner_copy->data.pointer, IDP_property_array_item(outer, 0)->data.pointer);
  EXPECT_STREQ(text_of(IDP_property_array_item(const_cast<IDProperty *>(inner_copy), 0)),
               "leaf text");

  IDP_string_assign(IDP_property_array_item(IDP_property_array_item(copy, 0), 0), "changed");
  EXPECT_EQ(IDP_equals(outer, copy), 0);
  IDP_free_property(copy);
  IDP_free_property(outer);
}

} // namespace
