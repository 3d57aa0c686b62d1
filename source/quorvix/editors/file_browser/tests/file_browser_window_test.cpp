/* The file browser in the real program: Ctrl+O in the 3D view opens the browser over the whole
 * window on the document's folder; a double click on another document's tile loads it. */

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_thumbs.h"

#include "scene_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "program_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

class FileBrowserWindow : public ProgramWindow
{
protected:
  fs::path docs;
  void SetUp() override
  {
    ProgramWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    docs = folder / "docs";
    fs::create_directories(docs);
  }
  void TearDown() override
  {
    const bool made = display != nullptr;
    ProgramWindow::TearDown();
    if (made) {
      QKE_free_all();
      QKE_userdef_free();
    }
  }
  /* The start-up document with its scene at frame, written as name in docs. */
  fs::path document_at_frame(const char *name, int frame)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    qfd->curscene->r.cfra = frame;
    const fs::path path = docs / name;
    EXPECT_EQ(QVO_write_file(qfd->main, path.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return path;
  }
  static int frame_of(const fs::path &path)
  {
    QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
    if (!qfd) {
      return -1;
    }
    const int frame = qfd->curscene ? qfd->curscene->r.cfra : -1;
    QVO_free_document_data(qfd);
    return frame;
  }
  /* The bounding box of the pixels that differ between two shots. */
  static bool changed_box(const WindowShot &a, const WindowShot &b, int box[4])
  {
    box[0] = a.width, box[1] = a.height, box[2] = -1, box[3] = -1;
    for (int y = 0; y < a.height; y++) {
      for (int x = 0; x < a.width; x++) {
        const size_t i = size_t(y) * size_t(a.width) + size_t(x);
        if (a.pixels[i] != b.pixels[i]) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
      }
    }
    return box[2] >= 0;
  }
  /* Opens document, points at the middle of the window (the 3D view, the biggest area) and
   * presses Ctrl+O; the box of the area the browser took, from the pixels that changed. */
  bool open_browser(const fs::path &document, WindowShot *before, int area[4])
  {
    open(document.string());
    if (HasFatalFailure()) {
      return false;
    }
    settle(before);
    pointer_to(before->width / 2, before->height / 2);
    QV_xtest_sync(display);
    settle(before);
    key(XK_o, {XK_Control_L});
    WindowShot browser;
    EXPECT_TRUE(wait_changed(*before, &browser)) << "Ctrl+O changed nothing\n" << output();
    settle(&browser);
    if (const char *keep = std::getenv("QV_KEEP_SHOTS")) {
      browser.save(std::string(keep) + "/browser.ppm");
    }
    if (!changed_box(*before, browser, area)) {
      return false;
    }
    /* The browser takes the whole window; the maximized screen's strip along the top changed
     * too, and ends in a black line the browser's header sits below. */
    for (int y = area[1]; area[1] == 0 && y < 64; y++) {
      bool black = true;
      for (int x = area[0]; black && x <= area[2]; x++) {
        black = browser.pixels[size_t(y) * size_t(browser.width) + size_t(x)] == 0;
      }
      if (black) {
        area[1] = y + 1;
      }
    }
    return true;
  }
  void click(int x, int y, int times)
  {
    pointer_to(x, y);
    QV_xtest_sync(display);
    for (int i = 0; i < times; i++) {
      button(1, true);
      button(1, false);
    }
    QV_xtest_sync(display);
  }
};

TEST_F(FileBrowserWindow, CtrlOOpensTheBrowserAndADoubleClickLoadsTheDocument)
{
  const fs::path first = document_at_frame("first.quorv", 1);
  const fs::path other = document_at_frame("other.quorv", 42);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(other.empty());
  ASSERT_EQ(frame_of(other), 42);

  WindowShot before;
  int area[4];
  ASSERT_TRUE(open_browser(first, &before, area));

  /* Below the header and the buttons, right of the side panels: "..", first.quorv, then
   * other.quorv in the one column of the short list. */
  const int text_h = 11, step = text_h * 3 / 2 + 4;
  const int x = area[0] + 240 + 40, y = area[1] + 26 + 60 + 2 + 2 * step + step / 2;
  click(x, y, 2);

  /* The loaded document is the one Ctrl+S writes. */
  const fs::path saved = QV_xtest_save_copy(display, other.string(), (folder / "saved.quorv").string());
  close_window();
  expect_clean_end(wait_exit());
  ASSERT_FALSE(saved.empty()) << "other.quorv was not loaded and saved\n" << output();
  EXPECT_EQ(frame_of(saved), 42);
}

TEST_F(FileBrowserWindow, OpeningAgainAfterLeavingOverTheFileFieldIsClean)
{
  const fs::path first = document_at_frame("first.quorv", 3);
  WindowShot before;
  int area[4];
  ASSERT_TRUE(open_browser(first, &before, area));
  /* The file-name field, left of Cancel on the lower row of buttons, under the pointer when
   * Escape leaves: its button stays active in the browser's stored regions. */
  pointer_to(area[0] + 300, area[1] + 26 + 60 - 6 - 10);
  QV_xtest_sync(display);
  key(XK_Escape);
  QV_xtest_sync(display);
  pointer_to(before.width / 2, before.height / 2);
  QV_xtest_sync(display);
  WindowShot view;
  settle(&view);
  /* The browser comes back with new parameters; the old buttons must not read the old ones. */
  key(XK_o, {XK_Control_L});
  WindowShot again;
  EXPECT_TRUE(wait_changed(view, &again)) << "Ctrl+O changed nothing\n" << output();
  settle(&again);
  close_window();
  expect_clean_end(wait_exit());
}

TEST_F(FileBrowserWindow, CancelPutsTheAreaBackAndLoadsNothing)
{
  const fs::path first = document_at_frame("first.quorv", 7);
  document_at_frame("other.quorv", 42);
  WindowShot before;
  int area[4];
  ASSERT_TRUE(open_browser(first, &before, area));
  /* Cancel sits under the execute button at the right end of the buttons region. */
  click(area[2] - 30, area[1] + 26 + 60 - 6 - 10, 1);
  pointer_to(before.width / 2, before.height / 2);
  QV_xtest_sync(display);
  WindowShot after;
  settle(&after);
  /* The 3D view is back; an area edge under the pointer may light up. The info header along
   * the top, redrawn after the whole-window browser, shows the memory in use, which moved: the
   * rows down to its bottom line are left out. */
  int top = 0;
  while (top < 64 && before.pixels[size_t(top) * size_t(before.width) + 4] != 0) {
    top++;
  }
  for (int y = 0; y <= top; y++) {
    std::copy_n(before.pixels.begin() + long(y) * before.width, before.width,
                after.pixels.begin() + long(y) * after.width);
  }
  int box[4];
  if (changed_box(before, after, box)) {
    EXPECT_LE((box[2] - box[0] + 1) * (box[3] - box[1] + 1), 64) << before.difference(after);
  }
  const fs::path saved =
      QV_xtest_save_copy(display, first.string(), (folder / "saved.quorv").string());
  close_window();
  expect_clean_end(wait_exit());
  ASSERT_FALSE(saved.empty()) << "first.quorv stays the document\n" << output();
  EXPECT_EQ(frame_of(saved), 7);
}

TEST_F(FileBrowserWindow, CtrlClickRenamesTheFileInPlace)
{
  const fs::path first = document_at_frame("first.quorv", 1);
  const fs::path other = document_at_frame("other.quorv", 42);
  WindowShot before;
  int area[4];
  ASSERT_TRUE(open_browser(first, &before, area));
  const int text_h = 11, step = text_h * 3 / 2 + 4;
  const int x = area[0] + 240 + 40, y = area[1] + 26 + 60 + 2 + 2 * step + step / 2;
  /* Moving over the tile makes it the active one, which the rename works on. */
  pointer_to(x - 5, y);
  pointer_to(x, y);
  QV_xtest_sync(display);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), True, 0);
  button(1, true);
  button(1, false);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), False, 0);
  QV_xtest_sync(display);
  WindowShot field;
  EXPECT_TRUE(wait_changed(before, &field));
  settle(&field);
  if (const char *keep = std::getenv("QV_KEEP_SHOTS")) {
    field.save(std::string(keep) + "/rename.ppm");
  }
  for (int i = 0; i < 20; i++) {
    key(XK_BackSpace);
  }
  type("renamed.quorv");
  key(XK_Return);
  QV_xtest_sync(display);
  const fs::path renamed = docs / "renamed.quorv";
  for (int i = 0; i < 200 && !fs::exists(renamed); i++) {
    QV_xtest_sync(display);
  }
  close_window();
  expect_clean_end(wait_exit());
  ASSERT_TRUE(fs::exists(renamed)) << output();
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(frame_of(renamed), 42);
  EXPECT_TRUE(fs::exists(first));
}

