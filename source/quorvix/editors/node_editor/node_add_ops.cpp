/* Adding nodes: the add menu by node class, an image file or data block dropped on the editor,
 * and re-reading render layers for the compositor. */
#include "node_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_node.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "RE_engine.h"
#include "RE_pipeline.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_view2d.h"
#include "WM_api.h"
#include "WM_event_types.h"
#include "WM_file_commands_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "node_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <cstring>

namespace
{

// Each way of adding a node ends in node_add_at, which works on the tree open for editing. The
// menu path runs from add_menu_draw through add_submenu_draw to add_menu_exec and carries one int
// code per item; node_add_menu_items makes these codes and node_add_at decodes them, so the two
// must agree. A dropped file goes through add_file_invoke, which stores the pointer position in
// the SpaceNode for add_file_exec to use. The flags NODE_SELECT and NODE_TEST on the nodes carry
// the selection from one step to the next.
bNode *group_edit_node(bNodeTree *tree)
{
  for (auto *node = static_cast<bNode *>(tree ? tree->nodes.first : nullptr); node;
       node = node->next) {
    if ((node->flag & NODE_GROUP_EDIT) && node->id) {
      return node;
    }
  }
  return nullptr;
}

/* ---- the add menu ---- */

struct Submenu {
  const char *label;
  int nclass;
};

// Entries appear in table order, and the loop in add_menu_draw stops at the null label, so that
// entry must stay last in each of the three tables.
const Submenu shader_menus[] = {{"Input", 0},     {"Output", 1},    {"Color", 3},
                                {"Vector", 4},    {"Convertor", 8}, {"Group", 6},
                                {"Dynamic", 11},  {nullptr, 0}};
const Submenu compositor_menus[] = {{"Input", 0},  {"Output", 1},    {"Color", 3},
                                    {"Vector", 4}, {"Filter", 5},    {"Convertor", 8},
                                    {"Matte", 9},  {"Distort", 10},  {"Group", 6},
                                    {nullptr, 0}};
const Submenu texture_menus[] = {{"Input", 0},      {"Output", 1},    {"Color", 3},
                                 {"Patterns", 12},  {"Textures", 13}, {"Convertor", 8},
                                 {"Distort", 10},   {"Group", 6},     {nullptr, 0}};

// The code is the value of the chosen item. node_add_at reads edittree without a check, so a space
// with no tree open for editing is turned away here.
void add_menu_exec(bContext *C, void *, int code)
{
  SpaceNode *snode = node_space_of(C);
  if (!snode || !snode->edittree) {
    return;
  }
  node_add_menu_apply(snode, CTX_get_scene(C), code);
  node_space_notify_changed(C, snode);
}

void add_submenu_draw(bContext *C, uiLayout *layout, void *arg)
{
  // The class number travels inside the pointer argument itself, packed the same way by
  // add_menu_draw; nothing is allocated or dereferenced.
  const int nclass = int(reinterpret_cast<intptr_t>(arg));
  SpaceNode *snode = node_space_of(C);
  bNodeTree *tree = snode ? snode->nodetree : nullptr;
  if (!tree) {
    uiItemSeparator(layout);
    return;
  }
  // At most 256 items are listed; further ones of the class are left off the menu.
  NodeAddItem items[256];
  const int n = node_add_menu_items(tree, nclass, items, 256);
  if (n == 0) {
    uiItemSeparator(layout);
    return;
  }
  uiLayoutMenuCallbackSet(layout, add_menu_exec, nullptr);
  for (int i = 0; i < n; i++) {
    uiItemMenuValue(layout, items[i].name, 0, items[i].code);
  }
}

void add_menu_draw(const bContext *C, Menu *menu)
{
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  uiLayout *layout = menu->layout;
  if (!snode || snode->spacetype != SPACE_NODE) {
    return;
  }
  // Without a tree the menu still opens, greyed out, and each submenu draws just a separator.
  if (!snode->nodetree) {
    uiLayoutActiveSet(layout, 0);
  }
  const Submenu *menus = snode->treetype == SNODE_TREE_COMPOSITING ? compositor_menus
                         : snode->treetype == SNODE_TREE_TEXTURE   ? texture_menus
                                                                   : shader_menus;
  for (const Submenu *m = menus; m->label; m++) {
    uiItemMenuCallback(layout, m->label, 0, add_submenu_draw,
                       reinterpret_cast<void *>(intptr_t(m->nclass)));
  }
}

/* ---- add file ---- */

int add_file_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  Scene *scene = CTX_get_scene(C);
  Image *ima = nullptr;
  char text[1024] = "";
  // A path wins over a name when both are set. With neither, or with a name no image has, ima
  // stays null and the operator cancels with an error.
  if (RNA_property_was_set(op->ptr, "path")) {
    RNA_string_get(op->ptr, "path", text);
    ima = QKE_image_load_or_reuse(text);
  }
  else if (RNA_property_was_set(op->ptr, "name")) {
    RNA_string_get(op->ptr, "name", text);
    ima = reinterpret_cast<Image *>(QKE_main_find_id("IM", text));
  }
  if (!ima) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not an Image.");
    return OPERATOR_CANCELLED;
  }
  for (auto *node = static_cast<bNode *>(snode->edittree->nodes.first); node;
       node = node->next) {
    node->flag &= ~NODE_SELECT;
  }
  bNode *node = nullptr;
  // Image nodes are added in compositing trees only; in other trees node stays null and the error
  // below is reported.
  if (snode->treetype == SNODE_TREE_COMPOSITING) {
    node = node_add_at(snode, scene, CMP_NODE_IMAGE, snode->mx, snode->my);
  }
  if (!node) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Could not add an image node.");
    return OPERATOR_CANCELLED;
  }
  node->id = &ima->id;
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

