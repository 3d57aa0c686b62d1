/* Modifiers through the data-access layer: refinement by type, the rename with its unique names
 * and curve paths, the validated object pointers and names, the clamped and ranged settings, the
 * projector slots and the updates with their notifiers. */
#include "rna_data_fixture.h"
#include "QKE_animsys.h"
#include "rna_struct_lookup.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_deform.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "deform_types.h"
#include "fcurve_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "texture_types.h"

#include <string>
#include <vector>

namespace
{

/* The type records the layer relies on: names and sizes only. */
template <typename T> ModifierTypeRecord mod_record(const char *name, const char *struct_name)
{
  // Everything starts zeroed, so the fields not set here stay 0 or null in the records. The size
  // is taken from T, while the struct name is passed as text: nothing ties the two together, so
  // they must be kept in step by hand.
  ModifierTypeRecord r = {};
  QVI_str_copy_bounded(r.name, name, sizeof(r.name));
  QVI_str_copy_bounded(r.structName, struct_name, sizeof(r.structName));
  r.structSize = int(sizeof(T));
  return r;
}

void register_test_types()
{
  // Static storage keeps the records at fixed addresses after this function returns. The
  // registration below passes pointers into this table, and a registry that holds on to them would
  // be left dangling by a local array.
  static const struct {
    int type;
    ModifierTypeRecord record;
  } types[] = {
      {MODIFIER_TYPE_MIRROR, mod_record<MirrorModifierData>("Mirror", "MirrorModifierData")},
      {MODIFIER_TYPE_ARMATURE,
       mod_record<ArmatureModifierData>("Armature", "ArmatureModifierData")},
      {MODIFIER_TYPE_ARRAY, mod_record<ArrayModifierData>("Array", "ArrayModifierData")},
      {MODIFIER_TYPE_MESHDEFORM,
       mod_record<MeshDeformModifierData>("MeshDeform", "MeshDeformModifierData")},
      {MODIFIER_TYPE_MULTIRES,
       mod_record<MultiresModifierData>("Multires", "MultiresModifierData")},
      {MODIFIER_TYPE_UVPROJECT,
       mod_record<UVProjectModifierData>("UVProject", "UVProjectModifierData")},
      {MODIFIER_TYPE_MASK, mod_record<MaskModifierData>("Mask", "MaskModifierData")},
      {MODIFIER_TYPE_SCREW, mod_record<ScrewModifierData>("Screw", "ScrewModifierData")},
      {MODIFIER_TYPE_LATTICE, mod_record<LatticeModifierData>("Lattice", "LatticeModifierData")},
      {MODIFIER_TYPE_CURVE, mod_record<CurveModifierData>("Curve", "CurveModifierData")},
      {MODIFIER_TYPE_SHRINKWRAP,
       mod_record<ShrinkwrapModifierData>("Shrinkwrap", "ShrinkwrapModifierData")},
      {MODIFIER_TYPE_CAST, mod_record<CastModifierData>("Cast", "CastModifierData")},
      {MODIFIER_TYPE_WAVE, mod_record<WaveModifierData>("Wave", "WaveModifierData")},
      {MODIFIER_TYPE_EXPLODE, mod_record<ExplodeModifierData>("Explode", "ExplodeModifierData")},
      {MODIFIER_TYPE_PARTICLE_INSTANCE,
       mod_record<ParticleInstanceModifierData>("ParticleInstance",
                                                "ParticleInstanceModifierData")},
      {MODIFIER_TYPE_PARTICLE_SYSTEM,
       mod_record<ParticleSystemModifierData>("ParticleSystem", "ParticleSystemModifierData")},
      {MODIFIER_TYPE_COLLISION,
       mod_record<CollisionModifierData>("Collision", "CollisionModifierData")},
      {MODIFIER_TYPE_SOFTBODY,
       mod_record<SoftbodyModifierData>("Softbody", "SoftbodyModifierData")},
      {MODIFIER_TYPE_SMOKE, mod_record<SmokeModifierData>("Smoke", "SmokeModifierData")},
      {MODIFIER_TYPE_FLUIDSIM,
       mod_record<FluidsimModifierData>("Fluidsim", "FluidsimModifierData")},
      {MODIFIER_TYPE_HOOK, mod_record<HookModifierData>("Hook", "HookModifierData")},
      {MODIFIER_TYPE_DISPLACE,
       mod_record<DisplaceModifierData>("Displace", "DisplaceModifierData")},
  };
  for (const auto &t : types) {
    // The check lets this run before every test: a type that already has a record keeps it, and
    // the row in the table is passed over.
    if (!QKE_modifier_typeinfo_get(t.type)) {
      QKE_modifier_type_register(t.type, &t.record);
    }
  }
}

} // namespace

