/* Start-up of object editing: the registration order, the macros, the three keymaps and their
 * polls, and the add path's defaults for a script without a 3D view. */

#include "ED_object.h"
#include "object_intern.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"

#include "event_codes.h"
#include "idprop_types.h"

#include <string>
#include <vector>

namespace
{

using ObjectStartUp = EditContextFixture;

// Runs the object editor's start-up calls against the fixture's context, scene and window manager,
// and checks the state they leave behind. Registration fills the operator type list from a table,
// and the macros are defined after it. The keymaps go into a key configuration that the test
// creates and deletes itself. The add path runs through a stub operator whose properties are
// filled from the scene, read back and handed to object creation.
TEST_F(ObjectStartUp, OperatorTypesRegisterInTheirFixedOrder)
{
  int count = 0;
  const ObjectOperatorEntry *table = object_operator_table(&count);
  ASSERT_EQ(count, 137);
  EXPECT_STREQ(table[0].idname, "OBJECT_OT_location_clear");
  EXPECT_STREQ(table[9].idname, "OBJECT_OT_mode_set");
  EXPECT_STREQ(table[48].idname, "OBJECT_OT_delete");
  EXPECT_STREQ(table[123].idname, "LATTICE_OT_select_all");
  EXPECT_STREQ(table[136].idname, "OBJECT_OT_drop_named_material");

  ED_object_operatortypes_register();
  // Table entries without a define function keep their index but are not registered, so the
  // expected list leaves them out. Comparing the two vectors checks the order as well as the
  // content.
  std::vector<std::string> built, registered;
  for (int i = 0; i < count; i++) {
    if (table[i].define) {
      built.push_back(table[i].idname);
    }
  }
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    registered.push_back(ot->idname);
  }
  EXPECT_EQ(registered, built);
  for (const std::string &name : built) {
    // Searching backwards from position 0 can match at the start alone, so a result of 0 means
    // that the looked-up idname is a prefix of the table's name.
    EXPECT_EQ(name.rfind(std::string(WM_operatortype_lookup_silent(name.c_str())->idname), 0), 0u);
  }

  ED_object_operator_macros_define();
  for (const char *macro : {"OBJECT_OT_duplicate_move", "OBJECT_OT_duplicate_move_linked",
                            "OBJECT_OT_add_named_cursor"}) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(macro);
    ASSERT_NE(ot, nullptr) << macro;
    EXPECT_EQ(QVI_list_count(&ot->macro), 2) << macro;
  }
}

// Returns the first item with this operator, key and shift state, or null if there is none. Other
// modifiers are not compared.
wmKeyMapItem *find_item(wmKeyMap *km, const char *idname, int type, bool shift = false)
{
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    if (std::string(kmi->idname) == idname && kmi->type == type && (kmi->shift != 0) == shift) {
      return kmi;
    }
  }
  return nullptr;
}

