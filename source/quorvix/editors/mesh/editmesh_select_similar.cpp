/* Select Similar: every visible vertex, edge or face that resembles a selected one by a chosen
 * property, within the scene's selection threshold. */

#include "EM_editmesh.h"
#include "ED_mesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>

namespace
{

const EnumPropertyItem similar_types[] = {
    {SIMVERT_NORMAL, "NORMAL", 0, "Normal", ""},
    {SIMVERT_FACE, "FACE", 0, "Amount of Vertices in Face", ""},
    {SIMVERT_VGROUP, "VGROUP", 0, "Vertex Groups", ""},
    {SIMEDGE_LENGTH, "LENGTH", 0, "Length", ""},
    {SIMEDGE_DIR, "DIR", 0, "Direction", ""},
    {SIMEDGE_FACE, "FACE", 0, "Amount of Vertices in Face", ""},
    {SIMEDGE_FACE_ANGLE, "FACE_ANGLE", 0, "Face Angles", ""},
    {SIMEDGE_CREASE, "CREASE", 0, "Crease", ""},
    {SIMEDGE_SEAM, "SEAM", 0, "Seam", ""},
    {SIMEDGE_SHARP, "SHARP", 0, "Sharpness", ""},
    {SIMFACE_MATERIAL, "MATERIAL", 0, "Material", ""},
    {SIMFACE_IMAGE, "IMAGE", 0, "Image", ""},
    {SIMFACE_AREA, "AREA", 0, "Area", ""},
    {SIMFACE_PERIMETER, "PERIMETER", 0, "Perimeter", ""},
    {SIMFACE_NORMAL, "NORMAL", 0, "Normal", ""},
    {SIMFACE_COPLANAR, "COPLANAR", 0, "Co-planar", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* Degrees between the two vectors, from the arc cosine of their normalised dot product. */
double angle_degrees(const float a[3], const float b[3])
{
  const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
  const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
  if (la == 0.0 || lb == 0.0) {
    return 90.0;
  }
  double dot = (double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / (la * lb);
  dot = dot > 1.0 ? 1.0 : (dot < -1.0 ? -1.0 : dot);
  return std::acos(dot) * 180.0 / M_PI;
}

/* c lies within scale of b: up to b * t above, half as far below. */
bool within_scale(float c, float b, float t)
{
  return c <= b + b * t && c >= b - b * t / 2.0f;
}

/* Runs the common frame over one element list: bases are the visible selected elements, and
 * each unselected visible one that matches a base is selected. match returns -1 to end the
 * whole search (the base lacks what the criterion reads). Vertices only get their bit; edges
 * and faces take their corners along. */
void select_one(EditMeshVert *eve)
{
  eve->select |= EM_SELECT;
}
void select_one(EditMeshEdge *eed)
{
  EM_edge_select_flag_set(eed, 1);
}
void select_one(EditMeshFace *efa)
{
  EM_face_select_flag_set(efa, 1);
}

template <typename T, typename Visible, typename Match>
int select_matching(const ListBase &list, Visible visible, Match match)
{
  int unselected = 0, bases = 0;
  for (T *e = first<T>(list); e; e = e->next) {
    if (!visible(e)) {
      continue;
    }
    (e->select & EM_SELECT) ? bases++ : unselected++;
  }
  if (!bases || !unselected) {
    return 0;
  }
  for (T *e = first<T>(list); e; e = e->next) {
    e->select = (unsigned char)((e->select & ~EM_TEMP_MARK) |
                                (visible(e) && (e->select & EM_SELECT) ? EM_TEMP_MARK : 0));
  }
  int selected = 0;
  for (T *base = first<T>(list); base && selected < unselected; base = base->next) {
    if (!(base->select & EM_TEMP_MARK)) {
      continue;
    }
    for (T *e = first<T>(list); e && selected < unselected; e = e->next) {
      if ((e->select & EM_SELECT) || !visible(e)) {
        continue;
      }
      const int m = match(base, e);
      if (m < 0) {
        base = nullptr;
        break;
      }
      if (m) {
        select_one(e);
        selected++;
      }
    }
    if (!base) {
      break;
    }
  }
  for (T *e = first<T>(list); e; e = e->next) {
    e->select &= (unsigned char)~EM_TEMP_MARK;
  }
  return selected;
}

} // namespace

int EM_similar_verts_select(const ToolSettings *ts, EditMesh *em, int criterion)
{
  const float t = ts ? ts->select_thresh : 0.0f;
  auto visible = [](const EditMeshVert *v) { return v->hide == 0; };
  if (criterion == SIMVERT_FACE) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      eve->tmp.l = 0;
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        em_face_vert(efa, i)->tmp.l++;
      }
    }
  }
  auto deform = [em](const EditMeshVert *v) {
    return v->data ? static_cast<const MDeformVert *>(
                         CustomData_block_active_element(&em->vdata, v->data, CDMDeformVert))
                   : nullptr;
  };
  return select_matching<EditMeshVert>(
      em->verts, visible, [&](EditMeshVert *base, EditMeshVert *v) -> int {
        switch (criterion) {
          case SIMVERT_NORMAL: return angle_degrees(base->no, v->no) / 180.0 <= t;
          case SIMVERT_FACE: return base->tmp.l == v->tmp.l;
          case SIMVERT_VGROUP: {
            const MDeformVert *bd = deform(base);
            if (!bd || bd->totweight == 0) {
              return -1;
            }
            const MDeformVert *vd = deform(v);
            if (!vd) {
              return 0;
            }
            for (int i = 0; i < bd->totweight; i++) {
              for (int j = 0; j < vd->totweight; j++) {
                if (bd->dw[i].def_nr == vd->dw[j].def_nr) {
                  return 1;
                }
              }
            }
            return 0;
          }
          default: return 0;
        }
      });
}

