/* The node editor space type (16, "Node"): its record and three regions, the listeners that
 * decide when the shown tree is chosen again, the refresh that starts the compositing job or a
 * preview render, and the "selected_nodes" context member. */
#include "node_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "WM_hooks.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_view2d.h"
#include "WM_operator_api.h"
#include "WM_handler_api.h"
#include "WM_dragdrop_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "material_types.h"
#include "node_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <initializer_list>

// ED_node_hooks_install puts the entry points into the editor and window-manager tables;
// ED_spacetype_node, once called from there, fills a SpaceType with the callbacks below and
// registers it. From then on a note goes to the listeners, which only mark an area or region. The
// work follows in node_area_refresh, which must resolve the trees before it starts a job, since
// the jobs depend on the id and tree found there. Previews go through this table, whose slot is
// null until another module sets it.
ED_NodeRenderHooks ED_node_render_hooks = {};
HOOK_TABLE_BEGIN(ED_NodeRenderHooks, ED_node_render_hooks)
  HOOK_SLOT(preview_render_job_start)
HOOK_TABLE_END(ED_node_render_hooks)

namespace
{

constexpr int NODE_HEADER_HEIGHT = 26;
constexpr int NODE_PROPERTIES_WIDTH = 180;

// The block comes zeroed, so fields not set here start at zero. The caller has to put the region
// into a list, which then holds it.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

ARegion *area_region(ScrArea *area, int regiontype)
{
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == regiontype) {
      return region;
    }
  }
  return nullptr;
}

// Gives null for a missing area, an empty space list or a first space of another type, so callers
// need a single test.
SpaceNode *area_space(ScrArea *area)
{
  auto *snode = static_cast<SpaceNode *>(area ? area->spacedata.first : nullptr);
  return snode && snode->spacetype == SPACE_NODE ? snode : nullptr;
}

