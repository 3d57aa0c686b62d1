/* The 3D view's header: the mode menu, shading, pivot, manipulator and orientation buttons, the
 * mesh select modes, the layer buttons with the scene lock, their handler, and the layers
 * operator of the number keys. */

#include "view3d_header.h"
#include "HOOK_registry.h"

#include "ED_editmesh_index.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QKE_modifier.h"
#include "QKE_paint.h"
#include "QKE_screen.h"

#include "RNA_access.h"
#include "RNA_define.h"

#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_templates.h"

#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>

// A header draw copies the active object's mode into the view and binds most buttons straight to
// fields such as modeselect, twtype and the edit mesh's selectmode. The value has therefore
// already changed when view3d_header_buttons_handle gets the event, and the handler corrects it or
// acts on it. The layers operator takes its own path: it edits the view's layer bits, copies them
// to the scene when the view is locked to it, and then updates the dependency graph. Orientation
// entries come through two hook slots, which may each be empty.
View3DHeaderHooks view3d_header_hooks;
HOOK_TABLE_BEGIN(View3DHeaderHooks, view3d_header_hooks)
  HOOK_SLOT(transform_orientation_menu_string)
  HOOK_SLOT(transform_orientation_count)
HOOK_TABLE_END(view3d_header_hooks)
char view3d_mode_menu_buffer[512];

// Twenty low bits, one for each layer number the layers operator accepts from 1 to 20.
static constexpr int ALL_LAYERS = 0xFFFFF;
static constexpr int ICON_OBJECT_DATAMODE = 130;
static constexpr int ICON_MAN_TRANS = 572;
static constexpr int ICON_VERTEXSEL = 546;

// Relies on two's complement: 12 & -12 is 4. Zero gives zero.
static int lowest_bit(int bits)
{
  return bits & -bits;
}

/* ---- Mode menu ---- */

static int mode_icon(int mode)
{
  // For modes 1 to 64 these icons repeat the numbers in view3d_mode_menu_string, so both places
  // must change together. Object mode differs: 130 here, 159 in the menu.
  switch (mode) {
    case 1:
      return 131;
    case 2:
      return 136;
    case 4:
      return 133;
    case 8:
      return 135;
    case 16:
      return 134;
    case 32:
      return 138;
    case 64:
      return 137;
    default:
      return ICON_OBJECT_DATAMODE;
  }
}

static Object *scene_active_object(Scene *scene)
{
  return (scene && scene->basact) ? scene->basact->object : nullptr;
}

// The result points into the shared buffer: the caller must not free it, and the next call
// overwrites it.
const char *view3d_mode_menu_string(Scene *scene)
{
  char *buf = view3d_mode_menu_buffer;
  const size_t size = sizeof(view3d_mode_menu_buffer);
  size_t len = 0;
  auto add = [&](const char *name, int value, int icon) {
    // snprintf returns the length it wanted to write, so len can pass size after a cut. This test
    // then stops further entries and keeps size - len from wrapping round.
    if (len < size) {
      // Sculpt mode, for example, appends "|Sculpt Mode %x2 %i136": label, value for modeselect,
      // icon.
      const int n = std::snprintf(buf + len, size - len, "|%s %%x%d %%i%d", name, value, icon);
      len += n > 0 ? size_t(n) : 0;
    }
  };
  len = size_t(std::snprintf(buf, size, "Mode: %%t"));
  add("Object Mode", 0, 159);
  Object *ob = scene_active_object(scene);
  if (!ob) {
    return buf;
  }
  // 65 is 64 | 1, so for a posed armature the edit entry carries the pose bit along.
  if (ob->type == OB_ARMATURE && (ob->mode & 64)) {
    add("Edit Mode", 65, 131);
  }
  else if (ob->type == OB_ARMATURE || ob->type == OB_MESH || ob->type == OB_CURVE ||
           ob->type == OB_SURFACE || ob->type == OB_TEXT || ob->type == OB_META ||
           ob->type == OB_LATTICE) {
    add("Edit Mode", 1, 131);
  }
  if (ob->type == OB_MESH) {
    add("Sculpt Mode", 2, 136);
    add("Vertex Paint", 4, 133);
    add("Texture Paint", 16, 134);
    add("Weight Paint", 8, 135);
  }
  if (ob->type == OB_ARMATURE) {
    add("Pose Mode", 64, 137);
  }
  // Depends on what the object carries, not on its type: a particle system, a cloth modifier or a
  // soft body modifier is enough.
  if (ob->particlesystem.first || QKE_modifier_find_of_type(ob, MODIFIER_TYPE_CLOTH) ||
      QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SOFTBODY)) {
    add("Particle Mode", 32, 138);
  }
  return buf;
}

