/* The drawing surface of a running game. The game start makes the real one over the 3D view's
 * window area; the engine, the rasterizer, the 2D filters and the mouse input only use this. */
#pragma once

#include "GuardedAllocation.h"
#include "RAS_Rect.h"

class RAS_ICanvas
{
public:
  GUARDED_CLASS_ALLOC("RAS_ICanvas")

  enum BufferType {
    COLOR_BUFFER = 1,
    DEPTH_BUFFER = 2,
  };
  enum PointerState {
    POINTER_INVISIBLE = 1,
    POINTER_NORMAL = 3,
  };

  virtual ~RAS_ICanvas() = default;

  virtual void BeginFrame() = 0;
  /* Restores the saved GL attribute state, saves it again and switches fog off. */
  virtual void EndFrame() = 0;
  virtual bool BeginDraw() = 0;
  virtual void EndDraw() = 0;
  virtual void SwapBuffers() = 0;
  /* buffers: BufferType bits. */
  virtual void ClearBuffer(int buffers) = 0;
  virtual void SetClearColor(float red, float green, float blue, float alpha) = 0;

  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  /* A window pointer position in canvas pixels, and the same normalised to 0 to 1. */
  virtual int WindowToCanvasX(int x) const = 0;
  virtual int WindowToCanvasY(int y) const = 0;
  virtual float WindowToNormalizedX(int x) const = 0;
  virtual float WindowToNormalizedY(int y) const = 0;

  virtual const RAS_Rect &GetDisplayArea() const = 0;
  virtual void SetDisplayArea(const RAS_Rect &rect) = 0;
  /* The canvas inside its window: left, bottom, right, top. */
  virtual const RAS_Rect &GetWindowArea() const = 0;
  /* Canvas pixels, both corners inclusive: the GL viewport gets x2 - x1 + 1 by y2 - y1 + 1. */
  virtual void SetViewport(int x1, int y1, int x2, int y2) = 0;

  /* state: a PointerState, or another cursor shape. */
  virtual void SetPointerState(int state) = 0;
  /* Canvas pixels with the origin at the top left. */
  virtual void SetPointerPosition(int x, int y) = 0;
  virtual int GetPointerState() const = 0;
  virtual void MakeScreenshot(const char *filename) = 0;
};
