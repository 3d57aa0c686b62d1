/* "GreasePencil" and its layers, frames, strokes and points: clamped settings, the one active
 * layer, the draw mode beside the other flag bits, and strokes without points. */
#include "rna_data_fixture.h"
#include "rna_prototypes_gen.h"

#include "MEM_guardedalloc.h"
#include "QKE_gpencil.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"

#include "gpencil_types.h"
#include "scene_types.h"

// A data-block with two layers and one frame is built for every test, and strokes are added to
// that frame where needed. Access pointers for the parts carry the data-block as owner, so a
// setter called on one layer can reach the others. Tests write through those pointers and then
// read the structs, which shows both the stored value and what happened to neighbouring state:
// other flag bits, the other layer or a user count.
class RNAGPencilTest : public RNADataTest {
 protected:
  bGPdata *gpd = nullptr;
  bGPDlayer *first = nullptr, *second = nullptr;
  bGPDframe *frame = nullptr;

  // A failed ASSERT leaves SetUp early and gtest then skips the test body, so tests can use these
  // pointers without checking them. The frame belongs to the first layer; the second has none.
  void SetUp() override
  {
    RNADataTest::SetUp();
    gpd = QKE_gpencil_data_create("Notes");
    ASSERT_NE(gpd, nullptr);
    first = QKE_gpencil_layer_create(gpd);
    second = QKE_gpencil_layer_create(gpd);
    ASSERT_NE(second, nullptr);
    frame = QKE_gpencil_frame_create(first, 3);
    ASSERT_NE(frame, nullptr);
  }

  // The owner is always the data-block, whatever part data points to. "active" on a layer needs
  // this to find and clear the other layers.
  PointerRNA child(StructRNA *type, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(&gpd->id, type, data, &ptr);
    return ptr;
  }

  // With 0 points the array stays null. Otherwise x equals the index, so a test can tell which
  // point it was given.
  bGPDstroke *add_stroke(int points)
  {
    bGPDstroke *stroke = MEM_calloc_struct<bGPDstroke>("gp_stroke");
    stroke->totpoints = points;
    if (points) {
      stroke->points = MEM_calloc_array<bGPDspoint>(size_t(points), "gp_stroke_points");
      for (int i = 0; i < points; i++) {
        stroke->points[i].x = float(i);
        stroke->points[i].pressure = 0.5f;
      }
    }
    QVI_list_push_back(&frame->strokes, stroke);
    return stroke;
  }
};

TEST_F(RNAGPencilTest, SettingsClampToTheirRanges)
{
  bGPDstroke *stroke = add_stroke(1);
  // Values are floats for integer properties too; the loop picks the accessor by the property's
  // type and converts.
  const struct {
    StructRNA *type;
    void *data;
    const char *property;
    float value, stored;
  } cases[] = {
      {&RNA_GPencilLayer, first, "line_thickness", 0, 1},
      {&RNA_GPencilLayer, first, "line_thickness", 20, 10},
      {&RNA_GPencilLayer, first, "line_thickness", 4, 4},
      {&RNA_GPencilLayer, first, "max_ghost_range", -1, 0},
      {&RNA_GPencilLayer, first, "max_ghost_range", 500, 120},
      {&RNA_GPencilLayer, first, "opacity", 0.1f, 0.3f},
      {&RNA_GPencilLayer, first, "opacity", 2, 1},
      {&RNA_GPencilFrame, frame, "frame_number", -4, 0},
      {&RNA_GPencilFrame, frame, "frame_number", 400000, 300000},
      {&RNA_GPencilStrokePoint, stroke->points, "pressure", 1.5f, 1},
  };
  for (const auto &c : cases) {
    PointerRNA ptr = child(c.type, c.data);
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, c.property);
    ASSERT_NE(prop, nullptr) << c.property;
    if (RNA_property_value_type(prop) == PROP_INT) {
      RNA_property_int_write(&ptr, prop, int(c.value));
      EXPECT_EQ(RNA_property_int_read(&ptr, prop), int(c.stored)) << c.property << " " << c.value;
    }
    else {
      RNA_property_float_write(&ptr, prop, c.value);
      EXPECT_FLOAT_EQ(RNA_property_float_read(&ptr, prop), c.stored) << c.property;
    }
  }
  // The last case for each property decides what remains in the structs. Opacity is stored as the
  // fourth colour component.
  EXPECT_EQ(first->thickness, 4);
  EXPECT_FLOAT_EQ(first->color[3], 1.0f);
  EXPECT_EQ(frame->framenum, 300000);
}

