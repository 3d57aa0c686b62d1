/* The whole game tried as a new user would: a cube falls onto a plane while an always sensor
 * runs a python controller that counts frames into GameLogic.globalDict and saves it; R fires a
 * game actuator that restarts the game, Q one that quits it. The count goes on over the restart
 * while names the script put on GameLogic do not, and doc.qgeconf, read back by python3's
 * marshal, holds the last count. */

#include "game_window_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "QVI_listbase.h"

#include "logic_types.h"
#include "object_types.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;

testing::Environment *const reader_env = testing::AddGlobalTestEnvironment(new ReaderStartUp);

constexpr const char *kMakeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 10.0)\n"
    "cube.game.physics_type = 'DYNAMIC'\n"
    "qpy.ops.mesh.primitive_plane_add()\n"
    "plane = qpy.context.active_object\n"
    "plane.scale = (20.0, 20.0, 1.0)\n"
    "plane.game.physics_type = 'STATIC'\n"
    "s.objects.active = cube\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[0].pulse_true_level = True\n"
    "cube.game.sensors[0].frequency = 0\n"
    "for key in ('R', 'Q'):\n"
    "    qpy.ops.logic.sensor_add(type='KEYBOARD')\n"
    "    cube.game.sensors[-1].key = key\n"
    "qpy.ops.logic.controller_add(type='PYTHON', name='Count')\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Restart')\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Quit')\n"
    "t = qpy.data.texts.new('count.py')\n"
    "t.write('import GameLogic, qge\\n'\n"
    "        'assert qge.logic is GameLogic and qge.constraints.__name__ == \"PhysicsConstraints\"\\n'\n"
    "        'd = GameLogic.globalDict\\n'\n"
    "        'd[\"frames\"] = d.get(\"frames\", 0) + 1\\n'\n"
    "        'with open(\"counts.txt\", \"a\") as f:\\n'\n"
    "        '    if not hasattr(GameLogic, \"seen\"):\\n'\n"
    "        '        GameLogic.seen = True\\n'\n"
    "        '        f.write(\"run\\\\n\")\\n'\n"
    "        '    f.write(\"%d\\\\n\" % d[\"frames\"])\\n'\n"
    "        'GameLogic.saveGlobalDict()\\n')\n"
    "cube.game.controllers[0].text = t\n"
    "for mode in ('RESTART', 'QUIT'):\n"
    "    qpy.ops.logic.actuator_add(type='GAME')\n"
    "    cube.game.actuators[-1].mode = mode\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

/* Links bricks in the saved document as dragging between link buttons does: scripts have no
 * way to link bricks. */
template <typename From, typename To>
void link(ListBase &from_list, int from, ListBase &to_list, std::initializer_list<int> to)
{
  From *brick = static_cast<From *>(QVI_list_link_at(&from_list, from));
  ASSERT_NE(brick, nullptr);
  brick->links = static_cast<To **>(MEM_alloc_block_zeroed(sizeof(To *) * to.size(), "links"));
  for (int i : to) {
    To *target = static_cast<To *>(QVI_list_link_at(&to_list, i));
    ASSERT_NE(target, nullptr);
    brick->links[brick->totlinks++] = target;
  }
}

struct GameGlobalDictWindow : GameWindowTest {
};

TEST_F(GameGlobalDictWindow, TheCountOutlivesARestartAndIsSaved)
{
  make_document(kMakeScript);
  {
    QuorvFileData *qfd = QVO_read_document_file((folder / "doc.quorv").c_str(), nullptr);
    ASSERT_NE(qfd, nullptr);
    Object *cube = named<Object>(qfd->main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    for (int i = 0; i < 3; i++) {
      link<bSensor, bController>(cube->sensors, i, cube->controllers, {i});
    }
    link<bController, bActuator>(cube->controllers, 1, cube->actuators, {0});
    link<bController, bActuator>(cube->controllers, 2, cube->actuators, {1});
    ASSERT_EQ(QVO_write_file(qfd->main, (folder / "doc.quorv").c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
  }

  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(press_until(XK_r, [&] { return times_printed(kGameStarted) >= 2; })) << output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(press_until(XK_q, [&] { return times_printed(kGameFinished) >= 2; })) << output();
  EXPECT_EQ(output().find("Python script error"), std::string::npos) << output();

  std::istringstream in(read_text_file(folder / "counts.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "run");
  EXPECT_EQ(lines[1], "1");
  size_t second_run = 0;
  for (size_t i = 1; i < lines.size(); i++) {
    if (lines[i] == "run") {
      EXPECT_EQ(second_run, 0u) << "one restart";
      second_run = i;
    }
  }
  ASSERT_GT(second_run, 1u) << "the restart dropped GameLogic.seen";
  ASSERT_LT(second_run + 1, lines.size());
  EXPECT_EQ(std::stoi(lines[second_run + 1]), std::stoi(lines[second_run - 1]) + 1)
      << "the count goes on over the restart";
  EXPECT_GE(std::stoi(lines[second_run - 1]), 20) << "counted every logic frame for a second";

  write_text_file(folder / "read.py",
                  "import marshal\n"
                  "print(marshal.load(open('doc.qgeconf', 'rb')))\n");
  const Outcome read = run_program("/usr/bin/python3", {"read.py"}, folder);
  EXPECT_EQ(read.out, "{'frames': " + lines.back() + "}\n") << read.err;
}

} // namespace
