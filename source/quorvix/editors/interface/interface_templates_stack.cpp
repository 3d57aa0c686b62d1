/* The modifier and constraint stack templates: the header of one modifier or constraint of an
 * object (expand, name, visibility, order and removal controls) and the box below it into which
 * the caller draws the type's own settings. The object and constraint operators the headers
 * name are looked up by identifier; until they are registered their buttons are disabled. */
#include "UI_templates.h"

#include "UI_icons.h"

#include "MEM_guardedalloc.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_modifier.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_undo_api.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cstdio>

namespace {

constexpr const char *LIBDATA_LOCK = "Can't edit external libdata";
constexpr const char *PROXY_LOCK = "Cannot edit Proxy-Protected Constraint";
constexpr short IK_TEMPORARY = 0x8;
// Handed to OBJECT_OT_modifier_apply as its apply_as value, so these must agree with that
// operator's own choices.
constexpr int MODIFIER_APPLY_DATA = 1, MODIFIER_APPLY_SHAPE = 2;

// Both templates cast owner_id to Object after this test, so a pointer without an owner, or owned
// by another kind of ID, has to fail here.
bool owner_is_object(const PointerRNA *ptr)
{
  return ptr->owner_id && ID_CODE(ptr->owner_id->name[0], ptr->owner_id->name[1]) == ID_OB;
}

// Types derived from base pass too, since the caller goes on to use data as the base struct. Null
// data, a null type or a base name that is not found gives false.
bool pointer_is_a(const PointerRNA *ptr, const char *base)
{
  const StructRNA *type = RNA_struct_find(base);
  return ptr->data && ptr->type && type && RNA_struct_derives_from(ptr->type, type);
}

// Takes an untyped pointer so that ob->data can be passed as it is; the cast relies on the ID
// standing at the start of the struct. Null counts as not linked, so missing object data does not
// lock anything.
bool id_is_linked(const void *id)
{
  return id && static_cast<const ID *>(id)->lib;
}

/* Modifiers. */

void modifier_changed(bContext *C, Object *ob)
{
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_MODIFIER, ob);
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
}

/* The virtual modifier becomes a real one at the head of the object's list; the parent that
 * made it deforms no more. */
void modifier_make_real(bContext *C, void *ob_v, void *md_v)
{
  auto *ob = static_cast<Object *>(ob_v);
  auto *md = static_cast<ModifierData *>(md_v);
  ModifierData *real = QKE_modifier_create(md->type);
  // Nothing has been changed yet, so when no modifier can be created the object keeps its list and
  // its parent type.
  if (!real) {
    return;
  }
  QKE_modifier_copy_settings(md, real);
  // With this bit left set, modifier_panel would still draw the bare virtual row and
  // uiTemplateModifier would leave the modifier out of its index count.
  real->mode &= ~MOD_MODE_VIRTUAL;
  QVI_list_push_front(&ob->modifiers, real);
  QKE_modifier_make_name_unique(&ob->modifiers, real);
  ob->partype = PAROBJECT;
  modifier_changed(C, ob);
  ED_undo_push_step(C, "Modifier convert to real");
}

/* The button has already flipped the bit; it stays flipped only for a modifier at or after the
 * cage index that the flip gives. */
void modifier_cage_toggled(bContext *C, void *ob_v, void *md_v)
{
  auto *ob = static_cast<Object *>(ob_v);
  auto *target = static_cast<ModifierData *>(md_v);
  // The cage index is read before the flip is taken back below, as it has to reflect the state the
  // click asked for. With a cage index of 2, a target at 1 stays flipped back, while one at 3 is
  // flipped again and so keeps the click's setting.
  const int cage = QKE_modifiers_cage_index(CTX_get_scene(C), ob, nullptr, 0);
  target->mode ^= MOD_MODE_ON_CAGE;
  int i = 0;
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md;
       md = md->next, i++) {
    if (md == target) {
      if (i >= cage) {
        md->mode ^= MOD_MODE_ON_CAGE;
      }
      break;
    }
  }
  modifier_changed(C, ob);
}

