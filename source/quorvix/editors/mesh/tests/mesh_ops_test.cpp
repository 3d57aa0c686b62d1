/* The mesh editor's start-up slots, its operator types and the "Mesh" keymap's items in order. */

#include "ED_mesh.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "QVI_listbase.h"
#include "QKE_idprop.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "idprop_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks what the mesh editor registers at start-up: hook slots, operator types, macros and the
// "Mesh" keymap. The fixture sets up the property system, then the operator types, then a key
// configuration in a bare window manager, and takes them down in the reverse order. Each test
// defines the keymap or the macros itself, so one that does not sees neither. Results are compared
// as ordered lists, so an added, removed or moved entry fails the test and has to be entered at
// its place in the expected list.
struct MeshKeymap : testing::Test {
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = nullptr;
  void SetUp() override
  {
    // Comes before the operator types, since registering them defines their properties.
    RNA_init();
    ED_mesh_operatortypes_register();
    keyconf = WM_keyconfig_create(&wm, "test");
  }
  void TearDown() override
  {
    WM_keyconfig_delete(&wm, keyconf);
    WM_operatortypes_free_all();
    RNA_shutdown();
    // Clears the callback a test may have set, so that keymaps defined by later tests do not call
    // it.
    ED_mesh_keymap_hooks = {};
  }
};

// File-level because the callback is a plain function with no argument to carry results.
int g_levels_seen = 0;
int g_items_before = 0;

// Notes the level it was given and how many items the keymap had at that moment, without adding
// any itself.
void proportional_items(wmKeyConfig *, wmKeyMap *km, int level)
{
  g_levels_seen = level;
  g_items_before = QVI_list_count(&km->items);
}

// Needs no fixture: it installs the hooks and compares function pointers, and nothing is
// registered or called through them.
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
  // Asking for the same name and spaces again returns the keymap that was just defined, not a new
  // one.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  EXPECT_EQ(km->poll, ED_poll_editmesh);
  EXPECT_EQ(g_levels_seen, 2);
  // The callback added nothing, so an equal count now proves that it ran after the last mesh item.
  EXPECT_EQ(g_items_before, QVI_list_count(&km->items));
}

/* Operator types of this module in registration order, as the operator list shows them. */
TEST_F(MeshKeymap, OperatorTypesAreRegisteredInOrder)
{
  std::vector<std::string> mesh_types;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // A search backwards from position 0 can match only at the start, so this tests for the
    // prefix. Types of other modules in the list are left out.
    if (std::string(ot->idname).rfind("MESH_OT_", 0) == 0) {
      mesh_types.push_back(ot->idname);
    }
  }
  // The macros, such as MESH_OT_duplicate_move and MESH_OT_rip_move, are absent because
  // ED_mesh_operator_macros_define has not been called here.
  const std::vector<std::string> expected = {
      "MESH_OT_select_all", "MESH_OT_select_more", "MESH_OT_select_less",
      "MESH_OT_select_inverse", "MESH_OT_select_non_manifold",
      "MESH_OT_select_linked",  "MESH_OT_select_linked_pick", "MESH_OT_select_random",
      "MESH_OT_hide", "MESH_OT_reveal", "MESH_OT_select_by_number_vertices",
      "MESH_OT_select_mirror", "MESH_OT_normals_make_consistent",
      "MESH_OT_merge",          "MESH_OT_subdivide", "MESH_OT_faces_select_linked_flat",
      "MESH_OT_edges_select_sharp",
      "MESH_OT_primitive_plane_add", "MESH_OT_primitive_cube_add", "MESH_OT_primitive_circle_add",
      "MESH_OT_primitive_tube_add", "MESH_OT_primitive_cone_add", "MESH_OT_primitive_grid_add",
      "MESH_OT_primitive_monkey_add", "MESH_OT_primitive_uv_sphere_add",
      "MESH_OT_primitive_ico_sphere_add", "MESH_OT_fgon_clear",
      "MESH_OT_fgon_make",      "MESH_OT_duplicate",           "MESH_OT_remove_doubles",
      "MESH_OT_extrude",        "MESH_OT_spin",                "MESH_OT_screw",
      "MESH_OT_split",          "MESH_OT_extrude_repeat",      "MESH_OT_edge_rotate",
      "MESH_OT_select_vertex_path", "MESH_OT_loop_to_region", "MESH_OT_region_to_loop",
      "MESH_OT_select_axis", "MESH_OT_uvs_rotate", "MESH_OT_uvs_mirror",
      "MESH_OT_colors_rotate", "MESH_OT_colors_mirror",
      "MESH_OT_fill",           "MESH_OT_beautify_fill",       "MESH_OT_quads_convert_to_tris",
      "MESH_OT_tris_convert_to_quads", "MESH_OT_edge_flip",    "MESH_OT_faces_shade_smooth",
      "MESH_OT_faces_shade_flat", "MESH_OT_delete", "MESH_OT_dupli_extrude_cursor",
      "MESH_OT_loop_select", "MESH_OT_edge_face_add", "MESH_OT_select_shortest_path",
      "MESH_OT_select_similar", "MESH_OT_loop_multi_select",
      "MESH_OT_mark_seam", "MESH_OT_mark_sharp", "MESH_OT_vertices_smooth",
      "MESH_OT_flip_normals", "MESH_OT_knife_cut", "MESH_OT_rip", "MESH_OT_blend_from_shape",
      "MESH_OT_shape_propagate_to_all", "MESH_OT_edgering_select", "MESH_OT_loopcut",
      "MESH_OT_solidify", "MESH_OT_select_nth", "MESH_OT_separate", "MESH_OT_uv_texture_add",
      "MESH_OT_uv_texture_remove", "MESH_OT_vertex_color_add", "MESH_OT_vertex_color_remove",
      "MESH_OT_sticky_add", "MESH_OT_sticky_remove", "MESH_OT_drop_named_image"};
  EXPECT_EQ(mesh_types, expected);
}

