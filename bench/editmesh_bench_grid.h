/* An n x n grid of unit quads in an edit mesh of its own, vertex (x, y) at y * (n + 1) + x, for
 * the edit-mesh benches, and a mesh object in edit mode on it for those whose calls take one. */
#pragma once

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "mesh_types.h"
#include "object_types.h"

#include <vector>

struct EditMeshBenchGrid {
  EditMesh *em = nullptr;
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshFace *> faces; /* row by row */

  explicit EditMeshBenchGrid(int n)
  {
    em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
    for (int y = 0; y <= n; y++) {
      for (int x = 0; x <= n; x++) {
        const float co[3] = {float(x), float(y), 0.0f};
        verts.push_back(EM_vert_create(em, co, nullptr));
      }
    }
    auto at = [&](int x, int y) { return verts[size_t(y * (n + 1) + x)]; };
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        faces.push_back(EM_face_create(em, at(x, y), at(x + 1, y), at(x + 1, y + 1),
                                       at(x, y + 1), nullptr, nullptr));
      }
    }
  }
  EditMeshBenchGrid(const EditMeshBenchGrid &) = delete;
  EditMeshBenchGrid &operator=(const EditMeshBenchGrid &) = delete;
  ~EditMeshBenchGrid()
  {
    EM_index_arrays_release();
    EM_editmesh_free(em);
    MEM_free_block(em);
  }
};

struct EditMeshBenchObject {
  Mesh me{};
  Object ob{};

  explicit EditMeshBenchObject(EditMesh *em)
  {
    ob.type = OB_MESH;
    ob.data = &me;
    ob.mode = OB_MODE_EDIT;
    me.edit_mesh = em;
  }
  EditMeshBenchObject(const EditMeshBenchObject &) = delete;
  EditMeshBenchObject &operator=(const EditMeshBenchObject &) = delete;
};
