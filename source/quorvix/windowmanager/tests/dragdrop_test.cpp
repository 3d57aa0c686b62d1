/* Drags and drop boxes: registration, the drags' own copies, the tooltip of the accepting drop
 * box, the drop in the event pass, the drop-box handler and the rectangle the drags cover. */

#include "WM_dragdrop_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "id_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "wm_test_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Paths that exec_drop received, in call order. The vector is global and outlives a fixture, so
// SetUp clears it before each test.
std::vector<std::string> g_dropped;

// The drag's path gets here only through the operator's "path" property: copy_path writes it on
// the drop box's pointer and this reads it back from op->ptr.
int exec_drop(bContext *, wmOperator *op)
{
  char path[240];
  RNA_string_get(op->ptr, "path", path);
  g_dropped.push_back(path);
  return OPERATOR_FINISHED;
}

// One callback defines all three operator types. The data pointer carries the display name, which
// picks the idname: "Area Drop" gives TEST_OT_area_drop, and a name that matches neither
// comparison ends up as TEST_OT_window_drop.
void define_drop(wmOperatorType *ot, void *name)
{
  ot->ui_name = static_cast<const char *>(name);
  ot->idname = std::strcmp(ot->ui_name, "Area Drop") == 0   ? "TEST_OT_area_drop" :
               std::strcmp(ot->ui_name, "Region Drop") == 0 ? "TEST_OT_region_drop" :
                                                              "TEST_OT_window_drop";
  ot->on_exec = exec_drop;
  RNA_def_string_prop(ot->props_struct, "path", "", 240, "Path", "");
}

bool poll_yes(bContext *, wmDragData *, const wmEvent *)
{
  return true;
}
bool poll_no(bContext *, wmDragData *, const wmEvent *)
{
  return false;
}
// Decides by kind, so a box with this poll takes path drags and leaves ID drags to a later
// handler.
bool poll_paths(bContext *, wmDragData *drag, const wmEvent *)
{
  return drag->type == WM_DRAG_PATH;
}
// The property name has to match the one define_drop declares, and drop->ptr has to exist, which
// WM_dropbox_register sees to for a known operator.
void copy_path(wmDragData *drag, wmDropBox *drop)
{
  RNA_string_set(drop->ptr, "path", drag->path);
}

bool g_text_field = false;
bool active_text_field(ARegion *)
{
  return g_text_field;
}
// A fixed six pixels per character makes the expected bounds computable by hand: "abc" is 18 wide
// and "Open" 24.
int text_width_6(const char *text)
{
  return 6 * int(std::strlen(text));
}

// The window manager, screen, area and region are members of the fixture and are only linked into
// lists; the window and the context are allocated and have to be released in TearDown.
struct Drags : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  wmWindow *win = nullptr;
  WM_DragUIHooks saved_ui = {};

  void SetUp() override
  {
    RNA_init();
    g_dropped.clear();
    g_text_field = false;
    // The types have to be registered before any drop box is, because WM_dropbox_register looks
    // the idname up and refuses an unknown one.
    for (const char *name : {"Window Drop", "Area Drop", "Region Drop"}) {
      WM_operatortype_register_with_data(define_drop, const_cast<char *>(name));
    }
    saved_ui = WM_drag_ui_hooks;
    // Hooks that are not set below stay null, so WM_drags_draw has no toolkit callbacks here and
    // the bounds test works from text widths alone.
    WM_drag_ui_hooks = {};
    WM_drag_ui_hooks.active_text_field = active_text_field;
    WM_drag_ui_hooks.text_width = text_width_6;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win = wm_window_create(C);
    win->sizex = 320;
    win->sizey = 240;
    win->screen = &screen;
    win->eventstate = MEM_calloc_struct<wmEvent>("window event state");
    QVI_list_push_back(&area.regionbase, &region);
    QVI_list_push_back(&screen.areabase, &area);
    CTX_set_window(C, win);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    WM_handlers_release(C, &area.handlers);
    WM_handlers_release(C, &region.handlers);
    WM_drags_free(&wm);
    // Unlinked before the release, so that the window list never holds a freed window.
    QVI_list_unlink(&wm.windows, win);
    wm_window_release(C, &wm, win);
    CTX_free(C);
    // Drop boxes point at their operator type through drop->ot, so they go before the types do.
    WM_dropboxes_free_all();
    WM_operatortypes_free_all();
    RNA_shutdown();
    WM_drag_ui_hooks = saved_ui;
  }

  // Space and region are 0 for every list made here, so tests have to pass different names to get
  // separate lists.
  ListBase *drop_list(const char *name, const char *idname, wmDropPollFunc poll)
  {
    ListBase *list = WM_dropbox_list_ensure(name, 0, 0);
    WM_dropbox_register(list, idname, poll, copy_path);
    return list;
  }
  wmDragData *path_drag(const char *path)
  {
    return WM_drag_start(C, 0, WM_DRAG_PATH, const_cast<char *>(path), 0.0);
  }
  static wmEvent event(int kind, int state, int x, int y)
  {
    return wm_test_event(kind, state, x, y);
  }
};

