/* One redraw of 1,000 buttons: our toolkit makes the region's block again (matched by name
 * with the previous one), defines 250 aligned rows of a float field, a toggle, a push button
 * and an integer field, finishes it and frees the replaced block. Dear ImGui builds the same
 * widgets into its draw lists (DejaVu Sans in its font atlas, no renderer backend). The first
 * redraw leaves drawing out; the second also draws every button through the widget layer into
 * a 2048 x 2048 off-screen buffer (Mesa llvmpipe on a private Xvfb) and waits for GL to finish,
 * with all 1,000 buttons on screen in four columns of rows. */

#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "interface_draw.h"
#include "interface_widgets.h"

#include "MEM_guardedalloc.h"
#include "GPU_extensions.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"

#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#ifdef QV_BENCH_GL
#  include "gpu_test_context.h"
#  include <GL/glew.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int kRows = 250;
constexpr const char *kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Values {
  std::vector<float> floats = std::vector<float>(kRows, 0.5f);
  std::vector<int> ints = std::vector<int>(kRows, 3);
  std::vector<int> flags = std::vector<int>(kRows, 0);
  std::vector<bool> checks = std::vector<bool>(kRows, false);
};

void BM_ToolkitRedraw1000Buttons(benchmark::State &state)
{
  wmWindow win = {};
  bScreen screen = {};
  ARegion region = {};
  auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
  swin->sub_id = 1;
  swin->win_rect = {0, 1999, 0, 5999};
  QVI_list_push_back(&win.subwindows, swin);
  screen.mainwin = 1;
  win.screen = &screen;
  region.swinid = 1;
  region.winrct = swin->win_rect;
  region.winx = 2000;
  region.winy = 6000;
  bContext *C = CTX_create();
  CTX_set_window(C, &win);
  CTX_set_region(C, &region);
  Values values;

  for (auto _ : state) {
    uiBlock *block = uiBlockCreate(C, &region, "buttons", EMBOSS_NORMAL);
    for (int row = 0; row < kRows; row++) {
      const int y = 6000 - 20 * (row + 1);
      uiBlockAlignStart(block);
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Float", 0, y, 150, 19, &values.floats[row], 0,
                       1, 10, 3, "");
      uiButDefineBitInt(block, BTYPE_TOGGLE, 0x1, 2, "Toggle", 150, y, 100, 19,
                        &values.flags[row], 0, 0, 0, 0, "");
      uiButDefine(block, BTYPE_PUSH, 3, "Button", 250, y, 100, 19, nullptr, 0, 0, 0, 0, "");
      uiButDefineInt(block, BTYPE_NUMBER, 4, "Int", 350, y, 150, 19, &values.ints[row], 0, 100,
                     1, 0, "");
      uiBlockAlignStop(block);
    }
    uiBlockBoundsSet(block, 0);
    uiBlockFinish(C, block);
    uiBlocksFreeInactive(C, &region.uiblocks);
    benchmark::DoNotOptimize(block->maxx);
  }
  uiBlocksFree(C, &region.uiblocks);
  CTX_free(C);
  QVI_list_free_links(&win.subwindows);
  state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_ToolkitRedraw1000Buttons);

#ifdef QV_BENCH_GL
/* Builds and draws the 1,000 buttons of the off-screen layout each iteration; with argument 1
 * a one-pixel scissor leaves out most of the rasterising, which shows what the widget layer's
 * own work and the GL calls cost. */