int add_file_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceNode *snode = node_space_of(C);
  if (ARegion *region = CTX_get_region(C)) {
    // The pointer position is put into view space before either branch, because add_file_exec
    // places the node at mx, my and gets no event of its own.
    UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &snode->mx,
                                 &snode->my);
  }
  if (RNA_property_was_set(op->ptr, "path") || RNA_property_was_set(op->ptr, "name")) {
    return add_file_exec(C, op);
  }
  return WM_operator_invoke_filebrowser(C, op, event);
}

/* ---- render layers ---- */

int read_renderlayers_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  Main *main = CTX_get_main(C);
  Scene *curscene = CTX_get_scene(C);
  for (auto *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    // The tag means that this scene's result has not been read yet. Two render layer nodes that
    // use the same scene cause one read, since the first clears the tag.
    sce->id.flag |= ID_FLAG_TAG;
  }
  for (auto *node = static_cast<bNode *>(snode->edittree->nodes.first); node;
       node = node->next) {
    if (node->type != CMP_NODE_R_LAYERS || !node->id) {
      continue;
    }
    auto *sce = reinterpret_cast<Scene *>(node->id);
    if (sce->id.flag & ID_FLAG_TAG) {
      RE_result_read_back(curscene, sce);
      QKE_node_tree_tag_render(sce);
      sce->id.flag &= ~ID_FLAG_TAG;
    }
  }
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

int read_fullsamplelayers_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  Scene *scene = CTX_get_scene(C);
  RenderSession *re = RE_render_acquire_named(scene->id.name);
  RE_full_sample_merge(re, scene, snode->nodetree);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

} // namespace

// Returns the new node, or null if none was added. The new node ends up selected and active, and
// the others lose their selection. The position is given in view space and 60 is added to y: y 100
// gives 160, or 120 when the group node being edited sits at height 40.
bNode *node_add_at(SpaceNode *snode, Scene *scene, int code, float x, float y)
{
  bNodeTree *tree = snode->edittree;
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    node->flag &= ~NODE_SELECT;
  }
  int type = code;
  bNodeTree *group = nullptr;
  bNode *node = nullptr;
  // Codes in this range are positions in main's node_groups list. While a group is open for
  // editing, or if no group is at that position, group stays null and no node is made.
  if (code >= NODE_ADD_GROUP_CODE && code < NODE_DYNAMIC_MENU) {
    if (tree == snode->nodetree) {
      group = static_cast<bNodeTree *>(
          QVI_list_link_at(&QKE_globals.main->node_groups, code - NODE_ADD_GROUP_CODE));
    }
    type = NODE_GROUP;
  }
  if (type != NODE_GROUP || group) {
    node = QKE_node_add(tree, type, group, nullptr);
  }
  if (node) {
    node->flag |= NODE_SELECT;
    node->locx = x;
    node->locy = y + 60.0f;
    // Nodes inside an open group store their position relative to the group node in the root tree,
    // so its position is taken off.
    if (bNode *gnode = group_edit_node(snode->nodetree)) {
      node->locx -= gnode->locx;
      node->locy -= gnode->locy;
    }
    node_group_edit_verify(snode->nodetree);
    node_make_active(snode, node);
    // These four types refer to a scene through id. The assignment comes before the user count
    // below, so that the scene reference is counted as well.
    if (snode->nodetree && snode->nodetree->type == NTREE_COMPOSIT && scene) {
      if (node->type == CMP_NODE_R_LAYERS || node->type == CMP_NODE_COMPOSITE ||
          node->type == CMP_NODE_OUTPUT_FILE || node->type == CMP_NODE_DEFOCUS) {
        node->id = &scene->id;
        QKE_node_tree_force_hidden_passes(tree, scene);
      }
    }
    if (node->id) {
      QKE_id_user_increment(node->id);
    }
    QKE_node_tag_changed(tree, node);
  }
  if (snode->treetype == SNODE_TREE_TEXTURE) {
    QKE_node_texture_check_cycles(tree);
  }
  return node;
}

