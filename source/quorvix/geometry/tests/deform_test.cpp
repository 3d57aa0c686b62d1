/*
 * Checks how vertex groups are named, looked up and mirrored on an object, and how the weight
 * records of a vertex are added, scaled, copied and renumbered. The two halves meet in the group
 * number: a group's position in the object's list is the index that lookups return, and weight
 * records refer to groups by such a number in def_nr. Flip maps are arrays indexed by that number,
 * with -1 for a group that has no counterpart. Group tests fill a list through a fixture, while
 * weight tests use a bare vertex that owns its array.
 */
#include "QKE_deform.h"

#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A nonzero strip_number drops a number ending such as .001 from the result; zero puts it back
// after the side has been swapped.
struct FlipCase {
  const char *input;
  const char *expected;
  int strip_number;
};

// A single side letter counts at either end of the name when a dot, underscore, dash or space sets
// it apart, and its case is kept. The words left and right count at the start or end without a
// separator, so the "right" inside "brightness" is left alone. A name that is nothing but the word
// and a number, like Left.001, also stays.
const FlipCase flip_cases[] = {
    {"Arm.L", "Arm.R", 0},
    {"hand_r", "hand_l", 0},
    {"L.Arm", "R.Arm", 0},
    {"r-leg", "l-leg", 0},
    {"Leg R", "Leg L", 0},
    {"Arm.L.001", "Arm.R.001", 0},
    {"Arm.L.001", "Arm.R", 1},
    {"rightArm", "leftArm", 0},
    {"ArmRight", "ArmLeft", 0},
    {"ARMRIGHT", "ARMLEFT", 0},
    {"LeftArm", "RightArm", 0},
    {"armleft", "armright", 0},
    {"ARMLEFT", "ARMRIGHT", 0},
    {"brightness", "brightness", 0},
    {"Arm", "Arm", 0},
    {"Left.001", "Left.001", 0},
    {"Arm.X", "Arm.X", 0},
    {"X.Arm", "X.Arm", 0},
    {"ab", "ab", 0},
    {"Spine.003", "Spine.003", 0},
    {"Spine.003", "Spine", 1},
    {"Bone.L.2x", "Bone.L.2x", 0}, /* not a number ending: the last character is no digit */
};

TEST(DefgroupFlipName, MirrorsSides)
{
  for (const FlipCase &row : flip_cases) {
    SCOPED_TRACE(row.input);
    char out[32];
    QKE_defgroup_flip_name(out, row.input, row.strip_number);
    EXPECT_STREQ(out, row.expected);
  }
}

TEST(DefgroupFlipName, ResultIsCutTo31Characters)
{
  // The name has 35 characters. The 29 letters and the swapped .R fill all 31 that fit, so the
  // number ending is lost and the side is kept.
  const std::string name = std::string(29, 'a') + ".L.123";
  char out[32];
  QKE_defgroup_flip_name(out, name.c_str(), 0);
  EXPECT_EQ(std::string(out), std::string(29, 'a') + ".R");

  /* "Left" to "Right" makes the name a byte longer: the cut keeps the last character whole */
  const std::string wide = "Left" + std::string(25, 'a') + "\xc3\xa9";
  // The input is 31 bytes and the flipped name 32. Cutting at 31 would split the final two-byte
  // character, so the result ends after 30.
  QKE_defgroup_flip_name(out, wide.c_str(), 0);
  EXPECT_EQ(std::string(out), "Right" + std::string(25, 'a'));

  char same[32];
  QVI_str_copy_bounded(same, "Hand.L", sizeof(same));
  // Input and output are the same buffer, so the name must be read in full before the result is
  // written over it.
  QKE_defgroup_flip_name(same, same, 0);
  EXPECT_STREQ(same, "Hand.R");
}

/* An object whose only part used here is its group list. */
struct GroupFixture : testing::Test {
  Object ob = {};

  // The object is a plain member that does not free its list, so the groups are released here
  // after each test.
  void TearDown() override { QVI_list_free_links(&ob.defbase); }

  // Appends at the back, so the order of calls gives the group indices from 0 up. The list owns
  // the group; the returned pointer is for looking at it.
  bDeformGroup *add(const char *name)
  {
    bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("test group");
    QVI_str_copy_bounded(group->name, name, sizeof(group->name));
    QVI_list_push_back(&ob.defbase, group);
    return group;
  }
};

