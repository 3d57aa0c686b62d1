/* Finding properties by identifier on run-time types, and ID-property group members by name
 * inside an index scope, each checked against a walk of the lists it stands in for. */
#include "rna_test_support.h"

#include "QVI_listbase.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

/* The first listed property of that identifier on type or its bases, built-in ones skipped. */
static PropertyRNA *walk_lookup(StructRNA *type, const char *key)
{
  for (; type; type = type->base) {
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
         prop = prop->next) {
      if (!(prop->flag & PF_BUILT_IN) && strcmp(prop->identifier, key) == 0) {
        return prop;
      }
    }
  }
  return nullptr;
}

class RNALookupTest : public RNATest {
 protected:
  std::deque<std::string> names; /* identifiers outlive the types that point at them */

  const char *name(const char *format, int i)
  {
    char text[32];
    snprintf(text, sizeof(text), format, i);
    names.emplace_back(text);
    return names.back().c_str();
  }

};

TEST_F(RNALookupTest, RunTimeTypesFindWhatTheListWalkFinds)
{
  /* Types under a static base take over its built-in lookup (a base-less run-time type looks
   * names up by walking its listing instead). */
  StructRNA *base = def_type("LookupBase", "ID");
  PropertyRNA *base_shared = RNA_def_float_prop(base, "shared", 0, -10, 10, "", "", -10, 10);
  RNA_def_float_prop(base, "base_only", 0, -10, 10, "", "", -10, 10);
  StructRNA *derived = def_type("LookupDerived", "LookupBase");
  PropertyRNA *shared = RNA_def_float_prop(derived, "shared", 0, -10, 10, "", "", -10, 10);
  PropertyRNA *first_dup = RNA_def_float_prop(derived, "dup", 0, -10, 10, "", "", -10, 10);
  PropertyRNA *second_dup = RNA_def_float_prop(derived, "dup", 0, -10, 10, "", "", -10, 10);
  for (int i = 1; i <= 100; i *= 10) {
    RNA_def_float_prop(derived, name("p%d", i), 0, -10, 10, "", "", -10, 10);
  }
  for (int i = 0; i < 40; i++) {
    RNA_def_float_prop(derived, name("n%d", i), 0, -10, 10, "", "", -10, 10);
  }
  RNATestData data;
  /* Made by hand: refining would ask the base for an ID's type. */
  PointerRNA ptr = {nullptr, derived, &data};

  const char *keys[] = {"shared", "base_only", "dup", "p1",   "p10", "p100", "p1000", "n0",
                        "n39",    "n40",       "late", "rna_type", "rna_properties", "name", "",
                        "missing_and_longer_than_any"};
  auto check_all = [&](const char *phase) {
    SCOPED_TRACE(phase);
    for (const char *key : keys) {
      SCOPED_TRACE(key);
      EXPECT_EQ(RNA_struct_lookup_property(&ptr, key), walk_lookup(derived, key));
    }
  };

  /* The first lookup builds the type's hash. */
  check_all("first lookups");
  ASSERT_NE(derived->cont.prophash, nullptr) << "the later phases test the hash, not a scan";
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "shared"), shared);
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "dup"), first_dup);

  /* Definitions after the hash exists: a later duplicate still loses to the first. */
  RNA_def_float_prop(derived, "late", 0, -10, 10, "", "", -10, 10);
  RNA_def_float_prop(derived, "dup", 0, -10, 10, "", "", -10, 10);
  check_all("after more definitions");
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "dup"), first_dup);

  RNA_def_property_remove(derived, first_dup);
  check_all("after removing the first duplicate");
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "dup"), second_dup);

  RNA_def_property_remove(derived, shared);
  check_all("after removing the shadowing property");
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "shared"), base_shared);

  /* Path steps look up a token inside the path text: "p10" of "p10.p1" is not "p1" or "p100". */
  struct PathCase {
    const char *path;
    const char *last; /* the property the path ends on; null when it fails */
  };
  const PathCase paths[] = {
      {"p10.p1", "p1"}, {"p1.p10", "p10"}, {"p100.base_only", "base_only"}, {"p1.p1000", nullptr},
      {"late", "late"},
  };
  for (const PathCase &row : paths) {
    SCOPED_TRACE(row.path);
    PointerRNA r_ptr;
    PropertyRNA *r_prop = nullptr;
    const int ok = RNA_path_resolve_to_property(&ptr, row.path, &r_ptr, &r_prop);
    EXPECT_EQ(ok, row.last != nullptr);
    if (ok) {
      EXPECT_EQ(r_prop, walk_lookup(derived, row.last));
    }
  }
}

