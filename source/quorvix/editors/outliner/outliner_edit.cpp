/* Operators that change which rows are open, the outliner selection of every row, or where the
 * view looks; none of them touches document data. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_screen.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace
{

// Operators can run without a region, in which case there is nothing to tag and the change shows
// at the next draw of the editor.
void redraw(bContext *C)
{
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
}

// Offers the click to each top-level row in turn; outliner_item_openclose_at searches below that
// row itself, so the loop stops at the first one that takes it. A click that hits no row still
// finishes and redraws.
int item_openclose_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  OutlinerClick click;
  if (!outliner_click_of(C, event, &click)) {
    return OPERATOR_CANCELLED;
  }
  const bool all = RNA_boolean_get(op->ptr, "all");
  for (auto *te = static_cast<TreeElem *>(click.soops->tree.first); te; te = te->next) {
    if (outliner_item_openclose_at(click.soops, te, all, click.mval)) {
      break;
    }
  }
  ED_region_mark_redraw(click.region);
  return OPERATOR_FINISHED;
}

// One closed row anywhere is enough to make this open everything; it closes everything just when
// outliner_flag_depth finds no closed row and returns 0. A half-open tree therefore takes two runs
// to collapse.
int expanded_toggle_exec(bContext *C, wmOperator *)
{
  SpaceOops *soops = outliner_space_of(C);
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  const bool any_closed = outliner_flag_depth(soops, &soops->tree, STORE_CLOSED, 1) != 0;
  outliner_flag_set_all(soops, &soops->tree, STORE_CLOSED, !any_closed);
  redraw(C);
  return OPERATOR_FINISHED;
}

int selected_toggle_exec(bContext *C, wmOperator *)
{
  SpaceOops *soops = outliner_space_of(C);
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  const bool any_selected = outliner_flag_depth(soops, &soops->tree, STORE_SELECTED, 1) != 0;
  outliner_flag_set_all(soops, &soops->tree, STORE_SELECTED, !any_selected);
  // Selecting rows does not alter which rows exist, so the tree may be kept. The open/close
  // operators leave this flag alone because the builder skips the children of some closed rows,
  // and opening those needs a new build.
  soops->storeflag |= STOREFLAG_KEEP_TREE;
  redraw(C);
  return OPERATOR_FINISHED;
}

int show_one_level_exec(bContext *C, wmOperator *op)
{
  SpaceOops *soops = outliner_space_of(C);
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  outliner_show_one_level(soops, RNA_boolean_get(op->ptr, "open"));
  redraw(C);
  return OPERATOR_FINISHED;
}

int show_hierarchy_exec(bContext *C, wmOperator *)
{
  SpaceOops *soops = outliner_space_of(C);
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  outliner_open_hierarchy(soops, &soops->tree, CTX_get_scene(C));
  redraw(C);
  return OPERATOR_FINISHED;
}

// Needs an active object as well as the editor and region, and cancels otherwise. If the object
// has no row the view stays put, yet the operator still finishes.
int show_active_exec(bContext *C, wmOperator *)
{
  // Fetched before the search below, since this call may rebuild the tree and would leave an
  // earlier row pointer dangling.
  SpaceOops *soops = outliner_space_of(C);
  ARegion *region = CTX_get_region(C);
  Scene *scene = CTX_get_scene(C);
  Object *ob = scene && scene->basact ? scene->basact->object : nullptr;
  if (!soops || !region || !ob) {
    return OPERATOR_CANCELLED;
  }
  if (TreeElem *te = outliner_find_object_element(soops, &soops->tree, ob)) {
    outliner_view_center_on(&region->v2d, te);
    soops->storeflag |= STOREFLAG_KEEP_TREE;
  }
  ED_region_mark_redraw(region);
  return OPERATOR_FINISHED;
}

} // namespace

// Fills in what the outliner operators share. The caller must still set on_exec or on_invoke and
// add its properties.
void outliner_operator_define(wmOperatorType *ot, const char *idname, const char *ui_name,
                              const char *tip, short flag)
{
  ot->idname = idname;
  ot->ui_name = ui_name;
  ot->tip = tip;
  ot->on_poll = [](bContext *C) { return ED_poll_outliner_active(C) != 0; };
  ot->flag = flag;
}

// Checks the space type before the cast, so callers get null in any other editor. It can replace
// the whole tree: take TreeElem pointers after calling it, not before.
SpaceOops *outliner_space_of(const bContext *C)
{
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  if (!sl || sl->spacetype != SPACE_OUTLINER) {
    return nullptr;
  }
  auto *soops = reinterpret_cast<SpaceOops *>(sl);
  /* An undo or load since the last draw: the operators walk the tree of the data in use. */
  if (soops->storeflag & STOREFLAG_TREE_STALE) {
    outliner_tree_rebuild(soops, CTX_get_main(C), CTX_get_scene(C));
  }
  return soops;
}

