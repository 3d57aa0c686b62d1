/*
 * Turns a mouse click in the 3D view into a selection. The operator hands the click to the handler
 * for the current mode, and in object mode to view3d_object_pick(), which gathers GL hits with
 * view3d_pick_hits() and lets view3d_pick_choose_base() settle on one base. The last click
 * position is remembered across calls, so clicking again on the same spot moves on to another
 * object. ED_view3d_pick_base() uses the same steps without changing the selection, but it updates
 * that position as well.
 */
#include "ED_editmesh_index.h"
#include "ED_particle_ops.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_intern.h"

#include "QKE_context.h"
#include "QKE_paint.h"

#include "UI_layout.h"
#include "UI_popup.h"

#include "RNA_access.h"
#include "RNA_define.h"

#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <cstdlib>
#include <cstring>

// A hit name holds the base's selcol in its low 16 bits, and anything in the high 16 bits marks a
// bone. 0x00020003 is a bone hit belonging to the base with selcol 3.
static constexpr unsigned int BONE_HIT_BITS = 0xFFFF0000u;
/* GL pick capacity of the three passes together, in unsigned ints. */
static constexpr int PICK_CAPACITY = 10000;
// Size of the fixed candidate array; collecting stops once it is full.
static constexpr int PICK_MENU_MAX = 22;

// Starts far from the positions inside a region, so a first click there does not count as a
// repeat.
short view3d_pick_last_mouse[2] = {-100, -100};

static bool base_selectable(const View3D *v3d, const Base *base)
{
  return base->object && (base->lay & v3d->lay) &&
         !(base->object->restrictflag & (OB_RESTRICT_VIEW | OB_RESTRICT_SELECT));
}

static bool hits_have_bones(const unsigned int *hits, int count)
{
  for (int i = 0; i < count; i++) {
    // Records are four integers long and the name is the last of them.
    if (hits[4 * i + 3] & BONE_HIT_BITS) {
      return true;
    }
  }
  return false;
}

static Base *next_wrapped(Scene *scene, Base *base)
{
  return base->next ? base->next : static_cast<Base *>(scene->base.first);
}

// Picks with boxes reaching 14, 9 and 5 pixels from the mouse, storing the results one after
// another in buffer. The smallest box with a bone hit wins, or without bones the smallest box with
// any hit; its records are moved to the front and counted in the return value.
int view3d_pick_hits(ViewContext3D *vc, unsigned int *buffer, const short mouse[2])
{
  const int x = mouse[0], y = mouse[1];
  auto pick = [&](int offset, int half) {
    const rcti rect = {x - half, x + half, y - half, y + half};
    // Each pass gets only the room the earlier ones left. An overflow comes back negative and
    // counts as no hits.
    const int got = ED_view3d_opengl_select(vc, buffer + offset, unsigned(PICK_CAPACITY - offset),
                                            &rect);
    return got > 0 ? got : 0;
  };
  const int hits14 = pick(0, 14);
  if (hits14 == 0) {
    return 0;
  }
  const bool bones14 = hits_have_bones(buffer, hits14);
  const int offs9 = 4 * hits14;
  const int hits9 = pick(offs9, 9);
  const bool bones9 = hits_have_bones(buffer + offs9, hits9);
  // Offsets are in integers, four per hit: 6 hits in the first pass and 3 in the second put the
  // third at 36. If that one finds nothing, the 3 records at offset 24 are used.
  const int offs5 = offs9 + 4 * hits9;
  int hits5 = 0;
  bool bones5 = false;
  if (hits9 > 0) {
    hits5 = pick(offs5, 5);
    bones5 = hits_have_bones(buffer + offs5, hits5);
  }
  int offset = 0, count = hits14;
  if (bones5) {
    offset = offs5, count = hits5;
  }
  else if (bones9) {
    offset = offs9, count = hits9;
  }
  else if (bones14) {
    offset = 0, count = hits14;
  }
  else if (hits5 > 0) {
    offset = offs5, count = hits5;
  }
  else if (hits9 > 0) {
    offset = offs9, count = hits9;
  }
  if (offset) {
    // Source and target can overlap, which memmove allows and memcpy does not.
    std::memmove(buffer, buffer + offset, sizeof(unsigned int) * 4 * size_t(count));
  }
  return count;
}

/* The first base on the view's layers with that pick name. Name 0 is never drawn (it marks
 * bases that cannot be selected), so it never chooses one. */
static Base *base_of_name(Scene *scene, View3D *v3d, unsigned int name)
{
  if (name == 0) {
    return nullptr;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    // Bases off the view's layers were not renamed by the pass and may hold a stale name, hence
    // the layer test.
    if ((base->lay & v3d->lay) && unsigned(base->selcol) == name) {
      return base;
    }
  }
  return nullptr;
}