class RNAIDPropIndexTest : public RNALookupTest {
 protected:
  static constexpr int kMembers = 40; /* well past the length that gets an index */
  StructRNA *type = nullptr;
  std::vector<PropertyRNA *> props;
  RNATestData data;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNATest::SetUp();
    type = def_type("IndexHolder");
    for (int i = 0; i <= kMembers; i++) {
      PropertyRNA *prop = RNA_def_float_prop(type, name("f%d", i), -1.0f, -1000, 1000, "", "",
                                             -1000, 1000);
      RNA_def_property_add_flag(prop, PF_EDITABLE);
      props.push_back(prop);
    }
    ptr = pointer(type, &data);
  }

  /* Every member name, a missing one, the empty one and an overlong one find what the list
   * search finds. */
  void expect_list_search_results(const char *phase)
  {
    SCOPED_TRACE(phase);
    std::vector<std::string> keys(names.begin(), names.end());
    keys.insert(keys.end(), {"", "f", "f400", std::string(80, 'f')});
    for (const std::string &key : keys) {
      SCOPED_TRACE(key);
      EXPECT_EQ(rna_idprop_group_find(data.group, key.c_str()),
                IDP_group_find_by_name(data.group, key.c_str()));
    }
  }

  IDProperty *make_float(const char *member_name, float value)
  {
    IDPropertyTemplate tmpl = {};
    tmpl.f = value;
    return IDP_create(IDP_FLOAT, tmpl, member_name);
  }
};

TEST_F(RNAIDPropIndexTest, ScopedSearchesMatchTheListSearch)
{
  /* All but the last property get members; "f5" gets a second member behind the first, and
   * "f7" a string member that a float write replaces. */
  for (int i = 0; i < kMembers; i++) {
    if (i != 7) {
      RNA_property_float_write(&ptr, props[size_t(i)], float(i));
    }
  }
  IDPropertyTemplate text = {};
  text.str = "text";
  IDP_group_add(data.group, IDP_create(IDP_STRING, text, "f7"));
  QVI_list_push_back(&data.group->data.group, make_float("f5", 500.0f));
  data.group->len++;

  RNA_idprop_index_begin();
  expect_list_search_results("in the scope");
  EXPECT_EQ(RNA_property_float_read(&ptr, props[5]), 5.0f);
  EXPECT_EQ(RNA_property_float_read(&ptr, props[7]), -1.0f) << "a string member reads as unset";
  EXPECT_EQ(RNA_property_float_read(&ptr, props[kMembers]), -1.0f);

  /* Stores inside the scope: one replaces the string member, one adds a member. */
  RNA_property_float_write(&ptr, props[7], 70.0f);
  RNA_property_float_write(&ptr, props[kMembers], 400.0f);
  expect_list_search_results("after stores in the scope");
  EXPECT_EQ(RNA_property_float_read(&ptr, props[7]), 70.0f);
  EXPECT_EQ(RNA_property_float_read(&ptr, props[kMembers]), 400.0f);

  PointerRNA r_ptr;
  PropertyRNA *r_prop = nullptr;
  ASSERT_TRUE(RNA_path_resolve_to_property(&ptr, "[\"f5\"]", &r_ptr, &r_prop));
  EXPECT_EQ(reinterpret_cast<IDProperty *>(r_prop), IDP_group_find_by_name(data.group, "f5"));

  /* An inner scope ends without dropping the outer one's index. */
  RNA_idprop_index_begin();
  RNA_idprop_index_end();
  expect_list_search_results("after an inner scope");
  RNA_idprop_index_end();

  /* Outside a scope the group changes by other hands; the next scope sees the change. */
  IDProperty *old = IDP_group_find_by_name(data.group, "f2");
  IDP_group_remove(data.group, old);
  IDP_free_property(old);
  IDP_group_add(data.group, make_float("f2", 200.0f));
  IDP_group_add(data.group, make_float("extra", 1.0f));
  names.emplace_back("extra");
  RNA_idprop_index_begin();
  expect_list_search_results("in a later scope");
  EXPECT_EQ(RNA_property_float_read(&ptr, props[2]), 200.0f);
  RNA_idprop_index_end();
  EXPECT_EQ(RNA_property_float_read(&ptr, props[2]), 200.0f);
}

TEST_F(RNAIDPropIndexTest, ShortGroupsAndUnbalancedEndsAreHarmless)
{
  RNA_idprop_index_end(); /* without a scope: ignored */
  RNA_idprop_index_begin();
  for (int i = 0; i < 3; i++) {
    RNA_property_float_write(&ptr, props[size_t(i)], float(i) + 0.5f);
  }
  expect_list_search_results("a short group");
  EXPECT_EQ(RNA_property_float_read(&ptr, props[1]), 1.5f);
  RNA_idprop_index_end();
}

/* Two run-time types under one identifier, each keyed by its own text (a reloaded script
 * operator's properties while the old operator still runs): the older one goes first and its
 * text with it; the newer one is still found and nothing is left keyed by the freed text. */
TEST_F(RNATest, ReleasingTheOlderOfTwoTypesOfOneIdentifierKeepsTheNewerFound)
{
  char *older_text = static_cast<char *>(MEM_alloc_block(16, "older identifier"));
  std::strcpy(older_text, "SharedRuntime");
  StructRNA *older = def_type(older_text);
  StructRNA *newer = def_type("SharedRuntime");
  EXPECT_EQ(RNA_struct_find("SharedRuntime"), newer);
  RNA_struct_release(&QUORVIX_RNA, older);
  MEM_free_block(older_text);
  EXPECT_EQ(RNA_struct_find("SharedRuntime"), newer);
  RNA_struct_release(&QUORVIX_RNA, newer);
  EXPECT_EQ(RNA_struct_find("SharedRuntime"), nullptr);
}