// Gives null for other modifier types and for a particle modifier without a system or settings.
// The cast holds for the particle type alone, so the type test comes first.
ParticleSettings *modifier_particle_settings(ModifierData *md)
{
  if (md->type != MODIFIER_TYPE_PARTICLE_SYSTEM) {
    return nullptr;
  }
  ParticleSystem *psys = reinterpret_cast<ParticleSystemModifierData *>(md)->psys;
  return psys ? psys->part : nullptr;
}

bool modifier_can_remove(ModifierData *md)
{
  const ParticleSettings *part = modifier_particle_settings(md);
  return !(part && part->type == PART_FLUID);
}

void modifier_remove_button(uiLayout *layout, uiBlock *block, ModifierData *md)
{
  if (!modifier_can_remove(md)) {
    return;
  }
  // Emboss is a state of the block that applies to the buttons made after it, so it is put back
  // once the icon is made.
  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiItemOp(layout, "", ICON_X, "OBJECT_OT_modifier_remove");
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
}

void virtual_modifier_row(uiLayout *box, Object *ob, ModifierData *md)
{
  uiLayout *row = uiLayoutRow(box, 0);
  uiLayoutAlignmentSet(row, LAYOUT_ALIGN_EXPAND);
  uiBlock *block = uiLayoutBlock(row);
  uiBlockLayoutSet(block, row);
  char text[UI_LABELBUF_SIZE];
  snprintf(text, sizeof(text), "%s parent deform", md->name);
  uiButDefine(block, BTYPE_LABEL, 0, text, 0, 0, 185, 20, nullptr, 0, 0, 0, 0, "Modifier name");
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 0, "Make Real", 0, 0, 80, 16, nullptr, 0, 0, 0, 0,
                           "Convert virtual modifier to a real modifier");
  if (but) {
    uiButCallbackSet(but, modifier_make_real, ob, md);
  }
}

// Soft body and collision modifiers lose the visibility toggles while the object's pd has deflect
// on, and surface modifiers never show them. An object without pd counts as no collider.
bool modifier_shows_visibility(const Object *ob, const ModifierData *md)
{
  const bool collider = ob->pd && ob->pd->deflect;
  if ((md->type == MODIFIER_TYPE_SOFTBODY || md->type == MODIFIER_TYPE_COLLISION) && collider) {
    return false;
  }
  return md->type != MODIFIER_TYPE_SURFACE;
}

void modifier_mode_buttons(uiLayout *row, Scene *scene, Object *ob, ModifierData *md,
                           PointerRNA *mdptr, int index, int cage_index, int last_cage_index)
{
  uiBlock *block = uiLayoutBlock(row);
  const ModifierTypeRecord *info = QKE_modifier_typeinfo_get(md->type);
  uiBlockAlignStart(block);
  if (modifier_shows_visibility(ob, md)) {
    uiItemR(row, mdptr, "render", 0, "", 0);
    uiItemR(row, mdptr, "realtime", 0, "", 0);
    if (info && (info->flags & MOD_TYPE_SUPPORTS_EDITMODE)) {
      uiItemR(row, mdptr, "editmode", 0, "", 0);
    }
  }
  // last_cage_index stays -1 unless the cage lookup sets it, and then no button appears. With
  // cage_index 1 and last_cage_index 3, index 0 gets a disabled button, 1 to 3 get live ones and 4
  // gets none.
  if (ob->type == OB_MESH && QKE_modifier_can_be_cage(scene, md) && index <= last_cage_index) {
    uiBlockLayoutSet(block, row);
    // The button flips the bit in md->mode by itself; modifier_cage_toggled runs afterwards and
    // settles whether the flip stays.
    uiBut *but = uiButDefineIconBitInt(block, BTYPE_TOGGLE, MOD_MODE_ON_CAGE, 0, ICON_MESH_DATA,
                                       0, 0, 16, 20, &md->mode, 0, 0, 0, 0,
                                       "Apply modifier to editing cage during Editmode");
    if (but) {
      if (index < cage_index) {
        uiButFlagAdd(but, BUT_DISABLED);
      }
      uiButCallbackSet(but, modifier_cage_toggled, ob, md);
    }
  }
  uiBlockAlignStop(block);

  uiBlockAlignStart(block);
  uiItemOp(row, "", ICON_TRIA_UP, "OBJECT_OT_modifier_move_up");
  uiItemOp(row, "", ICON_TRIA_DOWN, "OBJECT_OT_modifier_move_down");
  uiBlockAlignStop(block);
}

