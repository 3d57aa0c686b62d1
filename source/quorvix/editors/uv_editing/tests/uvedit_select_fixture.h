/* The UV editing operator fixture with the main region at 256 x 256 pixels showing UV 0..1
 * at one pixel per image pixel (no image: 256 x 256), the unsynced vertex select mode, sticky
 * selection off and no UV selected; helpers to read and set the UV selection by vertex. */
#pragma once

#include "uvedit_ops_fixture.h"

#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include <functional>
#include <vector>

class UvSelectTest : public UvEditOps
{
protected:
  void SetUp() override
  {
    UvEditOps::SetUp();
    region.winx = region.winy = 256;
    region.winrct = {0, 255, 0, 255};
    region.v2d.mask = {0, 256, 0, 256};
    sima.sticky = SI_STICKY_DISABLE;
    scene->toolsettings->uv_selectmode = UV_SELECT_VERTEX;
  }

  /* The mesh in edit mode with a UV layer; every face selected in the mesh, so all are shown. */
  void edit(const std::vector<std::array<float, 3>> &cos,
            const std::vector<std::array<int, 4>> &faces)
  {
    UvEditOps::edit(cos, faces);
    uv_clear();
  }

  /* The UVs of every face from its vertices' x and y times scale. */
  void uvs_from_positions(float scale = 1.0f)
  {
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      MTFace *t = ED_uvedit_face_uv(em, efa);
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        t->uv[i][0] = em_face_vert(efa, i)->co[0] * scale;
        t->uv[i][1] = em_face_vert(efa, i)->co[1] * scale;
      }
    }
  }

  /* The corner of face f that uses vertex v, -1 when none. */
  int corner_of(int f, int v) const
  {
    EditMeshFace *efa = face(f);
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (em_face_vert(efa, i) == vert(v)) {
        return i;
      }
    }
    return -1;
  }
  bool uv_selected(int f, int v) const
  {
    const int i = corner_of(f, v);
    return i >= 0 && (tf(f)->flag & UV_CORNER_SEL(i));
  }
  void uv_select(int f, int v, bool on = true) const
  {
    const int i = corner_of(f, v);
    tf(f)->flag = on ? char(tf(f)->flag | UV_CORNER_SEL(i)) : char(tf(f)->flag & ~UV_CORNER_SEL(i));
  }
  /* Every face's UV bits off. */
  void uv_clear() const
  {
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      ED_uvedit_face_uv(em, efa)->flag &= char(~UV_FACE_SEL_ALL);
    }
  }
  /* The vertices with any selected UV corner on any face, ascending. */
  std::vector<int> verts_with_selected_uv() const
  {
    std::vector<int> out;
    int v = 0;
    for (EditMeshVert *eve = vert(0); eve; eve = eve->next, v++) {
      bool any = false;
      for (EditMeshFace *efa = face(0); efa && !any; efa = efa->next) {
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          any = any || (em_face_vert(efa, i) == eve &&
                        (ED_uvedit_face_uv(em, efa)->flag & UV_CORNER_SEL(i)));
        }
      }
      if (any) {
        out.push_back(v);
      }
    }
    return out;
  }

  /* Region pixel of a UV point. */
  static int px(float uv) { return int(uv * 256.0f + 0.5f); }

  /* The properties of a pick at uv. */
  static std::function<void(PointerRNA *)> at(float u, float v, bool extend = false)
  {
    return [=](PointerRNA *ptr) {
      const float co[2] = {u, v};
      RNA_float_set_array(ptr, "location", co);
      RNA_boolean_set(ptr, "extend", extend);
    };
  }
};
