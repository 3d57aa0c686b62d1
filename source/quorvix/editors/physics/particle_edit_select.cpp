/* Particle edit mode: entering and leaving it, its polls, and selecting, hiding and revealing
 * keys and points (also for the 3D view's pick, box, circle and lasso). */
#include "ED_particle_ops.h"
#include "ED_particle_tool.h"
#include "particle_edit_intern.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <climits>

namespace {
// Changes which hair keys and hairs of the active object's particle edit are selected or hidden,
// and switches the object in and out of that mode. The operators find the edit through the
// context, change flag bits on keys and points, then end in selection_done, which passes the
// result on to the hair and the editors. Screen picks fill a ParticleEditToolData record and let
// pe_foreach_hit_key_select call a small key or point function for the hits, while the lasso
// projects the keys itself. Wherever a key's selection changes, its point gets EDIT_POINT_RECALC
// before selection_done runs.
constexpr float PICK_RADIUS = 75.0f;

// select_all_exec tests the first three values by name and treats the rest as an inversion, so a
// value added here would invert until it gets a branch of its own.
enum { SEL_TOGGLE = 0, SEL_SELECT = 1, SEL_DESELECT = 2, SEL_INVERT = 3 };

PTCacheEdit *context_edit(const bContext *C)
{
  return PE_find_edit(CTX_get_scene(C), CTX_get_active_object(C));
}

/* Marks the edit, saves the selection into the hair, rebuilds the paths, tells the editors. */
void selection_done(bContext *C, PTCacheEdit *edit)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  PE_mark_edited(edit);
  PE_selection_changed(scene, ob, 1);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_PARTICLE_EDIT, ob);
}

// Clears the selection that a pick or box without extend is about to replace. Hidden points and
// hidden keys are passed over, and a point is flagged for recalculation only if one of its keys
// really changed.
void deselect_all_visible(PTCacheEdit *edit)
{
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    for (int k = 0; k < point.key_count; k++) {
      PTCacheEditKey &key = point.keys[k];
      if ((key.flag & EDIT_KEY_SELECTED) && !(key.flag & EDIT_KEY_HIDDEN)) {
        key.flag &= ~EDIT_KEY_SELECTED;
        point.flag |= EDIT_POINT_RECALC;
      }
    }
  }
}

// Flips the key whatever data->select says. PE_select_nearest relies on this: after its deselect
// pass the hit key ends up selected, while with extend a second click on the same key turns it off
// again.
void key_toggle(ParticleEditToolData *data, int p, int k)
{
  data->edit->points[p].keys[k].flag ^= EDIT_KEY_SELECTED;
  data->edit->points[p].flag |= EDIT_POINT_RECALC;
}

// Sets or clears by data->select, so reaching a key twice gives the same result as once. That
// matters for a circle that is applied several times over the same keys, where a flip would undo
// itself.
void key_set(ParticleEditToolData *data, int p, int k)
{
  PTCacheEditKey &key = data->edit->points[p].keys[k];
  if (data->select) {
    key.flag |= EDIT_KEY_SELECTED;
  }
  else {
    key.flag &= ~EDIT_KEY_SELECTED;
  }
  data->edit->points[p].flag |= EDIT_POINT_RECALC;
}

// Applies data->select to the whole hair. The key index goes unused because the hit key serves
// just to find the hair, which is how select_linked_exec uses it.
void point_set(ParticleEditToolData *data, int p, int)
{
  PTCacheEditPoint &point = data->edit->points[p];
  for (int k = 0; k < point.key_count; k++) {
    if (data->select) {
      point.keys[k].flag |= EDIT_KEY_SELECTED;
    }
    else {
      point.keys[k].flag &= ~EDIT_KEY_SELECTED;
    }
  }
  point.flag |= EDIT_POINT_RECALC;
}

bool mode_poll(bContext *C)
{
  return PE_mode_poll(C) != 0;
}

// Fills the fields the operators here have in common. An operator that needs a condition other
// than mode_poll passes its own poll; properties and on_invoke are added by the caller afterwards.
void define(wmOperatorType *ot, const char *ui_name, const char *idname,
            int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *) = mode_poll)
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->on_exec = exec;
  ot->on_poll = poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* Runs fn over the edit of the context, then the selection pass. */
template <typename Fn> int selection_exec(bContext *C, Fn &&fn)
{
  PTCacheEdit *edit = context_edit(C);
  // Past this test fn can rely on a non-null edit. The selection pass then runs and the operator
  // finishes even if fn changed nothing.
  if (!edit) {
    return OPERATOR_CANCELLED;
  }
  fn(edit);
  selection_done(C, edit);
  return OPERATOR_FINISHED;
}

