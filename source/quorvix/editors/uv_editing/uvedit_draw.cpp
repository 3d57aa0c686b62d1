/* The UV faces of the edit mesh over the image editor's image, in view space (0..1 image units):
 * outlines of other objects and of the modified mesh, filled faces or a stretch map, the active
 * face, edges in one of four styles, face centres, UVs, pins and the 2D cursor; with image
 * painting only grey outlines. What counts as shown and selected is the helpers' rule. */
#include "uvedit_intern.h"

#include "ED_image.h"
#include "EM_editmesh.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_modifier_stack.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"

#include "image_types.h"
#include "meshdata_types.h"
#include "scene_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>

namespace
{

/* SpaceImage.flag */
constexpr int SI_DRAW_MODIFIED_EDGES = 0x20;
constexpr int SI_DRAW_SMOOTH_EDGES = 0x100000;
constexpr int SI_DRAW_STRETCH = 0x200000;
constexpr int SI_DRAW_OTHER_OBJECTS = 0x800000;
/* SpaceImage.dt_uv and dt_uvstretch */
enum { UV_DRAW_OUTLINE = 0, UV_DRAW_DASH = 1, UV_DRAW_BLACK = 2, UV_DRAW_WHITE = 3 };
enum { UV_STRETCH_ANGLE = 0, UV_STRETCH_AREA = 1 };
/* Below this a sum of areas counts as nothing. */
constexpr float AREA_EPSILON = FLT_EPSILON;

// Reads the pointer that draw_uvs stores in the face's scratch slot, null for a face that is not
// shown. It holds only while nothing else reuses tmp on the faces, so code called between the
// passes must leave it alone.
MTFace *shown_uv(const EditMeshFace *efa)
{
  return static_cast<MTFace *>(efa->tmp.p);
}

void face_outline(const MTFace *tf, int n)
{
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < n; i++) {
    glVertex2fv(tf->uv[i]);
  }
  glEnd();
}

void face_fill(const float uv[4][2], int n)
{
  glBegin(n == 4 ? GL_QUADS : GL_TRIANGLES);
  for (int i = 0; i < n; i++) {
    glVertex2fv(uv[i]);
  }
  glEnd();
}

/* Every face of the visibility pass. */
template<typename Fn> void foreach_visible(EditMesh *em, Fn fn)
{
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (MTFace *tf = shown_uv(efa)) {
      fn(efa, tf);
    }
  }
}

/* The outline of every face of the visibility pass, in the current colour. */
void outline_visible(EditMesh *em)
{
  foreach_visible(em, [](EditMeshFace *efa, MTFace *tf) {
    face_outline(tf, em_face_corner_count(efa));
  });
}

void theme_colour(int colorid)
{
  unsigned char col[4];
  UI_theme_color_get_bytes4(colorid, col);
  glColor4ubv(col);
}

void derived_uv_edges(DerivedMesh *dm)
{
  glColor3ub(112, 112, 112);
  dm->drawUVWire(dm);
}

// Both the callback and a UV layer on the derived mesh are needed before its wire can be drawn.
bool draws_uv_edges(DerivedMesh *dm)
{
  return dm && dm->drawUVWire && CustomData_has_layer_type(&dm->faceData, CDMTFace);
}

// Prefers the final mesh cached on the edit mesh. That one is borrowed and not released here,
// while the pair built further down belongs to this function and is released at the end.
void draw_modified_edges(Scene *scene, Object *obedit, EditMesh *em)
{
  if (draws_uv_edges(em->derived_final)) {
    derived_uv_edges(em->derived_final);
    return;
  }
  DerivedMesh *final_dm = nullptr;
  DerivedMesh *cage = QKE_editmesh_cage_and_final_derived(
      scene, obedit, em, &final_dm, CD_MASK_BAREMESH | CD_MASK_OF(CDMTFace));
  const bool sync = scene->toolsettings->uv_flag & UV_SYNC_SELECTION;
  // With synced selection and no difference between cage and final mesh, the wire is left out.
  if (!(sync && cage == final_dm) && final_dm && final_dm->drawUVWire) {
    derived_uv_edges(final_dm);
  }
  // Cage and final mesh can be the same object, so the cage is released only when it differs;
  // otherwise it would be released twice.
  if (cage && cage != final_dm) {
    cage->release(cage);
  }
  if (final_dm) {
    final_dm->release(final_dm);
  }
}

