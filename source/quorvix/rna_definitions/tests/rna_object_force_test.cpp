/* Force fields, effector weights and collision settings through the data-access layer: fields
 * that share one schema field, the surface and collision modifiers the updates keep in step
 * through the object editor, texture release, the shape items by owner and the paths by
 * owner. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_context.h"
#include "QKE_effect.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QKE_particle.h"
#include "QKE_texture.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "texture_types.h"

#include <cstring>
#include <string>

namespace
{

// Walks the whole modifier stack, so a duplicate shows up as 2 instead of hiding behind a first
// match. Each comparison adds 0 or 1.
int count_of_type(Object *ob, int type)
{
  int count = 0;
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    count += md->type == type;
  }
  return count;
}

} // namespace

// Gives each test a mesh object with a field of type 1 and two pointers into the same ob->pd:
// field settings and collision settings are two struct types over one record. Both name the object
// as owner, and the updates and paths tested below depend on that owner.
class RNAObjectForceTest : public RNADataTest
{
protected:
  Object *ob = nullptr;
  PointerRNA field = {}, collision = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    QKE_modifier_types_fill(); /* the object editor makes the surface and collision modifiers */
    ob = QKE_object_create_bare(OB_MESH, "Emitter");
    ob->pd = QKE_partdeflect_create(1);
    RNA_pointer_make(&ob->id, RNA_struct_find("FieldSettings"), ob->pd, &field);
    RNA_pointer_make(&ob->id, RNA_struct_find("CollisionSettings"), ob->pd, &collision);
    // Cleared last, so the notices a test counts come from its own writes.
    RNA_notifier_record_clear();
  }

  // The value setters are called apart from the update, so a test that expects modifiers, notices
  // or texture changes has to call this after its write. No context is passed, only the main
  // database.
  static void update(PointerRNA *ptr, const char *property)
  {
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr,
                                  RNA_struct_lookup_property(ptr, property));
  }

  // Looks the identifier up among the property's own items, then writes and updates in that order,
  // so the update sees the new value. A failed assertion leaves this helper but not the test that
  // called it.
  static void set_enum(PointerRNA *ptr, const char *property, const char *identifier)
  {
    int value = 0;
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, property);
    ASSERT_TRUE(RNA_property_enum_value_by_identifier(nullptr, ptr, prop, identifier, &value))
        << identifier;
    RNA_property_enum_write(ptr, prop, value);
    update(ptr, property);
  }

  // The path arrives as an allocated block or as null. The text is copied before the block is
  // freed, and null becomes "(none)" so that a missing path can be compared like any other.
  static std::string path_of(PointerRNA *ptr)
  {
    char *path = RNA_path_from_id_to_struct_build(ptr);
    if (!path) {
      return "(none)";
    }
    const std::string text = path;
    MEM_free_block(path);
    return text;
  }
};

TEST_F(RNAObjectForceTest, PropertiesSharingAFieldDifferOnlyInRange)
{
  // Each row writes one name and reads another over the same field. Writing 5 to linear_drag
  // stores 2, so strength reads 2; writing 5 to strength stores 5, and linear_drag then reads 5
  // although its own writes stop at 2. Likewise -2000 stops at -1000, the lower limit of strength.
  const struct {
    const char *written;
    float value;
    const char *read;
    float expected;
  } cases[] = {
      {"linear_drag", 5.0f, "strength", 2.0f},
      {"strength", 5.0f, "linear_drag", 5.0f},
      {"strength", -2000.0f, "guide_minimum", -1000.0f},
      {"quadratic_drag", -3.0f, "harmonic_damping", -2.0f},
      {"inflow", -4.0f, "flow", -4.0f},
      {"rest_length", 500.0f, "size", 500.0f},
  };
  /* The written property's range clamps; a reader sees the shared field as stored. */
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    RNA_float_set(&field, c.written, c.value);
    EXPECT_FLOAT_EQ(RNA_float_get(&field, c.read), c.expected);
  }
  RNA_float_set(&field, "linear_drag", 5.0f);
  EXPECT_FLOAT_EQ(ob->pd->f_strength, 2.0f);
  EXPECT_FLOAT_EQ(RNA_float_get(&field, "strength"), 2.0f);

  RNA_boolean_set(&field, "force_2d", true);
  EXPECT_TRUE(RNA_boolean_get(&field, "multiple_springs"));
  RNA_boolean_set(&field, "global_coordinates", true);
  EXPECT_TRUE(RNA_boolean_get(&field, "use_coordinates"));
  // Two pairs of names share two bits, 0x40 and 0x80, so setting one name of each pair is enough
  // to give 0xC0.
  EXPECT_EQ(ob->pd->flag & 0xC0, 0xC0);

  // Seeds are held to 1 through 128, so 0 goes up to 1 and 500 comes down to 128.
  RNA_int_set(&field, "seed", 0);
  EXPECT_EQ(ob->pd->seed, 1);
  RNA_int_set(&field, "seed", 500);
  EXPECT_EQ(ob->pd->seed, 128);
}

