/* What scripts read of the document stays whole: after an undo, redo or file open from a running
 * script (with a window, where the program keeps an undo stack), and in the stored defaults of
 * operator settings no call has set. */

#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct DocumentState : testing::Test {
  fs::path folder;
  int pid = -1;

  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "qv_docstate_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = fs::canonical(pattern);
  }
  void TearDown() override
  {
    QV_test_program_stop(&pid);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  /* Runs the script of that name in the folder in the program with a window, until the script
   * writes "done" to result.txt; what it wrote there. */
  std::string run_windowed(const char *script)
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(),
                                std::vector<std::string>{"-P", script});
    EXPECT_GE(pid, 0);
    std::string text;
    const bool finished = pid >= 0 && QV_wait_until(
                                          [&] {
                                            text = read_text_file(folder / "result.txt");
                                            return text.find("done\n") != std::string::npos;
                                          },
                                          std::chrono::seconds(120),
                                          std::chrono::milliseconds(50));
    QV_test_program_stop(&pid);
    EXPECT_TRUE(finished) << text << read_text_file(folder / "out.txt");
    return text;
  }
  /* Writes the script of that name, body between the lines every such script shares, and runs
   * it with a window: say(label) writes a line of the label and what the body's state()
   * returns. What the script wrote. */
  std::string run_saying(const char *script, const std::string &body)
  {
    write_text_file(folder / script, "import qpy\n"
                                     "out = open('result.txt', 'w')\n"
                                     "def say(label):\n"
                                     "    out.write('%s %s\\n' % (label, state()))\n"
                                     "    out.flush()\n" +
                                         body +
                                         "out.write('done\\n')\n"
                                         "out.close()\n");
    return run_windowed(script);
  }
};

