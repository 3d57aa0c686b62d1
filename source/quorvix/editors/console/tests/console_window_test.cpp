/* The console in the real program: the start-up document with its 3D view turned into a
 * console. A line typed at the prompt runs on Return (through the interface script's execute),
 * Ctrl+Space completes the name before the cursor, and the assignments the lines make are in the
 * document saved afterwards. */

#include "console_intern.h"

#include "QKE_document.h"

#include "QVO_readfile.h"

#include "object_types.h"
#include "screen_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

/* The cube's location in a saved document, NaN when there is no cube. */
float cube_location(const fs::path &path, int axis)
{
  float x = std::nanf("");
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return x;
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, "Cube") == 0) {
      x = ob->loc[axis];
    }
  }
  QVO_free_document_data(qfd);
  return x;
}

class ConsoleWindow : public KernelProgramWindow
{
};

TEST_F(ConsoleWindow, TypedLinesRunOnReturnAndTheirChangesAreSaved)
{
  WindowShot shot;
  open_showing(console_space_new, SPACE_CONSOLE, &shot);
  if (HasFatalFailure()) {
    return;
  }
  const fs::path document = folder / "showing.quorv";
  /* The console fills the former 3D view, the largest area, around the window's middle. */
  pointer_to(shot.width / 2, shot.height / 2);
  type_text("import sys;sys.__stdout__.write(str(6*7)+'-ran\\n');sys.__stdout__.flush()");
  press(XK_Return);
  EXPECT_TRUE(wait_output("42-ran")) << "the line never ran\n" << output();

  type_text("qpy.data.objects['Cube'].location.x = 2.5");
  press(XK_Return);
  /* Completion of the name before the cursor: "qpy.da" becomes "qpy.data". */
  type_text("qpy.da");
  press(XK_space, {XK_Control_L});
  type_text(".objects['Cube'].location.y = 1.5");
  press(XK_Return);
  const fs::path saved = save_copy(document, "saved.quorv");
  close_window();
  expect_clean_end(wait_exit());
  ASSERT_FALSE(saved.empty()) << "nothing saved\n" << output();
  EXPECT_FLOAT_EQ(cube_location(saved, 0), 2.5f) << output();
  EXPECT_FLOAT_EQ(cube_location(saved, 1), 1.5f) << "completed, then run\n" << output();
}

/* Keys of a national layout typing characters beyond ASCII: each goes into the line whole, Left
 * and Backspace step over whole characters, and the line runs with them ("\u20ac" and "\u2192"
 * are three bytes of UTF-8 each). */
TEST_F(ConsoleWindow, CharactersBeyondAsciiReachTheRunLineWhole)
{
  WindowShot shot;
  open_showing(console_space_new, SPACE_CONSOLE, &shot);
  if (HasFatalFailure()) {
    return;
  }
  pointer_to(shot.width / 2, shot.height / 2);
  type_text("import sys;sys.__stdout__.write(ascii('v");
  const KeySym arrow = 0x1002192; /* the Unicode keysym of U+2192 */
  for (KeySym sym : {KeySym(XK_eacute), KeySym(XK_EuroSign), arrow, KeySym(XK_ssharp)}) {
    press(sym);
  }
  press(XK_Left);
  press(XK_BackSpace); /* the arrow */
  press(XK_End);
  type_text("')+'-typed\\n');sys.__stdout__.flush()");
  press(XK_Return);
  EXPECT_TRUE(wait_output("'v\\xe9\\u20ac\\xdf'-typed")) << "the line never ran whole\n"
                                                         << output();
  close_window();
  expect_clean_end(wait_exit());
}

/* Completing a name beyond ASCII: the script's cursor counts characters, the line's bytes, so
 * the completed name must leave the cursor after its last byte for the rest of the line to
 * follow it ("gr\u00f6\u00dfe_wert" is ten characters in twelve bytes). */
TEST_F(ConsoleWindow, ANameBeyondAsciiCompletesWithTheCursorBehindIt)
{
  WindowShot shot;
  open_showing(console_space_new, SPACE_CONSOLE, &shot);
  if (HasFatalFailure()) {
    return;
  }
  pointer_to(shot.width / 2, shot.height / 2);
  auto name_start = [&] {
    type_text("gr");
    press(XK_odiaeresis);
  };
  name_start();
  press(XK_ssharp);
  type_text("e_wert = 7");
  press(XK_Return);
  type_text("import sys;sys.__stdout__.write(str(");
  name_start();
  press(XK_space, {XK_Control_L});
  type_text(")+'-completed\\n');sys.__stdout__.flush()");
  press(XK_Return);
  EXPECT_TRUE(wait_output("7-completed")) << "the completed line never ran\n" << output();
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
