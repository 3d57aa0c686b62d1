/* Per-object settings: hiding and revealing in the viewport and in renders, smooth or flat
 * shading, motion paths, game properties and copying logic bricks to other objects. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_screen.h"
#include "ED_view3d_select.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_mesh.h"
#include "QKE_motion_path.h"
#include "QKE_property.h"
#include "QKE_sca.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "motionpath_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <cstring>

namespace
{

// Each code joins a notifier category and a data kind by bitwise OR, so one unsigned value carries
// both to WM_notifier_add. View hiding sends the select code, render hiding the outliner code,
// shading the draw code and motion paths the pose code.
constexpr unsigned NOTE_SELECT = NOTIFY_SCENE | NDATA_OBJECT_SELECT;
constexpr unsigned NOTE_OUTLINER = NOTIFY_SPACE | NDATA_SPACE_OUTLINER;
constexpr unsigned NOTE_OB_DRAW = NOTIFY_OBJECT | NDATA_DRAW;
constexpr unsigned NOTE_OB_POSE = NOTIFY_OBJECT | NDATA_POSE;

/* The area's first space when it is a 3D view. */
View3D *area_view3d(bContext *C)
{
  // Area and space are tested in turn before the space type is read, so a call without an area
  // yields null. The caller, restrictview_clear_exec, cancels on null.
  ScrArea *area = CTX_get_area(C);
  auto *v3d = area ? static_cast<View3D *>(area->spacedata.first) : nullptr;
  return v3d && v3d->spacetype == SPACE_VIEW3D ? v3d : nullptr;
}

// The object carries its own copy of the base's flags. Code here that writes base->flag directly
// calls this afterwards, or the object's selection bit would go stale.
void base_flags_to_object(Base *base)
{
  base->object->flag = short(base->flag);
}

/* ---- Hiding ---- */

int restrictview_clear_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = area_view3d(C);
  if (!scene || !v3d) {
    return OPERATOR_CANCELLED;
  }
  bool changed = false;
  // Walks the scene's full base list rather than the visible bases, since the objects wanted here
  // are the hidden ones.
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    // The base must share a layer bit with the view. In a view with lay 4, a base with lay 6
    // passes (6 & 4 is 4), while one with lay 2 gives 0 and stays hidden.
    if ((base->lay & v3d->lay) && (base->object->restrictflag & OB_RESTRICT_VIEW)) {
      // A revealed object also becomes selected. The object's copy of the flags is refreshed right
      // after the write.
      base->flag |= BA_SELECT;
      base_flags_to_object(base);
      base->object->restrictflag &= ~OB_RESTRICT_VIEW;
      changed = true;
    }
  }
  // Sorting and notifying run once after the loop, and not at all when nothing was hidden on these
  // layers. The operator still reports finished in that case.
  if (changed) {
    DAG_sort_scene_bases(scene);
    WM_notifier_add(C, NOTE_SELECT, scene);
  }
  return OPERATOR_FINISHED;
}

int restrictview_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  const bool unselected = RNA_boolean_get(op->ptr, "unselected") != 0;
  bool changed = false;
  for (Base *base : object_context_bases(C, "visible_bases")) {
    const bool is_selected = base->flag & BA_SELECT;
    // The two booleans choose the side to hide. With unselected false, a base that is not selected
    // gives false == false and is skipped; with unselected true, a selected base is skipped.
    if (unselected == is_selected) {
      continue;
    }
    // Hiding the selected objects also deselects them, so later operators that work on the
    // selection do not act on objects the user can no longer see. In the other mode the bases are
    // unselected already.
    if (!unselected) {
      base->flag &= ~BA_SELECT;
      base_flags_to_object(base);
    }
    base->object->restrictflag |= OB_RESTRICT_VIEW;
    // A hidden object must not stay active, so the active base is cleared when it is the one being
    // hidden. The scene test comes first because basact is read through it.
    if (!unselected && scene && base == scene->basact) {
      ED_object_base_set_active(C, nullptr);
    }
    changed = true;
  }
  if (changed && scene) {
    DAG_sort_scene_bases(scene);
    WM_notifier_add(C, NOTE_SELECT, scene);
  }
  return OPERATOR_FINISHED;
}

// Works on the selected editable objects, unlike the viewport version, which searches the whole
// scene. An object hidden from renders can still be selected, so the selection is enough to find
// it.
int restrictrender_clear_exec(bContext *C, wmOperator *)
{
  bool changed = false;
  for (Object *ob : object_selected_editable_objects(C)) {
    if (ob->restrictflag & OB_RESTRICT_RENDER) {
      ob->restrictflag &= ~OB_RESTRICT_RENDER;
      changed = true;
    }
  }
  if (changed) {
    WM_notifier_add(C, NOTE_OUTLINER, nullptr);
  }
  return OPERATOR_FINISHED;
}

