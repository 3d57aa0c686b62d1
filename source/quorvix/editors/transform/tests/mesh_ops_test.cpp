/* The mesh editor's start-up slots, its operator types in order, the macros with the transform
 * module's real operator types as their steps, and the "Mesh" keymap's items in order. */

#include "ED_mesh.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_transform.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_builtin_operators.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "idprop_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Shared ground for the keymap and operator tests: a key configuration in a zeroed window manager,
// with the mesh operator types registered. Macros, the transform operator types and the keymap
// items are left out, so a test that needs them adds them itself.
struct MeshKeymap : testing::Test {
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = nullptr;
  void SetUp() override
  {
    // RNA has to be up before the operator types are registered, since registering a type defines
    // its properties. TearDown goes the other way and frees the types before it shuts RNA down.
    RNA_init();
    ED_transform_hooks_install();
    ED_mesh_operatortypes_register();
    keyconf = WM_keyconfig_create(&wm, "test");
  }
  void TearDown() override
  {
    WM_keyconfig_delete(&wm, keyconf);
    WM_operatortypes_free_all();
    RNA_shutdown();
    // The hooks are global, so a callback installed by one test would otherwise run while the next
    // test builds its keymap.
    ED_mesh_keymap_hooks = {};
  }
  // Building the items happens here and not in SetUp, which lets a test install its keymap hook
  // first. Each test calls this once, so the item counts are those of a single definition.
  wmKeyMap *mesh_keymap()
  {
    ED_mesh_keymap_define(keyconf);
    // Name, space 0 and region 0 together select the map. The tests rely on this returning the map
    // that was just filled, not a new empty one.
    return WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  }
};

// The hook has no argument for user data, so proportional_items reports what it saw through these
// two globals.
int g_levels_seen = 0;
int g_items_before = 0;

// Adds no items itself. It records the level it was called with and how many items the map held at
// that moment, which shows where in the build the call happens.
void proportional_items(wmKeyConfig *, wmKeyMap *km, int level)
{
  g_levels_seen = level;
  g_items_before = QVI_list_count(&km->items);
}

// Compares function pointers and calls none of them, so it does without the fixture, its RNA
// set-up and its key configuration.
TEST(MeshOps, StartUpSlotsAreFilled)
{
  ED_mesh_hooks_install();
  EXPECT_EQ(ED_editor_hooks.operatortypes[ED_OPS_MESH], ED_mesh_operatortypes_register);
  EXPECT_EQ(ED_editor_hooks.macros[ED_MACRO_MESH], ED_mesh_operator_macros_define);
  EXPECT_EQ(ED_editor_hooks.keymaps[ED_KM_MESH], ED_mesh_keymap_define);
}

TEST_F(MeshKeymap, IsPolledForEditMeshesAndEndsWithTheProportionalItems)
{
  // Has to be set before mesh_keymap(), because the hook is called while the items are being
  // defined.
  ED_mesh_keymap_hooks.proportional_editing_items = proportional_items;
  wmKeyMap *km = mesh_keymap();
  EXPECT_EQ(km->poll, ED_poll_editmesh);
  EXPECT_EQ(g_levels_seen, 2) << "the full level: falloff cycling and both toggles";
  EXPECT_EQ(g_items_before, 53) << "after the mesh items";
  // The same count before and after the hook shows that no mesh item is added behind the
  // proportional ones: proportional_items adds none, so any increase would come from the mesh
  // keymap.
  EXPECT_EQ(QVI_list_count(&km->items), 53);
}

