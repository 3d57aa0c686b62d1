/* The image editor in the real program: the start-up document with its 3D view's area turned
 * into an image editor showing a generated colour grid, made here. The grid's pixels must show
 * in the window; the document saved with Ctrl+S must read back with the area still an image
 * editor of that image; the program must end clean. The sampler shows its line while the button
 * is held, and N shows the side panel, which the saved document keeps. */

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
#include "IMB_formats.h"
#include "IMB_imbuf_types.h"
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

  /* The start-up document with the 3D view's area showing a 256 x 256 colour grid; with file,
   * the grid is also written there as a PNG and the image names that file. */
  fs::path document_with_grid(const char *name, const char *file = nullptr)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    ScrArea *view = view3d_area(qfd->curscreen);
    EXPECT_NE(view, nullptr);
    fs::path document;
    if (view) {
      Main *saved_main = QKE_globals.main;
      QKE_globals.main = qfd->main;
      const float colour[4] = {0, 0, 0, 1};
      Image *grid = QKE_image_add_generated("Grid", 256, 256, 0, IMA_GENTYPE_GRID_COLOR, colour);
      if (file) {
        void *lock;
        ImBuf *ibuf = QKE_image_acquire_buffer(grid, nullptr, &lock);
        ibuf->file_type = IMBUF_FTYPE_PNG;
        EXPECT_EQ(IMB_imbuf_save_file(ibuf, (folder / file).c_str(), 0), 1);
        QKE_image_release_buffer(grid, lock);
        std::snprintf(grid->name, sizeof(grid->name), "%s", (folder / file).c_str());
      }
      ED_spacetype_image();
      bContext *C = CTX_create();
      CTX_set_area(C, view);
      SpaceLink *sl = QKE_spacetype_find_by_id(SPACE_IMAGE)->create(C);
      CTX_free(C);
      reinterpret_cast<SpaceImage *>(sl)->image = grid;
      show_space(view, sl, SPACE_IMAGE);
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
    return read(&shot) ? coloured_box(shot).count : 0;
  }
  struct Box {
    long count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(int x, int y)
    {
      count++;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  };
  static Box coloured_box(const WindowShot &shot, int width = -1, int height = -1)
  {
    Box box;
    for (int y = 0; y < (height < 0 ? shot.height : height); y++) {
      for (int x = 0; x < (width < 0 ? shot.width : width); x++) {
        const uint32_t p = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
        const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
        const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
        if (hi - lo > 60) {
          box.add(x, y);
        }
      }
    }
    return box;
  }
  /* Runs the program on document and waits for its grid to rest in *shot; the grid's box. The
   * image editor fills the left of the window; the outliner's and timeline's coloured icons lie
   * outside that part. */
  Box open_grid(const fs::path &document, WindowShot *shot)
  {
    open(document.string());
    if (HasFatalFailure()) {
      return {};
    }
    EXPECT_TRUE(wait_for([&](const WindowShot &s) { return coloured_box(s).count > 30000; }, shot))
        << "the colour grid never showed\n" << output();
    settle(shot);
    const Box grid = coloured_box(*shot, shot->width * 7 / 10, shot->height * 85 / 100);
    if (grid.count <= 30000) {
      ADD_FAILURE() << "no grid in the image editor's part of the window";
    }
    return grid;
  }
  /* The rows where at least 10 pixels differ: a corner widget's lone pixel is no line. */
  static Box difference_box(const WindowShot &a, const WindowShot &b)
  {
    Box box;
    for (int y = 0; y < std::min(a.height, b.height); y++) {
      int differ = 0;
      for (int x = 0; x < std::min(a.width, b.width); x++) {
        const size_t i = size_t(y) * size_t(a.width) + size_t(x);
        differ += a.pixels[i] != b.pixels[i] ? 1 : 0;
      }
      if (differ >= 10) {
        box.add(0, y);
        box.count += differ - 1; /* add counted one */
      }
    }
    return box;
  }
};

/* The hidden bit of the image editor's side panel in the document; -1 without one. */
int side_panel_hidden(const fs::path &path)
{
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return -1;
  }
  int hidden = -1;
  for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
       area = area->next) {
    if (area->spacetype != SPACE_IMAGE) {
      continue;
    }
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_UI) {
        hidden = (region->flag & 0x1) ? 1 : 0;
      }
    }
  }
  QVO_free_document_data(qfd);
  return hidden;
}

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