/* Normalised, or zero when too short to have a direction. */
void direction(float r[], const float *a, const float *b, int len)
{
  float sq = 0.0f;
  for (int k = 0; k < len; k++) {
    r[k] = a[k] - b[k];
    sq += r[k] * r[k];
  }
  // For (3, 4) the squared sum is 25 and the factor 0.2, giving (0.6, 0.8). The zero factor avoids
  // dividing by zero for coincident points.
  const float inv = sq > 1e-35f ? 1.0f / std::sqrt(sq) : 0.0f;
  for (int k = 0; k < len; k++) {
    r[k] *= inv;
  }
}

/* Corner angles in degrees from the face's edge directions: for a quad (c4 - c1), (c1 - c2),
 * (c2 - c3), (c3 - c4), for a triangle (c3 - c1), (c1 - c2), (c2 - c3). */
template<int Len> void corner_angles(const float *const co[4], int n, float r_angles[4])
{
  float dir[4][3] = {};
  direction(dir[0], co[n - 1], co[0], Len);
  for (int i = 1; i < n; i++) {
    direction(dir[i], co[i - 1], co[i], Len);
  }
  // The directions follow the face round in one sense, so each result is the turn at a corner: 120
  // for an equilateral triangle, whose inner angle is 60. UV and 3D angles are both measured this
  // way, so their difference equals that of the inner angles.
  for (int i = 0; i < n; i++) {
    const float *a = dir[i], *b = dir[(i + 1) % n];
    r_angles[i] = (Len == 2 ? QVI_v2_angle_unit(a, b) : QVI_v3_angle_unit(a, b)) * 180.0f /
                  float(M_PI);
  }
}

// Sets the current GL colour, so it has to come before the vertex or the face it is meant for.
void ramp_colour(float value)
{
  float r = 0.0f, g = 0.0f, b = 0.0f;
  QKE_weight_ramp_color(value, &r, &g, &b);
  glColor3f(r, g, b);
}

float face_area_3d(const EditMeshFace *efa)
{
  return efa->v4 ? QVI_v3_quad_area(efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co) :
                   QVI_v3_tri_area(efa->v1->co, efa->v2->co, efa->v3->co);
}

}  // namespace

// Gives each corner a value from 0 (same angle in UV and 3D) to 1, rising fast at first. An angle
// of 90 against 45 gives a = 0.25 and 1 - 0.75 * 0.75 = 0.4375. For a triangle the fourth result
// is left unwritten.
void uvedit_stretch_angle_values(const EditMeshFace *efa, const float uv[4][2],
                                 float r_values[4])
{
  const int n = em_face_corner_count(efa);
  const float *const uvs[4] = {uv[0], uv[1], uv[2], uv[3]};
  // The repeated third vertex only avoids following a null v4; with three corners the fourth entry
  // is never read.
  const float *const cos[4] = {efa->v1->co, efa->v2->co, efa->v3->co,
                               efa->v4 ? efa->v4->co : efa->v3->co};
  float uv_angles[4], co_angles[4];
  corner_angles<2>(uvs, n, uv_angles);
  corner_angles<3>(cos, n, co_angles);
  for (int i = 0; i < n; i++) {
    const float a = std::fabs(uv_angles[i] - co_angles[i]) / 180.0f;
    r_values[i] = 1.0f - (1.0f - a) * (1.0f - a);
  }
}

// Expects each area as a share of its own total, so overall scale drops out. The smaller share is
// divided by the larger, which makes the result symmetric: 0.5 against 0.25 gives 0.5 either way
// round, and equal shares give 0.
float uvedit_stretch_area_value(float area, float uv_area)
{
  // A vanishing share counts as full stretch, which also keeps zero out of the divisions.
  if (area < AREA_EPSILON || uv_area < AREA_EPSILON) {
    return 1.0f;
  }
  return area > uv_area ? 1.0f - uv_area / area : 1.0f - area / uv_area;
}

