/* Modifiers through the data-access layer: refinement by type, the rename with its unique names
 * and curve paths, the validated object pointers and names, the clamped and ranged settings, the
 * projector slots and the updates with their notifiers. */
#include "rna_data_fixture.h"

#include "RNA_services.h"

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

#include <string>
#include <vector>

namespace
{

/* The type records the layer relies on: names and sizes only. */
template <typename T> ModifierTypeRecord mod_record(const char *name, const char *struct_name)
{
  // Everything not filled in below stays zero. The size comes from the template argument and the
  // name from struct_name, so both must refer to the same struct.
  ModifierTypeRecord r = {};
  QVI_str_copy_bounded(r.name, name, sizeof(r.name));
  QVI_str_copy_bounded(r.structName, struct_name, sizeof(r.structName));
  r.structSize = int(sizeof(T));
  return r;
}

void register_test_types()
{
  // Static because registration is handed the addresses of these records, and the types stay
  // registered after the call and across tests.
  static const ModifierTypeRecord records[] = {
      mod_record<MirrorModifierData>("Mirror", "MirrorModifierData"),
      mod_record<ArmatureModifierData>("Armature", "ArmatureModifierData"),
      mod_record<ArrayModifierData>("Array", "ArrayModifierData"),
      mod_record<MeshDeformModifierData>("MeshDeform", "MeshDeformModifierData"),
      mod_record<MultiresModifierData>("Multires", "MultiresModifierData"),
      mod_record<UVProjectModifierData>("UVProject", "UVProjectModifierData"),
      mod_record<MaskModifierData>("Mask", "MaskModifierData"),
      mod_record<ScrewModifierData>("Screw", "ScrewModifierData"),
  };
  // Runs parallel to records: entry i here is the type number for record i, so a new type must be
  // added to both at the same position.
  const int types[] = {MODIFIER_TYPE_MIRROR,   MODIFIER_TYPE_ARMATURE,  MODIFIER_TYPE_ARRAY,
                       MODIFIER_TYPE_MESHDEFORM, MODIFIER_TYPE_MULTIRES, MODIFIER_TYPE_UVPROJECT,
                       MODIFIER_TYPE_MASK,     MODIFIER_TYPE_SCREW};
  for (int i = 0; i < int(sizeof(types) / sizeof(types[0])); i++) {
    // SetUp calls this for each test, and a type that is already registered is left as it is.
    if (!QKE_modifier_typeinfo_get(types[i])) {
      QKE_modifier_type_register(types[i], &records[i]);
    }
  }
}

} // namespace

