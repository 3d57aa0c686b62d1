/*
 * Defines the 3D view as a space type: the data of a new view, its copying and freeing, drop
 * boxes, context members and the region callbacks. ED_view3d_hooks_install places
 * ED_spacetype_view3d in the editor hook table, and that function fills one SpaceType with
 * callbacks and region types before registering it. From then on control enters through those
 * callbacks. Notifiers go to a listener per region type, which asks a matching predicate and marks
 * the region for redraw. Ownership is split: the space callbacks handle View3D's blocks, the main
 * region callbacks handle RegionView3D.
 */
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_draw_object.h"
#include "view3d_intern.h"
#include "view3d_buttons.h"
#include "view3d_header.h"
#include "view3d_draw_particles.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "ED_space_api.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_particle_system.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "RNA_access.h"

#include "WM_cursors.h"
#include "WM_dragdrop_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "image_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <initializer_list>

// Slots are null until another editor fills them, so a caller tests the slot first, as
// view3d_operatortypes does.
ED_View3DHooks ED_view3d_hooks;
HOOK_TABLE_BEGIN(ED_View3DHooks, ED_view3d_hooks)
  HOOK_SLOT(transform_operatortypes)
  HOOK_SLOT(manipulator_draw)
  HOOK_SLOT(gpencil_draw)
  HOOK_SLOT(object_has_key_at_frame)
  HOOK_SLOT(sketch_draw)
  HOOK_SLOT(selection_centre)
  HOOK_SLOT(transform_keymap)
  HOOK_SLOT(paint_face_min_max)
  HOOK_SLOT(active_element_matrix)
HOOK_TABLE_END(ED_view3d_hooks)

static ARegion *region_new(const char *tag, short regiontype, int alignment, bool hidden)
{
  // The block is zeroed, so fields not set here, such as the list links and regiondata, start out
  // empty.
  ARegion *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = short(alignment);
  if (hidden) {
    region->flag |= RGN_FLAG_HIDDEN;
  }
  return region;
}

/* ---- Space data ---- */

static SpaceLink *view3d_new(const bContext *C)
{
  // Both the context and its scene may be missing. The view then shows layer 1 and has no camera;
  // otherwise layers and camera come from the scene.
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  View3D *v3d = MEM_calloc_struct<View3D>("initview3d");
  v3d->spacetype = SPACE_VIEW3D;
  v3d->blockscale = 0.7f;
  v3d->lay = v3d->layact = 1;
  if (scene) {
    v3d->lay = v3d->layact = scene->lay;
    v3d->camera = scene->camera;
  }
  v3d->grid = 1.0f;
  v3d->gridlines = 16;
  v3d->gridsubdiv = 10;
  v3d->gridflag = V3D_SHOW_FLOOR | V3D_SHOW_X | V3D_SHOW_Y;
  v3d->lens = 35.0f;
  v3d->near = 0.01f;
  v3d->far = 500.0f;
  v3d->drawtype = 2;
  v3d->scenelock = 1;
  v3d->twtype = 1;

  QVI_list_push_back(&v3d->regionbase,
                     region_new("header for view3d", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM, false));
  QVI_list_push_back(&v3d->regionbase,
                     region_new("toolshelf for view3d", RGN_TYPE_TOOLS, RGN_ALIGN_LEFT, true));
  // RGN_SPLIT_PREV ties this region to the one before it in the list, so it has to be added
  // directly after the toolshelf.
  QVI_list_push_back(&v3d->regionbase,
                     region_new("tool properties for view3d", RGN_TYPE_TOOL_PROPS,
                                RGN_ALIGN_BOTTOM | RGN_SPLIT_PREV, true));
  QVI_list_push_back(&v3d->regionbase,
                     region_new("buttons for view3d", RGN_TYPE_UI, RGN_ALIGN_RIGHT, true));
  ARegion *main = region_new("main area for view3d", RGN_TYPE_WINDOW, 0, false);
  QVI_list_push_back(&v3d->regionbase, main);

  // Only the main region carries region data. It is released by view3d_main_region_free, not by
  // view3d_free.
  RegionView3D *rv3d = MEM_calloc_struct<RegionView3D>("region view3d");
  // With the other three components zero from the allocation, this makes the identity quaternion;
  // left all zero it would not be a valid rotation.
  rv3d->viewquat[0] = 1.0f;
  rv3d->dist = 10.0f;
  rv3d->persp = RV3D_PERSP;
  rv3d->view = 7;
  main->regiondata = rv3d;
  return reinterpret_cast<SpaceLink *>(v3d);
}

