/* Object-mode selection over lists of bases: all, inverse, by type and layer, by shared links,
 * by relations and shared properties, by group, name, mirrored side name and at random. */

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

#include "QKE_base_select.h"
#include "QKE_context.h"
#include "QKE_deform.h"
#include "QKE_group.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_rand.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "MEM_guardedalloc.h"

#include "group_types.h"
#include "id_types.h"
#include "material_types.h"
#include "texture_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Sent by finish() with the scene, so the operators here announce a selection change in the same
// way.
constexpr unsigned NOTE_SELECT = NOTIFY_SCENE | NDATA_OBJECT_SELECT;
// Limits how many matching groups select_grouped_group collects, and with that the length of its
// popup.
constexpr int MAX_GROUPS_LISTED = 24;

// Toggle is not applied to bases one by one: select_all_exec first turns it into select or
// deselect for the whole set.
enum { SEL_TOGGLE = 0, SEL_SELECT = 1, SEL_DESELECT = 2, SEL_INVERT = 3 };

void select_base(Base *base, bool select)
{
  ED_object_base_select_set(base, select ? 1 : 0);
}

/* Select linked sets the bit directly: it reaches objects that are not selectable. */
void select_base_forced(Base *base)
{
  // Writing the bit directly means the object's flag copy has to be updated here as well;
  // otherwise base and object would disagree about the selection.
  base->flag |= BA_SELECT;
  if (base->object) {
    base->object->flag = short(base->flag);
  }
}

// Covers the visible bases only, so a selection on a hidden layer survives a selection made
// without "extend".
void deselect_all_visible(bContext *C)
{
  for (Base *base : object_context_bases(C, "visible_bases")) {
    select_base(base, false);
  }
}

// Call this just for operators that define an "extend" property, either through select_define or
// by themselves.
bool extend_get(wmOperator *op)
{
  return RNA_boolean_get(op->ptr, "extend") != 0;
}

int finish(bContext *C)
{
  WM_notifier_add(C, NOTE_SELECT, CTX_get_scene(C));
  return OPERATOR_FINISHED;
}

// Takes the active object from the scene's active base, and gives null when there is no scene or
// no active base.
Object *active_object_of_scene(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return scene && scene->basact ? scene->basact->object : nullptr;
}

// Checks layer, visibility and selectability for a base found through a direct scene lookup, which
// has not gone through a context list that filters them.
bool view_layer_ok(bContext *C, const Base *base)
{
  View3D *v3d = CTX_get_view3d_space(C);
  // The 3D view's layers take precedence over the scene's. With neither present the mask is 0, so
  // no base passes.
  unsigned lay = v3d ? unsigned(v3d->lay) : (CTX_get_scene(C) ? CTX_get_scene(C)->lay : 0u);
  return (unsigned(base->lay) & lay) && !(base->object->restrictflag & OB_RESTRICT_VIEW) &&
         !(base->object->restrictflag & OB_RESTRICT_SELECT);
}

/* ---- All, inverse, type, layer ---- */

int select_all_exec(bContext *C, wmOperator *op)
{
  const std::vector<Base *> bases = object_context_bases(C, "visible_bases");
  if (bases.empty()) {
    // With nothing visible the event is passed on, so another handler can use it.
    return OPERATOR_PASS_THROUGH;
  }
  int action = RNA_enum_get(op->ptr, "action");
  if (action == SEL_TOGGLE) {
    // Toggle assumes select and switches to deselect at the first selected base. With one of three
    // objects selected, all three end up deselected; with none selected, all three become
    // selected.
    action = SEL_SELECT;
    for (Base *base : bases) {
      if (base->flag & BA_SELECT) {
        action = SEL_DESELECT;
        break;
      }
    }
  }
  for (Base *base : bases) {
    switch (action) {
    case SEL_SELECT:
      select_base(base, true);
      break;
    case SEL_DESELECT:
      select_base(base, false);
      break;
    case SEL_INVERT:
      select_base(base, !(base->flag & BA_SELECT));
      break;
    default:
      break;
    }
  }
  return finish(C);
}

