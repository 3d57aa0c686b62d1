#include "QV_WindowEvents.h"

#include "DV_DravelEngine.h"
#include "QV_QuorvixInputDevice.h"

#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_window_api.h"
#include "event_codes.h"
#include "screen_types.h"
#include "windowmanager_types.h"

int QV_FeedWindowEvents(wmWindow *win, const ARegion *region, DV_QuorvixKeyboardDevice *keyboard,
                        DV_QuorvixMouseDevice *mouse, int exit_request)
{
  /* The rest of the queue is still taken and freed after the exit key. */
  while (wmEvent *event = static_cast<wmEvent *>(win->queue.first)) {
    if (keyboard->ConvertWindowEvent(event->kind, event->state)) {
      exit_request = DV_DravelEngine::ExitKey;
    }
    if (event->kind == MOUSEMOVE) {
      /* Window y grows upward. */
      mouse->ConvertWindowEvent(4, (unsigned short)(event->win_x - region->winrct.xmin));
      mouse->ConvertWindowEvent(
          5, (unsigned short)(region->winy - event->win_y + region->winrct.ymin - 1));
    }
    else {
      mouse->ConvertWindowEvent(event->kind, event->state);
    }
    win->queue.first = event->next;
    if (event->next != nullptr) {
      event->next->prev = nullptr;
    }
    else {
      win->queue.last = nullptr;
    }
    event->next = event->prev = nullptr;
    wm_event_release(event);
  }
  /* The program is asked to quit or this window to close: the game ends first. */
  if (WM_window_request_kept(win)) {
    exit_request = DV_DravelEngine::QuitGame;
  }
  return exit_request;
}
