/* A key configuration a script made, in the real program on a private X server: it goes on past
 * opening a file, and its key still runs the script's operator there. */

#include "run_program.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "program_window.h"

#include <string>
#include <vector>

namespace
{

/* Binds F5 in its own configuration to an operator that writes ran.txt, saves and opens a file,
 * and says what the opened file's window manager holds. */
const char *const key_script = R"PY(
import qpy
class RanWrite(qpy.types.Operator):
    qv_idname = 'ran.write'
    qv_label = 'Write'
    def execute(self, context):
        with open('ran.txt', 'a') as f:
            f.write('ran\n')
        return {'FINISHED'}
qpy.types.register(RanWrite)
out = open('result.txt', 'w')
def say(*a):
    out.write(' '.join(str(x) for x in a) + '\n')
wm = qpy.context.manager
mine = wm.add_keyconfig('Mine')
wm.active_keyconfig = mine
mine.add_keymap('Window').items.add('ran.write', 'F5', 'PRESS')
qpy.ops.wm.save_as_mainfile(path='saved.quorv')
qpy.ops.wm.open_mainfile(path='saved.quorv')
now = qpy.context.manager
say('configurations', sorted(k.name for k in now.keyconfigs), now.active_keyconfig.name)
kept = now.keyconfigs.get('Mine')
say('items', [i.idname for i in kept.keymaps['Window'].items] if kept else None)
try:
    wm.keyconfigs
except ReferenceError:
    say('the replaced window manager is gone')
say('done')
out.close()
)PY";

class KeyConfigurationWindow : public ProgramWindow
{
};

TEST_F(KeyConfigurationWindow, AScriptsKeyRunsItsOperatorAfterAFileIsOpened)
{
  write_text_file(folder / "keys.py", key_script);
  open(std::vector<std::string>{"-P", "keys.py"});
  ASSERT_FALSE(HasFatalFailure());
  std::string said;
  ASSERT_TRUE(QV_wait_until(
      [&] {
        said = read_text_file(folder / "result.txt");
        return said.find("done\n") != std::string::npos;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(50)))
      << said << output();
  EXPECT_EQ(said, "configurations ['Mine', 'Quorvix'] Mine\n"
                  "items ['ran.write']\n"
                  "the replaced window manager is gone\n"
                  "done\n")
      << output();

  WindowShot shot;
  ASSERT_TRUE(wait_for([&](const WindowShot &s) { return count_of(s, 0x393939) > 100000; }, &shot))
      << "the 3D view never showed\n" << output();
  settle(&shot);
  /* Started without a document the program shows its splash: Escape closes it. */
  pointer_to(shot.width / 2, shot.height / 2);
  key(XK_Escape);
  QV_xtest_sync(display);
  key(XK_F5);
  QV_xtest_sync(display);
  EXPECT_TRUE(QV_wait_until([&] { return read_text_file(folder / "ran.txt") == "ran\n"; },
                            std::chrono::seconds(30), std::chrono::milliseconds(50)))
      << read_text_file(folder / "ran.txt") << output();
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