/* Operator types of this module in registration order, as the operator list shows them. */
TEST_F(MeshKeymap, OperatorTypesAreRegisteredInOrder)
{
  // Collected into a list and compared whole, so a missing, extra or misplaced type fails the
  // test, and the message prints both lists.
  std::vector<std::string> mesh_types;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // rfind with position 0 can match just at the start of the string, which makes this a prefix
    // test. The macros share the MESH_OT_ prefix but are not in the list here, as neither the
    // fixture nor this test defines them.
    if (std::string(ot->idname).rfind("MESH_OT_", 0) == 0) {
      mesh_types.push_back(ot->idname);
    }
  }
  const std::vector<std::string> expected = {
      "MESH_OT_select_all", "MESH_OT_select_more", "MESH_OT_select_less", "MESH_OT_select_inverse",
      "MESH_OT_select_non_manifold", "MESH_OT_select_linked", "MESH_OT_select_linked_pick",
      "MESH_OT_select_random", "MESH_OT_hide", "MESH_OT_reveal",
      "MESH_OT_select_by_number_vertices", "MESH_OT_select_mirror",
      "MESH_OT_normals_make_consistent", "MESH_OT_merge", "MESH_OT_subdivide",
      "MESH_OT_faces_select_linked_flat", "MESH_OT_edges_select_sharp",
      "MESH_OT_primitive_plane_add", "MESH_OT_primitive_cube_add", "MESH_OT_primitive_circle_add",
      "MESH_OT_primitive_tube_add", "MESH_OT_primitive_cone_add", "MESH_OT_primitive_grid_add",
      "MESH_OT_primitive_monkey_add", "MESH_OT_primitive_uv_sphere_add",
      "MESH_OT_primitive_ico_sphere_add", "MESH_OT_fgon_clear", "MESH_OT_fgon_make",
      "MESH_OT_duplicate", "MESH_OT_remove_doubles", "MESH_OT_extrude", "MESH_OT_spin",
      "MESH_OT_screw", "MESH_OT_split", "MESH_OT_extrude_repeat", "MESH_OT_edge_rotate",
      "MESH_OT_select_vertex_path", "MESH_OT_loop_to_region", "MESH_OT_region_to_loop",
      "MESH_OT_select_axis", "MESH_OT_uvs_rotate", "MESH_OT_uvs_mirror", "MESH_OT_colors_rotate",
      "MESH_OT_colors_mirror", "MESH_OT_fill", "MESH_OT_beautify_fill",
      "MESH_OT_quads_convert_to_tris", "MESH_OT_tris_convert_to_quads", "MESH_OT_edge_flip",
      "MESH_OT_faces_shade_smooth", "MESH_OT_faces_shade_flat", "MESH_OT_delete",
      "MESH_OT_separate", "MESH_OT_dupli_extrude_cursor", "MESH_OT_loop_select",
      "MESH_OT_edge_face_add", "MESH_OT_select_shortest_path", "MESH_OT_select_similar",
      "MESH_OT_loop_multi_select", "MESH_OT_mark_seam", "MESH_OT_mark_sharp",
      "MESH_OT_vertices_smooth", "MESH_OT_flip_normals", "MESH_OT_knife_cut", "MESH_OT_rip",
      "MESH_OT_blend_from_shape", "MESH_OT_shape_propagate_to_all", "MESH_OT_uv_texture_add",
      "MESH_OT_uv_texture_remove", "MESH_OT_vertex_color_add", "MESH_OT_vertex_color_remove",
      "MESH_OT_sticky_add", "MESH_OT_sticky_remove", "MESH_OT_drop_named_image",
      "MESH_OT_edgering_select", "MESH_OT_loopcut", "MESH_OT_solidify", "MESH_OT_select_nth",
  };
  EXPECT_EQ(mesh_types, expected);
}

/* The identifiers of the keymap's items as written: event codes as numbers, modifiers as Shift
 * 1, Ctrl 2, Alt 4. */
struct ItemRow {
  const char *idname; /* or the menu's name */
  // value is 1 for a press and 3 for a click. keymodifier is 'k' in the two knife rows and 0 in
  // the others.
  int type, value, modifiers, keymodifier;
  // Null claims that the item has no properties at all: describe() prints each property an item
  // carries, so an unexpected one makes the texts differ.
  const char *prop = nullptr; /* one property, or none */
  double number = 0.0;
  // True when idname holds a menu's name. The item's real operator is then WM_OT_call_menu.
  bool menu = false;
};

// Being plain numbers, these do not follow the event header: if a key code changes there, the
// comparison with the items fails.
constexpr int LEFT = 1, ACTION = 5, SELECT = 6, NUM_MINUS = 162, NUM_PLUS = 164, TAB_KEY = 219,
              BACKSPACE = 223, DELETE_KEY = 224;
// Bits to be combined with |, the same ones describe() builds from an item: S | C | A_ is 7.
constexpr int S = 1, C = 2, A_ = 4;

// Menu rows are all plain presses without a held key, so value 1 and keymodifier 0 are filled in
// here.
ItemRow menu_row(const char *name, int type, int modifiers)
{
  ItemRow row{name, type, 1, modifiers, 0};
  row.menu = true;
  return row;
}

