/* Measuring and inspecting the running program: the redraw timer repeats a drawing, animation
 * or undo step and reports the time taken; the memory statistics print the allocator's. */

#include "WM_api.h"
#include "WM_builtin_operators.h"
#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_file_commands_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_screen.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "wm_intern.h"

#include <climits>

namespace
{

// Stored as the "type" property and used to choose the step to run, so the values, the item table
// and the report names have to stay in line.
enum {
  REDRAW_DRAW = 0,
  REDRAW_DRAW_SWAP = 1,
  REDRAW_DRAW_WIN = 2,
  REDRAW_DRAW_WIN_SWAP = 3,
  REDRAW_ANIM_STEP = 4,
  REDRAW_UNDO = 5,
};

const EnumPropertyItem redraw_timer_types[] = {
    {REDRAW_DRAW, "DRAW", 0, "Draw Region", ""},
    {REDRAW_DRAW_SWAP, "DRAW_SWAP", 0, "Draw Region + Swap", ""},
    {REDRAW_DRAW_WIN, "DRAW_WIN", 0, "Draw Window", ""},
    {REDRAW_DRAW_WIN_SWAP, "DRAW_WIN_SWAP", 0, "Draw Window + Swap", ""},
    {REDRAW_ANIM_STEP, "ANIM_STEP", 0, "Anim Step", ""},
    {REDRAW_UNDO, "UNDO", 0, "Undo/Redo", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const char *step_name(int type)
{
  switch (type) {
    case REDRAW_DRAW:
      return "Draw Region";
    case REDRAW_DRAW_SWAP:
      return "Draw Region and Swap";
    case REDRAW_DRAW_WIN:
      return "Draw Window";
    case REDRAW_DRAW_WIN_SWAP:
      return "Draw Window and Swap";
    case REDRAW_ANIM_STEP:
      return "Animation Steps";
    case REDRAW_UNDO:
      return "Undo/Redo";
    default:
      return "";
  }
}

// Draws every region that has a subwindow directly, without going through WM_windows_draw. The
// region hook takes its area and region from the context, so both are set for each call and put
// back at the end.
void window_regions_draw(bContext *C, wmWindow *win)
{
  ScrArea *saved_area = CTX_get_area(C);
  ARegion *saved_region = CTX_get_region(C);
  if (win && win->screen) {
    for (auto *area = static_cast<ScrArea *>(win->screen->areabase.first); area;
         area = area->next) {
      CTX_set_area(C, area);
      for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
           region = region->next) {
        if (region->swinid) {
          CTX_set_region(C, region);
          wm_call(WM_draw_hooks.region_draw, C, region);
        }
      }
    }
  }
  // Window first, then the saved area and region, so that the next repetition starts from the same
  // context.
  CTX_set_window(C, win);
  CTX_set_area(C, saved_area);
  CTX_set_region(C, saved_region);
}

void anim_step(bContext *C, int iteration)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  // Even iterations step one frame forward and odd ones step back. From frame 10 the sequence is
  // 11, 10, 11, and so on, so an even count ends on the starting frame and an odd count ends one
  // frame later.
  scene->r.cfra += (iteration & 1) ? -1 : 1;
  QKE_scene_evaluate_frame(scene, QKE_screen_visible_layers(CTX_get_screen(C), scene));
}

// Runs one repetition of the chosen step. The plain draw types call the region hook straight away;
// the swap types tag regions and leave the work to WM_windows_draw.
void redraw_step(bContext *C, wmWindow *win, int type, int iteration)
{
  switch (type) {
    case REDRAW_DRAW:
      if (ARegion *region = CTX_get_region(C)) {
        wm_call(WM_draw_hooks.region_draw, C, region);
      }
      break;
    case REDRAW_DRAW_SWAP:
      if (ARegion *region = CTX_get_region(C)) {
        wm_call(WM_draw_hooks.region_tag_redraw, region);
      }
      WM_windows_draw(C);
      // Drawing goes through the windows and may leave another one current, so the timed window is
      // made current again for the next repetition.
      CTX_set_window(C, win);
      break;
    case REDRAW_DRAW_WIN:
      window_regions_draw(C, win);
      break;
    case REDRAW_ANIM_STEP:
      anim_step(C, iteration);
      break;
    case REDRAW_DRAW_WIN_SWAP:
      // Every region of the screen is tagged, so the redraw covers the full window and not just
      // the parts that had changed.
      if (win && win->screen) {
        for (auto *area = static_cast<ScrArea *>(win->screen->areabase.first); area;
             area = area->next) {
          for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
               region = region->next) {
            wm_call(WM_draw_hooks.region_tag_redraw, region);
          }
        }
      }
      WM_windows_draw(C);
      CTX_set_window(C, win);
      break;
    default:
      // The two calls move in opposite directions through the undo steps, so that one repetition
      // measures a pair and ends where it began.
      ed_undo_step_run(C, 1, nullptr);
      ed_undo_step_run(C, -1, nullptr);
      break;
  }
}

