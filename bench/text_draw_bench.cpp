/* Drawing the text editor's main region (800 x 600) over a text of one line of a million
 * characters, as every keystroke and scroll redraws it: plain and word-wrapped. */
#include "bench_glx_window.h"

#include "ED_text.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_text.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "UI_resources.h"
#include "text_draw.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Window, region, viewport and projection all use this size, so they cover the same pixels.
constexpr int kWidth = 800, kHeight = 600;

// Sets everything up and tears it down on each call, since the library calls it anew for each wrap
// setting.
void BM_TextDrawLongLine(benchmark::State &state)
{
  BenchGLXWindow window;
  std::string reason;
  if (!bench_glx_window_open(&window, kWidth, kHeight, &reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  QKE_globals_init();
  QKE_kernel_init();
  QKE_text_idtype_init();
  UI_theme_default_init();
  UI_theme_set(SPACE_TEXT, 0);
  QVF_library_init(11, 72);
  Text *text = QKE_text_add_empty("Text");
  // One line without a break, so the drawing has no line ends to work with.
  QKE_text_write(text, std::string(1000000, 'w').c_str());
  QKE_text_move_text_start(text, 0);
  auto *st = reinterpret_cast<SpaceText *>(text_space_new(nullptr));
  st->text = text;
  // The benchmark argument: 0 draws plain, 1 word-wrapped.
  st->wordwrap = short(state.range(0));
  st->showlinenrs = 1;
  st->lheight = 12;
  ARegion region{};
  region.regiontype = RGN_TYPE_WINDOW;
  region.winx = kWidth;
  region.winy = kHeight;
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit per pixel, with the origin at the bottom left.
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  for (auto _ : state) {
    // Resets the matrix for each frame, so no transform carries over from the draw before.
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    text_draw_main(st, &region);
    // Waits until the drawing is complete, so the time covers the rendering and not just the
    // queued commands.
    glFinish();
  }
  QVF_library_exit();
  QVI_list_free_links(&QKE_userdef.themes);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
}
BENCHMARK(BM_TextDrawLongLine)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
