/* A small edit mesh built straight from its records, for tests that only read and move
 * elements: vertices, edges (one per vertex pair, ends ordered by address, as the library orders
 * vertices it did not make) and faces with their edges, normal and centre, and an optional
 * UV-face layer. Frees everything it made. */
#pragma once

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "meshdata_types.h"

#include <array>
#include <utility>
#include <vector>

struct EditMeshRecords {
  EditMesh em{};
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshFace *> faces;

  EditMeshRecords() = default;
  EditMeshRecords(const EditMeshRecords &) = delete;
  EditMeshRecords &operator=(const EditMeshRecords &) = delete;

  ~EditMeshRecords()
  {
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em.faces.first); efa; efa = efa->next) {
      CustomData_block_release(&em.fdata, &efa->data);
    }
    QVI_list_free_links(&em.faces);
    QVI_list_free_links(&em.edges);
    QVI_list_free_links(&em.verts);
    CustomData_release_set(&em.fdata, 0);
  }

  EditMeshVert *vert(float x, float y, float z)
  {
    EditMeshVert *eve = MEM_calloc_struct<EditMeshVert>("test edit vertex");
    eve->co[0] = x;
    eve->co[1] = y;
    eve->co[2] = z;
    eve->key_index = -1;
    QVI_list_push_back(&em.verts, eve);
    em.totvert++;
    verts.push_back(eve);
    return eve;
  }

  EditMeshEdge *edge(EditMeshVert *a, EditMeshVert *b)
  {
    if (b < a) {
      std::swap(a, b);
    }
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em.edges.first); eed; eed = eed->next) {
      if (eed->v1 == a && eed->v2 == b) {
        return eed;
      }
    }
    EditMeshEdge *eed = MEM_calloc_struct<EditMeshEdge>("test edit edge");
    eed->v1 = a;
    eed->v2 = b;
    QVI_list_push_back(&em.edges, eed);
    em.totedge++;
    return eed;
  }

  /* Corners by index into verts; d = -1 for a triangle. */
  EditMeshFace *face(int a, int b, int c, int d = -1)
  {
    EditMeshFace *efa = MEM_calloc_struct<EditMeshFace>("test edit face");
    efa->v1 = verts[a];
    efa->v2 = verts[b];
    efa->v3 = verts[c];
    efa->v4 = d >= 0 ? verts[d] : nullptr;
    efa->e1 = edge(efa->v1, efa->v2);
    efa->e2 = edge(efa->v2, efa->v3);
    if (efa->v4) {
      efa->e3 = edge(efa->v3, efa->v4);
      efa->e4 = edge(efa->v4, efa->v1);
    } else {
      efa->e3 = edge(efa->v3, efa->v1);
    }
    /* As creation does: the normal and centre of the corners. */
    if (efa->v4) {
      QVI_v3_quad_normal(efa->n, efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co);
      QVI_v3_centroid_quad(efa->cent, efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co);
    } else {
      QVI_v3_tri_normal(efa->n, efa->v1->co, efa->v2->co, efa->v3->co);
      QVI_v3_centroid_tri(efa->cent, efa->v1->co, efa->v2->co, efa->v3->co);
    }
    if (em.fdata.totlayer) {
      CustomData_block_set_defaults(&em.fdata, &efa->data);
    }
    QVI_list_push_back(&em.faces, efa);
    em.totface++;
    faces.push_back(efa);
    return efa;
  }

  /* Before any face is made. */
  void uv_layer_add() { CustomData_add_layer_of_type(&em.fdata, CDMTFace, CD_ZEROED, nullptr, 0); }

  void uvs_set(EditMeshFace *efa, std::array<std::array<float, 2>, 4> uv)
  {
    MTFace *tf =
        static_cast<MTFace *>(CustomData_block_active_element(&em.fdata, efa->data, CDMTFace));
    for (int i = 0; i < 4; i++) {
      tf->uv[i][0] = uv[i][0];
      tf->uv[i][1] = uv[i][1];
    }
  }
};