int node_add_menu_items(bNodeTree *tree, int nclass, NodeAddItem *r_items, int max)
{
  int n = 0;
  if (nclass == NODE_CLASS_GROUP) {
    int k = 0;
    for (auto *group = static_cast<bNodeTree *>(QKE_globals.main->node_groups.first);
         group && n < max; group = static_cast<bNodeTree *>(group->id.next), k++) {
      // k also counts groups of other tree types, because node_add_at looks a group up by its
      // place in the whole list: if the first and third groups match, their codes are
      // NODE_ADD_GROUP_CODE + 0 and + 2.
      if (group->type == tree->type) {
        r_items[n++] = {group->id.name + 2, NODE_ADD_GROUP_CODE + k};
      }
    }
    return n;
  }
  int script = 0;
  for (auto *type = static_cast<bNodeType *>(tree->alltypes.first); type && n < max;
       type = type->next) {
    if (type->nclass != nclass || !type->name) {
      continue;
    }
    if (type->type == NODE_DYNAMIC) {
      // Script types share one type code, so each gets a menu value of its own, numbered up from
      // NODE_DYNAMIC_MENU.
      r_items[n++] = {type->name, NODE_DYNAMIC_MENU + script++};
    }
    else {
      r_items[n++] = {type->name, type->type};
    }
  }
  return n;
}

// node_add_at clears the selection, so the selected nodes are first marked with NODE_TEST, then
// selected again for node_autoconnect and deselected afterwards. With one node selected and
// another added, both are selected while links are made, and the new one alone stays selected.
void node_add_menu_apply(SpaceNode *snode, Scene *scene, int code)
{
  bNodeTree *tree = snode->edittree;
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    node->flag = short((node->flag & NODE_SELECT) ? (node->flag | NODE_TEST)
                                                  : (node->flag & ~NODE_TEST));
  }
  node_add_at(snode, scene, code, snode->mx, snode->my);
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->flag & NODE_TEST) {
      node->flag |= NODE_SELECT;
    }
  }
  node_autoconnect(snode, true, false);
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->flag & NODE_TEST) {
      node->flag &= ~NODE_SELECT;
    }
  }
}

void node_add_menu_register(void)
{
  auto *mt = MEM_calloc_struct<MenuType>("spacetype node menu add");
  std::strncpy(mt->idname, "NODE_MT_add", sizeof(mt->idname) - 1);
  std::strncpy(mt->label, "Add", sizeof(mt->label) - 1);
  mt->draw = add_menu_draw;
  WM_menu_type_add(mt);
}

void NODE_OT_add_file(wmOperatorType *ot)
{
  node_op_define(ot, "Add File Node", "NODE_OT_add_file",
                 "Add a file node to the current node editor",
            OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = add_file_exec;
  ot->on_invoke = add_file_invoke;
  WM_op_props_define_filebrowser(ot, WM_FILTER_IMAGE | WM_FILTER_FOLDER, 9, false);
  RNA_def_string_prop(ot->props_struct, "name", "Image", 24, "Name",
                      "Datablock name to assign.");
}

void NODE_OT_read_renderlayers(wmOperatorType *ot)
{
  node_op_define(ot, "Read Render Layers", "NODE_OT_read_renderlayers", nullptr, 0);
  ot->on_exec = read_renderlayers_exec;
}

void NODE_OT_read_fullsamplelayers(wmOperatorType *ot)
{
  node_op_define(ot, "Read Full Sample Layers", "NODE_OT_read_fullsamplelayers", nullptr, 0);
  ot->on_exec = read_fullsamplelayers_exec;
}