// Chooses the nearest hit in draw types above 2, and otherwise the first hit base in scene order
// from start. A click within 2 pixels of the last one also takes the second way, unless bones were
// hit, so repeated clicks walk through overlapping objects. start must belong to the scene's list,
// or the walk would not end.
Base *view3d_pick_choose_base(ViewContext3D *vc, const short mouse[2], const unsigned int *hits,
                              int count, Base *start, bool has_bones)
{
  Scene *scene = vc->scene;
  View3D *v3d = vc->view3d;
  bool nearest = false;
  if (v3d->drawtype > 2) {
    nearest = true;
    if (std::abs(mouse[0] - view3d_pick_last_mouse[0]) <= 2 &&
        std::abs(mouse[1] - view3d_pick_last_mouse[1]) <= 2 && !has_bones) {
      nearest = false;
    }
  }
  view3d_pick_last_mouse[0] = mouse[0];
  view3d_pick_last_mouse[1] = mouse[1];

  if (nearest) {
    unsigned int min_depth = 0xFFFFFFFFu, name = 0;
    Base *active = scene->basact;
    // A selected active object gives way to others under the mouse. 0 means nothing is skipped,
    // and a single hit is not skipped, so the active object can still be clicked.
    const unsigned int skip =
        (!has_bones && active && (active->flag & BA_SELECT) && count > 1) ? unsigned(active->selcol)
                                                                          : 0;
    for (int i = 0; i < count; i++) {
      const unsigned int depth = hits[4 * i + 1], hit = hits[4 * i + 3];
      // Once a bone was hit, plain object hits no longer compete, even if they are nearer.
      if (has_bones && !(hit & BONE_HIT_BITS)) {
        continue;
      }
      if (!has_bones && skip && (hit & 0xFFFF) == skip) {
        continue;
      }
      if (depth < min_depth) {
        min_depth = depth;
        name = hit & 0xFFFF;
      }
    }
    return base_of_name(scene, v3d, name);
  }
  if (!start) {
    return nullptr;
  }
  // Goes once round the list. When start follows the active base, the active one is tried last, so
  // a repeated click prefers something else.
  Base *base = start;
  do {
    if (base->object && (base->lay & v3d->lay) &&
        !(base->object->restrictflag & OB_RESTRICT_SELECT) && base->selcol) {
      for (int i = 0; i < count; i++) {
        const unsigned int hit = hits[4 * i + 3];
        if ((!has_bones || (hit & BONE_HIT_BITS)) && (hit & 0xFFFF) == unsigned(base->selcol)) {
          return base;
        }
      }
    }
    base = next_wrapped(scene, base);
  } while (base != start);
  return nullptr;
}

// Lists the bases under the mouse, by hit name or, when hits is null, by a projected origin less
// than 15 pixels away, x and y distance added. A single match is returned directly. Otherwise a
// menu is opened and null returned, and the chosen item runs the select operator later.
Base *view3d_object_pick_menu(bContext *C, ViewContext3D *vc, const unsigned int *hits, int count,
                              const short mouse[2], int extend)
{
  Base *taken[PICK_MENU_MAX];
  int n = 0;
  ListBase list = {};
  CTX_get_selectable_bases(C, &list);
  for (ContextCollectionItem *item = static_cast<ContextCollectionItem *>(list.first);
       item && n < PICK_MENU_MAX; item = item->next) {
    Base *base = static_cast<Base *>(item->ptr.data);
    if (!base || !base->object) {
      continue;
    }
    bool take = false;
    if (hits) {
      for (int i = 0; i < count && !take; i++) {
        take = hits[4 * i + 3] == unsigned(base->selcol);
      }
    }
    else {
      short co[2] = {0, 0};
      ED_view3d_project_short_clipped(vc->region, base->object->obmat[3], co);
      base->sx = co[0];
      base->sy = co[1];
      take = std::abs(co[0] - mouse[0]) + std::abs(co[1] - mouse[1]) < 15;
    }
    if (take) {
      // Each match goes to the front, so the menu shows them in reverse order.
      std::memmove(taken + 1, taken, sizeof(Base *) * size_t(n));
      taken[0] = base;
      n++;
    }
  }
  // Only the list items are freed; the bases in taken belong to the scene.
  QVI_list_free_links(&list);
  if (n == 1) {
    return taken[0];
  }
  /* The selection happens when an item is chosen. */
  uiPupMenuRecord *pup = uiPupMenuBegin(C, "Select Object", 0);
  if (!pup) {
    return nullptr;
  }
  uiLayout *column = uiLayoutColumn(uiPupMenuLayout(pup), 0);
  for (int i = 0; i < n; i++) {
    Object *ob = taken[i]->object;
    // The first two characters of the ID name are skipped, both in the label and in the name
    // handed to the operator.
    PointerRNA props = uiItemOpFull(column, "OBJECT_OT_select_name", ob->id.name + 2,
                                    ui_id_icon(&ob->id), nullptr, WM_OP_EXEC_DEFAULT,
                                    OP_ITEM_RETURN_PROPS);
    if (props.data) {
      RNA_string_set(&props, "name", ob->id.name + 2);
      RNA_boolean_set(&props, "extend", extend);
    }
  }
  uiPupMenuFinish(C, pup);
  return nullptr;
}

