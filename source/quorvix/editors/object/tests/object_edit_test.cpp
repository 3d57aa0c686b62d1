/* Entering and leaving edit mode without a window: which base is chosen, what a lamp does,
 * writing back with and without freeing. */

#include "ED_object.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_text_layout.h"
#include "QVI_editmesh_types.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "idprop_types.h"

#include "curve_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using EditModeEnterLeave = EditContextFixture;

// Enters and leaves edit mode through the fixture's context and checks the state both calls share:
// scene->obedit, the object's mode and the edit data hanging on the mesh or text. Leaving with 0
// only writes the edit data back, while EM_FREEDATA also frees it and ends edit mode. Each test
// therefore ends with a freeing leave. A separate test builds key maps and walks the proportional
// editing items added at each level.
TEST_F(EditModeEnterLeave, MeshEntersAndLeavesWithItsEditMesh)
{
  Object *ob = active(OB_MESH);
  Mesh *me = static_cast<Mesh *>(ob->data);
  ED_object_editmode_enter(C, 0);
  ASSERT_EQ(scene->obedit, ob);
  EXPECT_EQ(ob->mode, OB_MODE_EDIT);
  ASSERT_NE(me->edit_mesh, nullptr);
  EXPECT_EQ(me->edit_mesh->totvert, me->totvert);

  // The new vertex exists only in the edit mesh. The mesh keeps its old count until leaving writes
  // back, so the count rising by one proves the write.
  EditMeshVert *v = EM_vert_create(me->edit_mesh, nullptr, nullptr);
  v->co[0] = 9.0f;
  const int before = me->totvert;
  ED_object_editmode_leave(C, 0);
  EXPECT_EQ(me->totvert, before + 1) << "written back";
  EXPECT_EQ(scene->obedit, ob) << "without freeing, editing goes on";
  EXPECT_NE(me->edit_mesh, nullptr);

  ED_object_editmode_leave(C, EM_FREEDATA);
  EXPECT_EQ(scene->obedit, nullptr);
  EXPECT_EQ(me->edit_mesh, nullptr);
  EXPECT_EQ(ob->mode, 0);
  // Ending edit mode has to mark both the object and its data for recalculation, so the two bits
  // are tested together.
  EXPECT_EQ(ob->recalc & (OB_RECALC_OB | OB_RECALC_DATA), OB_RECALC_OB | OB_RECALC_DATA);
  ED_object_editmode_leave(C, EM_FREEDATA); /* no edit object: nothing */
}

/* A save while typing into a text wrote the text's formats past their block. */
TEST_F(EditModeEnterLeave, TextWrittenBackWhileEditingHasAFormatForEachCharacter)
{
  Object *ob = active(OB_TEXT);
  Curve *cu = static_cast<Curve *>(ob->data);
  ED_object_editmode_enter(C, 0);
  ASSERT_NE(cu->editfont, nullptr);
  const int typed = 30;
  // The text is put straight into the edit buffer: characters 0 to 29, the terminator at 30, then
  // length and cursor both at 30. These have to agree, since writing back relies on the length.
  for (int i = 0; i < typed; i++) {
    cu->editfont->textbuf[i] = 'a';
  }
  cu->editfont->textbuf[typed] = 0;
  cu->len = cu->pos = typed;

  ED_object_editmode_leave(C, 0);
  ASSERT_NE(cu->editfont, nullptr) << "without freeing, editing goes on";
  EXPECT_EQ(cu->len, typed);
  // One CharInfo is needed for each character, so 30 characters need at least 30 *
  // sizeof(CharInfo) bytes. A larger block is accepted.
  EXPECT_GE(MEM_block_length(cu->strinfo), size_t(cu->len) * sizeof(CharInfo));
  ED_object_editmode_leave(C, EM_FREEDATA);
}

