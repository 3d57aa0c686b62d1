/* The GameLogic script module over a running engine: game ending requests, the document
 * folder's game files, the frame caps scripts set and the constants. */
#include "DV_ActiveScene.h"
#include "DV_DocumentPaths.h"
#include "DV_GameLogic.h"
#include "engine_test_services.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Runs scripts against the GameLogic module of a live engine, with a new temporary folder as the
// document's folder. The engine is a member and so outlives TearDown, which takes the module out
// of the interpreter while the engine it refers to still exists.
struct GameLogicModule : testing::Test {
  void SetUp() override
  {
    // The document path is not part of the fixture and outlasts a test, while each test has its
    // own folder, so the earlier path is cleared before the new one is set.
    DV_ClearFirstDocumentPath();
    std::string pattern = (fs::temp_directory_path() / "qv_gamelogic_XXXXXX").string();
    // mkdtemp writes the final name into the buffer, hence the mutable string. The canonical form
    // resolves symbolic links in the temporary path, so that it can be compared with the paths the
    // module returns.
    folder = fs::canonical(mkdtemp(pattern.data()));
    DV_SetDocumentPath((folder / "game.quorv").c_str());
    module = DV_InitGameLogic(&game.engine, game.engine.GetScenes().front());
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override
  {
    forget_game_logic(module);
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of TearDown.
    fs::remove_all(folder, ec);
    // The caps are static on the engine class, so a value set by one test's script would carry
    // over into the next test.
    DV_DravelEngine::SetMaxLogicFrame(5);
    DV_DravelEngine::SetMaxPhysicsFrame(5);
  }
  std::string run(const std::string &code)
  {
    return script_eval("import GameLogic\n" + code);
  }
  /* code's result and what it wrote on standard error. */
  std::string run_with_errors(const std::string &code, std::string *err)
  {
    testing::internal::CaptureStderr();
    const std::string out = run(code);
    *err = testing::internal::GetCapturedStderr();
    return out;
  }

  EngineUnderTest game;
  fs::path folder;
  PyObject *module = nullptr;
};

TEST_F(GameLogicModule, TheLastEndingRequestOfAFrameHolds)
{
  run("GameLogic.restartGame()");
  EXPECT_EQ(game.engine.PollExitRequest(), DV_DravelEngine::RestartGame);
  EXPECT_EQ(std::string(game.engine.GetNextGameFile().Text()), (folder / "game.quorv").string());
  // Both requests fall between two polls, and the later one replaces the type of the exit as well
  // as the file: a restart names the current document, startGame the name as the script gave it.
  run("GameLogic.restartGame()\nGameLogic.startGame('other.quorv')");
  EXPECT_EQ(game.engine.PollExitRequest(), DV_DravelEngine::StartOtherGame);
  EXPECT_STREQ(game.engine.GetNextGameFile().Text(), "other.quorv");
  run("GameLogic.endGame()");
  EXPECT_EQ(game.engine.PollExitRequest(), DV_DravelEngine::QuitGame);
}

/* The names of folder's entries in the order the system lists them. */
std::string listing_of(const fs::path &folder, const std::vector<std::string> &keep)
{
  // Directory order is not defined, so the expected text is built by walking the same folder
  // instead of sorting. It takes the form of a Python list, such as ['a.QUORV', 'b.quorv'], and is
  // [] if the folder cannot be opened.
  std::string names;
  DIR *dir = opendir(folder.c_str());
  while (const dirent *entry = dir ? readdir(dir) : nullptr) {
    for (const std::string &name : keep) {
      if (name == entry->d_name) {
        names += (names.empty() ? "'" : ", '") + name + "'";
      }
    }
  }
  if (dir != nullptr) {
    closedir(dir);
  }
  return "[" + names + "]";
}

TEST_F(GameLogicModule, DocumentFileListOfAFolder)
{
  fs::create_directory(folder / "games");
  // The extension counts in either case, but a name that is nothing but the extension, or that has
  // another one after it, is left out.
  for (const char *name : {"a.QUORV", "b.quorv", "c.txt", ".quorv", "d.quorv.txt"}) {
    std::ofstream(folder / "games" / name) << "x";
  }
  std::ofstream(folder / "here.quorv") << "x";
  const std::string expected = listing_of(folder / "games", {"a.QUORV", "b.quorv"});
  std::string err;
  EXPECT_EQ(run_with_errors("result = GameLogic.getQuorvFileList('//games')", &err), expected);
  EXPECT_EQ(run_with_errors("result = GameLogic.getQuorvFileList()", &err), "['here.quorv']");

  const std::string missing = (folder / "missing").string();
  // A folder that cannot be read gives the script an empty list and a message on standard error,
  // not an exception.
  EXPECT_EQ(run_with_errors("result = GameLogic.getQuorvFileList('//missing')", &err), "[]");
  EXPECT_EQ(err, "Could not read directoty (" + missing +
                     ") failed, code 2 (No such file or directory)\n");

  /* A folder name the 239-character buffer cannot hold is refused, not cut to another one. */
  const std::string long_name(240, 'g');
  // At 240 characters the name is one over the limit. The file list answers with an empty list and
  // a message, whereas expandPath raises a ValueError.
  EXPECT_EQ(run_with_errors("result = GameLogic.getQuorvFileList('" + long_name + "')", &err),
            "[]");
  EXPECT_NE(err.find("is longer than 239 characters"), std::string::npos) << err;
  EXPECT_EQ(run_with_errors("result = GameLogic.expandPath('" + long_name + "')", &err),
            "error: ValueError: expandPath(path): path longer than 239 characters");
  // The leading // stands for the document's folder, and a/.. is folded away although no folder a
  // exists.
  EXPECT_EQ(run("result = GameLogic.expandPath('//a/../b.png')"),
            (folder / "b.png").string());
}

TEST_F(GameLogicModule, FrameCapsAreKeptAsGiven)
{
  EXPECT_EQ(run("GameLogic.setMaxLogicFrame(0)\nGameLogic.setMaxPhysicsFrame(-3)\n"
                "result = (GameLogic.getMaxLogicFrame(), GameLogic.getMaxPhysicsFrame())"),
            "(0, -3)");
  // The clock moves only by hand. Half a second has passed, yet with a logic cap of 0 and a
  // negative physics cap exactly one physics step is recorded.
  game.clock.now = 0.5;
  EXPECT_TRUE(game.engine.StepLogicFrames());
  EXPECT_EQ(game.converter.steps.size(), 1u) << "one tic runs all the same";
}

/* Links what it is asked to unless the path names "missing". */
struct LibraryConverter : SceneMaker {
  bool LinkLibraryFile(const char *path, const char *group, DV_Scene *, std::string &error) override
  {
    // Noted before the outcome is known, so refused files count among those asked for as well.
    asked.push_back(std::string(path) + " " + group);
    if (std::strstr(path, "missing") != nullptr) {
      // The text set here reaches the script as the message of the ValueError, trailing newline
      // included.
      error = "could not open quorvfile \"" + std::string(path) + "\"\n";
      return false;
    }
    linked.emplace_back(path);
    return true;
  }
  std::vector<TextString> LinkedLibraryNames() const override { return linked; }
  bool FreeLibraryFile(const char *path) override
  {
    const auto it = std::find(linked.begin(), linked.end(), TextString(path));
    if (it == linked.end()) {
      return false;
    }
    linked.erase(it);
    return true;
  }
  void PrintMemInfo() const override { std::printf("stats of %d\n", int(linked.size())); }

