/* The knife: a line drawn over the 3D view cuts the selected edges it crosses, where it crosses
 * them, in their middle, or into equal pieces; the faces around them are split by subdivision's
 * knife patterns. */

#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "WM_gesture_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_ghash.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "object_types.h"
#include "screen_types.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace
{

// Stored as the slope of a vertical line, so that two vertical lines compare as parallel, and far
// enough from ±1 that a vertical edge is measured along y.
constexpr float VERTICAL_SLOPE = 100000.0f;
// Widens the edge's box on all sides: a horizontal or vertical edge would otherwise have a box of
// no thickness, and rounding could push a true crossing out of it.
constexpr float BOX_MARGIN = 0.001f;
constexpr float VERTEX_HIT = 0.000001f;
// Sizes the path array on the stack in knife_cut_exec; knife_path_read stops there and drops the
// points after it.
constexpr int MAX_PATH_POINTS = 256;
constexpr int MAX_CUTS = 256;

/* The screen line through two points: slope and intercept, or for equal x the x itself. */
struct ScreenLine {
  bool vertical;
  // For a vertical line b holds the x, not an intercept.
  float m, b;
};

ScreenLine screen_line(float x1, float y1, float x2, float y2)
{
  if (x2 - x1 != 0.0f) {
    return {false, (y2 - y1) / (x2 - x1), (x2 * y1 - x1 * y2) / (x2 - x1)};
  }
  return {true, VERTICAL_SLOPE, x2};
}

} // namespace

// Returns how far from v1 to v2 the first accepted crossing lies, or 0 for no cut. For an edge
// from (0,0) to (10,0) and a path from (4,-5) to (4,5), the distances -5 and 5 differ in sign, the
// lines meet at (4,0), and the result is 0.4.
float EM_knife_edge_cut_fraction(GHash *screen_positions, const float (*path)[2], int len,
                                 int mode, EditMeshEdge *eed)
{
  const auto *s1 = static_cast<const float *>(QVI_ghash_lookup(screen_positions, eed->v1));
  const auto *s2 = static_cast<const float *>(QVI_ghash_lookup(screen_positions, eed->v2));
  if (!s1 || !s2) {
    return 0.0f;
  }
  const float x21 = s1[0], y21 = s1[1], x22 = s2[0], y22 = s2[1];
  const ScreenLine edge = screen_line(x21, y21, x22, y22);

  // The whole path is searched for a point exactly on an end before any crossing is measured, so a
  // late point on a vertex wins over an earlier crossing. The vertex is marked and the edge itself
  // stays uncut.
  if (mode != KNIFE_MULTICUT) {
    for (int i = 0; i < len; i++) {
      const float *p = path[i > 0 ? i - 1 : 0], *q = path[i];
      if ((p[0] == x21 && p[1] == y21) || (q[0] == x21 && q[1] == y21)) {
        eed->v1->mark1 = 1;
        return 0.0f;
      }
      if ((p[0] == x22 && p[1] == y22) || (q[0] == x22 && q[1] == y22)) {
        eed->v2->mark1 = 1;
        return 0.0f;
      }
    }
  }
  /* Ends that project to one point leave nothing to measure along. */
  if (x21 == x22 && y21 == y22) {
    return 0.0f;
  }

  const float box_xmin = std::min(x21, x22) - BOX_MARGIN;
  const float box_xmax = std::max(x21, x22) + BOX_MARGIN;
  const float box_ymin = std::min(y21, y22) - BOX_MARGIN;
  const float box_ymax = std::max(y21, y22) + BOX_MARGIN;
  float last_dist = 0.0f;
  for (int i = 0; i < len; i++) {
    const float x11 = path[i > 0 ? i - 1 : 0][0], y11 = path[i > 0 ? i - 1 : 0][1];
    const float x12 = path[i][0], y12 = path[i][1];
    // Only the sign matters: it tells on which side of the edge's endless line the point lies.
    // This is an offset along x or y, not the perpendicular distance.
    const float dist = edge.vertical ? x22 - x12 : y12 - edge.m * x12 - edge.b;
    // The first point is paired with itself, so the product below is a square and passes only if
    // the point lies on the line.
    if (i == 0) {
      last_dist = dist;
    }
    if (last_dist * dist <= 0.0f) {
      const ScreenLine seg = screen_line(x11, y11, x12, y12);
      float xi, yi;
      if (seg.vertical == edge.vertical && seg.m == edge.m) {
        /* Parallel: the middle of the part of the segment's box inside the edge's. */
        xi = (std::min(box_xmax, std::max(x11, x12)) + std::max(box_xmin, std::min(x11, x12))) /
             2.0f;
        // Where the two ranges are apart this gives a point in the gap, which the box test
        // rejects: edge y from 0 to 10 and segment y from 12 to 20 give (10.001 + 12) / 2, about
        // 11, beyond 10.001.
        yi = (std::min(box_ymax, std::max(y11, y12)) + std::max(box_ymin, std::min(y11, y12))) /
             2.0f;
      }
      else if (edge.vertical) {
        xi = x22;
        yi = seg.m * x22 + seg.b;
      }
      else if (seg.vertical) {
        xi = x12;
        yi = edge.m * x12 + edge.b;
      }
      else {
        xi = (seg.b - edge.b) / (edge.m - seg.m);
        yi = (seg.b * edge.m - seg.m * edge.b) / (edge.m - seg.m);
      }
      // The sign test knows only the endless line; this confines the crossing to the edge. A
      // rejected crossing does not end the search, as a later segment may still hit.
      if (xi >= box_xmin && xi <= box_xmax && yi >= box_ymin && yi <= box_ymax) {
        if (mode != KNIFE_MULTICUT) {
          if (std::fabs(xi - x21) <= VERTEX_HIT && std::fabs(yi - y21) <= VERTEX_HIT) {
            eed->v1->mark1 = 1;
            return 0.0f;
          }
          if (std::fabs(xi - x22) <= VERTEX_HIT && std::fabs(yi - y22) <= VERTEX_HIT) {
            eed->v2->mark1 = 1;
            return 0.0f;
          }
        }
        // Measures along the axis on which the edge is longer, which keeps the divisor away from
        // zero.
        if (edge.m >= -1.0f && edge.m <= 1.0f) {
          return (xi - x21) / (x22 - x21);
        }
        return (yi - y21) / (y22 - y21);
      }
    }
    last_dist = dist;
  }
  return 0.0f;
}