// Releases what the view owns but neither the View3D block itself nor its regions, which are left
// to the caller.
static void view3d_free(SpaceLink *sl)
{
  View3D *v3d = reinterpret_cast<View3D *>(sl);
  for (BGpic *bgpic = static_cast<BGpic *>(v3d->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    if (bgpic->ima) {
      // Each background picture holds one user of its image. It must be given back while the links
      // still exist, before the list is freed below.
      QKE_id_user_decrement(&bgpic->ima->id);
    }
  }
  QVI_list_free_links(&v3d->bgpicbase);
  if (v3d->localvd) {
    MEM_free_block(v3d->localvd);
    v3d->localvd = nullptr;
  }
  if (v3d->properties_storage) {
    MEM_free_block(v3d->properties_storage);
    v3d->properties_storage = nullptr;
  }
}

static void view3d_init(wmWindowManager * /*wm*/, ScrArea * /*area*/) {}

static SpaceLink *view3d_duplicate(SpaceLink *sl)
{
  View3D *source = reinterpret_cast<View3D *>(sl);
  // This is a flat copy, so each pointer in it still refers to the source's data. The lines below
  // replace or clear the ones that must not be shared.
  View3D *copy = static_cast<View3D *>(MEM_duplicate_block(source));
  if (source->localvd) {
    /* The source leaves local view; the copy keeps the stored record. */
    source->localvd = nullptr;
    source->properties_storage = nullptr;
    // Read through the copy because the source's own pointer has just been cleared. The mask keeps
    // the low 24 layer bits: 0x01000003 becomes 0x00000003.
    source->lay = copy->localvd->lay & 0x00FFFFFF;
  }
  // Gives the copy its own links. With shared ones, freeing either view would leave the other with
  // a dangling list.
  QVI_list_duplicate(&copy->bgpicbase, &source->bgpicbase);
  for (BGpic *bgpic = static_cast<BGpic *>(copy->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    if (bgpic->ima) {
      // The copied links refer to the same images, so each needs one more user to balance the
      // decrement in view3d_free.
      QKE_id_user_increment(&bgpic->ima->id);
    }
  }
  // view3d_free releases this block, so a pointer shared with the source would be freed twice.
  copy->properties_storage = nullptr;
  copy->afterdraw.first = copy->afterdraw.last = nullptr;
  return reinterpret_cast<SpaceLink *>(copy);
}

static void view3d_operatortypes(void)
{
  view3d_operatortypes_register();
  // The view's own operators are registered in any case; those for transform only when their
  // editor has filled the slot.
  if (ED_view3d_hooks.transform_operatortypes) {
    ED_view3d_hooks.transform_operatortypes();
  }
}

static void view3d_keymap(wmKeyConfig *keyconf)
{
  // Both keymaps exist before view3d_keymap_define runs. The region init functions ask for them
  // with the same name and space type, and other arguments there would name a different map.
  WM_keymap_ensure(keyconf, "3D View Generic", SPACE_VIEW3D, 0);
  WM_keymap_ensure(keyconf, "3D View", SPACE_VIEW3D, 0);
  view3d_keymap_define(keyconf);
}

/* ---- Drop boxes ---- */

static bool drag_id_has_code(const wmDragData *drag, const char *code)
{
  // poin is read as an ID only for ID drags, so a dragged file path or an empty drag is refused
  // before the cast.
  if (drag->type != WM_DRAG_ID || !drag->poin) {
    return false;
  }
  const ID *id = static_cast<const ID *>(drag->poin);
  // An ID name starts with a two-letter type code. "OBCube" matches "OB" but not "MA".
  return id->name[0] == code[0] && id->name[1] == code[1];
}

static bool view3d_ob_drop_poll(bContext * /*C*/, wmDragData *drag, const wmEvent * /*event*/)
{
  return drag_id_has_code(drag, "OB");
}

static bool view3d_mat_drop_poll(bContext * /*C*/, wmDragData *drag, const wmEvent * /*event*/)
{
  return drag_id_has_code(drag, "MA");
}

bool view3d_image_drop_poll(bContext *C, wmDragData *drag, const wmEvent *event)
{
  // The drop needs an object under the mouse, whatever is dragged; a file over empty space is
  // refused here.
  if (!ED_view3d_object_under_mouse(C, event)) {
    return false;
  }
  if (drag->type == WM_DRAG_PATH) {
    // For a path the icon is the only clue to the file type. An icon of 0 is accepted too, so a
    // drag that carries no icon is not turned away.
    return drag->icon == 0 || drag->icon == ED_VIEW3D_ICON_FILE_IMAGE;
  }
  return drag_id_has_code(drag, "IM");
}

static void view3d_ob_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  const ID *id = static_cast<const ID *>(drag->poin);
  // The operator's properties may hold those of OBJECT_OT_add_named as a nested group. If the
  // group is there the name goes into it, otherwise straight into the drop box's own properties.
  PointerRNA nested = RNA_pointer_get(drop->ptr, "OBJECT_OT_add_named");
  // Skips the two-letter type code, so "OBCube" is passed on as "Cube". The poll has already made
  // sure that poin is an object ID.
  RNA_string_set(nested.data ? &nested : drop->ptr, "name", id->name + 2);
}

static void view3d_id_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  const ID *id = static_cast<const ID *>(drag->poin);
  RNA_string_set(drop->ptr, "name", id->name + 2);
}

