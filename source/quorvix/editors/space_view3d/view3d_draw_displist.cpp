/* Curves, surfaces, texts and metaballs drawn from their display lists: as wire, as lit solid
 * geometry with materials, or with precomputed vertex colours; and the vertex-array drawing of
 * prepared particle arrays. */
#include "view3d_draw_object.h"
#include "HOOK_registry.h"
#include "view3d_object_flags.h"

#include "GPU_draw_state.h"
#include "GPU_material.h"
#include "QKE_displist.h"
#include "QKE_mball.h"
#include "curve_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <GL/gl.h>

#include <climits>
#include <cstddef>

namespace {

/* Display-list type of precomputed vertex colours. */
constexpr int kDisplistColours = 6;

/* Particle draw styles drawn with more than one vertex per particle. */
constexpr int kPartDrawCross = 3;
constexpr int kPartDrawAxis = 4;
constexpr int kPartDrawLine = 5;
constexpr int kPartDrawBillboard = 9;

/* Types 4 and 5 are drawn in wire only while this is on; curves turn it off for their own wire. */
bool g_index_wire = true;
/* Triangle lists use their per-vertex normals; off: the one normal of the list. */
bool g_vertex_triangle_normals = true;

// Vertex i is read at first + i * stride, counted in whole vertices of three floats. Stride 1
// walks along a row, and a stride of one row length walks down a column: with 4 points per row and
// 3 rows, column 1 takes vertices 1, 5 and 9.
void strip_or_loop_draw(bool loop, const float *verts, int first, int count, int stride)
{
  glBegin(loop ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (int i = 0; i < count; i++) {
    glVertex3fv(verts + 3 * size_t(first + i * stride));
  }
  glEnd();
}

int material_enable(int nr, GPUVertexAttribs *attribs)
{
  return GPU_enable_material(nr, attribs);
}

/* Wire of lists whose faces are not drawn as wire of their own (curves without faces). */
int wire_without_index_draw(ListBase *list)
{
  // The flag is shared state that view3d_displist_wire_draw reads for triangle and quad lists. It
  // must be on again before this returns, or the next surface or metaball wire would lose its
  // indexed faces.
  g_index_wire = false;
  const int r = view3d_displist_wire_draw(list);
  g_index_wire = true;
  return r;
}

/* GLSL, shaded or fixed-function solid drawing of lists with faces. */
void faces_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, ListBase *list,
                int dt)
{
  // The flag given to GPU_begin_object_materials and the one given to the solid drawing must
  // agree, because the solid drawing passes a vertex attribute block to the materials just when
  // its glsl argument is set.
  if (view3d_uses_glsl_materials(scene, ob, v3d, dt)) {
    GPU_begin_object_materials(v3d, rv3d, scene, ob, 1, nullptr);
    view3d_displist_solid_draw(list, ob, 1);
    GPU_end_object_materials();
  }
  else if (dt == OB_SHADED) {
    /* Vertex colours are never computed for display lists (the rebuild would do nothing), so
     * the drawing stops at the first missing colour list. */
    view3d_displist_shaded_draw(list, ob);
  }
  else {
    GPU_begin_object_materials(v3d, rv3d, scene, ob, 0, nullptr);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    view3d_displist_solid_draw(list, ob, 0);
    GPU_end_object_materials();
  }
}

void normals_ensure(Object *ob, ListBase *list)
{
  // The first list stands for the whole chain: if it has normals, the others are taken to have
  // them too. An empty chain is left alone.
  const DisplayList *first = static_cast<DisplayList *>(list->first);
  if (first && !first->normals) {
    QKE_displist_add_normals(ob, list);
  }
}

int curve_text_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, int dt)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu) {
    return 1;
  }
  ListBase *list = &cu->disp;
  // Wire needs no normals and is handled before the empty test, so an empty curve gives 0 in wire
  // but 1 in the solid modes.
  if (dt <= OB_WIRE) {
    return wire_without_index_draw(list);
  }
  if (!list->first) {
    return 1;
  }
  normals_ensure(ob, list);
  // Triangle lists of curves and texts are lit with the single normal at the start of their normal
  // array. The switch is shared with the other object types, so a return added before it is turned
  // on again would make surfaces and metaballs use one normal per list as well.
  g_vertex_triangle_normals = false;
  // A curve without faces has nothing to light and keeps its outline even in the solid modes.
  if (!QKE_displist_has_faces(list)) {
    wire_without_index_draw(list);
  }
  else {
    faces_draw(scene, v3d, rv3d, ob, list, dt);
    // A flat curve in edit mode, with no bevel object, taper object or extents, gets a black
    // outline on top of its fill.
    if (cu->editnurb && !cu->bevobj && !cu->taperobj && cu->ext1 == 0.0f && cu->ext2 == 0.0f) {
      glColor3ub(0, 0, 0);
      wire_without_index_draw(list);
    }
  }
  g_vertex_triangle_normals = true;
  return 0;
}