int EM_similar_edges_select(const ToolSettings *ts, EditMesh *em, int criterion)
{
  const float t = ts ? ts->select_thresh : 0.0f;
  auto visible = [](const EditMeshEdge *e) { return e->hide == 0; };
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (visible(eed)) {
      eed->tmp.fl = 0.0f;
      eed->mark1 = eed->mark2 = 0;
    }
  }
  switch (criterion) {
    case SIMEDGE_LENGTH:
      for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
        if (visible(eed)) {
          eed->tmp.fl = QVI_v3_dist(eed->v1->co, eed->v2->co);
        }
      }
      break;
    case SIMEDGE_FACE:
      for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          em_face_edge(efa, i)->mark1++;
        }
      }
      break;
    case SIMEDGE_FACE_ANGLE:
      /* mark2 counts a visible edge's faces; tmp holds its first face, then the angle. */
      for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          EditMeshEdge *eed = em_face_edge(efa, i);
          if (!visible(eed)) {
            continue;
          }
          if (eed->mark2 == 0) {
            eed->tmp.f = efa;
            eed->mark2 = 1;
          }
          else if (eed->mark2 == 1) {
            eed->tmp.fl = float(angle_degrees(eed->tmp.f->n, efa->n) / 180.0);
            eed->mark2 = 2;
          }
          else {
            break;
          }
        }
      }
      break;
    default: break;
  }
  return select_matching<EditMeshEdge>(
      em->edges, visible, [&](EditMeshEdge *base, EditMeshEdge *e) -> int {
        switch (criterion) {
          case SIMEDGE_LENGTH: return within_scale(e->tmp.fl, base->tmp.fl, t);
          case SIMEDGE_DIR: {
            float db[3], de[3];
            QVI_v3_sub(db, base->v1->co, base->v2->co);
            QVI_v3_sub(de, e->v1->co, e->v2->co);
            double a = angle_degrees(db, de);
            if (a > 90.0) {
              a = std::fabs(a - 180.0);
            }
            return a / 90.0 <= t;
          }
          case SIMEDGE_FACE: return base->mark1 == e->mark1;
          case SIMEDGE_FACE_ANGLE:
            return base->mark2 == 2 && e->mark2 == 2 && std::fabs(base->tmp.fl - e->tmp.fl) <= t;
          case SIMEDGE_CREASE: return std::fabs(base->crease - e->crease) <= t;
          case SIMEDGE_SEAM: return base->seam == e->seam;
          case SIMEDGE_SHARP: return base->sharp == e->sharp;
          default: return 0;
        }
      });
}

