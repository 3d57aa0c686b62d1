/* The "Material" type: the type switch leaving halo bits, ramps made once, the notifier its
 * updates queue, the negated texture switches and add_texture's slot choice. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "QKE_material.h"
#include "QKE_scene.h"
#include "QKE_texture.h"

#include "material_types.h"
#include "scene_types.h"
#include "texture_types.h"

// Checks a material through the data-access layer by writing via property identifiers and reading
// the struct fields or queued notifiers behind them, and the other way round. SetUp makes a new
// material for each test, points ptr at it and clears the notifier record last, so a test counts
// just what it queues itself. property() looks identifiers up on that same pointer. Settings views
// such as halo, strand and physics are fetched from ptr and write into the same material.
class RNAMaterialTest : public RNADataTest
{
protected:
  Material *ma = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    ma = QKE_material_add("Material");
    ASSERT_NE(ma, nullptr);
    ptr = id_pointer(&ma->id);
    RNA_notifier_record_clear();
  }
  PropertyRNA *property(const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, identifier);
    // A failed lookup is recorded but does not stop the test, so the null property still goes back
    // to the caller.
    EXPECT_NE(prop, nullptr) << identifier;
    return prop;
  }
};

TEST_F(RNAMaterialTest, LeavingHaloClearsTheHaloOnlyModeBits)
{
  // 0x1F01 is 0x1000 | 0xF00 | 0x1. Leaving HALO for another type clears the 0xF00 part and gives
  // 0x1001; staying in HALO, entering it or switching between other types keeps the whole value.
  const struct {
    const char *from, *to;
    int to_value, mode_after;
  } cases[] = {
      {"HALO", "SURFACE", MA_TYPE_SURFACE, 0x1000 | 0x1},
      {"HALO", "HALO", MA_TYPE_HALO, 0x1F01},
      {"SURFACE", "WIRE", MA_TYPE_WIRE, 0x1F01},
      {"VOLUME", "HALO", MA_TYPE_HALO, 0x1F01},
  };
  for (const auto &c : cases) {
    RNA_enum_set_identifier(&ptr, "type", c.from);
    // Mode is filled after the switch to the starting type, because that switch can itself leave
    // HALO and clear bits: the second row ends in HALO and the third starts from SURFACE.
    ma->mode = 0x1F01;
    RNA_enum_set_identifier(&ptr, "type", c.to);
    EXPECT_EQ(ma->mode, c.mode_after) << c.from << " -> " << c.to;
    EXPECT_EQ(ma->material_type, c.to_value) << c.to;
  }
}

TEST_F(RNAMaterialTest, UpdatesQueueTheGameMaterialModeNotifier)
{
  Scene *scene = QKE_scene_add("Scene");
  // Only "ambient" depends on the scene here: it queues the 0x061F0000 value when a scene is
  // passed and its matmode is 2, otherwise 0x061E0000. "alpha" and "type" queue 0x061F0000 even
  // with matmode 0 or no scene.
  const struct {
    const char *property;
    int matmode;
    bool with_scene;
    unsigned int notifier;
  } cases[] = {
      {"ambient", 2, true, 0x061F0000u},  {"ambient", 0, true, 0x061E0000u},
      {"ambient", 2, false, 0x061E0000u}, {"alpha", 0, true, 0x061F0000u},
      {"type", 0, false, 0x061F0000u},
  };
  for (const auto &c : cases) {
    scene->gm.matmode = short(c.matmode);
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, c.with_scene ? scene : nullptr, &ptr,
                                  property(c.property));
    ASSERT_EQ(RNA_notifier_record_count(), 1) << c.property;
    EXPECT_EQ(RNA_notifier_record_at(0)->type, c.notifier) << c.property << " " << c.matmode;
    EXPECT_EQ(RNA_notifier_record_at(0)->reference, ma);
  }
}

TEST_F(RNAMaterialTest, RampsAreMadeOnceAndKeptWhenSwitchedOff)
{
  RNA_boolean_set(&ptr, "use_diffuse_ramp", true);
  ColorBand *ramp = ma->ramp_col;
  ASSERT_NE(ramp, nullptr);
  // Switching on a second time must keep the same ramp; a new allocation would lose its edited
  // colours and leak the first one.
  RNA_boolean_set(&ptr, "use_diffuse_ramp", true);
  EXPECT_EQ(ma->ramp_col, ramp);
  // Switching off clears the mode bit but leaves the ramp allocated, so its settings are there
  // when it is switched on again.
  RNA_boolean_set(&ptr, "use_diffuse_ramp", false);
  EXPECT_EQ(ma->mode & MA_RAMP_COL, 0);
  EXPECT_EQ(ma->ramp_col, ramp);
  EXPECT_EQ(ma->ramp_spec, nullptr);

  RNA_boolean_set(&ptr, "use_specular_ramp", true);
  EXPECT_NE(ma->ramp_spec, nullptr);
  EXPECT_NE(ma->mode & MA_RAMP_SPEC, 0);
}

TEST_F(RNAMaterialTest, TextureSwitchesAreTrueWhileTheirBitIsClear)
{
  ma->septex = 0;
  PropertyRNA *prop = property("use_textures");
  int values[MAX_MTEX];
  // The array write stores every slot, so the current values are read first and just one is
  // changed. With septex 0 they all read as 1; clearing item 3 sets bit 1 << 3, which is 0x8.
  RNA_property_boolean_read_array(&ptr, prop, values);
  values[3] = 0;
  RNA_property_boolean_write_array(&ptr, prop, values);
  EXPECT_EQ(ma->septex, 0x8);
  RNA_property_boolean_read_array(&ptr, prop, values);
  for (int i = 0; i < MAX_MTEX; i++) {
    EXPECT_EQ(values[i], i == 3 ? 0 : 1) << i;
  }
}

TEST_F(RNAMaterialTest, TransparencyMethodIsItsOwnBitsOfMode)
{
  ma->mode = MA_ZTRANSP;
  RNA_enum_set_identifier(&ptr, "transparency_method", "RAYTRACE");
  EXPECT_EQ(ma->mode & MA_ZTRANSP, 0);
  EXPECT_NE(ma->mode & MA_RAYTRANSP, 0);
  // Picking a method does not turn transparency on; that is a separate switch, and setting it
  // leaves the chosen method as it was.
  EXPECT_FALSE(RNA_boolean_get(&ptr, "transparency"));
  RNA_boolean_set(&ptr, "transparency", true);
  EXPECT_EQ(RNA_enum_get(&ptr, "transparency_method"), MA_RAYTRANSP);
}

TEST_F(RNAMaterialTest, ShaderModelsShareTheirParameters)
{
  RNA_float_set(&ptr, "diffuse_fresnel_factor", 2.5f);
  // Both properties are views of param[0], so a value written through one is read through the
  // other. Each still applies its own range: 4.0 written as a toon size is stored as 3.14.
  EXPECT_FLOAT_EQ(RNA_float_get(&ptr, "diffuse_toon_size"), 2.5f);
  RNA_float_set(&ptr, "diffuse_toon_size", 4.0f);
  EXPECT_FLOAT_EQ(ma->param[0], 3.14f);
  RNA_int_set(&ptr, "specular_hardness", 600);
  EXPECT_EQ(ma->har, 511);
}

TEST_F(RNAMaterialTest, TextureSlotsAlwaysHaveEighteenItems)
{
  PropertyRNA *prop = property("texture_slots");
  // One filled slot among empty ones shows that empty slots are listed too. The loop therefore has
  // to end on iter.valid, since the item's data is null for the empty slots.
  ma->mtex[4] = add_mtex();
  EXPECT_EQ(RNA_property_collection_count(&ptr, prop), MAX_MTEX);
  CollectionIterator iter;
  int index = 0;
  for (RNA_property_collection_start(&ptr, prop, &iter); iter.valid;
       RNA_property_collection_advance(&iter), index++) {
    EXPECT_EQ(iter.ptr.data, ma->mtex[index]) << index;
  }
  RNA_property_collection_finish(&iter);
  EXPECT_EQ(index, MAX_MTEX);
}

TEST_F(RNAMaterialTest, AddTextureTakesTheFirstFreeSlotElseReplacesSlotZero)
{
  Tex *clouds = QKE_texture_add("Clouds");
  Tex *wood = QKE_texture_add("Wood");
  const int clouds_users = clouds->id.us;
  // Slot 0 is taken, so the first free one is slot 1. The active slot, 5, must neither steer the
  // choice nor be moved by it.
  ma->mtex[0] = add_mtex();
  ma->texact = 5;

  auto add = [&](Tex *tex) {
    MethodParameterList list;
    call(&ptr, "add_texture", &list, [&](MethodParameterList *parms) {
      const int orco = 1;
      // A pointer parameter is stored from the address of the pointer, hence &tex and not tex.
      RNA_parameter_store_by_name(parms, "texture", &tex);
      RNA_parameter_store_by_name(parms, "texture_coordinates", &orco);
    });
    RNA_parameter_list_release(&list);
  };
  add(clouds);
  ASSERT_NE(ma->mtex[1], nullptr);
  EXPECT_EQ(ma->mtex[1]->tex, clouds);
  EXPECT_EQ(ma->mtex[1]->texco, 1);
  // No mapping was passed, so this is the default the method fills in, while texco holds the
  // passed value.
  EXPECT_EQ(ma->mtex[1]->mapto, 1);
  EXPECT_EQ(clouds->id.us, clouds_users + 1);
  EXPECT_EQ(ma->texact, 5);

  // The texture is put in slot 0 by hand together with its user, because replacing it gives one
  // user back: clouds goes from two above the baseline to one.
  ma->mtex[0]->tex = clouds;
  clouds->id.us++;
  // Slots 0 and 1 are already in use, so filling from 2 leaves none free and forces the fallback
  // to slot 0.
  for (int i = 2; i < MAX_MTEX; i++) {
    ma->mtex[i] = add_mtex();
  }
  add(wood);
  EXPECT_EQ(ma->mtex[0]->tex, wood);
  EXPECT_EQ(clouds->id.us, clouds_users + 1);
}

TEST_F(RNAMaterialTest, SettingsViewsAddressTheMaterial)
{
  PointerRNA halo = RNA_pointer_get(&ptr, "halo");
  ASSERT_NE(halo.type, nullptr);
  EXPECT_EQ(halo.data, ma);
  EXPECT_EQ(halo.owner_id, &ma->id);
  RNA_int_set(&halo, "hardness", 200);
  // The halo view caps hardness at 127, although the same field takes up to 511 through
  // "specular_hardness".
  EXPECT_EQ(ma->har, 127);
  EXPECT_EQ(RNA_int_get(&ptr, "specular_hardness"), 127);

  ma->mode = 0;
  RNA_boolean_set(&halo, "star", true);
  EXPECT_EQ(ma->mode, 0x800);
  // "star" in the halo view and "face_texture" on the material read the same 0x800 bit, so setting
  // one sets the other.
  EXPECT_TRUE(RNA_boolean_get(&ptr, "face_texture"));
  PointerRNA mirror = RNA_pointer_get(&ptr, "raytrace_mirror");
  RNA_boolean_set(&mirror, "enabled", true);
  EXPECT_EQ(ma->mode, 0x800 | 0x40000);

  PointerRNA volume = RNA_pointer_get(&ptr, "volume");
  // Unlike the halo view, this one points at a nested struct, yet its owner is still the
  // material's ID.
  EXPECT_EQ(volume.data, &ma->vol);
  EXPECT_EQ(volume.owner_id, &ma->id);
}

TEST_F(RNAMaterialTest, StrandSizeRangesFollowTheUnits)
{
  PointerRNA strand = RNA_pointer_get(&ptr, "strand");
  const struct {
    const char *property;
    bool units;
    float written, stored;
  } cases[] = {
      {"root_size", false, 0.1f, 0.25f},     {"root_size", true, 0.1f, 0.1f},
      {"root_size", true, 5.0f, 2.0f},       {"tip_size", false, 30.0f, 10.0f},
      {"tip_size", true, 0.00001f, 0.0001f},
  };
  for (const auto &c : cases) {
    // The units switch has to be set before the range is asked for, since it selects the limits:
    // 0.1 is raised to 0.25 without units but kept with them.
    RNA_boolean_set(&strand, "quorvix_units", c.units);
    /* A script clamps to the reported hard range before writing. */
    PropertyRNA *prop = RNA_struct_lookup_property(&strand, c.property);
    float value = c.written;
    RNA_property_float_clamp_to_range(&strand, prop, &value);
    RNA_property_float_write(&strand, prop, value);
    EXPECT_FLOAT_EQ(RNA_float_get(&strand, c.property), c.stored) << c.property << c.units;
  }
}

TEST_F(RNAMaterialTest, StrandUVLayerKeepsThirtyOneCharacters)
{
  PointerRNA strand = RNA_pointer_get(&ptr, "strand");
  const std::string name(40, 'u');
  RNA_string_set(&strand, "uv_layer", name.c_str());
  EXPECT_EQ(std::string(ma->strand_uvname), name.substr(0, 31));
  char buffer[64];
  // The getter is given no buffer size, so the buffer must hold the longest stored name, 31
  // characters and the terminator.
  RNA_string_get(&strand, "uv_layer", buffer);
  EXPECT_EQ(std::string(buffer), name.substr(0, 31));
}

TEST_F(RNAMaterialTest, PhysicsChangesQueueNoNotifier)
{
  PointerRNA physics = RNA_pointer_get(&ptr, "physics");
  RNA_float_set(&physics, "friction", 500.0f);
  EXPECT_FLOAT_EQ(ma->friction, 100.0f);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &physics,
                                RNA_struct_lookup_property(&physics, "friction"));
  // The record was last cleared in SetUp, so zero covers both the write and the update call.
  EXPECT_EQ(RNA_notifier_record_count(), 0);
}
