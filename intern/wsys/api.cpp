/*
 * Forwards flat calls to methods of the system, window and event objects, turning int flags into
 * bool and bool results into 0 or 1. One system is kept in a file-level pointer, which creation,
 * disposal and the clipboard functions use; the other system functions work on the pointer passed
 * in. The forwarding functions dereference their object without a null check, so callers must pass
 * live ones. A caller creates the system, adds consumers, then processes events to collect them
 * and dispatches them to those consumers.
 */
#include "WSYS_api.h"

#include "WSYS_IEvent.h"
#include "WSYS_IEventConsumer.h"
#include "WSYS_ISystem.h"
#include "WSYS_IWindow.h"
#include "WSYS_Rect.h"
#include "WSYS_SystemNull.h"

// Null means that no system exists. The clipboard functions read it because they take no system
// argument.
WSYS_ISystem *wsys_system_singleton = nullptr;

// Shared creation path for the concrete system classes. An existing singleton is returned whatever
// class is asked for, so asking for the null system while another kind is running yields the
// running one.
template <typename System> static WSYS_ISystem *system_create()
{
  if (wsys_system_singleton) {
    return wsys_system_singleton;
  }
  // Stored before start() runs, so the pointer is already set while the system starts. The guarded
  // operator new reports failure as null instead of throwing, hence the test that follows.
  wsys_system_singleton = new System();
  if (wsys_system_singleton) {
    wsys_system_singleton->start();
  }
  return wsys_system_singleton;
}

WSYS_ISystem *WSYS_api_system_create_null()
{
  return system_create<WSYS_SystemNull>();
}

int WSYS_api_system_dispose(WSYS_ISystem * /*system*/)
{
  if (wsys_system_singleton == nullptr) {
    return 0;
  }
  // The pointer is cleared after the delete, so a second disposal returns 0 instead of deleting
  // twice, and a later create call builds a new system.
  delete wsys_system_singleton;
  wsys_system_singleton = nullptr;
  return 1;
}

WSYS_IEventConsumer *WSYS_api_event_consumer_create(WSYS_EventCallback callback, void *user_data)
{
  return new WSYS_CallbackEventConsumer(callback, user_data);
}

// Returns 0 for null, for a consumer that is already attached and when the list cannot grow. In
// the last case the consumer was not taken over and still belongs to the caller.
int WSYS_api_event_consumer_add(WSYS_ISystem *system, WSYS_IEventConsumer *consumer)
{
  return system->attachConsumer(consumer);
}

void WSYS_api_main_display_size(WSYS_ISystem *system, uint32_t *width, uint32_t *height)
{
  system->mainDisplayExtent(*width, *height);
}

WSYS_IWindow *WSYS_api_window_create(WSYS_ISystem *system, const char *title, int32_t left,
                                     int32_t top, uint32_t width, uint32_t height,
                                     WSYS_WindowState state, WSYS_DrawingContextType type,
                                     int stereo)
{
  return system->openWindow(title, left, top, width, height, state, type, stereo != 0, 0);
}

// Events still queued for the window are dropped before it is deleted. A window the system does
// not know gives 0 and is not deleted.
int WSYS_api_window_dispose(WSYS_ISystem *system, WSYS_IWindow *window)
{
  return system->closeWindow(window);
}

int WSYS_api_window_is_valid(WSYS_ISystem *system, WSYS_IWindow *window)
{
  return system->hasWindow(window);
}

void *WSYS_api_window_user_data_get(WSYS_IWindow *window)
{
  return window->userData();
}

void WSYS_api_window_user_data_set(WSYS_IWindow *window, void *user_data)
{
  window->attachUserData(user_data);
}

int WSYS_api_events_process(WSYS_ISystem *system, int wait)
{
  return system->pollEvents(wait != 0);
}

int WSYS_api_events_dispatch(WSYS_ISystem *system)
{
  return system->deliverEvents();
}

void WSYS_api_sync_requests_answer(WSYS_ISystem *system)
{
  system->answerSyncRequests();
}

WSYS_EventType WSYS_api_event_type_get(WSYS_IEvent *event)
{
  return event->kind();
}

WSYS_Time WSYS_api_event_time_get(WSYS_IEvent *event)
{
  return event->stamp();
}

WSYS_IWindow *WSYS_api_event_window_get(WSYS_IEvent *event)
{
  return event->origin();
}

void *WSYS_api_event_data_get(WSYS_IEvent *event)
{
  return event->payload();
}

void WSYS_api_window_title_set(WSYS_IWindow *window, const char *title)
{
  window->retitle(title);
}

WSYS_Rect *WSYS_api_window_client_bounds_get(WSYS_IWindow *window)
{
  WSYS_Rect *rect = new WSYS_Rect();
  if (rect) {
    window->clientBounds(*rect);
  }
  return rect;
}

