/*
 * Holds the table of modifier types and does the generic work on modifiers through it: making,
 * copying and freeing them, testing one, and answering questions about an object's whole stack. A
 * modifier stores only a type number, so each operation looks up the record for that number and
 * calls whichever optional callbacks the record fills in; a type has to be registered before a
 * modifier of it can be made. A parent armature, curve or lattice and a shape key also act as
 * modifiers, through static records linked in front of the object's own list. Those records are
 * shared by all objects, so finish with one such chain before asking for the next.
 */
#include "QKE_modifier.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "modifier_intern.h"
#include "armature_types.h"
#include "object_types.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>


/* Object.shapeflag: the shape key is edited in edit mode. */
constexpr int OB_SHAPE_EDIT_MODE = 0x4;
/* Object.flag: selected. */
constexpr int OB_SELECTED = 0x1;

/* Type table. */

static const ModifierTypeRecord *modifier_types[NUM_MODIFIER_TYPES];

// A null record empties the slot. An empty name is refused because the lookup takes it for no
// type, and a structSize below ModifierData because creation writes the common fields into a block
// of that size. Only the pointer is stored, so the record must outlive its registration. A refused
// call leaves the earlier entry in place.
int QKE_modifier_type_register(int type, const ModifierTypeRecord *record)
{
  if (type < 0 || type >= NUM_MODIFIER_TYPES) {
    return 0;
  }
  if (record && (record->name[0] == '\0' || record->structSize < int(sizeof(ModifierData)))) {
    return 0;
  }
  modifier_types[type] = record;
  return 1;
}

const ModifierTypeRecord *QKE_modifier_typeinfo_get(int type)
{
  /* Unsigned, so that a negative index read from a document fails too. */
  if (unsigned(type) >= unsigned(NUM_MODIFIER_TYPES)) {
    return nullptr;
  }
  const ModifierTypeRecord *record = modifier_types[type];
  if (!record || record->name[0] == '\0') {
    return nullptr;
  }
  return record;
}

// Gives null both for a null modifier and for an unregistered type, so callers can cover the two
// cases with one test.
static const ModifierTypeRecord *qke_typeinfo(const ModifierData *md)
{
  return md ? QKE_modifier_typeinfo_get(md->type) : nullptr;
}

/* Modifiers. */

ModifierData *QKE_modifier_create(int type)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(type);
  if (!mti) {
    return nullptr;
  }
  // One block holds the common head and, behind it, the settings of the type. It is zeroed, so
  // links, error and any setting that initSettings leaves alone start as null or 0.
  ModifierData *md =
      static_cast<ModifierData *>(MEM_alloc_block_zeroed(size_t(mti->structSize), mti->structName));
  if (!md) {
    return nullptr;
  }
  QVI_str_copy_bounded(md->name, mti->name, sizeof(md->name));
  md->type = type;
  md->mode = MOD_MODE_REALTIME | MOD_MODE_RENDER | MOD_MODE_EXPANDED;
  if (mti->flags & MOD_TYPE_ENABLE_IN_EDITMODE) {
    md->mode |= MOD_MODE_EDITMODE;
  }
  // Runs last, so a type can override the name and mode given above.
  if (mti->initSettings) {
    mti->initSettings(md);
  }
  return md;
}

// The modifier is not unlinked here, so take it out of its list first.
void QKE_modifier_destroy(ModifierData *md)
{
  if (!md) {
    return;
  }
  /* The record does not say whose it is: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, md);
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  if (mti && mti->freeSettings) {
    // The block itself is still needed after this call. A type that frees prevCos here must also
    // null it, since the next step looks at it again.
    mti->freeSettings(md);
  }
  /* An evaluation that stopped early may have left stored positions behind. */
  QKE_modifier_free_temporary_data(md);
  if (md->error) {
    MEM_free_block(md->error);
  }
  MEM_free_block(md);
}

void QKE_modifier_make_name_unique(ListBase *list, ModifierData *md)
{
  if (!list || !md) {
    return;
  }
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  QVI_list_make_unique_name(list, md, mti ? mti->name : "", '.', int(offsetof(ModifierData, name)),
                            int(sizeof(md->name)));
}

void QKE_modifier_copy_settings(const ModifierData *source, ModifierData *target)
{
  if (!source || !target) {
    return;
  }
  // The mode is copied even when the types differ or the source type is unknown. Name, links and
  // error message are not touched here.
  target->mode = source->mode;
  const ModifierTypeRecord *mti = qke_typeinfo(source);
  /* The settings layout is the source's type's: only copy into a record of that type. */
  if (mti && mti->copySettings && target->type == source->type) {
    mti->copySettings(source, target);
  }
}