/* ---- Drawing ---- */

static void view3d_mode_flags_refresh(View3D *v3d, Object *ob)
{
  // All six bits are cleared first, so a mode that was left does not linger in the flags, and no
  // object means no mode bits.
  v3d->flag &= short(~(V3D_MODE_EDIT | V3D_MODE_VERTEX_PAINT | V3D_MODE_FACE_MASK |
                       V3D_MODE_POSE | V3D_MODE_TEXTURE_PAINT | V3D_MODE_WEIGHT_PAINT));
  if (!ob) {
    return;
  }
  int bits = 0;
  if (ob->mode & 1) {
    bits |= V3D_MODE_EDIT;
  }
  if (ob->mode & 4) {
    bits |= V3D_MODE_VERTEX_PAINT;
  }
  if (ob->mode & 8) {
    bits |= V3D_MODE_WEIGHT_PAINT;
  }
  if (ob->mode & 16) {
    bits |= V3D_MODE_TEXTURE_PAINT;
  }
  if (ob->mode & 64) {
    bits |= V3D_MODE_POSE;
  }
  // The face mask has no bit in ob->mode and is asked for separately.
  if (QKE_paint_face_mask_enabled(ob)) {
    bits |= V3D_MODE_FACE_MASK;
  }
  v3d->flag |= short(bits);
}

/* A pointer of a data-access type, empty when the type is not defined. */
static PointerRNA pointer_of(ID *owner, const char *type, void *data)
{
  // An unknown type leaves the pointer zeroed. Its null data is what item_icon and the layer
  // buttons test before they draw, so a missing type drops the button.
  PointerRNA ptr = {};
  if (StructRNA *srna = RNA_struct_find(type)) {
    RNA_pointer_make(owner, srna, data, &ptr);
  }
  return ptr;
}

static void item_icon(uiLayout *layout, PointerRNA *ptr, const char *propname)
{
  if (ptr->data) {
    uiItemR(layout, ptr, propname, PROP_ITEM_ICON_ONLY, "", 0);
  }
}

