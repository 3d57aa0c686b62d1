/* Where a render shows its result: a new temporary window, the context area made full-screen,
 * or an image editor of the current screen (found, reused or converted), and the operators that
 * show the render view again and leave it. */

#include "ED_render.h"
#include "render_intern.h"

#include "ED_screen.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_image.h"

#include "image_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace
{

// The values are compared with the scene's displaymode, so they must match the numbers stored
// there. Only the window and screen modes have a branch of their own in render_view_place; the
// area mode falls through to screen_area_place.
enum { DISPLAY_SCREEN = 0, DISPLAY_AREA = 1, DISPLAY_WINDOW = 2 };

// The list head carries no element type, so the caller must name the type really stored in the
// list. An empty list gives null, which ends the loops below before their first step.
template <typename T> T *first(const ListBase &lb)
{
  return static_cast<T *>(lb.first);
}

bool area_is_image_editor(const ScrArea *area)
{
  return area->spacetype == SPACE_IMAGE;
}

bool image_is_render_result(const Image *ima)
{
  return ima && ima->type == RENDER_IMAGE_TYPE_RESULT;
}

/* The area's editor becomes an image editor marked to return to what it was. */
void area_convert_to_image_editor(bContext *C, ScrArea *area)
{
  ED_area_space_set(C, area, SPACE_IMAGE);
  if (SpaceImage *sima = render_view_image_space(area)) {
    sima->flag |= RENDER_VIEW_PREVSPACE;
  }
}

// Only an image editor without an image qualifies, so an editor in which the user has opened a
// picture is not taken over at this step.
ScrArea *first_empty_image_area(bScreen *screen)
{
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    SpaceImage *sima = render_view_image_space(area);
    if (sima && !sima->image) {
      return area;
    }
  }
  return nullptr;
}

// Tries the least disturbing choice first: an area already showing the result in any window, then
// an empty image editor of this screen, then the largest other editor, converted. The chosen area
// becomes the context's area, which is how render_view_place receives it.
void screen_area_place(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  if (!screen) {
    return;
  }
  ScrArea *area = render_view_find_result_area(C);
  if (!area) {
    area = first_empty_image_area(screen);
  }
  if (!area) {
    area = render_view_largest_non_image_area(screen);
    if (area) {
      area_convert_to_image_editor(C, area);
    }
  }
  // Reached when each area is an image editor showing something else, or is too small for the
  // previous search. An image editor is taken as it is; another editor is converted and marked to
  // return.
  if (!area) {
    area = render_view_largest_area(screen);
    if (area && !area_is_image_editor(area)) {
      area_convert_to_image_editor(C, area);
    }
  }
  if (area) {
    CTX_set_area(C, area);
  }
}

/* Leaving the render view clears only its own marks: the image editor's display flags stay. */
void image_space_leave(bContext *C, ScrArea *area, SpaceImage *sima)
{
  // Both marks are cleared while sima is still the area's current space, before the calls below
  // switch the area to another one.
  sima->flag &= ~RENDER_VIEW_PREVSPACE;
  if (sima->flag & RENDER_VIEW_FULLWINDOW) {
    sima->flag &= ~RENDER_VIEW_FULLWINDOW;
    ED_screen_maximized_previous_space(C, area);
  } else {
    ED_area_space_previous(C, area);
  }
}

bool window_is_temporary(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  return win && win->screen && win->screen->full == RENDER_SCREEN_TEMP;
}