int select_inverse_exec(bContext *C, wmOperator *)
{
  for (Base *base : object_context_bases(C, "visible_bases")) {
    // Each base is judged by its own current state, so the order of the list does not affect the
    // result.
    select_base(base, !(base->flag & BA_SELECT));
  }
  return finish(C);
}

int select_by_type_exec(bContext *C, wmOperator *op)
{
  const int type = RNA_enum_get(op->ptr, "type");
  // Clearing comes before matching, or it would wipe out the new selection. The other operators
  // with "extend" that clear everything up front keep the same order.
  if (!extend_get(op)) {
    deselect_all_visible(C);
  }
  for (Base *base : object_context_bases(C, "visible_bases")) {
    if (base->object->type == type) {
      select_base(base, true);
    }
  }
  return finish(C);
}

int select_by_layer_exec(bContext *C, wmOperator *op)
{
  // Layers count from 1 and bits from 0, so layer 3 gives 1 << 2, which is 4. The property's range
  // of 1 to 20 keeps the shift between 0 and 19.
  const unsigned bit = 1u << (RNA_int_get(op->ptr, "layer") - 1);
  if (!extend_get(op)) {
    deselect_all_visible(C);
  }
  for (Base *base : object_context_bases(C, "visible_bases")) {
    // This is an equality test, not a shared-bit test. For layer 3 (bit 4), a base with lay 4
    // matches, while one on layers 1 and 3 has lay 5 and does not.
    if (unsigned(base->lay) == bit) {
      select_base(base, true);
    }
  }
  return finish(C);
}

/* ---- Linked ---- */

enum {
  LINKED_OBDATA = 2,
  LINKED_MATERIAL,
  LINKED_TEXTURE,
  LINKED_DUPGROUP,
  LINKED_PARTICLE,
  LINKED_LIBRARY,
  LINKED_LIBRARY_OBDATA
};

const EnumPropertyItem select_linked_items[] = {
    {LINKED_OBDATA, "OBDATA", 0, "Object Data", ""},
    {LINKED_MATERIAL, "MATERIAL", 0, "Material", ""},
    {LINKED_TEXTURE, "TEXTURE", 0, "Texture", ""},
    {LINKED_DUPGROUP, "DUPGROUP", 0, "Dupligroup", ""},
    {LINKED_PARTICLE, "PARTICLE", 0, "Particle System", ""},
    {LINKED_LIBRARY, "LIBRARY", 0, "Library", ""},
    {LINKED_LIBRARY_OBDATA, "LIBRARY_OBDATA", 0, "Library (Object Data)", ""},
    {0, nullptr, 0, nullptr, nullptr}};

bool object_has_material(Object *ob, const Material *ma)
{
  // Material slots count from 1 up to and including totcol. An object without slots never enters
  // the loop.
  for (int slot = 1; slot <= ob->totcol; slot++) {
    if (QKE_object_material_get(ob, slot) == ma) {
      return true;
    }
  }
  return false;
}

bool object_has_texture(Object *ob, const Tex *tex)
{
  for (int slot = 1; slot <= ob->totcol; slot++) {
    Material *ma = QKE_object_material_get(ob, slot);
    // Testing ma in the loop condition skips an empty material slot without leaving the outer
    // loop. Texture slots may be empty too, hence the check before reading tex.
    for (int i = 0; ma && i < MAX_MTEX; i++) {
      if (ma->mtex[i] && ma->mtex[i]->tex == tex) {
        return true;
      }
    }
  }
  return false;
}

// Compares the settings each particle system points to, so two different systems using the same
// settings count as shared. One common pair is enough.
bool shares_particle_settings(const Object *ob, const Object *act)
{
  for (auto *a = static_cast<ParticleSystem *>(ob->particlesystem.first); a; a = a->next) {
    for (auto *b = static_cast<ParticleSystem *>(act->particlesystem.first); b; b = b->next) {
      if (a->part == b->part) {
        return true;
      }
    }
  }
  return false;
}

