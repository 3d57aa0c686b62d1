/*
 * Drives a recording canvas through the RAS_ICanvas interface and checks what reaches it, from the
 * calls of one frame to coordinate conversion and stored state.
 */
#include "recording_canvas.h"

#include <gtest/gtest.h>

/* What a frame of the engine asks of the canvas, through the interface only. */
static void draw_full_frame(RAS_ICanvas &canvas)
{
  canvas.BeginFrame();
  canvas.SetViewport(0, 0, canvas.GetWidth(), canvas.GetHeight());
  canvas.SetClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  canvas.ClearBuffer(RAS_ICanvas::COLOR_BUFFER | RAS_ICanvas::DEPTH_BUFFER);
  canvas.EndFrame();
  canvas.SwapBuffers();
}

TEST(CanvasInterface, FrameCallsReachTheStandIn)
{
  RecordingCanvas recording(RAS_Rect(10, 20, 650, 500));
  draw_full_frame(recording);

  EXPECT_EQ(recording.frames_begun, 1);
  EXPECT_EQ(recording.frames_ended, 1);
  EXPECT_EQ(recording.swaps, 1);
  ASSERT_EQ(recording.viewports.size(), 1u);
  // The area is 650 - 10 = 640 wide and 500 - 20 = 480 high.
  EXPECT_EQ(recording.viewports[0].x2, 640);
  EXPECT_EQ(recording.viewports[0].y2, 480);
  ASSERT_EQ(recording.clears.size(), 1u);
  // The colour and depth bits combined.
  EXPECT_EQ(recording.clears[0], 3);
  EXPECT_FLOAT_EQ(recording.clear_color[2], 0.3f);
}

TEST(CanvasInterface, WindowPositionsBecomeCanvasPixels)
{
  RecordingCanvas recording(RAS_Rect(10, 20, 650, 500));
  recording.window_height = 600;
  const RAS_ICanvas &canvas = recording;

  /* The area's top is 100 pixels below the window's top. */
  EXPECT_EQ(canvas.WindowToCanvasX(10), 0);
  // The area's top edge is at 500 counted from the bottom of a window 600 high, hence row 600 -
  // 500 = 100 from the top.
  EXPECT_EQ(canvas.WindowToCanvasY(100), 0);
  EXPECT_EQ(canvas.WindowToCanvasX(330), 320);
  // 330 - 10 = 320 is half of the width 640; for y, 340 - 100 = 240 is half of the height 480.
  EXPECT_FLOAT_EQ(canvas.WindowToNormalizedX(330), 0.5f);
  EXPECT_FLOAT_EQ(canvas.WindowToNormalizedY(340), 0.5f);
}

TEST(CanvasInterface, DisplayAreaReadsBackAsStored)
{
  RecordingCanvas recording(RAS_Rect(0, 0, 100, 100));
  RAS_ICanvas &canvas = recording;
  canvas.SetDisplayArea(RAS_Rect(5, 6, 70, 80));
  EXPECT_EQ(canvas.GetDisplayArea().Left(), 5);
  EXPECT_EQ(canvas.GetDisplayArea().Top(), 80);
  // The width is right minus left, 70 - 5.
  EXPECT_EQ(canvas.GetDisplayArea().Width(), 65);
  canvas.SetPointerState(RAS_ICanvas::POINTER_INVISIBLE);
  EXPECT_EQ(canvas.GetPointerState(), 1);
}