TEST_F(ImageWindow, SampleLineShowsWhileHeldAndNShowsTheSidePanel)
{
  const fs::path document = document_with_grid("sample.quorv");
  ASSERT_FALSE(document.empty());
  ASSERT_EQ(side_panel_hidden(document), 1);
  WindowShot shot;
  const Box grid = open_grid(document, &shot);
  if (HasFailure()) {
    return;
  }
  /* A first click makes the area the active one, which redraws its borders. */
  click_at((grid.x0 + grid.x1) / 2, (grid.y0 + grid.y1) / 2, 1);
  settle(&shot);
  const WindowShot before = shot;

  /* Holding the button keeps the sampler running: its line appears in a bar at the bottom of
   * the image region, below the grid; letting go ends the tool and takes the line away. */
  button(1, true);
  WindowShot held;
  const bool changed = wait_changed(before, &held);
  EXPECT_TRUE(changed) << "no sample line\n" << output();
  if (changed) {
    settle(&held);
    const Box diff = difference_box(before, held);
    EXPECT_GT(diff.count, 50) << before.difference(held);
    EXPECT_LE(diff.y1 - diff.y0, 32) << "only the information bar changes: "
                                     << before.difference(held);
    EXPECT_GT(diff.y0, grid.y1) << "the bar lies below the image";
  }
  button(1, false);
  EXPECT_TRUE(wait_for([&](const WindowShot &s) { return difference_box(before, s).count == 0; },
                       &shot))
      << "the line stayed after the button came up: " << before.difference(shot) << output();

  press(XK_n);
  settle(&shot);
  const fs::path saved = save_copy(document, "sample_saved.quorv");
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(side_panel_hidden(saved), 0) << "N shows the side panel\n" << output();
}

TEST_F(ImageWindow, OpenAsksTheFileBrowserWhichCancelsOrOpensTheChosenFile)
{
  const fs::path document = document_with_grid("browse.quorv", "other.png");
  ASSERT_FALSE(document.empty());
  WindowShot shot;
  const Box grid = open_grid(document, &shot);
  if (HasFailure()) {
    return;
  }
  pointer_to((grid.x0 + grid.x1) / 2, (grid.y0 + grid.y1) / 2);
  QV_xtest_sync(display);
  const WindowShot before = shot;
  /* The part of the grid's box that still shows what it showed before. */
  auto grid_kept = [&](const WindowShot &s) {
    long same = 0, all = 0;
    for (int y = grid.y0; y <= grid.y1; y++) {
      for (int x = grid.x0; x <= grid.x1; x++) {
        const size_t i = size_t(y) * size_t(s.width) + size_t(x);
        same += s.pixels[i] == before.pixels[i] ? 1 : 0;
        all++;
      }
    }
    return double(same) / double(std::max(all, 1L));
  };
  /* Alt+O: the file browser takes the window. */
  press(XK_o, {XK_Alt_L});
  EXPECT_TRUE(wait_for([&](const WindowShot &s) { return grid_kept(s) < 0.5; }, &shot))
      << "no file browser came\n" << output();
  settle(&shot);
  press(XK_Escape);
  EXPECT_TRUE(wait_for([&](const WindowShot &s) { return grid_kept(s) > 0.99; }, &shot))
      << "the image editor did not come back\n" << output();

  /* Again, and confirm: the browser starts at the image's own file, so Open loads it as a new
   * image. The button sits at the right of the browser's top row, below the maximized
   * screen's top strip and the browser's header. */
  press(XK_o, {XK_Alt_L});
  ASSERT_TRUE(wait_for([&](const WindowShot &s) { return grid_kept(s) < 0.5; }, &shot))
      << output();
  settle(&shot);
  click_at(shot.width - 60, 71, 1);
  EXPECT_TRUE(wait_for([&](const WindowShot &s) { return grid_kept(s) > 0.9; }, &shot))
      << "the chosen file did not show\n" << output();
  const fs::path saved = save_copy(document, "browse_saved.quorv");
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(shown_image(saved), "other.png") << output();
  EXPECT_EQ(output().find("no file browser"), std::string::npos) << output();
}