// Null means either no data or data that belongs to no library, so callers that care about the
// difference must test ob->data themselves.
const Library *data_lib(const Object *ob)
{
  return ob->data ? static_cast<const ID *>(ob->data)->lib : nullptr;
}

int select_linked_exec(bContext *C, wmOperator *op)
{
  Object *act = active_object_of_scene(C);
  if (!act) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "No Active Object");
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  Material *ma = nullptr;
  Tex *tex = nullptr;
  // All checks on the active object run before anything is deselected. A link type that cannot
  // work for it cancels here with the selection intact.
  switch (type) {
  case LINKED_OBDATA:
  case LINKED_LIBRARY_OBDATA:
    if (!act->data) {
      return OPERATOR_CANCELLED;
    }
    break;
  case LINKED_MATERIAL:
  case LINKED_TEXTURE:
    ma = QKE_object_material_get(act, act->actcol);
    if (!ma) {
      return OPERATOR_CANCELLED;
    }
    if (type == LINKED_TEXTURE) {
      // The active texture index is checked against the slot array before use, and the slot it
      // names may still be empty.
      MTex *slot = ma->texact >= 0 && ma->texact < MAX_MTEX ? ma->mtex[int(ma->texact)] : nullptr;
      tex = slot ? slot->tex : nullptr;
      if (!tex) {
        return OPERATOR_CANCELLED;
      }
    }
    break;
  case LINKED_DUPGROUP:
    if (!act->dup_group) {
      return OPERATOR_CANCELLED;
    }
    break;
  case LINKED_PARTICLE:
    if (!act->particlesystem.first) {
      return OPERATOR_CANCELLED;
    }
    break;
  // Needs no check: a null library is a valid value, and it matches the other objects that come
  // from no library.
  case LINKED_LIBRARY:
    break;
  default:
    return OPERATOR_CANCELLED;
  }
  if (!extend_get(op)) {
    deselect_all_visible(C);
  }
  bool changed = false;
  for (Base *base : object_context_bases(C, "visible_bases")) {
    Object *ob = base->object;
    bool match = false;
    switch (type) {
    case LINKED_OBDATA:
      match = ob->data == act->data;
      changed = true;
      break;
    case LINKED_MATERIAL:
      match = object_has_material(ob, ma);
      changed |= ob->totcol > 0;
      break;
    case LINKED_TEXTURE:
      match = object_has_texture(ob, tex);
      break;
    case LINKED_DUPGROUP:
      match = ob->dup_group == act->dup_group;
      break;
    case LINKED_PARTICLE:
      match = shares_particle_settings(ob, act);
      break;
    case LINKED_LIBRARY:
      match = ob->id.lib == act->id.lib;
      break;
    case LINKED_LIBRARY_OBDATA:
      // The ob->data test is needed because data_lib also returns null for an object without data,
      // which would then match an active object whose data is local.
      match = ob->data && data_lib(ob) == data_lib(act);
      break;
    default:
      break;
    }
    if (match) {
      select_base_forced(base);
      // Object data and material links set changed in their own cases above, whether or not the
      // base matched. For the other types a match is what counts as a change.
      if (type != LINKED_OBDATA && type != LINKED_MATERIAL) {
        changed = true;
      }
    }
  }
  return changed ? finish(C) : OPERATOR_CANCELLED;
}

/* ---- Grouped ---- */

enum {
  GROUPED_CHILDREN_RECURSIVE = 1,
  GROUPED_CHILDREN,
  GROUPED_PARENT,
  GROUPED_SIBLINGS,
  GROUPED_TYPE,
  GROUPED_LAYER,
  GROUPED_GROUP,
  GROUPED_HOOK,
  GROUPED_PASS,
  GROUPED_COLOR,
  GROUPED_PROPERTIES
};