void modifier_apply_row(uiLayout *row, Object *ob, ModifierData *md)
{
  uiBlock *block = uiLayoutBlock(row);
  if (md->type == MODIFIER_TYPE_COLLISION || md->type == MODIFIER_TYPE_SURFACE) {
    return;
  }
  // Applying affects the object's data as well as its modifier list, so either one being linked
  // locks these buttons.
  uiBlockLockSet(block, id_is_linked(ob) || id_is_linked(ob->data), LIBDATA_LOCK);
  if (md->type == MODIFIER_TYPE_PARTICLE_SYSTEM) {
    ParticleSystem *psys = reinterpret_cast<ParticleSystemModifierData *>(md)->psys;
    const ParticleSettings *part = psys ? psys->part : nullptr;
    // Converting needs a path cache and settings, and is not offered during particle edit. What
    // the particles are drawn as picks the operator: paths use modifier_convert, objects or groups
    // use duplicates_make_real.
    if (!(ob->mode & OB_MODE_PARTICLE_EDIT) && psys && psys->pathcache && part) {
      if (part->ren_as == PART_DRAW_PATH) {
        uiItemOp(row, "Convert", 0, "OBJECT_OT_modifier_convert");
      }
      else if (part->ren_as == PART_DRAW_OB || part->ren_as == PART_DRAW_GR) {
        uiItemOp(row, "Convert", 0, "OBJECT_OT_duplicates_make_real");
      }
    }
  }
  else {
    uiLayoutOpContextSet(row, WM_OP_INVOKE_DEFAULT);
    uiItemOpEnum(row, "OBJECT_OT_modifier_apply", "Apply", 0, "apply_as", MODIFIER_APPLY_DATA);
    if (QKE_modifier_is_non_constructive(md)) {
      uiItemOpEnum(row, "OBJECT_OT_modifier_apply", "Apply as Shape", 0, "apply_as",
                   MODIFIER_APPLY_SHAPE);
    }
  }
  // Copy concerns the object alone, so the stricter lock has to go first; otherwise linked data
  // would lock it too. Clearing also drops the lock set by uiTemplateModifier, hence the new one
  // for the object.
  uiBlockLockClear(block);
  uiBlockLockSet(block, id_is_linked(ob), LIBDATA_LOCK);
  switch (md->type) {
    case MODIFIER_TYPE_SOFTBODY:
    case MODIFIER_TYPE_PARTICLE_SYSTEM:
    case MODIFIER_TYPE_CLOTH:
    case MODIFIER_TYPE_FLUIDSIM:
      break;
    default:
      uiItemOp(row, "Copy", 0, "OBJECT_OT_modifier_copy");
      break;
  }
}