  std::vector<std::string> asked;
  std::vector<TextString> linked;
};

TEST_F(GameLogicModule, LinkedDocumentsThroughTheScenesConverter)
{
  LibraryConverter library;
  DV_Scene *scene = game.engine.GetScenes().front();
  // LibLoad and its kin go through the scene's converter, so swapping it on the scene is enough;
  // the engine keeps its own.
  scene->AttachConverter(&library);
  EXPECT_EQ(run("result = GameLogic.LibLoad('/lib/a.quorv', 'Mesh')"), "True");
  EXPECT_EQ(run("result = GameLogic.LibLoad('/lib/missing.quorv', 'Mesh')"),
            "error: ValueError: could not open quorvfile \"/lib/missing.quorv\"\n");
  std::string err;
  // The slash makes this 241 characters. Unlike a file that cannot be opened, a path that is too
  // long returns False and writes a message instead of raising.
  EXPECT_EQ(run_with_errors("result = GameLogic.LibLoad('/" + std::string(240, 'l') +
                                "', 'Mesh')",
                            &err),
            "False");
  EXPECT_NE(err.find("is longer than 239 characters"), std::string::npos) << err;
  EXPECT_EQ(library.asked.size(), 2u) << "the long path never reached the converter";
  EXPECT_EQ(run("result = GameLogic.LibList()"), "['/lib/a.quorv']");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run("result = GameLogic.PrintMemInfo()"), "None");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "stats of 1\n");
  EXPECT_EQ(run("result = GameLogic.LibFree('/lib/other.quorv')"), "False");
  // Python evaluates the pair from left to right, so the list is read after the library has been
  // freed.
  EXPECT_EQ(run("result = GameLogic.LibFree('/lib/a.quorv'), GameLogic.LibList()"), "(True, [])");
  // library is local to this test while the scene lives until the fixture goes, so the scene gets
  // its former converter back first.
  scene->AttachConverter(&game.converter);
}