// Needs the visibility pass of draw_uvs to have run, since drawing goes through the stored face
// pointers. The aspect-scaled copy serves for measuring only; the vertices sent to GL are the
// unscaled UVs.
void draw_uvs_stretch(SpaceImage *sima, Scene *, EditMesh *em, MTFace *)
{
  float aspx, aspy;
  ED_space_image_uv_aspect(sima, &aspx, &aspy);
  float uv[4][2];
  if (sima->dt_uvstretch == UV_STRETCH_AREA) {
    float total = 0.0f, total_uv = 0.0f;
    // The totals take in every face that has UVs, shown or not, so hiding faces does not change
    // the colours of the others.
    for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      if (!tf) {
        continue;
      }
      uvedit_face_uv_scaled_copy(tf, uv, aspx, aspy);
      total += face_area_3d(efa);
      total_uv += uvedit_face_uv_area(uv, efa->v4 != nullptr);
    }
    // Without a usable total there is nothing to divide by, so the shown faces are all filled red.
    if (total < AREA_EPSILON || total_uv < AREA_EPSILON) {
      glColor3f(1.0f, 0.0f, 0.0f);
      foreach_visible(em, [](EditMeshFace *efa, MTFace *tf) {
        face_fill(tf->uv, em_face_corner_count(efa));
      });
      return;
    }
    foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
      uvedit_face_uv_scaled_copy(tf, uv, aspx, aspy);
      ramp_colour(uvedit_stretch_area_value(face_area_3d(efa) / total,
                                            uvedit_face_uv_area(uv, efa->v4 != nullptr) /
                                                total_uv));
      face_fill(tf->uv, em_face_corner_count(efa));
    });
    return;
  }
  // Smooth shading blends the corner colours across the face; flat shading would give it a single
  // one. It is set back to flat after the loop.
  glShadeModel(GL_SMOOTH);
  foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
    uvedit_face_uv_scaled_copy(tf, uv, aspx, aspy);
    const int n = em_face_corner_count(efa);
    float values[4];
    uvedit_stretch_angle_values(efa, uv, values);
    glBegin(n == 4 ? GL_QUADS : GL_TRIANGLES);
    for (int i = 0; i < n; i++) {
      ramp_colour(values[i]);
      glVertex2fv(tf->uv[i]);
    }
    glEnd();
  });
  glShadeModel(GL_FLAT);
}

// Outlines the UVs of other selected, visible mesh objects on the scene's layers, but only faces
// whose image is the active face's. Without an active face the wanted image is null, which matches
// faces that have no image.
void draw_uvs_other(MTFace *active_tf, Scene *scene, Object *obedit)
{
  Image *image = active_tf ? active_tf->tpage : nullptr;
  glColor3ub(96, 96, 96);
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!(base->flag & BA_SELECT) || !(base->lay & scene->lay) || !ob ||
        (ob->restrictflag & OB_RESTRICT_VIEW) || ob->type != OB_MESH || ob == obedit ||
        !ob->data) {
      continue;
    }
    const Mesh *me = static_cast<const Mesh *>(ob->data);
    if (!me->mtface || !me->mface) {
      continue;
    }
    for (int a = 0; a < me->totface; a++) {
      const MTFace *tf = &me->mtface[a];
      if (tf->tpage == image) {
        // Here v4 is a vertex index, not a pointer, and 0 marks a triangle.
        face_outline(tf, me->mface[a].v4 ? 4 : 3);
      }
    }
  }
}

// Outlines every face that has UVs, with no test for hidden or selected. It does not depend on the
// faces' scratch pointers, so it can run without the visibility pass.
void draw_uvs_shadow(Object *obedit)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return;
  }
  glColor3ub(112, 112, 112);
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (MTFace *tf = ED_uvedit_face_uv(em, efa)) {
      face_outline(tf, em_face_corner_count(efa));
    }
  }
}

// Doubles the size, less one when it is odd, so odd stays odd and even stays even: 3 gives 5 and 4
// gives 8.
int uvedit_pin_point_size(int size)
{
  return 2 * size - (size & 1);
}

