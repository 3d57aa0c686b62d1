/* The world's colours and the cube's logic reach the game as a new user sees them: a script gives
 * the world a green horizon and the cube a Space key sensor driving an AND controller and a 2D
 * filter that inverts the picture; beside them sit an expression controller left empty and a
 * camera actuator given no camera, bricks that make nothing in the game. In the window, with
 * textured shading (Alt Z), P shows the game before a green background and Space turns it
 * magenta. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include <X11/keysym.h>

namespace
{

constexpr const char *kMakeScript =
    "import qpy\n"
    "scene = qpy.context.scene\n"
    "if scene.world is None:\n"
    "    scene.world = qpy.data.worlds.new('World')\n"
    "scene.world.horizon_color = (0.0, 1.0, 0.0)\n"
    "cube = qpy.data.objects['Cube']\n"
    "scene.objects.active = cube\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD', name='Space')\n"
    "cube.game.sensors[0].key = 'SPACE'\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND')\n"
    "qpy.ops.logic.controller_add(type='EXPRESSION', name='Empty')\n"
    "qpy.ops.logic.actuator_add(type='CAMERA', name='Follow')\n"
    "qpy.ops.logic.actuator_add(type='FILTER_2D', name='Invert')\n"
    "cube.game.actuators[1].mode = 'INVERT'\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

struct GameWorldWindow : GameWindowTest {
  /* Pixels of exactly this colour in the window as drawn once all input is handled. */
  long count_colour(int r, int g, int b)
  {
    QV_xtest_sync(display);
    return count_pixels([&](int pr, int pg, int pb) { return pr == r && pg == g && pb == b; });
  }
};

TEST_F(GameWorldWindow, GreenHorizonIsTheGamesBackgroundAndSpaceInvertsIt)
{
  make_document(kMakeScript);
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    link_sensor(cube, 0, {0, 1});
    link_controller(cube, 0, {0, 1});
  });
  ASSERT_FALSE(HasFailure());
  open_window({"doc.quorv"});
  QV_xtest_key(display, XK_z, {XK_Alt_L});
  const long before = count_colour(0, 255, 0);
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  long green = 0;
  QV_wait_until([&] { return (green = count_colour(0, 255, 0)) > before + 10000; },
                std::chrono::seconds(20), std::chrono::milliseconds(100));
  ASSERT_GT(green, before + 10000) << "green pixels before the game: " << before;

  long magenta = 0;
  EXPECT_TRUE(press_until(XK_space, [&] { return (magenta = count_colour(255, 0, 255)) > green / 2; }))
      << "magenta pixels " << magenta << " against " << green << " green before\n"
      << output();
  EXPECT_NE(output().find("Warning, sensor \"Space\" could not find its controller (link 2 of 2)"),
            std::string::npos)
      << output();
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
}

} // namespace