TEST_F(GroupFixture, FlipMapPairsMirroredGroups)
{
  add("Hand.L");
  add("Hand.R");
  add("Spine");
  for (int use_default : {0, 1}) {
    SCOPED_TRACE(use_default);
    // The caller owns the map and frees it. With use_default set, a group without a mirrored
    // partner maps to itself: Spine gives 2 instead of -1.
    int *map = get_defgroup_flip_map(&ob, use_default);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 0);
    EXPECT_EQ(map[2], use_default ? 2 : -1);
    MEM_free_block(map);
  }
  EXPECT_EQ(QKE_defgroup_flip_index(&ob, 1, 0), 0);
  EXPECT_EQ(QKE_defgroup_flip_index(&ob, 2, 0), -1);
  EXPECT_EQ(QKE_defgroup_flip_index(&ob, 2, 1), 2);
}

TEST(DefgroupFlipMap, NoGroupsNoMap)
{
  Object ob = {};
  // An object without groups gives null even when defaults are asked for, so callers must test the
  // pointer before indexing.
  EXPECT_EQ(get_defgroup_flip_map(&ob, 1), nullptr);
}

TEST_F(GroupFixture, LookupsByNameAndRecord)
{
  add("A");
  bDeformGroup *b = add("B");
  EXPECT_EQ(QKE_defgroup_lookup_name(&ob, "B"), b);
  EXPECT_EQ(QKE_defgroup_lookup_name(&ob, "C"), nullptr);
  EXPECT_EQ(QKE_defgroup_index_of_name(&ob, "B"), 1);
  EXPECT_EQ(QKE_defgroup_index_of_name(&ob, ""), -1);
  EXPECT_EQ(QKE_defgroup_index_of_name(&ob, nullptr), -1);
  EXPECT_EQ(QKE_defgroup_position(&ob, b), 1);
  bDeformGroup stranger = {};
  EXPECT_EQ(QKE_defgroup_position(&ob, &stranger), -1);
}

// The names in others are in the list before the requested one is added.
struct UniqueGroupCase {
  const char *name;
  std::vector<const char *> others;
  const char *requested;
  std::string expected;
};