// Gives the column for the type's own settings, or null when the modifier is virtual or collapsed,
// so the caller must test the result before drawing into it.
uiLayout *modifier_panel(uiLayout *layout, Scene *scene, Object *ob, ModifierData *md, int index,
                         int cage_index, int last_cage_index, int compact)
{
  StructRNA *type = RNA_struct_find("Modifier");
  PointerRNA mdptr;
  RNA_pointer_make(&ob->id, type, md, &mdptr);

  uiLayout *column = uiLayoutColumn(layout, 1);
  // The operator buttons name no modifier themselves; this context pointer on the column says
  // which one is meant.
  uiLayoutContextPointerSet(column, "modifier", &mdptr);
  uiLayout *box = uiLayoutBoxItem(column);
  uiBlock *block = uiLayoutBlock(box);

  if (md->mode & MOD_MODE_VIRTUAL) {
    virtual_modifier_row(box, ob, md);
    return nullptr;
  }

  uiLayout *split = uiLayoutSplitItem(box, 0.16f, 0);
  uiLayout *left = uiLayoutRow(split, 1);
  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiItemR(left, &mdptr, "expanded", 0, "", 0);
  uiItemLabel(left, "", RNA_struct_icon(mdptr.type));
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  uiLayout *name_row = uiLayoutRow(split, 0);
  uiLayoutAlignmentSet(name_row, LAYOUT_ALIGN_EXPAND);
  uiItemR(name_row, &mdptr, "name", 0, "", 0);

  uiLayout *row = name_row;
  // In the compact form the remove button closes the name row, and the mode and order buttons move
  // to a second line that an empty label indents. Otherwise all of them go on the name row, with
  // the remove button last.
  if (compact) {
    modifier_remove_button(name_row, block, md);
    uiLayout *second = uiLayoutSplitItem(box, 0.17f, 0);
    uiItemLabel(second, "", 0);
    row = uiLayoutRow(uiLayoutColumn(second, 0), 1);
  }
  modifier_mode_buttons(row, scene, ob, md, &mdptr, index, cage_index, last_cage_index);
  if (!compact) {
    modifier_remove_button(row, block, md);
  }

  uiLayout *result = nullptr;
  if (md->mode & MOD_MODE_EXPANDED) {
    uiLayout *settings_box = uiLayoutBoxItem(column);
    modifier_apply_row(uiLayoutRow(settings_box, 0), ob, md);
    result = uiLayoutColumn(settings_box, 0);
    uiLayoutAbsoluteArea(settings_box);
  }
  // Stands outside the expanded test so that a collapsed modifier still shows its error.
  if (md->error) {
    uiLayout *error_box = uiLayoutBoxItem(column);
    uiItemLabel(uiLayoutRow(error_box, 0), md->error, ICON_ERROR);
  }
  return result;
}

/* Constraints. */

/* The list of ob (its own, or a pose channel's) that holds con. */
ListBase *constraint_list_of(Object *ob, bConstraint *con)
{
  if (QVI_list_index_of(&ob->constraints, con) >= 0) {
    return &ob->constraints;
  }
  if (ob->pose) {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (QVI_list_index_of(&pchan->constraints, con) >= 0) {
        return &pchan->constraints;
      }
    }
  }
  return nullptr;
}

// data is read as IK settings, so the type is checked first, and missing data counts as not
// temporary. uiTemplateConstraint draws no panel for a temporary constraint and
// constraint_make_active passes over it.
bool constraint_is_temporary(const bConstraint *con)
{
  if (con->type != CONSTRAINT_TYPE_KINEMATIC || !con->data) {
    return false;
  }
  return static_cast<const bKinematicConstraint *>(con->data)->flag & IK_TEMPORARY;
}

void constraint_make_active(bContext * /*C*/, void *ob_v, void *con_v)
{
  auto *ob = static_cast<Object *>(ob_v);
  auto *con = static_cast<bConstraint *>(con_v);
  if (constraint_is_temporary(con)) {
    return;
  }
  if (ListBase *list = constraint_list_of(ob, con)) {
    QKE_constraint_make_active(list, con);
  }
}

const char *constraint_type_name(const bConstraint *con)
{
  const ConstraintTypeRecord *info = nullptr;
  // The range test keeps codes outside the known types away from the lookup. Such a code reads
  // "Unknown", as does one in range without a record; the null type reads "Null".
  if (con->type > CONSTRAINT_TYPE_NULL && con->type <= CONSTRAINT_TYPE_SAMEVOL) {
    info = QKE_constraint_typeinfo_from_type(con->type);
  }
  if (info) {
    return info->ui_name;
  }
  return con->type == CONSTRAINT_TYPE_NULL ? "Null" : "Unknown";
}

