/* The metaball operator types in their fixed order and the "Metaball" keymap. */

#include "ED_mball.h"

#include "RNA_access.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Registers the metaball operators and builds their keymap without a context, then compares both
// with fixed expectations. The whole operator type list is compared, so an additional type or a
// changed order fails the test.
TEST(MetaballOperators, RegistrationOrderAndKeymap)
{
  RNA_init();
  ED_metaball_operatortypes_register();
  std::vector<std::string> registered;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    registered.push_back(ot->idname);
  }
  const std::vector<std::string> expected = {
      "MBALL_OT_delete_metaelems",   "MBALL_OT_duplicate_metaelems",
      "MBALL_OT_hide_metaelems",     "MBALL_OT_reveal_metaelems",
      "MBALL_OT_select_all",         "MBALL_OT_select_inverse_metaelems",
      "MBALL_OT_select_random_metaelems"};
  EXPECT_EQ(registered, expected);

  wmWindowManager wm{};
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_metaball_keymap_define(keyconf);
  // The keymap was made by the define call above, so this looks it up by the same name and ids to
  // read its items.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Metaball", 0, 0);
  std::vector<std::string> items;
  for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    items.push_back(kmi->idname);
  }
  // Ten items for fewer operators: delete has three keys and hide has two, one of them for the
  // unselected elements.
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front(), "OBJECT_OT_metaball_add");
  EXPECT_EQ(items.back(), "MBALL_OT_select_inverse_metaelems");
  EXPECT_NE(km->poll, nullptr);
  WM_keyconfig_delete(&wm, keyconf);
  WM_operatortypes_free_all();
  RNA_shutdown();
}

} // namespace
