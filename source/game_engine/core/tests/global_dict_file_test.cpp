/* GameLogic.globalDict saved to and loaded from the file beside the game's first document: the
 * file's name, a save and load round trip, and what is refused. */
#include "DV_DocumentPaths.h"
#include "DV_GameLogic.h"
#include "DV_GlobalDictFile.h"
#include "DV_ActiveScene.h"
#include "engine_test_services.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The extension is replaced without regard to case, so "game/level.QuOrV" gives
// "game/level.qgeconf", and a name without one simply gains the new one. In ".quorv" the leading
// dot starts the name rather than an extension, so the whole name is kept and the result is
// ".quorv.qgeconf".
TEST(GlobalDictFile, NameComesFromTheFirstDocument)
{
  const struct {
    const char *first, *later, *expected;
  } rows[] = {
      {"game/a.quorv", "game/b.quorv", "game/a.qgeconf"},
      {"game/level", nullptr, "game/level.qgeconf"},
      {"game/level.QuOrV", nullptr, "game/level.qgeconf"},
      {".quorv", nullptr, ".quorv.qgeconf"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.first);
    // The first path set stays in force until it is cleared, so without this call every later row
    // would still see "game/a.quorv".
    DV_ClearFirstDocumentPath();
    DV_SetDocumentPath(row.first);
    if (row.later != nullptr) {
      DV_SetDocumentPath(row.later);
    }
    char path[DV_GLOBAL_DICT_PATH_SIZE];
    DV_GlobalDictFilePath(path, sizeof(path));
    EXPECT_STREQ(path, row.expected);
  }
}