// Gives a test one mesh object whose modifier list is filled by add(). A modifier is then wrapped
// with mod_ptr(), changed through the access layer, and the outcome is read from its struct or
// from notifiers().
class RNAModifierTest : public RNADataTest
{
protected:
  // Made anew for each test. It serves both as the owner id inside the pointers and as an object
  // that a modifier must refuse to point at.
  Object *ob = nullptr;

  void SetUp() override
  {
    // The base set-up has to come before the first object is created.
    RNADataTest::SetUp();
    register_test_types();
    ob = QKE_object_create_bare(OB_MESH, "Owner");
    // Comes last, so that a notifier recorded while the object was made does not show up in a
    // test's results.
    RNA_notifier_record_clear();
  }

  // Without a name the modifier keeps the one it was created with, which the tests expect to be
  // the name in its type record. The result can differ from the name asked for when that is taken,
  // so read md->name after the call.
  ModifierData *add(int type, const char *name = nullptr)
  {
    ModifierData *md = QKE_modifier_create(type);
    if (name) {
      QVI_str_copy_bounded(md->name, name, sizeof(md->name));
    }
    // The modifier joins the list before its name is made unique, because the names are compared
    // within that list.
    QVI_list_push_back(&ob->modifiers, md);
    QKE_modifier_make_name_unique(&ob->modifiers, md);
    return md;
  }

  // The pointer is made from the general "Modifier" struct and refined by the modifier's type,
  // which is how properties of a single type, such as "count", can be looked up on it. The
  // object's id goes in as the owner; the checks on owners and on vertex group names depend on it.
  PointerRNA mod_ptr(ModifierData *md)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, rna_struct("Modifier"), md, &ptr);
    return ptr;
  }

  /* Sets through the runtime and runs the property's update, as the interface does. */
  void set_pointer(PointerRNA *ptr, const char *name, ID *id)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
    // A failed assertion leaves this helper and not the test, which carries on with the next
    // statement. Such assertions need a function that returns void.
    ASSERT_NE(prop, nullptr) << name;
    PointerRNA value;
    // Tests pass a null id to clear a property.
    RNA_pointer_make_for_id(id, &value);
    RNA_property_pointer_write(ptr, prop, value);
    // Writing the value and running its update are separate calls, so a write alone would leave
    // the update out.
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
  }

  // Lists the notifiers recorded since the last clear, in order. Reading does not clear them, so a
  // test must call RNA_notifier_record_clear() between two steps it wants to tell apart. Comparing
  // the whole vector checks the number, the order and the values at once.
  std::vector<unsigned int> notifiers() const
  {
    std::vector<unsigned int> out;
    for (int i = 0; i < RNA_notifier_record_count(); i++) {
      out.push_back(RNA_notifier_record_at(i)->type);
    }
    return out;
  }
};

