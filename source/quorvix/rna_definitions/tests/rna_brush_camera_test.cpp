/* The "Brush" and "Camera" types: brush flag bits and their notifiers, the camera's field of
 * view over its lens and the camera notifier. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "QKE_brush.h"
#include "QKE_lamp_camera.h"
#include "QKE_texture.h"

#include "brush_types.h"
#include "camera_types.h"
#include "texture_types.h"

#include <vector>

// The fixture starts with an empty notifier record, and update_notifiers() turns one property
// update into the list of notifier types it queued. The tests compare these lists with tables and
// check the stored fields directly after each write.
class RNABrushCameraTest : public RNADataTest
{
protected:
  void SetUp() override
  {
    RNADataTest::SetUp();
    RNA_notifier_record_clear();
  }
  /* The notifiers queued by the update of property. */
  static std::vector<unsigned int> update_notifiers(PointerRNA *ptr, const char *property)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, property);
    EXPECT_NE(prop, nullptr) << property;
    // Notifiers from earlier updates are dropped first, so the result belongs to this one update.
    // The types are returned in queue order, so the tables fix the order too.
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
    std::vector<unsigned int> types;
    for (int i = 0; i < RNA_notifier_record_count(); i++) {
      types.push_back(RNA_notifier_record_at(i)->type);
      // Each notifier must refer to the owner of the pointer, which is the brush or the camera
      // under test.
      EXPECT_EQ(RNA_notifier_record_at(i)->reference, ptr->owner_id) << property;
    }
    return types;
  }
};

TEST_F(RNABrushCameraTest, BrushFlagsKeepTheirNeighbours)
{
  Brush *brush = QKE_brush_create("Brush");
  ASSERT_NE(brush, nullptr);
  PointerRNA ptr = id_pointer(&brush->id);
  ASSERT_STREQ(RNA_struct_identifier_get(ptr.type), "Brush");

  // Bit 0x1 stands for an unrelated neighbour that must survive all the writes below.
  brush->flag = 0x1;
  // The option is stored negated: switching it off sets 0x4000, which gives 0x4001 with the
  // neighbour.
  RNA_boolean_set(&ptr, "use_alpha", false);
  EXPECT_EQ(brush->flag, 0x4001);
  EXPECT_FALSE(RNA_boolean_get(&ptr, "use_alpha"));
  // Subtracting adds bit 0x200, so 0x4001 becomes 0x4201. The enum's value is the bit itself, 512.
  // The two writes after that clear 0x200 and 0x4000 again and leave 0x1.
  RNA_enum_set_identifier(&ptr, "direction", "SUBTRACT");
  EXPECT_EQ(brush->flag, 0x4201);
  EXPECT_EQ(RNA_enum_get(&ptr, "direction"), 512);
  RNA_enum_set_identifier(&ptr, "direction", "ADD");
  RNA_boolean_set(&ptr, "use_alpha", true);
  EXPECT_EQ(brush->flag, 0x1);

  // The size is cut to its upper limit, from 500 to 200.
  RNA_int_set(&ptr, "size", 500);
  EXPECT_EQ(brush->size, 200);
  RNA_float_set(&ptr, "clone_alpha", 0.25f);
  EXPECT_FLOAT_EQ(brush->clone.alpha, 0.25f);

  Tex *tex = QKE_texture_add("Stamp");
  // The count is read before the write because a texture in the brush counts as a user, unlike a
  // plain reference.
  const int users = tex->id.us;
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "texture"), id_pointer(&tex->id));
  EXPECT_EQ(brush->mtex.tex, tex);
  EXPECT_EQ(tex->id.us, users + 1);
  PointerRNA slot = RNA_pointer_get(&ptr, "texture_slot");
  // The slot is the record embedded in the brush and not a copy, so changes through it reach the
  // brush.
  EXPECT_EQ(slot.data, &brush->mtex);
  EXPECT_STREQ(RNA_struct_identifier_get(slot.type), "BrushTextureSlot");
}

TEST_F(RNABrushCameraTest, BrushUpdatesQueueTheirWords)
{
  Brush *brush = QKE_brush_create("Brush");
  PointerRNA ptr = id_pointer(&brush->id);
  // An empty list means that the update queues nothing, as for "texture_slot".
  const struct {
    const char *property;
    std::vector<unsigned int> notifiers;
  } cases[] = {
      {"clone_alpha", {0x0B000001u, 0x0F030000u}},
      {"imagepaint_tool", {0x0B000001u, 0x0F030000u}},
      {"texture", {0x0B000001u, 0x07000000u}},
      {"strength", {0x0B000001u}},
      {"use_alpha", {0x0B000001u}},
      {"texture_slot", {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(update_notifiers(&ptr, c.property), c.notifiers) << c.property;
  }
}

TEST_F(RNABrushCameraTest, CameraAngleFollowsTheLens)
{
  Camera *cam = QKE_camera_create("Camera");
  ASSERT_NE(cam, nullptr);
  PointerRNA ptr = id_pointer(&cam->id);
  cam->lens = 35.0f;
  // The angle is worked out from the lens. The expected number agrees with 2 * atan(16 / 35),
  // about 0.8575.
  const float angle = RNA_float_get(&ptr, "angle");
  EXPECT_NEAR(angle, 0.8575f, 1e-4f);
  // The lens is moved away first, so it can be back at 35 only if writing the angle computes it.
  cam->lens = 50.0f;
  RNA_float_set(&ptr, "angle", angle);
  EXPECT_NEAR(cam->lens, 35.0f, 1e-4f);

  float wide = 3.14f;
  // The clamp works on the given variable and leaves the camera alone. It brings 3.14 down to the
  // property's upper limit, just short of a half turn.
  RNA_property_float_clamp_to_range(&ptr, RNA_struct_lookup_property(&ptr, "angle"), &wide);
  EXPECT_FLOAT_EQ(wide, 3.0167491f);

  RNA_enum_set_identifier(&ptr, "lens_unit", "DEGREES");
  // The unit is one bit among the camera's flags, so the others are masked out of the comparison.
  EXPECT_EQ(cam->flag & 0x20, 0x20);

  // The unit and the animation data queue no notifier, while the other four queue the same single
  // one.
  const struct {
    const char *property;
    std::vector<unsigned int> notifiers;
  } cases[] = {
      {"lens", {0x05150000u}},
      {"angle", {0x05150000u}},
      {"show_mist", {0x05150000u}},
      {"type", {0x05150000u}},
      {"lens_unit", {}},
      {"animation_data", {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(update_notifiers(&ptr, c.property), c.notifiers) << c.property;
  }
}
