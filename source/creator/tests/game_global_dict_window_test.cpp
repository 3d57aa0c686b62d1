/* The whole game tried as a new user would: a red cube falls onto a plane before a green horizon
 * while an always sensor runs a python controller that counts frames into GameLogic.globalDict
 * and saves it; R fires a game actuator that restarts the game, Q one that quits it. In textured
 * shading the game shows the world's colour and the cube going down, the count grows by about
 * 60 a second and goes on over the restart while names the script put on GameLogic do not;
 * doc.qgeconf, read back by python3's marshal, holds the last count, and the editor's python and
 * scene are left as they were. A document flagged to start its game runs it at once under -Y. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;

/* Gravity is low so that the fall lasts long enough to be watched. */
constexpr const char *kMakeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "if s.world is None:\n"
    "    s.world = qpy.data.worlds.new('World')\n"
    "s.world.horizon_color = (0.0, 1.0, 0.0)\n"
    "s.game_data.physics_gravity = 0.5\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 6.0)\n"
    "cube.game.physics_type = 'DYNAMIC'\n"
    "red = qpy.data.materials.new('Red')\n"
    "red.diffuse_color = (1.0, 0.0, 0.0)\n"
    "cube.active_material = red\n"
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
    "t.write('import GameLogic, qge, time\\n'\n"
    "        'assert qge.logic is GameLogic and qge.constraints.__name__ == \"PhysicsConstraints\"\\n'\n"
    "        'd = GameLogic.globalDict\\n'\n"
    "        'd[\"frames\"] = d.get(\"frames\", 0) + 1\\n'\n"
    "        'with open(\"counts.txt\", \"a\") as f:\\n'\n"
    "        '    if not hasattr(GameLogic, \"seen\"):\\n'\n"
    "        '        GameLogic.seen = True\\n'\n"
    "        '        f.write(\"run\\\\n\")\\n'\n"
    "        '    f.write(\"%d %.4f\\\\n\" % (d[\"frames\"], time.monotonic()))\\n'\n"
    "        'GameLogic.saveGlobalDict()\\n')\n"
    "cube.game.controllers[0].text = t\n"
    "for mode in ('RESTART', 'QUIT'):\n"
    "    qpy.ops.logic.actuator_add(type='GAME')\n"
    "    cube.game.actuators[-1].mode = mode\n";

std::string make_script(bool auto_start)
{
  return std::string(kMakeScript) + "s.game_data.auto_start = " + (auto_start ? "True" : "False") +
         "\nqpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";
}

/* Each draw of the 3D view's header writes the editor's search path and module names, with
 * how many draws there have been. The script's own globals are gone by the time it draws. */
constexpr const char *kEditorPythonScript =
    "import qpy\n"
    "def probe(cls):\n"
    "    original = cls.draw\n"
    "    draws = [0]\n"
    "    def draw(self, context):\n"
    "        original(self, context)\n"
    "        sys, os = __import__('sys'), __import__('os')\n"
    "        draws[0] += 1\n"
    "        with open('python.tmp', 'w') as f:\n"
    "            f.write('%d\\n%r\\n%r\\n' % (draws[0], sys.path, sorted(sys.modules)))\n"
    "        os.replace('python.tmp', 'python.txt')\n"
    "    cls.draw = draw\n"
    "probe(qpy.types.VIEW3D_HT_header)\n";

/* One logic frame as the controller wrote it. */
struct Frame {
  int count;
  double seconds;
};

/* The frames of each run, in order. */
std::vector<std::vector<Frame>> read_runs(const std::string &text)
{
  std::vector<std::vector<Frame>> runs;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line == "run") {
      runs.emplace_back();
    }
    else if (!runs.empty()) {
      std::istringstream fields(line);
      Frame frame{};
      fields >> frame.count >> frame.seconds;
      runs.back().push_back(frame);
    }
  }
  return runs;
}