void WSYS_api_rect_get(WSYS_Rect *rect, int32_t *left, int32_t *top, int32_t *right,
                       int32_t *bottom)
{
  *left = rect->m_l;
  *top = rect->m_t;
  *right = rect->m_r;
  *bottom = rect->m_b;
}

void WSYS_api_rect_dispose(WSYS_Rect *rect)
{
  delete rect;
}

int WSYS_api_window_client_size_set(WSYS_IWindow *window, uint32_t width, uint32_t height)
{
  return window->resizeClient(width, height);
}

void WSYS_api_window_screen_to_client(WSYS_IWindow *window, int32_t x, int32_t y, int32_t *out_x,
                                      int32_t *out_y)
{
  window->screenToLocal(x, y, *out_x, *out_y);
}

void WSYS_api_window_client_to_screen(WSYS_IWindow *window, int32_t x, int32_t y, int32_t *out_x,
                                      int32_t *out_y)
{
  window->localToScreen(x, y, *out_x, *out_y);
}

WSYS_WindowState WSYS_api_window_state_get(WSYS_IWindow *window)
{
  return window->state();
}

int WSYS_api_window_state_set(WSYS_IWindow *window, WSYS_WindowState state)
{
  return window->changeState(state);
}

int WSYS_api_window_modified_set(WSYS_IWindow *window, int modified)
{
  return window->setModified(modified != 0);
}

int WSYS_api_window_order_set(WSYS_IWindow *window, WSYS_WindowOrder order)
{
  return window->restack(order);
}

int WSYS_api_window_swap_buffers(WSYS_IWindow *window)
{
  return window->presentFrame();
}

int WSYS_api_window_drawing_context_activate(WSYS_IWindow *window)
{
  return window->makeContextCurrent();
}

const WSYS_TabletData *WSYS_api_window_tablet_data_get(WSYS_IWindow *window)
{
  return window->tabletData();
}

int WSYS_api_window_cursor_shape_set(WSYS_IWindow *window, int32_t shape)
{
  return window->changeCursorShape(shape);
}

int WSYS_api_window_cursor_custom16_set(WSYS_IWindow *window, const uint8_t bitmap[16][2],
                                        const uint8_t mask[16][2], int hot_x, int hot_y)
{
  return window->setCustomCursor16(bitmap, mask, hot_x, hot_y);
}

int WSYS_api_window_cursor_custom_set(WSYS_IWindow *window, const uint8_t *bitmap,
                                      const uint8_t *mask, int width, int height, int hot_x,
                                      int hot_y, int foreground, int background)
{
  return window->setCustomCursor(bitmap, mask, width, height, hot_x, hot_y, foreground, background);
}

int WSYS_api_window_cursor_visible_set(WSYS_IWindow *window, int visible)
{
  return window->setCursorVisible(visible != 0);
}

/* The window manager's bounds have y growing upwards from the client area's bottom: each
 * corner is flipped against the client height, then taken to screen coordinates. */
int WSYS_api_window_cursor_grab_set(WSYS_IWindow *window, WSYS_GrabCursorMode mode,
                                    const int32_t bounds[4])
{
  if (bounds == nullptr) {
    return window->changeCursorGrab(mode, nullptr);
  }
  WSYS_Rect client;
  window->clientBounds(client);
  WSYS_Rect rect;
  // A height above the client's bottom becomes a distance below its top: client height minus y.
  // With a client from 100 to 700 and bounds 10, 500, 300, 50, the top becomes 600 - 500 = 100 and
  // the bottom 600 - 50 = 550, both then taken to screen coordinates.
  window->localToScreen(bounds[0], client.m_b - bounds[1] - client.m_t, rect.m_l, rect.m_t);
  window->localToScreen(bounds[2], client.m_b - bounds[3] - client.m_t, rect.m_r, rect.m_b);
  return window->changeCursorGrab(mode, &rect);
}

int WSYS_api_cursor_position_get(WSYS_ISystem *system, int32_t *x, int32_t *y)
{
  return system->cursorPosition(*x, *y);
}

int WSYS_api_cursor_position_set(WSYS_ISystem *system, int32_t x, int32_t y)
{
  return system->warpCursor(x, y);
}

int WSYS_api_modifier_key_state_get(WSYS_ISystem *system, WSYS_ModifierKeyIndex key, int *is_down)
{
  // Stays false when the key state cannot be read, so *is_down is written as 0 on failure too and
  // only the result tells the two cases apart.
  bool down = false;
  const bool ok = system->modifierKeyDown(key, down);
  *is_down = down ? 1 : 0;
  return ok;
}

// Gives null while no system exists, so it may be called before creation or after disposal.
char *WSYS_api_clipboard_get(int selection)
{
  return wsys_system_singleton ? wsys_system_singleton->clipboardText(selection) : nullptr;
}

// Text put while no system exists is dropped without a report.
void WSYS_api_clipboard_put(const char *text, int selection)
{
  if (wsys_system_singleton) {
    wsys_system_singleton->setClipboardText(text, selection);
  }
}
