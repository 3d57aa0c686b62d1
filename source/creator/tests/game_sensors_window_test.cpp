/* Touch, keyboard and mouse-over sensors, a motion actuator and a camera actuator in a game
 * started from the editor, tried as a new user would: a dynamic cube dropped onto a plane logs,
 * through python controllers, its landing, the Up key and the pointer over it; Up drives it at
 * 2 units a second along y while a camera actuator keeps the view behind it. With
 * `quorvix -Y doc.quorv` and P: the landing is logged once, holding Up for a second moves the
 * cube 2 units along y, a pointer move onto the cube fires the mouse-over sensor and a move off
 * it ends it, and the camera follows. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include <X11/keysym.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{

/* Cube sensors 0 touch, 1 up, 2 over, 3 tick, each into python controller of the same index;
 * up also into AND controller 4, which drives the motion actuator. The camera's always sensor
 * drives its camera actuator through an AND controller. */
constexpr const char *kMakeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 2.0)\n"
    "cube.game.physics_type = 'DYNAMIC'\n"
    "cube.game.use_collision_bounds = True\n"
    "cube.game.collision_bounds = 'BOX'\n"
    "qpy.ops.mesh.primitive_plane_add()\n"
    "plane = qpy.context.active_object\n"
    "plane.scale = (50.0, 50.0, 1.0)\n"
    "plane.game.physics_type = 'STATIC'\n"
    "log = qpy.data.texts.new('log.py')\n"
    "log.write('import GameLogic\\n'\n"
    "          'cont = GameLogic.getCurrentController()\\n'\n"
    "          'sensor = cont.sensors[0]\\n'\n"
    "          'own = cont.owner\\n'\n"
    "          'cam = GameLogic.getCurrentScene().active_camera\\n'\n"
    "          'p, c = own.worldPosition, cam.worldPosition\\n'\n"
    "          'with open(\"log.txt\", \"a\") as f:\\n'\n"
    "          '    f.write(\"%s %d %f %f %f %f %f %f\\\\n\" % (sensor.name, sensor.positive,\\n'\n"
    "          '            p[0], p[1], p[2], c[0], c[1], c[2]))\\n')\n"
    "s.objects.active = cube\n"
    "for kind, name in (('TOUCH', 'touch'), ('KEYBOARD', 'up'), ('MOUSE', 'over'),\n"
    "                   ('ALWAYS', 'tick')):\n"
    "    qpy.ops.logic.sensor_add(type=kind, name=name)\n"
    "    qpy.ops.logic.controller_add(type='PYTHON', name='log ' + name)\n"
    "    cube.game.controllers[-1].text = log\n"
    "cube.game.sensors[1].key = 'UP_ARROW'\n"
    "cube.game.sensors[2].mouse_event = 'MOUSEOVER'\n"
    "cube.game.sensors[3].pulse_true_level = True\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='go')\n"
    "qpy.ops.logic.actuator_add(type='OBJECT', name='move')\n"
    "cube.game.actuators[0].linear_velocity = (0.0, 2.0, 0.0)\n"
    "cam = qpy.data.objects['Camera']\n"
    "s.objects.active = cam\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND')\n"
    "qpy.ops.logic.actuator_add(type='CAMERA', name='follow')\n"
    "follow = cam.game.actuators[0]\n"
    "follow.object = cube\n"
    "follow.height = 3.0\n"
    "follow.min = 6.0\n"
    "follow.max = 9.0\n"
    "for screen in qpy.data.screens:\n"
    "    for area in screen.areas:\n"
    "        for space in area.spaces:\n"
    "            if space.type == 'VIEW_3D':\n"
    "                space.region_3d.view_perspective = 'CAMERA'\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

struct LogLine {
  std::string sensor;
  int positive;
  double x, y, z, cam_x, cam_y, cam_z;
};

struct GameSensorsWindow : GameWindowTest {
  std::vector<LogLine> lines()
  {
    std::istringstream in(read_text_file(folder / "log.txt"));
    std::vector<LogLine> out;
    LogLine l;
    while (in >> l.sensor >> l.positive >> l.x >> l.y >> l.z >> l.cam_x >> l.cam_y >> l.cam_z) {
      out.push_back(l);
    }
    return out;
  }
  std::vector<LogLine> of(const std::string &sensor)
  {
    std::vector<LogLine> out;
    for (const LogLine &l : lines()) {
      if (l.sensor == sensor) {
        out.push_back(l);
      }
    }
    return out;
  }
  /* Window coordinates. */
  void pointer_to(int x, int y)
  {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, -1, rx, ry, 0);
    XSync(display, False);
  }
};

