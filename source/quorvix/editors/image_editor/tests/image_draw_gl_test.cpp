/* The main region's image drawing into an off-screen buffer, read back: depth display without a
 * depth buffer shows the colours, a tile number past the last shows the last tile in every
 * tile slot, and the compositor's viewer shown with itself as the clone brush's image. */
#include "ED_image.h"
#include "image_intern.h"

#include "editmesh_scene_fixture.h"

#include "GPU_extensions.h"
#include "gpu_test_context.h"

#include "IMB_imbuf_types.h"
#include "QKE_brush.h"
#include "QKE_colortools.h"
#include "QKE_image.h"
#include "QKE_paint.h"
#include "QVI_threads.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

namespace
{

constexpr int kSize = 64;

class ImageDrawGL : public EditMeshSceneTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  SpaceImage sima = {};
  ARegion region = {};

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    /* Images free their GPU textures at once only on the main thread. */
    QVI_threads_api_init();
    EditMeshSceneTest::SetUp();
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    region.winx = region.winy = kSize;
    sima.iuser.ok = 1;
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    QKE_scopes_free(&sima.scopes);
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    EditMeshSceneTest::TearDown();
  }

  /* An 8 x 8 byte image whose left half is red and right half green. */
  Image *two_halves()
  {
    const float black[4] = {0, 0, 0, 1};
    Image *image = QKE_image_add_generated("Halves", 8, 8, 0, IMA_GENTYPE_BLANK, black);
    void *lock;
    ImBuf *ibuf = QKE_image_acquire_buffer(image, nullptr, &lock);
    EXPECT_NE(ibuf, nullptr);
    if (ibuf && ibuf->byte_pixels) {
      for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
          auto *p = reinterpret_cast<unsigned char *>(&ibuf->byte_pixels[y * 8 + x]);
          p[0] = x < 4 ? 255 : 0;
          p[1] = x < 4 ? 0 : 255;
          p[2] = 0;
          p[3] = 255;
        }
      }
    }
    QKE_image_release_buffer(image, lock);
    return image;
  }

  /* Red, green and blue of the middle row's pixels after drawing the space at zoom 8. */
  std::vector<std::array<int, 3>> draw()
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    sima.zoom = 8.0f;
    image_main_area_set_view2d(&sima, &region);
    draw_image_main(&sima, &region, nullptr);
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<std::array<int, 3>> row(kSize);
    for (int x = 0; x < kSize; x++) {
      const unsigned char *p = &pixels[(size_t(kSize / 2) * kSize + size_t(x)) * 4];
      row[size_t(x)] = {p[0], p[1], p[2]};
    }
    return row;
  }
};

}  // namespace

TEST_F(ImageDrawGL, DepthDisplayWithoutDepthShowsTheColours)
{
  sima.image = two_halves();
  sima.flag = 0x4000; /* "Z_BUFFER" */
  const auto row = draw();
  EXPECT_EQ(row[8], (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(row[56], (std::array<int, 3>{0, 255, 0}));
}

TEST_F(ImageDrawGL, TilePastTheLastDrawsTheLastTileInEverySlot)
{
  Image *image = two_halves();
  image->tpageflag |= IMA_TILES;
  image->xrep = 2;
  image->yrep = 1;
  sima.image = image;
  sima.curtile = 5;
  const auto row = draw();
  EXPECT_EQ(sima.curtile, 1);
  EXPECT_EQ(row[8], (std::array<int, 3>{0, 255, 0})) << "the green tile fills the left slot too";
  EXPECT_EQ(row[56], (std::array<int, 3>{0, 255, 0}));

  sima.curtile = 0;
  const auto first = draw();
  EXPECT_EQ(first[56], (std::array<int, 3>{255, 0, 0})) << "the red tile in the right slot";
}

TEST_F(ImageDrawGL, ViewerShownAndClonedIsDrawn)
{
  /* Both the space and the clone overlay hand out the viewer under its one lock; holding it
   * for the first while taking it for the second never returned. */
  Image *viewer = QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Viewer Node");
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(viewer, nullptr, &lock); /* made, red */
  ASSERT_NE(ibuf, nullptr);
  for (int i = 0; i < ibuf->width * ibuf->height; i++) {
    ibuf->byte_pixels[i] = 0xff0000ff;
  }
  QKE_image_release_buffer(viewer, lock);
  Brush *brush = QKE_brush_create("Clone");
  brush->imagepaint_tool = 3; /* clone */
  brush->clone.image = viewer;
  brush->clone.alpha = 0.0f;
  QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
  sima.image = viewer;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, 0, kSize, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  sima.zoom = 1.0f;
  image_main_area_set_view2d(&sima, &region);
  draw_image_main(&sima, &region, scene);
  unsigned char middle[4] = {};
  glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
  EXPECT_EQ(middle[0], 255);
  EXPECT_EQ(middle[1], 0);
  QKE_paint_release_slots(&scene->toolsettings->imapaint.paint);
}