int select_all_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [&](PTCacheEdit *edit) {
    int action = RNA_enum_get(op->ptr, "action");
    // Toggle is settled once for the whole edit, before any key changes: one visible selected key
    // in any hair turns it into deselect, and with none it becomes select. Deciding hair by hair
    // would leave some hairs selected and others not.
    if (action == SEL_TOGGLE) {
      action = SEL_SELECT;
      for (int p = 0; p < edit->point_count; p++) {
        if (pe_point_has_selected_key(&edit->points[p])) {
          action = SEL_DESELECT;
          break;
        }
      }
    }
    for (int p = 0; p < edit->point_count; p++) {
      PTCacheEditPoint &point = edit->points[p];
      if (point.flag & EDIT_POINT_HIDDEN) {
        continue;
      }
      for (int k = 0; k < point.key_count; k++) {
        PTCacheEditKey &key = point.keys[k];
        if (key.flag & EDIT_KEY_HIDDEN) {
          continue;
        }
        // The old flag shows whether the action had an effect. Selecting a key that is already
        // selected leaves both values equal, so its point is not flagged for recalculation.
        const short before = key.flag;
        if (action == SEL_SELECT) {
          key.flag |= EDIT_KEY_SELECTED;
        }
        else if (action == SEL_DESELECT) {
          key.flag &= ~EDIT_KEY_SELECTED;
        }
        else {
          key.flag ^= EDIT_KEY_SELECTED;
        }
        if (key.flag != before) {
          point.flag |= EDIT_POINT_RECALC;
        }
      }
    }
  });
}

// Adds the first or last key of each visible hair to the selection and leaves the other keys as
// they are. Empty hairs have to be skipped, since key_count - 1 would index key -1.
int select_end_exec(bContext *C, bool tips)
{
  return selection_exec(C, [&](PTCacheEdit *edit) {
    for (int p = 0; p < edit->point_count; p++) {
      PTCacheEditPoint &point = edit->points[p];
      if ((point.flag & EDIT_POINT_HIDDEN) || point.key_count <= 0) {
        continue;
      }
      point.keys[tips ? point.key_count - 1 : 0].flag |= EDIT_KEY_SELECTED;
      point.flag |= EDIT_POINT_RECALC;
    }
  });
}

int select_roots_exec(bContext *C, wmOperator *)
{
  return select_end_exec(C, false);
}

int select_tips_exec(bContext *C, wmOperator *)
{
  return select_end_exec(C, true);
}

/* Select more (grow) or less (shrink): first tag the keys at the edge of the selection, then
 * flip the tagged ones. A hair of one key has no neighbours and stays as it is. */
void grow_or_shrink(PTCacheEdit *edit, bool grow)
{
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    const int n = point.key_count;
    if (n < 2) {
      continue;
    }
    auto sel = [&](int k) { return (point.keys[k].flag & EDIT_KEY_SELECTED) != 0; };
    // Tagging is kept apart from flipping so that each key is judged by the old selection. With
    // only key 2 of 5 selected, grow tags 1 and 3 and ends with 1 to 3; flipping at once would let
    // key 3 pull in key 4 as well.
    for (int k = 0; k < n; k++) {
      PTCacheEditKey &key = point.keys[k];
      const bool prev = k > 0 && sel(k - 1), next = k < n - 1 && sel(k + 1);
      // A missing neighbour at the root or tip counts as neither selected nor unselected. With
      // keys 0 to 2 of 5 selected, shrink tags key 2 but not the root, and a fully selected hair
      // does not shrink at all.
      const bool prev_un = k > 0 && !sel(k - 1), next_un = k < n - 1 && !sel(k + 1);
      if (grow) {
        if (!sel(k) && (prev || next)) {
          key.flag |= EDIT_KEY_TAGGED;
        }
      }
      else if (sel(k) && !(key.flag & EDIT_KEY_HIDDEN) && (prev_un || next_un)) {
        key.flag |= EDIT_KEY_TAGGED;
      }
    }
    for (int k = 0; k < n; k++) {
      PTCacheEditKey &key = point.keys[k];
      if (key.flag & EDIT_KEY_TAGGED) {
        // The tag must not outlive this pass: pe_remove_tagged_keys reads the same bit and would
        // take a leftover for a key to delete.
        key.flag &= ~EDIT_KEY_TAGGED;
        if (grow) {
          key.flag |= EDIT_KEY_SELECTED;
        }
        else {
          key.flag &= ~EDIT_KEY_SELECTED;
        }
        point.flag |= EDIT_POINT_RECALC;
      }
    }
  }
}