void BM_ToolkitRedrawAndDraw1000Buttons(benchmark::State &state)
{
  constexpr int kSize = 2048;
  std::string reason;
  if (!gpu_test_context_require(&reason)) {
    state.SkipWithError(("no GL context: " + reason).c_str());
    return;
  }
  GPUOffScreen *ofs = gpu_test_offscreen_begin(kSize);
  if (!ofs) {
    state.SkipWithError("no off-screen buffer");
    return;
  }
  UI_theme_default_init();
  UI_theme_set(SPACE_BUTS, UI_THEME_REGION_MAIN);
  QVF_library_init(11, 72);
  QKE_userdef.dpi = 72;
  uiStyleInit();
  UI_draw_hooks_install();

  wmWindow win = {};
  bScreen screen = {};
  ARegion region = {};
  auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
  swin->sub_id = 1;
  swin->win_rect = {0, kSize - 1, 0, kSize - 1};
  QVI_list_push_back(&win.subwindows, swin);
  screen.mainwin = 1;
  win.screen = &screen;
  region.swinid = 1;
  region.winrct = swin->win_rect;
  region.winx = kSize;
  region.winy = kSize;
  bContext *C = CTX_create();
  CTX_set_window(C, &win);
  CTX_set_region(C, &region);
  glViewport(0, 0, kSize, kSize);
  if (state.range(0) == 1) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
  }
  Values values;

  for (auto _ : state) {
    uiBlock *block = uiBlockCreate(C, &region, "buttons", EMBOSS_NORMAL);
    for (int row = 0; row < kRows; row++) {
      const int x = 500 * (row % 4), y = kSize - 20 * (row / 4 + 1);
      uiBlockAlignStart(block);
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Float", x, y, 150, 19, &values.floats[row], 0,
                       1, 10, 3, "");
      uiButDefineBitInt(block, BTYPE_TOGGLE, 0x1, 2, "Toggle", x + 150, y, 100, 19,
                        &values.flags[row], 0, 0, 0, 0, "");
      uiButDefine(block, BTYPE_PUSH, 3, "Button", x + 250, y, 100, 19, nullptr, 0, 0, 0, 0, "");
      uiButDefineInt(block, BTYPE_NUMBER, 4, "Int", x + 350, y, 150, 19, &values.ints[row], 0,
                     100, 1, 0, "");
      uiBlockAlignStop(block);
    }
    uiBlockFinish(C, block);
    uiBlocksFreeInactive(C, &region.uiblocks);
    glClear(GL_COLOR_BUFFER_BIT);
    uiBlockDrawButtons(C, block);
    glFinish();
  }
  uiBlocksFree(C, &region.uiblocks);
  CTX_free(C);
  QVI_list_free_links(&win.subwindows);
  QVF_library_exit();
  QVI_list_free_links(&QKE_userdef.uifonts);
  QVI_list_free_links(&QKE_userdef.uistyles);
  QVI_list_free_links(&QKE_userdef.themes);
  glDisable(GL_SCISSOR_TEST);
  GPU_offscreen_unbind(ofs);
  GPU_offscreen_free(ofs);
  state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_ToolkitRedrawAndDraw1000Buttons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

void BM_ImGuiDrawLists1000Buttons(benchmark::State &state)
{
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  if (!io.Fonts->AddFontFromFileTTF(kFont, 13.0f)) {
    state.SkipWithError("DejaVu Sans could not be loaded");
    ImGui::DestroyContext();
    return;
  }
  unsigned char *pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  /* Every widget lies inside the display, so none is skipped as clipped. */
  io.DisplaySize = ImVec2(2000.0f, 6000.0f);
  io.DeltaTime = 1.0f / 60.0f;
  Values values;

  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoDecoration);
    for (int row = 0; row < kRows; row++) {
      ImGui::PushID(row);
      ImGui::SetNextItemWidth(150);
      ImGui::DragFloat("Float", &values.floats[row], 0.1f, 0.0f, 1.0f, "%.3f");
      ImGui::SameLine();
      bool check = values.checks[row];
      ImGui::Checkbox("Toggle", &check);
      ImGui::SameLine();
      ImGui::Button("Button", ImVec2(100, 19));
      ImGui::SameLine();
      ImGui::SetNextItemWidth(150);
      ImGui::DragInt("Int", &values.ints[row], 1.0f, 0, 100);
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  ImGui::DestroyContext();
  state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_ImGuiDrawLists1000Buttons);

} // namespace

BENCHMARK_MAIN();
