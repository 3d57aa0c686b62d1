/* The remaining edit-mode selection commands: all, inverse, more, less, random, by corner count,
 * mirrored, sharp edges, linked flat faces, non-manifold geometry, every n-th element and faces
 * by material, each a thin operator over an edit-mesh function. */

#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_rand.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

bool faces_only(const EditMesh *em)
{
  return em->selectmode == SCE_SELECT_FACE;
}

void face_select_if(EditMesh *em, bool (*match)(const EditMeshFace *, int), int arg, int select)
{
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (match(efa, arg)) {
      EM_face_select_flag_set(efa, select);
    }
  }
  EM_selectmode_flush(em);
}

/* The faces of every edge (numbered in tmp): its first two in pairs[2i], pairs[2i + 1], and in the
 * edge's mark1 how many use it, counting stopped at 3. Null on no memory. */
EditMeshFace **edge_face_pairs(EditMesh *em)
{
  int n = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->tmp.l = n++;
    eed->mark1 = 0;
  }
  auto **pairs = static_cast<EditMeshFace **>(MEM_alloc_block_zeroed(
      sizeof(EditMeshFace *) * 2 * size_t(std::max(n, 1)), "pairs of edit face pointers"));
  if (!pairs) {
    return nullptr;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      EditMeshEdge *eed = em_face_edge(efa, i);
      if (eed->mark1 < 2) {
        pairs[2 * eed->tmp.l + eed->mark1] = efa;
      }
      if (eed->mark1 < 3) {
        eed->mark1++;
      }
    }
  }
  return pairs;
}

float normal_angle(const EditMeshFace *a, const EditMeshFace *b)
{
  const float dot = a->n[0] * b->n[0] + a->n[1] * b->n[1] + a->n[2] * b->n[2];
  return std::acos(std::clamp(dot, -1.0f, 1.0f));
}

float sharp_limit(float sharpness)
{
  return (180.0f - sharpness) * float(M_PI) / 180.0f;
}

} // namespace

void EM_select_all(EditMesh *em)
{
  EM_flag_set_all_by_mode(em, EM_SELECT);
}

void EM_deselect_all(EditMesh *em)
{
  EM_flag_clear_all(em, EM_SELECT);
}

void EM_select_toggle_all(EditMesh *em)
{
  if (EM_count_selected_verts(em)) {
    EM_deselect_all(em);
  }
  else {
    EM_select_all(em);
  }
}

void EM_select_swap(EditMesh *em)
{
  if (em->selectmode & SCE_SELECT_VERTEX) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (!eve->hide) {
        eve->select ^= EM_SELECT;
      }
    }
  }
  else if (em->selectmode & SCE_SELECT_EDGE) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (!(eed->hide & EM_EDGE_HIDDEN)) {
        EM_edge_select_flag_set(eed, !(eed->select & EM_SELECT));
      }
    }
  }
  else {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (!efa->hide) {
        EM_face_select_flag_set(efa, !(efa->select & EM_SELECT));
      }
    }
  }
  EM_selectmode_flush(em);
}

void EM_select_more(EditMesh *em)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = eve->select & EM_SELECT;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->hide & EM_EDGE_HIDDEN) {
      continue;
    }
    if (eed->v1->select & EM_SELECT) {
      eed->v2->mark1 = 1;
    }
    if (eed->v2->select & EM_SELECT) {
      eed->v1->mark1 = 1;
    }
  }
  if (em->selectmode <= 2) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (!(eed->hide & EM_EDGE_HIDDEN) && eed->v1->mark1 && eed->v2->mark1) {
        EM_edge_select_flag_set(eed, 1);
      }
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->hide) {
      continue;
    }
    bool all = true;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      all = all && em_face_vert(efa, i)->mark1;
    }
    if (all) {
      EM_face_select_flag_set(efa, 1);
    }
  }
}

void EM_select_less(EditMesh *em)
{
  if (em->selectmode > 2) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->mark1 = 0;
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->hide) {
        continue;
      }
      const short bit = (efa->select & EM_SELECT) ? 1 : 2;
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        em_face_edge(efa, i)->mark1 |= bit;
      }
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->hide) {
        continue;
      }
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        if (em_face_edge(efa, i)->mark1 == 3) {
          EM_face_select_flag_set(efa, 0);
          break;
        }
      }
    }
    EM_selectmode_flush(em);
    return;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->hide & EM_EDGE_HIDDEN) {
      continue;
    }
    const bool a = eed->v1->select & EM_SELECT, b = eed->v2->select & EM_SELECT;
    if (a != b) {
      EM_edge_select_flag_set(eed, 0);
    }
  }
  EM_flush_deselect_from_verts(em);
}