ModifierData *QKE_modifier_find_of_type(Object *ob, int type)
{
  if (!ob) {
    return nullptr;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == type) {
      return md;
    }
  }
  return nullptr;
}

ModifierData *QKE_modifier_find_by_name(Object *ob, const char *name)
{
  if (!ob || !name) {
    return nullptr;
  }
  return static_cast<ModifierData *>(
      QVI_list_find_name_at(&ob->modifiers, name, int(offsetof(ModifierData, name))));
}

void QKE_modifier_set_error(ModifierData *md, const char *format, ...)
{
  if (!md || !format) {
    return;
  }
  // Longer messages are cut to 2047 characters plus the ending zero.
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  // The old message is freed only after formatting, so the arguments may quote it.
  if (md->error) {
    MEM_free_block(md->error);
  }
  md->error = QVI_str_dup(buffer);
}

void QKE_modifiers_clear_errors(Object *ob)
{
  if (!ob) {
    return;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->error) {
      MEM_free_block(md->error);
      md->error = nullptr;
    }
  }
}

void QKE_modifier_free_temporary_data(ModifierData *md)
{
  // The type is tested before the cast because prevCos lies beyond the common head and exists only
  // in armature modifiers. Nulling it afterwards lets this be called repeatedly.
  if (!md || md->type != MODIFIER_TYPE_ARMATURE) {
    return;
  }
  ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(md);
  if (amd->prevCos) {
    MEM_free_block(amd->prevCos);
    amd->prevCos = nullptr;
  }
}

/* Tests on one modifier. */

int QKE_modifier_is_enabled(Scene *scene, ModifierData *md, int required_mode)
{
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  if (!mti) {
    return 0;
  }
  // Set before isDisabled is called, so the callback can read the scene from the modifier. It
  // stays set even when the answer is 0.
  md->scene = scene;
  // Every requested bit must be present: asking for realtime and edit mode together fails on a
  // modifier that has only realtime.
  if ((md->mode & required_mode) != required_mode) {
    return 0;
  }
  if (mti->isDisabled && mti->isDisabled(md, required_mode == MOD_MODE_RENDER)) {
    return 0;
  }
  // A negative mode has its top bit set, which turns the modifier off whatever its other bits say.
  if (md->mode < 0) {
    return 0;
  }
  // Edit mode takes two consents: the modifier's own mode bit, tested above, and this flag of its
  // type.
  if ((required_mode & MOD_MODE_EDITMODE) && !(mti->flags & MOD_TYPE_SUPPORTS_EDITMODE)) {
    return 0;
  }
  return 1;
}

int QKE_modifier_supports_mapping(const ModifierData *md)
{
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  return mti &&
         (mti->kind == MODIFIER_KIND_DEFORM_ONLY || (mti->flags & MOD_TYPE_SUPPORTS_MAPPING));
}

int QKE_modifier_is_non_constructive(const ModifierData *md)
{
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  return mti &&
         (mti->kind == MODIFIER_KIND_DEFORM_ONLY || mti->kind == MODIFIER_KIND_NONCONSTRUCTIVE);
}

int QKE_modifier_depends_on_time(ModifierData *md)
{
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  return mti && mti->dependsOnTime && mti->dependsOnTime(md);
}

// Tells whether the modifier could serve as the cage, not whether it is chosen as one:
// MOD_MODE_ON_CAGE is not looked at.
int QKE_modifier_can_be_cage(Scene *scene, ModifierData *md)
{
  const ModifierTypeRecord *mti = qke_typeinfo(md);
  if (!mti) {
    return 0;
  }
  md->scene = scene;
  if (!(md->mode & MOD_MODE_REALTIME) || !(md->mode & MOD_MODE_EDITMODE)) {
    return 0;
  }
  if (mti->isDisabled && mti->isDisabled(md, 0)) {
    return 0;
  }
  return QKE_modifier_supports_mapping(md);
}

int QKE_modifier_is_correctable_deform(const ModifierData *md)
{
  return md && (md->type == MODIFIER_TYPE_ARMATURE || md->type == MODIFIER_TYPE_SHAPEKEY);
}

/* Queries over a stack. */