void view3d_header_buttons_draw(uiLayout *layout, bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  ScrArea *area = CTX_get_area(C);
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!layout || !scene || !v3d) {
    return;
  }
  Object *ob = scene_active_object(scene);
  Object *obedit = scene->obedit;
  PointerRNA v3d_ptr = pointer_of(screen ? &screen->id : nullptr, "SpaceView3D", v3d);
  PointerRNA scene_ptr = pointer_of(&scene->id, "Scene", scene);

  uiBlock *block = uiLayoutBlock(layout);
  uiBlockHandleFuncSet(block, view3d_header_buttons_handle, nullptr);
  uiBlockEmbossSet(block, EMBOSS_NORMAL);

  // Must precede the menu button, which edits this same field. Each draw starts again from the
  // object's real mode, so a choice that was not carried out does not stay on show.
  v3d->modeselect = short(ob ? ob->mode : 0);
  view3d_mode_flags_refresh(v3d, ob);

  uiBlockAlignStart(block);
  uiButDefineIconTextShort(block, BTYPE_MENU, V3D_HEADER_EVENT_MODE, mode_icon(v3d->modeselect),
                           view3d_mode_menu_string(scene), 0, 0, 126, 20, &v3d->modeselect, 0, 0,
                           0, 0, "Mode");
  uiBlockAlignStop(block);

  item_icon(layout, &v3d_ptr, "viewport_shading");

  // In vertex, weight or texture paint the mask button replaces the pivot, manipulator and
  // orientation buttons. An edit object always takes the other branch.
  if (!obedit && ob && (ob->mode & (4 | 8 | 16))) {
    PointerRNA mesh_ptr = pointer_of(static_cast<ID *>(ob->data), "Mesh", ob->data);
    if (ob->type == OB_MESH && ob->data) {
      item_icon(layout, &mesh_ptr, "use_paint_mask");
    }
  }
  else {
    uiLayout *row = uiLayoutRow(layout, 1);
    item_icon(row, &v3d_ptr, "pivot_point");
    item_icon(row, &v3d_ptr, "pivot_point_align");

    row = uiLayoutRow(layout, 1);
    item_icon(row, &v3d_ptr, "manipulator");
    if (v3d->twflag & 0x1) {
      static const char *const tips[3] = {"Translate manipulator mode",
                                          "Rotate manipulator mode", "Scale manipulator mode"};
      for (int i = 0; i < 3; i++) {
        // Button i owns bit 1 << i of twtype and sends the translate event plus i, so i = 2 is bit
        // 4 with the scale event. The three event numbers must stay consecutive.
        uiButDefineIconBitShort(block, BTYPE_TOGGLE, 1 << i,
                                V3D_HEADER_EVENT_MANIPULATOR_TRANSLATE + i, ICON_MAN_TRANS + i, 0,
                                0, 20, 20, &v3d->twtype, 0, 0, 0, 0, tips[i]);
      }
    }

    const int custom = view3d_header_hooks.transform_orientation_count
                           ? view3d_header_hooks.transform_orientation_count(C)
                           : 0;
    // Orientations 0 to 4 are always valid and custom ones follow: with two custom ones 6 is kept,
    // while 7 falls back to 0. An empty count hook counts as none.
    if (v3d->twmode > custom + 4) {
      v3d->twmode = 0;
    }
    if (view3d_header_hooks.transform_orientation_menu_string) {
      // The string is allocated for this draw and owned here, so it is freed once the button is
      // defined.
      char *str = view3d_header_hooks.transform_orientation_menu_string(C, "Orientation");
      if (str) {
        uiButDefineShort(block, BTYPE_MENU, V3D_HEADER_EVENT_ORIENTATION, str, 0, 0, 70, 20,
                         &v3d->twmode, 0, 0, 0, 0, "Transform Orientation");
        MEM_free_block(str);
      }
    }

    if (obedit) {
      if (obedit->type == OB_MESH && obedit->data) {
        EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh;
        if (em) {
          static const char *const tips[3] = {"Vertex select mode", "Edge select mode",
                                              "Face select mode"};
          uiBlockAlignStart(block);
          for (int i = 0; i < 3; i++) {
            // Bound to the edit mesh's own selectmode; select_mode_set later settles what the
            // toggled bit means.
            uiButDefineIconBitShort(block, BTYPE_TOGGLE, 1 << i,
                                    V3D_HEADER_EVENT_SELECT_VERTEX + i, ICON_VERTEXSEL + i, 0, 0,
                                    20, 20, &em->selectmode, 0, 0, 0, 0, tips[i]);
          }
          uiBlockAlignStop(block);
        }
      }
      // Edit mode ends here, so the layer and scene lock buttons below are not drawn for it.
      return;
    }
  }

  if (!v3d->localvd) {
    // A view locked to the scene shows and edits the scene's layers instead of its own.
    PointerRNA *layers_ptr = v3d->scenelock ? &scene_ptr : &v3d_ptr;
    if (layers_ptr->data) {
      uiTemplateLayer(layout, layers_ptr, "layers", v3d_ptr.data ? &v3d_ptr : nullptr,
                      "used_layers", ob ? ob->lay : 0);
    }
    item_icon(layout, &v3d_ptr, "lock_camera_and_layers");
  }
  (void)area;
}

/* ---- Button handling ---- */

static bool shift_held(bContext *C)
{
  // Without a window or event state the key counts as not held; ctrl_held follows the same rule.
  wmWindow *win = CTX_get_window(C);
  return win && win->eventstate && win->eventstate->shift_key;
}

static bool ctrl_held(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  return win && win->eventstate && win->eventstate->ctrl_key;
}

static void select_mode_set(bContext *C, Object *obedit, EditMesh *em, int event)
{
  const int bit = 1 << (event - V3D_HEADER_EVENT_SELECT_VERTEX);
  static const char *const names[3] = {"Selectmode Set: Vertex", "Selectmode Set: Edge",
                                       "Selectmode Set: Face"};
  // A plain click leaves just the clicked mode: from vertex (1) a click on edge toggles to 3 and
  // then becomes 2, while shift keeps 3. Shift-clicking the last mode off gives 0, and this puts
  // its bit back, so some mode is always on.
  if (!shift_held(C) || em->selectmode == 0) {
    // Ctrl converts the selection, and only upwards: vertex to edge, or vertex or edge to face. It
    // must run before selectmode is overwritten, because the old mode is read from it.
    if (ctrl_held(C) && EM_mesh_edit_hooks.select_mode_convert) {
      /* The toggle already flipped the new mode's bit in. */
      if (bit == SCE_SELECT_EDGE && em->selectmode == (SCE_SELECT_VERTEX | SCE_SELECT_EDGE)) {
        EM_mesh_edit_hooks.select_mode_convert(em, SCE_SELECT_VERTEX, SCE_SELECT_EDGE);
      }
      else if (bit == SCE_SELECT_FACE && (em->selectmode == (SCE_SELECT_VERTEX | SCE_SELECT_FACE) ||
                                          em->selectmode == (SCE_SELECT_EDGE | SCE_SELECT_FACE))) {
        // Masking out the face bit leaves the mode to convert from: 5 & ~4 is 1, vertex.
        EM_mesh_edit_hooks.select_mode_convert(em, em->selectmode & ~SCE_SELECT_FACE,
                                             SCE_SELECT_FACE);
      }
    }
    em->selectmode = short(bit);
  }
  Scene *scene = CTX_get_scene(C);
  if (scene && scene->toolsettings) {
    // The scene's tool settings receive the corrected mode, not the raw toggle.
    scene->toolsettings->selectmode = em->selectmode;
  }
  if (EM_mesh_edit_hooks.select_mode_apply) {
    EM_mesh_edit_hooks.select_mode_apply(em);
  }
  // The caller has checked that obedit->data is set.
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  ED_undo_push_step(C, names[event - V3D_HEADER_EVENT_SELECT_VERTEX]);
}