void EM_select_random(EditMesh *em, float fraction)
{
  QVI_rand_global_seed(unsigned(QVI_rand_global_int()));
  if (em->selectmode & SCE_SELECT_VERTEX) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (!eve->hide && fraction > QVI_rand_global_float()) {
        eve->select |= EM_SELECT;
      }
    }
  }
  else if (em->selectmode & SCE_SELECT_EDGE) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (!(eed->hide & EM_EDGE_HIDDEN) && fraction > QVI_rand_global_float()) {
        EM_edge_select_flag_set(eed, 1);
      }
    }
  }
  else {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (!efa->hide && fraction > QVI_rand_global_float()) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  EM_selectmode_flush(em);
}

void EM_select_by_material(EditMesh *em, int index)
{
  face_select_if(
      em, [](const EditMeshFace *efa, int i) { return efa->mat_nr == i; }, index, 1);
}

void EM_deselect_by_material(EditMesh *em, int index)
{
  face_select_if(
      em, [](const EditMeshFace *efa, int i) { return efa->mat_nr == i; }, index, 0);
}

void EM_sharp_edges_select(EditMesh *em, float sharpness)
{
  EditMeshFace **pairs = edge_face_pairs(em);
  if (!pairs) {
    return;
  }
  const float limit = sharp_limit(sharpness);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark1 == 2 &&
        normal_angle(pairs[2 * eed->tmp.l], pairs[2 * eed->tmp.l + 1]) >= limit) {
      EM_edge_select_flag_set(eed, 1);
    }
  }
  MEM_free_block(pairs);
}

void EM_linked_flat_faces_select(EditMesh *em, wmOperator *op, float sharpness)
{
  if (!faces_only(em)) {
    QKE_report_list_add(op ? op->reports : nullptr, RPT_ERROR, "Only works in face selection mode");
    return;
  }
  EditMeshFace **pairs = edge_face_pairs(em);
  if (!pairs) {
    return;
  }
  const float limit = sharp_limit(sharpness);
  /* mark1 becomes 1 for an edge the selection may cross, 0 otherwise. */
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = eed->mark1 == 2 &&
                         normal_angle(pairs[2 * eed->tmp.l], pairs[2 * eed->tmp.l + 1]) < limit
                     ? 1
                     : 0;
  }
  bool any = false;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa && !any; efa = efa->next) {
    any = efa->select & EM_SELECT;
  }
  for (bool grew = any; grew;) {
    grew = false;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (!(efa->select & EM_SELECT)) {
        continue;
      }
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        const EditMeshEdge *eed = em_face_edge(efa, i);
        if (!eed->mark1) {
          continue;
        }
        for (int k = 0; k < 2; k++) {
          EditMeshFace *other = pairs[2 * eed->tmp.l + k];
          if (!(other->select & EM_SELECT)) {
            EM_face_select_flag_set(other, 1);
            grew = true;
          }
        }
      }
    }
  }
  MEM_free_block(pairs);
}

void EM_non_manifold_select(EditMesh *em, wmOperator *op)
{
  if (faces_only(em)) {
    QKE_report_list_add(op ? op->reports : nullptr, RPT_ERROR,
                        "Doesn't work in face selection mode");
    return;
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
    eed->v1->mark1 = eed->v2->mark1 = 1;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      EditMeshEdge *eed = em_face_edge(efa, i);
      eed->mark1 = short(std::min(eed->mark1 + 1, 3));
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!(eed->hide & EM_EDGE_HIDDEN) && eed->mark1 != 2) {
      EM_edge_select_flag_set(eed, 1);
    }
  }
  if (em->selectmode & SCE_SELECT_VERTEX) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (!eve->hide && !eve->mark1) {
        eve->select |= EM_SELECT;
      }
    }
  }
}

/* ---- Operators ---- */

namespace
{

/* Runs fn on the edit mesh and sends the selection notifier. */
template <typename Fn> int selection_exec(bContext *C, Fn fn)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const int result = fn(obedit, em);
  if (result & OPERATOR_FINISHED) {
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  }
  return result;
}

int select_all_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *, EditMesh *em) {
    switch (RNA_enum_get(op->ptr, "action")) {
      case 1: EM_select_all(em); break;
      case 2: EM_deselect_all(em); break;
      case 3: EM_select_swap(em); break;
      default: EM_select_toggle_all(em); break;
    }
    return OPERATOR_FINISHED;
  });
}

int select_inverse_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](Object *, EditMesh *em) {
    EM_select_swap(em);
    return OPERATOR_FINISHED;
  });
}

int select_more_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](Object *, EditMesh *em) {
    EM_select_more(em);
    return OPERATOR_FINISHED;
  });
}

int select_less_exec(bContext *C, wmOperator *)
{
  return selection_exec(C, [](Object *, EditMesh *em) {
    EM_select_less(em);
    return OPERATOR_FINISHED;
  });
}

int select_random_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *, EditMesh *em) {
    if (!RNA_boolean_get(op->ptr, "extend")) {
      EM_deselect_all(em);
    }
    EM_select_random(em, RNA_float_get(op->ptr, "percent") / 100.0f);
    return OPERATOR_FINISHED;
  });
}

