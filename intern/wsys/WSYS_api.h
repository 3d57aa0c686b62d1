/* The flat interface through which the window manager reaches the window-system layer. One
 * system object exists at a time; every function runs on the thread that created it.
 * Success results are 0 on failure and 1 on success. */
#pragma once

#include "WSYS_Types.h"

class WSYS_ISystem;
class WSYS_IEventConsumer;
class WSYS_Rect;

/* Makes the X11 system when none exists and starts it; returns the singleton (also when it
 * already existed, without a second start). When start fails (no display) the reason is on
 * stderr; the singleton is still returned, makes no windows and never waits for nothing. */
WSYS_ISystem *WSYS_api_system_create();
/* Makes a system of no display whose platform events the caller feeds (WSYS_SystemNull)
 * when none exists, and starts it; returns the singleton (also when it already existed,
 * without a second start). For tests. */
WSYS_ISystem *WSYS_api_system_create_null();
/* Deletes the singleton; 0 when there was none. The argument is not used. */
int WSYS_api_system_dispose(WSYS_ISystem *system);

/* New consumer calling callback(event, user_data); the system owns it once added. */
WSYS_IEventConsumer *WSYS_api_event_consumer_create(WSYS_EventCallback callback, void *user_data);
int WSYS_api_event_consumer_add(WSYS_ISystem *system, WSYS_IEventConsumer *consumer);

void WSYS_api_main_display_size(WSYS_ISystem *system, uint32_t *width, uint32_t *height);

/* Null when no window could be made (no display, no GL visual). */
WSYS_IWindow *WSYS_api_window_create(WSYS_ISystem *system, const char *title, int32_t left,
                                     int32_t top, uint32_t width, uint32_t height,
                                     WSYS_WindowState state, WSYS_DrawingContextType type,
                                     int stereo);
int WSYS_api_window_dispose(WSYS_ISystem *system, WSYS_IWindow *window);
int WSYS_api_window_is_valid(WSYS_ISystem *system, WSYS_IWindow *window);
void *WSYS_api_window_user_data_get(WSYS_IWindow *window);
void WSYS_api_window_user_data_set(WSYS_IWindow *window, void *user_data);

/* True when anything was received or a timer fired; with wait it blocks until then. */
int WSYS_api_events_process(WSYS_ISystem *system, int wait);
int WSYS_api_events_dispatch(WSYS_ISystem *system);
/* After the events are handled and the windows drawn: answers the clients that asked to be told
 * (tests driving the program wait on it instead of sleeping). */
void WSYS_api_sync_requests_answer(WSYS_ISystem *system);

WSYS_EventType WSYS_api_event_type_get(WSYS_IEvent *event);
WSYS_Time WSYS_api_event_time_get(WSYS_IEvent *event);
WSYS_IWindow *WSYS_api_event_window_get(WSYS_IEvent *event);
/* The event's data record (WSYS_Event*Data), owned by the event; null for window events. */
void *WSYS_api_event_data_get(WSYS_IEvent *event);

void WSYS_api_window_title_set(WSYS_IWindow *window, const char *title);
/* New rectangle, released by the caller with WSYS_api_rect_dispose; null when out of memory. */
WSYS_Rect *WSYS_api_window_client_bounds_get(WSYS_IWindow *window);
void WSYS_api_rect_get(WSYS_Rect *rect, int32_t *left, int32_t *top, int32_t *right,
                       int32_t *bottom);
/* Null is ignored. */
void WSYS_api_rect_dispose(WSYS_Rect *rect);
int WSYS_api_window_client_size_set(WSYS_IWindow *window, uint32_t width, uint32_t height);
void WSYS_api_window_screen_to_client(WSYS_IWindow *window, int32_t x, int32_t y, int32_t *out_x,
                                      int32_t *out_y);
void WSYS_api_window_client_to_screen(WSYS_IWindow *window, int32_t x, int32_t y, int32_t *out_x,
                                      int32_t *out_y);
WSYS_WindowState WSYS_api_window_state_get(WSYS_IWindow *window);
int WSYS_api_window_state_set(WSYS_IWindow *window, WSYS_WindowState state);
int WSYS_api_window_modified_set(WSYS_IWindow *window, int modified);
int WSYS_api_window_order_set(WSYS_IWindow *window, WSYS_WindowOrder order);
int WSYS_api_window_swap_buffers(WSYS_IWindow *window);
int WSYS_api_window_drawing_context_activate(WSYS_IWindow *window);
/* Null when no tablet is known; owned by the window. */
const WSYS_TabletData *WSYS_api_window_tablet_data_get(WSYS_IWindow *window);
int WSYS_api_window_cursor_shape_set(WSYS_IWindow *window, int32_t shape);
int WSYS_api_window_cursor_custom16_set(WSYS_IWindow *window, const uint8_t bitmap[16][2],
                                        const uint8_t mask[16][2], int hot_x, int hot_y);
int WSYS_api_window_cursor_custom_set(WSYS_IWindow *window, const uint8_t *bitmap,
                                      const uint8_t *mask, int width, int height, int hot_x,
                                      int hot_y, int foreground, int background);
int WSYS_api_window_cursor_visible_set(WSYS_IWindow *window, int visible);
/* bounds: left, top, right, bottom in window coordinates with y growing upwards from the
 * bottom of the client area; null for the whole client area. */
int WSYS_api_window_cursor_grab_set(WSYS_IWindow *window, WSYS_GrabCursorMode mode,
                                    const int32_t bounds[4]);

/* Screen coordinates. */
int WSYS_api_cursor_position_get(WSYS_ISystem *system, int32_t *x, int32_t *y);
int WSYS_api_cursor_position_set(WSYS_ISystem *system, int32_t x, int32_t y);
int WSYS_api_modifier_key_state_get(WSYS_ISystem *system, WSYS_ModifierKeyIndex key, int *is_down);

/* Selection 0 the clipboard, 1 the primary selection. A guarded heap text the caller frees
 * with MEM_free_block, or null. */
char *WSYS_api_clipboard_get(int selection);
void WSYS_api_clipboard_put(const char *text, int selection);