namespace
{

/* The drawn path's points in order, at most MAX_PATH_POINTS. */
int knife_path_read(wmOperator *op, float (*path)[2])
{
  int len = 0;
  CollectionIterator iter;
  RNA_collection_begin(op->ptr, "path", &iter);
  for (; iter.valid && len < MAX_PATH_POINTS; RNA_property_collection_advance(&iter)) {
    RNA_float_get_array(&iter.ptr, "loc", path[len]);
    len++;
  }
  RNA_property_collection_finish(&iter);
  return len;
}

// Only x is compared, as it alone carries the marker for a failed projection.
bool projects(const float *screen)
{
  return screen[0] != float(PROJECT_INVALID_SHORT);
}

int knife_cut_exec(bContext *C, wmOperator *op)
{
  const int cuts = RNA_int_get(op->ptr, "num_cuts");
  const int mode = RNA_enum_get(op->ptr, "type");
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  ARegion *region = CTX_get_region(C);
  if (!obedit || !region || !region->regiondata || EM_count_selected_verts(em) < 2) {
    return OPERATOR_CANCELLED;
  }
  float path[MAX_PATH_POINTS][2];
  const int len = knife_path_read(op, path);
  if (len < 2) {
    return OPERATOR_CANCELLED;
  }

  // The crossing loop below writes fractions only for edges with both ends selected and projected;
  // the others must read as 0.
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    eed->tmp.fl = 0.0f;
  }
  int verts = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    verts++;
  }
  // The hash table stores pointers into this array, so it must neither move nor be freed while
  // lookups go on.
  auto *screen = static_cast<float(*)[2]>(
      MEM_alloc_block(sizeof(float[2]) * size_t(std::max(verts, 1)), "Vertex Screen Coordinates"));
  GHash *positions =
      QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "knife_cut_exec gh");
  int i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, i++) {
    float world[3];
    QVI_m4_transform_point_to(world, obedit->obmat, eve->co);
    screen[i][0] = screen[i][1] = 0.0f;
    ED_view3d_project_float_region(region, world, screen[i]);
    QVI_ghash_insert(positions, eve, screen[i]);
    // Must come before the edge loop, where EM_knife_edge_cut_fraction sets this mark on vertices
    // the path hits.
    eve->mark1 = 0;
  }

  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    const bool both_selected = (eed->v1->select & EM_SELECT) && (eed->v2->select & EM_SELECT);
    /* A vertex at or behind the eye has no screen position to measure a crossing against. */
    if (both_selected &&
        projects(static_cast<const float *>(QVI_ghash_lookup(positions, eed->v1))) &&
        projects(static_cast<const float *>(QVI_ghash_lookup(positions, eed->v2))))
    {
      eed->tmp.fl = EM_knife_edge_cut_fraction(positions, path, len, mode, eed);
      eed->mark2 = eed->tmp.fl != 0.0f ? 1 : 0;
    }
    else {
      eed->mark2 = 0;
      eed->mark1 = 0;
    }
  }

  // Only the exact mode passes the percent option. Midpoints ignores num_cuts and keeps one piece;
  // multicut with num_cuts 3 passes 3.
  int options = EDIT_OPT_KNIFE | EDIT_OPT_PERCENT, pieces = 1;
  if (mode == KNIFE_MIDPOINTS) {
    options = EDIT_OPT_KNIFE;
  }
  else if (mode == KNIFE_MULTICUT) {
    options = EDIT_OPT_KNIFE;
    pieces = cuts;
  }
  const int cut = EM_subdivide_edges(obedit, em, EM_SELECT, 0.0f, 0.0f, options, pieces,
                                     SUBDIV_CORNER_INNER_VERTEX, SUBDIV_SELECT_INNER);

  // Walks the list afresh, so edges added by the subdivision are cleared too, and does so before
  // the failure test, so a failed cut leaves no marks either.
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    eed->mark2 = 0;
    eed->mark1 = 0;
  }
  // No free callbacks: the keys are the mesh's own vertices and the values lie inside the screen
  // array, freed next.
  QVI_ghash_delete(positions, nullptr, nullptr);
  MEM_free_block(screen);
  if (!cut) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Not enough memory to cut with %d cuts", pieces);
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