// The table is built on the first call and shared afterwards. Row order is part of the
// expectation, so a new item goes at the position where the keymap adds it.
const std::vector<ItemRow> &mesh_item_rows()
{
  static const std::vector<ItemRow> rows = {
      {"MESH_OT_loopcut_slide", 'r', 1, C, 0},
      {"MESH_OT_loop_select", SELECT, 1, A_, 0},
      {"MESH_OT_loop_select", SELECT, 1, S | A_, 0, "extend", 1},
      {"MESH_OT_edgering_select", SELECT, 1, C | A_, 0},
      {"MESH_OT_edgering_select", SELECT, 1, S | C | A_, 0, "extend", 1},
      {"MESH_OT_select_shortest_path", SELECT, 1, C, 0},
      {"MESH_OT_select_all", 'a', 1, 0, 0},
      {"MESH_OT_select_more", NUM_PLUS, 1, C, 0},
      {"MESH_OT_select_less", NUM_MINUS, 1, C, 0},
      {"MESH_OT_select_inverse", 'i', 1, C, 0},
      {"MESH_OT_select_non_manifold", 'm', 1, S | C | A_, 0},
      {"MESH_OT_select_linked", 'l', 1, C, 0},
      {"MESH_OT_select_linked_pick", 'l', 1, 0, 0},
      {"MESH_OT_select_linked_pick", 'l', 1, S, 0, "deselect", 1},
      {"MESH_OT_faces_select_linked_flat", 'f', 1, S | C | A_, 0, "sharpness", 135.0},
      {"MESH_OT_select_similar", 'g', 1, S, 0},
      menu_row("VIEW3D_MT_edit_mesh_selection_mode", TAB_KEY, C),
      {"MESH_OT_hide", 'h', 1, 0, 0},
      {"MESH_OT_hide", 'h', 1, S, 0, "unselected", 1},
      {"MESH_OT_reveal", 'h', 1, A_, 0},
      {"MESH_OT_normals_make_consistent", 'n', 1, C, 0},
      {"MESH_OT_normals_make_consistent", 'n', 1, S | C, 0, "inside", 1},
      {"view3d.edit_mesh_extrude_move_normal", 'e', 1, 0, 0},
      {"VIEW3D_OT_edit_mesh_extrude_individual_move", 'e', 1, S, 0},
      menu_row("VIEW3D_MT_edit_mesh_extrude", 'e', A_),
      {"MESH_OT_spin", 'r', 1, A_, 0},
      {"MESH_OT_fill", 'f', 1, A_, 0},
      {"MESH_OT_beautify_fill", 'f', 1, S | A_, 0},
      {"MESH_OT_quads_convert_to_tris", 't', 1, C, 0},
      {"MESH_OT_tris_convert_to_quads", 'j', 1, A_, 0},
      {"MESH_OT_edge_flip", 'f', 1, S | C, 0},
      {"MESH_OT_rip_move", 'v', 1, 0, 0},
      {"MESH_OT_merge", 'm', 1, A_, 0},
      {"TRANSFORM_OT_shrink_fatten", 's', 1, A_, 0},
      {"MESH_OT_edge_face_add", 'f', 1, 0, 0},
      {"MESH_OT_duplicate_move", 'd', 1, S, 0},
      menu_row("INFO_MT_mesh_add", 'a', S),
      {"MESH_OT_separate", 'p', 1, 0, 0},
      {"MESH_OT_split", 'y', 1, 0, 0},
      /* A click (press and release), not a press. */
      {"MESH_OT_dupli_extrude_cursor", ACTION, 3, C, 0},
      {"MESH_OT_delete", 'x', 1, 0, 0},
      {"MESH_OT_delete", DELETE_KEY, 1, 0, 0},
      {"MESH_OT_delete", BACKSPACE, 1, 0, 0},
      {"MESH_OT_knife_cut", LEFT, 1, 0, 'k'},
      {"MESH_OT_knife_cut", LEFT, 1, S, 'k', "type", 2},
      {"OBJECT_OT_vertex_parent_set", 'p', 1, C, 0},
      menu_row("VIEW3D_MT_edit_mesh_specials", 'w', 0),
      menu_row("VIEW3D_MT_edit_mesh_faces", 'f', C),
      menu_row("VIEW3D_MT_edit_mesh_edges", 'e', C),
      menu_row("VIEW3D_MT_edit_mesh_vertices", 'v', C),
      menu_row("VIEW3D_MT_hook", 'h', C),
      menu_row("VIEW3D_MT_uv_map", 'u', 0),
      menu_row("VIEW3D_MT_vertex_group", 'g', C),
  };
  return rows;
}