TEST_F(RNAObjectForceTest, SurfaceShapeKeepsOneSurfaceModifier)
{
  set_enum(&field, "shape", "SURFACE");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_SURFACE), 1);
  // Writing the same shape again still runs the update, which has to find the existing modifier
  // before it thinks of adding one.
  set_enum(&field, "shape", "SURFACE");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_SURFACE), 1) << "never a second one";
  set_enum(&field, "shape", "PLANE");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_SURFACE), 0);
  ASSERT_GE(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05150000u);
  // With an object as owner the notice refers to that object; with particle settings as owner,
  // tested further down, the reference is null.
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, ob);

  // These two types take no surface modifier even though the shape is SURFACE. On the second turn
  // the shape is already SURFACE when the type changes to TEXTURE, and that adds none either.
  for (const char *kind : {"GUIDE", "TEXTURE"}) {
    SCOPED_TRACE(kind);
    set_enum(&field, "type", kind);
    set_enum(&field, "shape", "SURFACE");
    EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_SURFACE), 0);
  }
  // The shape is still SURFACE from the loop above, so changing the type alone brings the modifier
  // in.
  set_enum(&field, "type", "FORCE");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_SURFACE), 1) << "the type change syncs too";
  set_enum(&field, "type", "GUIDE");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_SURFACE), 1)
      << "an existing one goes only when the shape leaves surface";

  // The kind of object counts as well: an empty gets no surface modifier for the same shape and
  // field type.
  Object *empty = QKE_object_create_bare(OB_EMPTY, "Empty");
  empty->pd = QKE_partdeflect_create(1);
  PointerRNA empty_field;
  RNA_pointer_make(&empty->id, RNA_struct_find("FieldSettings"), empty->pd, &empty_field);
  set_enum(&empty_field, "shape", "SURFACE");
  EXPECT_EQ(count_of_type(empty, MODIFIER_TYPE_SURFACE), 0);
}

TEST_F(RNAObjectForceTest, CollisionEnabledAddsTheModifierOnlyWhenMissing)
{
  // The flag is written first and the update then brings the stack in line with it: one modifier
  // is added when there is none, a repeated update leaves it at one, and a cleared flag removes
  // it.
  RNA_boolean_set(&collision, "enabled", true);
  update(&collision, "enabled");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_COLLISION), 1);
  update(&collision, "enabled");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_COLLISION), 1);
  // The path runs through the modifier and not through the record itself, so it exists only as
  // long as the collision modifier does. Once that is removed, the same pointer gives no path.
  EXPECT_EQ(path_of(&collision), "modifiers[\"Collision\"].settings");

  RNA_boolean_set(&collision, "enabled", false);
  update(&collision, "enabled");
  EXPECT_EQ(count_of_type(ob, MODIFIER_TYPE_COLLISION), 0);
  EXPECT_EQ(path_of(&collision), "(none)");

  // The limits hold without a collision modifier too: 0 is raised to 0.001, and an absorption of 2
  // is cut to 1.
  RNA_float_set(&collision, "inner_thickness", 0.0f);
  EXPECT_FLOAT_EQ(ob->pd->pdef_sbift, 0.001f);
  RNA_float_set(&collision, "absorption", 2.0f);
  EXPECT_FLOAT_EQ(ob->pd->absorption, 1.0f);
}

TEST_F(RNAObjectForceTest, FieldChangesReleaseATextureOnlyTextureFieldsKeep)
{
  Tex *tex = QKE_texture_add("Noise");
  // Later counts are compared with this one, so the test doesn't depend on how many users a new
  // texture starts with.
  const int users = tex->id.us;
  PropertyRNA *prop = RNA_struct_lookup_property(&field, "texture");
  RNA_property_pointer_write(&field, prop, id_pointer(&tex->id));
  EXPECT_EQ(tex->id.us, users + 1);

  // The type goes straight into the record so that no type update runs; the strength update alone
  // then decides whether the texture stays.
  ob->pd->forcefield = 6;
  RNA_float_set(&field, "strength", 3.0f);
  update(&field, "strength");
  EXPECT_EQ(ob->pd->tex, tex) << "a texture field keeps its texture";

  // With this type the same strength update clears the texture pointer and gives back the user
  // that the assignment took.
  ob->pd->forcefield = 1;
  update(&field, "strength");
  EXPECT_EQ(ob->pd->tex, nullptr);
  EXPECT_EQ(tex->id.us, users);
}