TEST_F(GameLogicModule, ModuleContents)
{
  // State n is the bit n - 1, so DV_STATE30 is 1 << 29 = 536870912.
  EXPECT_EQ(run("result = (GameLogic.DV_STATE1, GameLogic.DV_STATE30, "
                "GameLogic.DV_RADAR_AXIS_NEG_X, GameLogic.DV_RAY_AXIS_POS_Y, "
                "GameLogic.DV_IPOACT_FROM_PROP, GameLogic.RAS_2DFILTER_ENABLED, "
                "GameLogic.error, GameLogic.globalDict)"),
            "(1, 536870912, 4, 0, 7, -2, 'GameLogic.error', {})");
  // vars() keeps the order of insertion, so this fixes the order in which the four names are added
  // as well as their presence.
  EXPECT_EQ(run("result = [n for n in vars(GameLogic) if n in "
                "('globalDict', 'keyboard', 'mouse', 'error')], "
                "type(GameLogic.keyboard).__name__, type(GameLogic.mouse).__name__, "
                "GameLogic.keyboard.events"),
            "(['globalDict', 'keyboard', 'mouse', 'error'], 'SCA_PythonKeyboard', "
            "'SCA_PythonMouse', [])");
  // Compared with "is": both calls must return the same Python object for the scene, not two equal
  // ones.
  EXPECT_EQ(run("result = GameLogic.getCurrentScene() is GameLogic.getSceneList()[0]"), "True");
  // The spectrum has its full length even without an audio device, whereas stopDSP raises an
  // error.
  EXPECT_EQ(run("result = len(GameLogic.getSpectrum())"), "512");
  EXPECT_EQ(run("GameLogic.stopDSP()"), "error: RuntimeError: no audio device available");
  EXPECT_EQ(run("result = 0.0 <= GameLogic.getRandomFloat() <= 1.0"), "True");
  /* A second set-up finds the module and keeps what scripts added to it. */
  run("GameLogic.added = 1");
  PyObject *again = DV_InitGameLogic(&game.engine, game.engine.GetScenes().front());
  EXPECT_EQ(again, module);
  Py_XDECREF(again);
  EXPECT_EQ(run("result = GameLogic.added"), "1");
}

} // namespace