void constraint_order_buttons(uiBlock *block, bool owner_protected, bConstraint *con)
{
  // On a protected owner a local constraint may not rise above a protected one. With protected A
  // followed by local B and C, B gets just the down button and C just the up button.
  const bool prev_locked = owner_protected && con->prev &&
                           !(con->prev->flag & CONSTRAINT_PROXY_LOCAL);
  const bool show_up = con->prev && !prev_locked;
  const bool show_down = con->next != nullptr;
  if (show_up || show_down) {
    uiBlockAlignStart(block);
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
    if (show_up) {
      uiButDefineIconOperator(block, BTYPE_PUSH, "CONSTRAINT_OT_move_up", WM_OP_INVOKE_DEFAULT,
                              ICON_TRIA_UP, 215, 0, 16, 18,
                              "Move constraint up in constraint stack");
    }
    if (show_down) {
      uiButDefineIconOperator(block, BTYPE_PUSH, "CONSTRAINT_OT_move_down",
                              WM_OP_INVOKE_DEFAULT, ICON_TRIA_DOWN, 233, 0, 16, 18,
                              "Move constraint down in constraint stack");
    }
    uiBlockAlignStop(block);
  }
  uiBlockEmbossSet(block, EMBOSS_NONE);
  // The toggle writes the bit in con->flag directly; its event then reaches
  // ui_template_constraint_event, which tags the active object for recalculation.
  uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE_N, CONSTRAINT_OFF, UI_CONSTRAINT_EVENT_TEST,
                          ICON_CHECKBOX_DEHLT, 243, 0, 19, 19, &con->flag, 0, 0, 0, 0,
                          "enable/disable constraint");
  uiButDefineIconOperator(block, BTYPE_PUSH, "CONSTRAINT_OT_delete", WM_OP_INVOKE_DEFAULT, ICON_X,
                          262, 0, 19, 19, "Delete constraint");
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
}

uiLayout *constraint_panel(uiLayout *layout, Object *ob, bConstraint *con)
{
  // Protection is judged from the object and the channel of its active bone; a constraint marked
  // CONSTRAINT_PROXY_LOCAL stays editable even then.
  const bool owner_protected =
      QKE_constraint_is_proxy_local(ob, QKE_pose_channel_of_active_bone(ob)) != 0;
  const bool protected_con = owner_protected && !(con->flag & CONSTRAINT_PROXY_LOCAL);

  uiBlock *block = uiLayoutBlock(layout);
  uiBlockHandleFuncSet(block, ui_template_constraint_event, nullptr);
  uiBlockCallbackSet(block, constraint_make_active, ob, con);

  PointerRNA conptr;
  RNA_pointer_make(&ob->id, RNA_struct_find("Constraint"), con, &conptr);
  uiLayout *column = uiLayoutColumn(layout, 1);
  uiLayoutContextPointerSet(column, "constraint", &conptr);
  uiLayout *box = uiLayoutBoxItem(column);
  uiLayout *row = uiLayoutRow(box, 0);
  uiLayout *subrow = uiLayoutRow(row, 0);

  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiItemR(subrow, &conptr, "expanded", PROP_ITEM_ICON_ONLY, "", 0);
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  uiButDefine(block, BTYPE_LABEL, UI_CONSTRAINT_EVENT_TEST, constraint_type_name(con), 10, 0, 100,
              18, nullptr, 0, 0, 0, 0, "");
  if (protected_con) {
    uiItemLabel(subrow, con->name, 0);
  }
  else {
    uiItemR(subrow, &conptr, "name", 0, "", 0);
  }

  // The ghost and padlock stand about where the enable and delete buttons would be. The lock is
  // set after them and so concerns what is added to the block later.
  if (protected_con) {
    uiBlockEmbossSet(block, EMBOSS_NONE);
    uiButDefineIcon(block, BTYPE_PUSH, UI_CONSTRAINT_EVENT_TEST, ICON_GHOST, 244, 0, 19, 19,
                    nullptr, 0, 0, 0, 0, "Proxy Protected");
    uiButDefineIcon(block, BTYPE_PUSH, UI_CONSTRAINT_EVENT_TEST, ICON_LOCKED, 262, 0, 19, 19,
                    nullptr, 0, 0, 0, 0, "Proxy Protected");
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
    uiBlockLockSet(block, 1, PROXY_LOCK);
  }
  else {
    constraint_order_buttons(block, owner_protected, con);
  }

  uiLayout *result = nullptr;
  if (con->flag & CONSTRAINT_EXPAND) {
    result = uiLayoutBoxItem(column);
    block = uiLayoutAbsoluteArea(result);
  }
  /* The settings the caller draws in the box are not locked by the proxy. */
  uiBlockLockClear(block);
  return result;
}

} // namespace

