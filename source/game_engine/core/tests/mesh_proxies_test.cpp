/* The mesh, polygon and vertex proxies over a game mesh of a triangle and a quad. */
#include "DV_MeshProxy.h"
#include "DV_PolygonMaterial.h"
#include "DV_PolyProxy.h"
#include "DV_VertexProxy.h"
#include "RAS_MeshVertex.h"
#include "engine_test_services.h"
#include "mesh_fixture.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The triangle's corners become vertices 0 to 2 and the quad's 3 to 6, which makes the 7 shared
// vertices the map is sized for.
struct MeshProxies : testing::Test {
  void SetUp() override
  {
    fixture.mesh.SetName("MECube");
    fixture.mesh.SizeSharedVertexMap(7);
    fixture.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
    fixture.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(1, 1, 1), MT_Point3(0, 1, 1)},
                    3);
    // Python owns the mesh proxy, so dropping the reference in TearDown frees it. The game mesh
    // stays a member of the fixture and outlives the proxy.
    mesh = (new DV_MeshProxy(&fixture.mesh))->ProxyWithOwnership(true);
  }
  void TearDown() override { Py_XDECREF(mesh); }
  std::string run(const std::string &code) { return script_eval(code, mesh, "mesh"); }

  MeshFixture fixture;
  PyObject *mesh = nullptr;
};

// A triangle accepts the same four corner indices as a quad and answers 0 for the missing fourth,
// so only 4 and -1 are errors. Negative indices do not count from the end as they would in a
// Python list. The vertex array length of a material that does not exist is 0 rather than an
// error.
TEST_F(MeshProxies, PolygonsAndTheirCorners)
{
  const struct {
    const char *code, *expected;
  } rows[] = {
      {"result = (str(mesh), mesh.numPolygons, mesh.numMaterials)", "('MECube', 2, 1)"},
      {"p = mesh.getPolygon(0)\nresult = (str(p), p.getNumVertex(), p.getMaterialIndex())",
       "('polygone', 3, 0)"},
      {"p = mesh.getPolygon(0)\nresult = [p.getVertexIndex(i) for i in range(4)]", "[0, 1, 2, 0]"},
      {"result = mesh.getPolygon(0).getVertexIndex(4)",
       "error: AttributeError: poly.getVertexIndex(int): DV_PolyProxy, expected an index "
       "between 0-3"},
      {"result = mesh.getPolygon(0).getVertexIndex(-1)",
       "error: AttributeError: poly.getVertexIndex(int): DV_PolyProxy, expected an index "
       "between 0-3"},
      {"p = mesh.getPolygon(1)\nresult = [p.getVertexIndex(i) for i in range(4)]", "[3, 4, 5, 6]"},
      {"result = mesh.getPolygon(2)",
       "error: AttributeError: mesh.getPolygon(int): DV_MeshProxy, invalid polygon index"},
      {"result = mesh.getPolygon(-1)",
       "error: AttributeError: mesh.getPolygon(int): DV_MeshProxy, invalid polygon index"},
      {"p = mesh.getPolygon(0)\nresult = (p.isVisible(), p.isCollider(), str(p.getMesh()))",
       "(1, 0, 'MECube')"},
      {"result = mesh.getVertexArrayLength(0), mesh.getVertexArrayLength(5)", "(7, 0)"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(run(row.code), row.expected);
  }
}

/* A mesh's materials are the game materials' own script objects; a bare polygon material has
 * none. */
TEST_F(MeshProxies, MaterialsAreTheGameMaterialsScriptObjects)
{
  EXPECT_EQ(run("result = mesh.materials, mesh.getPolygon(0).getMaterial()"), "([None], None)");
  DV_PolygonMaterial material;
  // The bucket points at the material, which is declared first and so is destroyed after it.
  RAS_MaterialBucket bucket{&material};
  fixture.Polygon({MT_Point3(0, 0, 2), MT_Point3(1, 0, 2), MT_Point3(0, 1, 2)}, 3, &bucket);
  // The new triangle is polygon 2 and brings a second material, at index 1. The "is" test demands
  // the same script object from both paths, not merely an equal one.
  EXPECT_EQ(run("m = mesh.materials\n"
                "result = (len(m), type(m[1]).__name__, "
                "mesh.getPolygon(2).getMaterial() is m[1])"),
            "(2, 'DV_PolygonMaterial', True)");
}

// Setters that succeed mark the mesh as modified; reads and refused calls do not. Index 7 is one
// past the last vertex. The rows share one mesh, so the location written by setXYZ is still there
// in the rows after it.
TEST_F(MeshProxies, VertexEditsMarkTheMesh)
{
  fixture.mesh.SetMeshModified(false);
  const struct {
    const char *code, *expected;
    bool modifies;
  } rows[] = {
      {"v = mesh.getVertex(0, 1)\nresult = (str(v), list(v.getXYZ()))", "('vertex', [1.0, 0.0, 0.0])",
       false},
      {"result = mesh.getVertex(0, 7)",
       "error: ValueError: mesh.getVertex(mat_idx, vert_idx): DV_MeshProxy, could not get a "
       "vertex at the given indicies",
       false},
      {"v = mesh.getVertex(0, 1)\nv.setXYZ((2, 3, 4))\nresult = list(mesh.getVertex(0, 1).getXYZ())",
       "[2.0, 3.0, 4.0]", true},
      {"v = mesh.getVertex(0, 1)\nv.setRGBA(0x01020304)\nresult = hex(v.getRGBA())", "0x1020304",
       true},
      {"result = mesh.getVertex(0, 1).setRGBA((1, 0, 0))",
       "error: TypeError: vert.setRGBA(value): DV_VertexProxy, expected a 4D vector or an int",
       false},
      {"v = mesh.getVertex(0, 1)\nv.setUV2((0.5, 0.25))\nresult = list(v.getUV2())", "[0.5, 0.25]",
       true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    // Clearing the flag for each row keeps an earlier edit from being counted for a later one.
    fixture.mesh.SetMeshModified(false);
    EXPECT_EQ(run(row.code), row.expected);
    EXPECT_EQ(fixture.mesh.MeshModified(), row.modifies);
  }
  // The last row's setUV2 is checked on the vertex itself: it must also switch on the second UV
  // flag, which the script result does not show. The mask leaves other flag bits out of the
  // comparison.
  RAS_MeshVertex *vertex = fixture.mesh.GetVertex(0, 1);
  EXPECT_EQ(vertex->getFlag() & RAS_MeshVertex::SECOND_UV, RAS_MeshVertex::SECOND_UV);
  EXPECT_EQ(vertex->getUnit(), 2u) << "setUV2 without a unit uses unit 2";
}

// The same object proxy first shows an empty list and then the added mesh, so the list follows the
// object's current meshes.
TEST_F(MeshProxies, AGameObjectListsItsMeshes)
{
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
  DV_GameObject *object = add_listed_object(scene, "Cube", MT_Point3(0, 0, 0));
  PyObject *proxy = object->SharedProxy();
  EXPECT_EQ(script_eval("result = o.meshes", proxy, "o"), "[]");
  object->AddMesh(&fixture.mesh);
  EXPECT_EQ(script_eval("result = [(type(m).__name__, str(m)) for m in o.meshes]", proxy, "o"),
            "[('DV_MeshProxy', 'MECube')]");
  Py_DECREF(proxy);
  // The mesh belongs to the fixture, so the object lets go of it before the scene and its objects
  // are deleted.
  object->RemoveMeshes();
  delete scene;
}

}  // namespace
