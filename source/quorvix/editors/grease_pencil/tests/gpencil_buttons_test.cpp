/* The "Grease Pencil" panel drawn for an image editor's data into a real block: what a hidden, a
 * locked and a plain layer show, and what their buttons do. */
#include "gpencil_test_fixture.h"

#include "UI_interface.h"
#include "UI_layout.h"

#include "style_types.h"

#include <algorithm>

namespace
{

class GpencilPanelTest : public GpencilImageAreaTest
{
protected:
  uiStyle style{};
  uiBlock *block = nullptr;

  void TearDown() override
  {
    uiBlocksFree(C, &region.uiblocks);
    GpencilImageAreaTest::TearDown();
  }
  std::vector<std::string> draw()
  {
    uiBlocksFree(C, &region.uiblocks);
    block = uiBlockCreate(C, &region, "gpencil", EMBOSS_NORMAL);
    Panel panel{};
    panel.layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 200, 20, &style);
    ED_gpencil_panel_draw(C, &panel);
    std::vector<std::string> labels;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      labels.push_back(label_of(but));
    }
    return labels;
  }
  /* Without the ": " the toolkit puts after a number button's text. */
  static std::string label_of(const uiBut *but)
  {
    std::string label = but->label ? but->label : "";
    if (label.ends_with(": ")) {
      label.resize(label.size() - 2);
    }
    return label;
  }
  static bool has(const std::vector<std::string> &labels, const std::string &label)
  {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
  std::vector<uiBut *> delete_buttons()
  {
    std::vector<uiBut *> out;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->tip && std::string(but->tip) == "Delete layer") {
        out.push_back(but);
      }
    }
    return out;
  }
  uiBut *labelled(const char *label)
  {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (label_of(but) == label) {
        return but;
      }
    }
    return nullptr;
  }
};

TEST_F(GpencilPanelTest, WithoutDataOnlyTheBlockAndLayerAddShow)
{
  const std::vector<std::string> labels = draw();
  EXPECT_TRUE(has(labels, "Add New Layer"));
  EXPECT_FALSE(has(labels, "Drawing Settings:"));
  EXPECT_TRUE(delete_buttons().empty());
}

TEST_F(GpencilPanelTest, LayersShowTheirStateAndTheirButtonsActOnThem)
{
  sima.gpd = QKE_gpencil_data_create("GPencil");
  bGPDlayer *hidden = QKE_gpencil_layer_create(sima.gpd);
  bGPDlayer *locked = QKE_gpencil_layer_create(sima.gpd);
  bGPDlayer *plain = QKE_gpencil_layer_create(sima.gpd);
  hidden->flag |= GP_LAYER_HIDE;
  locked->flag |= GP_LAYER_LOCKED;
  /* A name filling its whole field still gets its whole label. */
  std::memset(hidden->info, 'h', sizeof(hidden->info) - 1);

  const std::vector<std::string> labels = draw();
  EXPECT_TRUE(has(labels, std::string(sizeof(hidden->info) - 1, 'h') + " (Hidden)"));
  EXPECT_TRUE(has(labels, "GP_Layer.001 (Locked)"));
  for (const char *label : {"Delete Frame", "Convert...", "Onion Skinning", "Frames",
                            "Drawing Settings:"}) {
    EXPECT_TRUE(has(labels, label)) << label;
  }
  /* One delete button for the hidden layer and one for the plain one, none for the locked. */
  std::vector<uiBut *> deletes = delete_buttons();
  ASSERT_EQ(deletes.size(), 2u);

  /* Any other button of a layer's box makes that layer the active one. */
  uiBut *frames = labelled("Frames");
  ASSERT_NE(frames, nullptr);
  ASSERT_NE(frames->callback, nullptr);
  QKE_gpencil_layer_active_set(sima.gpd, hidden);
  frames->callback(C, frames->callback_arg1, frames->callback_arg2);
  EXPECT_EQ(QKE_gpencil_layer_active_get(sima.gpd), plain);

  uiBut *drop_hidden = deletes.front();
  drop_hidden->callback(C, drop_hidden->callback_arg1, drop_hidden->callback_arg2);
  ASSERT_EQ(QVI_list_count(&sima.gpd->layers), 2);
  EXPECT_EQ(sima.gpd->layers.first, locked);
}

} // namespace