int surface_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, int dt)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu) {
    return 1;
  }
  ListBase *list = &cu->disp;
  if (dt <= OB_WIRE) {
    return view3d_displist_wire_draw(list);
  }
  if (!list->first) {
    return 1;
  }
  // Needed before the faces: the solid drawing passes over surface and quad lists that have no
  // normals.
  normals_ensure(ob, list);
  faces_draw(scene, v3d, rv3d, ob, list, dt);
  return 0;
}

int mball_displist_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, int dt)
{
  // Metaballs that are not the basis draw nothing and report 0; the display list is taken from the
  // basis object alone.
  if (!QKE_mball_is_basis(ob)) {
    return 0;
  }
  ListBase *list = &ob->disp;
  // The list is built on demand and then tested again, because the build may leave it empty, in
  // which case 1 is returned.
  if (!list->first) {
    QKE_mball_build_displist(scene, ob);
  }
  if (!list->first) {
    return 1;
  }
  if (dt <= OB_WIRE) {
    return view3d_displist_wire_draw(list);
  }
  faces_draw(scene, v3d, rv3d, ob, list, dt);
  return 0;
}

}  // namespace

int view3d_displist_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt)
{
  // A zero result from view3d_curve_derived_draw ends the drawing here. Otherwise the object's own
  // display list is chosen by its type, and other types return 0 without drawing.
  if (!view3d_curve_derived_draw(base, dt, scene, v3d, rv3d)) {
    return 0;
  }
  Object *ob = base->object;
  switch (ob->type) {
    case OB_CURVE:
    case OB_TEXT:
      return curve_text_draw(scene, v3d, rv3d, ob, dt);
    case OB_SURFACE:
      return surface_draw(scene, v3d, rv3d, ob, dt);
    case OB_META:
      return mball_displist_draw(scene, v3d, rv3d, ob, dt);
    default:
      return 0;
  }
}

// Returns 1 for a null list and 0 otherwise, even when the list is empty or every entry is
// skipped.
int view3d_displist_wire_draw(ListBase *list)
{
  if (!list) {
    return 1;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  // Line mode turns the indexed triangles and quads below into outlines. It is global GL state, so
  // the loop must run through to the reset to GL_FILL at the end.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    if (dl->parts == 0 || dl->points == 0 || !dl->verts) {
      continue;
    }
    const float *v = dl->verts;
    glVertexPointer(3, GL_FLOAT, 0, v);
    switch (dl->type) {
      case DL_SEGMENT:
      case DL_POLYGON:
        // The parts are separate lines stored one after the other: two parts of 5 points start at
        // vertices 0 and 5 and are not joined.
        for (int row = 0; row < dl->parts; row++) {
          strip_or_loop_draw(dl->type == DL_POLYGON, v, row * dl->points, dl->points, 1);
        }
        break;
      case DL_SURFACE:
        for (int row = 0; row < dl->parts; row++) {
          strip_or_loop_draw(dl->flag & DL_CYCLIC_U, v, row * dl->points, dl->points, 1);
        }
        // The second direction of the grid: it starts at vertex col and jumps a whole row at a
        // time, closing into a loop when the V direction is cyclic.
        for (int col = 0; col < dl->points; col++) {
          strip_or_loop_draw(dl->flag & DL_CYCLIC_V, v, col, dl->parts, dl->points);
        }
        break;
      case DL_TRIANGLES:
        if (g_index_wire && dl->index) {
          glDrawElements(GL_TRIANGLES, 3 * dl->parts, GL_UNSIGNED_INT, dl->index);
        }
        break;
      case DL_QUADS:
        if (g_index_wire && dl->index) {
          glDrawElements(GL_QUADS, 4 * dl->parts, GL_UNSIGNED_INT, dl->index);
        }
        break;
      default:
        break;
    }
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  return 0;
}

