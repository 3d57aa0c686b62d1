/* Scripts' documents made at run time: GameLogic.LibNew over the game's own converter, its
 * refusals, and LibFree taking back the document with all that was made into it. */
#include "converter_scene_fixture.h"

#include "DV_GameLogic.h"
#include "engine_test_services.h"
#include "script_eval.h"

#include "MEM_guardedalloc.h"
#include "QKE_material.h"
#include "material_types.h"
#include "mesh_types.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class NewLibraryScript : public ConverterSceneTest
{
protected:
  void SetUp() override
  {
    ConverterSceneTest::SetUp();
    /* A mesh with a user is copied into the new document, with a copy of its material: what
     * LibFree frees is all new, buckets included. */
    Object *user = mesh_object(quad_and_triangle(), "User");
    Mesh *me = static_cast<Mesh *>(user->data);
    std::strcpy(me->id.name + 2, "Shared");
    me->mat = MEM_calloc_array<Material *>(1, "test slots");
    me->mat[0] = QKE_material_add("Red");
    me->totcol = 1;
    scene = convert(document);
    /* LibFree keeps the world info of the engine's scenes only. */
    engine.InsertScene(scene);
    module = DV_InitGameLogic(&engine, scene);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override
  {
    forget_game_logic(module);
    engine.GetScenes().clear();
    converter->RemoveScene(scene);
    ConverterSceneTest::TearDown();
  }

  DV_Scene *scene = nullptr;
  PyObject *module = nullptr;
};

TEST_F(NewLibraryScript, MadeRefusedAndFreed)
{
  const std::string long_path = "/" + std::string(240, 'l');
  struct Row {
    const char *name;
    std::string code;
    std::string result;
    std::string out;
  };
  const Row rows[] = {
      {"meshes made, other items skipped",
       "meshes = GameLogic.LibNew('/new/a', 'Mesh', ['Shared', 3, 'Nope'])\n"
       "result = [type(m).__name__ for m in meshes], len(meshes[0].materials), "
       "GameLogic.LibList()",
       "(['DV_MeshProxy'], 1, ['/new/a'])",
       "Mesh has a user \"Shared\"\nCould not be found \"Nope\"\n"},
      {"a name already loaded", "GameLogic.LibNew('/new/a', 'Mesh', [])",
       "error: KeyError: the name of the path given exists", ""},
      {"no group of that name", "GameLogic.LibNew('/new/b', 'Meshes', [])",
       "error: ValueError: invalid group given \"Meshes\"", ""},
      {"not a list", "GameLogic.LibNew('/new/b', 'Mesh', ('Shared',))",
       "error: TypeError: LibNew() argument 3 must be list, not tuple", ""},
      {"a path too long to keep", "result = GameLogic.LibNew('" + long_path + "', 'Mesh', ['Shared'])",
       "[]", ""},
      {"a group other than meshes", "GameLogic.LibNew('/new/b', 'Object', ['Shared'])",
       "error: ValueError: only \"Mesh\" group currently supported", ""},
      {"the refused group's document stays", "result = GameLogic.LibList()",
       "['/new/a', '/new/b']", ""},
      {"both freed",
       "result = GameLogic.LibFree('/new/a'), GameLogic.LibFree('/new/b'), GameLogic.LibList()",
       "(True, True, [])", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStdout();
    const std::string result = script_eval("import GameLogic\n" + row.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.out);
    EXPECT_EQ(result, row.result);
  }

  /* The first round filled the caches of naming the copies. */
  const size_t blocks = MEM_blocks_in_use();
  testing::internal::CaptureStdout();
  EXPECT_EQ(script_eval("import GameLogic\n"
                        "result = len(GameLogic.LibNew('/new/a', 'Mesh', ['Shared'])), "
                        "GameLogic.LibFree('/new/a')"),
            "(1, True)");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "LibFree left blocks of what LibNew made";
}

} // namespace