// Works as a toggle: a temporary window goes to the back, a result area marked with a previous
// editor returns to it, and without a result area the view is placed at the event's position. A
// result area without that mark is left as it is, yet the operator still finishes.
int render_view_show_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  if (window_is_temporary(C)) {
    wm_window_send_to_back(CTX_get_window(C));
    return OPERATOR_FINISHED;
  }
  if (ScrArea *area = render_view_find_result_area(C)) {
    SpaceImage *sima = render_view_image_space(area);
    if (sima && (sima->flag & RENDER_VIEW_PREVSPACE)) {
      sima->flag &= ~RENDER_VIEW_PREVSPACE;
      if (sima->flag & RENDER_VIEW_FULLWINDOW) {
        sima->flag &= ~RENDER_VIEW_FULLWINDOW;
        // The space behind the first one in the area's list is the editor to go back to. With a
        // single space in the list there is nothing to return to, and only the mark is cleared.
        ED_screen_maximized_previous_space(C, area);
      } else if (first<SpaceLink>(area->spacedata) && first<SpaceLink>(area->spacedata)->next) {
        ED_area_space_set(C, area, first<SpaceLink>(area->spacedata)->next->spacetype);
        ED_area_mark_redraw(area);
      }
    }
    return OPERATOR_FINISHED;
  }
  render_view_place(C, event ? event->win_x : 0, event ? event->win_y : 0);
  return OPERATOR_FINISHED;
}

// The order of the flag tests matters. An area that is full-screen and also came from another
// editor must take the PREVSPACE path, which undoes both; FULLWINDOW alone means it was an image
// editor before, so only the maximizing is toggled back.
int render_view_cancel_exec(bContext *C, wmOperator *)
{
  if (window_is_temporary(C)) {
    wm_window_send_to_back(CTX_get_window(C));
    return OPERATOR_FINISHED;
  }
  ScrArea *area = CTX_get_area(C);
  SpaceImage *sima = area ? render_view_image_space(area) : nullptr;
  if (!sima) {
    return OPERATOR_PASS_THROUGH;
  }
  if (sima->flag & RENDER_VIEW_PREVSPACE) {
    image_space_leave(C, area, sima);
    return OPERATOR_FINISHED;
  }
  if (sima->flag & RENDER_VIEW_FULLWINDOW) {
    sima->flag &= ~RENDER_VIEW_FULLWINDOW;
    screen_area_maximize_toggle(C, CTX_get_window(C), area);
    return OPERATOR_FINISHED;
  }
  return OPERATOR_PASS_THROUGH;
}

bool poll_screen(bContext *C)
{
  return ED_poll_screen_active(C) != 0;
}

bool poll_image_editor(bContext *C)
{
  return ED_poll_image_editor_active(C) != 0;
}

} // namespace

// Both the area's type and its first space must say image editor, otherwise the result is null, as
// it is for a null area. The cast relies on SpaceImage beginning with the members of SpaceLink.
SpaceImage *render_view_image_space(ScrArea *area)
{
  auto *sl = area ? first<SpaceLink>(area->spacedata) : nullptr;
  if (!sl || sl->spacetype != SPACE_IMAGE || area->spacetype != SPACE_IMAGE) {
    return nullptr;
  }
  return reinterpret_cast<SpaceImage *>(sl);
}

ScrArea *render_view_find_result_area(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return nullptr;
  }
  for (auto *win = first<wmWindow>(wm->windows); win; win = win->next) {
    if (!win->screen) {
      continue;
    }
    for (auto *area = first<ScrArea>(win->screen->areabase); area; area = area->next) {
      SpaceImage *sima = render_view_image_space(area);
      if (sima && image_is_render_result(sima->image)) {
        return area;
      }
    }
  }
  return nullptr;
}

// Areas of 30 pixels or less in either direction are skipped. A buttons editor is measured
// separately and returned only if no other editor qualifies, however large it is; on equal sizes
// the earlier area wins.
ScrArea *render_view_largest_non_image_area(bScreen *screen)
{
  ScrArea *big = nullptr, *big_buttons = nullptr;
  int size = 0, size_buttons = 0;
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    if (area->winx <= 30 || area->winy <= 30) {
      continue;
    }
    const int s = area->winx * area->winy;
    if (area->spacetype == SPACE_BUTS) {
      if (s > size_buttons) {
        size_buttons = s;
        big_buttons = area;
      }
    } else if (area->spacetype != SPACE_IMAGE && s > size) {
      size = s;
      big = area;
    }
  }
  return big ? big : big_buttons;
}

