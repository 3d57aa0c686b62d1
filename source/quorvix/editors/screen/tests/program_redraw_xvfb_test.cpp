/* Screen changes in the program's window leave nothing behind: after maximising the 3D view
 * and back (ctrl Up, ctrl Down), and after stepping to another screen and back (ctrl Right,
 * ctrl Left), the window shows exactly the picture of before, areas whose editors draw nothing
 * yet included. The info header's memory figure is left out: it follows every allocation. */

#include "program_window.h"

namespace
{

constexpr int kViewX = 480, kViewY = 470;

/* The picture without the info header's strip along the top, whose scene statistics end with
 * the memory in use. */
WindowShot steady(const WindowShot &shot)
{
  constexpr int info_header_rows = 28;
  WindowShot result = shot;
  const size_t rows = size_t(std::min(info_header_rows, result.height));
  std::fill_n(result.pixels.begin(), rows * size_t(result.width), 0u);
  return result;
}

class ProgramRedraw : public ProgramWindow
{
protected:
  /* Keys, with a change on screen after the first press; then the picture must come back to
   * before, pixel for pixel. */
  void expect_round_trip(const WindowShot &before, KeySym there, KeySym back, const char *name)
  {
    WindowShot away, after;
    key(there, {XK_Control_L});
    ASSERT_TRUE(wait_changed(before, &away)) << name << ": the first key changed nothing";
    settle(&away);
    key(back, {XK_Control_L});
    const bool same = wait_for([&](const WindowShot &shot) { return steady(shot) == steady(before); }, &after);
    if (!same) {
      settle(&after);
      const std::string stem = std::string(QV_SCREENSHOT_DIR "/program_redraw_") + name;
      before.save(stem + "_before.ppm");
      away.save(stem + "_away.ppm");
      after.save(stem + "_after.ppm");
    }
    EXPECT_TRUE(same) << name << ": " << steady(after).difference(steady(before));
  }
};

TEST_F(ProgramRedraw, MaximisingTheViewAndBackRestoresEveryPixel)
{
  WindowShot before;
  start(&before);
  if (HasFatalFailure()) {
    return;
  }
  pointer_to(kViewX, kViewY);
  settle(&before);
  expect_round_trip(before, XK_Up, XK_Down, "maximise");
  /* Twice: the first trip must not have left the window in a state of its own. */
  expect_round_trip(before, XK_Up, XK_Down, "maximise_again");
}

TEST_F(ProgramRedraw, SteppingToAnotherScreenAndBackRestoresEveryPixel)
{
  WindowShot shot;
  start(&shot);
  if (HasFatalFailure()) {
    return;
  }
  pointer_to(kViewX, kViewY);
  settle(&shot);
  /* A second screen, made from the search, then told apart by its open tool shelf. */
  const WindowShot first_screen = shot;
  WindowShot next;
  key(XK_space);
  ASSERT_TRUE(wait_changed(shot, &next)) << "space opened no search";
  settle(&next);
  shot = next;
  type("new screen");
  ASSERT_TRUE(wait_changed(shot, &next)) << "typing showed nothing in the search";
  settle(&next);
  key(XK_Return);
  ASSERT_TRUE(wait_for([&](const WindowShot &s) { return steady(s) == steady(first_screen); }, &next))
      << "the new screen does not look like the one it was made from: "
      << steady(next).difference(steady(first_screen));
  key(XK_t);
  ASSERT_TRUE(wait_changed(first_screen, &next)) << "T opened no tool shelf";
  settle(&next);
  const WindowShot second_screen = next;
  key(XK_Left, {XK_Control_L});
  ASSERT_TRUE(wait_changed(second_screen, &next)) << "ctrl Left stayed on the new screen";
  settle(&next);
  const WindowShot before = next;
  expect_round_trip(before, XK_Right, XK_Left, "screens");
}

} // namespace