struct GameGlobalDictWindow : GameWindowTest {
  void make_linked_document(bool auto_start)
  {
    make_document(make_script(auto_start));
    link_bricks(folder / "doc.quorv", [](Main *main) {
      Object *cube = named<Object>(main->objects, "Cube");
      ASSERT_NE(cube, nullptr);
      for (int i = 0; i < 3; i++) {
        link_sensor(cube, i, {i});
      }
      link_controller(cube, 1, {0});
      link_controller(cube, 2, {1});
    });
  }
  std::vector<std::vector<Frame>> runs()
  {
    return read_runs(read_text_file(folder / "counts.txt"));
  }
  /* The editor's python as its header last drew it: draws, then the state. */
  std::pair<int, std::string> editor_python()
  {
    const std::string text = read_text_file(folder / "python.txt");
    const size_t end = text.find('\n');
    if (end == std::string::npos) {
      return {0, text};
    }
    /* A draw count that does not read whole (a file caught mid-write) is no draw. */
    int draws = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + end, draws);
    if (error != std::errc() || stop != text.data() + end) {
      return {-1, text};
    }
    return {draws, text.substr(end + 1)};
  }
  static bool red(int r, int g, int b) { return r > 100 && g < 40 && b < 40; }
  /* The red pixels the editor shows now (its 3D cursor and buttons), which are not the cube. */
  void note_editor_red()
  {
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    width = attributes.width;
    editor_red.assign(size_t(attributes.width) * size_t(attributes.height), false);
    ASSERT_TRUE(visit_pixels([&](int x, int y, int r, int g, int b) {
      editor_red[size_t(y) * size_t(width) + size_t(x)] = red(r, g, b);
    }));
  }
  /* The mean row of the cube's red pixels, -1 when it does not show. */
  double cube_row()
  {
    long n = 0;
    double rows = 0.0;
    visit_pixels([&](int x, int y, int r, int g, int b) {
      const size_t at = size_t(y) * size_t(width) + size_t(x);
      if (red(r, g, b) && at < editor_red.size() && !editor_red[at]) {
        n++;
        rows += y;
      }
    });
    return n < 200 ? -1.0 : rows / double(n);
  }

  int width = 0;
  std::vector<bool> editor_red;
};