TEST_F(FileBrowserWindow, PicturesShowAsThumbnailsWhenTheyAreMade)
{
  const fs::path first = document_at_frame("first.quorv", 1);
  std::vector<std::string> pictures;
  for (const char *name : {"red1.png", "red2.png"}) {
    ImBuf *ibuf = IMB_imbuf_create(200, 100, 32, IMBUF_BYTE_PIXELS);
    auto *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    for (int i = 0; i < 200 * 100; i++) {
      px[4 * i] = 230, px[4 * i + 1] = 30, px[4 * i + 2] = 40, px[4 * i + 3] = 255;
    }
    ibuf->file_type = IMBUF_FTYPE_PNG;
    pictures.push_back((docs / name).string());
    ASSERT_EQ(IMB_imbuf_save_file(ibuf, pictures.back().c_str(), 0), 1);
    IMB_imbuf_release(ibuf);
  }
  open(first.string());
  ASSERT_FALSE(HasFatalFailure());
  WindowShot before;
  settle(&before);
  pointer_to(before.width / 2, before.height / 2);
  QV_xtest_sync(display);
  /* Saving a screenshot asks for an image file: the browser opens in thumbnail display. */
  key(XK_F3, {XK_Control_L});
  auto red = [](const WindowShot &shot) {
    long n = 0;
    for (uint32_t p : shot.pixels) {
      const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      n += r > 200 && g < 70 && b < 80;
    }
    return n;
  };
  WindowShot shown;
  /* Two 96 x 48 pictures, drawn once the job has made them and the timer handed them over. */
  const bool made = wait_for([&](const WindowShot &shot) { return red(shot) > 2 * 90 * 40; },
                             &shown);
  if (const char *keep = std::getenv("QV_KEEP_SHOTS")) {
    shown.save(std::string(keep) + "/thumbnails.ppm");
  }
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_TRUE(made) << red(shown) << " picture pixels\n" << output();
  /* The program's home is the test's folder: the thumbnails are kept there, not in the home of
   * the user running the tests. */
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", folder.c_str(), 1);
  for (const std::string &path : pictures) {
    char uri[IMB_THUMB_URI_LEN], thumb[IMB_THUMB_PATH_LEN];
    ASSERT_TRUE(IMB_thumb_uri_from_path(path.c_str(), uri) &&
                IMB_thumb_path(uri, thumb, THB_NORMAL));
    EXPECT_TRUE(fs::exists(thumb)) << thumb;
  }
  setenv("HOME", saved_home.c_str(), 1);
}

} // namespace
