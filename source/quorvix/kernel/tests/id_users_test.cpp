/* The users of an object that removal asks for: the scenes whose bases link it, in list order,
 * whether or not a scene's graph stands sorted; pointers that hold no user (a parent, a texture
 * slot's object) are no links. */
#include "QKE_id_users.h"

#include "scene_fixture.h"

#include "QKE_material.h"

#include "material_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <string>

struct IdUsersTest : SceneFixture {
  static void collect(ID *user, void *data)
  {
    static_cast<std::string *>(data)->append(user->name).append(" ");
  }

  std::string users_of(Object *ob)
  {
    std::string names;
    const int count = QKE_id_users_find(bmain(), &ob->id, collect, &names);
    return std::to_string(count) + ": " + names;
  }
};

TEST_F(IdUsersTest, AnObjectIsUsedByTheScenesThatLinkIt)
{
  Scene *sorted = QKE_scene_add("Sorted");
  Scene *unsorted = QKE_scene_add("Unsorted");
  Object *in_both = add_object("InBoth");
  Object *in_sorted = add_object("InSorted");
  Object *in_unsorted = add_object("InUnsorted");
  Object *parent_only = add_object("ParentOnly");
  Object *slot_only = add_object("SlotOnly");
  Object *child = add_object("Child");
  child->parent = parent_only;
  Material *ma = QKE_material_add("Material");
  MTex mtex = {};
  mtex.object = slot_only;
  ma->mtex[0] = &mtex;

  for (Object *ob : {in_both, in_sorted, child}) {
    append_base(sorted, ob);
  }
  for (Object *ob : {in_both, in_unsorted}) {
    append_base(unsorted, ob);
  }
  DAG_sort_scene_bases(sorted);
  ASSERT_TRUE(DAG_scene_surely_lacks_object(sorted, in_unsorted)) << "the graph answers";

  const struct {
    Object *ob;
    const char *users;
  } cases[] = {
      {in_both, "2: SCSorted SCUnsorted "},
      {in_sorted, "1: SCSorted "},
      {in_unsorted, "1: SCUnsorted "},
      {parent_only, "0: "},
      {slot_only, "0: "},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(users_of(c.ob), c.users) << c.ob->id.name;
  }
  ma->mtex[0] = nullptr;
}