static void view3d_image_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  // Matches the two kinds the poll accepts: a path is passed on under "path", an image ID by its
  // name under "name".
  if (drag->type == WM_DRAG_PATH) {
    RNA_string_set(drop->ptr, "path", drag->path);
  }
  else {
    view3d_id_drop_copy(drag, drop);
  }
}

static void view3d_dropboxes(void)
{
  // view3d_main_region_init asks for the list with the same three arguments; change them in both
  // places or the region's drop handler will use another list.
  ListBase *lb = WM_dropbox_list_ensure("View3D", SPACE_VIEW3D, RGN_TYPE_WINDOW);
  static const struct {
    const char *idname;
    wmDropPollFunc poll;
    wmDropCopyFunc copy;
  } boxes[] = {
      {"OBJECT_OT_add_named_cursor", view3d_ob_drop_poll, view3d_ob_drop_copy},
      {"OBJECT_OT_drop_named_material", view3d_mat_drop_poll, view3d_id_drop_copy},
      {"MESH_OT_drop_named_image", view3d_image_drop_poll, view3d_image_drop_copy},
  };
  for (const auto &box : boxes) {
    /* The operators come with the object and mesh editors; without them there is no drop. */
    if (WM_operatortype_lookup_silent(box.idname)) {
      WM_dropbox_register(lb, box.idname, box.poll, box.copy);
    }
  }
}

/* ---- Context ---- */

static const char *const VIEW3D_CONTEXT_MEMBERS[] = {
    "selected_objects", "selected_bases", "selected_editable_objects", "selected_editable_bases",
    "visible_objects",  "visible_bases",  "selectable_objects",        "selectable_bases",
    "active_base",      "active_object",  nullptr};

// A base passes when it has an object, shares at least one layer bit with lay and its object has
// none of restrict_bits set. With lay 5, a base on layer bits 4 passes and one on bits 2 does not.
static bool base_qualifies(const Base *base, int lay, short restrict_bits)
{
  return base->object && (base->lay & lay) && !(base->object->restrictflag & restrict_bits);
}