TEST_F(RNAModifierTest, RefinesByTypeWithPlainModifierOutsideTheTable)
{
  // The rows that expect plain "Modifier" are types without a struct of their own: 0, the shape
  // key type and 35. They must fall back to the general struct and not fail.
  const struct {
    int type;
    const char *expected;
  } cases[] = {
      {0, "Modifier"},
      {MODIFIER_TYPE_SUBSURF, "SubsurfModifier"},
      {MODIFIER_TYPE_ARRAY, "ArrayModifier"},
      {MODIFIER_TYPE_ARMATURE, "ArmatureModifier"},
      {MODIFIER_TYPE_MESHDEFORM, "MeshDeformModifier"},
      {MODIFIER_TYPE_MULTIRES, "MultiresModifier"},
      {MODIFIER_TYPE_SHAPEKEY, "Modifier"},
      {MODIFIER_TYPE_SOLIDIFY, "SolidifyModifier"},
      {MODIFIER_TYPE_SCREW, "ScrewModifier"},
      {MODIFIER_TYPE_LATTICE, "LatticeModifier"},
      {MODIFIER_TYPE_WAVE, "WaveModifier"},
      {MODIFIER_TYPE_SOFTBODY, "SoftBodyModifier"},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, "ParticleSystemModifier"},
      {MODIFIER_TYPE_PARTICLE_INSTANCE, "ParticleInstanceModifier"},
      {MODIFIER_TYPE_COLLISION, "CollisionModifier"},
      {MODIFIER_TYPE_FLUIDSIM, "FluidSimulationModifier"},
      {MODIFIER_TYPE_SIMPLEDEFORM, "SimpleDeformModifier"},
      {MODIFIER_TYPE_SURFACE, "SurfaceModifier"},
      {MODIFIER_TYPE_SMOKE, "SmokeModifier"},
      {35, "Modifier"},
  };
  for (const auto &c : cases) {
    // Refinement needs no more than the type field, so a zeroed modifier on the stack without an
    // owner will do. This also allows types that register_test_types() does not list, such as the
    // subsurf type.
    ModifierData md = {};
    md.type = c.type;
    PointerRNA ptr;
    RNA_pointer_make(nullptr, rna_struct("Modifier"), &md, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
}

TEST_F(RNAModifierTest, PathNamesTheModifier)
{
  ModifierData *md = add(MODIFIER_TYPE_MIRROR);
  PointerRNA ptr = mod_ptr(md);
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  // No name was given to add(), so the path holds the name from the type record.
  EXPECT_STREQ(path, "modifiers[\"Mirror\"]");
  // The path is allocated for the caller, who has to free it.
  MEM_free_block(path);
}

TEST_F(RNAModifierTest, RenameIsUniqueAndCurvesFollow)
{
  // Occupies the name that the rename below asks for, so that the rename has to find another.
  add(MODIFIER_TYPE_ARRAY, "Taken");
  ModifierData *md = add(MODIFIER_TYPE_MIRROR, "Old");
  bAction *act = QKE_action_create("Act");
  AnimData *adt = QKE_animdata_ensure(&ob->id);
  adt->action = act;
  // The action is assigned straight to the field, so its new user has to be counted by hand.
  act->id.us++;
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // The path names the modifier by its old name. The rename must replace the quoted part and leave
  // ".merge_limit" as it was.
  fcu->rna_path = QVI_str_dup("modifiers[\"Old\"].merge_limit");
  QVI_list_push_back(&act->curves, fcu);

  PointerRNA ptr = mod_ptr(md);
  RNA_string_set(&ptr, "name", "Taken");
  // "Taken" belongs to the array modifier, so the mirror becomes "Taken.001". The curve has to
  // receive this final name: with the name as asked for, "Taken", it would animate the array
  // modifier instead.
  EXPECT_STREQ(md->name, "Taken.001");
  EXPECT_STREQ(fcu->rna_path, "modifiers[\"Taken.001\"].merge_limit");

  /* The rename's own notifier comes from the property. */
  RNA_notifier_record_clear();
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                RNA_struct_lookup_property(&ptr, "name"));
  // One notifier is expected, with another value than the 0x05160000 that "steps" and "realtime"
  // send in UpdatesSendTheModifierNotifier.
  EXPECT_EQ(notifiers(), std::vector<unsigned int>{0x05160005u});
}

TEST_F(RNAModifierTest, EmptyNameTakesTheTypeName)
{
  // Takes the plain type name first, so the fallback for an empty name must also be made unique:
  // "" becomes "MeshDeform", which is taken, and so ends as "MeshDeform.001".
  add(MODIFIER_TYPE_MESHDEFORM);
  ModifierData *md = add(MODIFIER_TYPE_MESHDEFORM, "Cage");
  PointerRNA ptr = mod_ptr(md);
  RNA_string_set(&ptr, "name", "");
  EXPECT_STREQ(md->name, "MeshDeform.001");
}