// Gives a test a mesh object to hold modifiers, with helpers to add one, point at it and read back
// the notifiers sent. The object belongs to the main database that the base fixture sets up.
class RNAModifierTest : public RNADataTest
{
protected:
  Object *ob = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    // The types must be registered before add creates a modifier, since creation depends on the
    // type record.
    register_test_types();
    ob = QKE_object_create_bare(OB_MESH, "Owner");
    // Notifiers from the setup are dropped, so a test sees only those it causes itself.
    RNA_notifier_record_clear();
  }

  // Without a name the modifier keeps the one it got on creation, which is the type's name.
  ModifierData *add(int type, const char *name = nullptr)
  {
    ModifierData *md = QKE_modifier_create(type);
    if (name) {
      QVI_str_copy_bounded(md->name, name, sizeof(md->name));
    }
    QVI_list_push_back(&ob->modifiers, md);
    // This comes after the insertion, so the name is compared with those already in the list. A
    // second modifier with the same name gets a numbered suffix such as ".001".
    QKE_modifier_make_name_unique(&ob->modifiers, md);
    return md;
  }

  // The pointer is made with the general RNA_Modifier type and refined by the modifier's type
  // number, which is how type-specific settings are reached by name. The object is passed as owner
  // because paths and name checks start from it.
  PointerRNA mod_ptr(ModifierData *md)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, &RNA_Modifier, md, &ptr);
    return ptr;
  }

  /* Sets through the runtime and runs the property's update, as the interface does. */
  void set_pointer(PointerRNA *ptr, const char *name, ID *id)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(prop, nullptr) << name;
    PointerRNA value;
    // A null id gives an empty pointer, which the tests use to clear a setting.
    RNA_pointer_make_for_id(id, &value);
    RNA_property_pointer_write(ptr, prop, value);
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
  }

  // Returns the recorded types in the order they were sent, so a comparison also catches extra or
  // repeated notifiers.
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
      {35, "Modifier"},
  };
  for (const auto &c : cases) {
    // Refinement needs only the type number, so a zeroed modifier on the stack will do, and the
    // types listed need not be registered. Numbers without a struct of their own, such as 0 and
    // 35, stay a plain Modifier.
    ModifierData md = {};
    md.type = c.type;
    PointerRNA ptr;
    RNA_pointer_make(nullptr, &RNA_Modifier, &md, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
}

TEST_F(RNAModifierTest, PathNamesTheModifier)
{
  ModifierData *md = add(MODIFIER_TYPE_MIRROR);
  PointerRNA ptr = mod_ptr(md);
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  // The key is the modifier's name and not its position, which is why a rename has to correct
  // stored paths.
  EXPECT_STREQ(path, "modifiers[\"Mirror\"]");
  MEM_free_block(path);
}

TEST_F(RNAModifierTest, RenameIsUniqueAndCurvesFollow)
{
  add(MODIFIER_TYPE_ARRAY, "Taken");
  ModifierData *md = add(MODIFIER_TYPE_MIRROR, "Old");
  bAction *act = QKE_action_create("Act");
  AnimData *adt = RNA_anim_hooks.animdata_ensure(&ob->id);
  adt->action = act;
  // The action is assigned to the animation data directly, so its user is counted by hand.
  act->id.us++;
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // The curve needs a heap copy, because the rename replaces this text with a longer one.
  fcu->rna_path = QVI_str_dup("modifiers[\"Old\"].merge_limit");
  QVI_list_push_back(&act->curves, fcu);

  PointerRNA ptr = mod_ptr(md);
  // "Taken" already belongs to the array modifier, so the name becomes "Taken.001". The curve path
  // must follow the final name, not the requested one, or it would lead to the other modifier.
  RNA_string_set(&ptr, "name", "Taken");
  EXPECT_STREQ(md->name, "Taken.001");
  EXPECT_STREQ(fcu->rna_path, "modifiers[\"Taken.001\"].merge_limit");

  /* The rename's own notifier comes from the property. */
  RNA_notifier_record_clear();
  // Setting a value does not run its update, so the update is called separately, as set_pointer
  // does.
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                RNA_struct_lookup_property(&ptr, "name"));
  EXPECT_EQ(notifiers(), std::vector<unsigned int>{0x05160005u});
}

TEST_F(RNAModifierTest, EmptyNameTakesTheTypeName)
{
  add(MODIFIER_TYPE_MESHDEFORM);
  ModifierData *md = add(MODIFIER_TYPE_MESHDEFORM, "Cage");
  PointerRNA ptr = mod_ptr(md);
  // The empty name is replaced by the type name, which the first modifier already holds, so the
  // suffix is added as in a normal rename.
  RNA_string_set(&ptr, "name", "");
  EXPECT_STREQ(md->name, "MeshDeform.001");
}

TEST_F(RNAModifierTest, ObjectPointersKeepTheirKindAndNeverTheOwner)
{
  Object *arm = QKE_object_create_bare(OB_ARMATURE, "Rig");
  Object *mesh = QKE_object_create_bare(OB_MESH, "Other");
  ModifierData *md = add(MODIFIER_TYPE_ARMATURE);
  // The cast relies on the common ModifierData being the first member of the specific struct.
  auto *amd = reinterpret_cast<ArmatureModifierData *>(md);
  PointerRNA ptr = mod_ptr(md);
  const int arm_users = arm->id.us;

  set_pointer(&ptr, "object", &arm->id);
  EXPECT_EQ(amd->object, arm);
  EXPECT_EQ(arm->id.us, arm_users) << "modifier object pointers count no users";
  // An object of the wrong kind is refused without changing anything: the armature set before
  // stays, and the pointer is not cleared.
  set_pointer(&ptr, "object", &mesh->id);
  EXPECT_EQ(amd->object, arm) << "a mesh is no armature";
  set_pointer(&ptr, "object", nullptr);
  EXPECT_EQ(amd->object, nullptr);

  /* Any object but the owner. */
  auto *mmd = reinterpret_cast<MirrorModifierData *>(add(MODIFIER_TYPE_MIRROR));
  PointerRNA mirror = mod_ptr(&mmd->modifier);
  set_pointer(&mirror, "mirror_object", &arm->id);
  EXPECT_EQ(mmd->mirror_ob, arm);
  // Any kind of object is accepted here, so this one is refused because it owns the modifier. The
  // earlier value stays.
  set_pointer(&mirror, "mirror_object", &ob->id);
  EXPECT_EQ(mmd->mirror_ob, arm);
}

