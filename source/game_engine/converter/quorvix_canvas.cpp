/*
 * Maps the game's drawing area onto a window of the editor for viewport, clearing, presenting and
 * pointer. Positions relative to the area are shifted by its edges before they reach GL or the
 * window. EndFrame works on GL's attribute stack, which must already hold one pushed entry. The
 * window may be null; presenting and pointer calls then leave the window system alone.
 */
#include "DV_QuorvixCanvas.h"

#include "WM_cursors.h"
#include "WM_window_api.h"
#include "screen_types.h"

#include <GL/gl.h>

DV_QuorvixCanvas::DV_QuorvixCanvas(wmWindow *win, const RAS_Rect &area, const ARegion *region)
    : m_win(win),
      m_area(area),
      m_region_left(short(region ? region->winrct.xmin : area.Left())),
      m_region_top(short(region ? region->winrct.ymax : area.Top()))
{
}

void DV_QuorvixCanvas::Init()
{
  glDepthFunc(GL_LEQUAL);
}

void DV_QuorvixCanvas::BeginFrame()
{
  glEnable(GL_DEPTH_TEST);
  // Needed again although Init set it, since EndFrame restores the editor's depth function.
  glDepthFunc(GL_LEQUAL);
}

/* The editor's attribute state, pushed before the game started, comes back every frame. */
void DV_QuorvixCanvas::EndFrame()
{
  glPopAttrib();
  // Pushing at once keeps the stack depth constant and saves the same state for the next frame.
  // Fog is turned off afterwards, so the saved copy keeps the editor's fog setting.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_FOG);
}

void DV_QuorvixCanvas::SwapBuffers()
{
  if (m_win != nullptr) {
    glDisable(GL_SCISSOR_TEST);
    wm_window_present(m_win);
    glEnable(GL_SCISSOR_TEST);
  }
}

void DV_QuorvixCanvas::ClearBuffer(int buffers)
{
  GLbitfield mask = 0;
  if (buffers & COLOR_BUFFER) {
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (buffers & DEPTH_BUFFER) {
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(mask);
}

void DV_QuorvixCanvas::SetClearColor(float red, float green, float blue, float alpha)
{
  glClearColor(red, green, blue, alpha);
}

float DV_QuorvixCanvas::WindowToNormalizedX(int x) const
{
  return float(WindowToCanvasX(x)) / float(GetWidth());
}

float DV_QuorvixCanvas::WindowToNormalizedY(int y) const
{
  return float(WindowToCanvasY(y)) / float(GetHeight());
}

void DV_QuorvixCanvas::SetViewport(int x1, int y1, int x2, int y2)
{
  const int left = m_area.Left(), bottom = m_area.Bottom();
  m_viewport[0] = left + x1;
  m_viewport[1] = bottom + y1;
  m_viewport[2] = left + x2;
  m_viewport[3] = bottom + y2;
  // Both corners are inclusive: x from 0 to 639 is 640 pixels wide.
  glViewport(left + x1, bottom + y1, x2 - x1 + 1, y2 - y1 + 1);
  glScissor(left + x1, bottom + y1, x2 - x1 + 1, y2 - y1 + 1);
}

void DV_QuorvixCanvas::SetPointerState(int state)
{
  m_pointer_state = state;
  if (m_win == nullptr) {
    return;
  }
  if (state == POINTER_INVISIBLE) {
    WM_window_cursor_set(m_win, WM_CURSOR_NONE);
  }
  else if (state == 2) {
    WM_window_cursor_set(m_win, WM_CURSOR_WAIT);
  }
  else if (state == POINTER_NORMAL) {
    WM_window_cursor_set(m_win, WM_CURSOR_NORMAL);
  }
}

void DV_QuorvixCanvas::SetPointerPosition(int x, int y)
{
  if (m_win != nullptr) {
    // y counts down from the top of the area, while window y counts up.
    WM_pointer_move_to(m_win, m_area.Left() + x, m_area.Top() - y);
  }
}