void QKE_modifiers_for_each_object(Object *ob, QKE_ObjectLinkFn walk, void *user_data)
{
  if (!ob || !walk) {
    return;
  }
  // Only the object's own list is walked, so the parent and shape key behind virtual modifiers are
  // not reported.
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    const ModifierTypeRecord *mti = qke_typeinfo(md);
    if (mti && mti->forEachObject) {
      mti->forEachObject(md, ob, walk, user_data);
    }
  }
}

// Carries the caller's callback and its data together through the single user_data pointer of
// forEachObject. It lives on the stack for the length of that call.
struct QKE_IDWalkAdaptor {
  QKE_IDLinkFn walk;
  void *user_data;
};

/* An object pointer slot is a data-block pointer slot: every object starts with its ID. */
static void qke_object_slot_as_id_slot(void *user_data, Object *owner, Object **slot)
{
  QKE_IDWalkAdaptor *adaptor = static_cast<QKE_IDWalkAdaptor *>(user_data);
  adaptor->walk(adaptor->user_data, owner, reinterpret_cast<ID **>(slot));
}

void QKE_modifiers_for_each_data_block(Object *ob, QKE_IDLinkFn walk, void *user_data)
{
  if (!ob || !walk) {
    return;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    const ModifierTypeRecord *mti = qke_typeinfo(md);
    if (!mti) {
      continue;
    }
    // forEachObject is not called when this callback exists, so a type that has both must report
    // its objects here as well.
    if (mti->forEachDataBlock) {
      mti->forEachDataBlock(md, ob, walk, user_data);
    } else if (mti->forEachObject) {
      QKE_IDWalkAdaptor adaptor = {walk, user_data};
      mti->forEachObject(md, ob, qke_object_slot_as_id_slot, &adaptor);
    }
  }
}

// The mask is stored in the pointer value itself, not behind it. Nodes therefore own no memory
// through value, which must never be dereferenced or freed, and a mask has to fit in a uintptr_t.
static void *qke_mask_word(CustomDataMask mask)
{
  return reinterpret_cast<void *>(uintptr_t(mask));
}

CustomDataMask QKE_modifier_mask_of(const LinkNode *node)
{
  return node ? CustomDataMask(reinterpret_cast<uintptr_t>(node->value)) : 0;
}

/* Gathered last to first by prepending, so the chain is first walked from the last modifier: each
 * mask takes in the one after it, then the chain is turned back into stack order. */
LinkNode *QKE_modifiers_layer_masks(Scene *scene, Object *ob, ModifierData *first,
                                    CustomDataMask final_mask, int required_mode)
{
  LinkNode *chain = nullptr;
  for (ModifierData *md = first; md; md = md->next) {
    const ModifierTypeRecord *mti = qke_typeinfo(md);
    CustomDataMask mask = 0;
    // A modifier that is off or needs nothing still gets a node, with mask 0, so the chain stays
    // in step with the modifier list. The caller owns the returned nodes.
    if (mti && mti->requiredLayers && QKE_modifier_is_enabled(scene, md, required_mode)) {
      mask = mti->requiredLayers(ob, md);
    }
    QVI_linknode_prepend(&chain, qke_mask_word(mask));
  }

  // For three modifiers needing 1, 0 and 4 and a final mask of 8, the chain reads 4, 0, 1 here. It
  // becomes 12, 12, 13, and after the reversal 13, 12, 12: each modifier sees its own needs and
  // those of everything after it.
  CustomDataMask after = final_mask;
  for (LinkNode *node = chain; node; node = node->next) {
    after |= QKE_modifier_mask_of(node);
    node->value = qke_mask_word(after);
  }
  QVI_linknode_reverse(&chain);
  return chain;
}

/* Virtual modifiers. A record is (re)made from the type registered for it: a modifier of the type
 * is created, byte-copied into the static record and destroyed again. */

static struct {
  ArmatureModifierData armature;
  CurveModifierData curve;
  LatticeModifierData lattice;
  ShapeKeyModifierData shape_key;
  // The type record each slot was last built from, in the order armature, curve, lattice, shape
  // key; null until first use. Registering a different record for the type makes the pointers
  // differ and forces a rebuild.
  const ModifierTypeRecord *made_from[4];
} virtual_modifiers;