/* Array settings of key map items that leave them unset: each reads its default, all zeros. */
TEST_F(DocumentState, UnsetOperatorArraysReadTheirDefaults)
{
  write_text_file(folder / "defaults.py", R"PY(
import qpy
out = open('out.txt', 'w')
wanted = {'particle.brush_radial_control': ('initial_mouse',),
          'sculpt.radial_control': ('initial_mouse',),
          'sculpt.brush_stroke': ('scale', 'clip_tolerance', 'initial_mouse'),
          'paint.grab_clone': ('delta',),
          'paint.sample_color': ('location',),
          'paint.clone_cursor_set': ('location',),
          'uv.tile_set': ('tile',)}
# A deep call between the reads leaves other values on the stack.
def deep(n):
    return 0 if n == 0 else deep(n - 1) + 1
for keymap in qpy.data.window_managers[0].active_keyconfig.keymaps:
    for item in keymap.items:
        for name in wanted.pop(item.idname, ()):
            first = list(getattr(item.properties, name))
            deep(200)
            second = list(getattr(item.properties, name))
            out.write('%s.%s %s %s\n' % (item.idname, name, first, second))
out.write('missing %s\n' % sorted(wanted))
out.close()
)PY");
  const Outcome run = run_quorvix({"-b", "-P", "defaults.py"}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = read_text_file(folder / "out.txt");
  const struct {
    const char *setting, *zeros;
  } cases[] = {
      {"particle.brush_radial_control.initial_mouse", "[0, 0] [0, 0]"},
      {"sculpt.radial_control.initial_mouse", "[0, 0] [0, 0]"},
      {"sculpt.brush_stroke.scale", "[0.0, 0.0, 0.0] [0.0, 0.0, 0.0]"},
      {"sculpt.brush_stroke.clip_tolerance", "[0.0, 0.0, 0.0] [0.0, 0.0, 0.0]"},
      {"sculpt.brush_stroke.initial_mouse", "[0.0, 0.0] [0.0, 0.0]"},
      {"paint.grab_clone.delta", "[0.0, 0.0] [0.0, 0.0]"},
      {"paint.sample_color.location", "[0, 0] [0, 0]"},
      {"paint.clone_cursor_set.location", "[0.0, 0.0, 0.0] [0.0, 0.0, 0.0]"},
      {"uv.tile_set.tile", "[0, 0] [0, 0]"},
      {"missing", "[]"},
  };
  for (const auto &c : cases) {
    EXPECT_NE(text.find(std::string(c.setting) + " " + c.zeros + "\n"), std::string::npos)
        << c.setting << "\n"
        << text << run.err;
  }
}

/* An undo or an open replaces the whole main database under the script: qpy.data must follow it
 * (reading the replaced one read freed memory), and each undo step gives back its state. */
TEST_F(DocumentState, ScriptDataFollowsUndoRedoAndOpen)
{
  QV_XVFB_REQUIRE();
  const std::string text = run_saying("undo.py", R"PY(
data = qpy.data
def state():
    names = sorted(o.name for o in qpy.data.objects)
    held = sorted(o.name for o in data.objects)
    return '%s %s %d' % (','.join(names), 'same' if held == names else 'held',
                         len(qpy.data.meshes))
say('start')
qpy.ops.mesh.primitive_cube_add(location=(2, 0, 0))
say('add')
qpy.ops.object.duplicate()
say('dup')
qpy.ops.ed.undo()
say('undo')
qpy.ops.ed.undo()
say('undo')
qpy.ops.ed.redo()
say('redo')
qpy.ops.wm.save_as_mainfile(path='kept.quorv')
qpy.ops.ed.undo()
say('undo')
qpy.ops.wm.open_mainfile(path='kept.quorv')
say('open')
)PY");
  EXPECT_EQ(text, "start Camera,Cube,Lamp same 1\n"
                  "add Camera,Cube,Lamp,Mesh same 2\n"
                  "dup Camera,Cube,Lamp,Mesh,Mesh.001 same 2\n"
                  "undo Camera,Cube,Lamp,Mesh same 2\n"
                  "undo Camera,Cube,Lamp same 1\n"
                  "redo Camera,Cube,Lamp,Mesh same 2\n"
                  "undo Camera,Cube,Lamp same 1\n"
                  "open Camera,Cube,Lamp,Mesh same 2\n"
                  "done\n");
}

/* Undo back past making a linked object local, and forth again: the object is linked before and
 * local after, never lost, and going back twice leaves one linked copy. */
TEST_F(DocumentState, UndoPastMakingALinkedObjectLocal)
{
  QV_XVFB_REQUIRE();
  write_text_file(folder / "lib.py", "import qpy\n"
                                     "qpy.ops.mesh.primitive_cube_add()\n"
                                     "qpy.context.active_object.name = 'Shared'\n"
                                     "qpy.ops.wm.save_as_mainfile(path='lib.quorv')\n");
  const Outcome lib = run_quorvix({"-b", "-P", "lib.py"}, folder);
  ASSERT_EQ(lib.status, 0) << lib.err;
  const std::string text = run_saying("local.py", R"PY(
import os
def state():
    objects = sorted((o.name, o.library is not None) for o in qpy.data.objects if o.name == 'Shared')
    return '%s %s' % (objects, 'Shared' in qpy.context.scene.objects)
qpy.ops.wm.save_as_mainfile(path='main.quorv')
qpy.ops.wm.link_append(directory=os.path.abspath('lib.quorv') + '/Object/', filename='Shared',
                       link=True)
for o in qpy.context.scene.objects:
    o.selected = o.name == 'Shared'
qpy.ops.object.make_local(type='SELECTED_OBJECTS')
say('local')
qpy.ops.ed.undo()
say('undo')
qpy.ops.ed.redo()
say('redo')
qpy.ops.ed.undo()
say('undo')
)PY");
  EXPECT_EQ(text, "local [('Shared', False)] True\n"
                  "undo [('Shared', True)] True\n"
                  "redo [('Shared', False), ('Shared', True)] True\n"
                  "undo [('Shared', True)] True\n"
                  "done\n");
}

} // namespace