void view3d_displist_solid_draw(ListBase *list, Object *ob, int glsl)
{
  float colour[4];
  // The caller's colour is saved first because enabling materials may change it, and the unlit
  // lines of surfaces below are drawn in it.
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glEnable(GL_LIGHTING);
  glEnableClientState(GL_VERTEX_ARRAY);
  // A negative scale mirrors the geometry and reverses its winding, so clockwise faces become the
  // front ones.
  glFrontFace((ob->transflag & OB_NEG_SCALE) ? GL_CW : GL_CCW);
  if (ob->type == OB_META) {
    glShadeModel(GL_SMOOTH);
  }
  const bool surface = ob->type == OB_SURFACE;
  GPUVertexAttribs attribs{};
  auto material = [&](const DisplayList *dl) {
    // List materials count from 0 and GPU materials from 1, so material 0 enables number 1.
    material_enable(dl->material + 1, glsl ? &attribs : nullptr);
  };
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    if (!dl->verts) {
      continue;
    }
    glVertexPointer(3, GL_FLOAT, 0, dl->verts);
    switch (dl->type) {
      case DL_SEGMENT:
        // Open lines show up in solid drawing for surface objects alone. Lighting is off around
        // them since they have no normals.
        if (surface) {
          glDisable(GL_LIGHTING);
          glColor4fv(colour);
          glDrawArrays(GL_LINE_STRIP, 0, dl->points);
          glEnable(GL_LIGHTING);
        }
        break;
      case DL_POLYGON:
        if (surface) {
          glDisable(GL_LIGHTING);
          glColor4fv(colour);
          glDrawArrays(GL_LINE_LOOP, 0, dl->points);
          glEnable(GL_LIGHTING);
          break;
        }
        // For other object types a polygon can carry filled quads, so it shares the indexed path
        // of surfaces. Without indices or normals it is skipped.
        [[fallthrough]];
      case DL_SURFACE:
        if (dl->index && dl->normals) {
          material(dl);
          glShadeModel((dl->renderFlags & 0x1) ? GL_SMOOTH : GL_FLAT);
          glEnableClientState(GL_NORMAL_ARRAY);
          glNormalPointer(GL_FLOAT, 0, dl->normals);
          // Surface lists count their quads in indexCount, while quad lists use parts; 12 quads
          // read 48 indices.
          glDrawElements(GL_QUADS, 4 * dl->indexCount, GL_UNSIGNED_INT, dl->index);
          glDisableClientState(GL_NORMAL_ARRAY);
        }
        break;
      case DL_TRIANGLES:
        if (dl->index) {
          material(dl);
          // With the switch off, or without normals, the array stays disabled. The first normal,
          // if there is one, is then set once and holds for the whole list.
          if (dl->normals && g_vertex_triangle_normals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, dl->normals);
            glDrawElements(GL_TRIANGLES, 3 * dl->parts, GL_UNSIGNED_INT, dl->index);
            glDisableClientState(GL_NORMAL_ARRAY);
          }
          else {
            if (dl->normals) {
              glNormal3fv(dl->normals);
            }
            glDrawElements(GL_TRIANGLES, 3 * dl->parts, GL_UNSIGNED_INT, dl->index);
          }
        }
        break;
      case DL_QUADS:
        if (dl->index && dl->normals) {
          material(dl);
          glEnableClientState(GL_NORMAL_ARRAY);
          glNormalPointer(GL_FLOAT, 0, dl->normals);
          glDrawElements(GL_QUADS, 4 * dl->parts, GL_UNSIGNED_INT, dl->index);
          glDisableClientState(GL_NORMAL_ARRAY);
        }
        break;
      default:
        break;
    }
  }
  // Later drawing finds flat shading, no lighting and counter-clockwise fronts, whatever the lists
  // above set.
  glDisableClientState(GL_VERTEX_ARRAY);
  glShadeModel(GL_FLAT);
  glDisable(GL_LIGHTING);
  glFrontFace(GL_CCW);
}