TEST_F(RNAModifierTest, ObjectPointersKeepTheirKindAndNeverTheOwner)
{
  Object *arm = QKE_object_create_bare(OB_ARMATURE, "Rig");
  Object *mesh = QKE_object_create_bare(OB_MESH, "Other");
  ModifierData *md = add(MODIFIER_TYPE_ARMATURE);
  // The cast relies on the shared ModifierData part standing at the start of the struct for the
  // type, as it does in the other casts of this kind below.
  auto *amd = reinterpret_cast<ArmatureModifierData *>(md);
  PointerRNA ptr = mod_ptr(md);
  // The count is read and not assumed, so the check holds whatever number of users a new object
  // starts with.
  const int arm_users = arm->id.us;

  set_pointer(&ptr, "object", &arm->id);
  EXPECT_EQ(amd->object, arm);
  EXPECT_EQ(arm->id.us, arm_users) << "modifier object pointers count no users";
  // A refused write keeps the earlier value and does not clear it, which is why the armature is
  // set first. Null is no refusal: it does clear the pointer, as the next write shows.
  set_pointer(&ptr, "object", &mesh->id);
  EXPECT_EQ(amd->object, arm) << "a mesh is no armature";
  set_pointer(&ptr, "object", nullptr);
  EXPECT_EQ(amd->object, nullptr);

  /* Any object but the owner. */
  auto *mmd = reinterpret_cast<MirrorModifierData *>(add(MODIFIER_TYPE_MIRROR));
  PointerRNA mirror = mod_ptr(&mmd->modifier);
  set_pointer(&mirror, "mirror_object", &arm->id);
  EXPECT_EQ(mmd->mirror_ob, arm);
  // The mirror accepted an armature, so kind plays no part here. The owner is refused because it
  // is the object inside the pointer, and the earlier value stays.
  set_pointer(&mirror, "mirror_object", &ob->id);
  EXPECT_EQ(mmd->mirror_ob, arm);
}

TEST_F(RNAModifierTest, SettingsClampAndLevelsReportTheStoredRange)
{
  auto *array = reinterpret_cast<ArrayModifierData *>(add(MODIFIER_TYPE_ARRAY));
  PointerRNA ptr = mod_ptr(&array->modifier);
  // The lower limit is 1, so a write of 0 is stored as 1.
  RNA_int_set(&ptr, "count", 0);
  EXPECT_EQ(array->count, 1);

  auto *multires = reinterpret_cast<MultiresModifierData *>(add(MODIFIER_TYPE_MULTIRES));
  // The stored total is the upper end of the range that the three level properties report below.
  multires->totlvl = 3;
  PointerRNA mptr = mod_ptr(&multires->modifier);
  for (const char *name : {"levels", "sculpt_levels", "render_levels"}) {
    // Starting at -1 makes the test fail if the call leaves either limit unset.
    int lo = -1, hi = -1;
    RNA_property_int_hard_range(&mptr, RNA_struct_lookup_property(&mptr, name), &lo, &hi);
    EXPECT_EQ(lo, 0) << name;
    EXPECT_EQ(hi, 3) << name;
  }
  // The write does not stop at the reported maximum of 3. It clamps to a fixed 0 to 255, so 300 is
  // stored as 255 and -4 as 0.
  RNA_int_set(&mptr, "levels", 300);
  EXPECT_EQ(RNA_int_get(&mptr, "levels"), 255);
  RNA_int_set(&mptr, "levels", -4);
  EXPECT_EQ(RNA_int_get(&mptr, "levels"), 0);
  // The total is still 3 after the writes to "levels".
  EXPECT_EQ(RNA_int_get(&mptr, "total_levels"), 3);
  EXPECT_FALSE(RNA_boolean_get(&mptr, "external")) << "the mesh has no displacement layer";
  char buf[8];
  EXPECT_STREQ(RNA_string_get_alloc(&mptr, "filename", buf, sizeof(buf)), "");
}