// Each test gets a new folder and two document paths in it. Only the first, a.quorv, may decide
// the file's name, which is why file() is built from "a".
struct GlobalDictSaving : testing::Test {
  void SetUp() override
  {
    // mkdtemp writes the generated letters over the X's, so it needs the string's own writable
    // buffer. canonical then resolves symbolic links, and file() builds on the result the path
    // that the warning for a missing file is compared with.
    std::string pattern = (fs::temp_directory_path() / "qv_globaldict_XXXXXX").string();
    folder = fs::canonical(mkdtemp(pattern.data()));
    DV_ClearFirstDocumentPath();
    DV_SetDocumentPath((folder / "a.quorv").c_str());
    DV_SetDocumentPath((folder / "b.quorv").c_str());
    module = DV_InitGameLogic(&game.engine, game.engine.GetScenes().front());
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override
  {
    forget_game_logic(module);
    // The error_code overload reports a failed removal through ec instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  /* code's result; what it printed goes to *printed. */
  std::string run(const std::string &code, std::string *printed = nullptr,
                  PyObject *cube = nullptr)
  {
    // Capturing is started and ended on every call, even when the caller wants no text, because
    // googletest allows only one stdout capture at a time.
    testing::internal::CaptureStdout();
    const std::string out = script_eval("import GameLogic\n" + code, cube, "cube");
    std::fflush(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    if (printed != nullptr) {
      *printed = text;
    }
    return out;
  }
  void write_file(const std::string &bytes)
  {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a script loads it. Opening it also truncates what an earlier row wrote.
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  fs::path file() const { return folder / "a.qgeconf"; }

  EngineUnderTest game;
  fs::path folder;
  PyObject *module = nullptr;
};

// The saved file is read back twice: first by Python's own marshal module, which shows it holds
// one plain marshalled dictionary, then by loadGlobalDict. The load replaces the contents rather
// than merging: count goes from 9 back to 3 and 'extra' disappears, while scripts that kept a
// reference still hold the live dictionary.
TEST_F(GlobalDictSaving, LoadAfterSaveRefillsTheSameDictionary)
{
  std::string printed;
  run("GameLogic.globalDict.update(count=3, name='run', nested={'a': [1, 2.5, None]})\n"
      "GameLogic.saveGlobalDict()",
      &printed);
  EXPECT_EQ(printed, "");
  ASSERT_TRUE(fs::exists(file()));
  EXPECT_FALSE(fs::exists(folder / "b.qgeconf"));
  EXPECT_EQ(run("import marshal\n"
                "result = marshal.load(open('" + file().string() + "', 'rb'))"),
            "{'count': 3, 'name': 'run', 'nested': {'a': [1, 2.5, None]}}");
  EXPECT_EQ(run("kept = GameLogic.globalDict\n"
                "kept['count'] = 9\n"
                "kept['extra'] = 1\n"
                "GameLogic.loadGlobalDict()\n"
                "result = (kept is GameLogic.globalDict, sorted(kept.items()))",
                &printed),
            "(True, [('count', 3), ('name', 'run'), ('nested', {'a': [1, 2.5, None]})])");
  EXPECT_EQ(printed, "");
}

TEST_F(GlobalDictSaving, AGameObjectCannotBeSaved)
{
  DV_Scene *scene = game.engine.GetScenes().front();
  DV_GameObject *cube = add_listed_object(scene, "Cube", MT_Point3(0, 0, 0));
  PyObject *proxy = cube->SharedProxy();
  std::string printed;
  // The failed save leaves the dictionary alone: 'cube' is still its only key afterwards.
  EXPECT_EQ(run("GameLogic.globalDict['cube'] = cube\n"
                "GameLogic.saveGlobalDict()\n"
                "result = sorted(GameLogic.globalDict)",
                &printed, proxy),
            "['cube']");
  Py_DECREF(proxy);
  EXPECT_EQ(printed,
            "Error, GameLogic.globalDict could not be marshal'd\n"
            "Warning: could not create marshal buffer\n");
  // A refused save creates no file and leaves no Python exception pending for the next call to
  // trip over.
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(PyErr_Occurred(), nullptr);
}

/* What a file may hold that does not become the dictionary: each leaves it as it was. */
TEST_F(GlobalDictSaving, OnlyADictionaryOfBoundedSizeIsLoaded)
{
  run("GameLogic.globalDict['count'] = 3");
  // The marshalled bytes travel as hex because a script's result comes back as text.
  const std::string whole = run("import marshal\n"
                                "result = marshal.dumps({'count': 7, 'more': 'x' * 40}, 2).hex()");
  std::string bytes;
  // Two hex digits make one byte: "7b" becomes char(0x7b). The bound i + 1 keeps substr from
  // taking half a pair.
  for (size_t i = 0; i + 1 < whole.size(); i += 2) {
    bytes.push_back(char(std::stoi(whole.substr(i, 2), nullptr, 16)));
  }
  // The truncated row keeps the first half of a valid file, and the oversized one is a single byte
  // over DV_GLOBAL_DICT_MAX_BYTES, just past the limit.
  const struct {
    const char *name;
    std::string content;
    std::string printed;
  } rows[] = {
      {"truncated", bytes.substr(0, bytes.size() / 2), "Error could not marshall string\n"},
      {"empty", "", "Error could not marshall string\n"},
      {"not a dictionary", "N", "Error could not marshall string\n"},
      {"a list", "[\x01\x00\x00\x00N", "Error could not marshall string\n"},
      {"oversized", std::string(DV_GLOBAL_DICT_MAX_BYTES + 1, '0'),
       "Error could not marshall string\n"},
      {"missing", "", "Warning: could not open '" + file().string() + "'\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Earlier rows leave their file behind, so it has to be deleted to reach the warning about
    // opening.
    if (std::string(row.name) == "missing") {
      fs::remove(file());
    }
    else {
      write_file(row.content);
    }
    std::string printed;
    EXPECT_EQ(run("GameLogic.loadGlobalDict()\n"
                  "result = GameLogic.globalDict",
                  &printed),
              "{'count': 3}");
    EXPECT_EQ(printed, row.printed);
  }
  /* the whole file does load */
  write_file(bytes);
  // Loading the untruncated bytes turns 3 into 7, so the refusals above came from the contents and
  // not from the setup.
  EXPECT_EQ(run("GameLogic.loadGlobalDict()\nresult = GameLogic.globalDict['count']"), "7");
}

}  // namespace
