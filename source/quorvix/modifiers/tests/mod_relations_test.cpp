/* The dependency relations the deforming modifiers add from the objects they read. */
#include "mod_fixture.h"

#include "QKE_depsgraph.h"
#include "QVI_string.h"

#include <cstring>
#include <string>

namespace
{

class ModifierRelations : public ModifierTest
{};

// Each case sets one object reference in a new modifier, lets the modifier add its relations to an
// empty graph, and then looks up the edge that appeared. Modifiers that read two objects have one
// case per field, so each relation is checked alone.
TEST_F(ModifierRelations, LabelsAndBits)
{
  struct Case {
    int type;
    // The byte offset lets one loop fill fields of unrelated settings structs. For UV Project it
    // addresses an array of pointers, so only the first projector is set.
    size_t object_offset; /* where the referenced object goes in the settings */
    const char *subtarget; /* Hook only */
    // The whole relation mask is compared, so an extra bit fails as much as a missing one. A Hook
    // that names a bone has 0x28 where a plain object gives 0x8: the subtarget adds 0x20.
    short bits;
    const char *label;
  };
  const std::vector<Case> cases = {
      {MODIFIER_TYPE_MASK, offsetof(MaskModifierData, ob_arm), nullptr, 0x28, "Mask Modifier"},
      {MODIFIER_TYPE_HOOK, offsetof(HookModifierData, object), nullptr, 0x8, "Hook Modifier"},
      {MODIFIER_TYPE_HOOK, offsetof(HookModifierData, object), "Bone", 0x28, "Hook Modifier"},
      {MODIFIER_TYPE_SIMPLEDEFORM, offsetof(SimpleDeformModifierData, origin), nullptr, 0x8,
       "SimpleDeform Modifier"},
      {MODIFIER_TYPE_CAST, offsetof(CastModifierData, object), nullptr, 0x8, "Cast Modifier"},
      {MODIFIER_TYPE_DISPLACE, offsetof(DisplaceModifierData, map_object), nullptr, 0x28,
       "Displace Modifier"},
      {MODIFIER_TYPE_WAVE, offsetof(WaveModifierData, objectcenter), nullptr, 0x8,
       "Wave Modifier"},
      {MODIFIER_TYPE_WAVE, offsetof(WaveModifierData, map_object), nullptr, 0x8, "Wave Modifer"},
      {MODIFIER_TYPE_MESHDEFORM, offsetof(MeshDeformModifierData, object), nullptr, 0x3c,
       "Mesh Deform Modifier"},
      {MODIFIER_TYPE_ARMATURE, offsetof(ArmatureModifierData, object), nullptr, 0x28,
       "Armature Modifier"},
      {MODIFIER_TYPE_BOOLEAN, offsetof(BooleanModifierData, object), nullptr, 0x28,
       "Boolean Modifier"},
      {MODIFIER_TYPE_SHRINKWRAP, offsetof(ShrinkwrapModifierData, target), nullptr, 0x28,
       "Shrinkwrap Modifier"},
      {MODIFIER_TYPE_SHRINKWRAP, offsetof(ShrinkwrapModifierData, auxTarget), nullptr, 0x28,
       "Shrinkwrap Modifier"},
      {MODIFIER_TYPE_UVPROJECT, offsetof(UVProjectModifierData, projectors), nullptr, 0x28,
       "UV Project Modifier"},
      {MODIFIER_TYPE_LATTICE, offsetof(LatticeModifierData, object), nullptr, 0x28,
       "Lattice Modifier"},
      {MODIFIER_TYPE_CURVE, offsetof(CurveModifierData, object), nullptr, 0x28,
       "Curve Modifier"},
      {MODIFIER_TYPE_PARTICLE_INSTANCE, offsetof(ParticleInstanceModifierData, ob), nullptr,
       0x28, "Particle Instance Modifier"},
  };
  for (const Case &c : cases) {
    ModifierData *md = QKE_modifier_create(c.type);
    ASSERT_NE(md, nullptr);
    Object other = {};
    Object *other_ptr = &other;
    // Copying the pointer's bytes avoids a cast to each settings type. The field at the offset has
    // to be an Object pointer, or the write would damage other settings.
    memcpy(reinterpret_cast<char *>(md) + c.object_offset, &other_ptr, sizeof(other_ptr));
    if (c.subtarget) {
      QVI_str_copy_bounded(reinterpret_cast<HookModifierData *>(md)->subtarget, c.subtarget, 32);
    }
    DagForest forest = {};
    // Only the modified object gets a node here. A node for the other object therefore exists
    // later only if addDependencies created it.
    DagNode *ob_node = dag_add_node(&forest, &ob_);
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(c.type);
    ASSERT_NE(mti->addDependencies, nullptr) << c.label;
    mti->addDependencies(md, &forest, nullptr, &ob_, ob_node);
    DagNode *other_node = dag_find_node(&forest, &other);
    ASSERT_NE(other_node, nullptr) << c.label;
    // The edge hangs on the object being read and points to ob_, so the read object comes first in
    // the graph. Both checks stop the test before a null pointer is followed.
    ASSERT_NE(other_node->child, nullptr) << c.label;
    EXPECT_EQ(other_node->child->node, ob_node);
    EXPECT_EQ(other_node->child->type, c.bits) << c.label;
    EXPECT_EQ(std::string(other_node->child->name), c.label);
    dag_forest_free(&forest);
    // The reference points to a local of this loop pass, so it is cleared before the modifier is
    // destroyed.
    memset(reinterpret_cast<char *>(md) + c.object_offset, 0, sizeof(other_ptr));
    QKE_modifier_destroy(md);
  }
}

// The required layers follow the settings step by step. Exact masks are compared, so a layer
// requested without need fails too.
TEST_F(ModifierRelations, ShrinkwrapLayersFollowItsSettings)
{
  ShrinkwrapModifierData *smd = create<ShrinkwrapModifierData>(MODIFIER_TYPE_SHRINKWRAP);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SHRINKWRAP);
  EXPECT_EQ(smd->shrinkOpts, 1);
  EXPECT_EQ(mti->requiredLayers(&ob_, &smd->modifier), CustomDataMask(0));
  // Type 1 needs the target's vertices' data while no projection axis is set: the mask changes
  // from nothing to CDMVert.
  smd->shrinkType = 1;
  EXPECT_EQ(mti->requiredLayers(&ob_, &smd->modifier), CD_MASK_OF(CDMVert));
  // Choosing an axis removes the need for CDMVert, and naming a vertex group adds CDMDeformVert.
  // Both change before the next check, which expects the second layer alone.
  smd->projAxis = 1;
  QVI_str_copy_bounded(smd->vgroup_name, "G", sizeof(smd->vgroup_name));
  EXPECT_EQ(mti->requiredLayers(&ob_, &smd->modifier), CD_MASK_OF(CDMDeformVert));
  /* Without a target nothing is wrapped. */
  EXPECT_TRUE(mti->isDisabled(&smd->modifier, 0));
  QKE_modifier_destroy(&smd->modifier);
}

} // namespace