namespace
{

/* Rows of the active face's stipple repeat 0x88888888, 0, 0x22222222, 0. */
const GLubyte *active_face_stipple()
{
  // GL reads a 32 by 32 bit mask, 4 bytes for each of 32 rows, hence 128 bytes. It is filled on
  // the first call and kept for later ones.
  static GLubyte pattern[128];
  static bool made = false;
  if (!made) {
    const GLubyte rows[4] = {0x88, 0x00, 0x22, 0x00};
    for (int r = 0; r < 32; r++) {
      for (int b = 0; b < 4; b++) {
        pattern[r * 4 + b] = rows[r % 4];
      }
    }
    made = true;
  }
  return pattern;
}

void draw_edges_outline(Scene *scene, EditMesh *em, const Mesh *me, bool interpolated)
{
  // The wide black lines go down first and the thin ones on top, which leaves a dark rim on both
  // sides.
  glLineWidth(3.0f);
  glColor3ub(0, 0, 0);
  outline_visible(em);
  glLineWidth(1.0f);
  const unsigned char grey[4] = {192, 192, 192, 255};
  glColor4ubv(grey);
  if (!(me->drawflag & ME_DRAW_EDGES)) {
    outline_visible(em);
    return;
  }
  unsigned char selected[4];
  UI_theme_color_get_bytes4(THC_VERTEX_SELECT, selected);
  /* Colour changes only where the selection state changes, across faces too. */
  bool last = false;
  // Starting from false is right only because grey is the current colour at this point; setting
  // another colour in between would leave the first unselected edges wrong.
  auto colour_for = [&](bool sel) {
    if (sel != last) {
      glColor4ubv(sel ? selected : grey);
      last = sel;
    }
  };
  // Colour is chosen per corner here, so an edge between a selected and an unselected corner fades
  // from one colour to the other.
  if (interpolated) {
    glShadeModel(GL_SMOOTH);
    foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
      glBegin(GL_LINE_LOOP);
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        colour_for(uvedit_corner_test(scene, efa, tf, i));
        glVertex2fv(tf->uv[i]);
      }
      glEnd();
    });
    glShadeModel(GL_FLAT);
    return;
  }
  // Separate line pairs let each edge take one colour for both ends, which a loop with shared
  // vertices could not do.
  foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
    const int n = em_face_corner_count(efa);
    glBegin(GL_LINES);
    for (int i = 0; i < n; i++) {
      colour_for(uvedit_edge_test(scene, efa, tf, i));
      glVertex2fv(tf->uv[i]);
      glVertex2fv(tf->uv[(i + 1) % n]);
    }
    glEnd();
  });
}

// Lays a solid dark outline first and light dashes over it, so the line shows on bright and dark
// images alike.
void draw_edges_dashed(EditMesh *em)
{
  foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
    const int n = em_face_corner_count(efa);
    glColor3ub(17, 17, 17);
    face_outline(tf, n);
    glLineStipple(2, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glColor3ub(144, 144, 144);
    // Lines and strip together cover each edge once: for a quad 0-1 and 0-3 here, then 1-2-3 in
    // the strip. GL restarts the stipple for each separate line, so both edges at corner 0 begin
    // their dashes there.
    glBegin(GL_LINES);
    glVertex2fv(tf->uv[0]);
    glVertex2fv(tf->uv[1]);
    glVertex2fv(tf->uv[0]);
    glVertex2fv(tf->uv[n - 1]);
    glEnd();
    glBegin(GL_LINE_STRIP);
    for (int i = 1; i < n; i++) {
      glVertex2fv(tf->uv[i]);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
  });
}

void draw_points(EditMesh *em, float size, const auto &wanted)
{
  // The size has to be set before glBegin, as GL does not accept it between begin and end.
  glPointSize(size);
  glBegin(GL_POINTS);
  foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (wanted(efa, tf, i)) {
        glVertex2fv(tf->uv[i]);
      }
    }
  });
  glEnd();
}

}  // namespace