int restrictrender_set_exec(bContext *C, wmOperator *op)
{
  const bool unselected = RNA_boolean_get(op->ptr, "unselected") != 0;
  for (Base *base : object_context_bases(C, "visible_bases")) {
    // The same choice as in restrictview_set_exec, written the other way round: the flag is set
    // when the mode and the selection state differ. Selection and the active object are left alone
    // here.
    if (unselected != bool(base->flag & BA_SELECT)) {
      base->object->restrictflag |= OB_RESTRICT_RENDER;
    }
  }
  WM_notifier_add(C, NOTE_OUTLINER, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Shading ---- */

int shade_exec(bContext *C, wmOperator *op)
{
  // Both shading operators run this function and are told apart by their idname. The literal must
  // stay equal to the one registered in OBJECT_OT_shade_flat, or flat shading would turn into
  // smooth.
  const bool smooth = std::strcmp(op->type->idname, "OBJECT_OT_shade_flat") != 0;
  bool changed = false;
  for (Object *ob : object_selected_editable_objects(C)) {
    // An object can have no data block, and both branches below as well as the dependency tag need
    // one.
    if (!ob->data) {
      continue;
    }
    if (ob->type == OB_MESH) {
      QKE_mesh_set_smooth(ob, smooth);
    } else if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
      // Curves and surfaces keep the smooth bit on each spline, so the whole list is walked. Other
      // bits in the flag are preserved.
      for (auto *nu = static_cast<Nurb *>(static_cast<Curve *>(ob->data)->nurb.first); nu;
           nu = nu->next) {
        nu->flag = short(smooth ? (nu->flag | CU_SMOOTH) : (nu->flag & ~CU_SMOOTH));
      }
    } else {
      // Other object types have nothing to shade, so they skip the tagging and do not count as a
      // change.
      continue;
    }
    // The tag goes on the data block, not on the object, because the data is what changed and
    // several objects may share it.
    DAG_tag_id_and_flush(static_cast<ID *>(ob->data), OB_RECALC_DATA);
    WM_notifier_add(C, NOTE_OB_DRAW, ob);
    changed = true;
  }
  return changed ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

/* ---- Motion paths ---- */

int paths_calculate_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  // Every selected object is passed to QKE_motionpath_ensure before the shared recalculation
  // gathers and bakes them all in one go.
  for (Object *ob : object_selected_editable_objects(C)) {
    QKE_motionpath_ensure(scene, ob, nullptr);
  }
  ED_object_motion_paths_recalc(C, scene);
  WM_notifier_add(C, NOTE_OB_POSE, nullptr);
  return OPERATOR_FINISHED;
}

int paths_clear_exec(bContext *C, wmOperator *)
{
  ED_object_motion_paths_clear(C);
  WM_notifier_add(C, NOTE_OB_POSE, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Game properties ---- */

Object *active_object(bContext *C)
{
  return CTX_get_active_object(C);
}

int game_property_new_exec(bContext *C, wmOperator *)
{
  Object *ob = active_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  bProperty *prop = QKE_property_new(GPROP_FLOAT);
  if (!prop) {
    return OPERATOR_CANCELLED;
  }
  // The property joins the list before its name is made unique. That order also ensures that
  // ob->prop.first is not null below, even when this is the object's first property.
  QVI_list_push_back(&ob->prop, prop);
  QKE_property_make_unique(static_cast<bProperty *>(ob->prop.first), prop, 0);
  return OPERATOR_FINISHED;
}

int game_property_remove_exec(bContext *C, wmOperator *op)
{
  Object *ob = active_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  auto *prop = static_cast<bProperty *>(QVI_list_link_at(&ob->prop, RNA_int_get(op->ptr, "index")));
  // An index with no matching entry cancels the operator and leaves the list untouched.
  if (!prop) {
    return OPERATOR_CANCELLED;
  }
  // Unlink first, then free: the list must not keep a pointer to released memory, and unlinking
  // reads the property's own links.
  QVI_list_unlink(&ob->prop, prop);
  QKE_property_free(prop);
  return OPERATOR_FINISHED;
}

// The values are stored in the operator's "type" property and switched on in
// game_property_copy_exec. They start at 1, as 0 marks the end of copy_items.
enum { COPY_REPLACE = 1, COPY_MERGE = 2, COPY_CLEAR = 3, COPY_ONE = 4 };

const EnumPropertyItem copy_items[] = {{COPY_REPLACE, "REPLACE", 0, "Replace Properties", ""},
                                       {COPY_MERGE, "MERGE", 0, "Merge Properties", ""},
                                       {COPY_CLEAR, "CLEAR", 0, "Clear All", ""},
                                       {COPY_ONE, "COPY", 0, "Copy a Property", ""},
                                       {0, nullptr, 0, nullptr, nullptr}};

/* The selected editable objects other than ob that do not share its data. */
std::vector<Object *> copy_targets(bContext *C, Object *ob)
{
  std::vector<Object *> targets;
  for (Object *t : object_selected_editable_objects(C)) {
    if (t != ob && t->data != ob->data) {
      targets.push_back(t);
    }
  }
  return targets;
}

int game_property_copy_exec(bContext *C, wmOperator *op)
{
  Object *ob = ED_object_context_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // The size matches the maximum of 32 given to the "property" string in
  // OBJECT_OT_game_property_copy. Change both together.
  char name[32];
  RNA_string_get(op->ptr, "property", name);
  // The lookup happens once, before the targets are visited. It stays null for the other modes,
  // for an empty name and when the lookup finds nothing.
  bProperty *one = type == COPY_ONE && name[0] ? QKE_game_property_find(ob, name) : nullptr;
  for (Object *t : copy_targets(C, ob)) {
    switch (type) {
    case COPY_REPLACE:
    // Clearing shares the replace path. The popup offers it when the active object has no
    // properties, so what gets copied then is an empty list.
    case COPY_CLEAR:
      QKE_properties_copy(&t->prop, &ob->prop);
      break;
    case COPY_MERGE:
      // Merging hands the source properties over one at a time instead of passing the whole list
      // to QKE_properties_copy.
      for (auto *prop = static_cast<bProperty *>(ob->prop.first); prop; prop = prop->next) {
        QKE_object_property_set(t, prop);
      }
      break;
    // This is the COPY_ONE case. Without a property found by name, the targets stay as they are
    // and the operator still finishes.
    default:
      if (one) {
        QKE_object_property_set(t, one);
      }
      break;
    }
  }
  return OPERATOR_FINISHED;
}

int game_property_copy_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *ob = active_object(C);
  uiPupMenuRecord *menu = uiPupMenuBegin(C, op->type->ui_name, 0);
  uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr;
  if (!layout) {
    return OPERATOR_CANCELLED;
  }
  const char *idname = op->type->idname;
  if (ob && ob->prop.first) {
    uiItemOpEnum(layout, idname, nullptr, 0, "type", COPY_REPLACE);
    uiItemOpEnum(layout, idname, nullptr, 0, "type", COPY_MERGE);
    uiItemLabel(layout, "Copy a Property", 0);
    // These entries set just the name. They rely on "type" defaulting to COPY_ONE, so changing
    // that default would change what a click on them does.
    for (auto *prop = static_cast<bProperty *>(ob->prop.first); prop; prop = prop->next) {
      uiItemOpString(layout, idname, prop->name, 0, "property", prop->name);
    }
  } else {
    uiItemOpEnum(layout, idname, nullptr, 0, "type", COPY_CLEAR);
  }
  uiPupMenuFinish(C, menu);
  // Showing the menu changes no data. The chosen entry starts the operator again with its
  // properties filled in, and that run does the copying.
  return OPERATOR_CANCELLED;
}

int logic_bricks_copy_exec(bContext *C, wmOperator *)
{
  Object *ob = ED_object_context_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  for (Object *t : object_selected_editable_objects(C)) {
    // The source itself must be skipped, because the bricks of a target are freed before the copy
    // and the source would lose its own.
    if (t == ob) {
      continue;
    }
    // Objects that share the source's data keep their own bricks, but still go on to the active
    // material step below.
    if (t->data != ob->data) {
      QKE_sensors_free(&t->sensors);
      QKE_controllers_unlink(&t->controllers);
      QKE_controllers_free(&t->controllers);
      QKE_actuators_unlink(&t->actuators);
      QKE_actuators_free(&t->actuators);
      // The order matters. The target's old bricks are gone by now, the source's new pointers are
      // cleared before copying, and the target's are set after all three lists have been copied.
      QKE_logic_clear_new_pointers_object(ob);
      QKE_sensors_copy(&t->sensors, &ob->sensors);
      QKE_controllers_copy(&t->controllers, &ob->controllers);
      QKE_actuators_copy(&t->actuators, &ob->actuators);
      QKE_logic_set_new_pointers_object(t);
      /* The logic editor's visibility bits live in scaflag here; there is no second word. */
      t->scaflag = ob->scaflag;
      t->state = ob->state;
      t->init_state = ob->init_state;
    }
    // The active slot number is carried over when both objects have the same number of slots, so
    // the index also fits the target.
    if (t->totcol == ob->totcol) {
      t->actcol = ob->actcol;
      WM_notifier_add(C, NOTE_OB_DRAW, t);
    }
  }
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
  return OPERATOR_FINISHED;
}

// Shared by both hiding operators. The property name must match the string their exec functions
// read.
void unselected_prop(wmOperatorType *ot)
{
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Hide unselected rather than selected objects.");
}

} // namespace

// Flags each selected object for path recalculation while collecting targets, then bakes them
// together. The target list lives on the stack and its links are released after the bake, which
// still reads them.
void ED_object_motion_paths_recalc(bContext *C, Scene *scene)
{
  ListBase targets = {};
  for (Object *ob : object_selected_editable_objects(C)) {
    ob->avs.recalc |= ANIMVIZ_RECALC_PATHS;
    QKE_motionpath_gather_targets(ob, &targets);
  }
  QKE_motionpath_bake(scene, &targets);
  QVI_list_free_links(&targets);
}

void ED_object_motion_paths_clear(bContext *C)
{
  for (Object *ob : object_selected_editable_objects(C)) {
    // Objects without a path are skipped. For the rest, the flag and the pointer are reset along
    // with the path, so no later code takes the freed path for a live one.
    if (ob->mpath) {
      QKE_motionpath_destroy(ob->mpath);
      ob->avs.path_bakeflag &= ~MOTIONPATH_BAKE_HAS_PATHS;
      ob->mpath = nullptr;
    }
  }
}

void OBJECT_OT_restrictview_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Restrict View", "OBJECT_OT_restrictview_clear",
                         "Reveal the object by setting the restrictview flag",
                         restrictview_clear_exec, object_poll_view3d);
}