// Returns -1 for a listing request, 1 for a member known here and 0 for an unknown name. A known
// member gives 1 even when there is nothing to put in the result.
int view3d_context(const bContext *C, const char *member, ContextDataResult *result)
{
  if (CTX_member_is_listing_request(member)) {
    result->dir = VIEW3D_CONTEXT_MEMBERS;
    return -1;
  }
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  auto is = [member](const char *name) { return std::strcmp(member, name) == 0; };

  // Each row pairs a name with its filters, so one loop serves all eight collections.
  // "selected_editable_bases" gives out bases that are both selected and editable.
  static const struct {
    const char *name;
    bool bases, selected, editable, selectable;
  } collections[] = {
      {"selected_objects", false, true, false, false},
      {"selected_bases", true, true, false, false},
      {"selected_editable_objects", false, true, true, false},
      {"selected_editable_bases", true, true, true, false},
      {"visible_objects", false, false, false, false},
      {"visible_bases", true, false, false, false},
      {"selectable_objects", false, false, false, true},
      {"selectable_bases", true, false, false, true},
  };
  for (const auto &m : collections) {
    if (!is(m.name)) {
      continue;
    }
    // Without a scene the collection stays empty, yet it is still typed and reported as found
    // below.
    if (scene) {
      // The view's own layers take precedence; the scene's are used when the context has no 3D
      // view.
      const int lay = v3d ? v3d->lay : scene->lay;
      // Either bit is enough to exclude an object, so the selectable collections leave out hidden
      // objects as well as unselectable ones.
      const short restrict_bits = m.selectable ? (OB_RESTRICT_VIEW | OB_RESTRICT_SELECT)
                                               : OB_RESTRICT_VIEW;
      StructRNA *base_type = RNA_struct_find("ObjectBase");
      for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
        if (!base_qualifies(base, lay, restrict_bits)) {
          continue;
        }
        if (m.selected && !(base->flag & BA_SELECT)) {
          continue;
        }
        Object *ob = base->object;
        // Objects linked from a library cannot be edited, except those that have a proxy.
        if (m.editable && ob->id.lib && !ob->proxy) {
          continue;
        }
        if (m.bases) {
          CTX_data_list_add(result, &scene->id, base_type, base);
        }
        else {
          CTX_data_id_list_add(result, &ob->id);
        }
      }
    }
    CTX_result_set_type(result, CTX_RESULT_COLLECTION);
    return 1;
  }
  if (is("active_base") || is("active_object")) {
    Base *base = scene ? scene->basact : nullptr;
    const int lay = v3d ? v3d->lay : (scene ? scene->lay : 0);
    // An active base that is hidden or on a layer not shown is withheld: the member counts as
    // known, but no pointer is set.
    if (base && base_qualifies(base, lay, OB_RESTRICT_VIEW)) {
      if (is("active_base")) {
        CTX_result_set_pointer(result, &scene->id, RNA_struct_find("ObjectBase"), base);
      }
      else {
        CTX_result_set_id_pointer(result, &base->object->id);
      }
    }
    return 1;
  }
  return 0;
}

/* ---- Region types ---- */

static void keymap_handler_ensure(ListBase *handlers, wmKeyMap *keymap)
{
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    if (h->bound_keymap == keymap) {
      return;
    }
  }
  WM_event_add_keymap_handler(handlers, keymap);
}