TEST_F(EditModeEnterLeave, LampAndHiddenLayersStayInObjectMode)
{
  struct Row {
    const char *name;
    int type, lay, flag;
    bool enters;
  };
  const Row rows[] = {
      {"a lamp", OB_LAMP, 1, 0, false},
      {"a mesh on a hidden layer", OB_MESH, 2, 0, false},
      {"a hidden layer without the layer test", OB_MESH, 2, EM_IGNORE_LAYER, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = active(row.type, row.lay);
    ED_object_editmode_enter(C, row.flag);
    // Comparing with ob covers both outcomes: a refused object must not become the edit object,
    // and an accepted one must be exactly this object.
    EXPECT_EQ(scene->obedit == ob, row.enters);
    EXPECT_EQ((ob->mode & OB_MODE_EDIT) != 0, row.enters);
    // For the refused rows there is no edit object and this does nothing. For the accepted row it
    // ends edit mode, so no row inherits the state of the one before.
    ED_object_editmode_leave(C, EM_FREEDATA);
    EXPECT_EQ(ob->mode, 0);
  }
}

} // namespace

/* Each level's items in order: key, Shift, Alt, operator and the value toggled to. */
TEST(ProportionalEditingItems, LevelsAddFalloffCyclingAndTheToggles)
{
  // An empty value_2 marks the cycling item, which has no pair of values to toggle between. The
  // loop below uses it to choose the expected path and to skip the value checks.
  struct Item {
    short shift, alt;
    std::string idname, value_2;
  };
  const Item cycle = {1, 0, "WM_OT_context_cycle_enum", ""};
  const Item toggle = {0, 0, "WM_OT_context_toggle_enum", "ENABLED"};
  const Item connected = {0, 1, "WM_OT_context_toggle_enum", "CONNECTED"};
  struct Case {
    int level;
    std::vector<Item> items;
  };
  // Levels of zero or less add nothing, level 1 adds the first two items, and level 2 adds the
  // connected toggle. Level 3 shows that higher levels add no more.
  const Case cases[] = {{0, {}},
                        {-1, {}},
                        {1, {cycle, toggle}},
                        {2, {cycle, toggle, connected}},
                        {3, {cycle, toggle, connected}}};
  RNA_init();
  for (const Case &c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // A fresh window manager and key configuration for each level keep the item count from adding
    // up across cases.
    wmWindowManager wm = {};
    wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
    wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
    ED_keymap_proportional_editing_items(keyconf, km, c.level);
    // This has to stop the test on a mismatch, because the loop below follows kmi->next once per
    // expected item without testing for null.
    ASSERT_EQ(QVI_list_count(&km->items), int(c.items.size()));
    auto *kmi = static_cast<wmKeyMapItem *>(km->items.first);
    for (const Item &want : c.items) {
      EXPECT_EQ(kmi->type, O);
      EXPECT_EQ(kmi->shift, want.shift);
      EXPECT_EQ(kmi->alt, want.alt);
      EXPECT_EQ(kmi->idname, want.idname);
      IDProperty *path = IDP_group_find_by_name(kmi->properties, "path");
      ASSERT_NE(path, nullptr);
      EXPECT_STREQ(static_cast<const char *>(path->data.pointer),
                   want.value_2.empty() ? "tool_settings.proportional_editing_falloff"
                                        : "tool_settings.proportional_editing");
      if (!want.value_2.empty()) {
        IDProperty *v1 = IDP_group_find_by_name(kmi->properties, "value_1");
        IDProperty *v2 = IDP_group_find_by_name(kmi->properties, "value_2");
        ASSERT_NE(v1, nullptr);
        ASSERT_NE(v2, nullptr);
        // Both toggles share DISABLED as their off value and differ only in the value they switch
        // on.
        EXPECT_STREQ(static_cast<const char *>(v1->data.pointer), "DISABLED");
        EXPECT_EQ(static_cast<const char *>(v2->data.pointer), want.value_2);
      }
      kmi = kmi->next;
    }
    WM_keyconfig_delete(&wm, keyconf);
  }
  RNA_shutdown();
}