SpaceLink *node_space_create(const bContext *)
{
  auto *snode = MEM_calloc_struct<SpaceNode>("initnode");
  snode->spacetype = SPACE_NODE;
  QVI_list_push_back(&snode->regionbase,
                     region_new("header for node", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  ARegion *props = region_new("buttons for node", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  // Starts hidden, like the same region when node_properties_region_find_or_add creates it.
  props->flag = RGN_FLAG_HIDDEN;
  QVI_list_push_back(&snode->regionbase, props);

  ARegion *main = region_new("main area for node", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  v2d.tot = {-10.0f, 512.0f, -10.0f, 512.0f};
  v2d.cur = {0.0f, 512.0f, 0.0f, 512.0f};
  v2d.min[0] = v2d.min[1] = 1.0f;
  v2d.max[0] = v2d.max[1] = 32000.0f;
  v2d.minzoom = 0.09f;
  v2d.maxzoom = 2.31f;
  v2d.scroll = V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM;
  v2d.keeptot = 0;
  v2d.keepzoom = 3;
  QVI_list_push_back(&snode->regionbase, main);
  return reinterpret_cast<SpaceLink *>(snode);
}

void node_space_free(SpaceLink *) {}
void node_space_init(wmWindowManager *, ScrArea *) {}

SpaceLink *node_space_duplicate(SpaceLink *sl)
{
  auto *copy = static_cast<SpaceNode *>(MEM_duplicate_block(sl));
  if (copy) {
    // The new editor gets its own tree from node_space_resolve_trees at the next refresh or header
    // draw.
    copy->nodetree = nullptr;
  }
  return reinterpret_cast<SpaceLink *>(copy);
}

// Separates notes by cost: a refresh chooses the tree again and may start a job, a redraw only
// paints. Notes that match nothing here may still make node_region_listener redraw.
void node_area_listener(ScrArea *area, wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  bool refresh = false;
  switch (n.category) {
    case NOTIFY_WM:
      refresh = n.data == NDATA_FILE_READ;
      break;
    case NOTIFY_SCENE:
      refresh = n.data == NDATA_FRAME || n.data == NDATA_NODES;
      break;
    case NOTIFY_MATERIAL:
      refresh = n.data == NDATA_SHADING || n.data == NDATA_SHADING_DRAW;
      break;
    case NOTIFY_TEXTURE:
      refresh = n.data == NDATA_NODES;
      break;
    case NOTIFY_TEXT:
      refresh = n.data == NDATA_SHADING;
      break;
    case NOTIFY_SPACE:
      if (n.data == NDATA_SPACE_NODE) {
        refresh = true;
      }
      else if (n.data == NDATA_SPACE_NODE_VIEW) {
        // A change of view needs no new choice of tree and must not start the compositor again.
        ED_area_mark_redraw(area);
      }
      break;
    case NOTIFY_NODE:
      refresh = n.action == NOTIFY_ACTION_EDITED;
      break;
    default:
      break;
  }
  if (refresh) {
    ED_area_mark_refresh(area);
  }
}

// Without an installed hook this does nothing, and the editor runs without previews.
void preview_start(bContext *C, ScrArea *area, ID *id)
{
  if (ED_node_render_hooks.preview_render_job_start) {
    ED_node_render_hooks.preview_render_job_start(C, area, id, nullptr, nullptr, 100, 100, 2);
  }
}

// The trees are resolved first because the casts below rest on it: that call sets id to a material
// for shader trees and to a texture for texture trees.
void node_area_refresh(const bContext *C, ScrArea *area)
{
  SpaceNode *snode = area_space(area);
  if (!snode) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  node_space_resolve_trees(snode, scene);
  if (!snode->nodetree) {
    return;
  }
  auto *ctx = const_cast<bContext *>(C);
  if (snode->treetype == SNODE_TREE_COMPOSITING) {
    // scene is not null here: without one node_space_resolve_trees leaves nodetree null, and the
    // test above has already returned.
    if (scene->use_nodes) {
      node_compositor_job_start(ctx, area);
    }
  }
  else if (snode->treetype == SNODE_TREE_SHADER) {
    auto *ma = reinterpret_cast<Material *>(snode->id);
    if (ma->use_nodes) {
      preview_start(ctx, area, snode->id);
    }
  }
  else if (snode->treetype == SNODE_TREE_TEXTURE) {
    auto *tex = reinterpret_cast<Tex *>(snode->id);
    if (tex->use_nodes) {
      preview_start(ctx, area, snode->id);
    }
  }
}

// Shared by the three region types. Scene, material, texture and node notes redraw whatever their
// data, which is how a selection note shows although the area listener ignores it.
void node_region_listener(ARegion *region, wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCREEN:
      if (n.data == NDATA_GREASE_PENCIL) {
        ED_region_mark_redraw(region);
      }
      break;
    case NOTIFY_SPACE:
      if (n.data == NDATA_SPACE_NODE) {
        ED_region_mark_redraw(region);
      }
      break;
    case NOTIFY_ID:
      if (n.action == NOTIFY_ACTION_RENAMED) {
        ED_region_mark_redraw(region);
      }
      break;
    case NOTIFY_SCENE:
    case NOTIFY_MATERIAL:
    case NOTIFY_TEXTURE:
    case NOTIFY_NODE:
      ED_region_mark_redraw(region);
      break;
    default:
      break;
  }
}

void node_main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  // Without a default key configuration the region gets its view but neither keymaps nor drop
  // handlers.
  if (!wm->defaultconf) {
    return;
  }
  WM_event_add_keymap_handler(&region->handlers,
                              WM_keymap_ensure(wm->defaultconf, "Node Generic", SPACE_NODE, 0));
  // The editor's own keys are clipped to the view mask within the region's window rectangle. The
  // generic keys have no such limit and are attached to the properties region as well.
  WM_event_add_keymap_handler_clipped(
      &region->handlers, WM_keymap_ensure(wm->defaultconf, "Node Editor", SPACE_NODE, 0),
      &region->v2d.mask, &region->winrct);
  WM_event_add_drop_handler(&region->handlers,
                            WM_dropbox_list_ensure("Node Editor", SPACE_NODE, RGN_TYPE_WINDOW));
}

void node_main_region_draw(const bContext *C, ARegion *region)
{
  node_editor_draw(C, region);
}

void node_header_region_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void node_header_region_draw(const bContext *C, ARegion *region)
{
  // Chosen here as well as in the refresh, so that the header's buttons do not read pointers left
  // over from a former context.
  if (SpaceNode *snode = area_space(CTX_get_area(C))) {
    node_space_resolve_trees(snode, CTX_get_scene(C));
  }
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void node_properties_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Node Generic", SPACE_NODE, 0));
  }
}

void node_properties_region_draw(const bContext *C, ARegion *region)
{
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

// The new type is already in the list of st when it is returned; the caller adds init, draw and
// any preferred size afterwards.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype node region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  art->listener = node_region_listener;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

bool node_drop_poll(bContext *, wmDragData *drag, const wmEvent *)
{
  if (drag->type == WM_DRAG_ID) {
    ID *id = static_cast<ID *>(drag->poin);
    // An ID name begins with a two-letter type code, so only images pass. Refusing null here lets
    // node_drop_copy read the pointer without a test.
    return id && std::strncmp(id->name, "IM", 2) == 0;
  }
  if (drag->type == WM_DRAG_PATH) {
    // Icon 0 passes too, so a path that carries no icon is not refused.
    return drag->icon == 0 || drag->icon == ICON_FILE_IMAGE;
  }
  return false;
}

void node_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  if (drag->type == WM_DRAG_ID) {
    // Skips the type code: "IMwood" is stored as "wood".
    RNA_string_set(drop->ptr, "name", static_cast<ID *>(drag->poin)->name + 2);
  }
  else if (drag->path[0]) {
    RNA_string_set(drop->ptr, "path", drag->path);
  }
}

void node_dropboxes_define(void)
{
  // Name, space and region type must match those in node_main_region_init, or the drop boxes would
  // land in a list that the region does not use.
  ListBase *lb = WM_dropbox_list_ensure("Node Editor", SPACE_NODE, RGN_TYPE_WINDOW);
  // Operator types have to be registered before this runs; an unknown operator just leaves the
  // drop box out.
  if (WM_operatortype_lookup_silent("NODE_OT_add_file")) {
    WM_dropbox_register(lb, "NODE_OT_add_file", node_drop_poll, node_drop_copy);
  }
}

} // namespace