static void view3d_main_region_init(wmWindowManager *wm, ARegion *region)
{
  // "Pose" appears twice, but keymap_handler_ensure lets only the first one add a handler.
  static const char *const mode_keymaps[] = {
      "Pose",  "Object Mode", "Image Paint", "Vertex Paint",   "Weight Paint",     "Face Mask",
      "Sculpt", "Mesh",       "Curve",       "Armature",       "Pose",             "Metaball",
      "Lattice", "Armature Sketch", "Particle", "Font",        "Object Non-modal", "Frames"};
  wmKeyConfig *keyconf = wm->defaultconf;
  // Without a default configuration the region gets neither keymap handlers nor the drop handler.
  if (!keyconf) {
    return;
  }
  for (const char *name : mode_keymaps) {
    keymap_handler_ensure(&region->handlers, WM_keymap_ensure(keyconf, name, 0, 0));
  }
  keymap_handler_ensure(&region->handlers,
                        WM_keymap_ensure(keyconf, "3D View Generic", SPACE_VIEW3D, 0));
  keymap_handler_ensure(&region->handlers, WM_keymap_ensure(keyconf, "3D View", SPACE_VIEW3D, 0));
  ListBase *drop_boxes = WM_dropbox_list_ensure("View3D", SPACE_VIEW3D, RGN_TYPE_WINDOW);
  wmHandlerEntry *drop = WM_event_add_drop_handler(&region->handlers, drop_boxes);
  if (drop) {
    // Moves the drop handler ahead of the keymap handlers, so that a drop reaches it before a
    // keymap can take the event.
    QVI_list_unlink(&region->handlers, drop);
    QVI_list_push_front(&region->handlers, drop);
  }
}

static void region_view_free(RegionView3D *rv3d)
{
  // This takes the whole RegionView3D, so it must run while the block still exists.
  view3d_smooth_view_free(rv3d);
  if (rv3d->localvd) {
    // Freed as a single block: pointers inside the stored view are not followed, so it must not be
    // the sole owner of anything.
    MEM_free_block(rv3d->localvd);
  }
  if (rv3d->clipbb) {
    MEM_free_block(rv3d->clipbb);
  }
  if (rv3d->depths) {
    // The depth values are a separate block, reachable only through depths, so they go first. They
    // may be absent even when depths exists.
    if (rv3d->depths->values) {
      MEM_free_block(rv3d->depths->values);
    }
    MEM_free_block(rv3d->depths);
  }
  MEM_free_block(rv3d);
}

static void view3d_main_region_free(ARegion *region)
{
  if (region->regiondata) {
    region_view_free(static_cast<RegionView3D *>(region->regiondata));
    // Cleared so that a second call finds nothing to free.
    region->regiondata = nullptr;
  }
}

static void *view3d_main_region_duplicate(void *regiondata)
{
  if (!regiondata) {
    return nullptr;
  }
  RegionView3D *source = static_cast<RegionView3D *>(regiondata);
  // A flat copy. Blocks that region_view_free releases must be duplicated or cleared below, or
  // both regions would free the same memory.
  RegionView3D *copy = static_cast<RegionView3D *>(MEM_duplicate_block(source));
  if (source->localvd) {
    copy->localvd = static_cast<RegionView3D *>(MEM_duplicate_block(source->localvd));
  }
  if (source->clipbb) {
    copy->clipbb = static_cast<BoundBox *>(MEM_duplicate_block(source->clipbb));
  }
  // The depths are not copied, so the new region starts without any; the source keeps its own. The
  // pointers cleared after it likewise stay with the source alone.
  copy->depths = nullptr;
  copy->retopo_view_data = nullptr;
  copy->ri = nullptr;
  copy->sms = nullptr;
  copy->smooth_timer = nullptr;
  return copy;
}

static void view3d_main_region_cursor(wmWindow *win, ScrArea * /*area*/, ARegion * /*region*/)
{
  Scene *scene = win && win->screen ? win->screen->scene : nullptr;
  // The choice depends on the scene having an object in edit mode, not on what lies under the
  // mouse.
  WM_window_cursor_set(win, scene && scene->obedit ? WM_CURSOR_EDIT : WM_CURSOR_NORMAL);
}

/* The masked parts of a notifier, compared with the codes of notifier_codes.h. */
struct NoticeParts {
  unsigned category, data, subtype, action;
};

static NoticeParts notice_parts(const wmNoticeEntry *note)
{
  return {note->category_part, note->data_part, note->subtype_part, note->action_part};
}

static bool data_in(unsigned data, std::initializer_list<unsigned> list)
{
  for (unsigned d : list) {
    if (d == data) {
      return true;
    }
  }
  return false;
}