// A null keep deselects everything.
void view3d_deselect_all_except(Scene *scene, Base *keep)
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base != keep && (base->flag & BA_SELECT)) {
      ED_object_base_select_set(base, 0);
    }
  }
}

int view3d_object_pick(bContext *C, const short mouse[2], int extend, int center, int enumerate)
{
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  Scene *scene = vc.scene;
  View3D *v3d = vc.view3d;
  if (!scene || !v3d || !vc.region || !vc.region_view) {
    return 0;
  }
  Base *active = scene->basact;
  Base *start = static_cast<Base *>(scene->base.first);
  // Starting after the active base is what makes repeated clicks move on to the next one.
  if (active && active->next) {
    start = active->next;
  }
  Base *chosen = nullptr;
  int result = 0;

  if (!vc.edit_object && center) {
    if (enumerate) {
      chosen = view3d_object_pick_menu(C, &vc, nullptr, 0, mouse, extend);
    }
    else if (start) {
      int best = 100;
      Base *base = start;
      do {
        if (base_selectable(v3d, base)) {
          short co[2] = {0, 0};
          ED_view3d_project_short_clipped(vc.region, base->object->obmat[3], co);
          base->sx = co[0];
          base->sy = co[1];
          int dist = std::abs(co[0] - mouse[0]) + std::abs(co[1] - mouse[1]);
          if (base == active) {
            // The handicap lets a close neighbour win over the active object: active at distance 5
            // counts as 15 and loses to one at 12. Only distances below 100 qualify.
            dist += 10;
          }
          if (dist < best) {
            chosen = base;
            best = dist;
          }
        }
        base = next_wrapped(scene, base);
      } while (base != start);
    }
  }
  else {
    unsigned int *buffer =
        MEM_calloc_array<unsigned int>(size_t(4 * PICK_CAPACITY), "view3d pick hits");
    if (!buffer) {
      return 0;
    }
    const int hits = view3d_pick_hits(&vc, buffer, mouse);
    if (hits > 0) {
      const bool has_bones = hits_have_bones(buffer, hits);
      if (!has_bones && enumerate) {
        chosen = view3d_object_pick_menu(C, &vc, buffer, hits, mouse, extend);
      }
      else {
        chosen = view3d_pick_choose_base(&vc, mouse, buffer, hits, start, has_bones);
      }
      if (has_bones && chosen) {
        // When the handler accepts a bone, the armature is selected along with it and the result
        // is 1 even if no base is left to process below.
        if (ED_view3d_select_hooks.pose_select_from_hits &&
            ED_view3d_select_hooks.pose_select_from_hits(scene, chosen, buffer, hits, extend)) {
          chosen->flag |= BA_SELECT;
          chosen->object->flag = short(chosen->flag);
          result = 1;
          WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, chosen->object);
          WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_ACTIVE, chosen->object);
          // With weight paint on, the painted object has to stay active, so the armature is not
          // passed on.
          if (scene->basact && scene->basact->object &&
              (scene->basact->object->mode & OB_MODE_WEIGHT_PAINT)) {
            chosen = nullptr;
          }
        }
        // A bone click on the active armature must not run the object selection below, where
        // extend would deselect it.
        if (chosen == scene->basact) {
          chosen = nullptr;
        }
      }
    }
    MEM_free_block(buffer);
  }

  if (!chosen) {
    return result;
  }
  result = 1;
  // In edit mode the base is selected but not made active.
  if (vc.edit_object) {
    view3d_deselect_all_except(scene, chosen);
    ED_object_base_select_set(chosen, 1);
  }
  else if (base_selectable(v3d, chosen)) {
    if (extend) {
      // With extend, a selected base that is not active only becomes active; the active one is
      // deselected but stays active; an unselected one is selected and made active.
      if (chosen->flag & BA_SELECT) {
        if (chosen != active) {
          ED_object_base_set_active(C, chosen);
          WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
          return 1;
        }
        ED_object_base_select_set(chosen, 0);
      }
      else {
        ED_object_base_select_set(chosen, 1);
      }
    }
    else {
      view3d_deselect_all_except(scene, chosen);
      ED_object_base_select_set(chosen, 1);
    }
    if (chosen != active) {
      ED_object_base_set_active(C, chosen);
    }
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
  }
  return result;
}

/* The region's GL context; without a window (no sub-window to make current) the caller's
 * context stays. */