TEST_F(GameSensorsWindow, LandingUpKeyAndPointerAreLoggedWhileTheCameraFollows)
{
  make_document(kMakeScript);
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    Object *camera = named<Object>(main->objects, "Camera");
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(camera, nullptr);
    link_sensor(cube, 0, {0});
    link_sensor(cube, 1, {1, 4});
    link_sensor(cube, 2, {2});
    link_sensor(cube, 3, {3});
    link_controller(cube, 4, {0});
    link_sensor(camera, 0, {0});
    link_controller(camera, 0, {0});
  });
  ASSERT_FALSE(HasFailure());
  open_window({"-Y", "doc.quorv"});
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();

  /* Waits for the game to log that many ticks after the last line of sensor: a loaded machine
   * runs fewer frames a second, so a time of the game is waited for, not of the clock. */
  const auto ticks_after = [&](const char *sensor, int ticks) {
    return QV_wait_until(
        [&] {
          int n = -1;
          for (const LogLine &l : lines()) {
            n = l.sensor == sensor ? 0 : n >= 0 && l.sensor == "tick" ? n + 1 : n;
          }
          return n >= ticks;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(50));
  };

  /* The landing: one positive touch, still touching a second later. */
  ASSERT_TRUE(QV_wait_until([&] { return !of("touch").empty(); }, std::chrono::seconds(10),
                            std::chrono::milliseconds(50)))
      << output() << read_text_file(folder / "log.txt");
  ASSERT_TRUE(ticks_after("touch", 60)) << output();
  const std::vector<LogLine> touches = of("touch");
  ASSERT_EQ(touches.size(), 1u) << output();
  EXPECT_EQ(touches[0].positive, 1);
  EXPECT_NEAR(touches[0].z, 1.0, 0.1) << "on the plane at its half height";

  /* Up for a second: 2 units along y at 2 units a second. */
  const unsigned int up = XKeysymToKeycode(display, XK_Up);
  XTestFakeKeyEvent(display, up, True, 0);
  XSync(display, False);
  EXPECT_TRUE(ticks_after("up", 60)) << "the game never saw Up go down";
  XTestFakeKeyEvent(display, up, False, 0);
  XSync(display, False);
  ASSERT_TRUE(QV_wait_until([&] { return of("up").size() >= 2; }, std::chrono::seconds(10),
                            std::chrono::milliseconds(50)))
      << output();
  const std::vector<LogLine> keys = of("up");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].positive, 1);
  EXPECT_EQ(keys[1].positive, 0);
  /* A loaded machine runs fewer logic frames than a second's worth while the key is held, so
   * the distance is checked against the frames the game ran between press and release: the
   * tick sensor logs each frame at 60 a second. */
  int frames = 0;
  bool held = false;
  for (const LogLine &l : lines()) {
    if (l.sensor == "up") {
      held = l.positive == 1;
    }
    else if (held && l.sensor == "tick") {
      frames++;
    }
  }
  EXPECT_GT(frames, 6) << "the press and the release a tenth of a second apart at least";
  const double moved = keys[1].y - keys[0].y;
  EXPECT_NEAR(moved, 2.0 * frames / 60.0, 0.1) << frames << " frames\n" << output();
  EXPECT_NEAR(keys[1].x, keys[0].x, 0.05);
  ASSERT_TRUE(ticks_after("up", 60)) << output();

  /* The camera keeps the cube in view: the pointer is swept over the window until the
   * mouse-over sensor fires, then taken back to where it did not. */
  const int w = attributes.width, h = attributes.height;
  bool over = false;
  int over_x = 0, over_y = 0;
  for (int j = 1; j < 12 && !over; j++) {
    for (int i = 1; i < 16 && !over; i++) {
      const size_t ticks = of("tick").size();
      pointer_to(w * i / 16, h * j / 12);
      /* The sensor looks under the pointer in the frame after the move. */
      QV_wait_until([&] { return of("tick").size() >= ticks + 2; }, std::chrono::seconds(10),
                    std::chrono::milliseconds(10));
      over = !of("over").empty();
      over_x = w * i / 16;
      over_y = h * j / 12;
    }
  }
  ASSERT_TRUE(over) << "the mouse-over sensor never fired over the window";
  EXPECT_EQ(of("over").front().positive, 1);
  pointer_to(w / 16, h / 12);
  ASSERT_TRUE(QV_wait_until([&] { return of("over").size() >= 2; }, std::chrono::seconds(5),
                            std::chrono::milliseconds(50)))
      << "moving off the cube at " << over_x << ", " << over_y << " ended nothing";
  EXPECT_EQ(of("over").back().positive, 0);

  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();

  /* Behind the cube, within the distance band, at the height above it. */
  const LogLine last = of("tick").back();
  const double dx = last.cam_x - last.x, dy = last.cam_y - last.y, dz = last.cam_z - last.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  EXPECT_GT(distance, 5.5);
  EXPECT_LT(distance, 9.5);
  EXPECT_LT(last.cam_y, last.y) << "behind the cube's y axis";
  EXPECT_NEAR(dz, 3.0, 0.5);
  EXPECT_GT(last.cam_y, of("tick").front().cam_y) << "the camera followed the cube";
  EXPECT_EQ(output().find("Python script error"), std::string::npos) << output();
}

} // namespace