// Times all repetitions as one block and reports the total and the average in milliseconds. Ten
// repetitions taking 250 ms in total are reported with an average of 25.0000.
int redraw_timer_exec(bContext *C, wmOperator *op)
{
  wmWindow *win = CTX_get_window(C);
  // The clock starts before the properties are read and the busy cursor is set, so that small cost
  // is part of the total. The window is fetched once and reused for every repetition.
  const double start = QVI_time_now_seconds();
  const int type = RNA_enum_get(op->ptr, "type");
  const int iterations = RNA_int_get(op->ptr, "iterations");
  WM_windows_busy_cursor(C, true);
  for (int i = 0; i < iterations; i++) {
    redraw_step(C, win, type, i);
  }
  const double total_ms = (QVI_time_now_seconds() - start) * 1000.0;
  WM_windows_busy_cursor(C, false);
  // The "iterations" property is defined with a minimum of 1, which keeps the division away from
  // zero.
  QKE_report_list_add_formatted(op->reports, RPT_WARNING, "%d x %s: %.2f ms,  average: %.4f",
                                iterations, step_name(type), total_ms,
                                total_ms / double(iterations));
  return OPERATOR_FINISHED;
}

// The figures come from the allocator's own print function, so nothing is added to the operator's
// reports.
int memory_statistics_exec(bContext *, wmOperator *)
{
  MEM_print_block_statistics();
  return OPERATOR_FINISHED;
}

} // namespace

void WM_OT_redraw_timer(wmOperatorType *ot)
{
  ot->ui_name = "Redraw Timer";
  ot->idname = "WM_OT_redraw_timer";
  ot->tip = "Simple redraw timer to test the speed of updating the interface";
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = redraw_timer_exec;
  ot->on_poll = WM_poll_window_active;
  // Keeping the enum in menu_prop ties it to the menu invoke set above, so the kind of step is
  // picked before on_exec runs.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", redraw_timer_types, REDRAW_DRAW, "Type",
                               "");
  // The default is 10 repetitions. The hard range reaches INT_MAX, while the last two numbers give
  // the narrower range of 1 to 1000 for the interface.
  RNA_def_int_prop(ot->props_struct, "iterations", 10, 1, INT_MAX, "Iterations",
                   "Number of times to redraw", 1, 1000);
}

// Sets neither a poll nor an invoke callback, so the operator asks for no active window and no
// choice before it prints.
void WM_OT_memory_statistics(wmOperatorType *ot)
{
  ot->ui_name = "Memory Statistics";
  ot->idname = "WM_OT_memory_statistics";
  ot->tip = "Print memory statistics to the console";
  ot->on_exec = memory_statistics_exec;
}

// Registers the window manager's operators. Each WM_OT_ function is handed over as a callback that
// fills in the type it receives, so a new operator needs a line here as well as its definition.
void wm_operatortypes_register(void)
{
  WM_operatortype_register(WM_OT_window_duplicate);
  WM_operatortype_register(WM_OT_read_homefile);
  WM_operatortype_register(WM_OT_save_homefile);
  WM_operatortype_register(WM_OT_window_fullscreen_toggle);
  WM_operatortype_register(WM_OT_exit_quorvix);
  WM_operatortype_register(WM_OT_open_mainfile);
  WM_operatortype_register(WM_OT_link_append);
  WM_operatortype_register(WM_OT_recover_last_session);
  WM_operatortype_register(WM_OT_recover_auto_save);
  WM_operatortype_register(WM_OT_save_as_mainfile);
  WM_operatortype_register(WM_OT_save_mainfile);
  WM_operatortype_register(WM_OT_redraw_timer);
  WM_operatortype_register(WM_OT_memory_statistics);
  WM_operatortype_register(WM_OT_debug_menu);
  WM_operatortype_register(WM_OT_splash);
  WM_operatortype_register(WM_OT_search_menu);
  WM_operatortype_register(WM_OT_call_menu);
  WM_operatortype_register(WM_OT_collada_export);
  WM_operatortype_register(WM_OT_collada_import);
  WM_operatortype_register(WM_OT_context_set_int);
  WM_operatortype_register(WM_OT_context_scale_int);
  WM_operatortype_register(WM_OT_context_toggle);
  WM_operatortype_register(WM_OT_context_set_enum);
}