int select_more_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](PTCacheEdit *edit) { grow_or_shrink(edit, true); });
}

int select_less_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](PTCacheEdit *edit) { grow_or_shrink(edit, false); });
}

int select_inverse_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](PTCacheEdit *edit) {
    for (int p = 0; p < edit->point_count; p++) {
      PTCacheEditPoint &point = edit->points[p];
      if (point.flag & EDIT_POINT_HIDDEN) {
        continue;
      }
      for (int k = 0; k < point.key_count; k++) {
        point.keys[k].flag ^= EDIT_KEY_SELECTED;
      }
      point.flag |= EDIT_POINT_RECALC;
    }
  });
}

int select_linked_exec(bContext *C, wmOperator *op)
{
  PTCacheEdit *edit = context_edit(C);
  if (!edit) {
    return OPERATOR_CANCELLED;
  }
  int location[2];
  RNA_int_get_array(op->ptr, "location", location);
  // The record keeps a pointer to this array, not a copy, so the array has to live until the hit
  // test has returned.
  const short mouse[2] = {short(location[0]), short(location[1])};
  ParticleEditToolData data;
  pe_tool_data_init(&data, C);
  data.mouse = mouse;
  data.rad = PICK_RADIUS;
  data.select = !RNA_boolean_get(op->ptr, "deselect");
  // The final 1 asks for the nearest key, so point_set runs at most once, for the hair with the
  // closest key within PICK_RADIUS. A miss changes no key but still goes through selection_done.
  pe_foreach_hit_key_select(&data, point_set, 1);
  selection_done(C, edit);
  return OPERATOR_FINISHED;
}

int select_linked_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  const ARegion *region = CTX_get_region(C);
  int location[2] = {event->win_x, event->win_y};
  // Event coordinates count from the window's corner, while the hit test works within the region:
  // x 500 in a region with xmin 120 becomes 380. The result goes into the property because
  // select_linked_exec reads the position from there.
  if (region) {
    location[0] -= region->winrct.xmin;
    location[1] -= region->winrct.ymin;
  }
  RNA_int_set_array(op->ptr, "location", location);
  return select_linked_exec(C, op);
}

int hide_exec(bContext *C, wmOperator *op)
{
  const bool unselected = RNA_boolean_get(op->ptr, "unselected");
  return selection_exec(C, [&](PTCacheEdit *edit) {
    for (int p = 0; p < edit->point_count; p++) {
      PTCacheEditPoint &point = edit->points[p];
      // Skips the hairs that are to stay visible. With unselected false these are the hairs
      // without a selected key; with unselected true they are the hairs that have at least one.
      if ((point.flag & EDIT_POINT_HIDDEN) ||
          bool(pe_point_has_selected_key(&point)) == unselected) {
        continue;
      }
      point.flag |= EDIT_POINT_HIDDEN | EDIT_POINT_RECALC;
      for (int k = 0; k < point.key_count; k++) {
        // A hair loses its selection as it is hidden, so code that reads the key flags directly
        // finds nothing selected on it.
        point.keys[k].flag &= ~EDIT_KEY_SELECTED;
      }
    }
  });
}

int reveal_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](PTCacheEdit *edit) {
    for (int p = 0; p < edit->point_count; p++) {
      PTCacheEditPoint &point = edit->points[p];
      if (!(point.flag & EDIT_POINT_HIDDEN)) {
        continue;
      }
      point.flag &= ~EDIT_POINT_HIDDEN;
      point.flag |= EDIT_POINT_RECALC;
      for (int k = 0; k < point.key_count; k++) {
        // Revealed hairs come back with all their keys selected, whatever was selected before they
        // were hidden. Hairs that were visible already keep their selection.
        point.keys[k].flag |= EDIT_KEY_SELECTED;
      }
    }
  });
}

/* The keys the mouse circle or the rectangle reaches, handed to fn, then the selection pass. */
void select_hits(bContext *C, PTCacheEdit *edit, const short *mouse, float radius,
                 const rcti *rect, int select, PEKeySelectFn fn, int nearest)
{
  ParticleEditToolData data;
  pe_tool_data_init(&data, C);
  // A non-null mouse makes the iterator use the circle test with radius; the rectangle counts only
  // when mouse is null. With nearest set, the mouse is required, because that search does not look
  // at the rectangle.
  data.mouse = mouse;
  data.rad = radius;
  data.rect = rect;
  data.select = select;
  pe_foreach_hit_key_select(&data, fn, nearest);
  selection_done(C, edit);
}

