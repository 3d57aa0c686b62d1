/* A canvas over the tests' current GL context: clears, clear colours and viewports reach GL
 * (the viewport as the window canvas sets it, both corners inclusive) and are recorded too. */
#pragma once

#include "recording_canvas.h"

#include <GL/glew.h>

class GLTestCanvas : public RecordingCanvas
{
public:
  GLTestCanvas(int width, int height) : RecordingCanvas(RAS_Rect(0, 0, width, height))
  {
    SetDisplayArea(RAS_Rect(0, 0, width, height));
  }

  void ClearBuffer(int buffers) override
  {
    RecordingCanvas::ClearBuffer(buffers);
    GLbitfield bits = 0;
    if (buffers & COLOR_BUFFER) {
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (buffers & DEPTH_BUFFER) {
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(bits);
  }
  void SetClearColor(float red, float green, float blue, float alpha) override
  {
    RecordingCanvas::SetClearColor(red, green, blue, alpha);
    glClearColor(red, green, blue, alpha);
  }
  void SetViewport(int x1, int y1, int x2, int y2) override
  {
    RecordingCanvas::SetViewport(x1, y1, x2, y2);
    glViewport(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  }
};