void view3d_header_buttons_handle(bContext *C, void * /*arg*/, int event)
{
  ScrArea *area = CTX_get_area(C);
  View3D *v3d = CTX_get_view3d_space(C);
  Scene *scene = CTX_get_scene(C);
  Object *obedit = scene ? scene->obedit : nullptr;
  switch (event) {
    case V3D_HEADER_EVENT_MODE: {
      if (!v3d) {
        return;
      }
      PointerRNA props = {};
      WM_op_properties_pointer_make(&props, "OBJECT_OT_mode_set");
      /* The pointer comes over no properties: without a group of its own the chosen mode was
       * never set and the call asked for object mode. */
      IDPropertyTemplate group = {};
      // The group made here belongs to props and goes with the release after the call.
      props.data = IDP_create(IDP_GROUP, group, "wmOpItemProp");
      RNA_enum_set(&props, "mode", v3d->modeselect);
      WM_operator_call_by_name(C, "OBJECT_OT_mode_set", WM_OP_EXEC_REGION_WIN, &props);
      WM_op_properties_release(&props);
      break;
    }
    case V3D_HEADER_EVENT_SELECT_VERTEX:
    case V3D_HEADER_EVENT_SELECT_EDGE:
    case V3D_HEADER_EVENT_SELECT_FACE:
      if (obedit && obedit->type == OB_MESH && obedit->data) {
        if (EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh) {
          select_mode_set(C, obedit, em, event);
        }
      }
      break;
    case V3D_HEADER_EVENT_MANIPULATOR_TRANSLATE:
    case V3D_HEADER_EVENT_MANIPULATOR_ROTATE:
    case V3D_HEADER_EVENT_MANIPULATOR_SCALE:
      // Same rule as for the select modes: from translate (1) a click on rotate gives 3 and then
      // 2, while shift keeps both. The last one cannot be switched off, as 0 is replaced by the
      // clicked bit.
      if (v3d && (!shift_held(C) || v3d->twtype == 0)) {
        v3d->twtype = short(1 << (event - V3D_HEADER_EVENT_MANIPULATOR_TRANSLATE));
      }
      if (area) {
        ED_area_mark_redraw(area);
      }
      break;
    case V3D_HEADER_EVENT_REDRAW:
    case V3D_HEADER_EVENT_ORIENTATION:
    case V3D_HEADER_EVENT_REDRAW_ONLY:
      if (area) {
        ED_area_mark_redraw(area);
      }
      break;
    default:
      break;
  }
}

/* ---- Layers ---- */

void ED_view3d_scene_lock_copy(bContext *C)
{
  // Does nothing unless the context is a 3D view outside local view with its scene lock on, so
  // callers may call it without checking.
  ScrArea *area = CTX_get_area(C);
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!area || area->spacetype != SPACE_VIEW3D || !scene || !v3d || v3d->localvd ||
      !v3d->scenelock) {
    return;
  }
  // The copy goes from this view to the scene, and it must come before the screens are synced,
  // since they are given the scene.
  scene->lay = v3d->lay;
  scene->camera = v3d->camera;
  if (Main *main = CTX_get_main(C)) {
    QKE_screens_view3d_sync_scene(&main->screens, scene);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_SCENE_LAYER, scene);
}

static bool view3d_layers_poll(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  View3D *v3d = CTX_get_view3d_space(C);
  // In local view the operator is not available, just as the header hides the layer buttons there.
  return area && area->spacetype == SPACE_VIEW3D && v3d && !v3d->localvd;
}