bool physics_poll(bContext *C)
{
  return pe_physics_poll(C) != 0;
}

int edit_toggle_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  ParticleEditSettings *pset = PE_scene_settings(scene);
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (ob->mode & OB_MODE_PARTICLE_EDIT) {
    ob->mode &= ~OB_MODE_PARTICLE_EDIT;
    if (pset && pset->paintcursor) {
      if (wm) {
        WM_paint_cursor_remove(wm, static_cast<wmPaintCursor *>(pset->paintcursor));
      }
      // The handle is cleared even when there is no window manager, because the entry branch adds
      // a cursor only while the handle is null.
      pset->paintcursor = nullptr;
    }
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, nullptr);
  }
  else {
    ob->mode |= OB_MODE_PARTICLE_EDIT;
    PTCacheEdit *edit = PE_find_or_create_edit(scene, ob);
    // An edit can exist without a particle system, as the poll also admits cloth and soft body,
    // and the emitter field is built from the system.
    if (edit && edit->system) {
      pe_build_emitter_field(ob, edit->system);
    }
    // Testing the handle keeps a second brush circle from being registered while one is still held
    // in the settings.
    if (pset && wm && !pset->paintcursor) {
      pset->paintcursor = WM_paint_cursor_add(
          wm, [](bContext *c) { return pe_view3d_mode_poll(c) != 0; }, pe_draw_brush_circle,
          nullptr);
    }
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_PARTICLE, nullptr);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  return OPERATOR_FINISHED;
}

}  // namespace

// Tells whether the object has anything to edit: a particle system, or a cloth or soft body
// modifier. It does not ask for the mode to be on, so the toggle can use it to enter, and it
// refuses objects linked from a library.
int pe_physics_poll(const bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!scene || !ob || ob->id.lib) {
    return 0;
  }
  if (ob->particlesystem.first) {
    return 1;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_CLOTH || md->type == MODIFIER_TYPE_SOFTBODY) {
      return 1;
    }
  }
  return 0;
}

int pe_hair_mode_poll(const bContext *C)
{
  // The edit is dereferenced only after PE_mode_poll has passed, so the order of the two operands
  // matters.
  return PE_mode_poll(C) && context_edit(C)->system ? 1 : 0;
}

// Serves as the poll of the brush circle cursor and of Select Linked, both of which need a mouse
// position inside the main region of a 3D view.
int pe_view3d_mode_poll(const bContext *C)
{
  const ScrArea *area = CTX_get_area(C);
  const ARegion *region = CTX_get_region(C);
  return PE_mode_poll(C) && area && area->spacetype == SPACE_VIEW3D && region &&
                 region->regiontype == RGN_TYPE_WINDOW
             ? 1
             : 0;
}

int PE_select_nearest(bContext *C, const short mouse[2], int extend)
{
  PTCacheEdit *edit = context_edit(C);
  if (!edit) {
    return OPERATOR_CANCELLED;
  }
  if (!extend) {
    deselect_all_visible(edit);
  }
  select_hits(C, edit, mouse, PICK_RADIUS, nullptr, 1, key_toggle, 1);
  return OPERATOR_FINISHED;
}

int PE_select_in_box(bContext *C, const rcti *rect, int select, int extend)
{
  PTCacheEdit *edit = context_edit(C);
  if (!edit) {
    return OPERATOR_CANCELLED;
  }
  // A deselecting box leaves the rest of the selection alone, so extend has no effect then.
  // Clearing first would deselect the keys outside the box too.
  if (select && !extend) {
    deselect_all_visible(edit);
  }
  select_hits(C, edit, nullptr, 0.0f, rect, select, key_set, 0);
  return OPERATOR_FINISHED;
}

// Has no extend step: each call adds or removes the keys under the circle and keeps the others, so
// the selection builds up over repeated calls. It reports finished even without an edit.
int PE_select_in_circle(bContext *C, int select, const short mouse[2], float radius)
{
  PTCacheEdit *edit = context_edit(C);
  if (!edit) {
    return OPERATOR_FINISHED;
  }
  select_hits(C, edit, mouse, radius, nullptr, select, key_set, 0);
  return OPERATOR_FINISHED;
}