static ModifierData *qke_virtual_record(ModifierData *slot, size_t slot_size, int type,
                                        const ModifierTypeRecord **made_from)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(type);
  // A type whose structure is larger than the slot is refused, as the copy below would run past
  // its end.
  if (!mti || size_t(mti->structSize) > slot_size) {
    return nullptr;
  }
  // The slot is reused with whatever the previous object left in it, so the caller must set each
  // field that depends on the object every time.
  if (*made_from == mti) {
    return slot;
  }
  ModifierData *md = QKE_modifier_create(type);
  if (!md) {
    return nullptr;
  }
  // Memory hanging from the old contents is released before the memset wipes the pointers to it.
  // On first use both pointers are null.
  QKE_modifier_free_temporary_data(slot);
  if (slot->error) {
    MEM_free_block(slot->error);
  }
  std::memset(static_cast<void *>(slot), 0, slot_size);
  std::memcpy(static_cast<void *>(slot), md, size_t(mti->structSize));
  QKE_modifier_destroy(md);
  slot->next = slot->prev = nullptr;
  slot->mode |= MOD_MODE_VIRTUAL;
  *made_from = mti;
  return slot;
}

// The object's own list is not changed: a virtual record points to its first modifier, but that
// modifier's prev does not point back. Walk the result forwards only.
ModifierData *QKE_object_modifiers_with_virtual(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  auto &v = virtual_modifiers;
  ModifierData *first = static_cast<ModifierData *>(ob->modifiers.first);

  Object *parent = ob->parent;
  if (parent && (ob->partype & PARTYPE) == PARSKEL) {
    ModifierData *md = nullptr;
    if (parent->type == OB_ARMATURE) {
      md = qke_virtual_record(&v.armature.modifier, sizeof(v.armature), MODIFIER_TYPE_ARMATURE,
                              &v.made_from[0]);
      if (md) {
        v.armature.object = parent;
        const auto *arm = static_cast<const bArmature *>(parent->data);
        v.armature.deformflag = arm ? arm->deformflag : short(0);
      }
    } else if (parent->type == OB_CURVE) {
      md = qke_virtual_record(&v.curve.modifier, sizeof(v.curve), MODIFIER_TYPE_CURVE,
                              &v.made_from[1]);
      if (md) {
        v.curve.object = parent;
        // Axis numbers here run one above trackflag, so a trackflag of 2 gives defaxis 3.
        v.curve.defaxis = short(ob->trackflag + 1);
      }
    } else if (parent->type == OB_LATTICE) {
      md = qke_virtual_record(&v.lattice.modifier, sizeof(v.lattice), MODIFIER_TYPE_LATTICE,
                              &v.made_from[2]);
      if (md) {
        v.lattice.object = parent;
      }
    }
    if (md) {
      md->next = first;
      first = md;
    }
  }

  // Handled after the parent so that it lands in front of it: shape key first, then parent deform,
  // then the object's own modifiers.
  if ((ob->type == OB_MESH || ob->type == OB_LATTICE) && QKE_object_shape_key(ob)) {
    ModifierData *md = qke_virtual_record(&v.shape_key.modifier, sizeof(v.shape_key),
                                          MODIFIER_TYPE_SHAPEKEY, &v.made_from[3]);
    if (md) {
      // Both branches set or clear the edit mode bit, because the shared record may still hold the
      // choice made for another object.
      if (ob->type == OB_MESH && (ob->shapeflag & OB_SHAPE_EDIT_MODE)) {
        md->mode |= MOD_MODE_EDITMODE | MOD_MODE_ON_CAGE;
      } else {
        md->mode &= ~MOD_MODE_EDITMODE;
      }
      md->next = first;
      first = md;
    }
  }
  return first;
}

int QKE_modifiers_cage_index(Scene *scene, Object *ob, int *last_possible, int with_virtual)
{
  // Written before the object is tested, so the caller gets -1 for a null object too.
  if (last_possible) {
    *last_possible = -1;
  }
  if (!ob) {
    return -1;
  }
  ModifierData *md = with_virtual ? QKE_object_modifiers_with_virtual(ob)
                                  : static_cast<ModifierData *>(ob->modifiers.first);
  int cage = -1;
  // The index also counts modifiers that are skipped. With virtual ones included, a single parent
  // record moves the object's own first modifier to 1, so the result then differs from
  // QKE_modifier_index, which counts the object's own list.
  for (int i = 0; md; md = md->next, i++) {
    const ModifierTypeRecord *mti = qke_typeinfo(md);
    if (!mti) {
      continue;
    }
    md->scene = scene;
    if (!(md->mode & MOD_MODE_REALTIME) || !(md->mode & MOD_MODE_EDITMODE)) {
      continue;
    }
    if (mti->isDisabled && mti->isDisabled(md, 0)) {
      continue;
    }
    if (!(mti->flags & MOD_TYPE_SUPPORTS_EDITMODE) || md->mode < 0) {
      continue;
    }
    // An active modifier that cannot map its result back to the original elements ends the search,
    // while inactive ones were already passed over. With on-cage modifiers at 0 and 2 and such a
    // modifier at 1, both results are 0.
    if (!QKE_modifier_supports_mapping(md)) {
      break;
    }
    if (last_possible) {
      *last_possible = i;
    }
    if (md->mode & MOD_MODE_ON_CAGE) {
      cage = i;
    }
  }
  return cage;
}