// Turns the event's region position into view coordinates, the space in which rows are placed. On
// false r_click is partly filled and must not be used.
bool outliner_click_of(bContext *C, const wmEvent *event, OutlinerClick *r_click)
{
  r_click->soops = outliner_space_of(C);
  r_click->region = CTX_get_region(C);
  if (!r_click->soops || !r_click->region) {
    return false;
  }
  UI_view2d_from_region_coords(&r_click->region->v2d, event->region_x, event->region_y,
                               &r_click->mval[0], &r_click->mval[1]);
  return true;
}

// Returns 1 when the height of the click matches a row with a stored state, else 0 so that the
// caller tries the next top-level row. The x position plays no part.
int outliner_item_openclose_at(SpaceOops *soops, TreeElem *te, bool all, const float mval[2])
{
  TreeElem *hit = outliner_row_at(te, mval[1]);
  TreeStoreElem *tselem = hit ? outliner_store_elem(soops, hit) : nullptr;
  if (!tselem) {
    return 0;
  }
  if (all) {
    // The clicked row is opened in both directions of the toggle, so it stays open even when
    // everything below it is being closed, and the result can be seen.
    tselem->flag &= ~STORE_CLOSED;
    const bool any_closed = outliner_flag_depth(soops, &hit->subtree, STORE_CLOSED, 1) != 0;
    outliner_flag_set_all(soops, &hit->subtree, STORE_CLOSED, !any_closed);
  } else {
    tselem->flag ^= STORE_CLOSED;
  }
  return 1;
}

// Opening touches depths up to and including limit, closing touches limit and deeper; the other
// rows keep their state. It descends into closed rows too, so depth counts tree levels and not
// visible ones. Callers start at depth 1.
void outliner_open_by_depth(SpaceOops *soops, ListBase *lb, int depth, int limit, bool open)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    if (TreeStoreElem *tselem = outliner_store_elem(soops, te)) {
      if (open && depth <= limit) {
        tselem->flag &= ~STORE_CLOSED;
      } else if (!open && depth >= limit) {
        tselem->flag |= STORE_CLOSED;
      }
    }
    outliner_open_by_depth(soops, &te->subtree, depth + 1, limit, open);
  }
}

void outliner_show_one_level(SpaceOops *soops, bool open)
{
  // Depths count from 1 here, which leaves 0 to mean that no row is closed.
  int level = outliner_flag_depth(soops, &soops->tree, STORE_CLOSED, 1);
  if (open) {
    if (level) {
      // With level 3, the closed flag is cleared at depths 1 to 3 and deeper rows keep theirs.
      outliner_open_by_depth(soops, &soops->tree, 1, level, true);
    }
    return;
  }
  if (level == 0) {
    // With nothing closed, start from the deepest level, so the first step hides just the bottom
    // of the tree.
    level = outliner_max_depth(soops, &soops->tree, 0);
  }
  if (level) {
    // Closing works one level above the one found: level 3 gives limit 2, so rows at depth 2 and
    // deeper are closed.
    outliner_open_by_depth(soops, &soops->tree, 1, level - 1, false);
  }
}

