/* The game started from the editor as a new user does: P over the 3D view runs the game of the
 * document in the view, keys typed meanwhile go to the game only, and Esc gives the editor back
 * with its scene as it was. A document flagged to start its game does so at once under -Y. */

#include "game_window_fixture.h"

#include <X11/keysym.h>

namespace
{

/* The start-up cube painted red, the framing blue (drawn only outside letterboxed views);
 * auto_start as given. */
std::string document_script(bool auto_start)
{
  return std::string("import qpy\n"
                     "cube = qpy.data.objects['Cube']\n"
                     "qpy.context.scene.objects.active = cube\n"
                     "qpy.ops.mesh.vertex_color_add()\n"
                     "for f in cube.data.vertex_colors[0].data:\n"
                     "    f.color1 = f.color2 = f.color3 = f.color4 = (1.0, 0.0, 0.0)\n"
                     "qpy.context.scene.game_data.framing_color = (0.0, 0.0, 1.0)\n"
                     "qpy.context.scene.game_data.auto_start = ") +
         (auto_start ? "True" : "False") + "\nqpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";
}

/* What a later reader sees of the editor's scene. */
constexpr const char *kStateScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "c = qpy.data.objects.get('Cube')\n"
    "print('STATE', [i for i, on in enumerate(s.layers) if on], s.camera.name,\n"
    "      c is not None and tuple(round(v, 4) for v in c.location), len(qpy.data.objects))\n";

struct GameStartWindow : GameWindowTest {
  void make_game_document(bool auto_start) { make_document(document_script(auto_start)); }
};

TEST_F(GameStartWindow, PRunsTheGameAndEscGivesTheEditorBackUnchanged)
{
  make_game_document(false);
  const std::string before = state_of("doc.quorv", kStateScript);
  ASSERT_NE(before.rfind("STATE", 0), std::string::npos) << before;
  open_window({"doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  EXPECT_EQ(output().find("The game engine is not built"), std::string::npos);
  const auto red = [](int r, int g, int b) { return r > 100 && g < 40 && b < 40; };
  /* Until the world settings are converted the game clears to the rasterizer's grey. */
  const auto background = [](int r, int g, int b) { return r == 0x70 && g == 0x70 && b == 0x70; };
  EXPECT_TRUE(shows(red, 400)) << "the cube, red";
  EXPECT_TRUE(shows(background, 100000)) << "the game's background where nothing is drawn";
  /* In the editor these would delete the cube, move it and switch layers. */
  QV_xtest_key(display, XK_x);
  QV_xtest_key(display, XK_Return);
  QV_xtest_key(display, XK_g);
  QV_xtest_key(display, XK_2);
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
  EXPECT_TRUE(QV_wait_until([&] { return count_pixels(background) < 1000; }, std::chrono::seconds(30),
                            std::chrono::milliseconds(50)))
      << "the editor draws its view again";

  const std::string copy = QV_xtest_save_copy(display, (folder / "doc.quorv").string(),
                                              (folder / "after.quorv").string());
  ASSERT_FALSE(copy.empty()) << output();
  EXPECT_EQ(state_of("after.quorv", kStateScript), before);
  EXPECT_EQ(output().find(kGameStarted), output().rfind(kGameStarted)) << "one game only";
}

TEST_F(GameStartWindow, AutoStartDocumentStartsAtOnceUnderY)
{
  make_game_document(true);
  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(printed(kGameStarted)) << output();
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
}

}  // namespace