TEST_F(Drags, DropBoxListsAreOnePerNameSpaceAndRegion)
{
  ListBase *a = WM_dropbox_list_ensure("View3D", 1, 0);
  EXPECT_EQ(WM_dropbox_list_ensure("View3D", 1, 0), a);
  // This and the next two calls each change one part of the key, so a lookup that ignored that
  // part would return the first list again.
  EXPECT_NE(WM_dropbox_list_ensure("View3D", 1, 1), a);
  EXPECT_NE(WM_dropbox_list_ensure("View3D", 2, 0), a);
  EXPECT_NE(WM_dropbox_list_ensure("Image", 1, 0), a);
}

TEST_F(Drags, DropBoxForAnUnknownOperatorRegistersNothing)
{
  ListBase *list = WM_dropbox_list_ensure("View3D", 1, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(WM_dropbox_register(list, "TEST_OT_missing", poll_yes, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: dropbox with unknown operator: TEST_OT_missing\n");
  EXPECT_TRUE(list->first == nullptr);
  // Registering in the same list after the refusal shows that it is still usable and that the new
  // box becomes its first entry.
  wmDropBox *drop = WM_dropbox_register(list, "TEST_OT_area_drop", poll_yes, copy_path);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->ot, WM_operatortype_lookup_silent("TEST_OT_area_drop"));
  ASSERT_NE(drop->ptr, nullptr);
  EXPECT_EQ(drop->ptr->data, drop->properties);
  EXPECT_EQ(list->first, drop);
}

TEST_F(Drags, DragsKeepTheirOwnPathAndThePointerOfOtherKinds)
{
  char path[] = "/work/a.quorv";
  wmDragData *drag = WM_drag_start(C, 7, WM_DRAG_PATH, path, 2.5);
  // Overwriting the caller's buffer tells a copy from a kept pointer: a drag that shared the
  // buffer would now read "/elsewhere".
  std::strcpy(path, "/elsewhere");
  EXPECT_STREQ(drag->path, "/work/a.quorv");
  EXPECT_EQ(drag->poin, nullptr);
  EXPECT_EQ(drag->icon, 7);
  EXPECT_EQ(drag->value, 2.5);
  ID id = {};
  wmDragData *id_drag = WM_drag_start(C, 0, WM_DRAG_ID, &id, 1.0);
  // Other kinds are the reverse of a path drag: the caller's pointer is kept as it is and the path
  // stays empty.
  EXPECT_EQ(id_drag->poin, &id);
  EXPECT_STREQ(id_drag->path, "");
  EXPECT_EQ(QVI_list_count(&wm.drags), 2);
}

/* Window handlers first, then the area's, then the region's; the first accepting poll wins. */
TEST_F(Drags, TooltipNamesTheFirstAcceptingDropBox)
{
  // The window box refuses both drags, the area box takes the path drag, and the ID drag falls
  // through to the region box.
  WM_event_add_drop_handler(&win->handlers, drop_list("win", "TEST_OT_window_drop", poll_no));
  WM_event_add_drop_handler(&area.handlers, drop_list("area", "TEST_OT_area_drop", poll_paths));
  WM_event_add_drop_handler(&region.handlers,
                            drop_list("region", "TEST_OT_region_drop", poll_yes));
  wmDragData *path = path_drag("/a");
  ID id = {};
  wmDragData *id_drag = WM_drag_start(C, 0, WM_DRAG_ID, &id, 0.0);
  const wmEvent inside = event(MOUSEMOVE, 0, 100, 100);
  WM_drags_tooltips_update(C, &inside);
  EXPECT_STREQ(path->opname, "Area Drop");
  EXPECT_STREQ(id_drag->opname, "Region Drop");

  /* Over a text field every drag pastes its name. */
  g_text_field = true;
  WM_drags_tooltips_update(C, &inside);
  EXPECT_STREQ(path->opname, "Paste name");
  EXPECT_STREQ(id_drag->opname, "Paste name");

  /* The window's edge still counts; beyond it the last tooltip stays. */
  g_text_field = false;
  const wmEvent corner = event(MOUSEMOVE, 0, 320, 240);
  WM_drags_tooltips_update(C, &corner);
  EXPECT_STREQ(path->opname, "Area Drop");
  // With the text field on, an update that went through would change the name to "Paste name".
  // Keeping "Area Drop" therefore proves that positions outside the window are skipped.
  g_text_field = true;
  for (const wmEvent &outside :
       {event(MOUSEMOVE, 0, 321, 100), event(MOUSEMOVE, 0, 100, 241),
        event(MOUSEMOVE, 0, -1, 100), event(MOUSEMOVE, 0, 100, -1)}) {
    WM_drags_tooltips_update(C, &outside);
    EXPECT_STREQ(path->opname, "Area Drop");
  }
  WM_handlers_release(C, &win->handlers);
}

TEST_F(Drags, EventPassTurnsTheLeftReleaseIntoTheDrop)
{
  wmEvent release = event(LEFTMOUSE, WM_EVENT_RELEASE, 10, 10);
  wm_drag_event_update(&wm, win, &release);
  EXPECT_EQ(release.kind, LEFTMOUSE) << "no drags, no drop";
  EXPECT_EQ(screen.do_draw_drag, 0);

  path_drag("/a");
  wmEvent move = event(MOUSEMOVE, 0, 10, 10);
  wm_drag_event_update(&wm, win, &move);
  EXPECT_EQ(screen.do_draw_drag, 1);
  EXPECT_EQ(move.kind, MOUSEMOVE);

  // The event already owns a tablet block, so the conversion is tried with the data slot taken.
  // Afterwards the slot holds the address of the window manager's own drag list.
  release.data = MEM_calloc_struct<wmTabletData>("customdata tablet");
  release.data_kind = WM_EVENT_DATA_TABLET;
  release.data_owned = 1;
  wm_drag_event_update(&wm, win, &release);
  EXPECT_EQ(release.kind, EVT_DRAG_DROPPED);
  EXPECT_EQ(release.data_kind, WM_EVENT_DATA_LISTBASE);
  EXPECT_EQ(release.data, &wm.drags);
  EXPECT_EQ(release.data_owned, 1);

  wmEvent esc = event(ESC, WM_EVENT_PRESS, 10, 10);
  wm_drag_event_update(&wm, win, &esc);
  EXPECT_TRUE(wm.drags.first == nullptr) << "escape drops every drag";
}

TEST_F(Drags, DropBoxHandlerRunsTheOperatorWithTheDragCopied)
{
  ListBase *list = drop_list("area", "TEST_OT_area_drop", poll_paths);
  wmHandlerEntry *handler = WM_event_add_drop_handler(&area.handlers, list);
  path_drag("/first.quorv");
  ID id = {};
  // The ID drag sits between two path drags, so the result shows that a refused drag is skipped
  // without ending the walk.
  WM_drag_start(C, 0, WM_DRAG_ID, &id, 0.0);
  path_drag("/second.quorv");

  wmEvent move = event(MOUSEMOVE, 0, 10, 10);
  move.data = &wm.drags;
  move.data_kind = WM_EVENT_DATA_LISTBASE;
  EXPECT_EQ(wm_drop_boxes_call(C, handler, &move), 0) << "only a drop is taken";
  // The copy shares the drag list with the move event, so the kind is the only difference that can
  // change the answer.
  wmEvent drop = move;
  drop.kind = EVT_DRAG_DROPPED;
  EXPECT_EQ(wm_drop_boxes_call(C, handler, &drop), WM_HANDLER_BREAK);
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"/first.quorv", "/second.quorv"}));
}