const EnumPropertyItem select_grouped_items[] = {
    {GROUPED_CHILDREN_RECURSIVE, "CHILDREN_RECURSIVE", 0, "Children", ""},
    {GROUPED_CHILDREN, "CHILDREN", 0, "Immediate Children", ""},
    {GROUPED_PARENT, "PARENT", 0, "Parent", ""},
    {GROUPED_SIBLINGS, "SIBLINGS", 0, "Siblings", "Shared Parent"},
    {GROUPED_TYPE, "TYPE", 0, "Type", "Shared object type"},
    {GROUPED_LAYER, "LAYER", 0, "Layer", "Shared layers"},
    {GROUPED_GROUP, "GROUP", 0, "Group", "Shared group"},
    {GROUPED_HOOK, "HOOK", 0, "Hook", ""},
    {GROUPED_PASS, "PASS", 0, "Pass", "Render pass Index"},
    {GROUPED_COLOR, "COLOR", 0, "Color", "Object Color"},
    {GROUPED_PROPERTIES, "PROPERTIES", 0, "Properties", "Game Properties"},
    {0, nullptr, 0, nullptr, nullptr}};

/* Selects base when it is not selected yet and may be; true when it became selected. */
bool select_new(Base *base)
{
  // An already selected base returns false, so callers can OR the results and learn whether
  // anything really changed.
  if ((base->flag & BA_SELECT) || (base->object->restrictflag & OB_RESTRICT_SELECT)) {
    return false;
  }
  select_base(base, true);
  return true;
}

bool select_children(bContext *C, Object *parent, bool recursive)
{
  bool changed = false;
  // The list is requested again at every level of the recursion. The search goes down through
  // children found in it, and still descends when a child was selected before.
  for (Base *base : object_context_bases(C, "selectable_bases")) {
    if (base->object->parent == parent) {
      changed |= select_new(base);
      if (recursive) {
        changed |= select_children(C, base->object, true);
      }
    }
  }
  return changed;
}

bool has_property_of(const Object *ob, const Object *act)
{
  for (auto *p = static_cast<bProperty *>(act->prop.first); p; p = p->next) {
    for (auto *q = static_cast<bProperty *>(ob->prop.first); q; q = q->next) {
      // Names alone decide. The type and value of the two properties are not compared, and one
      // common name is enough.
      if (std::strcmp(p->name, q->name) == 0) {
        return true;
      }
    }
  }
  return false;
}

bool select_group_members(bContext *C, const Group *group)
{
  bool changed = false;
  for (Base *base : object_context_bases(C, "visible_bases")) {
    // Members that are already selected are passed over, so the result is true only when the
    // selection grew.
    if (!(base->flag & BA_SELECT) && QKE_group_contains_object(base->object, group)) {
      select_base(base, true);
      changed = true;
    }
  }
  return changed;
}

// Acts on the number of groups that hold the active object: none gives false, one is selected at
// once, and several open a popup so the user can choose.
bool select_grouped_group(bContext *C, Object *act)
{
  std::vector<Group *> groups;
  Main *main = CTX_get_main(C);
  for (auto *g = main ? static_cast<Group *>(main->groups.first) : nullptr;
       g && int(groups.size()) < MAX_GROUPS_LISTED; g = static_cast<Group *>(g->id.next)) {
    if (QKE_group_contains_object(act, g)) {
      groups.push_back(g);
    }
  }
  if (groups.empty()) {
    return false;
  }
  if (groups.size() == 1) {
    return select_group_members(C, groups[0]);
  }
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Select Group", 0);
  if (uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr) {
    for (Group *g : groups) {
      // The label skips the two-character ID prefix, but the "group" value keeps it, because
      // select_same_group_exec compares full ID names.
      uiItemOpString(layout, "OBJECT_OT_select_same_group", g->id.name + 2, 0, "group", g->id.name);
    }
  }
  if (menu) {
    uiPupMenuFinish(C, menu);
  }
  // Nothing is selected yet when the popup opens, so this reports no change. The entry the user
  // picks runs OBJECT_OT_select_same_group.
  return false;
}

