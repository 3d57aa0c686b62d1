/* Objects added and ended while a game runs, tried as a new user would: a cube whose always
 * sensor (every 30th frame) fires an add-object actuator that adds a hidden-layer sphere for
 * 50 frames, a python controller that logs every frame the scene's object count and what a ray
 * straight down from the cube hits, and E bound to an end-object actuator. Under
 * `quorvix -Y doc.quorv` and P the count rises by one every half second, each sphere leaves a
 * second after it came, the ray finds the plane's quad at z 0, and E ends the cube (its log
 * stops). */

#include "brick_links.h"
#include "game_window_fixture.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

/* Sensors: 0 always every 30th frame, 1 always every frame, 2 key E. Controllers: 0 AND (adds),
 * 1 the logger, 2 AND (ends). Actuators: 0 add the sphere, 1 end the cube. */
constexpr const char *kMakeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 3.0)\n"
    "qpy.ops.mesh.primitive_plane_add()\n"
    "plane = qpy.context.active_object\n"
    "plane.name = 'Plane'\n"
    "plane.scale = (20.0, 20.0, 1.0)\n"
    "qpy.ops.mesh.primitive_uv_sphere_add()\n"
    "sphere = qpy.context.active_object\n"
    "sphere.name = 'Spark'\n"
    "sphere.game.physics_type = 'NO_COLLISION'\n"
    "sphere.layers[1] = True\n"
    "sphere.layers[0] = False\n"
    "s.objects.active = cube\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[0].pulse_true_level = True\n"
    "cube.game.sensors[0].frequency = 29\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[1].pulse_true_level = True\n"
    "cube.game.sensors[1].frequency = 0\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD')\n"
    "cube.game.sensors[2].key = 'E'\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Adds')\n"
    "qpy.ops.logic.controller_add(type='PYTHON', name='Log')\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Ends')\n"
    "t = qpy.data.texts.new('log.py')\n"
    "t.write('import GameLogic\\n'\n"
    "        'own = GameLogic.getCurrentController().owner\\n'\n"
    "        'd = GameLogic.globalDict\\n'\n"
    "        'd[\"frame\"] = d.get(\"frame\", 0) + 1\\n'\n"
    "        'p = own.worldPosition\\n'\n"
    "        'hit, point, normal, poly = own.rayCast([p[0], p[1], p[2] - 10.0], None, 0, \"\", 0, 0, 1)\\n'\n"
    "        'name = \"%s:%s%d\" % (hit.name, type(poly).__name__, poly.getNumVertex()) if hit else \"-\"\\n'\n"
    "        'with open(\"log.txt\", \"a\") as f:\\n'\n"
    "        '    f.write(\"%d %d %s %f\\\\n\" % (d[\"frame\"], len(GameLogic.getCurrentScene().objects),\\n'\n"
    "        '            name, point[2] if hit else 99.0))\\n')\n"
    "cube.game.controllers[1].text = t\n"
    "qpy.ops.logic.actuator_add(type='EDIT_OBJECT', name='Add')\n"
    "cube.game.actuators[0].mode = 'ADDOBJECT'\n"
    "cube.game.actuators[0].object = sphere\n"
    "cube.game.actuators[0].time = 50\n"
    "qpy.ops.logic.actuator_add(type='EDIT_OBJECT', name='End')\n"
    "cube.game.actuators[1].mode = 'ENDOBJECT'\n"
    "s.objects.active = plane\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "plane.game.sensors[0].pulse_true_level = True\n"
    "qpy.ops.logic.controller_add(type='PYTHON', name='Beat')\n"
    "plane.game.controllers[0].text = qpy.data.texts.new('beat.py')\n"
    "plane.game.controllers[0].text.write('print(\"BEAT\", flush=True)\\n')\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

struct Entry {
  int frame, count;
  std::string hit;
  double z;
};

struct GamePopulationWindow : GameWindowTest {
  std::vector<Entry> log()
  {
    std::istringstream in(read_text_file(folder / "log.txt"));
    std::vector<Entry> entries;
    for (Entry e; in >> e.frame >> e.count >> e.hit >> e.z;) {
      entries.push_back(e);
    }
    return entries;
  }
};

TEST_F(GamePopulationWindow, SpheresComeAndGoAndTheCubeEnds)
{
  make_document(kMakeScript);
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    for (int i = 0; i < 3; i++) {
      link_sensor(cube, i, {i});
    }
    link_controller(cube, 0, {0});
    link_controller(cube, 2, {1});
    Object *plane = named<Object>(main->objects, "Plane");
    ASSERT_NE(plane, nullptr);
    link_sensor(plane, 0, {0});
  });
  ASSERT_FALSE(HasFailure());

  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  /* Two seconds of logic frames, however long a loaded machine takes to run them. */
  ASSERT_TRUE(QV_wait_until([&] { return log().size() >= 120; }, std::chrono::seconds(60),
                            std::chrono::milliseconds(50)))
      << output();

  const std::vector<Entry> entries = log();
  /* The frames where the count changed, and by how much. */
  std::vector<std::pair<int, int>> changes;
  for (size_t i = 1; i < entries.size(); i++) {
    if (entries[i].count != entries[i - 1].count) {
      changes.emplace_back(entries[i].frame, entries[i].count - entries[i - 1].count);
    }
  }
  std::vector<int> rises, falls;
  for (const auto &c : changes) {
    EXPECT_EQ(std::abs(c.second), 1) << "frame " << c.first;
    (c.second > 0 ? rises : falls).push_back(c.first);
  }
  ASSERT_GE(rises.size(), 3u) << output();
  for (size_t i = 1; i < rises.size(); i++) {
    EXPECT_EQ(rises[i] - rises[i - 1], 30) << "a sphere every half second";
  }
  ASSERT_GE(falls.size(), 2u);
  for (size_t i = 0; i < falls.size(); i++) {
    EXPECT_NEAR(falls[i] - rises[i], 60, 1) << "each sphere stays a second";
  }
  for (const Entry &e : entries) {
    ASSERT_EQ(e.hit, "Plane:DV_PolyProxy4") << "the hit object and a proxy of its quad, frame "
                                            << e.frame;
    ASSERT_NEAR(e.z, 0.0, 1e-4);
  }

  /* E ends the cube: its logger stops. */
  /* The plane beats every frame: the cube's log is watched over frames of the game, which a
   * loaded machine runs fewer of in a given time. */
  const auto frames_pass = [&](int frames) {
    const int beats = times_printed("BEAT\n");
    return QV_wait_until([&] { return times_printed("BEAT\n") >= beats + frames; },
                         std::chrono::seconds(60), std::chrono::milliseconds(20));
  };
  EXPECT_TRUE(press_until(XK_e, [&] {
    const size_t before = log().size();
    return frames_pass(10) && log().size() == before;
  })) << "the cube's logger stops";
  const size_t after_end = log().size();
  ASSERT_TRUE(frames_pass(40)) << output();
  EXPECT_EQ(log().size(), after_end) << "the cube and its logic are gone";
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
}

} // namespace