// A new region is placed right after the header, so an area without a header gives null, which
// callers must test.
ARegion *node_properties_region_find_or_add(ScrArea *area)
{
  if (ARegion *region = area_region(area, RGN_TYPE_UI)) {
    return region;
  }
  ARegion *header = area_region(area, RGN_TYPE_HEADER);
  if (!header) {
    return nullptr;
  }
  ARegion *region = region_new("buttons for node", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  region->flag = RGN_FLAG_HIDDEN;
  QVI_list_insert_after(&area->regionbase, header, region);
  return region;
}

// Sends the owner found by the last resolve as the note's reference, so snode->id has to be
// current. An unknown tree type sends nothing.
void node_space_notify_changed(bContext *C, SpaceNode *snode)
{
  switch (snode->treetype) {
    case SNODE_TREE_SHADER:
      WM_notifier_add(C, NOTIFY_MATERIAL | NDATA_NODES, snode->id);
      break;
    case SNODE_TREE_COMPOSITING:
      WM_notifier_add(C, NOTIFY_SCENE | NDATA_NODES, snode->id);
      break;
    case SNODE_TREE_TEXTURE:
      WM_notifier_add(C, NOTIFY_TEXTURE | NDATA_NODES, snode->id);
      break;
    default:
      break;
  }
}

// Static because result->dir still points here after node_space_context has returned; the null
// ends the list.
static const char *const NODE_CONTEXT_MEMBERS[] = {"selected_nodes", nullptr};

// Returns 1 for a request it has answered and 0 for a member name it does not know.
int node_space_context(const bContext *C, const char *member, ContextDataResult *result)
{
  if (CTX_member_is_listing_request(member)) {
    result->dir = NODE_CONTEXT_MEMBERS;
    return 1;
  }
  if (!strings_equal(member, "selected_nodes")) {
    return 0;
  }
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  // Without a node space or a tree the answer is still a collection, only an empty one, and not an
  // unknown member.
  if (snode && snode->spacetype == SPACE_NODE && snode->edittree) {
    StructRNA *type = RNA_struct_find("Node");
    for (bNode *node = node_visible_order_first(snode->edittree); node;
         node = node_visible_order_next(snode->edittree, node)) {
      if (node->flag & NODE_SELECT) {
        CTX_data_list_add(result, &snode->edittree->id, type, node);
      }
    }
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  return 1;
}

void ED_spacetype_node(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype node");
  st->spaceid = SPACE_NODE;
  QVI_str_copy_bounded(st->name, "Node", sizeof(st->name));
  st->create = node_space_create;
  st->free = node_space_free;
  st->init = node_space_init;
  st->listener = node_area_listener;
  st->refresh = node_area_refresh;
  st->duplicate = node_space_duplicate;
  st->operatortypes = node_operatortypes_register;
  st->keymap = node_keymaps_define;
  st->dropboxes = node_dropboxes_define;
  st->context = node_space_context;

  // art is reused for the three region types in turn, so each has to be completed before the next
  // call replaces the pointer.
  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW,
                                     ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES |
                                         ED_KEYMAP_GPENCIL);
  art->init = node_main_region_init;
  art->draw = node_main_region_draw;

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = NODE_HEADER_HEIGHT;
  art->init = node_header_region_init;
  art->draw = node_header_region_draw;
  node_add_menu_register();

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = NODE_PROPERTIES_WIDTH;
  art->init = node_properties_region_init;
  art->draw = node_properties_region_draw;
  node_properties_panels_register(art);

  // Registered last, when the callbacks and region types are all in place.
  QKE_spacetype_register(st);
}

// Only stores function pointers in tables of other modules and calls none of them, so it must run
// before those tables are put to use.
void ED_node_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_NODE], ED_spacetype_node);
  HOOK_SET(ED_editor_hooks, macros[ED_MACRO_NODE], ED_node_operator_macros_define);
  HOOK_SET(WM_module_hooks, node_drawing_setup, ED_node_button_funcs_init);
}