TEST_F(RNAModifierTest, ProjectorSlotsFollowTheCount)
{
  auto *umd = reinterpret_cast<UVProjectModifierData *>(add(MODIFIER_TYPE_UVPROJECT));
  PointerRNA ptr = mod_ptr(&umd->modifier);
  std::vector<Object *> cams;
  for (int i = 0; i < 5; i++) {
    cams.push_back(QKE_object_create_bare(OB_EMPTY, "Cam"));
  }
  // The count has to be raised first, because a slot is found by index only while the index lies
  // below the count.
  RNA_int_set(&ptr, "num_projectors", 5);
  PropertyRNA *projectors = RNA_struct_lookup_property(&ptr, "projectors");
  for (int i = 0; i < 5; i++) {
    PointerRNA slot;
    ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, projectors, i, &slot));
    // The property here is the slot's own "object". Unlike the object of the armature modifier it
    // counts a user, so each camera goes from 1 to 2.
    set_pointer(&slot, "object", &cams[size_t(i)]->id);
  }
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(umd->projectors[i], cams[size_t(i)]);
    EXPECT_EQ(cams[size_t(i)]->id.us, 2) << "one user of the main database, one of the slot";
  }

  RNA_int_set(&ptr, "num_projectors", 3);
  EXPECT_EQ(RNA_property_collection_count(&ptr, projectors), 3);
  // The count drops in two steps, from 5 to 3 and then to 2. Slot 2 survives the first and is
  // emptied by the second, which takes cams[2] from 2 users back to 1, while cams[1] is still in
  // use and keeps 2.
  RNA_int_set(&ptr, "num_projectors", 2);
  // Runs up to slot 9 to cover the slots that were never filled as well as those just emptied.
  for (int i = 2; i < 10; i++) {
    EXPECT_EQ(umd->projectors[i], nullptr) << i;
  }
  EXPECT_EQ(cams[2]->id.us, 1) << "an emptied slot gives its user back";
  EXPECT_EQ(cams[1]->id.us, 2);
  // Raising the count again must not bring back the old cameras: slot 4 held one before and now
  // reads as null.
  RNA_int_set(&ptr, "num_projectors", 5);
  PointerRNA slot;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, projectors, 4, &slot));
  EXPECT_EQ(RNA_pointer_get(&slot, "object").data, nullptr);
  // One projector is the least, so 0 is stored as 1.
  RNA_int_set(&ptr, "num_projectors", 0);
  EXPECT_EQ(umd->num_projectors, 1);
  RNA_int_set(&ptr, "num_projectors", 1);
}

TEST_F(RNAModifierTest, NamesOfTheOwnerAreValidated)
{
  bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
  QVI_str_copy_bounded(group->name, "Left", sizeof(group->name));
  QVI_list_push_back(&ob->defbase, group);
  auto *mask = reinterpret_cast<MaskModifierData *>(add(MODIFIER_TYPE_MASK));
  PointerRNA ptr = mod_ptr(&mask->modifier);
  RNA_string_set(&ptr, "vertex_group", "Left");
  EXPECT_STREQ(mask->vgroup, "Left");
  // An unknown group empties the field and does not leave "Left" in place. This differs from the
  // object pointers, where a refused value keeps the earlier one.
  RNA_string_set(&ptr, "vertex_group", "Right");
  EXPECT_STREQ(mask->vgroup, "");

  auto *umd = reinterpret_cast<UVProjectModifierData *>(add(MODIFIER_TYPE_UVPROJECT));
  PointerRNA uv = mod_ptr(&umd->modifier);
  RNA_string_set(&uv, "uv_layer", "UVTex");
  EXPECT_STREQ(umd->uvlayer_name, "") << "the mesh has no UV layer of that name";
}

TEST_F(RNAModifierTest, UpdatesSendTheModifierNotifier)
{
  ModifierData *md = add(MODIFIER_TYPE_SCREW);
  PointerRNA ptr = mod_ptr(md);
  // An empty list means that the update must send nothing, as for "render" and "expanded".
  const struct {
    const char *property;
    std::vector<unsigned int> expected;
  } cases[] = {
      {"steps", {0x05160000u}},
      {"realtime", {0x05160000u}},
      {"render", {}},
      {"expanded", {}},
  };
  for (const auto &c : cases) {
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, c.property));
    EXPECT_EQ(notifiers(), c.expected) << c.property;
  }
  // The lower limit of "steps" is 2, so a write of 1 is stored as 2.
  RNA_int_set(&ptr, "steps", 1);
  EXPECT_EQ(reinterpret_cast<ScrewModifierData *>(md)->steps, 2);
}

