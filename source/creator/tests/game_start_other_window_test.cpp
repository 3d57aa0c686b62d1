/* A game that starts another game, tried as a new user would: in games/a.quorv, S runs a python
 * controller that calls GameLogic.startGame with a name; games/b.quorv's always sensor notes
 * that its game ran. A "//" name loads beside a.quorv, a bare name that does not load from the
 * working folder is tried again with "//", and a name that loads neither way ends the game after
 * both failures are printed. The editor then has its own scene, layers, camera and file back:
 * Ctrl+S saves a.quorv with the scene as it was. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include "object_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>

namespace
{

/* Saves path from the start-up document with the cube's sensor of that type (and key) running a
 * python controller with body. */
std::string make_script(const std::string &sensor, const std::string &key, const std::string &body,
                        const std::string &path)
{
  return "import qpy\n"
         "cube = qpy.data.objects['Cube']\n"
         "qpy.context.scene.objects.active = cube\n"
         "qpy.ops.logic.sensor_add(type='" + sensor + "')\n" +
         (key.empty() ? "" : "cube.game.sensors[0].key = '" + key + "'\n") +
         "qpy.ops.logic.controller_add(type='PYTHON')\n"
         "t = qpy.data.texts.new('logic.py')\n"
         "t.write('" + body + "')\n"
         "cube.game.controllers[0].text = t\n"
         "qpy.ops.wm.save_as_mainfile(path='" + path + "')\n";
}

/* What a later reader sees of the editor's scene. */
constexpr const char *kStateScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "print('STATE', s.name, [i for i, on in enumerate(s.layers) if on], s.camera.name,\n"
    "      len(qpy.data.objects))\n";

struct GameStartOtherWindow : GameWindowTest {
  /* Runs script on the start-up document and links the cube's sensor to its controller. */
  void make_game(const std::string &document, const std::string &script)
  {
    make_document(script, document);
    link_bricks(folder / document, [](Main *main) {
      Object *cube = named<Object>(main->objects, "Cube");
      ASSERT_NE(cube, nullptr);
      link_sensor(cube, 0, {0});
    });
  }
  bool b_ran() { return std::filesystem::exists(folder / "b_ran.txt"); }
};

TEST_F(GameStartOtherWindow, NamesLoadBesideTheDocumentOrEndTheGame)
{
  struct Row {
    const char *name;
    std::string game;
    bool b_runs;
    /* Printed in order before the game ends. */
    std::vector<std::string> failures;
  };
  const Row rows[] = {
      {"relative to the document", "//b.quorv", true, {}},
      {"bare name retried with //", "b.quorv", true, {"Loading b.quorv failed: "}},
      {"neither way", "missing.quorv", false,
       {"Loading missing.quorv failed: ", "/games/missing.quorv failed: "}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder / "games");
    std::filesystem::remove(folder / "b_ran.txt");
    std::filesystem::remove(folder / "out.txt");
    std::filesystem::create_directory(folder / "games");
    make_game("games/b.quorv",
              make_script("ALWAYS", "", "open(\\\"b_ran.txt\\\", \\\"w\\\")\\n", "games/b.quorv"));
    make_game("games/a.quorv",
              make_script("KEYBOARD", "S",
                          "import GameLogic\\nGameLogic.startGame(\\\"" + row.game + "\\\")\\n",
                          "games/a.quorv"));
    /* a's views show layers 1 and 2 and no camera, not locked to the scene: each run of the
     * game gives the editor's scene those, and takes them back after. */
    link_bricks(folder / "games/a.quorv", [](Main *main) {
      int views = 0;
      for (ID *id = static_cast<ID *>(main->screens.first); id; id = static_cast<ID *>(id->next)) {
        for (ScrArea *area = static_cast<ScrArea *>(reinterpret_cast<bScreen *>(id)->areabase.first);
             area; area = area->next) {
          for (SpaceLink *space = static_cast<SpaceLink *>(area->spacedata.first); space;
               space = space->next) {
            if (space->spacetype == SPACE_VIEW3D) {
              View3D *v3d = reinterpret_cast<View3D *>(space);
              v3d->scenelock = 0;
              v3d->lay = 3;
              v3d->camera = nullptr;
              views++;
            }
          }
        }
      }
      ASSERT_GT(views, 0);
    });
    const std::string before = state_of("games/a.quorv", kStateScript);
    ASSERT_EQ(before.rfind("STATE", 0), 0u) << before;

    open_window({"-Y", "games/a.quorv"});
    ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
        << output();
    ASSERT_TRUE(press_until(XK_s, [&] { return times_printed(kGameFinished) >= 1; })) << output();
    if (row.b_runs) {
      ASSERT_TRUE(printed(kGameStarted, 2)) << output();
      EXPECT_TRUE(QV_wait_until([&] { return b_ran(); }, std::chrono::seconds(30),
                                std::chrono::milliseconds(50)))
          << output();
      QV_xtest_key(display, XK_Escape);
      ASSERT_TRUE(printed(kGameFinished, 2)) << output();
    }
    /* The failures are printed after the game's end line, while the next game is read. */
    size_t at = 0;
    const auto failures_printed = [&] {
      const std::string out = output();
      at = 0;
      for (const std::string &failure : row.failures) {
        at = out.find(failure, at);
        if (at == std::string::npos) {
          return false;
        }
        at += failure.size();
      }
      return true;
    };
    ASSERT_TRUE(QV_wait_until(failures_printed, std::chrono::seconds(60),
                              std::chrono::milliseconds(50)))
        << output();
    const std::string out = output();
    EXPECT_EQ(out.find("Loading", at), std::string::npos) << out;
    EXPECT_EQ(times_printed(kGameStarted), row.b_runs ? 2 : 1) << out;

    const std::string copy = QV_xtest_save_copy(display, (folder / "games/a.quorv").string(),
                                                (folder / "after.quorv").string());
    ASSERT_FALSE(copy.empty()) << "the editor saves its own file: " << output();
    EXPECT_EQ(state_of("after.quorv", kStateScript), before);
    XCloseDisplay(display);
    display = nullptr;
    QV_test_program_stop(&pid);
  }
}

}  // namespace