TEST_F(MeshKeymap, ItemsFollowTheTableInOrder)
{
  ED_mesh_keymap_define(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  // Each item becomes one string of operator, event type, event value and modifiers, so a mismatch
  // prints readably and the order is checked with the content.
  std::vector<std::string> seen;
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    // Folds the three modifier fields into one set of flags. Any nonzero field counts as held, so
    // Shift with Alt gives KM_SHIFT | KM_ALT whatever the exact field values are.
    const int modifier =
        (kmi->shift ? KM_SHIFT : 0) | (kmi->ctrl ? KM_CTRL : 0) | (kmi->alt ? KM_ALT : 0);
    seen.push_back(std::string(kmi->idname) + " " + std::to_string(kmi->type) + " " +
                   std::to_string(kmi->val) + " " + std::to_string(modifier));
  }
  // Builds the same string for an expected item with the event value fixed at 1, a press. The one
  // item that reacts to a click, value 3, is therefore written out by hand in the list.
  auto item = [](const char *idname, int type, int modifier) {
    return std::string(idname) + " " + std::to_string(type) + " 1 " + std::to_string(modifier);
  };
  // Items that share an operator, such as the three for MESH_OT_delete, are separate entries.
  // Macros appear by name although they are not registered in this test: an item needs just the
  // name.
  const std::vector<std::string> expected = {
      item("MESH_OT_loopcut_slide", R, KM_CTRL),
      item("MESH_OT_loop_select", SELECTMOUSE, KM_ALT),
      item("MESH_OT_loop_select", SELECTMOUSE, KM_SHIFT | KM_ALT),
      item("MESH_OT_edgering_select", SELECTMOUSE, KM_CTRL | KM_ALT),
      item("MESH_OT_edgering_select", SELECTMOUSE, KM_SHIFT | KM_CTRL | KM_ALT),
      item("MESH_OT_select_shortest_path", SELECTMOUSE, KM_CTRL),
      item("MESH_OT_select_all", A, 0),
      item("MESH_OT_select_more", NUMPAD_PLUS, KM_CTRL),
      item("MESH_OT_select_less", NUMPAD_MINUS, KM_CTRL),
      item("MESH_OT_select_inverse", I, KM_CTRL),
      item("MESH_OT_select_non_manifold", M, KM_SHIFT | KM_CTRL | KM_ALT),
      item("MESH_OT_select_linked", L, KM_CTRL),
      item("MESH_OT_select_linked_pick", L, 0),
      item("MESH_OT_select_linked_pick", L, KM_SHIFT),
      item("MESH_OT_faces_select_linked_flat", F, KM_SHIFT | KM_CTRL | KM_ALT),
      item("MESH_OT_select_similar", G, KM_SHIFT),
      item("MESH_OT_hide", H, 0),
      item("MESH_OT_hide", H, KM_SHIFT),
      item("MESH_OT_reveal", H, KM_ALT),
      item("MESH_OT_normals_make_consistent", N, KM_CTRL),
      item("MESH_OT_normals_make_consistent", N, KM_SHIFT | KM_CTRL),
      item("MESH_OT_spin", R, KM_ALT),
      item("MESH_OT_fill", F, KM_ALT),
      item("MESH_OT_beautify_fill", F, KM_SHIFT | KM_ALT),
      item("MESH_OT_quads_convert_to_tris", T, KM_CTRL),
      item("MESH_OT_tris_convert_to_quads", J, KM_ALT),
      item("MESH_OT_edge_flip", F, KM_SHIFT | KM_CTRL),
      item("MESH_OT_rip_move", V, 0),
      item("MESH_OT_merge", M, KM_ALT),
      item("MESH_OT_edge_face_add", F, 0),
      item("MESH_OT_duplicate_move", D, KM_SHIFT),
      item("WM_OT_call_menu", A, KM_SHIFT),
      item("MESH_OT_split", Y, 0),
      /* A click, not a press. */
      std::string("MESH_OT_dupli_extrude_cursor ") + std::to_string(ACTIONMOUSE) + " 3 " +
          std::to_string(KM_CTRL),
      item("MESH_OT_delete", X, 0),
      item("MESH_OT_delete", DEL, 0),
      item("MESH_OT_delete", BACK_SPACE, 0),
      item("MESH_OT_knife_cut", LEFTMOUSE, 0),
      item("MESH_OT_knife_cut", LEFTMOUSE, KM_SHIFT),
  };
  EXPECT_EQ(seen, expected);
  // A second pass for what the strings leave out: the operator properties stored with an item and
  // the key that has to be held.
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    if (std::string(kmi->idname) == "WM_OT_call_menu") {
      IDProperty *name = IDP_group_find_by_name(kmi->properties, "name");
      // The lookup gives null for a property that was not set, so this stops the test before the
      // pointer is followed.
      ASSERT_NE(name, nullptr);
      ASSERT_EQ(name->type, IDP_STRING);
      EXPECT_STREQ(static_cast<const char *>(name->data.pointer), "INFO_MT_mesh_add");
    }
    if (std::string(kmi->idname) == "MESH_OT_knife_cut") {
      EXPECT_EQ(kmi->keymodifier, K) << "the knife runs while K is held";
      IDProperty *type = IDP_group_find_by_name(kmi->properties, "type");
      // An unset type counts as 1, so the plain item may leave it out, while the item with Shift
      // has to store 2.
      EXPECT_EQ(type ? IDP_int_get(type) : 1, kmi->shift ? 2 : 1) << "Shift cuts at midpoints";
    }
    if (std::string(kmi->idname) == "MESH_OT_faces_select_linked_flat") {
      IDProperty *sharpness = IDP_group_find_by_name(kmi->properties, "sharpness");
      ASSERT_NE(sharpness, nullptr);
      EXPECT_EQ(sharpness->type, IDP_FLOAT);
      EXPECT_FLOAT_EQ(IDP_float_get(sharpness), 135.0f);
    }
  }
}