// A clash cuts the name at its first dot, so Bone.L.002 loses its side too and becomes Bone.001.
// The result holds at most 31 bytes and the ending takes four, which leaves 27 for the stem. With
// two-byte characters only 13 fit whole, 26 bytes; with "ab" and three-byte characters, eight fit,
// again 26.
const UniqueGroupCase unique_group_cases[] = {
    {"free name stays", {"Arm"}, "Leg", "Leg"},
    {"next free number", {"Group", "Group.001"}, "Group", "Group.002"},
    {"cut at the first dot", {"Bone.L.002"}, "Bone.L.002", "Bone.001"},
    {"empty becomes Group", {}, "", "Group"},
    {"empty clashing with Group", {"Group"}, "", "Group.001"},
    {"long name keeps room for the number",
     {"abcdefghijklmnopqrstuvwxyzABCDE"},
     "abcdefghijklmnopqrstuvwxyzABCDE",
     "abcdefghijklmnopqrstuvwxyzA.001"},
    /* The number's room falls inside a character: the stem ends before it. */
    {"long name cut between characters",
     {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "a"},
     "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "a",
     "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.001"},
    {"three-byte characters",
     {"ab\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
     "ab\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
     "ab\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac.001"},
};

TEST_F(GroupFixture, NamesAreMadeUnique)
{
  for (const UniqueGroupCase &row : unique_group_cases) {
    SCOPED_TRACE(row.name);
    // Groups from the previous row would otherwise clash with this one.
    QVI_list_free_links(&ob.defbase);
    for (const char *other : row.others) {
      add(other);
    }
    // The group is already in the list when its name is checked, so it must not count as a clash
    // with itself.
    bDeformGroup *group = add(row.requested);
    QKE_defgroup_name_unique(group, &ob);
    EXPECT_EQ(std::string(group->name), row.expected);
  }
  bDeformGroup loose = {};
  // Without an object there is no list to compare with, and even the empty name is left as it is.
  QKE_defgroup_name_unique(&loose, nullptr);
  EXPECT_STREQ(loose.name, "");
}

TEST_F(GroupFixture, ListDuplicateCopiesNamesWithoutLinks)
{
  add("A");
  add("B");
  // The copy belongs to the test, which frees its links separately from the fixture's list.
  ListBase copy = {};
  QKE_defgroup_list_duplicate(&copy, &ob.defbase);
  ASSERT_EQ(QVI_list_count(&copy), 2);
  const bDeformGroup *second = static_cast<const bDeformGroup *>(QVI_list_link_at(&copy, 1));
  EXPECT_STREQ(second->name, "B");
  EXPECT_NE(second, QVI_list_link_at(&ob.defbase, 1));
  QVI_list_free_links(&copy);
  EXPECT_EQ(QKE_defgroup_duplicate(nullptr), nullptr);
}

/* A vertex with the given (group, weight) records in a guarded array. */
struct Vertex {
  MDeformVert dv = {};

  // The array has to come from the guarded allocator, since the functions under test replace it
  // and the destructor frees whatever is there at the end.
  explicit Vertex(std::vector<MDeformWeight> weights)
  {
    if (!weights.empty()) {
      dv.dw = MEM_calloc_array<MDeformWeight>(weights.size(), "test dw");
      for (size_t i = 0; i < weights.size(); i++) {
        dv.dw[i] = weights[i];
      }
      dv.totweight = int(weights.size());
    }
  }
  ~Vertex()
  {
    if (dv.dw) {
      MEM_free_block(dv.dw);
    }
  }
  // A copied vertex would share the array and free it a second time.
  Vertex(const Vertex &) = delete;
  Vertex &operator=(const Vertex &) = delete;
};

TEST(DefvertWeights, EnsureAppendsAndKeepsTheOthers)
{
  Vertex v({{0, 0.5f}, {5, 0.25f}});
  // The new record goes at the end with weight 0. Growing may move the array, so records are read
  // through v.dv.dw again afterwards.
  MDeformWeight *dw = QKE_defvert_weight_ensure(&v.dv, 3);
  ASSERT_NE(dw, nullptr);
  ASSERT_EQ(v.dv.totweight, 3);
  EXPECT_EQ(dw, &v.dv.dw[2]);
  EXPECT_EQ(v.dv.dw[2].def_nr, 3);
  EXPECT_EQ(v.dv.dw[2].weight, 0.0f);
  EXPECT_EQ(v.dv.dw[0].def_nr, 0);
  EXPECT_EQ(v.dv.dw[1].def_nr, 5);
  // A group already present returns its own record, and nothing is added.
  EXPECT_EQ(QKE_defvert_weight_ensure(&v.dv, 5), &v.dv.dw[1]);
  EXPECT_EQ(QKE_defvert_weight_ensure(&v.dv, -1), nullptr);
  EXPECT_EQ(QKE_defvert_weight_ensure(nullptr, 1), nullptr);
}

TEST(DefvertWeights, LookupsOfAbsentGroups)
{
  Vertex v({{2, 0.75f}});
  EXPECT_EQ(QKE_defvert_weight_of_group(&v.dv, 2), 0.75f);
  EXPECT_EQ(QKE_defvert_weight_of_group(&v.dv, 1), 0.0f);
  EXPECT_EQ(QKE_defvert_weight_of_group(nullptr, 2), 0.0f);
  EXPECT_EQ(QKE_defvert_weight_lookup(&v.dv, -2), nullptr);

  Vertex empty({});
  // A group of -1 or a missing vertex array means no restriction and gives full weight 1. A real
  // group that the vertex is not in gives 0.
  EXPECT_EQ(QKE_defvert_array_weight(&empty.dv, 0, -1), 1.0f);
  EXPECT_EQ(QKE_defvert_array_weight(nullptr, 4, 2), 1.0f);
  EXPECT_EQ(QKE_defvert_array_weight(&empty.dv, 0, 2), 0.0f);
}

struct NormalizeCase {
  const char *name;
  std::vector<float> weights;
  std::vector<float> expected;
};

// The first row is divided by its sum: 0.2 / 0.8 = 0.25 and 0.6 / 0.8 = 0.75. A sum of zero cannot
// be divided by, so those weights stay.
const NormalizeCase normalize_cases[] = {
    {"scaled to sum 1", {0.2f, 0.6f}, {0.25f, 0.75f}},
    {"single weight becomes 1", {0.3f}, {1.0f}},
    {"all zero stays", {0.0f, 0.0f}, {0.0f, 0.0f}},
};

TEST(DefvertWeights, Normalize)
{
  for (const NormalizeCase &row : normalize_cases) {
    SCOPED_TRACE(row.name);
    std::vector<MDeformWeight> records;
    for (size_t i = 0; i < row.weights.size(); i++) {
      records.push_back({int(i), row.weights[i]});
    }
    Vertex v(records);
    QKE_defvert_normalize(&v.dv);
    for (size_t i = 0; i < row.expected.size(); i++) {
      EXPECT_FLOAT_EQ(v.dv.dw[i].weight, row.expected[i]);
    }
  }
}

TEST(DefvertWeights, CopyReplacesOrOverwrites)
{
  Vertex source({{1, 0.1f}, {2, 0.2f}});
  Vertex same_count({{7, 0.7f}, {8, 0.8f}});
  // With equal counts the records are overwritten in the existing array, so this pointer must
  // still be the vertex's array after the copy.
  MDeformWeight *kept = same_count.dv.dw;
  QKE_defvert_copy(&same_count.dv, &source.dv);
  EXPECT_EQ(same_count.dv.dw, kept);
  EXPECT_EQ(same_count.dv.dw[1].def_nr, 2);

  Vertex other_count({{7, 0.7f}});
  QKE_defvert_copy(&other_count.dv, &source.dv);
  ASSERT_EQ(other_count.dv.totweight, 2);
  EXPECT_NE(other_count.dv.dw, source.dv.dw);
  EXPECT_FLOAT_EQ(other_count.dv.dw[0].weight, 0.1f);

  Vertex empty({});
  // Copying from a vertex without weights leaves a null array and a zero count, not an empty
  // allocation.
  QKE_defvert_copy(&other_count.dv, &empty.dv);
  EXPECT_EQ(other_count.dv.dw, nullptr);
  EXPECT_EQ(other_count.dv.totweight, 0);
}

TEST(DefvertWeights, RemapFlipAndSync)
{
  Vertex v({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}});
  // remap[old] is the new number, so groups 0, 1, 2 become 2, 0, 1. The records keep their places
  // and weights.
  const int remap[] = {2, 0, 1};
  QKE_defvert_remap(&v.dv, remap);
  EXPECT_EQ(v.dv.dw[0].def_nr, 2);
  EXPECT_EQ(v.dv.dw[2].def_nr, 1);

  const int flip[] = {1, 0, -1};
  QKE_defvert_flip(&v.dv, flip);
  EXPECT_EQ(v.dv.dw[0].def_nr, 2); /* -1 keeps the group */
  EXPECT_EQ(v.dv.dw[1].def_nr, 1);
  EXPECT_EQ(v.dv.dw[2].def_nr, 0);

  Vertex source({{0, 0.9f}, {1, 0.4f}, {2, 0.5f}});
  // Source group 0 goes to 4, group 1 to 3, and group 2 is skipped.
  const int map[] = {4, 3, -1};
  Vertex existing({{3, 0.0f}});
  // The last argument of 1 limits the update to groups the destination already has: group 3 takes
  // 0.4 and group 4 is not added.
  QKE_defvert_sync_mapped(&existing.dv, &source.dv, map, 1);
  ASSERT_EQ(existing.dv.totweight, 1);
  EXPECT_FLOAT_EQ(existing.dv.dw[0].weight, 0.4f);

  // With 0, missing groups are appended, so group 4 arrives with 0.9. The skipped source group
  // keeps the total at two.
  QKE_defvert_sync_mapped(&existing.dv, &source.dv, map, 0);
  ASSERT_EQ(existing.dv.totweight, 2);
  EXPECT_EQ(existing.dv.dw[1].def_nr, 4);
  EXPECT_FLOAT_EQ(existing.dv.dw[1].weight, 0.9f);

  Vertex empty({});
  QKE_defvert_sync_mapped(&empty.dv, &source.dv, map, 0);
  EXPECT_EQ(empty.dv.totweight, 0); /* the destination needs weights already */
}

} // namespace