bool outliner_has_object_descendant(const SpaceOops *soops, const ListBase *lb)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    // Both tests are needed: pose, modifier and constraint rows are built with the object as owner
    // and so carry its idcode as well, but they are not object rows.
    if (tselem && tselem->type == OE_ID && te->idcode == ID_OB) {
      return true;
    }
    if (outliner_has_object_descendant(soops, &te->subtree)) {
      return true;
    }
  }
  return false;
}

// Leaves open the current scene and the objects that have other objects below them. Rows that are
// not IDs get closed, while IDs other than scenes and objects keep their state. Closed rows are
// not entered, so what lies below them is untouched.
void outliner_open_hierarchy(SpaceOops *soops, ListBase *lb, const Scene *scene)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    if (tselem->type != OE_ID) {
      tselem->flag |= STORE_CLOSED;
    } else if (te->idcode == ID_SC || te->idcode == ID_OB) {
      const bool open = te->idcode == ID_SC ? tselem->id == &scene->id
                                            : outliner_has_object_descendant(soops, &te->subtree);
      tselem->flag =
          open ? short(tselem->flag & ~STORE_CLOSED) : short(tselem->flag | STORE_CLOSED);
    }
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_open_hierarchy(soops, &te->subtree, scene);
    }
  }
}

// Depth-first search that returns the first row standing for the object itself. It descends
// through scenes and objects alone, where child objects can sit, and skips rows that merely refer
// to an object, such as modifier links.
TreeElem *outliner_find_object_element(const SpaceOops *soops, const ListBase *lb, const Object *ob)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem || tselem->type != OE_ID) {
      continue;
    }
    if (tselem->id == &ob->id) {
      return te;
    }
    if (te->idcode == ID_OB || te->idcode == ID_SC) {
      if (TreeElem *found = outliner_find_object_element(soops, &te->subtree, ob)) {
        return found;
      }
    }
  }
  return nullptr;
}

// Moves the view without changing its width, and sets its height to that of the mask. Rows lie at
// negative y, below a top edge at 0.
void outliner_view_center_on(View2D *v2d, const TreeElem *te)
{
  const int h = v2d->mask.ymax - v2d->mask.ymin;
  float top = te->ys + float(h / 2);
  // Rows near the top cannot be centred without showing space above the tree. With h 300, a row at
  // -500 gives the range -650 to -350, but a row at -100 would give a top of 50, so it is clamped
  // to -300 to 0.
  if (top > 0.0f) {
    top = 0.0f;
  }
  v2d->cur.ymax = top;
  v2d->cur.ymin = top - float(h);
  // Brings the left edge to the row's indent in whole units: xs 20.7 with xmin 5 moves the view by
  // 15. Both edges get the same shift, which keeps the width.
  const float dx = float(int(te->xs - v2d->cur.xmin));
  v2d->cur.xmin += dx;
  v2d->cur.xmax += dx;
}

void OUTLINER_OT_item_openclose(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_item_openclose", "Open/Close Item", "", 0);
  // Set as invoke and not exec because the operator needs the event's position to find the row.
  ot->on_invoke = item_openclose_invoke;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All", "Close or open all items.");
}

void OUTLINER_OT_expanded_toggle(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_expanded_toggle", "Expand/Collapse All",
                           "Expand/Collapse all items", OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = expanded_toggle_exec;
}

void OUTLINER_OT_show_one_level(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_show_one_level", "Show/Hide One Level", "",
                           OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = show_one_level_exec;
  RNA_def_boolean_prop(ot->props_struct, "open", 1, "Open", "Expand all entries one level deep.");
}

void OUTLINER_OT_show_hierarchy(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_show_hierarchy", "Show Hierarchy",
                           "Open all object entries and close all others",
                           OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = show_hierarchy_exec;
}

void OUTLINER_OT_selected_toggle(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_selected_toggle", "Toggle Selected",
                           "Toggle the Outliner selection of items", OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = selected_toggle_exec;
}

void OUTLINER_OT_show_active(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_show_active", "Show Active",
                           "Adjust the view so that the active Object is shown centered",
                           OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = show_active_exec;
}
