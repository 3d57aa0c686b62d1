/* A scene with a mesh object in edit mode, seen by a context that has a window manager (whose
 * queue takes the notifiers), a window, a screen and a 3D-view area whose 200 x 100 main region
 * projects world x, y in [-1, 1] onto the region (persmat identity, w = 1), for the operators and
 * invokes that read the context. */
#pragma once

#include "editmesh_context_rig.h"
#include "editmesh_scene_fixture.h"

#include "ED_view3d.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstring>

class EditMeshContextTest : public EditMeshSceneTest
{
protected:
  ContextRig rig;
  bContext *C = nullptr;
  wmWindowManager &wm = rig.wm;
  wmWindow &win = rig.win;
  bScreen &screen = rig.screen;
  ScrArea &area = rig.area;
  ARegion region{};
  View3D v3d{};
  RegionView3D rv3d{};
  Object *obedit = nullptr;

  static inline EditMeshContextTest *current = nullptr;

  static int provide(const bContext *, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = current->scene;
    }
    else if (std::strcmp(member, "edit_object") == 0 || std::strcmp(member, "active_object") == 0)
    {
      result->ptr.data = current->obedit;
    }
    else {
      return 0;
    }
    return 1;
  }

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    current = this;
    region.winx = 200;
    region.winy = 100;
    region.regiondata = &rv3d;
    for (int i = 0; i < 4; i++) {
      rv3d.persmat[i][i] = rv3d.persinv[i][i] = rv3d.viewinv[i][i] = rv3d.viewmat[i][i] = 1.0f;
    }
    rig.begin(scene, &v3d, &region, &provide);
    C = rig.C;
  }

  void TearDown() override
  {
    if (obedit) {
      edit_mesh_free(obedit);
    }
    rig.end();
    C = nullptr;
    current = nullptr;
    EditMeshSceneTest::TearDown();
  }

  /* The mesh object (as mesh_object builds it, plus loose edges) put into edit mode in the scene's select mode. */
  EditMesh *edit(const std::vector<std::array<float, 3>> &cos,
                 const std::vector<std::array<int, 4>> &faces,
                 const std::vector<std::array<int, 2>> &loose_edges = {})
  {
    obedit = mesh_object(cos, faces);
    for (const auto &e : loose_edges) {
      add_loose_edge(static_cast<Mesh *>(obedit->data), e[0], e[1]);
    }
    scene->obedit = obedit;
    EM_editmesh_from_mesh(scene, obedit);
    return static_cast<Mesh *>(obedit->data)->edit_mesh;
  }

  EditMesh *em() const { return static_cast<Mesh *>(obedit->data)->edit_mesh; }
};