bool knife_poll(bContext *C)
{
  return ED_poll_editmesh_view3d(C) != 0;
}

// The row with a null identifier ends the list.
const EnumPropertyItem knife_type_items[] = {
    {KNIFE_EXACT, "EXACT", 0, "Exact", ""},
    {KNIFE_MIDPOINTS, "MIDPOINTS", 0, "Midpoints", ""},
    {KNIFE_MULTICUT, "MULTICUT", 0, "Multicut", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void MESH_OT_knife_cut(wmOperatorType *ot)
{
  ot->ui_name = "Knife Cut";
  ot->idname = "MESH_OT_knife_cut";
  ot->tip = "Cut selected edges and faces into parts";
  ot->on_invoke = WM_gesture_lines_start;
  ot->on_modal = WM_gesture_lasso_step;
  // Takes the line from the "path" property alone. The property names defined below are looked up
  // as strings there and in knife_path_read, so rename them together.
  ot->on_exec = knife_cut_exec;
  ot->on_poll = knife_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "type", knife_type_items, KNIFE_EXACT, "Type", "");
  RNA_def_collection_runtime_prop(ot->props_struct, "path", ED_view3d_mouse_path_struct(), "Path",
                                  "");
  RNA_def_int_prop(ot->props_struct, "num_cuts", 1, 1, MAX_CUTS, "Number of Cuts",
                   "Only for Multi-Cut", 1, MAX_CUTS);
  RNA_def_int_prop(ot->props_struct, "cursor", 9, 0, INT_MAX, "Cursor", "", 0, INT_MAX);
}
