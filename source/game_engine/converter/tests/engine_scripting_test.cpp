/* A game run's script set-up and its end: the engine modules (also under "qge"), the
 * document's folder first on the search path, and the editor's interpreter as it was after. */
#include "DV_DocumentPaths.h"
#include "QV_EngineScripting.h"
#include "engine_test_services.h"
#include "script_eval.h"

#include "QKE_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

/* The interpreter's search path and sorted module names, as a text. */
std::string interpreter_state()
{
  return script_eval("import sys\nresult = (list(sys.path), sorted(sys.modules))");
}

TEST(EngineScripting, AGameRunLeavesTheInterpreterAsItWas)
{
  const fs::path document = fs::temp_directory_path() / "qv_scripting" / "game" / "a.quorv";
  Main main{};
  DV_ClearFirstDocumentPath();
  DV_SetDocumentPath(document.c_str());
  const std::string before = interpreter_state();

  EngineUnderTest game;
  PyObject *global_dict = PyDict_New();
  PyObject *gamelogic = nullptr, *keys = nullptr;
  DV_SetupEngineScripting(&game.engine, game.engine.GetScenes().front(), &main, global_dict,
                          &gamelogic, &keys, 0, nullptr);
  ASSERT_NE(gamelogic, nullptr);
  ASSERT_NE(keys, nullptr);
  const struct {
    const char *code, *expected;
  } rows[] = {
      {"import qge\nresult = [m.__name__ for m in (qge.logic, qge.render, qge.events, "
       "qge.constraints, qge.types)]",
       "['GameLogic', 'Rasterizer', 'GameKeys', 'PhysicsConstraints', 'GameTypes']"},
      {"import qge, GameLogic\nresult = qge.logic is GameLogic", "True"},
      {"import sys\nresult = [n for n in ('mathutils', 'geometry', 'qgl', 'qvf') "
       "if n not in sys.modules]",
       "[]"},
      {"import __main__\nresult = ('GameLogic' in vars(__main__), 'qge' in vars(__main__))",
       "(True, False)"},
      {"import sys\nresult = sys.path.count(sys.path[0])", "1"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(script_eval(row.code), row.expected);
  }
  EXPECT_EQ(script_eval("import sys\nresult = sys.path[0]"), document.parent_path().string());
  EXPECT_EQ(PyDict_GetItemString(PyModule_GetDict(gamelogic), "globalDict"), global_dict);
  /* a folder already on the path is not added twice */
  PyObject *path = PySys_GetObject("path");
  const Py_ssize_t length = PyList_Size(path);
  DV_AddScriptFolder(path, document.c_str());
  EXPECT_EQ(PyList_Size(path), length);

  DV_ExitGameScripting();
  EXPECT_EQ(interpreter_state(), before);
  EXPECT_EQ(script_eval("import __main__\nresult = 'GameLogic' in vars(__main__)"), "False");
  Py_DECREF(keys);
  Py_DECREF(gamelogic);
  Py_DECREF(global_dict);
}

}  // namespace