/* A stand-in for the transform module's translate, whose defaults the macros must override. */
const EnumPropertyItem proportional_items_of_translate[] = {
    {0, "DISABLED", 0, "Disable", ""},
    {1, "ENABLED", 0, "Enable", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Both defaults are on: "proportional" is 1 and "mirror" is 1. A macro that failed to set them
// would show 1 in the test below, so reading 0 proves that it did.
void translate_stand_in(wmOperatorType *ot)
{
  ot->ui_name = "Translate";
  ot->idname = "TRANSFORM_OT_translate";
  RNA_def_enum(ot->props_struct, "proportional", proportional_items_of_translate, 1,
               "Proportional Editing", "");
  RNA_def_boolean_prop(ot->props_struct, "mirror", 1, "Mirror Editing", "");
}

// Each macro must run its mesh tool first and the translate second, with nothing after it, and
// carry its own values for the two translate properties.
TEST_F(MeshKeymap, MacrosMoveWithoutProportionalEditingOrMirror)
{
  // Registered before the macros are defined, because their second step refers to this type by
  // name and sets properties that it declares.
  WM_operatortype_register(translate_stand_in);
  ED_mesh_operator_macros_define();
  const struct {
    const char *macro, *ui_name, *tool;
  } rows[] = {
      {"MESH_OT_duplicate_move", "Add Duplicate", "MESH_OT_duplicate"},
      {"MESH_OT_rip_move", "Rip", "MESH_OT_rip"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.macro);
    // Finds the macro by name; the check for null below turns a missing one into a test failure
    // before any field is read.
    wmOperatorType *macro = WM_operatortype_lookup_silent(row.macro);
    ASSERT_NE(macro, nullptr);
    EXPECT_STREQ(macro->ui_name, row.ui_name);
    // Masks out other flags, then requires both: a comparison with nonzero would pass with just
    // one of them set.
    EXPECT_EQ(macro->flag & (OPTYPE_REGISTER | OPTYPE_UNDO), OPTYPE_REGISTER | OPTYPE_UNDO);
    auto *tool = static_cast<wmOperatorTypeMacro *>(macro->macro.first);
    ASSERT_NE(tool, nullptr);
    EXPECT_STREQ(tool->idname, row.tool);
    wmOperatorTypeMacro *move = tool->next;
    ASSERT_NE(move, nullptr);
    EXPECT_STREQ(move->idname, "TRANSFORM_OT_translate");
    EXPECT_EQ(move->next, nullptr);
    // Read from the step's own properties in the macro, not from the operator type, whose defaults
    // stay at 1.
    EXPECT_EQ(RNA_enum_get(move->ptr, "proportional"), 0);
    EXPECT_EQ(RNA_boolean_get(move->ptr, "mirror"), 0);
  }
}

} // namespace