int PE_select_in_lasso(bContext *C, const short (*points)[2], int count, int select)
{
  PTCacheEdit *edit = context_edit(C);
  if (!edit) {
    return OPERATOR_FINISHED;
  }
  ParticleEditToolData data;
  pe_tool_data_init(&data, C);
  const int mode = PE_scene_settings(data.scene)->selectmode;
  // In path mode, or without a region or one of the two hooks, no key is tested, yet the selection
  // pass at the end still runs.
  if (mode != PE_SELECT_PATH && data.region && PE_view_hooks.project_short &&
      PE_view_hooks.lasso_contains) {
    for (int p = 0; p < edit->point_count; p++) {
      PTCacheEditPoint &point = edit->points[p];
      if ((point.flag & EDIT_POINT_HIDDEN) || point.key_count <= 0) {
        continue;
      }
      float mat[4][4];
      pe_point_world_matrix(data.ob, edit, p, mat);
      // In tip mode the loop starts at the last key, so a hair of 5 keys has only key 4 tested; in
      // the other modes it starts at the root.
      for (int k = mode == PE_SELECT_TIP ? point.key_count - 1 : 0; k < point.key_count; k++) {
        PTCacheEditKey &key = point.keys[k];
        float co[3];
        QVI_m4_transform_point_to(co, mat, key.position);
        short s[2];
        PE_view_hooks.project_short(data.region, co, s);
        // An x of 12000 marks a failed projection. It is tested first so that the lasso is not
        // asked about coordinates that mean nothing.
        if (s[0] == 12000 || !PE_view_hooks.lasso_contains(points, count, s[0], s[1])) {
          continue;
        }
        const bool selected = key.flag & EDIT_KEY_SELECTED;
        if (select && !selected) {
          key.flag |= EDIT_KEY_SELECTED;
          point.flag |= EDIT_POINT_RECALC;
        }
        else if (!select && selected) {
          key.flag &= ~EDIT_KEY_SELECTED;
          point.flag |= EDIT_POINT_RECALC;
        }
      }
    }
  }
  selection_done(C, edit);
  return OPERATOR_FINISHED;
}

void PARTICLE_OT_select_all(wmOperatorType *ot)
{
  define(ot, "Selection of all particles", "PARTICLE_OT_select_all", select_all_exec);
  // Supplies the "action" property that select_all_exec reads.
  WM_op_props_define_select_action(ot);
}

void PARTICLE_OT_select_roots(wmOperatorType *ot)
{
  define(ot, "Select Roots", "PARTICLE_OT_select_roots", select_roots_exec);
}

void PARTICLE_OT_select_tips(wmOperatorType *ot)
{
  define(ot, "Select Tips", "PARTICLE_OT_select_tips", select_tips_exec);
}

void PARTICLE_OT_select_linked(wmOperatorType *ot)
{
  define(ot, "Select Linked", "PARTICLE_OT_select_linked", select_linked_exec,
         [](bContext *C) { return pe_view3d_mode_poll(C) != 0; });
  ot->on_invoke = select_linked_invoke;
  RNA_def_boolean_prop(ot->props_struct, "deselect", 0, "Deselect",
                       "Deselect linked keys rather than selecting them.");
  // Holds region coordinates, normally written by select_linked_invoke. When exec runs without
  // invoke, the pick happens wherever this property points.
  RNA_def_int_xyz_prop(ot->props_struct, "location", 2, nullptr, 0, INT_MAX, "Location", "", 0,
                       16384);
}

void PARTICLE_OT_select_less(wmOperatorType *ot)
{
  define(ot, "Select Less", "PARTICLE_OT_select_less", select_less_exec);
}

void PARTICLE_OT_select_more(wmOperatorType *ot)
{
  define(ot, "Select More", "PARTICLE_OT_select_more", select_more_exec);
}

void PARTICLE_OT_select_inverse(wmOperatorType *ot)
{
  define(ot, "Select Inverse", "PARTICLE_OT_select_inverse", select_inverse_exec);
}

void PARTICLE_OT_hide(wmOperatorType *ot)
{
  define(ot, "Hide Selected", "PARTICLE_OT_hide", hide_exec);
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Hide unselected rather than selected.");
}

void PARTICLE_OT_reveal(wmOperatorType *ot)
{
  define(ot, "Reveal", "PARTICLE_OT_reveal", reveal_exec);
}

void PARTICLE_OT_particle_edit_toggle(wmOperatorType *ot)
{
  // Passes physics_poll in place of the default, because the toggle also has to run while the
  // object is not yet in particle edit mode.
  define(ot, "Particle Edit Toggle", "PARTICLE_OT_particle_edit_toggle", edit_toggle_exec,
         physics_poll);
}