bool select_grouped_parent(bContext *C, Object *act)
{
  Scene *scene = CTX_get_scene(C);
  Base *base = act->parent ? QKE_scene_find_base(act->parent, scene) : nullptr;
  // A parent that is missing from the scene or fails the view check ends the function before the
  // current active base is touched.
  if (!base || !view_layer_ok(C, base)) {
    return false;
  }
  // The selection moves rather than grows: the old active base is deselected, even with "extend"
  // on, and the parent becomes both selected and active.
  if (Base *basact = CTX_get_active_base(C)) {
    select_base(basact, false);
  }
  select_base(base, true);
  ED_object_base_set_active(C, base);
  return true;
}

bool select_grouped_hook(bContext *C, Object *act)
{
  Scene *scene = CTX_get_scene(C);
  bool changed = false;
  for (auto *md = static_cast<ModifierData *>(act->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_HOOK) {
      continue;
    }
    // The cast is valid because the type was checked just above, and it relies on the hook struct
    // starting with the common modifier data.
    Object *target = reinterpret_cast<HookModifierData *>(md)->object;
    // Reads the selection from the object's copy of the flags, which is one reason that copy must
    // follow the base's.
    if (!target || (target->flag & BA_SELECT)) {
      continue;
    }
    Base *base = QKE_scene_find_base(target, scene);
    if (base && view_layer_ok(C, base)) {
      changed |= select_new(base);
    }
  }
  return changed;
}

int select_grouped_exec(bContext *C, wmOperator *op)
{
  Object *act = active_object_of_scene(C);
  if (!act) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "No Active Object");
    return OPERATOR_CANCELLED;
  }
  bool changed = false;
  if (!extend_get(op)) {
    const std::vector<Base *> visible = object_context_bases(C, "visible_bases");
    // Clearing counts as a change whenever a visible base exists. The operator then finishes and
    // notifies even if no object matches afterwards.
    changed = !visible.empty();
    for (Base *base : visible) {
      select_base(base, false);
    }
  }
  const int type = RNA_enum_get(op->ptr, "type");
  switch (type) {
  case GROUPED_CHILDREN_RECURSIVE:
  case GROUPED_CHILDREN:
    // The recursive and the immediate variant differ just in this flag.
    changed |= select_children(C, act, type == GROUPED_CHILDREN_RECURSIVE);
    break;
  case GROUPED_PARENT:
    changed |= select_grouped_parent(C, act);
    break;
  case GROUPED_GROUP:
    changed |= select_grouped_group(C, act);
    break;
  case GROUPED_HOOK:
    changed |= select_grouped_hook(C, act);
    break;
  // The remaining types compare one object at a time with the active one, so they share a single
  // loop over the selectable bases.
  default:
    for (Base *base : object_context_bases(C, "selectable_bases")) {
      const Object *ob = base->object;
      bool match = false;
      switch (type) {
      case GROUPED_SIBLINGS:
        // Compares parent pointers, so when the active object has no parent, the other objects
        // without one match.
        match = ob->parent == act->parent;
        break;
      case GROUPED_TYPE:
        match = ob->type == act->type;
        break;
      case GROUPED_LAYER:
        // One shared layer is enough here: a base with lay 5 and an active object with lay 4 share
        // bit 4 and match.
        match = (unsigned(base->lay) & unsigned(act->lay)) != 0;
        break;
      case GROUPED_PASS:
        match = ob->index == act->index;
        break;
      case GROUPED_COLOR:
        // Each colour channel may differ by less than 0.005. A red of 0.500 matches 0.504 but not
        // 0.510, and one channel out of range is enough to reject the object.
        match = std::fabs(ob->col[0] - act->col[0]) < 0.005f &&
                std::fabs(ob->col[1] - act->col[1]) < 0.005f &&
                std::fabs(ob->col[2] - act->col[2]) < 0.005f;
        break;
      case GROUPED_PROPERTIES:
        match = has_property_of(ob, act);
        break;
      default:
        break;
      }
      if (match) {
        changed |= select_new(base);
      }
    }
    break;
  }
  return changed ? finish(C) : OPERATOR_CANCELLED;
}

