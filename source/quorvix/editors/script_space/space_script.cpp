/* The script space type: its regions, the keymap and the run-file operator. */
#include "ED_script.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QPY_api.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "report_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstring>

namespace
{

// Defines the script space type and puts it in the editor registry: the registry slot calls
// ED_spacetype_script, which ties the callbacks here to a SpaceType and its two region types. New
// spaces get a header and a main region, and the main region's draw passes the space to the
// scripting layer only while automatic execution is on. A refused script leaves a warning in the
// window manager's reports. Running a file by path is a separate way in, through the operator and
// its key, and does not ask for that setting here.
constexpr int SCRIPT_HEADER_HEIGHT = 26;
// Also what report_not_run compares with to find an earlier warning, so the text added and the
// text sought must stay the same.
constexpr const char *SCRIPT_NOT_RUN =
    "Automatic script execution is disabled: the script of the script space was not run";

ARegion *region_new(const char *tag, short type, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = type;
  region->alignment = alignment;
  return region;
}

void script_init(wmWindowManager *, ScrArea *) {}

// A flat copy: the new block holds the same pointers as the old one, script among them, and
// nothing they point to is copied here.
SpaceLink *script_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

// The 2D view is set up for the region's size before its mask goes to the handler. The keymap is
// asked for by the same name and space type as in script_space_keymap, so both reach one keymap.
// Without a default configuration no handler is added.
void script_main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_STANDARD, region->winx, region->winy);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Script", SPACE_SCRIPT, 0),
        &region->v2d.mask, &region->winrct);
  }
}

void script_header_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void script_header_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void script_main_listener(ARegion *, wmNoticeEntry *) {}

/* One report for the whole session of refusals, not one per redraw. */
void report_not_run(const bContext *C)
{
  ReportList *reports = CTX_get_wm_reports(C);
  for (auto *r = static_cast<Report *>(reports ? reports->list.first : nullptr); r; r = r->next) {
    if (std::strcmp(r->message, SCRIPT_NOT_RUN) == 0) {
      return;
    }
  }
  QKE_report_list_add(reports, RPT_WARNING, SCRIPT_NOT_RUN);
}

void script_space_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Script", SPACE_SCRIPT, 0);
  // The item carries the path itself, so the key runs a fixed file name without asking for one.
  wm_keymap_item_string_set(WM_keymap_item_add(km, "SCRIPT_OT_python_file_run", P,
                                               WM_EVENT_PRESS, KM_SHIFT | KM_CTRL | KM_ALT, 0),
                            "path", "test.py");
}

void script_space_operatortypes(void)
{
  WM_operatortype_register(SCRIPT_OT_python_file_run);
}

// Asks for a window, a screen and an area but not for a script space, so the operator can also run
// from other editors.
bool script_run_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C) && CTX_get_area(C);
}

int python_file_run_exec(bContext *C, wmOperator *op)
{
  // As long as the limit of 512 given to the path property; RNA_string_get is not told the
  // buffer's size, so the two must change together.
  char path[512];
  RNA_string_get(op->ptr, "path", path);
  if (!QPY_script_run(C, path, nullptr, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  // The poll does not ask for a region, so there may be none to redraw.
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

} // namespace

void SCRIPT_OT_python_file_run(wmOperatorType *ot)
{
  ot->ui_name = "Run python file";
  ot->idname = "SCRIPT_OT_python_file_run";
  ot->tip = "Run Python file";
  ot->flag = OPTYPE_UNDO;
  ot->on_exec = python_file_run_exec;
  ot->on_poll = script_run_poll;
  RNA_def_string_file_path_prop(ot->props_struct, "path", "", 512, "Path", "");
}

// The context is not used, and null will do. The caller owns the returned block and the two
// regions linked in it.
SpaceLink *script_space_new(const bContext *)
{
  auto *sc = MEM_calloc_struct<SpaceScript>("initscript");
  sc->spacetype = SPACE_SCRIPT;
  QVI_list_push_back(&sc->regionbase,
                     region_new("header for script", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&sc->regionbase,
                     region_new("main area for script", RGN_TYPE_WINDOW, RGN_ALIGN_NONE));
  return reinterpret_cast<SpaceLink *>(sc);
}

// The script is not the space's own, so the pointers are only dropped. The regions and the block
// are left for the caller to free.
void script_space_free(SpaceLink *sl)
{
  auto *sc = reinterpret_cast<SpaceScript *>(sl);
  sc->script = nullptr;
  sc->but_refs = nullptr;
}

void script_main_region_draw(const bContext *C, ARegion *region)
{
  // Clearing comes before the checks, so each early return still leaves a plain background.
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  if (!sl || sl->spacetype != SPACE_SCRIPT) {
    return;
  }
  auto *sc = reinterpret_cast<SpaceScript *>(sl);
  if (!sc->script) {
    return;
  }
  /* The script came with a document: it runs only where documents' scripts may. */
  if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    report_not_run(C);
    return;
  }
  // Applied only after the last early return, so the view set for the script's drawing is restored
  // on the same path.
  UI_view2d_ortho_apply(C, &region->v2d);
  QPY_script_space_draw(const_cast<bContext *>(C), sc);
  UI_view2d_ortho_restore(C);
}

void ED_spacetype_script(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype script");
  st->spaceid = SPACE_SCRIPT;
  QVI_str_copy_bounded(st->name, "Script", sizeof(st->name));
  st->create = script_space_new;
  st->free = script_space_free;
  st->init = script_init;
  st->duplicate = script_duplicate;
  st->operatortypes = script_space_operatortypes;
  st->keymap = script_space_keymap;

  auto *main = MEM_calloc_struct<ARegionType>("spacetype script region");
  main->regionid = RGN_TYPE_WINDOW;
  main->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES;
  main->init = script_main_region_init;
  main->draw = script_main_region_draw;
  main->listener = script_main_listener;
  QVI_list_push_front(&st->regiontypes, main);

  auto *header = MEM_calloc_struct<ARegionType>("spacetype script region");
  header->regionid = RGN_TYPE_HEADER;
  header->prefsizey = header->minsizey = SCRIPT_HEADER_HEIGHT;
  header->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_HEADER;
  header->init = script_header_init;
  header->draw = script_header_draw;
  QVI_list_push_front(&st->regiontypes, header);

  // Registered last, when the callbacks and both region types are in place.
  QKE_spacetype_register(st);
}

void ED_script_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_SCRIPT], ED_spacetype_script);
}
