/* The "Lamp" type: kinds by type, the spot cone in radians over degrees, notifiers of the three
 * lamp updates, negated switches and shared area sizes. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "QKE_lamp_camera.h"
#include "QKE_scene.h"
#include "QKE_texture.h"

#include "lamp_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cmath>

// Checks lamps through the data-access layer, where the lamp's type decides which struct type its
// pointer gets. Setup makes one lamp and empties the notifier record; the tests then set the type
// and take a pointer in a single step through the helper. Values are written on one side and
// checked on the other, which shows where a property and its field differ in unit, sign or
// sharing.
class RNALampTest : public RNADataTest
{
protected:
  Lamp *la = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    la = QKE_lamp_create("Lamp");
    ASSERT_NE(la, nullptr);
    RNA_notifier_record_clear();
  }
  PointerRNA typed(int type)
  {
    // The type is set before the pointer is made, because the pointer's struct type is chosen at
    // that moment. Pointers made earlier refer to the same lamp, so they see the new type in its
    // data.
    la->type = short(type);
    return id_pointer(&la->id);
  }
};

TEST_F(RNALampTest, PointersAreTypedByKind)
{
  const struct {
    int type;
    const char *kind;
  } cases[] = {{0, "PointLamp"}, {1, "SunLamp"},  {2, "SpotLamp"},
               {3, "HemiLamp"},  {4, "AreaLamp"}, {9, "Lamp"}};
  // Type 9 matches none of the special kinds and falls back to the general "Lamp".
  for (const auto &c : cases) {
    PointerRNA ptr = typed(c.type);
    ASSERT_NE(ptr.type, nullptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.kind) << c.type;
  }
}

TEST_F(RNALampTest, SpotSizeIsRadiansOverDegrees)
{
  PointerRNA spot = typed(LA_SPOT);
  // Pi radians are stored as 180 degrees, and a stored 45 reads back as pi / 4.
  RNA_float_set(&spot, "spot_size", float(M_PI));
  EXPECT_FLOAT_EQ(la->spotsize, 180.0f);
  la->spotsize = 45.0f;
  EXPECT_FLOAT_EQ(RNA_float_get(&spot, "spot_size"), float(M_PI / 4));
}

TEST_F(RNALampTest, UpdatesQueueTheirNotifier)
{
  Scene *scene = QKE_scene_add("Scene");
  PointerRNA sun = typed(LA_SUN);
  PointerRNA sky = RNA_pointer_get(&sun, "sky");
  // The sky settings are no separate block: their pointer leads to the lamp itself under another
  // struct type.
  ASSERT_EQ(sky.data, la);
  const struct {
    PointerRNA *ptr;
    const char *property;
    int matmode;
    unsigned int notifier;
  } cases[] = {
      {&sun, "layer", 0, 0x08280000u},
      {&sun, "layer", 2, 0x08290000u},
      {&sun, "energy", 0, 0x08290000u},
      {&sky, "sun_size", 0, 0x082A0000u},
  };
  // The two "layer" rows differ in the scene's mode alone, so the scene must be set before each
  // update and passed to it.
  for (const auto &c : cases) {
    scene->gm.matmode = short(c.matmode);
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, scene, c.ptr,
                                  RNA_struct_lookup_property(c.ptr, c.property));
    ASSERT_EQ(RNA_notifier_record_count(), 1) << c.property;
    EXPECT_EQ(RNA_notifier_record_at(0)->type, c.notifier) << c.property << " " << c.matmode;
  }
}

TEST_F(RNALampTest, SwitchesAndSharedFields)
{
  PointerRNA area = typed(LA_AREA);
  la->mode = 0;
  EXPECT_TRUE(RNA_boolean_get(&area, "diffuse"));
  RNA_boolean_set(&area, "specular", false);
  // The bit means that specular is off, so writing false sets it; in the same way "diffuse" is
  // true while the mode is 0.
  EXPECT_EQ(la->mode, 0x1000);
  RNA_float_set(&area, "size", 2.5f);
  EXPECT_FLOAT_EQ(RNA_float_get(&area, "shadow_soft_size"), 2.5f);

  PointerRNA spot = typed(LA_SPOT);
  RNA_enum_set_identifier(&spot, "shadow_method", "BUFFER_SHADOW");
  // Masks both shadow bits at once, so the test also fails if 0x2000 is set beside 0x1.
  EXPECT_EQ(la->mode & 0x2001, 0x1);
}

TEST_F(RNALampTest, ActiveTextureSlotUsesGlobalCoordinates)
{
  PointerRNA ptr = typed(LA_LOCAL);
  Tex *tex = QKE_texture_add("Light");
  // Selects slot 2, which is where the pointer write must put the texture.
  la->texact = 2;
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "active_texture"),
                             id_pointer(&tex->id));
  // The write has to fill the slot; checked first because the next line reads through it.
  ASSERT_NE(la->mtex[2], nullptr);
  EXPECT_EQ(la->mtex[2]->texco, 8);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_texture").data, tex);
}