static int view3d_layers_exec(bContext *C, wmOperator *op)
{
  ScrArea *area = CTX_get_area(C);
  View3D *v3d = CTX_get_view3d_space(C);
  Scene *scene = CTX_get_scene(C);
  if (!v3d) {
    return OPERATOR_CANCELLED;
  }
  const int nr = RNA_int_get(op->ptr, "nr");
  const bool toggle = RNA_boolean_get(op->ptr, "toggle");
  if (nr < 0) {
    return OPERATOR_CANCELLED;
  }
  if (nr == 0) {
    // The active layer must not be 0, because the next step may make it the whole visible set.
    if (v3d->layact == 0) {
      v3d->layact = 1;
    }
    // Zero shows all layers; a second call with toggle on returns to the active layer alone.
    v3d->lay = (toggle && v3d->lay == ALL_LAYERS) ? v3d->layact : ALL_LAYERS;
  }
  else {
    // Numbers above 20 are held at 20, which gives 1 << 19; number 1 gives bit 1.
    const int bit = 1 << ((nr > 20 ? 20 : nr) - 1);
    if (RNA_boolean_get(op->ptr, "extend")) {
      // A layer is switched off only if another stays visible: 5 without bit 4 becomes 1, but 4
      // alone stays 4.
      if (toggle && (v3d->lay & bit) && (v3d->lay & ~bit)) {
        v3d->lay &= ~bit;
      }
      else {
        v3d->lay |= bit;
      }
    }
    else {
      v3d->lay = bit;
      Object *obedit = scene ? scene->obedit : nullptr;
      // Keeps the edited object in sight: with its layers at 12, choosing layer 1 gives 1 | 4 = 5.
      // An object on no layer adds nothing.
      if (obedit && !(obedit->lay & bit) && obedit->lay) {
        v3d->lay |= lowest_bit(obedit->lay);
      }
    }
    // The active layer is kept among the visible ones. Switching off layer 3 from 5 leaves 1, and
    // an active layer of 4 then moves to 1.
    if (v3d->lay & bit) {
      v3d->layact = bit;
    }
    else if (!(v3d->lay & v3d->layact)) {
      v3d->layact = lowest_bit(v3d->lay);
    }
  }
  if (v3d->scenelock) {
    ED_view3d_scene_lock_copy(C);
  }
  DAG_scene_visible_layers_update(scene, v3d->lay);
  if (area) {
    ED_area_mark_redraw(area);
  }
  return OPERATOR_FINISHED;
}

static int view3d_layers_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // With ctrl or the system key the event is left for other handlers, and nothing is changed.
  if (event->ctrl_key || event->os_key) {
    return OPERATOR_PASS_THROUGH;
  }
  if (event->shift_key) {
    RNA_boolean_set(op->ptr, "extend", 1);
  }
  if (event->alt_key) {
    // Alt reaches the second ten: a key set up for layer 3 acts on 13. This happens before the
    // layers are changed, as the exec function reads nr from the properties.
    RNA_int_set(op->ptr, "nr", RNA_int_get(op->ptr, "nr") + 10);
  }
  view3d_layers_exec(C, op);
  return OPERATOR_FINISHED;
}

void VIEW3D_OT_layers(wmOperatorType *ot)
{
  ot->ui_name = "Layers";
  ot->idname = "VIEW3D_OT_layers";
  ot->tip = "Toggle layer(s) visibility";
  ot->on_invoke = view3d_layers_invoke;
  ot->on_exec = view3d_layers_exec;
  ot->on_poll = view3d_layers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // Zero is part of the range because it stands for all layers. By default toggle is on and extend
  // is off, so a call with just a number shows that layer alone.
  RNA_def_int_prop(ot->props_struct, "nr", 1, 0, 20, "Number",
                   "The layer number to set, zero for all layers", 0, 20);
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend",
                       "Add this layer to the current view layers");
  RNA_def_boolean_prop(ot->props_struct, "toggle", 1, "Toggle", "Toggle the layer");
}

/* ---- The header type ---- */

static void view3d_header_draw(const bContext *C, Header *header)
{
  // The template and button functions take a non-const context, while the draw callback is handed
  // a const one.
  bContext *ctx = const_cast<bContext *>(C);
  uiTemplateHeader(header->layout, ctx, 1);
  view3d_header_buttons_draw(header->layout, ctx);
}

void view3d_header_types_register(ARegionType *art)
{
  HeaderType *ht = MEM_calloc_struct<HeaderType>("spacetype view3d header");
  // The copy stops one byte short of the field, and the zeroed allocation supplies the terminator.
  std::strncpy(ht->idname, "VIEW3D_HT_header", sizeof(ht->idname) - 1);
  ht->space_type = SPACE_VIEW3D;
  ht->draw = view3d_header_draw;
  // The region type's list keeps this pointer, so the header type must stay allocated after the
  // return.
  QVI_list_push_back(&art->headertypes, ht);
}
