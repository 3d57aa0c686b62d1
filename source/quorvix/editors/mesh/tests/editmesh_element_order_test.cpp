/* Edits give the same mesh, bit for bit, wherever the allocator put the records: every order
 * that reaches a result follows the order elements were made in, never their addresses. */

#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "editmesh_test_fixture.h"
#include "heap_layout_fixture.h"

#include "QKE_customdata.h"
#include "QVI_math_matrix.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

uint32_t bits_of(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, sizeof(b));
  return b;
}

/* Everything an edit leaves for the stored mesh and later tools, in list order: positions as
 * bits, each edge's ends as they are kept (v1, v2: the stored edge's) with dir, and each face's
 * corners with its UVs. */
std::vector<uint32_t> mesh_state(const EditMesh *em)
{
  std::vector<uint32_t> out = {uint32_t(em->totvert), uint32_t(em->totedge),
                               uint32_t(em->totface)};
  std::unordered_map<const EditMeshVert *, uint32_t> index;
  for (auto *eve = static_cast<const EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    index[eve] = uint32_t(index.size());
    out.insert(out.end(), {bits_of(eve->co[0]), bits_of(eve->co[1]), bits_of(eve->co[2]),
                           uint32_t(eve->select), uint32_t(eve->hide)});
  }
  for (auto *eed = static_cast<const EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    out.insert(out.end(), {index.at(eed->v1), index.at(eed->v2), uint32_t(eed->dir),
                           uint32_t(eed->select), uint32_t(eed->hide), uint32_t(eed->seam)});
  }
  for (auto *efa = static_cast<const EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    out.insert(out.end(), {index.at(efa->v1), index.at(efa->v2), index.at(efa->v3),
                           efa->v4 ? index.at(efa->v4) : ~0u, uint32_t(efa->select)});
    if (const auto *tf = static_cast<const MTFace *>(
            CustomData_block_active_element(&em->fdata, efa->data, CDMTFace))) {
      for (const float(&uv)[2] : tf->uv) {
        out.insert(out.end(), {bits_of(uv[0]), bits_of(uv[1])});
      }
    }
  }
  return out;
}

/* A w x h grid of quads at height z, with UVs from the positions, everything selected. */
void grid(EditMeshFixture &m, int w, int h, float z)
{
  std::vector<EditMeshVert *> v;
  for (int y = 0; y <= h; y++) {
    for (int x = 0; x <= w; x++) {
      v.push_back(m.vert(float(x), float(y), z));
    }
  }
  if (!CustomData_has_layer_type(&m.em->fdata, CDMTFace)) {
    EM_data_layer_add(m.em, &m.em->fdata, CDMTFace);
  }
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const int a = y * (w + 1) + x;
      EditMeshVert *corners[4] = {v[size_t(a)], v[size_t(a + 1)], v[size_t(a + w + 2)],
                                  v[size_t(a + w + 1)]};
      EditMeshFace *efa =
          EM_face_create(m.em, corners[0], corners[1], corners[2], corners[3], nullptr, nullptr);
      auto *tf = static_cast<MTFace *>(
          CustomData_block_active_element(&m.em->fdata, efa->data, CDMTFace));
      for (int c = 0; c < 4; c++) {
        tf->uv[c][0] = corners[c]->co[0] / float(w);
        tf->uv[c][1] = corners[c]->co[1] / float(h);
      }
    }
  }
  EM_flag_set_all(m.em, EM_SELECT);
}

/* A mesh built and edited in the memory state of the moment. */
std::vector<uint32_t> edited(void (*edit)(EditMeshFixture &))
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_VERTEX;
  edit(m);
  return mesh_state(m.em);
}

TEST(EditMeshElementOrder, AnEditGivesTheSameMeshWhereverItsRecordsLie)
{
  const struct {
    const char *name;
    void (*edit)(EditMeshFixture &);
  } cases[] = {
      {"uv sphere",
       [](EditMeshFixture &m) {
         Mesh me{};
         Object ob{};
         ob.type = OB_MESH;
         ob.data = &me;
         me.edit_mesh = m.em;
         float mat[4][4];
         QVI_m4_identity(mat);
         EM_primitive_build(&ob, PRIM_UVSPHERE, mat, 6, 8, 0, 1.0f, 0.0f, 0, 0);
       }},
      {"weld of two grids on one another",
       [](EditMeshFixture &m) {
         grid(m, 3, 2, 0.0f);
         grid(m, 2, 3, 0.0f);
         EM_remove_doubles(m.em, EM_SELECT, 0, 0.001f);
       }},
      {"extrusion of a grid",
       [](EditMeshFixture &m) {
         grid(m, 3, 2, 0.0f);
         float nor[3];
         EM_extrude_by_flag(nullptr, m.em, EM_SELECT, nor, 0);
       }},
      {"subdivision of a grid",
       [](EditMeshFixture &m) {
         grid(m, 2, 2, 0.0f);
         EM_subdivide_edges(nullptr, m.em, EM_SELECT, 0.0f, 0.0f, 0, 2, SUBDIV_CORNER_PATH,
                            SUBDIV_SELECT_ORIG);
       }},
      {"fill of a ring of edges",
       [](EditMeshFixture &m) {
         /* Round the ring in another order than the vertices were made in. */
         const int around[8] = {0, 3, 6, 1, 4, 7, 2, 5};
         EditMeshVert *ring[8];
         for (int k : around) {
           const float angle = float(k) * float(M_PI) / 4.0f;
           ring[k] = m.vert(std::cos(angle), std::sin(angle), 0.0f);
         }
         for (int k = 0; k < 8; k++) {
           EM_edge_create(m.em, ring[k], ring[(k + 1) % 8], nullptr);
         }
         EM_flag_set_all(m.em, EM_SELECT);
         EM_fill(m.em);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> first = edited(c.edit);
    EXPECT_GT(first.size(), 3u);
    for (FreeOrder order :
         {FreeOrder::LOWEST_FIRST, FreeOrder::HIGHEST_FIRST, FreeOrder::SHUFFLED}) {
      SCOPED_TRACE(free_order_name(order));
      const HeapLaidOut layout(sizeof(EditMeshVert), order);
      EXPECT_TRUE(edited(c.edit) == first) << "another mesh";
    }
  }
}

} // namespace
