/* The records texture kinds own: environment-map layers and source, point-density particle
 * systems of its object, voxel source paths, and the texture mapping record. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QKE_object.h"
#include "QKE_texture.h"

#include "object_types.h"
#include "particle_types.h"
#include "texture_types.h"

#include <string>

// Checks RNA properties of texture-owned records by writing through a property pointer and
// comparing the raw DNA-side fields, or the other way round. SetUp makes a fresh texture and
// empties the notifier log, and record() switches that texture to a kind and hands back a pointer
// to the record the kind owns. The mapping and image tests go round record() and build their
// pointers directly. Updates are run by an explicit call after a write, and their notifiers land
// in a shared log, so it has to be cleared right before the step being counted.
class RNATextureDataTest : public RNADataTest
{
protected:
  Tex *tex = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    tex = QKE_texture_add("Texture");
    ASSERT_NE(tex, nullptr);
    RNA_notifier_record_clear();
  }
  // The pointer is taken twice because its type follows the texture's type at the moment it is
  // made. The first one serves to switch the kind; the property, which belongs to the new kind, is
  // then looked up on the second.
  PointerRNA record(const char *kind, const char *property)
  {
    PointerRNA ptr = id_pointer(&tex->id);
    RNA_enum_set_identifier(&ptr, "type", kind);
    PointerRNA typed = id_pointer(&tex->id);
    return RNA_pointer_get(&typed, property);
  }
};

TEST_F(RNATextureDataTest, IgnoreLayersAreBitsOfNotlay)
{
  PointerRNA env = record("ENVIRONMENT_MAP", "environment_map");
  ASSERT_EQ(env.data, tex->env);
  ASSERT_STREQ(RNA_struct_identifier_get(env.type), "EnvironmentMap");
  EXPECT_EQ(env.owner_id, &tex->id);
  PropertyRNA *prop = RNA_struct_lookup_property(&env, "ignore_layers");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(RNA_property_array_count(&env, prop), 20);

  tex->env->notlay = 0;
  // Layer index i maps to bit 1 << i, so index 19 gives 0x80000, and adding index 0 gives 0x80001
  // without disturbing the high bit.
  RNA_property_boolean_write_index(&env, prop, 19, true);
  EXPECT_EQ(tex->env->notlay, 0x80000);
  RNA_property_boolean_write_index(&env, prop, 0, true);
  EXPECT_EQ(tex->env->notlay, 0x80001);
  tex->env->notlay = 0x4;
  EXPECT_TRUE(RNA_property_boolean_get_index(&env, prop, 2));
  EXPECT_FALSE(RNA_property_boolean_get_index(&env, prop, 19));
}

TEST_F(RNATextureDataTest, SourceChangeFreesTheRenderedFaces)
{
  PointerRNA env = record("ENVIRONMENT_MAP", "environment_map");
  ASSERT_NE(tex->env, nullptr);
  // A nonzero value is planted by hand so that the later 0 can only come from the source change;
  // nothing is rendered here.
  tex->env->ok = 1;
  RNA_enum_set_identifier(&env, "source", "IMAGE_FILE");
  EXPECT_EQ(tex->env->stype, 2);
  // Drops whatever the write itself may have logged, so the count below covers the update alone.
  RNA_notifier_record_clear();
  RNA_property_update_with_main(QKE_globals.main, nullptr, &env,
                                RNA_struct_lookup_property(&env, "source"));
  EXPECT_EQ(tex->env->ok, 0);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x07000000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, tex);

  // Counterpart with another property: zoom still sends one notifier but must leave ok as it was.
  tex->env->ok = 1;
  RNA_notifier_record_clear();
  RNA_property_update_with_main(QKE_globals.main, nullptr, &env,
                                RNA_struct_lookup_property(&env, "zoom"));
  EXPECT_EQ(tex->env->ok, 1);
  EXPECT_EQ(RNA_notifier_record_count(), 1);
}

TEST_F(RNATextureDataTest, ParticleSystemIsOneBasedInItsObject)
{
  PointerRNA pd = record("POINT_DENSITY", "pointdensity");
  ASSERT_EQ(pd.data, tex->pd);
  Object *ob = QKE_object_create_bare(OB_MESH, "Emitter");
  Object *other = QKE_object_create_bare(OB_MESH, "Other");
  ParticleSystem *systems[3] = {};
  for (ParticleSystem *&psys : systems) {
    psys = MEM_calloc_struct<ParticleSystem>("test psys");
    QVI_list_push_back(&ob->particlesystem, psys);
  }
  ParticleSystem *foreign = MEM_calloc_struct<ParticleSystem>("test psys");
  QVI_list_push_back(&other->particlesystem, foreign);
  PropertyRNA *prop = RNA_struct_lookup_property(&pd, "particle_system");
  ASSERT_NE(prop, nullptr);
  StructRNA *psys_type = RNA_struct_find("ParticleSystem");
  auto psys_pointer = [&](Object *owner, ParticleSystem *psys) {
    PointerRNA value;
    RNA_pointer_make(&owner->id, psys_type, psys, &value);
    return value;
  };

  // The stored number is one more than the list index, with 0 for none: 2 means systems[1], and 4
  // is past the end of a three-item list.
  tex->pd->psys = 2;
  EXPECT_EQ(RNA_property_pointer_read(&pd, prop).data, nullptr) << "no object";
  tex->pd->object = ob;
  PointerRNA read = RNA_property_pointer_read(&pd, prop);
  EXPECT_EQ(read.data, systems[1]);
  EXPECT_EQ(read.owner_id, &ob->id);
  tex->pd->psys = 4;
  EXPECT_EQ(RNA_property_pointer_read(&pd, prop).data, nullptr) << "out of range";

  // systems[2] is at index 2 and is stored as 3.
  RNA_property_pointer_write(&pd, prop, psys_pointer(ob, systems[2]));
  EXPECT_EQ(tex->pd->psys, 3);
  RNA_property_pointer_write(&pd, prop, psys_pointer(other, foreign));
  EXPECT_EQ(tex->pd->psys, 3) << "a system of another object";
  // The pointer claims ob as owner, so the owner check passes and the list search decides; finding
  // nothing stores 0, unlike the rejected write above, which kept 3.
  RNA_property_pointer_write(&pd, prop, psys_pointer(ob, foreign));
  EXPECT_EQ(tex->pd->psys, 0) << "owned by the object but not in its list";
  // With no object to search, a write has to leave the number alone, so 1 is planted to tell that
  // apart from a reset to 0.
  tex->pd->psys = 1;
  tex->pd->object = nullptr;
  RNA_property_pointer_write(&pd, prop, psys_pointer(ob, systems[0]));
  EXPECT_EQ(RNA_property_pointer_read(&pd, prop).data, nullptr);
  EXPECT_EQ(tex->pd->psys, 1);

  QVI_list_free_links(&ob->particlesystem);
  QVI_list_free_links(&other->particlesystem);
}

TEST_F(RNATextureDataTest, VoxelSourcePathKeepsRoomForItsEnd)
{
  PointerRNA vd = record("VOXEL_DATA", "voxeldata");
  ASSERT_EQ(vd.data, tex->vd);
  // Longer than the field on purpose: 239 characters are kept and the next byte holds the
  // terminator, so the 300-byte buffer below is large enough for the read.
  const std::string path(300, 'v');
  RNA_string_set(&vd, "source_path", path.c_str());
  EXPECT_EQ(std::string(tex->vd->source_path), path.substr(0, 239));
  char buffer[300];
  RNA_string_get(&vd, "source_path", buffer);
  EXPECT_EQ(std::string(buffer).size(), 239u);
  PropertyRNA *prop = RNA_struct_lookup_property(&vd, "source_path");
  EXPECT_FALSE(RNA_property_can_animate(&vd, prop));

  RNA_enum_set_identifier(&vd, "file_format", "SMOKE");
  EXPECT_EQ(tex->vd->file_format, 4);
  // The value is clamped to the upper limit of 300000, not refused.
  RNA_int_set(&vd, "still_frame_number", 400000);
  EXPECT_EQ(tex->vd->still_frame, 300000);
}

TEST_F(RNATextureDataTest, MappingRecordIsReachedByItsType)
{
  TexMapping *map = QKE_texmapping_create();
  ASSERT_NE(map, nullptr);
  PointerRNA ptr;
  // The record is not attached to the texture, which only serves as owner ID, so the type must be
  // found by name and the test frees the record itself.
  RNA_pointer_make(&tex->id, RNA_struct_find("TexMapping"), map, &ptr);
  ASSERT_NE(ptr.type, nullptr);
  const float location[3] = {1, 2, 3};
  RNA_float_set_array(&ptr, "location", location);
  EXPECT_FLOAT_EQ(map->loc[2], 3.0f);
  RNA_boolean_set(&ptr, "has_maximum", true);
  // The mask covers the two lowest bits, which shows that 0x2 was set and 0x1 stayed clear.
  EXPECT_EQ(map->flag & 0x3, 0x2);
  MEM_free_block(map);
}

TEST_F(RNATextureDataTest, ImageNormalSpaceHasItsOwnStorage)
{
  tex->type = TEX_IMAGE;
  PointerRNA image = id_pointer(&tex->id);
  // Remembered to prove that writing the normal space leaves mg_H untouched.
  const float hurst = tex->mg_H;
  RNA_enum_set_identifier(&image, "normal_space", "TANGENT");
  EXPECT_EQ(tex->normal_space, 3);
  EXPECT_EQ(RNA_enum_get(&image, "normal_space"), 3);
  EXPECT_EQ(tex->mg_H, hurst);
}