static void needs_opengl(bContext *C)
{
  if (CTX_get_window(C)) {
    view3d_operator_needs_opengl(C);
  }
}

// Returns the base a click would find, or null, and leaves selection and active object alone. The
// walk starts at the first base, not after the active one.
Base *ED_view3d_pick_base(bContext *C, const short mouse[2])
{
  needs_opengl(C);
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  if (!vc.scene || !vc.view3d || !vc.region || !vc.region_view) {
    return nullptr;
  }
  unsigned int *buffer =
      MEM_calloc_array<unsigned int>(size_t(4 * PICK_CAPACITY), "view3d pick hits");
  if (!buffer) {
    return nullptr;
  }
  Base *base = nullptr;
  const int hits = view3d_pick_hits(&vc, buffer, mouse);
  if (hits > 0) {
    base = view3d_pick_choose_base(&vc, mouse, buffer, hits,
                                   static_cast<Base *>(vc.scene->base.first),
                                   hits_have_bones(buffer, hits));
  }
  MEM_free_block(buffer);
  return base;
}

/* ---- The operator ---- */

static int view3d_select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Edit mode takes precedence over the modes of the active object. Unless sculpt mode cancels it
  // or particle edit returns its own status, the event is passed through, with OPERATOR_FINISHED
  // added when something was picked.
  const int extend = RNA_boolean_get(op->ptr, "extend");
  const int center = RNA_boolean_get(op->ptr, "center");
  const int enumerate = RNA_boolean_get(op->ptr, "enumerate");
  needs_opengl(C);
  const short mouse[2] = {event->region_x, event->region_y};
  Object *obedit = CTX_get_edit_object(C);
  Object *active = CTX_get_active_object(C);
  const ED_View3DSelectHooks &hooks = ED_view3d_select_hooks;
  // An empty hook counts as nothing picked.
  auto call = [&](int (*fn)(bContext *, const short *, int)) {
    return fn ? fn(C, mouse, extend) : 0;
  };
  int picked = 0;
  if (obedit) {
    switch (obedit->type) {
      case OB_MESH:
        picked = call(EM_mesh_edit_hooks.select_pick);
        break;
      case OB_CURVE:
      case OB_SURFACE:
        picked = call(hooks.curve_select_pick);
        break;
      case OB_META:
        picked = call(hooks.mball_select_pick);
        break;
      case OB_LATTICE:
        picked = call(hooks.lattice_select_pick);
        break;
      case OB_ARMATURE:
        picked = call(hooks.armature_select_pick);
        break;
      default:
        return OPERATOR_PASS_THROUGH;
    }
  }
  else if (active && (active->mode & OB_MODE_SCULPT)) {
    return OPERATOR_CANCELLED;
  }
  else if (active && (active->mode & OB_MODE_PARTICLE_EDIT)) {
    return PE_select_nearest(C, mouse, extend);
  }
  else if (active && QKE_paint_face_mask_enabled(active)) {
    picked = EM_mesh_edit_hooks.paint_face_select_pick
                 ? EM_mesh_edit_hooks.paint_face_select_pick(C, active, mouse, extend)
                 : 0;
  }
  else {
    picked = view3d_object_pick(C, mouse, extend, center, enumerate);
  }
  return picked ? (OPERATOR_FINISHED | OPERATOR_PASS_THROUGH) : OPERATOR_PASS_THROUGH;
}

static bool view3d_select_poll(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

void VIEW3D_OT_select(wmOperatorType *ot)
{
  ot->ui_name = "Activate/Select";
  ot->idname = "VIEW3D_OT_select";
  ot->tip = "Activate/select item(s)";
  ot->on_invoke = view3d_select_invoke;
  ot->on_poll = view3d_select_poll;
  ot->flag = OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend",
                       "Extend selection instead of deselecting everything first.");
  RNA_def_boolean_prop(ot->props_struct, "center", 0, "Center",
                       "Use the object center when selecting (object mode only).");
  RNA_def_boolean_prop(ot->props_struct, "enumerate", 0, "Enumerate",
                       "List objects under the mouse (object mode only).");
}

void view3d_select_operatortypes(void)
{
  WM_operatortype_register(VIEW3D_OT_select);
}

Object *ED_view3d_object_under_mouse(bContext *C, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  // Only the main region holds the 3D view data that picking needs; over headers and side regions
  // the result is null.
  if (!region || region->regiontype != RGN_TYPE_WINDOW || !region->regiondata) {
    return nullptr;
  }
  // Window to region coordinates: window x 350 in a region starting at 200 becomes 150.
  const short mouse[2] = {short(event->win_x - region->winrct.xmin),
                          short(event->win_y - region->winrct.ymin)};
  Base *base = ED_view3d_pick_base(C, mouse);
  return base ? base->object : nullptr;
}
