/* The image editor's space as the data-access layer sees it, with the editor's own lookups
 * installed: the UV cursor in pixels of what is shown, the pixel size of buffers and render
 * results, the draw-channel choices, image assignment with the UV faces of the edit mesh, the
 * computed flags and the updates. */
#include "ED_image.h"

#include "editmesh_scene_fixture.h"

#include "IMB_imbuf_types.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_paint.h"
#include "RNA_access.h"
#include "RNA_notifier.h"

#include "brush_types.h"
#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The space is a plain member that no area holds. The tests reach it through two RNA pointers on
// the same record, space and uv, and read sima directly to see what was really stored.
class ImageSpaceTest : public EditMeshSceneTest
{
protected:
  bScreen screen = {};
  SpaceImage sima = {};
  PointerRNA space = {};
  PointerRNA uv = {};

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    RNA_init();
    ED_image_editor_hooks_install();
    RNA_notifier_record_clear();
    std::strcpy(screen.id.name, "SRScreen");
    screen.scene = scene;
    // The type has to be set before RNA_pointer_make, which is asked for a plain "Space" and
    // refines it to the image editor. Without it, space would lack the properties used below and
    // uv could not be taken from it.
    sima.spacetype = 6;
    sima.iuser.ok = 1;
    PointerRNA base;
    RNA_pointer_make(&screen.id, RNA_struct_find("Space"), &sima, &base);
    space = base;
    uv = RNA_pointer_get(&space, "uv_editor");
  }

  // sima itself is a member, so only what its scopes have allocated is freed here, before RNA and
  // the scene go.
  void TearDown() override
  {
    QKE_scopes_free(&sima.scopes);
    RNA_shutdown();
    EditMeshSceneTest::TearDown();
  }

  // Runs only the update of a property, without writing a value, so a test can tell what the
  // update does from what the setter does. The assertion leaves just this helper; the calling test
  // goes on.
  void update(PointerRNA *ptr, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    ASSERT_NE(prop, nullptr) << identifier;
    RNA_property_update_with_main(QKE_globals.main, scene, ptr, prop);
  }

  // Writes through the RNA property instead of assigning sima.image, so that the setter runs with
  // its user counting and face assignment. A null image gives a pointer without ID or data, which
  // clears the space.
  void show(Image *image)
  {
    PointerRNA value;
    RNA_pointer_make(image ? &image->id : nullptr, RNA_struct_find("Image"), image, &value);
    RNA_property_pointer_write(&space, RNA_struct_lookup_property(&space, "image"), value);
  }

  // Asks for the choices with a context, since they depend on what the space shows. The array ends
  // at the entry with a null identifier. Identifiers are copied into strings first because the
  // array may be freed before returning.
  std::vector<std::string> channel_items()
  {
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    bContext *C = CTX_create();
    RNA_property_enum_item_list(C, &space, RNA_struct_lookup_property(&space, "draw_channels"),
                                &items, &count, &free);
    CTX_free(C);
    std::vector<std::string> identifiers;
    for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
      identifiers.push_back(item->identifier);
    }
    // The callee says through free whether it allocated the array; a static one must not be freed.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return identifiers;
  }

  static Image *generated(const char *name, int width, int height)
  {
    const float colour[4] = {0, 0, 0, 1};
    return QKE_image_add_generated(name, width, height, 0, 0, colour);
  }
};

TEST_F(ImageSpaceTest, RefinesToTheImageEditorWithItsUVViewOfTheSameRecord)
{
  EXPECT_STREQ(RNA_struct_identifier_get(space.type), "SpaceImageEditor");
  EXPECT_STREQ(RNA_struct_identifier_get(uv.type), "SpaceUVEditor");
  EXPECT_EQ(uv.data, &sima);
  EXPECT_EQ(RNA_pointer_get(&space, "image_user").data, &sima.iuser);
  EXPECT_EQ(RNA_pointer_get(&space, "scopes").data, &sima.scopes);
}

// The stored cursor is a fraction of the size shown, and only reading and writing convert it. All
// values used are exact in binary, so the floats can be compared for equality.
TEST_F(ImageSpaceTest, UVCursorIsInPixelsOfWhatIsShownUnlessNormalized)
{
  sima.cursor[0] = 0.25f;
  sima.cursor[1] = 0.5f;
  float read[2];
  RNA_float_get_array(&uv, "cursor_location", read);
  EXPECT_EQ(read[0], 64.0f) << "no image: 256 by 256";
  EXPECT_EQ(read[1], 128.0f);
  // Writing divides by the fallback size: 128 / 256 = 0.5 and 32 / 256 = 0.125.
  const float pixels[2] = {128, 32};
  RNA_float_set_array(&uv, "cursor_location", pixels);
  EXPECT_EQ(sima.cursor[0], 0.5f);
  EXPECT_EQ(sima.cursor[1], 0.125f);

  // Only the size changes, not the stored cursor: 0.5 * 100 = 50 and 0.125 * 50 = 6.25.
  sima.image = generated("Wide", 100, 50);
  RNA_float_get_array(&uv, "cursor_location", read);
  EXPECT_EQ(read[0], 50.0f);
  EXPECT_EQ(read[1], 6.25f);

  // The switch is a bit of the space's flag, and with it set the stored fractions are read back
  // without scaling.
  RNA_boolean_set(&uv, "normalized_coordinates", true);
  EXPECT_EQ(sima.flag, 0x200);
  RNA_float_get_array(&uv, "cursor_location", read);
  EXPECT_EQ(read[0], 0.5f);
  EXPECT_EQ(read[1], 0.125f);
}