int select_by_number_vertices_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *, EditMesh *em) {
    const int type = RNA_enum_get(op->ptr, "type");
    if (type == 5) {
      EM_flag_set_all(em, EM_SELECT);
    }
    else if (!faces_only(em)) {
      QKE_report_list_add(op->reports, RPT_ERROR, "Only works in face selection mode");
      return OPERATOR_CANCELLED;
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      const int corners = em_face_corner_count(efa);
      EM_face_select_flag_set(efa, (corners == 4 && type == 4) || (corners == 3 && type == 3));
    }
    EM_selectmode_flush(em);
    return OPERATOR_FINISHED;
  });
}

int select_mirror_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *obedit, EditMesh *em) {
    EM_select_mirrored(obedit, em, RNA_boolean_get(op->ptr, "extend"));
    EM_selectmode_flush(em);
    return OPERATOR_FINISHED;
  });
}

int edges_select_sharp_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *, EditMesh *em) {
    if (faces_only(em)) {
      QKE_report_list_add(op->reports, RPT_ERROR, "Doesn't work in face selection mode");
      return OPERATOR_CANCELLED;
    }
    EM_sharp_edges_select(em, RNA_float_get(op->ptr, "sharpness"));
    return OPERATOR_FINISHED;
  });
}

int faces_select_linked_flat_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *, EditMesh *em) {
    EM_linked_flat_faces_select(em, op, RNA_float_get(op->ptr, "sharpness"));
    return OPERATOR_FINISHED;
  });
}

int select_non_manifold_exec(bContext *C, wmOperator *op)
{
  return selection_exec(C, [op](Object *, EditMesh *em) {
    EM_non_manifold_select(em, op);
    return OPERATOR_FINISHED;
  });
}

int select_nth_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  if (!EM_deselect_nth(em, RNA_int_get(op->ptr, "nth"))) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Mesh has no active vert/edge/face.");
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

void def_sharpness(wmOperatorType *ot)
{
  RNA_def_float_prop(ot->props_struct, "sharpness", 0.01f, 0.0f, FLT_MAX, "sharpness", "", 0.0f,
                     180.0f);
}

const EnumPropertyItem number_vertices_types[] = {
    {3, "TRIANGLES", 0, "Triangles", ""},
    {4, "QUADS", 0, "Quads", ""},
    {5, "OTHER", 0, "Other", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void MESH_OT_select_all(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select/Deselect All", "MESH_OT_select_all",
         "Change selection of all vertices, edges or faces", select_all_exec);
  WM_op_props_define_select_action(ot);
}

void MESH_OT_select_inverse(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Inverse", "MESH_OT_select_inverse",
         "Select inverse of (un)selected vertices, edges or faces", select_inverse_exec);
}

void MESH_OT_select_more(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select More", "MESH_OT_select_more",
         "Select more vertices, edges or faces connected to initial selection", select_more_exec);
}

void MESH_OT_select_less(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Less", "MESH_OT_select_less",
         "Select less vertices, edges or faces connected to initial selection", select_less_exec);
}

void MESH_OT_select_random(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Random", "MESH_OT_select_random", "Randomly select vertices",
         select_random_exec);
  RNA_def_float_percentage_prop(ot->props_struct, "percent", 50.0f, 0.0f, 100.0f, "Percent",
                                "Percentage of elements to select randomly.", 0.0f, 100.0f);
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Selection",
                       "Extend selection instead of deselecting everything first.");
}

void MESH_OT_select_by_number_vertices(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select by Number of Vertices", "MESH_OT_select_by_number_vertices",
         "Select vertices or faces by vertex count", select_by_number_vertices_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", number_vertices_types, 3, "Type",
                               "Type of elements to select.");
}

void MESH_OT_select_mirror(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Mirror", "MESH_OT_select_mirror", "Select mesh items at mirrored locations",
         select_mirror_exec);
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "Extend the existing selection");
}

void MESH_OT_edges_select_sharp(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Sharp Edges", "MESH_OT_edges_select_sharp", "Marked selected edges as sharp",
         edges_select_sharp_exec);
  def_sharpness(ot);
}

void MESH_OT_faces_select_linked_flat(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Linked Flat Faces", "MESH_OT_faces_select_linked_flat",
         "Select linked faces by angle", faces_select_linked_flat_exec);
  def_sharpness(ot);
}

void MESH_OT_select_non_manifold(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Non Manifold", "MESH_OT_select_non_manifold",
         "Select all non-manifold vertices or edges", select_non_manifold_exec);
}

void MESH_OT_select_nth(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Select Nth", "MESH_OT_select_nth", "", select_nth_exec);
  RNA_def_int_prop(ot->props_struct, "nth", 2, 2, 100, "Nth Selection", "", 1, 100);
}