/* The rectangle the overlap method redraws: icon, name and tooltip beside the pointer, or the
 * image centred on it with the name below and the tooltip above. */
TEST_F(Drags, BoundsCoverIconOrImageNameAndTooltip)
{
  win->eventstate->win_x = 100;
  win->eventstate->win_y = 100;
  wmDragData *drag = path_drag("abc");
  std::strcpy(drag->opname, "Open");
  rcti bounds = {};
  WM_drags_draw(C, win, &bounds);
  // With the pointer at 100, 100 the icon starts 8 left of it and 2 below, giving 92 and 98. The
  // name starts at 110 and is 18 wide, so the right edge is 128.
  EXPECT_EQ(bounds.xmin, 92);
  EXPECT_EQ(bounds.xmax, 128);
  EXPECT_EQ(bounds.ymin, 98);
  EXPECT_EQ(bounds.ymax, 131);

  WM_drag_image_set(drag, nullptr, 1.0f, 40, 20);
  drag->imb = reinterpret_cast<ImBuf *>(drag); /* any non-null image: bounds never read it */
  WM_drags_draw(C, win, &bounds);
  // An image of 40 by 20 centred on 100, 100 spans 80 to 120 across and 90 to 110 up. The name
  // below lowers the bottom to 74 and the tooltip above raises the top to 129.
  EXPECT_EQ(bounds.xmin, 80);
  EXPECT_EQ(bounds.xmax, 120);
  EXPECT_EQ(bounds.ymin, 74);
  EXPECT_EQ(bounds.ymax, 129);

  // Without tooltip, image and name only the icon's share is left, 92 to 100 by 98 to 114, so the
  // earlier and larger bounds must not carry over.
  drag->opname[0] = '\0';
  drag->imb = nullptr;
  drag->type = 9; /* no name drawn for other kinds */
  WM_drags_draw(C, win, &bounds);
  EXPECT_EQ(bounds.xmin, 92);
  EXPECT_EQ(bounds.xmax, 100);
  EXPECT_EQ(bounds.ymin, 98);
  EXPECT_EQ(bounds.ymax, 114);
}

} // namespace
