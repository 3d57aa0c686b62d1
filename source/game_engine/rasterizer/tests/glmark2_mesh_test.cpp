/* A real model through the game mesh: glmark2's horse keeps every triangle, and corners of equal
 * position, normal, UV and colour share one vertex. */
#include "RAS_MeshVertex.h"
#include "RAS_PrimitiveArray.h"
#include "glmark2_meshes.h"
#include "mesh_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>

TEST(Glmark2Mesh, HorseKeepsEveryTriangleAndSharesEqualCorners)
{
  std::string why;
  const std::vector<Glmark2Corner> corners =
      glmark2_triangles(QV_RASTERIZER_TEST_CACHE, "horse.3ds", &why);
  ASSERT_FALSE(corners.empty()) << why;
  ASSERT_EQ(corners.size(), 7172u * 3u);

  /* The source vertices are the distinct positions, as a document mesh has them. */
  std::map<std::array<float, 3>, int> sources;
  std::set<std::tuple<int, std::array<float, 3>, std::array<float, 2>>> distinct;
  MeshFixture f;
  for (size_t t = 0; t < corners.size(); t += 3) {
    RAS_Polygon *poly = f.mesh.AddPolygon(&f.bucket, 3);
    poly->SetVisible(true);
    for (int i = 0; i < 3; i++) {
      const Glmark2Corner &c = corners[t + size_t(i)];
      const int source = sources.emplace(c.position, int(sources.size())).first->second;
      distinct.insert({source, c.normal, c.uv});
      f.mesh.AddVertex(poly, i, MT_Point3(c.position.data()), MT_Vector2{c.uv[0], c.uv[1]},
                       MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu,
                       MT_Vector3(c.normal.data()), false, source);
    }
  }
  ASSERT_EQ(f.mesh.NumPolygons(), 7172);
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  ASSERT_EQ(base->m_displayArrays.size(), 1u);
  const RAS_PrimitiveArray *array = base->m_displayArrays[0];
  EXPECT_EQ(array->m_index.size(), corners.size());
  EXPECT_EQ(array->m_vertex.size(), distinct.size());
  EXPECT_LT(array->m_vertex.size(), corners.size());
  /* Every corner still draws its own position, normal and UV. */
  for (size_t k = 0; k < corners.size(); k++) {
    const RAS_MeshVertex &v = array->m_vertex[array->m_index[k]];
    ASSERT_EQ(std::memcmp(v.getXYZ(), corners[k].position.data(), 12), 0) << "corner " << k;
    ASSERT_FLOAT_EQ(v.getUV1()[1], corners[k].uv[1]) << "corner " << k;
    ASSERT_NEAR(v.getNormal()[0], corners[k].normal[0], 1e-5) << "corner " << k;
  }
}