void view3d_displist_shaded_draw(ListBase *list, Object *ob)
{
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  DisplayList *dl = static_cast<DisplayList *>(list->first);
  DisplayList *cl = static_cast<DisplayList *>(ob->disp.first);
  // Geometry and colour lists are paired by position, so both advance together, also when a
  // geometry list without vertices or indices is skipped. A missing or wrong colour list ends the
  // drawing, since the pairs after it could no longer be trusted to match.
  for (; dl && cl; dl = dl->next, cl = cl->next) {
    if (cl->type != kDisplistColours || !cl->colours1) {
      break;
    }
    if (!dl->verts || !dl->index) {
      continue;
    }
    glVertexPointer(3, GL_FLOAT, 0, dl->verts);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, cl->colours1);
    switch (dl->type) {
      case DL_SURFACE:
        glDrawElements(GL_QUADS, 4 * dl->indexCount, GL_UNSIGNED_INT, dl->index);
        break;
      case DL_TRIANGLES:
        glDrawElements(GL_TRIANGLES, 3 * dl->parts, GL_UNSIGNED_INT, dl->index);
        break;
      case DL_QUADS:
        glDrawElements(GL_QUADS, 4 * dl->parts, GL_UNSIGNED_INT, dl->index);
        break;
      default:
        break;
    }
  }
  glShadeModel(GL_FLAT);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

// Issues just the draw call: the caller must have set up and enabled the vertex array, with the
// number of vertices per particle that draw_as calls for.
void view3d_point_array_draw(int draw_as, int count, int dt, int select)
{
  size_t per_point = 1;
  switch (draw_as) {
    case kPartDrawCross:
    case kPartDrawAxis:
      // Three line segments per particle, so 10 crosses read 60 vertices.
      per_point = 6;
      break;
    case kPartDrawLine:
      per_point = 2;
      break;
    case kPartDrawBillboard:
      per_point = 4;
      break;
    default:
      break;
  }
  /* A count whose vertex total leaves GLsizei would wrap into a wrong or negative draw. */
  if (count <= 0 || per_point * size_t(count) > size_t(INT_MAX)) {
    // With a 64-bit size_t and six vertices per particle, 357913941 particles make 2147483646
    // vertices and are drawn; one more is refused as a whole rather than drawn in part.
    return;
  }
  const GLsizei total = GLsizei(per_point * size_t(count));
  switch (draw_as) {
    case kPartDrawCross:
    case kPartDrawAxis:
    case kPartDrawLine:
      glDrawArrays(GL_LINES, 0, total);
      break;
    case kPartDrawBillboard:
      // Billboards are outlined in wire or when selected and filled otherwise. The polygon mode is
      // not put back here, so the caller must not count on the earlier one.
      glPolygonMode(GL_FRONT_AND_BACK, (dt <= OB_WIRE || select) ? GL_LINE : GL_FILL);
      glDrawArrays(GL_QUADS, 0, total);
      break;
    default:
      glDrawArrays(GL_POINTS, 0, total);
      break;
  }
}

void view3d_displist_index_wire_set(int on)
{
  g_index_wire = on != 0;
}