TEST_F(RNAModifierTest, SettingsClampAndLevelsReportTheStoredRange)
{
  auto *array = reinterpret_cast<ArrayModifierData *>(add(MODIFIER_TYPE_ARRAY));
  PointerRNA ptr = mod_ptr(&array->modifier);
  RNA_int_set(&ptr, "count", 0);
  EXPECT_EQ(array->count, 1);

  auto *multires = reinterpret_cast<MultiresModifierData *>(add(MODIFIER_TYPE_MULTIRES));
  // The number of levels is written straight to the struct, since it is what the range callback
  // reads.
  multires->totlvl = 3;
  PointerRNA mptr = mod_ptr(&multires->modifier);
  for (const char *name : {"levels", "sculpt_levels", "render_levels"}) {
    int lo = -1, hi = -1;
    RNA_property_int_hard_range(&mptr, RNA_struct_lookup_property(&mptr, name), &lo, &hi);
    EXPECT_EQ(lo, 0) << name;
    EXPECT_EQ(hi, 3) << name;
  }
  // The reported range does not limit what can be stored. With a range of 0 to 3, 300 is stored as
  // 255 and -4 as 0, so code that reads a level must not assume it is within total_levels.
  RNA_int_set(&mptr, "levels", 300);
  EXPECT_EQ(RNA_int_get(&mptr, "levels"), 255);
  RNA_int_set(&mptr, "levels", -4);
  EXPECT_EQ(RNA_int_get(&mptr, "levels"), 0);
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
  // The count comes first, because the collection shows only as many slots as the count and the
  // lookups below would otherwise fail.
  RNA_int_set(&ptr, "num_projectors", 5);
  PropertyRNA *projectors = RNA_struct_lookup_property(&ptr, "projectors");
  for (int i = 0; i < 5; i++) {
    PointerRNA slot;
    ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, projectors, i, &slot));
    set_pointer(&slot, "object", &cams[size_t(i)]->id);
  }
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(umd->projectors[i], cams[size_t(i)]);
    // Projector slots do count users, unlike the mirror and armature object pointers, so emptying
    // a slot has to give its user back.
    EXPECT_EQ(cams[size_t(i)]->id.us, 2) << "one user of the main database, one of the slot";
  }

  RNA_int_set(&ptr, "num_projectors", 3);
  EXPECT_EQ(RNA_property_collection_count(&ptr, projectors), 3);
  RNA_int_set(&ptr, "num_projectors", 2);
  // Lowering the count from 5 to 3 to 2 clears the slots beyond it, up to the last of the ten.
  // Hidden slots therefore hold no objects.
  for (int i = 2; i < 10; i++) {
    EXPECT_EQ(umd->projectors[i], nullptr) << i;
  }
  EXPECT_EQ(cams[2]->id.us, 1) << "an emptied slot gives its user back";
  EXPECT_EQ(cams[1]->id.us, 2);
  RNA_int_set(&ptr, "num_projectors", 5);
  PointerRNA slot;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, projectors, 4, &slot));
  // Raising the count again shows the slot but does not bring back its former object.
  EXPECT_EQ(RNA_pointer_get(&slot, "object").data, nullptr);
  RNA_int_set(&ptr, "num_projectors", 0);
  // The count is clamped to at least 1.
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
  // An unknown group name empties the setting, even though "Left" was valid before. This differs
  // from the object pointers, where a refused value keeps the old one.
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
    // Only the update is run and no value is set, so what is recorded comes from the property's
    // update alone. "render" and "expanded" send nothing.
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, c.property));
    EXPECT_EQ(notifiers(), c.expected) << c.property;
  }
  // The lowest number of steps is 2, so a request for 1 is raised to it.
  RNA_int_set(&ptr, "steps", 1);
  EXPECT_EQ(reinterpret_cast<ScrewModifierData *>(md)->steps, 2);
}
