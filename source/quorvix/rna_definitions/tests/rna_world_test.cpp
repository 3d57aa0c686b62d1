/* The "World" type: the active texture's slot made and freed, mist and star notifiers, the
 * shared mode word and the fixed slot count. */
#include "rna_data_fixture.h"
#include "rna_prototypes_gen.h"

#include "RNA_notifier.h"

#include "QKE_texture.h"
#include "QKE_world.h"

#include "texture_types.h"
#include "world_types.h"

// Each test gets a newly created world and a property pointer to it, with the notifier record
// emptied after creation so that counts start at zero. Tests write through that pointer or through
// its mist, stars and lighting views, then compare the world's raw fields, the texture's user
// count or the queued notifiers.
class RNAWorldTest : public RNADataTest
{
protected:
  World *wo = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    wo = QKE_world_create("World");
    ASSERT_NE(wo, nullptr);
    ptr = id_pointer(&wo->id);
    RNA_notifier_record_clear();
  }
};

TEST_F(RNAWorldTest, ActiveTextureMakesAndFreesItsSlot)
{
  Tex *tex = QKE_texture_add("Sky");
  // Taken as a baseline, so the test checks the change in users and not the count a new texture
  // starts with.
  const int users = tex->id.us;
  // The active index picks the slot that the pointer write fills, so only slot 5 is concerned
  // here.
  wo->texact = 5;
  PointerRNA tex_ptr = id_pointer(&tex->id);
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "active_texture"), tex_ptr);
  ASSERT_NE(wo->mtex[5], nullptr);
  EXPECT_EQ(wo->mtex[5]->tex, tex);
  EXPECT_EQ(tex->id.us, users + 1);
  PointerRNA slot = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &ptr, RNA_struct_lookup_property(&ptr, "texture_slots"), 5, &slot));
  EXPECT_EQ(slot.type, &RNA_WorldTextureSlot);
  EXPECT_EQ(RNA_enum_get(&slot, "texture_coordinates"), 128); /* "VIEW" */
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_texture").data, tex);

  // Writing a null pointer frees the slot itself and gives back the user it held on the texture.
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "active_texture"),
                             PointerRNA{});
  EXPECT_EQ(wo->mtex[5], nullptr);
  EXPECT_EQ(tex->id.us, users);
  // The count is the fixed number of slots, not of filled ones: it is 18 even with slot 5 empty
  // again.
  EXPECT_EQ(RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, "texture_slots")),
            18);
}

TEST_F(RNAWorldTest, MistAndStarsQueueTheirNotifier)
{
  const struct {
    const char *view, *property;
    unsigned int notifier;
  } cases[] = {
      {"mist", "start", 0x0D2D0000u},    {"mist", "intensity", 0x0D000000u},
      {"mist", "use_mist", 0x0D2D0000u}, {"stars", "use_stars", 0x0D2D0000u},
      {"stars", "size", 0x0D000000u},    {"lighting", "samples", 0x0D000000u},
  };
  for (const auto &c : cases) {
    PointerRNA view = RNA_pointer_get(&ptr, c.view);
    // The views share the world's own data pointer, which is why a notifier raised through one can
    // name the world as its reference.
    ASSERT_EQ(view.data, wo) << c.view;
    // Cleared for each row, so entry 0 belongs to the property just updated.
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, nullptr, &view,
                                  RNA_struct_lookup_property(&view, c.property));
    ASSERT_EQ(RNA_notifier_record_count(), 1) << c.property;
    EXPECT_EQ(RNA_notifier_record_at(0)->type, c.notifier) << c.view << "." << c.property;
    EXPECT_EQ(RNA_notifier_record_at(0)->reference, wo);
  }
}

TEST_F(RNAWorldTest, SwitchesShareTheModeWord)
{
  wo->mode = 0;
  PointerRNA mist = RNA_pointer_get(&ptr, "mist");
  PointerRNA stars = RNA_pointer_get(&ptr, "stars");
  PointerRNA lighting = RNA_pointer_get(&ptr, "lighting");
  RNA_boolean_set(&mist, "use_mist", true);
  RNA_boolean_set(&stars, "use_stars", true);
  RNA_boolean_set(&lighting, "use_ambient_occlusion", true);
  // Three switches set through three views add up in one word: 0x1 + 0x2 + 0x40 = 0x43. Clearing
  // mist must remove only 0x1, leaving 0x42.
  EXPECT_EQ(wo->mode, 0x1 | 0x2 | 0x40);
  RNA_boolean_set(&mist, "use_mist", false);
  EXPECT_EQ(wo->mode, 0x2 | 0x40);
}
