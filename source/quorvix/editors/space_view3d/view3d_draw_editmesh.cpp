/* A mesh object in edit mode: faces by draw type, the selection tint of faces, seams, sharp
 * edges, creases and bevel weights, edges and vertices in their selection colours, face dots,
 * normals and the measurement labels. Elements are drawn through the cage's mapped operations;
 * the callbacks find the edit element of each index in the edit mesh's index arrays. */
#include "view3d_draw_object.h"
#include "HOOK_registry.h"
#include "view3d_object_flags.h"
#include "view3d_text_cache.h"

#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "GPU_draw_state.h"
#include "QKE_DerivedMesh.h"
#include "QKE_global.h"
#include "QKE_paint.h"
#include "QKE_unit.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_glutil.h"
#include "UI_resources.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace
{

// Bits of the select mode, which can be combined: 5 means vertices and faces together.
constexpr int kSelectVertex = 0x1, kSelectEdge = 0x2, kSelectFace = 0x4;
constexpr unsigned char kFgonEdge = 2, kFgonFace = 2;
/* EditMeshSelection.type */
constexpr short kSelectionVertex = 0, kSelectionEdge = 1;

// The active elements, drawn in a colour of their own; null where there is none. The callbacks
// reject null elements before comparing, so a null here matches nothing.
struct Active {
  EditMeshFace *face;
  EditMeshEdge *edge;
  EditMeshVert *vert;
};

Active active_elements(EditMesh *em)
{
  // The active face is kept by the edit mesh itself, whereas the active vertex or edge is the last
  // entry of the selection list. At most one of those two is set, and none when the list is empty
  // or ends in another type.
  Active a{em->act_face, nullptr, nullptr};
  const EditMeshSelection *last = static_cast<const EditMeshSelection *>(em->selected.last);
  if (last && last->type == kSelectionVertex) {
    a.vert = static_cast<EditMeshVert *>(last->data);
  } else if (last && last->type == kSelectionEdge) {
    a.edge = static_cast<EditMeshEdge *>(last->data);
  }
  return a;
}

bool view_draws_textured(const View3D *v3d, int dt)
{
  // In the solid view type the flag alone decides, whatever dt is; in the textured view type the
  // object must be drawn above solid.
  return (v3d->drawtype == OB_TEXTURE && dt > OB_SOLID) ||
         (v3d->drawtype == OB_SOLID && (v3d->flag2 & V3D_SOLID_TEX));
}

void theme_bytes(int colorid, unsigned char out[4])
{
  UI_theme_color_get_bytes4(colorid, out);
}

bool face_visible(const EditMeshFace *efa)
{
  return efa && !efa->hide;
}

bool edge_visible(const EditMeshEdge *eed)
{
  // Edges with any non-zero hide value are left out here, which includes the value of kFgonEdge.
  return eed && eed->hide == 0;
}

void mapped_wire(DerivedMesh *dm, DMSetDrawOptionsFn fn, void *user)
{
  // The wire operation is optional in a derived mesh; without it nothing is drawn.
  if (dm->drawMappedWire) {
    dm->drawMappedWire(dm, fn, user);
  }
}

bool vert_visible(const EditMeshVert *eve)
{
  return eve && eve->hide == 0;
}

/* Colours of the unselected, selected and active classes; set on GL only when the class of
 * the element differs from the last one's. */
struct ClassColours {
  unsigned char unsel[4], sel[4], act[4];
  const unsigned char *last = nullptr;
  Active active{};
  // Compares pointers, not colour bytes. Code that edits a colour in place, or sets the GL colour
  // by other means, must reset last to null, or the new colour would not reach GL.
  void apply(const unsigned char *col)
  {
    if (col != last) {
      glColor4ubv(col);
      last = col;
    }
  }
};

/* ---- Faces ---- */

int hidden_face_skip_solid(void *, int index, int *)
{
  EditMeshFace *efa = view3d_em_face_at_index(index);
  if (!face_visible(efa)) {
    return 0;
  }
  // The material is set from inside the callback because it belongs to the face about to be drawn.
  // Face materials count from 0 and GPU materials from 1.
  GPU_enable_material(efa->mat_nr + 1, nullptr);
  return 1;
}

int hidden_face_skip(void *, int index)
{
  return face_visible(view3d_em_face_at_index(index)) ? 1 : 0;
}

int material_enable(int nr, GPUAttributeRequest *request)
{
  return GPU_enable_material(nr, request);
}

int face_selection_options(void *user, int index, int *)
{
  ClassColours *c = static_cast<ClassColours *>(user);
  EditMeshFace *efa = view3d_em_face_at_index(index);
  if (!face_visible(efa)) {
    return 0;
  }
  // The active face is tested before the alpha, so it is drawn even when the selected and
  // unselected classes are switched off. It also returns 2 where other faces return 1.
  if (efa == c->active.face) {
    c->apply(c->act);
    return 2;
  }
  const unsigned char *col = (efa->select & 1) ? c->sel : c->unsel;
  // Zero alpha is the sign for a class that is not to be drawn; face_overlay_draw sets it to
  // switch classes off.
  if (col[3] == 0) {
    return 0;
  }
  c->apply(col);
  return 1;
}

void faces_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, DerivedMesh *final_dm,
                int dt)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  const bool negative = ob->transflag & OB_NEG_SCALE;
  if (view_draws_textured(v3d, dt)) {
    if (view3d_uses_glsl_materials(scene, ob, v3d, dt)) {
      // Negative scale mirrors the mesh and reverses its winding. The front face is put back to
      // counter-clockwise after the draw, as it is global state.
      glFrontFace(negative ? GL_CW : GL_CCW);
      if (final_dm->drawMappedShaded) {
        final_dm->drawMappedShaded(final_dm, material_enable, hidden_face_skip, nullptr);
      }
      GPU_disable_material();
      glFrontFace(GL_CCW);
    } else {
      view3d_mesh_textured_draw(scene, v3d, rv3d, ob, final_dm, 0);
    }
  } else {
    // Two-sided lighting follows the mesh's own flag, so back faces of a one-sided mesh are not
    // lit with reversed normals.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (me->flag & ME_TWOSIDED) ? GL_TRUE : GL_FALSE);
    glEnable(GL_LIGHTING);
    glFrontFace(negative ? GL_CW : GL_CCW);
    if (final_dm->drawMappedSolid) {
      final_dm->drawMappedSolid(final_dm, hidden_face_skip_solid, nullptr, 0);
    }
    glFrontFace(GL_CCW);
    glDisable(GL_LIGHTING);
  }
  UI_theme_color_apply(THC_WIRE);
  // Shifts the depth of the lines and points that follow, so that they do not fight with the faces
  // just drawn. view3d_edit_mesh_draw sets the offset back to 0 at the end.
  UI_gl_polygon_offset(rv3d->dist, 1.0f);
  glDepthMask(GL_FALSE);
}