ScrArea *render_view_largest_area(bScreen *screen)
{
  ScrArea *big = nullptr;
  // Starting below zero lets even an area of zero size be chosen, so null comes back only for an
  // empty list.
  int size = -1;
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    const int s = area->winx * area->winy;
    if (s > size) {
      size = s;
      big = area;
    }
  }
  return big;
}

// Multiplying before dividing keeps the integer percentage exact until the last step. At 50
// percent, 1920 x 1080 gives 970 x 580; at 25 percent, 640 x 480 gives 170 x 160, which is raised
// to the minimum of 320 x 256.
void render_view_window_size(const Scene *scene, int *r_width, int *r_height)
{
  int width = scene->r.size * scene->r.xsch / 100 + 10;
  int height = scene->r.size * scene->r.ysch / 100 + 40;
  *r_width = width < 320 ? 320 : width;
  *r_height = height < 256 ? 256 : height;
}

void render_view_place(bContext *C, int mx, int my)
{
  Scene *scene = CTX_get_scene(C);
  wmWindow *win = CTX_get_window(C);
  if (!scene) {
    return;
  }
  bool was_image_editor = false;
  ScrArea *area = nullptr;
  if (scene->r.displaymode == DISPLAY_WINDOW && win) {
    int width, height;
    render_view_window_size(scene, &width, &height);
    rcti rect;
    // Centres the window on the mouse, whose position is relative to the parent window. With posx
    // 100, mx 400 and width 970, xmin is 100 - 485 + 400 = 15 and xmax 985.
    rect.xmin = win->posx - width / 2 + mx;
    rect.xmax = rect.xmin + width;
    rect.ymin = win->posy - height / 2 + my;
    rect.ymax = rect.ymin + height;
    WM_temp_window_open(C, &rect, WM_WINDOW_RENDER);
    area = CTX_get_area(C);
  } else if (scene->r.displaymode == DISPLAY_SCREEN) {
    ScrArea *current = CTX_get_area(C);
    // Must be read before the area is maximized, because afterwards the area is an image editor in
    // either case.
    was_image_editor = current && area_is_image_editor(current);
    if (current) {
      ED_screen_maximized_new_space(C, current, SPACE_IMAGE);
    }
    area = CTX_get_area(C);
  }
  // Catches the area mode, a window mode without a window, and the other modes when they leave the
  // context without an area.
  if (!area) {
    screen_area_place(C);
    area = CTX_get_area(C);
  }
  SpaceImage *sima = area ? render_view_image_space(area) : nullptr;
  if (!sima) {
    return;
  }
  sima->image = QKE_image_viewer_get_or_create(RENDER_IMAGE_TYPE_RESULT, "Render Result");
  // Records for the two operators how to leave: the full-screen mark for a maximized area, and the
  // return mark only if no image editor was there before.
  if (area->full) {
    sima->flag |= RENDER_VIEW_FULLWINDOW;
    if (!was_image_editor) {
      sima->flag |= RENDER_VIEW_PREVSPACE;
    }
  }
}

// Registered through invoke, not exec, because placing a new window needs the event's mouse
// position.
void RENDER_OT_view_show(wmOperatorType *ot)
{
  ot->ui_name = "Show/Hide Render View";
  ot->tip = "Toggle show render view";
  ot->idname = "RENDER_OT_view_show";
  ot->on_invoke = render_view_show_invoke;
  ot->on_poll = poll_screen;
}

void RENDER_OT_view_cancel(wmOperatorType *ot)
{
  ot->ui_name = "Cancel Render View";
  ot->tip = "Cancel show render view";
  ot->idname = "RENDER_OT_view_cancel";
  ot->on_exec = render_view_cancel_exec;
  ot->on_poll = poll_image_editor;
}
