/* The mesh editor's start-up slots, its operator types and the "Mesh" keymap's items in order. */

#include "ED_mesh.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct MeshKeymap : testing::Test {
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = nullptr;
  void SetUp() override
  {
    RNA_init();
    ED_mesh_operatortypes_register();
    keyconf = WM_keyconfig_create(&wm, "test");
  }
  void TearDown() override
  {
    WM_keyconfig_delete(&wm, keyconf);
    WM_operatortypes_free_all();
    RNA_shutdown();
    ED_mesh_keymap_hooks = {};
  }
};

int g_levels_seen = 0;
int g_items_before = 0;

void proportional_items(wmKeyConfig *, wmKeyMap *km, int level)
{
  g_levels_seen = level;
  g_items_before = QVI_list_count(&km->items);
}

TEST(MeshOps, StartUpSlotsAreFilled)
{
  ED_mesh_hooks_install();
  EXPECT_EQ(ED_editor_hooks.operatortypes[ED_OPS_MESH], ED_mesh_operatortypes_register);
  EXPECT_EQ(ED_editor_hooks.macros[ED_MACRO_MESH], ED_mesh_operator_macros_define);
  EXPECT_EQ(ED_editor_hooks.keymaps[ED_KM_MESH], ED_mesh_keymap_define);
}

TEST_F(MeshKeymap, IsPolledForEditMeshesAndEndsWithTheProportionalItems)
{
  ED_mesh_keymap_hooks.proportional_editing_items = proportional_items;
  ED_mesh_keymap_define(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  EXPECT_EQ(km->poll, ED_poll_editmesh);
  EXPECT_EQ(g_levels_seen, 2);
  EXPECT_EQ(g_items_before, QVI_list_count(&km->items));
}

} // namespace
