/* A canvas for tests: a window area with no window behind it; it keeps every viewport, clear and
 * pointer call so a test can see what the engine asked for. */
#pragma once

#include "RAS_ICanvas.h"

#include <vector>

class RecordingCanvas : public RAS_ICanvas
{
public:
  struct Viewport {
    int x1, y1, x2, y2;
  };

  explicit RecordingCanvas(const RAS_Rect &window_area) : m_window_area(window_area) {}

  void BeginFrame() override { frames_begun++; }
  void EndFrame() override { frames_ended++; }
  bool BeginDraw() override { return true; }
  void EndDraw() override {}
  void SwapBuffers() override { swaps++; }
  void ClearBuffer(int buffers) override { clears.push_back(buffers); }
  void SetClearColor(float red, float green, float blue, float alpha) override
  {
    clear_color[0] = red;
    clear_color[1] = green;
    clear_color[2] = blue;
    clear_color[3] = alpha;
  }

  int GetWidth() const override { return m_window_area.Width(); }
  int GetHeight() const override { return m_window_area.Height(); }
  int WindowToCanvasX(int x) const override { return x - m_window_area.Left(); }
  /* Window y runs down from the top of the window; canvas y from the top of the area. */
  int WindowToCanvasY(int y) const override { return y - (window_height - m_window_area.Top()); }
  float WindowToNormalizedX(int x) const override
  {
    return float(WindowToCanvasX(x)) / float(GetWidth());
  }
  float WindowToNormalizedY(int y) const override
  {
    return float(WindowToCanvasY(y)) / float(GetHeight());
  }

  const RAS_Rect &GetDisplayArea() const override { return m_display_area; }
  void SetDisplayArea(const RAS_Rect &rect) override { m_display_area = rect; }
  const RAS_Rect &GetWindowArea() const override { return m_window_area; }
  void SetViewport(int x1, int y1, int x2, int y2) override
  {
    viewports.push_back({x1, y1, x2, y2});
  }

  void SetPointerState(int state) override { m_pointer_state = state; }
  void SetPointerPosition(int x, int y) override
  {
    pointer_x = x;
    pointer_y = y;
  }
  int GetPointerState() const override { return m_pointer_state; }
  void MakeScreenshot(const char * /*filename*/) override {}

  int window_height = 0;
  int frames_begun = 0;
  int frames_ended = 0;
  int swaps = 0;
  int pointer_x = -1;
  int pointer_y = -1;
  float clear_color[4] = {0, 0, 0, 0};
  std::vector<int> clears;
  std::vector<Viewport> viewports;

private:
  RAS_Rect m_window_area;
  RAS_Rect m_display_area;
  int m_pointer_state = POINTER_NORMAL;
};