TEST_F(ObjectStartUp, KeymapsAndTheirPolls)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_object_keymaps_define(keyconf);
  wmKeyMap *nonmodal = WM_keymap_ensure(keyconf, "Object Non-modal", 0, 0);
  wmKeyMap *objectmode = WM_keymap_ensure(keyconf, "Object Mode", 0, 0);
  wmKeyMap *lattice = WM_keymap_ensure(keyconf, "Lattice", 0, 0);
  EXPECT_EQ(nonmodal->poll, nullptr);
  ASSERT_NE(objectmode->poll, nullptr);
  ASSERT_NE(lattice->poll, nullptr);

  wmKeyMapItem *tab = find_item(nonmodal, "OBJECT_OT_mode_set", TAB);
  ASSERT_NE(tab, nullptr);
  IDProperty *mode = IDP_group_find_by_name(tab->properties, "mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->data.val, 1);
  EXPECT_NE(find_item(objectmode, "OBJECT_OT_delete", X), nullptr);
  EXPECT_NE(find_item(objectmode, "OBJECT_OT_duplicate_move", D, true), nullptr);
  EXPECT_NE(find_item(lattice, "LATTICE_OT_select_all", A), nullptr);

  /* No active object, then a mesh in object mode, then in edit mode. */
  EXPECT_TRUE(objectmode->poll(C));
  Object *ob = active(OB_MESH);
  EXPECT_TRUE(objectmode->poll(C));
  EXPECT_FALSE(lattice->poll(C));
  // Edit mode is recorded on the object and on the scene, so both are set here and both are undone
  // after the check.
  ob->mode = OB_MODE_EDIT;
  scene->obedit = ob;
  EXPECT_FALSE(objectmode->poll(C)) << "object-mode keys do not apply while editing";
  scene->obedit = nullptr;
  ob->mode = 0;

  /* Defining again adds the plain items a second time, the ensured ones not. */
  const int plain = QVI_list_count(&objectmode->items);
  ED_object_keymaps_define(keyconf);
  // After two definitions a plainly added item appears twice and an ensured one once. Delete is
  // counted for the X key alone, so a binding to another key would not change the 2.
  int parent_set = 0, deletes = 0;
  for (auto *kmi = static_cast<wmKeyMapItem *>(objectmode->items.first); kmi; kmi = kmi->next) {
    parent_set += std::string(kmi->idname) == "OBJECT_OT_parent_set";
    deletes += std::string(kmi->idname) == "OBJECT_OT_delete" && kmi->type == X;
  }
  EXPECT_EQ(parent_set, 1);
  EXPECT_EQ(deletes, 2);
  EXPECT_GT(QVI_list_count(&objectmode->items), plain);
  WM_keyconfig_delete(&wm, keyconf);
}

int add_test_exec(bContext *, wmOperator *)
{
  return OPERATOR_FINISHED;
}

void OBJECT_OT_add_test(wmOperatorType *ot)
{
  ot->ui_name = "Add Test";
  ot->idname = "OBJECT_OT_add_test";
  ot->on_exec = add_test_exec;
  ED_object_add_props_define(ot, 1);
}

TEST_F(ObjectStartUp, AScriptAddWithoutAViewTakesTheSceneCursorAndLayers)
{
  WM_operatortype_register(OBJECT_OT_add_test);
  scene->cursor[0] = 1.0f;
  scene->cursor[1] = 2.0f;
  scene->cursor[2] = 3.0f;
  scene->lay = 0x5;
  wmOperator *o = op("OBJECT_OT_add_test");
  ED_object_add_props_fill_defaults(o, C);
  float loc[3], rot[3] = {9, 9, 9};
  // Starts at a value the read has to overwrite, so the 0 expected below cannot come from the
  // initialisation.
  int enter = -1;
  unsigned int layer = 0;
  RNA_float_set_array(o->ptr, "rotation", rot);
  ED_object_add_props_read(C, o, loc, rot, &enter, &layer);
  EXPECT_EQ(loc[0], 1.0f);
  EXPECT_EQ(loc[2], 3.0f);
  EXPECT_EQ(layer, 0x5u);
  EXPECT_EQ(rot[0], 9.0f) << "the rotation property without alignment";
  EXPECT_EQ(enter, 0);
  // rot still holds 9 from the first read, so the 0 below shows that alignment takes precedence
  // over the rotation set earlier.
  RNA_boolean_set(o->ptr, "view_align", 1);
  ED_object_add_props_read(C, o, loc, rot, &enter, &layer);
  EXPECT_EQ(rot[0], 0.0f) << "aligned without a view: no rotation";

  // The values just read flow into the new object: the cursor (1, 2, 3) gives loc[1] = 2, and the
  // mask 0x5, bits 0 and 2, ends up on the base that became active.
  Object *ob = ED_object_add_of_type(C, OB_EMPTY, loc, nullptr, 0, layer);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(scene->basact->object, ob);
  EXPECT_EQ(scene->basact->lay, 0x5);
  EXPECT_EQ(ob->loc[1], 2.0f);
}

} // namespace
