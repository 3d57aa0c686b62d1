/* A mesh object in edit mode for conversion tests: an object with its mesh and edit mesh, the
 * tool settings the converter reads, and a run record with the object as its edit object. */
#pragma once

#include "transform_test_run.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <vector>

struct TestEditMesh {
  TestRun run;
  Object *ob = MEM_calloc_struct<Object>("test edit object");
  Mesh *me = MEM_calloc_struct<Mesh>("test edit mesh data");
  EditMesh *em = MEM_calloc_struct<EditMesh>("test editmesh");
  ToolSettings *settings = MEM_calloc_struct<ToolSettings>("test tool settings");

  TestEditMesh()
  {
    ob->type = OB_MESH;
    ob->data = me;
    QVI_m4_identity(ob->obmat);
    me->edit_mesh = em;
    settings->selectmode = SCE_SELECT_VERTEX;
    em->selectmode = SCE_SELECT_VERTEX;
    run.t->obedit = ob;
    run.t->settings = settings;
    run.t->around = V3D_AROUND_MEDIAN;
    run.t->mode = TFM_TRANSLATION;
  }
  ~TestEditMesh()
  {
    ED_mesh_mirror_end();
    EM_index_arrays_release();
    EM_editmesh_free(em);
    MEM_free_block(em);
    MEM_free_block(me);
    MEM_free_block(ob);
    MEM_free_block(settings);
  }
  TestEditMesh(const TestEditMesh &) = delete;
  TestEditMesh &operator=(const TestEditMesh &) = delete;

  EditMeshVert *vert(float x, float y, float z, bool selected = false)
  {
    const float co[3] = {x, y, z};
    EditMeshVert *eve = EM_vert_create(em, co, nullptr);
    if (selected) {
      eve->select |= EM_SELECT;
    }
    return eve;
  }
  EditMeshFace *face(EditMeshVert *a, EditMeshVert *b, EditMeshVert *c, EditMeshVert *d = nullptr)
  {
    return EM_face_create(em, a, b, c, d, nullptr, nullptr);
  }
  /* A grid of nx by ny quads in z = 0 from (x0, 0) with spacing step; vertices row by row. */
  std::vector<EditMeshVert *> grid(int nx, int ny, float x0 = 0.0f, float step = 1.0f)
  {
    std::vector<EditMeshVert *> verts;
    for (int j = 0; j <= ny; j++) {
      for (int i = 0; i <= nx; i++) {
        verts.push_back(vert(x0 + float(i) * step, float(j) * step, 0.0f));
      }
    }
    for (int j = 0; j < ny; j++) {
      for (int i = 0; i < nx; i++) {
        const int a = j * (nx + 1) + i;
        face(verts[a], verts[a + 1], verts[a + nx + 2], verts[a + nx + 1]);
      }
    }
    return verts;
  }
  /* The element whose location is eve's position, or null. */
  TransData *element_of(const EditMeshVert *eve) const
  {
    for (int i = 0; i < run.t->count; i++) {
      if (run.t->elements[i].loc == eve->co) {
        return &run.t->elements[i];
      }
    }
    return nullptr;
  }
};