TEST_F(RNAObjectForceTest, ParticleSettingsFieldsTagTheSettingsWithoutNotifier)
{
  ParticleSettings *part = QKE_particlesettings_create("Sparks", nullptr);
  part->pd = QKE_partdeflect_create(1);
  part->pd2 = QKE_partdeflect_create(0);
  PointerRNA first, second, weights;
  RNA_pointer_make(&part->id, RNA_struct_find("FieldSettings"), part->pd, &first);
  RNA_pointer_make(&part->id, RNA_struct_find("FieldSettings"), part->pd2, &second);
  RNA_pointer_make(&part->id, RNA_struct_find("EffectorWeights"), part->effector_weights, &weights);
  // Both fields have the same struct type and the same owner, so only the address of the record
  // tells the first path from the second.
  EXPECT_EQ(path_of(&first), "force_field_1");
  EXPECT_EQ(path_of(&second), "force_field_2");
  EXPECT_EQ(path_of(&weights), "effector_weights");

  // With particle settings as owner, type and shape changes send no notice at all. The strength
  // update further down sends one, with a null reference where an object's field would name the
  // object.
  set_enum(&first, "type", "WIND");
  EXPECT_EQ(part->pd->forcefield, 4);
  EXPECT_EQ(RNA_notifier_record_count(), 0);
  set_enum(&first, "shape", "PLANE");
  EXPECT_EQ(RNA_notifier_record_count(), 0);

  update(&second, "strength");
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05150000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, nullptr);
}

TEST_F(RNAObjectForceTest, ShapeItemsFollowTheOwnerAndTheFieldType)
{
  bContext *C = CTX_create();
  Object *curve = QKE_object_create_bare(OB_CURVE, "Path");
  curve->pd = QKE_partdeflect_create(2);
  ParticleSettings *part = QKE_particlesettings_create("Dust", nullptr);
  part->pd = QKE_partdeflect_create(2);
  PointerRNA curve_field, part_field;
  RNA_pointer_make(&curve->id, RNA_struct_find("FieldSettings"), curve->pd, &curve_field);
  RNA_pointer_make(&part->id, RNA_struct_find("FieldSettings"), part->pd, &part_field);

  // Joins identifier and label of each offered shape, because the label can change with the field
  // type while the identifier stays the same. The free flag must be 0: nothing here releases the
  // list.
  auto items = [&](PointerRNA *ptr) {
    const EnumPropertyItem *list = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(C, ptr, RNA_struct_lookup_property(ptr, "shape"), &list, &count,
                                &free);
    EXPECT_EQ(free, 0);
    std::string names;
    for (int i = 0; i < count; i++) {
      names += std::string(list[i].identifier) + "=" + list[i].name + ";";
    }
    return names;
  };
  EXPECT_EQ(items(&field), "POINT=Point;PLANE=Plane;SURFACE=Surface;POINTS=Every Point;");
  // Only the type changes, and with it only two labels: the same four identifiers are offered in
  // the same order.
  ob->pd->forcefield = 2;
  EXPECT_EQ(items(&field),
            "POINT=Point;PLANE=Plane;SURFACE=Surface falloff (New);POINTS=Every Point (New);");
  // A curve has no POINTS item and shows SURFACE under the label Curve; type 2 adds "(New)" to
  // that label and type 1 takes it away.
  EXPECT_EQ(items(&curve_field), "POINT=Point;PLANE=Plane;SURFACE=Curve (New);");
  curve->pd->forcefield = 1;
  EXPECT_EQ(items(&curve_field), "POINT=Point;PLANE=Plane;SURFACE=Curve;");
  // Particle settings offer neither SURFACE nor POINTS, although this field has type 2 like the
  // ones above.
  EXPECT_EQ(items(&part_field), "POINT=Point;PLANE=Plane;");
  CTX_free(C);
}

