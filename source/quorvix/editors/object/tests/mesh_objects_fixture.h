/* Several mesh objects in one scene, with a context that answers the active base and object, the
 * edit object and the selected editable bases from the scene and object editing's hooks
 * installed; for the tools that make, join and remove objects. */
#pragma once

#include "editmesh_operator_fixture.h"

#include "ED_mesh.h"
#include "ED_object.h"
#include "QKE_report.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include <functional>
#include <string>
#include <vector>

class MeshObjectsTest : public EditMeshOperatorTest
{
protected:

  static inline Scene *g_scene = nullptr;

  static int provide_scene(const bContext *, const char *member, ContextDataResult *result)
  {
    Scene *sc = g_scene;
    Base *act = sc->basact;
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = sc;
    }
    else if (std::strcmp(member, "edit_object") == 0) {
      result->ptr.data = sc->obedit;
    }
    else if (std::strcmp(member, "active_object") == 0 || std::strcmp(member, "object") == 0) {
      result->ptr.data = act ? act->object : nullptr;
    }
    else if (std::strcmp(member, "active_base") == 0) {
      result->ptr.data = act;
    }
    else if (std::strcmp(member, "selected_editable_bases") == 0) {
      for (auto *base = static_cast<Base *>(sc->base.first); base; base = base->next) {
        if (base->flag & BA_SELECT) {
          CTX_data_list_add(result, &sc->id, RNA_struct_find("ObjectBase"), base);
        }
      }
      CTX_result_set_type(result, CTX_RESULT_COLLECTION);
    }
    else {
      return 0;
    }
    return 1;
  }

  void SetUp() override
  {
    EditMeshOperatorTest::SetUp();
    g_scene = scene;
    screen.context = reinterpret_cast<void *>(&provide_scene);
    v3d.lay = v3d.layact = ~0u >> 1;
    ED_object_hooks_install();
  }
  void TearDown() override
  {
    WM_operator_stack_empty(C);
    for (auto *ob = static_cast<Object *>(QKE_globals.main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      if (ob->type == OB_MESH && ob->data) {
        edit_mesh_free(ob);
      }
    }
    scene->obedit = nullptr;
    obedit = nullptr;
    ED_mesh_object_hooks = {};
    EditMeshOperatorTest::TearDown();
  }

  /* A selected mesh object whose base is made active when active is set. */
  Object *add_mesh(const std::vector<std::array<float, 3>> &cos,
                   const std::vector<std::array<int, 4>> &faces, bool active)
  {
    /* Adding an object selects it alone and makes it active. */
    Base *was_active = scene->basact;
    std::vector<Base *> was_selected;
    for (auto *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
      if (b->flag & BA_SELECT) {
        was_selected.push_back(b);
      }
    }
    Object *ob = mesh_object(cos, faces);
    for (Base *b : was_selected) {
      b->flag |= BA_SELECT;
      b->object->flag |= BA_SELECT;
    }
    scene->basact = was_active;
    Base *base = QKE_scene_find_base(ob, scene);
    base->flag |= BA_SELECT;
    ob->flag |= BA_SELECT;
    if (active) {
      scene->basact = base;
    }
    return ob;
  }

  /* ob becomes the active object in edit mode. */
  EditMesh *enter_edit(Object *ob)
  {
    scene->basact = QKE_scene_find_base(ob, scene);
    scene->obedit = obedit = ob;
    EM_editmesh_from_mesh(scene, ob);
    return em();
  }

  /* The mesh objects of the main database in list (name) order. */
  std::vector<Object *> mesh_objects() const
  {
    std::vector<Object *> out;
    for (auto *ob = static_cast<Object *>(QKE_globals.main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      if (ob->type == OB_MESH) {
        out.push_back(ob);
      }
    }
    return out;
  }

  static Mesh *mesh_of(Object *ob) { return static_cast<Mesh *>(ob->data); }
};

/* A unit cube: vertices 0-3 at z = -1, 4-7 at z = 1; the first face is the bottom. */
inline const std::vector<std::array<float, 3>> cube_verts = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
inline const std::vector<std::array<int, 4>> cube_faces = {
    {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

/* The unit square in z = 0, one face. */
inline const std::vector<std::array<float, 3>> square_verts = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
inline const std::vector<std::array<int, 4>> square_faces = {{0, 1, 2, 3}};