int select_same_group_exec(bContext *C, wmOperator *op)
{
  if (object_context_bases(C, "visible_bases").empty()) {
    return OPERATOR_PASS_THROUGH;
  }
  char name[32];
  RNA_string_get(op->ptr, "group", name);
  Main *main = CTX_get_main(C);
  Group *group = nullptr;
  for (auto *g = main ? static_cast<Group *>(main->groups.first) : nullptr; g;
       g = static_cast<Group *>(g->id.next)) {
    // Compares the full ID name with its prefix, in the form the popup in select_grouped_group
    // passes it.
    if (std::strcmp(g->id.name, name) == 0) {
      group = g;
      break;
    }
  }
  if (!group) {
    return OPERATOR_PASS_THROUGH;
  }
  // Nothing is deselected first, so the group's members are added to whatever is selected.
  select_group_members(C, group);
  return finish(C);
}

/* ---- Name, mirror, random ---- */

int select_name_exec(bContext *C, wmOperator *op)
{
  // The getter allocates the string, and this function owns it. The single free below is reached
  // on every path, so an early return added in between would leak it.
  char *name = RNA_string_get_alloc(op->ptr, "name", nullptr, 0);
  if (!extend_get(op)) {
    deselect_all_visible(C);
  }
  bool found = false;
  for (Base *base : object_context_bases(C, "selectable_bases")) {
    // Skips the two-character ID prefix to compare with the name a user sees. The loop does not
    // stop at a match, so every object of that name is selected.
    if (name && std::strcmp(base->object->id.name + 2, name) == 0) {
      select_base(base, true);
      found = true;
    }
  }
  if (name) {
    MEM_free_block(name);
  }
  return found ? finish(C) : OPERATOR_CANCELLED;
}

int select_mirror_exec(bContext *C, wmOperator *op)
{
  const bool extend = extend_get(op);
  const std::vector<Base *> visible = object_context_bases(C, "visible_bases");
  for (Base *start : object_context_bases(C, "selected_bases")) {
    char name[32];
    // Works on a copy because the flip rewrites its buffer in place; passing the ID name itself
    // would rename the object.
    QVI_str_copy_bounded(name, start->object->id.name + 2, sizeof(name));
    object_side_name_flip(name);
    for (Base *base : visible) {
      if (std::strcmp(base->object->id.name + 2, name) == 0) {
        select_base(base, true);
      }
    }
    // Without "extend" the selection moves from each object to its mirror, and the starting object
    // is released after its counterpart has been searched for.
    if (!extend) {
      select_base(start, false);
    }
  }
  return finish(C);
}

int select_random_exec(bContext *C, wmOperator *op)
{
  const float fraction = RNA_float_get(op->ptr, "percent") / 100.0f;
  if (!extend_get(op)) {
    deselect_all_visible(C);
  }
  for (Base *base : object_context_bases(C, "visible_bases")) {
    // Every base gets its own draw, so the share selected varies from run to run. At 25 percent
    // the fraction is 0.25: a draw of 0.1 selects the base and 0.6 does not.
    if (fraction > QVI_rand_global_float()) {
      select_base(base, true);
    }
  }
  return finish(C);
}

// Registers an operator with the poll shared by this group and, by default, an "extend" property.
// Select name and select random pass false and define "extend" themselves, after their main
// property.
void select_define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   int (*exec)(bContext *, wmOperator *), bool with_extend = true)
{
  object_operator_define(ot, name, idname, tip, exec, object_poll_scene_editable);
  if (with_extend) {
    RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend",
                         "Extend selection instead of deselecting everything first.");
  }
}

} // namespace

// Flips the name in place, so the caller must pass a writable buffer of 32 characters, as
// select_mirror_exec does.
void object_side_name_flip(char name[32])
{
  /* Vertex groups mirror by the same rule. */
  QKE_defgroup_flip_name(name, name, 0);
}