TEST_F(GameGlobalDictWindow, TheWholeGameFromTheEditor)
{
  make_linked_document(false);
  ASSERT_FALSE(HasFailure());
  write_text_file(folder / "probe.py", kEditorPythonScript);

  open_window({"-Y", "doc.quorv", "-P", "probe.py"});
  QV_xtest_key(display, XK_z, {XK_Alt_L});
  const auto green = [](int r, int g, int b) { return r == 0 && g == 255 && b == 0; };
  const long green_before = count_pixels(green);
  note_editor_red();
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  const std::pair<int, std::string> before = editor_python();
  ASSERT_GT(before.first, 0) << "the editor's header drew before the game";

  EXPECT_TRUE(shows(green, green_before + 10000)) << "the world's colour behind the game";
  double first_row = -1.0;
  ASSERT_TRUE(QV_wait_until([&] { return (first_row = cube_row()) >= 0.0; },
                            std::chrono::seconds(30), std::chrono::milliseconds(20)))
      << "the red cube never showed";
  double row = first_row;
  EXPECT_TRUE(QV_wait_until([&] { return (row = cube_row()) > first_row + 20.0; },
                            std::chrono::seconds(30), std::chrono::milliseconds(50)))
      << "the cube stayed at row " << first_row << ", now " << row;
  /* Counting for at least two seconds measures the rate within a few frames. */
  ASSERT_TRUE(QV_wait_until(
      [&] {
        const auto now = runs();
        return !now.empty() && now[0].size() > 1 &&
               now[0].back().seconds - now[0].front().seconds > 2.0;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(50)));

  ASSERT_TRUE(press_until(XK_r, [&] { return times_printed(kGameStarted) >= 2; })) << output();
  /* The restarted game has counted, however long a loaded machine took to start it. */
  ASSERT_TRUE(QV_wait_until(
      [&] {
        const auto now = runs();
        return now.size() == 2 && !now[1].empty();
      },
      std::chrono::seconds(60), std::chrono::milliseconds(50)))
      << output();
  ASSERT_TRUE(press_until(XK_q, [&] { return times_printed(kGameFinished) >= 2; })) << output();
  EXPECT_EQ(output().find("Python script error"), std::string::npos) << output();

  const std::vector<std::vector<Frame>> counted = runs();
  ASSERT_EQ(counted.size(), 2u) << "the restart drops GameLogic.seen: one run before, one after";
  ASSERT_GE(counted[0].size(), 2u);
  ASSERT_FALSE(counted[1].empty());
  EXPECT_EQ(counted[0].front().count, 1);
  EXPECT_EQ(counted[1].front().count, counted[0].back().count + 1)
      << "the count goes on over the restart";
  /* Logic runs in fixed tics of the real-time clock: never faster than 60 a second, and slower
   * only when drawing takes longer than several tics, since one draw catches up at most five
   * tics. The frames one draw runs come back to back; a gap of 2 ms starts the next draw. */
  const Frame &first = counted[0].front(), &last = counted[0].back();
  const double span = last.seconds - first.seconds;
  const double rate = (last.count - first.count) / span;
  int draws = 1;
  for (size_t i = 1; i < counted[0].size(); i++) {
    draws += counted[0][i].seconds - counted[0][i - 1].seconds > 0.002 ? 1 : 0;
  }
  const double drawn_rate = draws / span;
  EXPECT_GT(rate, 0.75 * std::min(60.0, 5.0 * drawn_rate)) << draws << " draws in " << span << " s";
  EXPECT_LT(rate, 64.0);

  write_text_file(folder / "read.py",
                  "import marshal\n"
                  "print(marshal.load(open('doc.qgeconf', 'rb')))\n");
  const Outcome read = run_program("/usr/bin/python3", {"read.py"}, folder);
  EXPECT_EQ(read.out, "{'frames': " + std::to_string(counted[1].back().count) + "}\n") << read.err;

  std::pair<int, std::string> after;
  EXPECT_TRUE(QV_wait_until([&] { return (after = editor_python()).first > before.first; },
                            std::chrono::seconds(30), std::chrono::milliseconds(50)))
      << "the editor's header never drew again";
  EXPECT_EQ(after.second, before.second) << "the editor's sys.path and sys.modules";

  /* The game moved its own copy of the cube, not the editor's. */
  ASSERT_FALSE(QV_xtest_save_copy(display, (folder / "doc.quorv").string(),
                                  (folder / "after.quorv").string())
                   .empty())
      << output();
  QuorvFileData *saved = QVO_read_document_file((folder / "after.quorv").c_str(), nullptr);
  ASSERT_NE(saved, nullptr);
  const Object *cube = named<Object>(saved->main->objects, "Cube");
  EXPECT_TRUE(cube != nullptr && cube->loc[2] == 6.0f) << "the editor's cube stays up";
  EXPECT_EQ(QVI_list_count(&saved->main->objects), 4) << "camera, lamp, cube and plane";
  QVO_free_document_data(saved);
}

TEST_F(GameGlobalDictWindow, AutoStartRunsTheGameAtOnceUnderY)
{
  make_linked_document(true);
  ASSERT_FALSE(HasFailure());
  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(printed(kGameStarted)) << output();
  EXPECT_TRUE(QV_wait_until([&] { return !runs().empty(); }, std::chrono::seconds(30),
                            std::chrono::milliseconds(50)))
      << "the document's logic runs";
  ASSERT_TRUE(press_until(XK_q, [&] { return times_printed(kGameFinished) >= 1; })) << output();
}

} // namespace