int EM_similar_faces_select(const Scene *scene, EditMesh *em, int criterion)
{
  const float t = scene && scene->toolsettings ? scene->toolsettings->select_thresh : 0.0f;
  auto visible = [](const EditMeshFace *f) { return f->hide == 0; };
  if (criterion == SIMFACE_AREA || criterion == SIMFACE_PERIMETER) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      efa->tmp.fl = criterion == SIMFACE_AREA ? EM_face_area(efa) : EM_face_perimeter(efa);
    }
  }
  auto image = [em](const EditMeshFace *f, bool *r_has) -> const Image * {
    const auto *tf =
        f->data ? static_cast<const MTFace *>(
                      CustomData_block_active_element(&em->fdata, f->data, CDMTFace))
                : nullptr;
    *r_has = tf != nullptr;
    return tf ? tf->tpage : nullptr;
  };
  return select_matching<EditMeshFace>(
      em->faces, visible, [&](EditMeshFace *base, EditMeshFace *f) -> int {
        switch (criterion) {
          case SIMFACE_MATERIAL: return base->mat_nr == f->mat_nr;
          case SIMFACE_IMAGE: {
            bool base_has = false, has = false;
            const Image *bi = image(base, &base_has);
            if (!base_has) {
              return -1;
            }
            return image(f, &has) == bi;
          }
          case SIMFACE_AREA:
          case SIMFACE_PERIMETER: return within_scale(f->tmp.fl, base->tmp.fl, t);
          case SIMFACE_NORMAL: return angle_degrees(base->n, f->n) / 180.0 <= t;
          case SIMFACE_COPLANAR: {
            if (angle_degrees(base->n, f->n) / 180.0 > t) {
              return 0;
            }
            const float d = QVI_v3_dot(base->cent, base->n) - QVI_v3_dot(f->cent, base->n);
            return std::fabs(d) <= t;
          }
          default: return 0;
        }
      });
}

namespace
{

int em_similar_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  const ToolSettings *ts = scene ? scene->toolsettings : nullptr;
  const int criterion = RNA_enum_get(op->ptr, "type");
  if (criterion < 100) {
    if (!EM_similar_verts_select(ts, em, criterion)) {
      return OPERATOR_CANCELLED;
    }
  }
  else {
    const int count = criterion >= 200 ? EM_similar_faces_select(scene, em, criterion)
                                       : EM_similar_edges_select(ts, em, criterion);
    if (!count) {
      return OPERATOR_CANCELLED;
    }
    EM_selectmode_flush(em);
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

EnumPropertyItem *em_similar_type_items(bContext *C, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  int low = 0, high = 1000;
  if (C) {
    EditMesh *em = nullptr;
    if (!mesh_tool_edit_object(C, &em)) {
      low = high = -1;
    }
    else if (em->selectmode & SCE_SELECT_VERTEX) {
      low = 0, high = 3;
    }
    else if (em->selectmode & SCE_SELECT_EDGE) {
      low = 101, high = 108;
    }
    else if (em->selectmode & SCE_SELECT_FACE) {
      low = 201, high = 207;
    }
    else {
      low = high = -1;
    }
  }
  for (const EnumPropertyItem *it = similar_types; it->identifier; it++) {
    if (it->value >= low && it->value <= high) {
      RNA_enum_item_append(&items, &count, it);
    }
  }
  RNA_enum_item_terminate(&items, &count);
  return items;
}

} // namespace

void MESH_OT_select_similar(wmOperatorType *ot)
{
  ot->ui_name = "Select Similar";
  ot->idname = "MESH_OT_select_similar";
  ot->tip = "Select similar vertices, edges or faces by property types";
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = em_similar_exec;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "type", similar_types, 0, "Type", "");
  RNA_def_enum_item_callback(prop, em_similar_type_items);
  ot->menu_prop = prop;
}