// Draws in layers, later ones covering earlier ones: other meshes, fills, the active face, edges,
// face centres, then points. The faces' tmp pointers are overwritten on the way, so a caller must
// not keep anything there.
void draw_uvs(SpaceImage *sima, Scene *scene, Object *obedit)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return;
  }
  const Mesh *me = static_cast<const Mesh *>(obedit->data);
  const ToolSettings *ts = scene->toolsettings;
  Image *image = sima->image;

  /* The active face's own UVs: no stand-in for it. */
  EditMeshFace *active = em->act_face;
  MTFace *active_tf = active ? ED_uvedit_face_uv(em, active) : nullptr;

  const bool sync = ts->uv_flag & UV_SYNC_SELECTION;
  int facedot_mode;
  bool interpolated;
  if (sync) {
    // Mode 2 means face centres alone, without corner points; 1 means both and 0 no centres. With
    // sync on, selectmode is a set of bits, so face mode alone gives 2, while face combined with
    // vertex or edge gives 1.
    facedot_mode = ts->selectmode == SCE_SELECT_FACE ? 2 : (ts->selectmode & SCE_SELECT_FACE ? 1 : 0);
    interpolated = ts->selectmode & SCE_SELECT_VERTEX;
  }
  else {
    facedot_mode = ts->uv_selectmode == UV_SELECT_FACE ? 1 : 0;
    interpolated = ts->uv_selectmode == UV_SELECT_VERTEX;
  }

  // Runs before the visibility pass can clear active_tf, so an active face that is not shown still
  // decides which image the other objects are matched against.
  if (sima->flag & SI_DRAW_OTHER_OBJECTS) {
    draw_uvs_other(active_tf, scene, obedit);
  }
  if (sima->flag & SI_DRAW_MODIFIED_EDGES) {
    draw_modified_edges(scene, obedit, em);
  }

  /* Visibility once; the later passes read the faces' temporary pointers. */
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    efa->tmp.p = tf && uvedit_face_shown(scene, image, efa, tf) ? tf : nullptr;
    // Without this the active face would be filled further down even though it is not shown.
    if (efa == active && !efa->tmp.p) {
      active_tf = nullptr;
    }
  }

  // The stretch map replaces the ordinary fill and appears whether or not the mesh has face
  // drawing turned on.
  if (sima->flag & SI_DRAW_STRETCH) {
    draw_uvs_stretch(sima, scene, em, active_tf);
  }
  else if (me->drawflag & ME_DRAW_FACES) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    unsigned char face[4], face_select[4];
    UI_theme_color_get_bytes4(THC_FACE, face);
    UI_theme_color_get_bytes4(THC_FACE_SELECT, face_select);
    foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
      // The active face gets its own stippled fill below, and a second translucent layer under it
      // would change its colour.
      if (tf == active_tf) {
        return;
      }
      glColor4ubv(uvedit_face_test(scene, efa, tf) ? face_select : face);
      face_fill(tf->uv, em_face_corner_count(efa));
    });
    glDisable(GL_BLEND);
  }

  if (active_tf) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    theme_colour(THC_EDITMESH_ACTIVE);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(active_face_stipple());
    face_fill(active_tf->uv, em_face_corner_count(active));
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_BLEND);
  }

  if (sima->flag & SI_DRAW_SMOOTH_EDGES) {
    glEnable(GL_LINE_SMOOTH);
    // GL line smoothing works through alpha, so it has no visible effect without blending.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  switch (sima->dt_uv) {
    case UV_DRAW_DASH:
      draw_edges_dashed(em);
      break;
    case UV_DRAW_BLACK:
    case UV_DRAW_WHITE: {
      const unsigned char c = sima->dt_uv == UV_DRAW_WHITE ? 255 : 0;
      glColor3ub(c, c, c);
      outline_visible(em);
      break;
    }
    default:
      draw_edges_outline(scene, em, me, interpolated);
      break;
  }
  // Turned off without asking whether they were on, since disabling an inactive GL state does
  // nothing.
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);

  if (facedot_mode) {
    glPointSize(float(UI_theme_value_get(THC_FACEDOT_SIZE)));
    // Unselected centres come first, so that a selected one stays visible where two coincide.
    for (int selected = 0; selected < 2; selected++) {
      theme_colour(selected ? THC_FACE_DOT : THC_WIRE);
      glBegin(GL_POINTS);
      foreach_visible(em, [&](EditMeshFace *efa, MTFace *tf) {
        if (bool(uvedit_face_test(scene, efa, tf)) == bool(selected)) {
          float centre[2];
          uvedit_face_uv_centre(tf, centre, efa->v4 != nullptr);
          glVertex2fv(centre);
        }
      });
      glEnd();
    }
  }

  // The order matters where points coincide: unselected, then pins, then selected. A selected
  // pinned corner shows as a selected dot on the larger red one, for example size 3 on size 5.
  if (facedot_mode != 2) {
    const int size = UI_theme_value_get(THC_VERTEX_SIZE);
    theme_colour(THC_VERTEX);
    draw_points(em, float(size), [&](EditMeshFace *efa, MTFace *tf, int i) {
      return !uvedit_corner_test(scene, efa, tf, i);
    });
    glColor3ub(255, 0, 0);
    draw_points(em, float(uvedit_pin_point_size(size)), [](EditMeshFace *, MTFace *tf, int i) {
      return (tf->unwrap & UV_CORNER_PIN(i)) != 0;
    });
    theme_colour(THC_VERTEX_SELECT);
    draw_points(em, float(size), [&](EditMeshFace *efa, MTFace *tf, int i) {
      return uvedit_corner_test(scene, efa, tf, i) != 0;
    });
  }
  glPointSize(1.0f);
}

