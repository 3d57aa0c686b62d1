/* The main region drawn into an off-screen buffer and read back: the band of a selected row
 * and the region's positions after a real draw. */
#include "ED_outliner.h"
#include "edit_context_fixture.h"
#include "outliner_intern.h"
#include "UI_interface.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "MEM_guardedalloc.h"
#include "QKE_object.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "object_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace
{

constexpr int kSize = 64;

class OutlinerDrawGL : public GPUOffscreenFixture<EditContextFixture, kSize>
{
protected:
  SpaceOops soops = {};
  ScrArea area = {};
  ARegion region = {};

  void SetUp() override
  {
    GPUOffscreenFixture<EditContextFixture, kSize>::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(SPACE_OUTLINER, UI_THEME_REGION_MAIN);
    soops.spacetype = SPACE_OUTLINER;
    soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
    soops.flag = OUTLINER_HIDE_RESTRICT;
    area.spacetype = SPACE_OUTLINER;
    QVI_list_push_back(&area.spacedata, &soops);
    /* The main region as a new outliner makes it, set up for this size. */
    SpaceLink *made = outliner_space_new(nullptr);
    auto *main_region = static_cast<ARegion *>(made->regionbase.last);
    region.v2d = main_region->v2d;
    outliner_space_free(made);
    QVI_list_free_links(&made->regionbase);
    MEM_free_block(made);
    region.winx = region.winy = kSize;
    UI_view2d_setup_for_type(&region.v2d, UI_V2D_LIST, kSize, kSize);
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
    region.v2d.cur = {0.0f, float(kSize - 1), -float(kSize - 1), 0.0f};
    CTX_set_main(C, QKE_globals.main);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    /* The screen frees a region's button blocks; this region has no screen. */
    uiBlocksFree(C, &region.uiblocks);
    outliner_space_free(reinterpret_cast<SpaceLink *>(&soops));
    QVI_list_free_links(&QKE_userdef.themes);
    UI_theme_set(0, UI_THEME_REGION_MAIN);
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    GPUOffscreenFixture<EditContextFixture, kSize>::TearDown();
  }
  std::vector<unsigned char> draw()
  {
    glViewport(0, 0, kSize, kSize);
    outliner_main_region_draw(C, &region);
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  /* The colour at window pixel (x, y), bottom-up. */
  static std::vector<int> at(const std::vector<unsigned char> &pixels, int x, int y)
  {
    const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
};

TEST_F(OutlinerDrawGL, SelectedRowGetsItsBand)
{
  for (const char *name : {"A", "B", "C"}) {
    Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
    QVI_str_copy_bounded(ob->id.name + 2, name, 22);
  }
  /* The first draw sizes the view to the tree; the second is the baseline. */
  draw();
  std::vector<unsigned char> before = draw();
  auto *first = static_cast<TreeElem *>(soops.tree.first);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ys, -19.0f);
  EXPECT_EQ(static_cast<TreeElem *>(first->next->next)->ys, -57.0f);
  outliner_store_elem(&soops, first)->flag |= STORE_SELECTED;
  std::vector<unsigned char> after = draw();
  /* Rows 0 and 2 carry no stripe; once row 0 is selected its band shows where they looked
   * alike, and row 2 stays as it was. */
  const int row0 = kSize - 10, row2 = kSize - 48;
  int banded = 0;
  for (int x = 0; x < kSize; x++) {
    EXPECT_EQ(at(after, x, row2), at(before, x, row2)) << x;
    if (at(before, x, row0) == at(before, x, row2) && at(after, x, row0) != at(after, x, row2)) {
      banded++;
    }
  }
  EXPECT_GT(banded, kSize / 4);
  EXPECT_FALSE(soops.storeflag & STOREFLAG_KEEP_TREE);
}

} // namespace

namespace
{

TEST_F(OutlinerDrawGL, RestrictionTogglesOnlyWhileTheColumnsShow)
{
  for (const char *name : {"A", "B"}) {
    Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
    QVI_str_copy_bounded(ob->id.name + 2, name, 22);
  }
  auto buttons = [&] {
    draw();
    auto *block = static_cast<uiBlock *>(region.uiblocks.first);
    return block ? QVI_list_count(&block->buttons) : -1;
  };
  EXPECT_EQ(buttons(), 0);
  /* Three toggles per object row. */
  soops.flag &= ~OUTLINER_HIDE_RESTRICT;
  EXPECT_EQ(buttons(), 6);
}

} // namespace