void face_overlay_draw(Object *ob, DerivedMesh *cage, const Active &act, bool textured)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  ClassColours c;
  c.active = act;
  theme_bytes(THC_FACE, c.unsel);
  theme_bytes(THC_FACE_SELECT, c.sel);
  theme_bytes(THC_EDITMESH_ACTIVE, c.act);
  // Chooses which classes get a tint. With face drawing or the paint mask on, selected and
  // unselected faces are tinted, but over textures the unselected ones are left out to keep the
  // texture visible. Otherwise the active face alone is tinted, and without one nothing is drawn.
  if ((me->drawflag & ME_DRAW_FACES) || QKE_paint_face_mask_enabled(ob)) {
    if (textured) {
      c.unsel[3] = 0;
    }
  } else if (act.face) {
    c.unsel[3] = 0;
    c.sel[3] = 0;
  } else {
    return;
  }
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  if (cage->drawMappedSolid) {
    cage->drawMappedSolid(cage, face_selection_options, &c, 0);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

/* ---- Edges ---- */

int seam_edge(void *, int index)
{
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  return edge_visible(eed) && eed->seam;
}

int sharp_edge(void *, int index)
{
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  return edge_visible(eed) && eed->sharp;
}

int visible_edge(void *, int index)
{
  return edge_visible(view3d_em_edge_at_index(index)) ? 1 : 0;
}

int crease_edge(void *, int index)
{
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  // Edges without a crease are left out here and get their usual colour from edges_draw; the
  // others move from the wire colour towards the crease colour as the crease grows.
  if (!edge_visible(eed) || eed->crease == 0.0f) {
    return 0;
  }
  UI_theme_color_mix_apply(THC_WIRE, THC_EDGE_CREASE, eed->crease);
  return 1;
}

int bevel_weight_edge(void *, int index)
{
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  if (!edge_visible(eed) || eed->bweight == 0.0f) {
    return 0;
  }
  UI_theme_color_mix_apply(THC_WIRE, THC_EDGE_SELECT, eed->bweight);
  return 1;
}

// Runs between glBegin and glEnd of edge_overlays_draw, so it may make only GL calls that are
// allowed there, such as colours and vertices.
void bevel_weight_vert(void *, int index, const float co[3], const float *, const short *)
{
  EditMeshVert *eve = view3d_em_vert_at_index(index);
  if (!vert_visible(eve) || eve->bweight == 0.0f) {
    return;
  }
  UI_theme_color_mix_apply(THC_VERTEX, THC_VERTEX_SELECT, eve->bweight);
  glVertex3fv(co);
}

int edge_selection_options(void *user, int index)
{
  ClassColours *c = static_cast<ClassColours *>(user);
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  if (!edge_visible(eed)) {
    return 0;
  }
  // The active edge is tested before the alpha, so it is drawn even when unselected edges are
  // switched off.
  if (eed == c->active.edge) {
    c->apply(c->act);
    return 1;
  }
  const unsigned char *col = (eed->select & 1) ? c->sel : c->unsel;
  if (col[3] == 0) {
    return 0;
  }
  c->apply(col);
  return 1;
}

void edge_interp_colour(void *user, int index, float t)
{
  ClassColours *c = static_cast<ClassColours *>(user);
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  if (!eed) {
    return;
  }
  // Blends between the colours of the two end vertices, with t running from the first to the
  // second. The difference is taken as int and may be negative: from 200 to 100 at t = 0.25 gives
  // 175.
  const unsigned char *c0 = (eed->v1->select & 1) ? c->sel : c->unsel;
  const unsigned char *c1 = (eed->v2->select & 1) ? c->sel : c->unsel;
  unsigned char out[4];
  for (int i = 0; i < 4; i++) {
    out[i] = (unsigned char)(float(c0[i]) + t * float(c1[i] - c0[i]));
  }
  glColor4ubv(out);
  // The blended colour is none of the class colours, so the remembered one is dropped and the next
  // apply sets GL again.
  c->last = nullptr;
}

// Draws the edges in up to two passes. The first, with the depth test off and a low alpha, lets
// edges behind the surface show through faintly; the second draws the visible ones at full alpha.
void edges_draw(View3D *v3d, ToolSettings *ts, Mesh *me, DerivedMesh *cage, const Active &act,
                bool sel_only)
{
  ClassColours c;
  c.active = act;
  theme_bytes(THC_WIRE, c.unsel);
  theme_bytes(THC_EDGE_SELECT, c.sel);
  theme_bytes(THC_EDITMESH_ACTIVE, c.act);
  if (sel_only) {
    // Makes edge_selection_options leave out unselected edges. The passes below must not raise
    // this alpha again, hence their test of sel_only.
    c.unsel[3] = 0;
  }
  const int selectmode = ts ? ts->selectmode : kSelectVertex;
  for (int pass = 0; pass < 2; pass++) {
    const unsigned char alpha = pass == 0 ? 85 : 255;
    if (pass == 0) {
      // The faint pass is needed only when depth testing hides edges and the view is not limited
      // to visible elements.
      if (!v3d->zbuf || (v3d->flag & V3D_ZBUF_SELECT)) {
        continue;
      }
      glEnable(GL_BLEND);
      glDisable(GL_DEPTH_TEST);
    }
    c.sel[3] = alpha;
    if (!sel_only) {
      c.unsel[3] = alpha;
    }
    // The alpha bytes changed behind unchanged pointers, so the colour of the last pass must not
    // count as already set.
    c.last = nullptr;
    // An exact comparison: mode 4, faces alone, takes this branch, while 5, vertices and faces,
    // goes on to the next tests.
    if (selectmode == kSelectFace) {
      mapped_wire(cage, edge_selection_options, &c);
    } else if ((me->drawflag & ME_DRAW_EDGES) || (selectmode & kSelectEdge)) {
      // In vertex mode the colour runs along the edge from one vertex's state to the other's,
      // which needs smooth shading. Without a gradient operation, or without vertex mode, an edge
      // gets one colour.
      if (cage->drawMappedWireGradient && (selectmode & kSelectVertex)) {
        glShadeModel(GL_SMOOTH);
        cage->drawMappedWireGradient(cage, visible_edge, edge_interp_colour, &c);
        glShadeModel(GL_FLAT);
      } else {
        mapped_wire(cage, edge_selection_options, &c);
      }
    } else if (!sel_only) {
      // With neither edge mode nor the edge drawing option, the visible edges share one unselected
      // colour, so the callback has no colours to set.
      glColor4ubv(c.unsel);
      mapped_wire(cage, visible_edge, nullptr);
    }
    if (pass == 0) {
      glDisable(GL_BLEND);
      // Safe to turn on without a query, as this pass runs only when the view uses the depth
      // buffer.
      glEnable(GL_DEPTH_TEST);
    }
  }
}

void edge_overlays_draw(View3D *v3d, ToolSettings *ts, Mesh *me, DerivedMesh *cage,
                        const Active &act, bool textured)
{
  // Over textures with edge drawing off, seams, sharp edges, creases and bevel weights are skipped
  // too, and unselected edges are held back.
  if (!(me->drawflag & ME_DRAW_EDGES) && textured) {
    edges_draw(v3d, ts, me, cage, act, true);
    return;
  }
  // The marks use wider lines and come before the ordinary edges, so the thin edges can lie on top
  // with the mark showing at their sides. Line width goes back to 1 after each kind.
  if (me->drawflag & ME_DRAW_SEAMS) {
    UI_theme_color_apply(THC_EDGE_SEAM);
    glLineWidth(2.0f);
    mapped_wire(cage, seam_edge, nullptr);
    glColor3ub(0, 0, 0);
    glLineWidth(1.0f);
  }
  if (me->drawflag & ME_DRAW_SHARP) {
    UI_theme_color_apply(THC_EDGE_SHARP);
    glLineWidth(2.0f);
    mapped_wire(cage, sharp_edge, nullptr);
    glColor3ub(0, 0, 0);
    glLineWidth(1.0f);
  }
  if (me->drawflag & ME_DRAW_CREASES) {
    glLineWidth(3.0f);
    mapped_wire(cage, crease_edge, nullptr);
    glLineWidth(1.0f);
  }
  if (me->drawflag & ME_DRAW_BWEIGHTS) {
    // Bevel weights go on the vertices in vertex mode, as points 2 larger than the theme's size so
    // that they stand out around the normal vertices, and on the edges otherwise.
    if (ts && (ts->selectmode & kSelectVertex)) {
      glPointSize(float(UI_theme_value_get(THC_VERTEX_SIZE) + 2));
      glBegin(GL_POINTS);
      if (cage->forEachMappedVert) {
        cage->forEachMappedVert(cage, bevel_weight_vert, nullptr);
      }
      glEnd();
      glPointSize(1.0f);
    } else {
      glLineWidth(3.0f);
      mapped_wire(cage, bevel_weight_edge, nullptr);
      glLineWidth(1.0f);
    }
  }
  edges_draw(v3d, ts, me, cage, act, false);
}

/* ---- Vertices and face dots ---- */

struct PointPass {
  int sel;
  EditMeshVert *act_vert;
  unsigned char act[4];
  const unsigned char *state_col;
  float full_size;
};

void vert_point(void *user, int index, const float co[3], const float *, const short *)
{
  const PointPass *p = static_cast<const PointPass *>(user);
  EditMeshVert *eve = view3d_em_vert_at_index(index);
  if (!vert_visible(eve) || (eve->select & 1) != p->sel) {
    return;
  }
  if (eve == p->act_vert) {
    // The point size cannot change between glBegin and glEnd, so the running batch is closed, the
    // active vertex is drawn in a batch of its own, and a new batch is opened for the vertices
    // that follow. The caller's closing call relies on that open batch.
    UI_gl_points_end();
    glPointSize(p->full_size);
    glColor4ubv(p->act);
    UI_gl_points_begin(GL_POINTS);
    UI_gl_point_3f(co[0], co[1], co[2]);
    UI_gl_points_end();
    glColor4ubv(p->state_col);
    UI_gl_points_begin(GL_POINTS);
    return;
  }
  UI_gl_point_3f(co[0], co[1], co[2]);
}

void face_dot_point(void *user, int index, const float centre[3], const float *)
{
  const PointPass *p = static_cast<const PointPass *>(user);
  EditMeshFace *efa = view3d_em_face_at_index(index);
  // Faces flagged as part of an f-gon get no dot of their own.
  if (!face_visible(efa) || efa->fgon_flag == kFgonFace || (efa->select & 1) != p->sel) {
    return;
  }
  UI_gl_point_3f(centre[0], centre[1], centre[2]);
}

void points_draw(Scene *scene, View3D *v3d, Object *ob, DerivedMesh *cage, const Active &act)
{
  ToolSettings *ts = scene->toolsettings;
  const int selectmode = ts ? ts->selectmode : kSelectVertex;
  const float vsize = float(UI_theme_value_get(THC_VERTEX_SIZE));
  const float fsize = float(UI_theme_value_get(THC_FACEDOT_SIZE));
  const bool dots = view3d_facedots_visible(scene, v3d, ob->dt) != 0;
  if (v3d->zbuf) {
    // Points are tested against depth but do not write it, so they cannot hide one another or
    // later drawing.
    glDepthMask(GL_FALSE);
  }
  // Unselected points come first, so selected ones drawn at the same place end up on top.
  for (int sel = 0; sel < 2; sel++) {
    unsigned char vcol[4], fcol[4], vtheme[4];
    theme_bytes(sel ? THC_VERTEX_SELECT : THC_VERTEX, vtheme);
    theme_bytes(sel ? THC_FACE_DOT : THC_WIRE, fcol);
    for (int pass = 0; pass < 2; pass++) {
      float size = vsize, dot_size = fsize;
      // The second pass must start from the theme colour again, because the first one lowers the
      // alpha of the copy.
      std::memcpy(vcol, vtheme, 4);
      if (pass == 0) {
        if (!v3d->zbuf || (v3d->flag & V3D_ZBUF_SELECT)) {
          continue;
        }
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        vcol[3] = fcol[3] = 100;
        // Points seen through the surface are drawn at half size: 4 becomes 2, while sizes up to
        // 2.1 stay as they are to remain visible.
        size = size > 2.1f ? size / 2.0f : size;
        dot_size = dot_size > 2.1f ? dot_size / 2.0f : dot_size;
      } else {
        vcol[3] = fcol[3] = 255;
      }
      if (selectmode & kSelectVertex) {
        PointPass p{sel, act.vert, {}, vtheme, vsize};
        theme_bytes(THC_EDITMESH_ACTIVE, p.act);
        glPointSize(size);
        glColor4ubv(vcol);
        UI_gl_points_begin(GL_POINTS);
        if (cage->forEachMappedVert) {
          cage->forEachMappedVert(cage, vert_point, &p);
        }
        UI_gl_points_end();
      }
      if (dots) {
        // Face dots have no active element here, so the vertex and its colour stay empty.
        PointPass p{sel, nullptr, {}, fcol, fsize};
        glPointSize(dot_size);
        glColor4ubv(fcol);
        UI_gl_points_begin(GL_POINTS);
        if (cage->forEachMappedFaceCentre) {
          cage->forEachMappedFaceCentre(cage, face_dot_point, &p);
        }
        UI_gl_points_end();
      }
      if (pass == 0) {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
      }
    }
  }
  if (v3d->zbuf) {
    glDepthMask(GL_TRUE);
  }
  glPointSize(1.0f);
}

/* ---- Normals ---- */

void face_normal_line(void *user, int index, const float centre[3], const float no[3])
{
  // The user pointer is the line length, owned by normals_draw for the time of the call.
  const float length = *static_cast<const float *>(user);
  EditMeshFace *efa = view3d_em_face_at_index(index);
  if (!face_visible(efa) || efa->fgon_flag == kFgonFace) {
    return;
  }
  glVertex3fv(centre);
  glVertex3f(centre[0] + no[0] * length, centre[1] + no[1] * length, centre[2] + no[2] * length);
}

void vert_normal_line(void *user, int index, const float co[3], const float *no_f,
                      const short *no_s)
{
  const float length = *static_cast<const float *>(user);
  if (!vert_visible(view3d_em_vert_at_index(index))) {
    return;
  }
  float no[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; i++) {
    // Float normals are preferred. Short ones are scaled so that 32767 becomes 1.0, and with
    // neither the line has no length.
    no[i] = no_f ? no_f[i] : (no_s ? float(no_s[i]) / 32767.0f : 0.0f);
  }
  glVertex3fv(co);
  glVertex3f(co[0] + no[0] * length, co[1] + no[1] * length, co[2] + no[2] * length);
}

void normals_draw(Scene *scene, Mesh *me, DerivedMesh *cage)
{
  // A scene without tool settings falls back to a length of 0.1.
  float length = scene->toolsettings ? scene->toolsettings->normalsize : 0.1f;
  if ((me->drawflag & ME_DRAW_NORMALS) && cage->forEachMappedFaceCentre) {
    UI_theme_color_apply(THC_NORMAL);
    glBegin(GL_LINES);
    cage->forEachMappedFaceCentre(cage, face_normal_line, &length);
    glEnd();
  }
  if ((me->drawflag & ME_DRAW_VNORMALS) && cage->forEachMappedVert) {
    UI_theme_color_apply(THC_VERTEX_NORMAL);
    glBegin(GL_LINES);
    cage->forEachMappedVert(cage, vert_normal_line, &length);
    glEnd();
  }
}

/* ---- Measurement labels ---- */

const char *measure_format(const UnitSettings *unit, float grid)
{
  // The smaller the reference size, the more decimals are shown: the unit scale when a unit system
  // is on, else the grid size. A grid of 0.05 gives five decimals and one of 1.0 gives three.
  const float ref = unit->system ? unit->scale_length : grid;
  if (ref < 0.01f) {
    return "%.6f";
  }
  if (ref < 0.1f) {
    return "%.5f";
  }
  if (ref < 1.0f) {
    return "%.4f";
  }
  if (ref < 10.0f) {
    return "%.3f";
  }
  return "%.2f";
}

/* The theme's text colour pushed towards one channel. */
void measure_colour_apply(int channel)
{
  float col[3];
  UI_theme_color_get_float3(THC_TEXT, col);
  // A channel that is already bright cannot be raised much, so the other two are darkened instead.
  // A dark one is lifted: 0.2 becomes 0.44.
  if (col[channel] > 0.5f) {
    for (int i = 0; i < 3; i++) {
      if (i != channel) {
        col[i] *= 0.7f;
      }
    }
  } else {
    col[channel] = col[channel] * 0.7f + 0.3f;
  }
  glColor3fv(col);
}

// The buffer must hold 32 bytes, the limit given to both formatters. The format string matters
// only without a unit system.
void measure_value_format(char out[32], const UnitSettings *unit, const char *fmt, float value)
{
  if (unit->system) {
    QKE_unit_format_value(out, 32, double(value * unit->scale_length), 3, unit->system,
                          QKE_UNIT_LENGTH, (unit->flag & 0x1) != 0, false);
  } else {
    std::snprintf(out, 32, fmt, double(value));
  }
}

void face_corners(const EditMeshFace *efa, const float *r_co[4])
{
  r_co[0] = efa->v1->co;
  r_co[1] = efa->v2->co;
  r_co[2] = efa->v3->co;
  // A triangle has no fourth vertex; the null entry is how callers tell it from a quad.
  r_co[3] = efa->v4 ? efa->v4->co : nullptr;
}

void face_centre(const EditMeshFace *efa, float r_centre[3])
{
  const float *co[4];
  face_corners(efa, co);
  const int n = co[3] ? 4 : 3;
  for (int i = 0; i < 3; i++) {
    float sum = 0.0f;
    for (int k = 0; k < n; k++) {
      sum += co[k][i];
    }
    r_centre[i] = sum / float(n);
  }
}

void measures_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, EditMesh *em)
{
  if (v3d->flag2 & V3D_RENDER_OVERRIDE) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  const UnitSettings *unit = &scene->unit;
  const char *fmt = measure_format(unit, v3d->grid);
  const bool global = v3d->flag & V3D_GLOBAL_STATS;
  const bool moving = QKE_globals.moving != 0;
  // Returns a corner in object space or, with global statistics on, in world space, so that the
  // object's scale counts in the measured values. Label positions below are taken from the
  // untransformed coordinates instead.
  auto position = [&](const float co[3], float out[3]) {
    QVI_v3_copy(out, co);
    if (global) {
      QVI_m4_transform_point(ob->obmat, out);
    }
  };
  char text[32];
  if (v3d->zbuf) {
    if (!(v3d->flag & V3D_ZBUF_SELECT)) {
      glDisable(GL_DEPTH_TEST);
    }
    UI_gl_polygon_offset(rv3d->dist, 5.0f);
  }

  if (me->drawflag & ME_DRAW_EDGELEN) {
    measure_colour_apply(0);
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->hide == kFgonEdge) {
        continue;
      }
      // While elements are being moved, edges with just one selected end are labelled as well,
      // since their length changes too.
      if (!((eed->select & 1) || (moving && ((eed->v1->select & 1) || (eed->v2->select & 1))))) {
        continue;
      }
      float a[3], b[3], mid[3];
      position(eed->v1->co, a);
      position(eed->v2->co, b);
      QVI_v3_lerp(mid, eed->v1->co, eed->v2->co, 0.5f);
      measure_value_format(text, unit, fmt, QVI_v3_dist(a, b));
      view3d_cached_text_add(mid, text, 0, 0);
    }
  }

  if (me->drawflag & ME_DRAW_FACEAREA) {
    measure_colour_apply(1);
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      if (!(efa->select & 1)) {
        continue;
      }
      const float *co[4];
      face_corners(efa, co);
      float p[4][3];
      for (int k = 0; k < (co[3] ? 4 : 3); k++) {
        position(co[k], p[k]);
      }
      // A quad is split along the diagonal from its first to its third corner and the two areas
      // are added: a unit square gives 0.5 + 0.5 = 1.
      float area = QVI_v3_tri_area(p[0], p[1], p[2]);
      if (co[3]) {
        area += QVI_v3_tri_area(p[0], p[2], p[3]);
      }
      float centre[3];
      face_centre(efa, centre);
      measure_value_format(text, unit, fmt, area);
      view3d_cached_text_add(centre, text, 0, 0);
    }
  }

  if (me->drawflag & ME_DRAW_EDGEANG) {
    measure_colour_apply(2);
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      const float *co[4];
      face_corners(efa, co);
      const bool quad = co[3] != nullptr;
      const int n = quad ? 4 : 3;
      float p[4][3];
      for (int k = 0; k < n; k++) {
        position(co[k], p[k]);
      }
      // A triangle repeats its third edge as filler; the corner loop stops at n, so neither this
      // entry nor the null fourth vertex is read.
      EditMeshEdge *edges[4] = {efa->e1, efa->e2, efa->e3, quad ? efa->e4 : efa->e3};
      EditMeshVert *verts[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
      float centre[3];
      face_centre(efa, centre);
      for (int k = 0; k < n; k++) {
        /* Corner k lies between the edge before it and its own edge. */
        const EditMeshEdge *before = k == 0 ? edges[quad ? 3 : 2] : edges[k - 1];
        const EditMeshEdge *own = edges[k];
        // A corner is labelled when both edges meeting in it are selected or, during a move, when
        // its vertex is selected.
        const bool labelled =
            (before && own && (before->select & 1) && (own->select & 1)) || (moving && (verts[k]->select & 1));
        if (!labelled) {
          continue;
        }
        // The neighbours wrap around the face: for corner 0 of a triangle, prev is corner 2 and
        // next is corner 1. Adding n first keeps the left operand from going negative.
        const float *prev = p[(k + n - 1) % n], *next = p[(k + 1) % n];
        // The factor is 180 / pi, turning radians into degrees: 1.5708 is shown as 90.000.
        const float degrees = QVI_v3_angle_at(prev, p[k], next) * 57.29577951308232f;
        float at[3];
        // Placed between the face centre and the corner, so that labels of faces sharing a vertex
        // do not fall on the same spot.
        QVI_v3_lerp(at, centre, co[k], 0.8f);
        std::snprintf(text, sizeof(text), "%.3f", double(degrees));
        view3d_cached_text_add(at, text, 0, 0);
      }
    }
  }

  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
    UI_gl_polygon_offset(rv3d->dist, 0.0f);
  }
}

} // namespace