uiLayout *uiTemplateModifier(uiLayout *layout, bContext *C, PointerRNA *ptr, int compact)
{
  if (!ptr->data || !pointer_is_a(ptr, "Modifier") || !owner_is_object(ptr)) {
    printf("uiTemplateModifier: expected modifier on object.\n");
    return nullptr;
  }
  auto *ob = reinterpret_cast<Object *>(ptr->owner_id);
  auto *md = static_cast<ModifierData *>(ptr->data);
  uiBlockLockSet(uiLayoutBlock(layout), ob->id.lib != nullptr, LIBDATA_LOCK);

  Scene *scene = CTX_get_scene(C);
  int last_cage_index = -1;
  const int cage_index = QKE_modifiers_cage_index(scene, ob, &last_cage_index, 0);
  int i = 0;
  for (ModifierData *walk = QKE_object_modifiers_with_virtual(ob); walk; walk = walk->next) {
    if (walk == md) {
      return modifier_panel(layout, scene, ob, md, i, cage_index, last_cage_index, compact);
    }
    // Virtual modifiers take no number of their own. One virtual modifier followed by A and B
    // gives A index 0 and B index 1, the same positions modifier_cage_toggled counts in
    // ob->modifiers.
    if (!(walk->mode & MOD_MODE_VIRTUAL)) {
      i++;
    }
  }
  return nullptr;
}

uiLayout *uiTemplateConstraint(uiLayout *layout, PointerRNA *ptr)
{
  if (!ptr->data || !pointer_is_a(ptr, "Constraint") || !owner_is_object(ptr)) {
    printf("uiTemplateConstraint: expected constraint on object.\n");
    return nullptr;
  }
  auto *ob = reinterpret_cast<Object *>(ptr->owner_id);
  auto *con = static_cast<bConstraint *>(ptr->data);
  uiBlockLockSet(uiLayoutBlock(layout), ob->id.lib != nullptr, LIBDATA_LOCK);
  if (constraint_is_temporary(con)) {
    return nullptr;
  }
  return constraint_panel(layout, ob, con);
}

void ui_template_constraint_event(bContext *C, void * /*arg*/, int event)
{
  Object *ob = CTX_get_active_object(C);
  // A new target changes what the object depends on, so the pose is marked and the scene's bases
  // are sorted again before the tagging below. Other events go straight to the tagging.
  if (event == UI_CONSTRAINT_EVENT_TARGET_CHANGED) {
    if (ob && ob->pose) {
      ob->pose->flag |= POSE_RECALC;
    }
    if (Scene *scene = CTX_get_scene(C)) {
      DAG_sort_scene_bases(scene);
    }
  }
  if (ob) {
    // An armature's constraints may sit on its bones, so its data is recalculated along with the
    // object.
    DAG_tag_id_and_flush(&ob->id,
                         ob->type == OB_ARMATURE ? OB_RECALC_DATA | OB_RECALC_OB : OB_RECALC_OB);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_CONSTRAINT, ob);
}
