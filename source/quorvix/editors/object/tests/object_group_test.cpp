/* Object groups: new groups from the selection, the active object's groups and the membership
 * mark when an object leaves its last group. */

#include "object_data_fixture.h"

#include "QKE_group.h"
#include "QKE_main.h"

#include "group_types.h"

namespace
{

using ObjectGroups = ObjectDataFixture;

// Names come back in list order, read past the two type-code characters that start id.name, so
// comparing the result checks the number and order of groups as well as their names.
std::vector<std::string> group_list(Main *main)
{
  std::vector<std::string> names;
  for (auto *g = static_cast<Group *>(main->groups.first); g; g = static_cast<Group *>(g->id.next)) {
    names.emplace_back(g->id.name + 2);
  }
  return names;
}

TEST_F(ObjectGroups, CreateTwiceFromTheSelection)
{
  Object *a = active(OB_MESH);
  Object *b = active(OB_MESH);
  // The operator takes its members from the selection, so both bases are flagged here by hand.
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    base->flag |= BA_SELECT;
  }
  exec(op("GROUP_OT_create"));
  // The name "Group" is taken by now, so the second run has to number its own and leave the first
  // group alone.
  exec(op("GROUP_OT_create"));
  Main *main = QKE_globals.main;
  EXPECT_EQ(group_list(main), (std::vector<std::string>{"Group", "Group.001"}));
  for (auto *g = static_cast<Group *>(main->groups.first); g; g = static_cast<Group *>(g->id.next)) {
    // 0xFFFFF has the low twenty bits set, one for each scene layer.
    EXPECT_EQ(g->layer, 0xFFFFFu);
    EXPECT_TRUE(QKE_group_contains_object(a, g));
    EXPECT_TRUE(QKE_group_contains_object(b, g));
  }
  EXPECT_TRUE(sent(NOTIFY_GROUP | NOTIFY_ACTION_EDITED));
}

TEST_F(ObjectGroups, LeavingTheLastGroupClearsTheMark)
{
  Object *ob = active(OB_MESH);
  Base *base = scene->basact;
  base->flag |= BA_SELECT;
  Group *first = QKE_group_add("One");
  Group *second = QKE_group_add("Two");
  QKE_group_add_object(first, ob, scene, base);
  QKE_group_add_object(second, ob, scene, base);
  // The mark is one bit for all memberships, so a removal may clear it just when no other group
  // still holds the object.
  QKE_group_remove_object(first, ob, scene, base);
  EXPECT_TRUE(ob->flag & OB_FROMGROUP) << "still in the second group";
  exec(op("GROUP_OT_objects_remove"));
  EXPECT_FALSE(ob->flag & OB_FROMGROUP);
  // Object and base each carry a copy of the mark, and the two have to be cleared together.
  EXPECT_FALSE(base->flag & OB_FROMGROUP);
  EXPECT_FALSE(QKE_group_contains_object(ob, second));
}

TEST_F(ObjectGroups, TheActiveObjectsGroups)
{
  Object *other = active(OB_MESH);
  Object *ob = active(OB_MESH);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    base->flag |= BA_SELECT;
  }
  // With no group on the active object the operator still finishes: it reports and creates
  // nothing.
  EXPECT_EQ(exec(op("GROUP_OT_objects_add_active")), OPERATOR_FINISHED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"Active Object contains no groups"}));
  EXPECT_TRUE(group_list(QKE_globals.main).empty());

  Group *group = QKE_group_add("G");
  // The object made last is the active one, so scene->basact is the base of ob.
  QKE_group_add_object(group, ob, scene, scene->basact);
  exec(op("GROUP_OT_objects_add_active"));
  EXPECT_TRUE(QKE_group_contains_object(other, group));
  exec(op("GROUP_OT_objects_remove_active"));
  EXPECT_FALSE(QKE_group_contains_object(other, group));
  EXPECT_FALSE(QKE_group_contains_object(ob, group)) << "the active object is selected too";
}

} // namespace
