/* A zeroed edit mesh freed with everything it holds, and small geometry to put in it. */
#pragma once

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

struct EditMeshFixture {
  EditMesh *em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "editmesh"));

  EditMeshFixture() = default;
  EditMeshFixture(const EditMeshFixture &) = delete;
  EditMeshFixture &operator=(const EditMeshFixture &) = delete;
  ~EditMeshFixture()
  {
    em_block_alloc_end();
    EM_index_arrays_release();
    EM_editmesh_free(em);
    MEM_free_block(em);
  }

  EditMeshVert *vert(float x, float y, float z)
  {
    const float co[3] = {x, y, z};
    return EM_vert_create(em, co, nullptr);
  }

  /* A unit square in z = 0 starting at x, counter-clockwise seen from +z. */
  EditMeshFace *quad(float x)
  {
    EditMeshVert *a = vert(x, 0, 0), *b = vert(x + 1, 0, 0), *c = vert(x + 1, 1, 0),
                 *d = vert(x, 1, 0);
    return EM_face_create(em, a, b, c, d, nullptr, nullptr);
  }
};
