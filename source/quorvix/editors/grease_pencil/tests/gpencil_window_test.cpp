/* Grease pencil in the real program: holding D and dragging with the left button over the start-up
 * document's 3D view must paint a stroke, drawn in the window, that the document saved with Ctrl+S
 * keeps: on the 3D cursor's plane for new data, on the cube's surface when the data sticks strokes
 * to surfaces. The program must end clean. */

#include "MEM_guardedalloc.h"
#include "QKE_document.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "gpencil_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* Fractions of the window, origin lower left. */
struct ViewRect {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

/* The start-up document, where its 3D view's area lies; with draw_mode (not -1) the scene's
 * active object gets grease-pencil data of that draw mode. */
fs::path startup_document(const fs::path &folder, ViewRect *r_view, int draw_mode)
{
  QuorvFileData *qfd =
      QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
  if (!qfd) {
    return {};
  }
  fs::path document;
  /* The areas' corners are in the stored window's pixels; the window may open at another size. */
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (auto *v = static_cast<ScrVert *>(qfd->curscreen->vertbase.first); v; v = v->next) {
    for (int k = 0; k < 2; k++) {
      lo[k] = std::min(lo[k], float(v->vec[k]));
      hi[k] = std::max(hi[k], float(v->vec[k]));
    }
  }
  for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
       area = area->next) {
    if (area->spacetype == SPACE_VIEW3D && hi[0] > lo[0] && hi[1] > lo[1]) {
      float amin[2] = {1e9f, 1e9f}, amax[2] = {-1e9f, -1e9f};
      for (ScrVert *v : {area->v1, area->v2, area->v3, area->v4}) {
        for (int k = 0; k < 2; k++) {
          amin[k] = std::min(amin[k], float(v->vec[k]));
          amax[k] = std::max(amax[k], float(v->vec[k]));
        }
      }
      *r_view = {(amin[0] - lo[0]) / (hi[0] - lo[0]), (amax[0] - lo[0]) / (hi[0] - lo[0]),
                 (amin[1] - lo[1]) / (hi[1] - lo[1]), (amax[1] - lo[1]) / (hi[1] - lo[1])};
    }
  }
  Main *saved_main = QKE_globals.main;
  QKE_globals.main = qfd->main;
  Scene *scene = qfd->curscene;
  if (draw_mode >= 0 && scene && scene->basact && scene->basact->object) {
    bGPdata *gpd = QKE_gpencil_data_create("GPencil");
    gpd->flag = (gpd->flag & ~0x70) | draw_mode;
    scene->basact->object->gpd = gpd;
  }
  document = folder / "paint.quorv";
  if (QVO_write_file(qfd->main, document.c_str(), 0, nullptr) != 1) {
    document.clear();
  }
  QKE_globals.main = saved_main;
  QVO_free_document_data(qfd);
  return document;
}

/* Strokes and their point counts in the document's grease pencil (the active object's, else the
 * scene's), with the flags of the first. */
struct Painted {
  int strokes = 0, points = 0, first_flag = -1;
  float middle_extent = -1; /* the largest coordinate (absolute) of the first stroke's middle */
};
Painted painted(const fs::path &path)
{
  Painted out;
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return out;
  }
  Scene *scene = qfd->curscene;
  bGPdata *gpd = nullptr;
  if (scene && scene->basact && scene->basact->object && scene->basact->object->gpd) {
    gpd = scene->basact->object->gpd;
  }
  else if (scene) {
    gpd = scene->gpd;
  }
  for (auto *gpl = gpd ? static_cast<bGPDlayer *>(gpd->layers.first) : nullptr; gpl;
       gpl = gpl->next) {
    for (auto *gpf = static_cast<bGPDframe *>(gpl->frames.first); gpf; gpf = gpf->next) {
      for (auto *gps = static_cast<bGPDstroke *>(gpf->strokes.first); gps; gps = gps->next) {
        if (out.strokes++ == 0) {
          out.first_flag = gps->flag;
          const bGPDspoint &mid = gps->points[gps->totpoints / 2];
          out.middle_extent = std::max({std::fabs(mid.x), std::fabs(mid.y), std::fabs(mid.z)});
        }
        out.points += gps->totpoints;
      }
    }
  }
  QVO_free_document_data(qfd);
  return out;
}

class GpencilWindow : public KernelProgramWindow
{
protected:
  WindowShot shot;
  ViewRect view;

