/* The REPORT console's operators: picking, (de)selecting, deleting, copying and replaying the
 * reports the filter shows. */
#include "console_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "screen_types.h"
#include "space_editors_types.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>

namespace
{

// Selection bit in Report::flag. It is set, cleared and flipped with masks, so other bits in flag
// survive.
constexpr short REPORT_SELECTED = 1;

// Tests from itself first, then follows next or prev until the filter accepts a report. A null
// from, as with an empty list, gives nullptr.
Report *first_shown(const SpaceConsole *sc, Report *from, bool newer)
{
  for (Report *r = from; r; r = newer ? r->next : r->prev) {
    if (console_report_shown(sc, r)) {
      return r;
    }
  }
  return nullptr;
}

} // namespace

// Flips one report's selection. index counts every report in the list, hidden ones included, so
// the filter plays no part here. A negative index, or one that finds no report, returns false and
// changes nothing.
bool console_report_select_index(ReportList *reports, int index)
{
  auto *report = static_cast<Report *>(index >= 0 ? QVI_list_link_at(&reports->list, index)
                                                  : nullptr);
  if (!report) {
    return false;
  }
  report->flag ^= REPORT_SELECTED;
  return true;
}

// Needs two passes, because one selected report decides the direction for all of them. With three
// shown and one selected, the first call deselects all; the next finds none selected and selects
// all three. Hidden reports keep their flags.
void console_report_select_all_toggle(const SpaceConsole *sc, ReportList *reports)
{
  bool any = false;
  for (auto *r = static_cast<Report *>(reports->list.first); r; r = r->next) {
    // A selected but hidden report must not count, or the toggle would deselect when nothing on
    // screen looks selected.
    any |= console_report_shown(sc, r) && (r->flag & REPORT_SELECTED);
  }
  for (auto *r = static_cast<Report *>(reports->list.first); r; r = r->next) {
    if (console_report_shown(sc, r)) {
      r->flag = any ? short(r->flag & ~REPORT_SELECTED) : short(r->flag | REPORT_SELECTED);
    }
  }
}

// Sets or clears the selection from top to bottom, both included. A null end is replaced by the
// outermost shown report on that side. top must not come after bottom in the list: the walk only
// goes forward, so it would miss bottom and run to the end. Returns false when the filter shows
// nothing.
bool console_report_select_range(const SpaceConsole *sc, ReportList *reports, Report *top,
                                 Report *bottom, bool select)
{
  if (!top) {
    top = first_shown(sc, static_cast<Report *>(reports->list.first), true);
  }
  if (!bottom) {
    bottom = first_shown(sc, static_cast<Report *>(reports->list.last), false);
  }
  if (!top || !bottom) {
    return false;
  }
  /* The list runs oldest first and the oldest is drawn at the top. */
  for (Report *r = top; r; r = r->next) {
    if (console_report_shown(sc, r)) {
      r->flag = select ? short(r->flag | REPORT_SELECTED) : short(r->flag & ~REPORT_SELECTED);
    }
    // Tested after the flag is written, so bottom itself is included and a range with top equal to
    // bottom still changes one report.
    if (r == bottom) {
      break;
    }
  }
  return true;
}

// Removes reports that are both selected and shown. A selected report that the filter hides stays
// in the list, still selected.
void console_report_delete_selected(const SpaceConsole *sc, ReportList *reports)
{
  for (auto *r = static_cast<Report *>(reports->list.first); r;) {
    // Read before r may be freed, since r->next is gone afterwards.
    auto *next = r->next;
    if (console_report_shown(sc, r) && (r->flag & REPORT_SELECTED)) {
      QVI_list_unlink(&reports->list, r);
      // The message is a block of its own, reachable only through r, so it has to be freed before
      // the report.
      MEM_free_block(r->message);
      MEM_free_block(r);
    }
    r = next;
  }
}

// Joins the messages oldest first, each followed by a newline: "a" and "b" give "a", newline, "b",
// newline. The caller owns the result and releases it with MEM_free_block, as copy_exec does.
char *console_report_selected_text(const SpaceConsole *sc, ReportList *reports)
{
  std::string out;
  for (auto *r = static_cast<Report *>(reports->list.first); r; r = r->next) {
    if (console_report_shown(sc, r) && (r->flag & REPORT_SELECTED)) {
      out += r->message;
      out += '\n';
    }
  }
  return QVI_str_dup_n(out.data(), out.size());
}

void console_report_replay(bContext *C, SpaceConsole *sc, ReportList *reports)
{
  // The space acts as a Python console while the commands run and is set back to the report type
  // at the end, so the loop must not be left early.
  sc->type = CONSOLE_TYPE_PYTHON;
  // Goes from newest to oldest, so a report that a command appends at the tail lies behind the
  // walk and is not replayed in turn.
  for (auto *r = static_cast<Report *>(reports->list.last); r; r = r->prev) {
    if (console_report_shown(sc, r) && r->type == RPT_OPERATOR && (r->flag & REPORT_SELECTED)) {
      // The execute operator is called without properties, so the command text is handed over
      // through the history.
      console_history_add_string(sc, r->message, false);
      WM_operator_call_by_name(C, "CONSOLE_OT_execute", WM_OP_EXEC_DEFAULT, nullptr);
    }
  }
  sc->type = CONSOLE_TYPE_REPORT;
}