int QKE_modifier_index(Object *ob, ModifierData *md)
{
  if (!ob || !md) {
    return -1;
  }
  return QVI_list_index_of(&ob->modifiers, md);
}

static int qke_first_of_type_enabled(Object *ob, int type)
{
  // Only the first modifier of the type is considered, and being on for either viewport or render
  // is enough.
  ModifierData *md = QKE_modifier_find_of_type(ob, type);
  return md && (md->mode & (MOD_MODE_REALTIME | MOD_MODE_RENDER));
}

int QKE_object_softbody_enabled(Object *ob)
{
  return qke_first_of_type_enabled(ob, MODIFIER_TYPE_SOFTBODY);
}

int QKE_object_cloth_enabled(Object *ob)
{
  return qke_first_of_type_enabled(ob, MODIFIER_TYPE_CLOTH);
}

// The first armature modifier whose object is selected wins. Failing that, the last armature
// modifier decides, and the result is null if it has no object.
Object *QKE_modifier_selected_armature_object(Object *ob)
{
  ArmatureModifierData *last = nullptr;
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_ARMATURE) {
      continue;
    }
    ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(md);
    if (amd->object && (amd->object->flag & OB_SELECTED)) {
      return amd->object;
    }
    last = amd;
  }
  return last ? last->object : nullptr;
}

int QKE_object_uses_armature(Object *ob, ID *arm)
{
  if (!arm) {
    return 0;
  }
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_ARMATURE) {
      continue;
    }
    ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(md);
    // Compares the armature data, not the object, so any object sharing that data counts as a
    // match.
    if (amd->object && amd->object->data == arm) {
      return 1;
    }
  }
  return 0;
}

int QKE_object_has_correctable_deform(Scene *scene, Object *ob)
{
  if (!ob) {
    return 0;
  }
  const bool in_edit_mode = (ob->mode & OB_MODE_EDIT) != 0;
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    md->scene = scene;
    // Outside edit mode the mode bits are not consulted, so a modifier that is switched off still
    // counts.
    if (in_edit_mode && !(md->mode & MOD_MODE_EDITMODE)) {
      continue;
    }
    if (QKE_modifier_is_correctable_deform(md)) {
      return 1;
    }
  }
  return 0;
}

/* Core kernel slots. */

static void qke_hook_update_depgraph(DagForest *forest, Scene *scene, Object *ob, DagNode *node)
{
  // Virtual modifiers are not visited, and unlike in the public queries ob must not be null.
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    const ModifierTypeRecord *mti = qke_typeinfo(md);
    if (mti && mti->addDependencies) {
      mti->addDependencies(md, forest, scene, ob, node);
    }
  }
}

static int qke_hook_depend_on_time(Object *ob)
{
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (QKE_modifier_depends_on_time(md)) {
      return 1;
    }
  }
  return 0;
}

// The two static qke_hook functions are reached only through the slots filled here, so this must
// run before dependency code relies on modifiers.
void QKE_modifiers_register_kernel_hooks(void)
{
  HOOK_SET(QKE_object_hooks, modifier_create, QKE_modifier_create);
  HOOK_SET(QKE_object_hooks, modifier_copy_settings, QKE_modifier_copy_settings);
  HOOK_SET(QKE_object_hooks, modifier_destroy, QKE_modifier_destroy);
  HOOK_SET(QKE_object_hooks, modifiers_foreach_object_link, QKE_modifiers_for_each_object);

  HOOK_SET(QKE_dag_hooks, modifiers_update_depgraph, qke_hook_update_depgraph);
  HOOK_SET(QKE_dag_hooks, modifiers_depend_on_time, qke_hook_depend_on_time);
  HOOK_SET(QKE_dag_hooks, modifier_enabled_of_type, qke_first_of_type_enabled);

  qke_modifier_stack_register_kernel_hooks();
}
