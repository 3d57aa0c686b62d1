/* The image editor in the real program: the start-up document with its 3D view's area turned
 * into an image editor showing a generated colour grid, made here. The grid's pixels must show
 * in the window; the document saved with Ctrl+S must read back with the area still an image
 * editor of that image; the program must end clean. */

#include "ED_image.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

class ImageWindow : public KernelProgramWindow
{
protected:
  void TearDown() override
  {
    QKE_spacetypes_free();
    KernelProgramWindow::TearDown();
  }

  /* The start-up document with the 3D view's area showing a 256 x 256 colour grid. */
  fs::path document_with_grid(const char *name)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    ScrArea *view = nullptr;
    for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
         area = area->next) {
      if (area->spacetype == SPACE_VIEW3D) {
        view = area;
      }
    }
    EXPECT_NE(view, nullptr);
    fs::path document;
    if (view) {
      Main *saved_main = QKE_globals.main;
      QKE_globals.main = qfd->main;
      const float colour[4] = {0, 0, 0, 1};
      Image *grid = QKE_image_add_generated("Grid", 256, 256, 0, IMA_GENTYPE_GRID_COLOR, colour);
      ED_spacetype_image();
      bContext *C = CTX_create();
      CTX_set_area(C, view);
      SpaceLink *sl = QKE_spacetype_find_by_id(SPACE_IMAGE)->create(C);
      CTX_free(C);
      reinterpret_cast<SpaceImage *>(sl)->image = grid;
      auto *v3d = static_cast<SpaceLink *>(view->spacedata.first);
      v3d->regionbase = view->regionbase;
      view->regionbase = sl->regionbase;
      sl->regionbase = {nullptr, nullptr};
      QVI_list_push_front(&view->spacedata, sl);
      view->spacetype = view->butspacetype = SPACE_IMAGE;
      document = folder / name;
      EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
      QKE_globals.main = saved_main;
    }
    QVO_free_document_data(qfd);
    return document;
  }

  /* Strongly coloured pixels: the grid's, not the interface's greys. */
  long coloured_pixels()
  {
    WindowShot shot;
    if (!read(&shot)) {
      return 0;
    }
    long count = 0;
    for (uint32_t p : shot.pixels) {
      const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
      const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      count += hi - lo > 60 ? 1 : 0;
    }
    return count;
  }
};

/* The image the document's image editor shows, or "" (also without such an area). */
std::string shown_image(const fs::path &path)
{
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return "";
  }
  std::string name;
  for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
       area = area->next) {
    auto *sl = static_cast<SpaceLink *>(area->spacedata.first);
    if (area->spacetype == SPACE_IMAGE && sl && sl->spacetype == SPACE_IMAGE) {
      const auto *sima = reinterpret_cast<const SpaceImage *>(sl);
      name = sima->image ? sima->image->id.name + 2 : "(none)";
    }
  }
  QVO_free_document_data(qfd);
  return name;
}

}  // namespace

TEST_F(ImageWindow, ShowsTheImageSavesTheSpaceAndEndsClean)
{
  const fs::path document = document_with_grid("image.quorv");
  ASSERT_FALSE(document.empty());
  ASSERT_EQ(shown_image(document), "Grid");
  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  long coloured = 0;
  QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        coloured = coloured_pixels();
        return coloured > 30000;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  /* The 256 x 256 grid at zoom 1 has about 40000 such pixels, the interface a few thousand. */
  EXPECT_GT(coloured, 30000) << "the colour grid never showed\n" << output();
  const fs::path saved = save_copy(document, "saved.quorv");
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(shown_image(saved), "Grid") << output();
}