TEST_F(RNAObjectForceTest, EffectorWeightsElementsClampAndTheirPathsFindTheSimulation)
{
  // These weights belong to no modifier yet. Naming the object as owner is enough to read and
  // write them, but not to get a path.
  EffectorWeights *ew = QKE_effector_weights_create(nullptr);
  PointerRNA weights;
  RNA_pointer_make(&ob->id, RNA_struct_find("EffectorWeights"), ew, &weights);
  // Pairs each name with its element of the weight array. The values written run from 0.25 to
  // 12.25, inside the limits, so no clamp can hide a name bound to the wrong element.
  const struct {
    const char *identifier;
    int element;
  } elements[] = {{"all", 0},    {"force", 1},        {"vortex", 2},  {"magnetic", 3},
                  {"wind", 4},   {"curveguide", 5},   {"texture", 6}, {"harmonic", 7},
                  {"charge", 8}, {"lennardjones", 9}, {"boid", 10},   {"turbulence", 11},
                  {"drag", 12}};
  for (const auto &e : elements) {
    SCOPED_TRACE(e.identifier);
    RNA_float_set(&weights, e.identifier, 0.25f + float(e.element));
    EXPECT_FLOAT_EQ(ew->weight[e.element], 0.25f + float(e.element));
  }
  RNA_float_set(&weights, "drag", 300.0f);
  EXPECT_FLOAT_EQ(ew->weight[12], 200.0f);
  RNA_float_set(&weights, "gravity", -300.0f);
  EXPECT_FLOAT_EQ(ew->global_gravity, -200.0f);
  update(&weights, "all");
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05150000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, nullptr);

  /* Records on the stack, unlinked again before the object is freed. */
  ClothSimSettings sim = {};
  sim.effector_weights = ew;
  ClothModifierData cloth = {};
  cloth.modifier.type = MODIFIER_TYPE_CLOTH;
  QVI_str_copy_bounded(cloth.modifier.name, "Sheet", sizeof(cloth.modifier.name));
  cloth.sim_parms = &sim;
  SoftBody soft = {};
  ModifierData softbody = {};
  softbody.type = MODIFIER_TYPE_SOFTBODY;
  QVI_str_copy_bounded(softbody.name, "Jelly", sizeof(softbody.name));

  EXPECT_EQ(path_of(&weights), "(none)");
  QVI_list_push_back(&ob->modifiers, &cloth);
  EXPECT_EQ(path_of(&weights), "modifiers[\"Sheet\"].settings.effector_weights");
  ob->soft = &soft;
  // The soft body now stands first in the stack and ob->soft is set, yet the path stays with the
  // cloth, because being present isn't enough: the weights have to match.
  QVI_list_push_front(&ob->modifiers, &softbody);
  EXPECT_EQ(path_of(&weights), "modifiers[\"Sheet\"].settings.effector_weights")
      << "the soft body holds other weights";
  // Both simulations now hold the same weights, and the soft body's path is the one returned.
  soft.effector_weights = ew;
  EXPECT_EQ(path_of(&weights), "modifiers[\"Jelly\"].settings.effector_weights");

  PointerRNA cloth_settings, soft_settings;
  RNA_pointer_make(&ob->id, RNA_struct_find("ClothSettings"), &sim, &cloth_settings);
  RNA_pointer_make(&ob->id, RNA_struct_find("SoftBodySettings"), &soft, &soft_settings);
  // Both settings types hand out the same record with its proper type, but the pointer can't be
  // replaced through the property.
  for (PointerRNA *owner : {&cloth_settings, &soft_settings}) {
    PointerRNA read = RNA_pointer_get(owner, "effector_weights");
    EXPECT_EQ(read.data, ew);
    EXPECT_EQ(read.type, RNA_struct_find("EffectorWeights"));
    EXPECT_FALSE(
        RNA_property_is_editable(owner, RNA_struct_lookup_property(owner, "effector_weights")));
  }

  // Emptying the list head drops the links without freeing anything, as the modifiers are locals
  // of this test. Both settings merely point at ew, so it is freed once, here.
  ob->modifiers = ListBase{nullptr, nullptr};
  ob->soft = nullptr;
  MEM_free_block(ew);
}

/* The slots are the entries of the object's array of material addresses: walking them steps by
 * an address, so every slot reads its own link bit. */
TEST_F(RNAObjectForceTest, MaterialSlotsWalkTheObjectsMaterialArray)
{
  // The count covers both arrays, one material address and one link byte for each slot. The
  // addresses stay null, so the slots have to be walked even without materials.
  ob->totcol = 3;
  ob->mat = MEM_calloc_array<Material *>(3, "test matar");
  ob->matbits = MEM_calloc_array<char>(3, "test matbits");
  // Only the middle slot differs, so a slot that read its neighbour's byte would change the
  // expected "DOD".
  ob->matbits[1] = 1;
  PointerRNA ob_ptr = id_pointer(&ob->id);
  PropertyRNA *slots = RNA_struct_lookup_property(&ob_ptr, "material_slots");
  ASSERT_NE(slots, nullptr);
  std::string links;
  int index = 0;
  CollectionIterator iter;
  for (RNA_property_collection_start(&ob_ptr, slots, &iter); iter.valid;
       RNA_property_collection_advance(&iter), index++) {
    // Stops a walk that runs too far before the index is used past the end of the three entries.
    ASSERT_LT(index, 3);
    // The data of a slot is the address of its array entry and not the material found there, which
    // is null in this test.
    EXPECT_EQ(iter.ptr.data, &ob->mat[index]);
    PropertyRNA *link = RNA_struct_lookup_property(&iter.ptr, "link");
    links += RNA_property_enum_read(&iter.ptr, link) ? 'O' : 'D';
  }
  RNA_property_collection_finish(&iter);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(links, "DOD");
}
