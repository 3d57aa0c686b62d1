/* Scripts' documents made at run time: GameLogic.LibNew over the game's own converter, its
 * refusals, and LibFree taking back the document with all that was made into it. */
#include "converter_scene_fixture.h"

#include "DV_GameLogic.h"
#include "DV_MeshProxy.h"
#include "RAS_MeshObject.h"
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
    add_objects();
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

  virtual void add_objects() {}
  /* LibNew of the mesh and LibFree leave no block behind, once the first rounds have filled the
   * caches of naming the copies. */
  static void expect_freed_whole(const char *mesh)
  {
    const std::string code = std::string("import GameLogic\nresult = len(GameLogic.LibNew("
                                         "'/new/whole', 'Mesh', ['") +
                             mesh + "'])), GameLogic.LibFree('/new/whole')";
    size_t blocks = 0;
    for (int round = 0; round < 3; round++) {
      blocks = MEM_blocks_in_use();
      testing::internal::CaptureStdout();
      EXPECT_EQ(script_eval(code), "(1, True)");
      testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(MEM_blocks_in_use(), blocks) << "LibFree left blocks of what LibNew made";
  }

  DV_Scene *scene = nullptr;
  PyObject *module = nullptr;
};

/* Faces without a material share one bucket, whichever mesh they come from. */
class SharedBucketScript : public NewLibraryScript
{
protected:
  void add_objects() override
  {
    std::strcpy(static_cast<Mesh *>(mesh_object(quad_and_triangle(), "Bare")->data)->id.name + 2,
                "Bare");
  }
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

  expect_freed_whole("Shared");
}

/* A made mesh without a material lands in the scene's own bucket of such faces: freeing it takes
 * its slot out of that bucket, and what scripts still hold of it (the mesh, a polygon, a vertex)
 * reports freed data instead of reaching it. */
TEST_F(SharedBucketScript, FreedMeshLeavesItsBucketsAndScripts)
{
  PyObject *held = PyDict_New();
  testing::internal::CaptureStdout();
  ASSERT_EQ(script_eval("import GameLogic\n"
                        "mesh = GameLogic.LibNew('/new/c', 'Mesh', ['Bare'])[0]\n"
                        "held['mesh'], held['poly'] = mesh, mesh.getPolygon(0)\n"
                        "held['vert'] = mesh.getVertex(0, 0)\n"
                        "kept = GameLogic.getCurrentScene().objects['Bare'].meshes[0]\n"
                        "held['kept'] = kept\n"
                        "held['lone'] = GameLogic.getCurrentScene().objects['Bare'].meshes[0]"
                        ".getVertex(0, 0)\n"
                        "result = mesh.numMaterials",
                        held, "held"),
            "1");
  testing::internal::GetCapturedStdout();
  auto *made = static_cast<DV_MeshProxy *>(
                   PyObjectPlus::ProxyEngineObject(PyDict_GetItemString(held, "mesh")))
                   ->GetMesh();
  auto *bare = static_cast<DV_MeshProxy *>(
                   PyObjectPlus::ProxyEngineObject(PyDict_GetItemString(held, "kept")))
                   ->GetMesh();
  ASSERT_EQ(made->GetMaterialEntry(0)->m_bucket, bare->GetMaterialEntry(0)->m_bucket);
  ASSERT_EQ(slots_of(scene, made), 1);

  ASSERT_EQ(script_eval("import GameLogic\nresult = GameLogic.LibFree('/new/c')"), "True");
  EXPECT_EQ(slots_of(scene, made), 0) << "the freed mesh's base slot stayed in the shared bucket";
  EXPECT_EQ(slots_of(scene, bare), 2) << "the scene's own mesh keeps its base and user slot";

  const std::string freed = "error: SystemError: " SCRIPT_FREED_TEXT;
  struct Row {
    const char *name;
    const char *code;
    std::string result;
  };
  const Row rows[] = {
      {"a freed mesh's attribute", "result = held['mesh'].numPolygons", freed},
      {"a freed mesh's method", "result = held['mesh'].getMaterialName(0)",
       "error: SystemError: DV_MeshProxy.GetMaterialName() - " SCRIPT_FREED_TEXT},
      {"a freed mesh is invalid", "result = held['mesh'].invalid", "True"},
      {"a freed mesh's polygon", "result = held['poly'].getNumVertex()",
       "error: SystemError: DV_PolyProxy.getNumVertex() - " SCRIPT_FREED_TEXT},
      {"a freed mesh's vertex", "result = held['vert'].setXYZ([1.0, 2.0, 3.0])",
       "error: SystemError: DV_VertexProxy.SetXYZ(value) - " SCRIPT_FREED_TEXT},
      {"the scene's mesh stays", "result = held['kept'].numPolygons, held['kept'].invalid",
       "(2, False)"},
      {"a vertex outliving its mesh proxy",
       "held['lone'].setXYZ([1.0, 2.0, 3.0])\nresult = list(held['lone'].getXYZ())",
       "[1.0, 2.0, 3.0]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, held, "held"), row.result);
  }
  Py_DECREF(held);

  expect_freed_whole("Bare");
}

} // namespace