namespace
{

// Also rejects a context without a console space, which is why the callbacks below use
// console_space_of_context without a null check.
bool console_report_poll(bContext *C)
{
  SpaceConsole *sc = console_space_of_context(C);
  return sc && sc->type == CONSOLE_TYPE_REPORT;
}

void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  console_operator_base(ot, name, idname, tip, console_report_poll);
}

/* Runs fn on the shown reports, then redraws. */
template <typename Fn> int on_reports(bContext *C, Fn fn)
{
  // Without a report list fn is skipped, but the redraw and OPERATOR_FINISHED follow all the same.
  if (ReportList *reports = CTX_get_wm_reports(C)) {
    fn(console_space_of_context(C), reports);
  }
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

int select_pick_exec(bContext *C, wmOperator *op)
{
  ReportList *reports = CTX_get_wm_reports(C);
  if (!reports || !console_report_select_index(reports, RNA_int_get(op->ptr, "report_index"))) {
    return OPERATOR_CANCELLED;
  }
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

// Stores the report under the cursor as report_index and then runs the exec callback, so a click
// and a call with an explicit index share one path.
int select_pick_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ReportList *reports = CTX_get_wm_reports(C);
  Report *report = reports ? console_report_pick(console_space_of_context(C), CTX_get_region(C),
                                                 reports, event->region_y)
                           : nullptr;
  RNA_int_set(op->ptr, "report_index", report ? QVI_list_index_of(&reports->list, report) : -1);
  return select_pick_exec(C, op);
}

void CONSOLE_OT_select_pick(wmOperatorType *ot)
{
  operator_base(ot, "Select report", "CONSOLE_OT_select_pick", "Select reports by index");
  ot->on_exec = select_pick_exec;
  ot->on_invoke = select_pick_invoke;
  RNA_def_int_prop(ot->props_struct, "report_index", 0, 0, INT_MAX, "Report",
                   "The index of the report.", 0, INT_MAX);
}

int select_all_exec(bContext *C, wmOperator *)
{
  return on_reports(C, console_report_select_all_toggle);
}

void CONSOLE_OT_select_all_toggle(wmOperatorType *ot)
{
  operator_base(ot, "(De)Select All", "CONSOLE_OT_select_all_toggle", "(de)select all reports");
  ot->on_exec = select_all_exec;
}

int select_border_exec(bContext *C, wmOperator *op)
{
  SpaceConsole *sc = console_space_of_context(C);
  ARegion *region = CTX_get_region(C);
  ReportList *reports = CTX_get_wm_reports(C);
  if (!reports) {
    return OPERATOR_CANCELLED;
  }
  // The upper edge of the box gives the older end of the range and the lower edge the newer one.
  // Either pick may be null; console_report_select_range fills it in.
  Report *top = console_report_pick(sc, region, reports, RNA_int_get(op->ptr, "ymax"));
  Report *bottom = console_report_pick(sc, region, reports, RNA_int_get(op->ptr, "ymin"));
  // Any gesture mode other than GESTURE_MODAL_SELECT deselects the range.
  if (!console_report_select_range(sc, reports, top, bottom,
                                   RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT))
  {
    return OPERATOR_CANCELLED;
  }
  console_area_redraw(C);
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_select_border(wmOperatorType *ot)
{
  operator_base(ot, "Border Select", "CONSOLE_OT_select_border", "Toggle border selection");
  // The gesture callbacks track the box, and select_border_exec reads the result from the
  // properties defined below.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  WM_op_props_define_border_gesture(ot, false);
}

int replay_exec(bContext *C, wmOperator *)
{
  // on_reports passes only the space and the reports, so the context needed to call operators is
  // captured.
  return on_reports(C, [C](SpaceConsole *sc, ReportList *reports) {
    console_report_replay(C, sc, reports);
  });
}

void CONSOLE_OT_report_replay(wmOperatorType *ot)
{
  operator_base(ot, "Replay Operators", "CONSOLE_OT_report_replay", "Replay selected reports");
  ot->on_exec = replay_exec;
}

int delete_exec(bContext *C, wmOperator *)
{
  return on_reports(C, console_report_delete_selected);
}

void CONSOLE_OT_report_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete Reports", "CONSOLE_OT_report_delete", "Delete selected reports");
  ot->on_exec = delete_exec;
}

// Does not go through on_reports, as copying changes nothing on screen and needs no redraw.
int copy_exec(bContext *C, wmOperator *)
{
  if (ReportList *reports = CTX_get_wm_reports(C)) {
    char *text = console_report_selected_text(console_space_of_context(C), reports);
    WM_clipboard_text_set(text, 0);
    MEM_free_block(text);
  }
  return OPERATOR_FINISHED;
}

void CONSOLE_OT_report_copy(wmOperatorType *ot)
{
  operator_base(ot, "Copy Reports to Clipboard", "CONSOLE_OT_report_copy",
                "Copy selected reports to Clipboard");
  ot->on_exec = copy_exec;
}

} // namespace

// The console keymap binds these operators by their idname strings, so a renamed idname has to
// change there too.
void console_report_operatortypes(void)
{
  for (auto *define : {CONSOLE_OT_select_pick, CONSOLE_OT_select_all_toggle,
                       CONSOLE_OT_select_border, CONSOLE_OT_report_replay,
                       CONSOLE_OT_report_delete, CONSOLE_OT_report_copy})
  {
    WM_operatortype_register(define);
  }
}