void OBJECT_OT_select_all(wmOperatorType *ot)
{
  // Static storage keeps the table alive after this function returns, while the property defined
  // from it remains in use.
  static const EnumPropertyItem actions[] = {{SEL_TOGGLE, "TOGGLE", 0, "Toggle", ""},
                                             {SEL_SELECT, "SELECT", 0, "Select", ""},
                                             {SEL_DESELECT, "DESELECT", 0, "Deselect", ""},
                                             {SEL_INVERT, "INVERT", 0, "Invert", ""},
                                             {0, nullptr, 0, nullptr, nullptr}};
  select_define(ot, "deselect all", "OBJECT_OT_select_all",
                "Change selection of all visible objects in scene", select_all_exec, false);
  RNA_def_enum(ot->props_struct, "action", actions, SEL_TOGGLE, "Action",
               "Selection action to execute");
}

void OBJECT_OT_select_inverse(wmOperatorType *ot)
{
  select_define(ot, "Select Inverse", "OBJECT_OT_select_inverse",
                "Invert selection of all visible objects", select_inverse_exec, false);
}

void OBJECT_OT_select_by_type(wmOperatorType *ot)
{
  select_define(ot, "Select By Type", "OBJECT_OT_select_by_type",
                "Select all visible objects that are of a type", select_by_type_exec);
  // The invoke callback and menu_prop belong together: the menu is built from the enum property
  // stored in menu_prop.
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", object_type_items, OB_MESH, "Type", "");
}

void OBJECT_OT_select_by_layer(wmOperatorType *ot)
{
  select_define(ot, "select by layer", "OBJECT_OT_select_by_layer",
                "Select all visible objects on a layer", select_by_layer_exec);
  // The limits of 1 and 20 protect the shift in select_by_layer_exec, where a layer of 0 would
  // shift by -1.
  RNA_def_int_prop(ot->props_struct, "layer", 1, 1, 20, "Layer", "", 1, 20);
}

void OBJECT_OT_select_linked(wmOperatorType *ot)
{
  select_define(ot, "Select Linked", "OBJECT_OT_select_linked",
                "Select all visible objects that are linked", select_linked_exec);
  ot->on_invoke = WM_menu_invoke;
  // The default of 0 is not one of the listed link types, so running the operator without choosing
  // one ends in the default branch of select_linked_exec and cancels.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", select_linked_items, 0, "Type", "");
}

void OBJECT_OT_select_grouped(wmOperatorType *ot)
{
  select_define(ot, "Select Grouped", "OBJECT_OT_select_grouped",
                "Select all visible objects grouped by various properties", select_grouped_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", select_grouped_items, 0, "Type", "");
}

void OBJECT_OT_select_same_group(wmOperatorType *ot)
{
  select_define(ot, "select same group", "OBJECT_OT_select_same_group",
                "Select object in the same group", select_same_group_exec, false);
  // The length of 32 matches the buffer in select_same_group_exec. The value expected is the full
  // ID name including its prefix, not the label shown in the popup.
  RNA_def_string_prop(ot->props_struct, "group", "", 32, "Group", "Name of the group to select.");
}

void OBJECT_OT_select_mirror(wmOperatorType *ot)
{
  select_define(ot, "Select Mirror", "OBJECT_OT_select_mirror",
                "Select the Mirror objects of the selected object eg. L.sword -> R.sword",
                select_mirror_exec);
}

void OBJECT_OT_select_name(wmOperatorType *ot)
{
  select_define(ot, "Select Name", "OBJECT_OT_select_name", "Select an object with this name",
                select_name_exec, false);
  // No fixed buffer size is given here, unlike for the group name, which goes with the allocating
  // getter used in select_name_exec.
  RNA_def_string_prop(ot->props_struct, "name", "", 0, "Name", "Object name to select.");
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend",
                       "Extend selection instead of deselecting everything first.");
}

void OBJECT_OT_select_random(wmOperatorType *ot)
{
  select_define(ot, "Select Random", "OBJECT_OT_select_random",
                "Set select on random visible objects", select_random_exec, false);
  // The range is 0 to 100, and select_random_exec divides by 100, so the default of 50 becomes a
  // fraction of 0.5.
  RNA_def_float_percentage_prop(ot->props_struct, "percent", 50.0f, 0.0f, 100.0f, "Percent",
                                "Percentage of objects to select randomly", 0.0f, 100.0f);
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Selection",
                       "Extend selection instead of deselecting everything first.");
}