TEST_F(RNAModifierTest, DeformingObjectsOfTheirKindOnly)
{
  Object *lattice = QKE_object_create_bare(OB_LATTICE, "Cage");
  Object *curve = QKE_object_create_bare(OB_CURVE, "Path");
  Object *mesh = QKE_object_create_bare(OB_MESH, "Ground");
  // In the particle instance row both objects are meshes, so the refusal can only come from ob
  // being the owner. The lattice, curve and shrinkwrap rows refuse by kind, as none of them names
  // the owner.
  const struct {
    int type;
    const char *property;
    Object *accepted;
    Object *refused;
  } cases[] = {
      {MODIFIER_TYPE_LATTICE, "object", lattice, mesh},
      {MODIFIER_TYPE_LATTICE, "object", lattice, curve},
      {MODIFIER_TYPE_CURVE, "object", curve, lattice},
      {MODIFIER_TYPE_SHRINKWRAP, "target", mesh, curve},
      {MODIFIER_TYPE_SHRINKWRAP, "auxiliary_target", mesh, lattice},
      {MODIFIER_TYPE_CAST, "object", lattice, ob},
      {MODIFIER_TYPE_WAVE, "start_position_object", curve, ob},
      {MODIFIER_TYPE_PARTICLE_INSTANCE, "object", mesh, ob},
  };
  for (const auto &c : cases) {
    PointerRNA ptr = mod_ptr(add(c.type));
    set_pointer(&ptr, c.property, &c.accepted->id);
    // Written second, so that a refusal shows as the accepted object still being there.
    set_pointer(&ptr, c.property, &c.refused->id);
    PointerRNA got = RNA_pointer_get(&ptr, c.property);
    // Skips the two-letter type code at the start of an id name.
    EXPECT_EQ(got.data, c.accepted) << c.type << " " << c.property << " refuses "
                                    << c.refused->id.name + 2;
  }
}

TEST_F(RNAModifierTest, ExplodeVertexGroupIsAPositionAmongTheGroups)
{
  // The order matters: the modifier stores a position counted from 1, so "Top" is 1 and "Bottom"
  // is 2, while 0 stands for no group.
  for (const char *name : {"Top", "Bottom"}) {
    bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
    QVI_str_copy_bounded(group->name, name, sizeof(group->name));
    QVI_list_push_back(&ob->defbase, group);
  }
  auto *emd = reinterpret_cast<ExplodeModifierData *>(add(MODIFIER_TYPE_EXPLODE));
  PointerRNA ptr = mod_ptr(&emd->modifier);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "vertex_group");
  // RNA_string_get is not told the size of the buffer, so the buffer itself must be large enough
  // for the name.
  char name[64];
  RNA_string_set(&ptr, "vertex_group", "Bottom");
  EXPECT_EQ(emd->vgroup, 2);
  RNA_string_get(&ptr, "vertex_group", name);
  EXPECT_STREQ(name, "Bottom");
  RNA_string_set(&ptr, "vertex_group", "Missing");
  EXPECT_EQ(emd->vgroup, 0);
  RNA_string_get(&ptr, "vertex_group", name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(RNA_property_string_length_get(&ptr, prop), 0);
  // Set in the struct directly, because the setter stores only positions of groups it finds. With
  // two groups, 7 points at nothing and must read as an empty name.
  emd->vgroup = 7;
  RNA_string_get(&ptr, "vertex_group", name);
  EXPECT_STREQ(name, "") << "past the last group";

  /* A hook's bone is stored as given; its vertex group is checked. */
  auto *hmd = reinterpret_cast<HookModifierData *>(add(MODIFIER_TYPE_HOOK));
  PointerRNA hook = mod_ptr(&hmd->modifier);
  RNA_string_set(&hook, "subtarget", "NoSuchBone");
  RNA_string_set(&hook, "vertex_group", "Nowhere");
  EXPECT_STREQ(hmd->subtarget, "NoSuchBone");
  // The hook keeps its vertex group in hmd->name. The name of the modifier itself is in
  // hmd->modifier.
  EXPECT_STREQ(hmd->name, "");
  RNA_string_set(&hook, "vertex_group", "Top");
  EXPECT_STREQ(hmd->name, "Top");
}