// Decides whether a notifier calls for a redraw but does not mark the region itself. Unlike the
// other predicates it takes the region, because one case also sets a flag in the region data.
bool view3d_main_region_listens(ARegion *region, const wmNoticeEntry *note)
{
  const NoticeParts n = notice_parts(note);
  switch (n.category) {
    case NOTIFY_SCREEN:
      return n.data == NDATA_ANIM_PLAY || n.data == NDATA_GREASE_PENCIL;
    case NOTIFY_SCENE:
      // Two independent ways to match: one of the listed data codes, or an edit action whatever
      // its data. NOTIFY_OBJECT below has no such action test, so new object data must be added to
      // its list.
      return data_in(n.data, {NDATA_FRAME, NDATA_RENDER_OPTIONS, NDATA_ACTIVE_OBJECT,
                              NDATA_OBJECT_SELECT, NDATA_MODE, NDATA_SCENE_LAYER,
                              NDATA_TRANSFORM_DONE}) ||
             n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_OBJECT:
      return data_in(n.data, {NDATA_TRANSFORM, NDATA_POSE, NDATA_BONE_ACTIVE, NDATA_BONE_SELECT,
                              NDATA_DRAW, NDATA_MODIFIER, NDATA_OBJECT_KEYS, NDATA_CONSTRAINT,
                              NDATA_PARTICLE, NDATA_PARTICLE_EDIT});
    case NOTIFY_MATERIAL:
      return n.data == NDATA_SHADING_DRAW;
    case NOTIFY_LAMP:
      return n.data == NDATA_LIGHTING_DRAW;
    case NOTIFY_GROUP:
    case NOTIFY_IMAGE:
      return true;
    case NOTIFY_BRUSH:
      return n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_WORLD:
      return n.data == NDATA_WORLD_DRAW;
    case NOTIFY_ANIMATION:
      return data_in(n.data, {NDATA_KEYFRAME_EDIT, NDATA_KEYFRAME_PROPERTIES,
                              NDATA_CHANNEL_SELECT, NDATA_NLA, NDATA_NLA_ACTION_CHANGE});
    case NOTIFY_SPACE:
      if (n.data != NDATA_SPACE_VIEW3D) {
        return false;
      }
      // Only this subtype raises the light update flag; other 3D view notices just redraw. Region
      // data can be null, hence the test before the cast.
      if (n.subtype == NSUB_VIEW3D_REGION_DATA && region->regiondata) {
        static_cast<RegionView3D *>(region->regiondata)->rflag |= RV3D_FLAG_GPULIGHT_UPDATE;
      }
      return true;
    case NOTIFY_GEOMETRY:
      return n.data == NDATA_GEOMETRY_SELECT || n.data == NDATA_GEOMETRY_DATA ||
             n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return false;
  }
}

// Serves both the properties region and the toolshelf. Its lists are shorter than the main
// region's: a finished transform or a modifier change, for example, redraws the main region but
// not these.
bool view3d_side_region_listens(const wmNoticeEntry *note)
{
  const NoticeParts n = notice_parts(note);
  switch (n.category) {
    case NOTIFY_SCREEN:
      return n.data == NDATA_GREASE_PENCIL;
    case NOTIFY_SCENE:
      return data_in(n.data, {NDATA_FRAME, NDATA_ACTIVE_OBJECT, NDATA_OBJECT_SELECT, NDATA_MODE,
                              NDATA_SCENE_LAYER}) ||
             n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_OBJECT:
      return data_in(n.data, {NDATA_TRANSFORM, NDATA_POSE, NDATA_BONE_ACTIVE, NDATA_BONE_SELECT,
                              NDATA_DRAW, NDATA_OBJECT_KEYS});
    case NOTIFY_TEXTURE:
      return true;
    case NOTIFY_BRUSH:
      return n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_ANIMATION:
      return data_in(n.data, {NDATA_KEYFRAME_EDIT, NDATA_KEYFRAME_PROPERTIES, NDATA_NLA,
                              NDATA_NLA_ACTION_CHANGE});
    case NOTIFY_SPACE:
      return n.data == NDATA_SPACE_VIEW3D;
    case NOTIFY_GEOMETRY:
      return n.data == NDATA_GEOMETRY_SELECT || n.data == NDATA_GEOMETRY_DATA;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return false;
  }
}