// Turns an item into one line of text, in exactly the format of the ItemRow overload below; a
// change to one must be made in the other. The loop cut item reads "MESH_OT_loopcut_slide type 114
// value 1 mods 2 key 0", where 114 is 'r' and 2 is Ctrl.
std::string describe(const wmKeyMapItem *kmi)
{
  const int modifiers = (kmi->shift ? 1 : 0) | (kmi->ctrl ? 2 : 0) | (kmi->alt ? 4 : 0);
  std::string name = kmi->idname;
  // Items that open a menu all share this operator and differ in its "name" property, so the
  // menu's name takes the place of the operator's. A missing or non-string name gives "menu ?",
  // which matches no row.
  if (name == "WM_OT_call_menu") {
    IDProperty *menu = IDP_group_find_by_name(kmi->properties, "name");
    name = menu && menu->type == IDP_STRING
               ? "menu " + std::string(static_cast<const char *>(menu->data.pointer))
               : "menu ?";
  }
  std::string out = name + " type " + std::to_string(kmi->type) + " value " +
                    std::to_string(kmi->val) + " mods " + std::to_string(modifiers) + " key " +
                    std::to_string(kmi->keymodifier);
  // The name of a menu is already in the text. Without this test the loop would print it again as
  // " name=?", and no menu row could match.
  const bool menu = name.rfind("menu ", 0) == 0;
  IDProperty *first =
      kmi->properties && !menu ? static_cast<IDProperty *>(kmi->properties->data.group.first)
                               : nullptr;
  // Properties are written in stored order. Of the rows, none names more than one, so an item with
  // two set properties fails.
  for (IDProperty *prop = first; prop; prop = prop->next) {
    out += std::string(" ") + prop->name + "=";
    switch (prop->type) {
      case IDP_INT: out += std::to_string(IDP_int_get(prop)); break;
      case IDP_FLOAT: out += std::to_string(IDP_float_get(prop)); break;
      // A row prints a number after the equals sign, so a property of another type shows up as a
      // mismatch instead of being passed over.
      default: out += "?"; break;
    }
  }
  return out;
}

std::string describe(const ItemRow &row)
{
  std::string out = (row.menu ? "menu " : "") + std::string(row.idname) + " type " +
                    std::to_string(row.type) + " value " + std::to_string(row.value) +
                    " mods " + std::to_string(row.modifiers) + " key " +
                    std::to_string(row.keymodifier);
  if (row.prop) {
    // Integer and float properties print differently, and "sharpness" is the one float in the
    // table: 135.0 becomes "135.000000", while "extend" becomes "1".
    const bool real = std::string(row.prop) == "sharpness";
    out += std::string(" ") + row.prop + "=" +
           (real ? std::to_string(float(row.number)) : std::to_string(int(row.number)));
  }
  return out;
}

TEST_F(MeshKeymap, ItemsFollowTheTableInOrder)
{
  wmKeyMap *km = mesh_keymap();
  std::vector<std::string> seen, expected;
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    seen.push_back(describe(kmi));
  }
  for (const ItemRow &row : mesh_item_rows()) {
    expected.push_back(describe(row));
  }
  // Checks the table itself, so that a row lost in an edit is reported as such. The count is the
  // same 53 that the proportional items test expects.
  ASSERT_EQ(expected.size(), 53u);
  EXPECT_EQ(seen, expected);
}

/* Items name the mesh types, their macros, the transform module's types and the window
 * manager's menu call; the rest belong to parts of the program not there yet. */
TEST_F(MeshKeymap, EveryItemNamesARegisteredOperatorType)
{
  // Everything an item may name has to be registered before the lookups. The macros come last,
  // after the transform types that serve as their steps.
  ED_transform_operatortypes();
  wm_operatortypes_register();
  ED_mesh_operator_macros_define();
  const std::set<std::string> elsewhere = {
      "view3d.edit_mesh_extrude_move_normal",        /* script-defined */
      "VIEW3D_OT_edit_mesh_extrude_individual_move", /* script-defined */
      "OBJECT_OT_vertex_parent_set",                 /* object editing's parenting */
  };
  wmKeyMap *km = mesh_keymap();
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    // The exceptions are checked as well: once one of these operators is registered, the test
    // fails and asks for its entry to be removed from the set.
    if (elsewhere.count(kmi->idname)) {
      EXPECT_EQ(WM_operatortype_lookup_silent(kmi->idname), nullptr)
          << kmi->idname << " is there now: check it like the others";
      continue;
    }
    // EXPECT rather than ASSERT lets the loop go on, so one run lists all the unregistered names.
    EXPECT_NE(WM_operatortype_lookup_silent(kmi->idname), nullptr) << kmi->idname;
  }
}

