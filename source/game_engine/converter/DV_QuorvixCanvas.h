/* The game's drawing surface inside an editor window: a rectangle of that window, drawn with
 * its GL context. Mouse positions arrive relative to the region and leave relative to the
 * rectangle. */
#pragma once

#include "RAS_ICanvas.h"

struct ARegion;
struct wmWindow;

class DV_QuorvixCanvas : public RAS_ICanvas
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixCanvas")

  /* area: left, bottom, right, top in window pixels. */
  DV_QuorvixCanvas(wmWindow *win, const RAS_Rect &area, const ARegion *region);
  ~DV_QuorvixCanvas() override = default;

  void Init();
  void BeginFrame() override;
  void EndFrame() override;
  bool BeginDraw() override { return true; }
  void EndDraw() override {}
  void SwapBuffers() override;
  void ClearBuffer(int buffers) override;
  void SetClearColor(float red, float green, float blue, float alpha) override;

  int GetWidth() const override { return m_area.Right() - m_area.Left(); }
  int GetHeight() const override { return m_area.Top() - m_area.Bottom(); }
  int WindowToCanvasX(int x) const override { return x - (m_area.Left() - m_region_left); }
  int WindowToCanvasY(int y) const override { return y - (m_region_top - m_area.Top()); }
  float WindowToNormalizedX(int x) const override;
  float WindowToNormalizedY(int y) const override;

  const RAS_Rect &GetDisplayArea() const override { return m_display_area; }
  void SetDisplayArea(const RAS_Rect &rect) override { m_display_area = rect; }
  const RAS_Rect &GetWindowArea() const override { return m_area; }
  void SetViewport(int x1, int y1, int x2, int y2) override;
  const int *GetViewport() const { return m_viewport; }

  void SetPointerState(int state) override;
  void SetPointerPosition(int x, int y) override;
  int GetPointerState() const override { return m_pointer_state; }
  void MakeScreenshot(const char *) override {}

private:
  int m_pointer_state = POINTER_NORMAL;
  RAS_Rect m_display_area;
  wmWindow *m_win;
  RAS_Rect m_area;
  int m_viewport[4] = {0, 0, 0, 0};
  short m_region_left;
  short m_region_top;
};