// A render result takes its size from the scene of the image user, while another image takes it
// from its buffer. Without either, the size falls back to 256.
TEST_F(ImageSpaceTest, PixelSizeOfBuffersAndRenderResults)
{
  struct Case {
    const char *name;
    int mode;
    int width, height;
  };
  scene->r.xsch = 1920;
  scene->r.ysch = 1080;
  scene->r.size = 50;
  scene->r.border = {0.25f, 0.75f, 0.0f, 0.5f};
  // Half of 1920 by 1080 is 960 by 540. The border spans 0.25 to 0.75 across and 0 to 0.5 up, half
  // of each side, hence 480 by 270. It counts only when the 0x800 bit is set along with R_BORDER.
  const Case results[] = {
      {"whole render", 0, 960, 540},
      {"border without crop", R_BORDER, 960, 540},
      {"cropped border", R_BORDER | 0x800, 480, 270},
  };
  Image *result = QKE_image_alloc("Render Result", 0, IMA_TYPE_R_RESULT);
  sima.image = result;
  int width = 0, height = 0;
  ED_image_space_pixel_size(&sima, &width, &height);
  EXPECT_EQ(width, 256) << "a render result that names no scene";
  // The render settings were already in place; only this link from the image user to the scene was
  // missing.
  sima.iuser.scene = scene;
  for (const Case &c : results) {
    scene->r.mode = c.mode;
    ED_image_space_pixel_size(&sima, &width, &height);
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
  // With the scene link cleared again, 32 by 16 can only come from the generated buffer.
  sima.image = generated("Small", 32, 16);
  sima.iuser.scene = nullptr;
  ED_image_space_pixel_size(&sima, &width, &height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
}

TEST_F(ImageSpaceTest, DrawChannelsOfferWhatTheBufferHasAndKeepOtherFlagBits)
{
  PropertyRNA *prop = RNA_struct_lookup_property(&space, "draw_channels");
  const char *read = nullptr;
  ASSERT_TRUE(RNA_property_enum_identifier_of(nullptr, &space, prop,
                                              RNA_property_enum_read(&space, prop), &read));
  EXPECT_STREQ(read, "COLOR") << "a fresh editor";
  EXPECT_EQ(channel_items(), std::vector<std::string>{"COLOR"});

  sima.image = generated("Painted", 8, 8);
  // The buffer is acquired with a lock that has to be handed back to the release call. The channel
  // count is copied out before that, as ibuf is not to be used afterwards.
  void *lock = nullptr;
  ImBuf *ibuf = ED_image_space_acquire_buffer(&sima, &lock);
  ASSERT_NE(ibuf, nullptr);
  const int channels = ibuf->channel_count;
  ED_image_space_release_buffer(&sima, lock);
  ASSERT_EQ(channels, 4);
  EXPECT_EQ(channel_items(), (std::vector<std::string>{"COLOR", "COLOR_ALPHA", "ALPHA"}));

  // Bit 0x1000 stands for an earlier draw choice and 0x80000 for an unrelated setting. Choosing
  // ALPHA must replace the first with 0x2000 and leave the second alone.
  sima.flag = 0x80000 | 0x1000;
  RNA_enum_set_identifier(&space, "draw_channels", "ALPHA");
  EXPECT_EQ(sima.flag, 0x80000 | 0x2000);
  EXPECT_EQ(RNA_enum_get(&space, "draw_channels"), 0x2000);
}

/* UV editing, above this module, gives the shown faces their image (its own tests show how);
 * here a recording stand-in takes the calls. */
struct FaceImageCall {
  Scene *scene;
  Object *obedit;
  Image *image, *previous;
};
static std::vector<FaceImageCall> face_image_calls;

TEST_F(ImageSpaceTest, AssigningAnImageHandsItToUVEditingWithThePreviousOne)
{
  // The hook table is global, so the present entry is kept and put back at the end.
  auto *saved = ED_image_uv_hooks.set_face_image;
  face_image_calls.clear();
  ED_image_uv_hooks.set_face_image = [](Scene *sc, Object *obedit, Image *image, Image *prev) {
    face_image_calls.push_back({sc, obedit, image, prev});
  };
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  EM_editmesh_from_mesh(scene, ob);
  scene->obedit = ob;
  EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
  ASSERT_NE(em, nullptr);
  EXPECT_FALSE(RNA_boolean_get(&space, "show_uvedit")) << "a mesh in edit mode without UV layer";

  Image *image = generated("Grid", 4, 4);
  // Starting from zero users makes the count after show() exactly what the space itself added.
  image->id.us = 0;
  // The low four bits include the paint bit 0x8. They must survive an ordinary image here and be
  // cleared by a render result further down, while 0x80000 stays in both cases.
  sima.flag = 0xf | 0x80000;
  show(image);
  EXPECT_EQ(sima.image, image);
  EXPECT_EQ(image->id.us, 1) << "shown only by the space";
  EXPECT_EQ(sima.flag, 0xf | 0x80000) << "an image to paint on keeps painting on";
  ASSERT_EQ(face_image_calls.size(), 1u);
  EXPECT_EQ(face_image_calls[0].scene, scene);
  EXPECT_EQ(face_image_calls[0].obedit, ob);
  EXPECT_EQ(face_image_calls[0].image, image);
  EXPECT_EQ(face_image_calls[0].previous, nullptr);

  // A UV layer on the faces is what show_uvedit still lacked. The flag is zeroed as well, because
  // the paint bit left from above would keep the answer false.
  EM_data_layer_add(em, &em->fdata, CDMTFace);
  sima.flag = 0;
  EXPECT_TRUE(RNA_boolean_get(&space, "show_uvedit"));
  sima.flag = 0x8;
  EXPECT_FALSE(RNA_boolean_get(&space, "show_uvedit")) << "not while painting";
  EXPECT_TRUE(RNA_boolean_get(&space, "show_paint"));
  EXPECT_FALSE(RNA_boolean_get(&space, "show_render"));

  /* A render result is never given to faces, and turns painting off. */
  Image *result = QKE_image_alloc("Render Result", 0, IMA_TYPE_R_RESULT);
  sima.flag = 0xf | 0x80000;
  // The call count stays at 1, which shows that the setter skipped the hook, and 0xf | 0x80000 is
  // reduced to 0x80000.
  show(result);
  EXPECT_EQ(face_image_calls.size(), 1u);
  EXPECT_EQ(sima.flag, 0x80000);
  EXPECT_TRUE(RNA_boolean_get(&space, "show_render"));
  EXPECT_FALSE(RNA_boolean_get(&space, "show_paint"));
  EXPECT_FALSE(RNA_boolean_get(&space, "show_uvedit"));

  /* Showing nothing clears the faces shown with respect to the image before. */
  sima.image = image;
  // The image before was put back by direct assignment, not by show(), so no call was recorded for
  // it. Clearing the space therefore adds just the second call, with that image as the previous
  // one.
  show(nullptr);
  ASSERT_EQ(face_image_calls.size(), 2u);
  EXPECT_EQ(face_image_calls[1].image, nullptr);
  EXPECT_EQ(face_image_calls[1].previous, image);
  EXPECT_EQ(sima.image, nullptr);
  // The scene lets go of the object before its edit mesh is freed, so obedit never names an object
  // without one.
  scene->obedit = nullptr;
  edit_mesh_free(ob);
  ED_image_uv_hooks.set_face_image = saved;
}

// Both updates end with the same general notifier. The one that refers to the image comes before
// it: always for curves, but for scopes only if there was a buffer to compute from.
TEST_F(ImageSpaceTest, CurvesAndScopesUpdatesNotifyTheImageOnlyWithWorkDone)
{
  /* A render result without a render has no buffer. */
  Image *image = QKE_image_alloc("Render Result", 0, IMA_TYPE_R_RESULT);
  sima.image = image;
  update(&space, "curves");
  ASSERT_EQ(RNA_notifier_record_count(), 2);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0a000000u) << "queued even without a buffer";
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, image);
  EXPECT_EQ(RNA_notifier_record_at(1)->type, 0x0f030000u);
  // Cleared between updates so that each count covers one update only.
  RNA_notifier_record_clear();
  update(&space, "scopes");
  ASSERT_EQ(RNA_notifier_record_count(), 1) << "no buffer: nothing to recompute";
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0f030000u);

  sima.image = generated("Scoped", 8, 8);
  RNA_notifier_record_clear();
  update(&space, "scopes");
  EXPECT_EQ(RNA_notifier_record_count(), 2);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, sima.image);
}

// Writes the property and then runs its update, since the RNA setter alone does not run it.
// Afterwards the scene's image paint must have an active brush and a cursor colour.
TEST_F(ImageSpaceTest, ImagePaintingSetsUpTheScenesImagePaint)
{
  RNA_boolean_set(&space, "image_painting", true);
  update(&space, "image_painting");
  Paint &paint = scene->toolsettings->imapaint.paint;
  Brush *brush = QKE_paint_active_brush(&paint);
  ASSERT_NE(brush, nullptr);
  // ID names begin with a two-letter type code, so the visible name starts at offset 2.
  EXPECT_STREQ(brush->id.name + 2, "Brush");
  // The cast is needed where plain char is signed: 255 would otherwise read as -1 and 128 as -128.
  EXPECT_EQ(static_cast<unsigned char>(paint.paint_cursor_col[0]), 255);
  EXPECT_EQ(static_cast<unsigned char>(paint.paint_cursor_col[3]), 128);
}

} // namespace