// Checks each macro as a chain of exactly two steps, the mesh tool and then the transform, with
// the properties preset on each step. The transform types are registered before the macros that
// refer to them.
TEST_F(MeshKeymap, SevenMacrosChainAToolWithATransform)
{
  ED_transform_operatortypes();
  ED_mesh_operator_macros_define();
  struct MacroRow {
    const char *idname, *ui_name, *tip, *tool;
    // Four macros share MESH_OT_extrude and are told apart by this value, 1 to 4. With 0 the
    // property is not checked.
    int type; /* the tool's "type", 0 when left alone */
    const char *transform;
    // True when the transform step must have "proportional" and "mirror" set, both to 0. Loop Cut
    // and Slide is the one row where they must stay unset.
    bool plain_move;
  };
  const MacroRow rows[] = {
      {"MESH_OT_loopcut_slide", "Loop Cut and Slide", "Cut mesh loop and slide it",
       "MESH_OT_loopcut", 0, "TRANSFORM_OT_edge_slide", false},
      {"MESH_OT_duplicate_move", "Add Duplicate", "Duplicate mesh and move", "MESH_OT_duplicate",
       0, "TRANSFORM_OT_translate", true},
      {"MESH_OT_rip_move", "Rip", "Rip polygons and move the result", "MESH_OT_rip", 0,
       "TRANSFORM_OT_translate", true},
      {"MESH_OT_extrude_region_move", "Extrude Region and Move", "Extrude region and move result",
       "MESH_OT_extrude", 1, "TRANSFORM_OT_translate", true},
      {"MESH_OT_extrude_faces_move", "Extrude Individual Faces and Move",
       "Extrude faces and move result", "MESH_OT_extrude", 2, "TRANSFORM_OT_shrink_fatten", true},
      {"MESH_OT_extrude_edges_move", "Extrude Only Edges and Move",
       "Extrude edges and move result", "MESH_OT_extrude", 3, "TRANSFORM_OT_translate", true},
      {"MESH_OT_extrude_vertices_move", "Extrude Only Vertices and Move",
       "Extrude vertices and move result", "MESH_OT_extrude", 4, "TRANSFORM_OT_translate", true},
  };
  std::vector<std::string> macros;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // The prefix alone would also collect the ordinary mesh operators, and the flag alone could
    // collect macros of other modules.
    if ((ot->flag & OPTYPE_MACRO) && std::string(ot->idname).rfind("MESH_OT_", 0) == 0) {
      macros.push_back(ot->idname);
    }
  }
  std::vector<std::string> expected;
  for (const MacroRow &row : rows) {
    expected.push_back(row.idname);
  }
  EXPECT_EQ(macros, expected);
  for (const MacroRow &row : rows) {
    SCOPED_TRACE(row.idname);
    wmOperatorType *macro = WM_operatortype_lookup_silent(row.idname);
    ASSERT_NE(macro, nullptr);
    EXPECT_STREQ(macro->ui_name, row.ui_name);
    EXPECT_STREQ(macro->tip, row.tip);
    // Masking and comparing with both bits requires both to be set; a plain truth test would pass
    // with either one.
    EXPECT_EQ(macro->flag & (OPTYPE_REGISTER | OPTYPE_UNDO), OPTYPE_REGISTER | OPTYPE_UNDO);
    auto *tool = static_cast<wmOperatorTypeMacro *>(macro->macro.first);
    // Stops this test on a macro without steps, as the lines below read through the pointer.
    ASSERT_NE(tool, nullptr);
    EXPECT_STREQ(tool->idname, row.tool);
    if (row.type) {
      // Checked apart from the value, because a property that was left alone still reads as its
      // default, which could happen to equal the expected number.
      EXPECT_TRUE(RNA_property_was_set(tool->ptr, "type"));
      EXPECT_EQ(RNA_enum_get(tool->ptr, "type"), row.type);
    }
    wmOperatorTypeMacro *move = tool->next;
    ASSERT_NE(move, nullptr);
    EXPECT_STREQ(move->idname, row.transform);
    // The transform has to be the last step, so a third one fails here.
    EXPECT_EQ(move->next, nullptr);
    /* Set, so that the scene's proportional and mirror settings are never read. */
    EXPECT_EQ(RNA_property_was_set(move->ptr, "proportional") != 0, row.plain_move);
    // The comparison works both ways: for the edge slide it demands that the property is not set.
    EXPECT_EQ(RNA_property_was_set(move->ptr, "mirror") != 0, row.plain_move);
    if (row.plain_move) {
      EXPECT_EQ(RNA_enum_get(move->ptr, "proportional"), 0);
      EXPECT_EQ(RNA_boolean_get(move->ptr, "mirror"), 0);
    }
  }
}

} // namespace