TEST_F(RNAGPencilTest, MakingALayerActiveDeactivatesThePreviousOne)
{
  // Both flags are set by hand, so the start does not depend on which layer creation left active.
  first->flag |= GP_LAYER_ACTIVE;
  second->flag &= ~GP_LAYER_ACTIVE;
  PointerRNA a = child(&RNA_GPencilLayer, first);
  PointerRNA b = child(&RNA_GPencilLayer, second);
  RNA_boolean_set(&b, "active", 1);
  EXPECT_FALSE(RNA_boolean_get(&a, "active"));
  EXPECT_TRUE(RNA_boolean_get(&b, "active"));
  EXPECT_EQ(QKE_gpencil_layer_active_get(gpd), second);
  RNA_boolean_set(&b, "active", 0);
  EXPECT_EQ(QKE_gpencil_layer_active_get(gpd), nullptr) << "false leaves none active";
  // Locking the layer is enough to make its "active_frame" read-only.
  first->flag |= GP_LAYER_LOCKED;
  EXPECT_FALSE(RNA_property_is_editable(&a, RNA_struct_lookup_property(&a, "active_frame")));
}

TEST_F(RNAGPencilTest, DrawModeKeepsTheOtherFlagBits)
{
  PointerRNA ptr;
  RNA_pointer_make_for_id(&gpd->id, &ptr);
  ASSERT_EQ(ptr.type, &RNA_GreasePencil);
  // These two bits lie outside the draw mode and must survive every change below.
  gpd->flag = GP_DATA_DEPTH_STROKE_ENDPOINTS | GP_DATA_EXPAND;
  // Each mode starts from the one before, so its old bits must be cleared and not just added to:
  // after SURFACE (0x30), STROKE has to give 0x50, while a plain OR would leave 0x70.
  const struct {
    const char *mode;
    int bits;
  } cases[] = {{"SURFACE", 0x30}, {"STROKE", 0x50}, {"VIEW", 0}, {"CURSOR", 0x10}};
  for (const auto &c : cases) {
    RNA_enum_set_identifier(&ptr, "draw_mode", c.mode);
    EXPECT_EQ(gpd->flag, c.bits | GP_DATA_DEPTH_STROKE_ENDPOINTS | GP_DATA_EXPAND) << c.mode;
    EXPECT_TRUE(RNA_boolean_get(&ptr, "use_stroke_endpoints"));
    EXPECT_EQ(RNA_enum_get(&ptr, "draw_mode"), c.bits);
  }
}

TEST_F(RNAGPencilTest, StrokePointsFollowTheArray)
{
  bGPDstroke *empty = add_stroke(0);
  empty->totpoints = 4; /* a count without an array lists nothing */
  bGPDstroke *three = add_stroke(3);
  PointerRNA e = child(&RNA_GPencilStroke, empty);
  PointerRNA t = child(&RNA_GPencilStroke, three);
  // The property belongs to the stroke type, so looking it up once serves both strokes.
  PropertyRNA *points = RNA_struct_lookup_property(&e, "points");
  EXPECT_EQ(RNA_property_collection_count(&e, points), 0);
  PointerRNA point = {};
  EXPECT_FALSE(RNA_property_collection_find_by_index(&e, points, 0, &point));
  EXPECT_EQ(RNA_property_collection_count(&t, points), 3);
  ASSERT_TRUE(RNA_property_collection_find_by_index(&t, points, 2, &point));
  float co[3];
  RNA_float_get_array(&point, "co", co);
  // Index 2 is the third point, whose x was set to 2.
  EXPECT_EQ(co[0], 2.0f);

  PointerRNA f = child(&RNA_GPencilFrame, frame);
  // The stroke without points still counts as a stroke of the frame.
  EXPECT_EQ(RNA_property_collection_count(&f, RNA_struct_lookup_property(&f, "strokes")), 2);
  PointerRNA layer = child(&RNA_GPencilLayer, first);
  char name[128];
  RNA_string_get(&layer, "info", name);
  EXPECT_STREQ(name, first->info);
}

TEST_F(RNAGPencilTest, SceneGreasePencilCountsUsers)
{
  Scene *scene = QKE_scene_add("Scene");
  PointerRNA sce = id_pointer(&scene->id);
  // The scene must add one user to this starting count, and give it back when the pointer is
  // cleared.
  const int users = gpd->id.us;
  RNA_property_pointer_write(&sce, RNA_struct_lookup_property(&sce, "grease_pencil"),
                             id_pointer(&gpd->id));
  EXPECT_EQ(scene->gpd, gpd);
  EXPECT_EQ(gpd->id.us, users + 1);
  RNA_property_pointer_write(&sce, RNA_struct_lookup_property(&sce, "grease_pencil"),
                             PointerRNA{});
  EXPECT_EQ(gpd->id.us, users);
}