void OBJECT_OT_restrictview_set(wmOperatorType *ot)
{
  object_operator_define(ot, "Set Restrict View", "OBJECT_OT_restrictview_set",
                         "Hide the object by setting the restrictview flag", restrictview_set_exec,
                         object_poll_view3d);
  unselected_prop(ot);
}

void OBJECT_OT_restrictrender_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Restrict Render", "OBJECT_OT_restrictrender_clear",
                         "Reveal the render object by setting the restrictrender flag",
                         restrictrender_clear_exec, object_poll_view3d);
}

void OBJECT_OT_restrictrender_set(wmOperatorType *ot)
{
  object_operator_define(ot, "Set Restrict Render", "OBJECT_OT_restrictrender_set",
                         "Hide the render object by setting the restrictrender flag",
                         restrictrender_set_exec, object_poll_view3d);
  unselected_prop(ot);
}

void OBJECT_OT_shade_smooth(wmOperatorType *ot)
{
  object_operator_define(ot, "Shade Smooth", "OBJECT_OT_shade_smooth", nullptr, shade_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_shade_flat(wmOperatorType *ot)
{
  object_operator_define(ot, "Shade Flat", "OBJECT_OT_shade_flat", nullptr, shade_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_paths_calculate(wmOperatorType *ot)
{
  object_operator_define(ot, "Calculate Object Paths", "OBJECT_OT_paths_calculate",
                         "Calculate paths for the selected bones", paths_calculate_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_paths_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Object Paths", "OBJECT_OT_paths_clear",
                         "Clear path caches for selected bones", paths_clear_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_game_property_new(wmOperatorType *ot)
{
  object_operator_define(ot, "New Game Property", "OBJECT_OT_game_property_new", nullptr,
                         game_property_new_exec, object_poll_active_editable);
}

void OBJECT_OT_game_property_remove(wmOperatorType *ot)
{
  object_operator_define(ot, "Remove Game Property", "OBJECT_OT_game_property_remove", nullptr,
                         game_property_remove_exec, object_poll_active_editable);
  // The lower bound of 0 rules out negative positions. There is no practical upper bound, so
  // game_property_remove_exec has to cope with an index past the end.
  RNA_def_int_prop(ot->props_struct, "index", 0, 0, 2147483647, "Index",
                   "Property index to remove ", 0, 2147483647);
}

void OBJECT_OT_game_property_copy(wmOperatorType *ot)
{
  object_operator_define(ot, "Copy Game Property", "OBJECT_OT_game_property_copy", nullptr,
                         game_property_copy_exec, object_poll_active_editable);
  // Run interactively, the operator opens the popup; run with its properties given, it goes
  // straight to the exec function.
  ot->on_invoke = game_property_copy_invoke;
  RNA_def_enum(ot->props_struct, "type", copy_items, COPY_ONE, "Operation", "");
  RNA_def_string_prop(ot->props_struct, "property", "", 32, "Name", "Name of the property to copy");
}

void OBJECT_OT_logic_bricks_copy(wmOperatorType *ot)
{
  object_operator_define(ot, "Copy Logic Bricks to Selected", "OBJECT_OT_logic_bricks_copy",
                         "Copy logic bricks to other selected objects.", logic_bricks_copy_exec,
                         object_poll_active_editable);
}