TEST_F(RNAModifierTest, SimulationSettingsLeadToTheirRecords)
{
  // The physics records hang on the object and not on the modifier, so "settings" has to reach
  // them through the owner in the pointer.
  ob->pd = MEM_calloc_struct<PartDeflect>("PartDeflect");
  ob->soft = MEM_calloc_struct<SoftBody>("SoftBody");
  PointCache cache = {};
  ob->soft->pointcache = &cache;
  PointerRNA collision = mod_ptr(add(MODIFIER_TYPE_COLLISION));
  PointerRNA soft = mod_ptr(add(MODIFIER_TYPE_SOFTBODY));
  EXPECT_EQ(RNA_pointer_get(&collision, "settings").data, ob->pd);
  PointerRNA soft_settings = RNA_pointer_get(&soft, "settings");
  EXPECT_EQ(soft_settings.data, ob->soft);
  EXPECT_STREQ(RNA_struct_identifier_get(soft_settings.type), "SoftBodySettings");
  EXPECT_EQ(RNA_pointer_get(&soft, "point_cache").data, &cache);
  PropertyRNA *prop = RNA_struct_lookup_property(&collision, "settings");
  // The pointer can be followed but not replaced, and its flag promises a value. "flow_settings"
  // below carries no such promise.
  EXPECT_FALSE(RNA_property_editable_flag(&collision, prop));
  EXPECT_TRUE(RNA_property_flags_get(prop) & PF_NEVER_NONE);

  auto *smd = reinterpret_cast<SmokeModifierData *>(add(MODIFIER_TYPE_SMOKE));
  PointerRNA smoke = mod_ptr(&smd->modifier);
  EXPECT_EQ(RNA_pointer_get(&smoke, "domain_settings").data, nullptr)
      << "no domain settings on a modifier of no type";
  EXPECT_FALSE(RNA_property_flags_get(RNA_struct_lookup_property(&smoke, "flow_settings")) &
               PF_NEVER_NONE);
  MEM_free_block(ob->soft); /* the soft-body free is the physics kernel's */
  // Cleared after the free so that the object keeps no pointer to the freed block, through which
  // it also reached the cache on this test's stack.
  ob->soft = nullptr;
}

TEST_F(RNAModifierTest, FlagBitsOfWaveAndParticleInstance)
{
  const struct {
    int type;
    const char *property;
    short bit;
  } cases[] = {
      {MODIFIER_TYPE_WAVE, "z_normal", 0x80},
      {MODIFIER_TYPE_WAVE, "cyclic", 0x8},
      {MODIFIER_TYPE_PARTICLE_INSTANCE, "size", 0x80},
      {MODIFIER_TYPE_PARTICLE_INSTANCE, "keep_shape", 0x40},
  };
  for (const auto &c : cases) {
    ModifierData *md = add(c.type);
    PointerRNA ptr = mod_ptr(md);
    RNA_boolean_set(&ptr, c.property, true);
    // The two structs each have a flag field of their own, so the cast must follow the type.
    // Comparing the whole field and not one bit also catches a setter that touches other bits.
    const short flag = c.type == MODIFIER_TYPE_WAVE
                           ? reinterpret_cast<WaveModifierData *>(md)->flag
                           : reinterpret_cast<ParticleInstanceModifierData *>(md)->flag;
    EXPECT_EQ(flag, c.bit) << c.property;
  }
}

TEST_F(RNAModifierTest, TexturesOfDisplaceAndWaveMoveOneUser)
{
  for (int type : {MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_WAVE}) {
    Tex a = {}, b = {};
    // Both start with one user, so giving one back never brings a count to 0.
    a.id.us = b.id.us = 1;
    PointerRNA ptr = mod_ptr(add(type));
    // The counts run as follows: a goes from 1 to 2 and back to 1 when b replaces it, and b goes
    // to 2 and back to 1 when the pointer is cleared. The last write also leaves the modifier
    // without a pointer to these stack textures.
    set_pointer(&ptr, "texture", &a.id);
    set_pointer(&ptr, "texture", &b.id);
    EXPECT_EQ(a.id.us, 1) << type;
    EXPECT_EQ(b.id.us, 2) << type;
    set_pointer(&ptr, "texture", nullptr);
    EXPECT_EQ(b.id.us, 1) << type;
  }
}
