/* The script space in the real program: the start-up document with its 3D view turned into a
 * script space without a script, which shows only its background; Shift+Ctrl+Alt+P runs
 * "test.py" from the program's folder, and refuses while there is none. */

#include "ED_script.h"

#include "QKE_document.h"

#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{

namespace fs = std::filesystem;

class ScriptWindow : public KernelProgramWindow
{
protected:
  void run_test_py()
  {
    key(XK_p, {XK_Shift_L, XK_Control_L, XK_Alt_L});
    QV_xtest_sync(display);
  }
};

TEST_F(ScriptWindow, EmptySpaceShowsItsBackgroundAndTheKeyRunsTestPy)
{
  WindowShot shot;
  open_showing(script_space_new, SPACE_SCRIPT, &shot);
  if (HasFatalFailure()) {
    return;
  }
  /* The former 3D view, around the window's middle: one colour, nothing drawn on it. */
  std::set<uint32_t> colours;
  for (int y = shot.height / 2 - 150; y < shot.height / 2 + 150; y++) {
    for (int x = shot.width / 2 - 200; x < shot.width / 2 + 200; x++) {
      colours.insert(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    }
  }
  EXPECT_EQ(colours.size(), 1u) << "a script space without a script draws only its background";

  pointer_to(shot.width / 2, shot.height / 2);
  run_test_py();
  EXPECT_TRUE(wait_output("test.py")) << "a missing test.py is reported\n" << output();
  {
    std::ofstream script(folder / "test.py");
    script << "print('script-ran-' + str(6 * 7), flush=True)\n";
  }
  /* The error's popup at the pointer goes with Escape. */
  key(XK_Escape);
  settle(&shot);
  pointer_to(shot.width / 2 + 20, shot.height / 2 + 20);
  run_test_py();
  EXPECT_TRUE(wait_output("script-ran-42")) << output();
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