  /* Runs the program on document, with the script when one is given, and waits until its
   * picture rests. */
  void start_on(const fs::path &document, const std::string &script = "")
  {
    if (script.empty()) {
      open(document.string());
    }
    else {
      const fs::path path = folder / "setup.py";
      std::ofstream(path) << script;
      pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(),
                                  std::vector<std::string>{document.string(), "-P", path.string()});
      ASSERT_GE(pid, 0);
      window = QV_xvfb_top_window(display, 100, 30000);
      ASSERT_NE(window, 0u) << "no window opened\n" << output();
      Window child;
      ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0,
                                        &origin_x, &origin_y, &child));
    }
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(wait_for([](const WindowShot &s) { return s.width > 0; }, &shot));
    settle(&shot);
  }
  /* Window pixels (from the top left) of a place in the 3D view given as fractions of it. */
  int view_x(float f) const
  {
    return int(float(shot.width) * (view.xmin + f * (view.xmax - view.xmin)));
  }
  int view_y(float f) const
  {
    return int(float(shot.height) * (1.0f - (view.ymin + f * (view.ymax - view.ymin))));
  }
  /* Holds D and drags with the mouse button in steps of 8 pixels; the picture must change. */
  void drag(unsigned int which, int x0, int y0, int x1, int y1)
  {
    pointer_to(x0, y0);
    QV_xtest_sync(display);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_d), True, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    button(which, true);
    QV_xtest_sync(display);
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 8;
    for (int k = 1; k <= steps; k++) {
      pointer_to(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps);
      QV_xtest_sync(display);
    }
    button(which, false);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_d), False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    WindowShot after;
    EXPECT_TRUE(wait_changed(shot, &after)) << "nothing changed on screen\n" << output();
    settle(&after);
    shot = std::move(after);
  }
  /* The left-button drag from a quarter to three quarters of the view's width through its
   * middle, slightly rising. */
  void paint_across()
  {
    drag(1, view_x(0.25f), view_y(0.5f), view_x(0.75f), view_y(0.5f) + 16);
  }
  /* Saves, quits and answers the saved copy. */
  fs::path save_and_quit(const fs::path &document)
  {
    const fs::path saved = save_copy(document, "saved.quorv");
    close_window();
    expect_clean_end(wait_exit());
    return saved;
  }
};

} // namespace

TEST_F(GpencilWindow, DragWithDPaintsAStrokeThatIsSaved)
{
  const fs::path document = startup_document(folder, &view, -1);
  ASSERT_FALSE(document.empty());
  ASSERT_GT(view.xmax - view.xmin, 0.2f) << "the start-up document has no 3D view";
  ASSERT_EQ(painted(document).strokes, 0);
  start_on(document);
  if (HasFatalFailure()) {
    return;
  }
  paint_across();
  const Painted got = painted(save_and_quit(document));
  EXPECT_EQ(got.strokes, 1) << output();
  EXPECT_GE(got.points, 10);
  /* New data puts strokes on the plane through the 3D cursor (at the cube's centre), in 3D. */
  EXPECT_EQ(got.first_flag, GP_STROKE_3DSPACE);
  EXPECT_LT(got.middle_extent, 0.9f);
}

TEST_F(GpencilWindow, StrokesStuckToSurfacesLieOnTheCube)
{
  const fs::path document = startup_document(folder, &view, GP_DATA_VIEWALIGN | GP_DATA_DEPTH_VIEW);
  ASSERT_FALSE(document.empty());
  start_on(document);
  if (HasFatalFailure()) {
    return;
  }
  paint_across();
  const Painted got = painted(save_and_quit(document));
  ASSERT_EQ(got.strokes, 1) << output();
  EXPECT_EQ(got.first_flag, GP_STROKE_3DSPACE);
  /* The middle of the drag is over the cube, whose faces lie at 1 from its centre. */
  EXPECT_NEAR(got.middle_extent, 1.0f, 0.05f) << output();
}

TEST_F(GpencilWindow, ErasingAcrossAStrokeCutsIt)
{
  const fs::path document = startup_document(folder, &view, -1);
  ASSERT_FALSE(document.empty());
  /* The start-up preferences leave the eraser's radius at 0, which erases nothing. */
  start_on(document, "import qpy\nqpy.context.user_preferences.edit.grease_pencil_eraser_radius = 10\n");
  if (HasFatalFailure()) {
    return;
  }
  paint_across();
  /* D with the right button, down through the stroke's middle. */
  drag(3, view_x(0.5f), view_y(0.5f) - 40, view_x(0.5f) + 4, view_y(0.5f) + 48);
  const Painted got = painted(save_and_quit(document));
  EXPECT_EQ(got.strokes, 2) << output();
}