bool view3d_tool_props_region_listens(const wmNoticeEntry *note)
{
  const NoticeParts n = notice_parts(note);
  // Three category and data pairs, each of which must match as a whole: a mode change counts from
  // the scene category, not from another one.
  return (n.category == NOTIFY_WM && n.data == NDATA_OPERATOR_HISTORY) ||
         (n.category == NOTIFY_SCENE && n.data == NDATA_MODE) ||
         (n.category == NOTIFY_SPACE && n.data == NDATA_SPACE_VIEW3D);
}

bool view3d_header_region_listens(const wmNoticeEntry *note)
{
  const NoticeParts n = notice_parts(note);
  // Of the four predicates this is the one that reacts to tool settings. It has no test for the
  // edit action, so a scene edit with other data leaves the header as it is.
  return (n.category == NOTIFY_SCENE &&
          data_in(n.data, {NDATA_FRAME, NDATA_ACTIVE_OBJECT, NDATA_OBJECT_SELECT, NDATA_MODE,
                           NDATA_TOOL_SETTINGS, NDATA_SCENE_LAYER})) ||
         (n.category == NOTIFY_SPACE && n.data == NDATA_SPACE_VIEW3D);
}

// The listeners only join a predicate to the redraw mark, so what a region reacts to is changed in
// the predicate.
static void view3d_main_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (view3d_main_region_listens(region, note)) {
    ED_region_mark_redraw(region);
  }
}

static void view3d_side_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (view3d_side_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

static void view3d_tool_props_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (view3d_tool_props_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

static void view3d_header_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (view3d_header_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

// Shared by the properties, toolshelf and tool properties regions. The panels are set up even
// without a default configuration; only the generic keymap is then left out.
static void view3d_panel_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(&region->handlers,
                                WM_keymap_ensure(wm->defaultconf, "3D View Generic", SPACE_VIEW3D,
                                                 0));
  }
}

static void view3d_header_region_init(wmWindowManager *wm, ARegion *region)
{
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(&region->handlers,
                                WM_keymap_ensure(wm->defaultconf, "3D View Generic", SPACE_VIEW3D,
                                                 0));
  }
  ED_region_header_setup(region);
}

static void view3d_properties_region_draw(const bContext *C, ARegion *region)
{
  // The cast is needed because draw callbacks receive a const context while the panel builder
  // takes a mutable one.
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

static void view3d_tools_region_draw(const bContext *C, ARegion *region)
{
  // Passes the name of the current mode where the properties region passes null. The toolshelf and
  // the tool properties region both draw through here, so both follow the mode.
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, CTX_get_mode_name(C), -1);
}

static void view3d_header_region_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

static ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  ARegionType *art = MEM_calloc_struct<ARegionType>("spacetype view3d region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  // Adds at the front, so the list ends up in reverse order of the calls: the header type first,
  // the main region type last.
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

void ED_spacetype_view3d(void)
{
  SpaceType *st = MEM_calloc_struct<SpaceType>("spacetype view3d");
  st->spaceid = SPACE_VIEW3D;
  // The last byte is never written and is zero from the allocation, so the name stays terminated
  // even if it were cut short.
  std::strncpy(st->name, "View3D", sizeof(st->name) - 1);
  st->create = view3d_new;
  st->free = view3d_free;
  st->init = view3d_init;
  st->duplicate = view3d_duplicate;
  st->operatortypes = view3d_operatortypes;
  st->keymap = view3d_keymap;
  st->dropboxes = view3d_dropboxes;
  st->context = view3d_context;

  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW, ED_KEYMAP_GPENCIL);
  art->init = view3d_main_region_init;
  art->draw = view3d_main_region_draw;
  art->listener = view3d_main_region_listener;
  art->free = view3d_main_region_free;
  art->duplicate = view3d_main_region_duplicate;
  art->cursor = view3d_main_region_cursor;

  // art is reused for each region type. The earlier one stays reachable through st's list, but its
  // fields must be complete before this line.
  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = 180;
  art->init = view3d_panel_region_init;
  art->draw = view3d_properties_region_draw;
  art->listener = view3d_side_region_listener;
  view3d_properties_panels_register(art);

  art = region_type_new(st, RGN_TYPE_TOOLS, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = 160;
  art->prefsizey = 50;
  art->init = view3d_panel_region_init;
  art->draw = view3d_tools_region_draw;
  art->listener = view3d_side_region_listener;
  view3d_toolshelf_panels_register(art);

  // Shares its draw callback with the toolshelf. Its own listener and the panels registered on the
  // type set the two apart.
  art = region_type_new(st, RGN_TYPE_TOOL_PROPS, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = 0;
  art->prefsizey = 120;
  art->init = view3d_panel_region_init;
  art->draw = view3d_tools_region_draw;
  art->listener = view3d_tool_props_region_listener;
  view3d_tool_props_panels_register(art);

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = 26;
  art->init = view3d_header_region_init;
  art->draw = view3d_header_region_draw;
  art->listener = view3d_header_region_listener;
  view3d_header_types_register(art);

  // Registration comes last, when the callbacks and all five region types are in place.
  QKE_spacetype_register(st);
}

/* ---- Region lookup for the side-region toggles ---- */

static ARegion *area_region(ScrArea *area, int regiontype)
{
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == regiontype) {
      return region;
    }
  }
  return nullptr;
}

ARegion *view3d_properties_region_ensure(ScrArea *area)
{
  if (ARegion *region = area_region(area, RGN_TYPE_UI)) {
    return region;
  }
  // The header is the anchor for the insertion. Without one nothing is created and the caller must
  // handle null.
  ARegion *header = area_region(area, RGN_TYPE_HEADER);
  if (!header) {
    return nullptr;
  }
  // The new region starts hidden, so asking for it does not yet show it; an existing region is
  // returned with its state unchanged.
  ARegion *region = region_new("buttons for view3d", RGN_TYPE_UI, RGN_ALIGN_RIGHT, true);
  QVI_list_insert_after(&area->regionbase, header, region);
  return region;
}

ARegion *view3d_tools_region_ensure(ScrArea *area)
{
  ARegion *tools = area_region(area, RGN_TYPE_TOOLS);
  if (!tools) {
    ARegion *header = area_region(area, RGN_TYPE_HEADER);
    // The header matters only when the toolshelf is missing. An area that has a toolshelf but no
    // header still gets its tool properties below.
    if (!header) {
      return nullptr;
    }
    tools = region_new("tools for view3d", RGN_TYPE_TOOLS, RGN_ALIGN_LEFT, true);
    QVI_list_insert_after(&area->regionbase, header, tools);
  }
  if (!area_region(area, RGN_TYPE_TOOL_PROPS)) {
    ARegion *props = region_new("tool props for view3d", RGN_TYPE_TOOL_PROPS,
                                RGN_ALIGN_BOTTOM | RGN_SPLIT_PREV, false);
    // Placed directly after the toolshelf because RGN_SPLIT_PREV refers to the region before it.
    // This one starts visible, while the toolshelf created above starts hidden.
    QVI_list_insert_after(&area->regionbase, tools, props);
  }
  return tools;
}

void ED_view3d_hooks_install(void)
{
  HOOK_SET(QKE_particle_draw_hooks, draw_data_release, view3d_particle_draw_data_release);
  HOOK_SET(QKE_particle_draw_hooks, draw_data_outdate, view3d_particle_draw_data_outdate);
  view3d_object_draw_install();
  view3d_particle_edit_services_install();
  // Only the function is stored here; the space type is built when the slot is called, so this
  // must run before the editors register their space types.
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_VIEW3D], ED_spacetype_view3d);
}
