/* Callback bodies that several type records share. */
#include "MOD_util.h"

#include "QKE_depsgraph.h"
#include "modifier_types.h"

#include <cstddef>

// The shared callbacks reach a field by its offset, without knowing the settings type. These
// checks stop the build if a listed struct no longer has its pointer directly behind the
// ModifierData header.
static_assert(offsetof(LatticeModifierData, object) == sizeof(ModifierData));
static_assert(offsetof(CurveModifierData, object) == sizeof(ModifierData));
static_assert(offsetof(HookModifierData, object) == sizeof(ModifierData));
static_assert(offsetof(BooleanModifierData, object) == sizeof(ModifierData));
static_assert(offsetof(CastModifierData, object) == sizeof(ModifierData));
static_assert(offsetof(MeshDeformModifierData, object) == sizeof(ModifierData));
static_assert(offsetof(ParticleInstanceModifierData, ob) == sizeof(ModifierData));
static_assert(offsetof(MaskModifierData, ob_arm) == sizeof(ModifierData));
static_assert(offsetof(SimpleDeformModifierData, origin) == sizeof(ModifierData));
static_assert(offsetof(ScrewModifierData, ob_axis) == sizeof(ModifierData));
static_assert(offsetof(DisplaceModifierData, texture) == sizeof(ModifierData));
static_assert(offsetof(ShrinkwrapModifierData, target) == sizeof(ModifierData));
// Lets one walker serve both types: it uses the offset of mirror_ob, which must also be that of
// the armature's object.
static_assert(offsetof(MirrorModifierData, mirror_ob) == offsetof(ArmatureModifierData, object));

// Returns the address of the pointer field, not its value, so that callers can read the field or
// pass it on to be changed.
static void **mod_pointer_at(ModifierData *md, size_t offset)
{
  return reinterpret_cast<void **>(reinterpret_cast<char *>(md) + offset);
}

// The group name sits at a different place in each settings type, so md->type selects the cast. A
// new type that uses QKE_modifier_group_mask needs a case here, or its weights are not requested.
static const char *mod_group_name(ModifierData *md)
{
  switch (md->type) {
  case MODIFIER_TYPE_LATTICE:
    return reinterpret_cast<LatticeModifierData *>(md)->name;
  case MODIFIER_TYPE_CURVE:
    return reinterpret_cast<CurveModifierData *>(md)->name;
  case MODIFIER_TYPE_SMOOTH:
    return reinterpret_cast<SmoothModifierData *>(md)->defgrp_name;
  case MODIFIER_TYPE_MESHDEFORM:
    return reinterpret_cast<MeshDeformModifierData *>(md)->defgrp_name;
  case MODIFIER_TYPE_SIMPLEDEFORM:
    return reinterpret_cast<SimpleDeformModifierData *>(md)->vgroup_name;
  default:
    return nullptr;
  }
}

CustomDataMask QKE_modifier_group_mask(Object *, ModifierData *md)
{
  const char *name = md ? mod_group_name(md) : nullptr;
  // Weights are requested only when a group is named; a null md, an unlisted type or an empty name
  // gives 0.
  return name && name[0] ? CD_MASK_OF(CDMDeformVert) : 0;
}

// For types that need the weights whatever their settings say.
CustomDataMask QKE_modifier_weights_always(Object *, ModifierData *)
{
  return CD_MASK_OF(CDMDeformVert);
}

void QKE_modifier_walk_first_object(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk,
                                    void *user_data)
{
  // The walker gets the address of the field, which may hold null.
  walk(user_data, ob, reinterpret_cast<Object **>(mod_pointer_at(md, sizeof(ModifierData))));
}

void QKE_modifier_walk_third_object(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk,
                                    void *user_data)
{
  walk(user_data, ob,
       reinterpret_cast<Object **>(mod_pointer_at(md, offsetof(MirrorModifierData, mirror_ob))));
}

int QKE_modifier_no_object(ModifierData *md, int)
{
  // Only compared with null, so this also works where the first pointer is not an Object, such as
  // the texture of DisplaceModifierData. A result of 1 means disabled.
  return *mod_pointer_at(md, sizeof(ModifierData)) == nullptr;
}

int QKE_modifier_always_inactive(ModifierData *, int)
{
  return 1;
}

int QKE_modifier_time_always(ModifierData *)
{
  return 1;
}

int QKE_modifier_time_never(ModifierData *)
{
  return 0;
}

// For types whose result depends on no other object.
void QKE_modifier_no_relations(ModifierData *, DagForest *, Scene *, Object *, DagNode *) {}

void QKE_modifier_relation_from_object(DagForest *forest, Object *other, DagNode *obNode,
                                       const char *label)
{
  // Object fields may be unset, so callers can pass them without a check of their own.
  if (!other) {
    return;
  }
  /* Object to data and data to data: the result follows both the transform and the geometry. */
  dag_add_relation(forest, dag_get_node(forest, other), obNode, 0x28, label);
}