// Draws the cursor at a constant size on screen, a diamond with a cross whose arms leave a gap in
// the middle.
void draw_uv_cursor(SpaceImage *sima, ARegion *region)
{
  int width, height;
  ED_space_image_size(sima, &width, &height);
  float zoomx, zoomy;
  ED_space_image_zoom(sima, region, &zoomx, &zoomy);
  // The offsets are divided by these factors, which cancels image size and zoom: at zoom 1 a
  // diamond arm of 0.05 / sx spans 12.8 pixels on an image 256 wide, and 0.025 * 512 = 12.8 on one
  // 512 wide.
  const float sx = float(width) * zoomx / 256.0f, sy = float(height) * zoomy / 256.0f;
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values, before anything is divided by them.
  if (!(sx > 0.0f) || !(sy > 0.0f)) {
    return;
  }
  // Undone at the end by the opposite translation instead of a matrix push, so no return may be
  // placed in between.
  glTranslatef(sima->cursor[0], sima->cursor[1], 0.0f);
  auto diamond = [&] {
    glBegin(GL_LINE_LOOP);
    glVertex2f(-0.05f / sx, 0.0f);
    glVertex2f(0.0f, 0.05f / sy);
    glVertex2f(0.05f / sx, 0.0f);
    glVertex2f(0.0f, -0.05f / sy);
    glEnd();
  };
  auto cross = [&] {
    glBegin(GL_LINES);
    glVertex2f(-0.02f / sx, 0.0f);
    glVertex2f(-0.1f / sx, 0.0f);
    glVertex2f(0.02f / sx, 0.0f);
    glVertex2f(0.1f / sx, 0.0f);
    glVertex2f(0.0f, -0.02f / sy);
    glVertex2f(0.0f, -0.1f / sy);
    glVertex2f(0.0f, 0.02f / sy);
    glVertex2f(0.0f, 0.1f / sy);
    glEnd();
  };
  // Each shape is drawn solid and then dashed in a second colour, which gives alternating dashes
  // that stand out on any background.
  glColor3ub(255, 255, 255);
  diamond();
  glLineStipple(4, 0xAAAA);
  glEnable(GL_LINE_STIPPLE);
  glColor3ub(255, 0, 0);
  diamond();
  glDisable(GL_LINE_STIPPLE);
  glColor3ub(0, 0, 0);
  cross();
  glLineStipple(1, 0xAAAA);
  glEnable(GL_LINE_STIPPLE);
  glColor3ub(255, 255, 255);
  cross();
  glTranslatef(-sima->cursor[0], -sima->cursor[1], 0.0f);
  glDisable(GL_LINE_STIPPLE);
}

// The shadow takes precedence over the full drawing, but the cursor appears whenever UV editing is
// shown, even on top of the shadow.
void draw_uvedit_main(SpaceImage *sima, ARegion *region, Scene *scene, Object *obedit)
{
  const bool uvedit = ED_space_image_show_uvedit(sima, obedit);
  if (ED_space_image_show_uv_shadow(sima, obedit)) {
    draw_uvs_shadow(obedit);
  }
  else if (uvedit) {
    draw_uvs(sima, scene, obedit);
  }
  if (uvedit) {
    draw_uv_cursor(sima, region);
  }
}
