/* The image template laid into a panel of the interface's test block: the buttons of each kind
 * of image, the update every one of them runs, the render-result arrows and menus, and the
 * template as scripts reach it. */
#include "interface_template_fixture.h"

#include "ED_image.h"
#include "image_intern.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QKE_colortools.h"
#include "QKE_image.h"
#include "QKE_screen.h"
#include "QKE_render_result.h"
#include "UI_templates.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>

namespace
{

// The space, the render result and its pixel are members, and the image only borrows the result.
// Tests build the template and then look through the buttons it left in the block.
class ImageTemplateTest : public TemplateFixture
{
protected:
  SpaceImage sima{};
  Image *ima = nullptr;
  RenderResult rr{};
  // One pixel serves as the combined buffer and as the rect of each layer. It belongs to the
  // fixture, so freeing the layers must not free it.
  float pixel[4] = {};

  void TearDown() override
  {
    // Passes hang from their layers, so they are freed while the layers still exist.
    for (auto *rl = static_cast<RenderLayer *>(rr.layers.first); rl; rl = rl->next) {
      QVI_list_free_links(&rl->passes);
    }
    QVI_list_free_links(&rr.layers);
    // rr is a member and must never be freed as part of an image. Both ways to it, ima->rr and the
    // render slots, are cut before the base class tears down the rest.
    if (ima) {
      ima->rr = nullptr;
      std::fill(std::begin(ima->renders), std::end(ima->renders), nullptr);
    }
    TemplateFixture::TearDown();
  }
  // Makes an image without any buffer. The type of the space is set here too, because build() has
  // RNA refine a plain "Space" before looking up "image".
  void show(short source, short type)
  {
    sima.spacetype = SPACE_IMAGE;
    CTX_set_main(C, QKE_globals.main);
    ima = QKE_image_alloc("Shown", source, type);
    sima.image = ima;
  }
  // Gives two named layers beside a combined buffer, which the layer menu lists as 0 for
  // Composite, 1 for Front and 2 for Back. The layers are allocated one by one because TearDown
  // frees them as list links.
  void two_layers()
  {
    rr.float_rgba = pixel;
    for (const char *name : {"Front", "Back"}) {
      auto *rl = MEM_calloc_struct<RenderLayer>("test layer");
      std::snprintf(rl->name, sizeof(rl->name), "%s", name);
      rl->rect = pixel;
      QVI_list_push_back(&rr.layers, rl);
    }
  }
  /* The template over the space's "image" property and image user. */
  void build(int compact)
  {
    // Each build gets a block of its own; otherwise a check that a button is absent would find the
    // one left by the build before.
    fresh_block();
    PointerRNA space, user;
    RNA_pointer_make(nullptr, RNA_struct_find("Space"), &sima, &space);
    RNA_pointer_make(nullptr, RNA_struct_find("ImageUser"), &sima.iuser, &user);
    uiTemplateImage(panel_layout(), C, &space, "image", &user, compact);
  }
  // Returns the first button with exactly this tip, or null, so tests can use it for presence and
  // for absence.
  uiBut *with_tip(const char *tip)
  {
    for (uiBut *but : buttons()) {
      if (but->tip && std::string(but->tip) == tip) {
        return but;
      }
    }
    return nullptr;
  }
  // The ID row is recognised by the function that opens its browse menu, as its label varies with
  // the image.
  bool has_id_browser()
  {
    for (uiBut *but : buttons()) {
      if (but->block_func == ui_template_id_browse_block) {
        return true;
      }
    }
    return false;
  }
  bool has_label(const std::string &text)
  {
    for (uiBut *but : buttons()) {
      if (but->label && std::string(but->label) == text) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(ImageTemplateTest, GeneratedImageShowsSizeAndKindAndEveryButtonUpdatesTheUser)
{
  show(IMA_SRC_GENERATED, IMA_TYPE_UV_TEST);
  build(1);
  EXPECT_TRUE(has_property("source"));
  EXPECT_TRUE(has_property("generated_width"));
  EXPECT_TRUE(has_property("generated_height"));
  EXPECT_TRUE(has_property("generated_type"));
  EXPECT_FALSE(has_property("filename")) << "a generated image has no file";
  EXPECT_FALSE(has_property("fields"));
  ASSERT_FALSE(buttons().empty());
  // Each button must carry the callback, whichever setting it edits, so calling just the first one
  // below is enough to show the effect.
  for (uiBut *but : buttons()) {
    ASSERT_NE(but->owned_callback, nullptr) << but->label;
  }
  sima.iuser.ok = 0;
  uiBut *but = buttons().front();
  but->owned_callback(C, but->owned_arg, but->callback_arg2);
  EXPECT_EQ(sima.iuser.ok, 1) << "a changed setting lets the user load again";
}

TEST_F(ImageTemplateTest, FileAndSequenceImagesShowTheirFileFieldsAndFrames)
{
  show(IMA_SRC_FILE, IMA_TYPE_IMAGE);
  build(0);
  for (const char *name : {"source", "filename", "fields", "field_order", "premultiply"}) {
    EXPECT_TRUE(has_property(name)) << name;
  }
  EXPECT_TRUE(has_id_browser());
  EXPECT_TRUE(has_label("Can not get an image")) << "the description of a file not loaded";
  EXPECT_FALSE(has_property("frames"));

  // The same image is turned into a sequence in place, and the next build has to follow its new
  // source.
  ima->source = IMA_SRC_SEQUENCE;
  sima.iuser.framenr = 12;
  build(1);
  for (const char *name : {"frames", "frame_start", "offset", "fields_per_frame", "auto_refresh",
                           "cyclic"}) {
    EXPECT_TRUE(has_property(name)) << name;
  }
  EXPECT_FALSE(has_id_browser()) << "compact leaves the ID row out";
  EXPECT_FALSE(has_property("fields")) << "compact leaves the field settings out";
  EXPECT_EQ(with_tip("Set the number of frames to match the movie or sequence."), nullptr)
      << "only an open movie can be matched";
}

TEST_F(ImageTemplateTest, RenderResultSlotsLayersAndPassesStepAndStopAtTheEnds)
{
  show(IMA_SRC_VIEWER, IMA_TYPE_R_RESULT);
  two_layers();
  // The slot number and the index in renders must agree, since the result shown is the one in the
  // selected slot.
  ima->render_slot = 1;
  ima->renders[1] = &rr;
  build(0);
  EXPECT_TRUE(has_label("Shown"));
  uiBut *slot = with_tip("Select Slot");
  ASSERT_NE(slot, nullptr);
  // The button edits the number in the image itself, so a choice of slot needs no copying back.
  EXPECT_EQ(slot->data, &ima->render_slot);
  uiBut *layers = with_tip("Select Layer");
  ASSERT_NE(layers, nullptr);
  // In the menu string %t marks the title and %x gives the value of an entry, so two layers make 2
  // the highest layer.
  EXPECT_STREQ(layers->label, "Layer %t|Composite %x0|Front %x1|Back %x2");
  ASSERT_NE(with_tip("Select Pass"), nullptr);

  uiBut *next = with_tip("Next Layer");
  ASSERT_NE(next, nullptr);
  // The user starts at layer 0, so four presses give 1, 2, 2, 2. The pass is already 0, so one
  // press back is enough to test the lower end.
  for (int i = 0; i < 4; i++) {
    next->callback(C, next->callback_arg1, next->callback_arg2);
  }
  EXPECT_EQ(sima.iuser.layer, 2) << "Next Layer stops at the last";
  uiBut *previous_pass = with_tip("Previous Pass");
  ASSERT_NE(previous_pass, nullptr);
  previous_pass->callback(C, previous_pass->callback_arg1, previous_pass->callback_arg2);
  EXPECT_EQ(sima.iuser.pass, 0) << "Previous Pass stops at 0";

  /* A multilayer file shows its own result, without slots. */
  ima->renders[1] = nullptr;
  // The same result now hangs from the image and no longer from a slot, so the layer menu can only
  // have come from ima->rr.
  ima->source = IMA_SRC_FILE;
  ima->type = IMA_TYPE_MULTILAYER;
  ima->rr = &rr;
  build(0);
  EXPECT_NE(with_tip("Select Layer"), nullptr);
  EXPECT_EQ(with_tip("Select Slot"), nullptr);

  // With the list emptied the result still exists but has no layers, which the template reports
  // with a label.
  QVI_list_free_links(&rr.layers);
  build(0);
  EXPECT_TRUE(has_label("No Layers in Render Result."));
}

TEST_F(ImageTemplateTest, LayersTemplateAndScriptsReachTheTemplates)
{
  show(IMA_SRC_FILE, IMA_TYPE_MULTILAYER);
  two_layers();
  ima->rr = &rr;
  // Called directly with the image and its user, without a space or a property lookup.
  uiTemplateImageLayers(panel_layout(), C, ima, &sima.iuser);
  EXPECT_NE(with_tip("Select Layer"), nullptr);
  EXPECT_NE(with_tip("Select Pass"), nullptr);
  EXPECT_EQ(with_tip("Select Slot"), nullptr);

  /* A script's layout method reaches the same template. */
  fresh_block();
  PointerRNA image, user, layout;
  RNA_pointer_make(&ima->id, RNA_struct_find("Image"), ima, &image);
  RNA_pointer_make(nullptr, RNA_struct_find("ImageUser"), &sima.iuser, &user);
  RNA_pointer_make(nullptr, RNA_struct_find("UILayout"), panel_layout(), &layout);
  MethodRNA *method = RNA_struct_find_method(&layout, "template_image_layers");
  ASSERT_NE(method, nullptr);
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, &layout, method);
  // Arguments are stored by parameter name as RNA pointers. The list owns storage, so it is
  // released after the call, and a return of 0 means that the call succeeded.
  RNA_parameter_store_by_name(&parms, "image", &image);
  RNA_parameter_store_by_name(&parms, "image_user", &user);
  EXPECT_EQ(RNA_method_call(C, nullptr, &layout, method, &parms), 0);
  RNA_parameter_list_release(&parms);
  EXPECT_NE(with_tip("Select Layer"), nullptr);

  fresh_block();
  PointerRNA space;
  RNA_pointer_make(nullptr, RNA_struct_find("Space"), &sima, &space);
  // Output is captured just around this call, so the text must match as a whole. An unknown
  // property gives the message and leaves the layout empty.
  testing::internal::CaptureStdout();
  uiTemplateImage(panel_layout(), C, &space, "nothing", &user, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiTemplateImage: property not found: nothing\n");
  EXPECT_TRUE(buttons().empty());
}

TEST_F(ImageTemplateTest, CurvesPanelMakesTheSpacesCurvesAndShowsLevelsForFourChannels)
{
  ScrArea area{};
  area.spacetype = SPACE_IMAGE;
  QVI_list_push_back(&area.spacedata, &sima);
  // The context hooks are global, so a copy is put back at the end.
  const CTX_ServiceHooks saved = CTX_hooks;
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  // Registers the space type, through which the panel is then found by region and called by its
  // own poll and draw.
  ED_spacetype_image();
  ARegionType *art = QKE_regiontype_find_by_id(QKE_spacetype_find_by_id(SPACE_IMAGE), RGN_TYPE_UI);
  ASSERT_NE(art, nullptr);
  auto *curves = static_cast<PanelType *>(art->paneltypes.first);
  ASSERT_STREQ(curves->idname, "IMAGE_PT_curves");

  show(IMA_SRC_FILE, IMA_TYPE_IMAGE);
  EXPECT_FALSE(curves->poll(C, curves)) << "nothing to show";
  ImBuf *ibuf = IMB_imbuf_create(4, 4, 32, IMBUF_FLOAT_PIXELS);
  QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
  sima.iuser.ok = 1;
  EXPECT_TRUE(curves->poll(C, curves));

  // One buffer is relabelled from 4 to 3 channels between draws. The curve must appear both times,
  // but the black level only with 4.
  for (const int channels : {4, 3}) {
    fresh_block();
    Panel panel{};
    panel.layout = panel_layout();
    ibuf->channel_count = channels;
    curves->draw(C, &panel);
    ASSERT_NE(sima.cumap, nullptr) << "made on first use";
    bool curve = false;
    for (uiBut *but : buttons()) {
      curve = curve || (but->type == BTYPE_CURVE && but->data == sima.cumap);
    }
    EXPECT_TRUE(curve) << channels;
    EXPECT_EQ(has_property("black_level"), channels == 4) << channels;
  }
  // The curve button points at the mapping, so the blocks go before it is destroyed. The block
  // member would be left dangling and gets a new one.
  uiBlocksFree(C, &region.uiblocks);
  block = region_block();
  QKE_curvemapping_destroy(sima.cumap);
  sima.cumap = nullptr;
  QKE_spacetypes_free();
  // area is local to this test, so the context must drop it before it goes out of scope.
  CTX_set_area(C, nullptr);
  CTX_hooks = saved;
}

} // namespace