// Draws in layers: faces, tint, edges, points, normals, then labels. ob must hold a Mesh, and em
// and the derived meshes must belong together, since the callbacks turn mapped indices into
// elements of em.
void view3d_edit_mesh_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, EditMesh *em,
                           DerivedMesh *cage, DerivedMesh *final_dm, int dt)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  ToolSettings *ts = scene->toolsettings;
  const Active act = active_elements(em);
  const bool textured = view_draws_textured(v3d, dt);
  // Must come before the first mapped draw and stay until the last one, because the callbacks look
  // up their elements in these arrays. They are released at the end, so a return added in between
  // would leave them behind.
  view3d_em_index_arrays_build(em, 1, 1, 1);

  if (dt > OB_WIRE) {
    faces_draw(scene, v3d, rv3d, ob, final_dm, dt);
  } else if (cage != final_dm && final_dm->drawWire) {
    UI_theme_color_mix_apply(THC_WIRE, THC_BACK, 0.7f);
    final_dm->drawWire(final_dm, 1, 0);
  }
  face_overlay_draw(ob, cage, act, textured);
  edge_overlays_draw(v3d, ts, me, cage, act, textured);
  points_draw(scene, v3d, ob, cage, act);
  normals_draw(scene, me, cage);
  if (me->drawflag & (ME_DRAW_EDGELEN | ME_DRAW_FACEAREA | ME_DRAW_EDGEANG)) {
    measures_draw(scene, v3d, rv3d, ob, em);
  }
  // Undoes what faces_draw left behind for the overlays: the depth mask, the polygon offset and
  // the material. In wire mode faces_draw did not run.
  if (dt > OB_WIRE) {
    glDepthMask(GL_TRUE);
    UI_gl_polygon_offset(rv3d->dist, 0.0f);
    GPU_disable_material();
  }
  view3d_em_index_arrays_release();
}
