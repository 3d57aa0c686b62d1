/* Drawing grease-pencil data in the editors that show it: per layer the frame at the scene frame
 * with its onion skins and, while painting, the stroke buffer; each pass draws only the strokes
 * stored in its space. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "IMB_imbuf_types.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "UI_glutil.h"

#include "gpencil_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace
{

/* Line widths change along a stroke only for pressure changes above this. */
constexpr float PRESSURE_STEP = 0.2f;

// Turns a stored point into drawing coordinates. View-space points pass unchanged. Image points
// are fractions of the image: x 0.5 with offset 100 and width 640 gives 420. The rest are
// percentages of the region: x 50 in a region 800 wide gives 400.
void stroke_point_screen(const bGPDspoint *pt, int sflag, int offsx, int offsy, int winx, int winy,
                         float r_co[2])
{
  if (sflag & GP_STROKE_2DSPACE) {
    r_co[0] = pt->x;
    r_co[1] = pt->y;
  }
  else if (sflag & GP_STROKE_2DIMAGE) {
    r_co[0] = float(offsx) + pt->x * float(winx);
    r_co[1] = float(offsy) + pt->y * float(winy);
  }
  else {
    r_co[0] = pt->x / 100.0f * float(winx);
    r_co[1] = pt->y / 100.0f * float(winy);
  }
}

// Draws the stroke still under the pointer. Its points are in region pixels, so the 3D and
// view-space passes skip it, as their projection would put it in the wrong place.
void gp_draw_stroke_buffer(const GPBufferPoint *points, int totpoints, short thickness, int dflag,
                           short sflag)
{
  if (totpoints <= 0 || !points || (dflag & (GP_DRAWDATA_ONLY3D | GP_DRAWDATA_ONLYV2D))) {
    return;
  }
  if (totpoints == 1) {
    glBegin(GL_POINTS);
    glVertex2s(points[0].x, points[0].y);
    glEnd();
    return;
  }
  // Placed after the single-point case, so an eraser buffer shows as a dot at most and not as a
  // line.
  if (sflag & GP_STROKE_ERASER) {
    return;
  }
  const bool debug = (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
  if (debug) {
    UI_gl_line_stipple_set(2);
  }
  float oldpressure = 0.0f;
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < totpoints; i++) {
    const GPBufferPoint &pt = points[i];
    // Compared with the pressure the width was last set for, not with the previous point, so slow
    // changes add up. Pressures 0.5, 0.6 and 0.8 at thickness 4 give width 2 from the first point
    // and 3.2 from the third.
    if (std::fabs(pt.pressure - oldpressure) > PRESSURE_STEP) {
      // OpenGL does not accept a width change between glBegin and glEnd, so the strip is closed
      // and a new one opened. It repeats the previous point, or a gap would show at the change.
      glEnd();
      glLineWidth(pt.pressure * float(thickness));
      glBegin(GL_LINE_STRIP);
      if (i > 0) {
        glVertex2s(points[i - 1].x, points[i - 1].y);
      }
      oldpressure = pt.pressure;
    }
    glVertex2s(pt.x, pt.y);
  }
  glEnd();
  if (debug) {
    UI_gl_line_stipple_set(0);
  }
}

// Draws a stroke of one point, which has no direction to build a line from. From thickness 3 on a
// screen point becomes a disc whose radius is the thickness, while thinner and 3D ones use a GL
// point.
void gp_draw_stroke_point(const bGPDspoint *pt, short thickness, int sflag, int offsx, int offsy,
                          int winx, int winy)
{
  if (sflag & GP_STROKE_3DSPACE) {
    glBegin(GL_POINTS);
    glVertex3f(pt->x, pt->y, pt->z);
    glEnd();
    return;
  }
  float co[2];
  stroke_point_screen(pt, sflag, offsx, offsy, winx, winy, co);
  if (thickness < 3) {
    glBegin(GL_POINTS);
    glVertex2fv(co);
    glEnd();
    return;
  }
  GLUquadricObj *quad = gluNewQuadric();
  // The matrix is pushed so that the shift to the point does not move what is drawn next.
  glPushMatrix();
  glTranslatef(co[0], co[1], 0.0f);
  gluQuadricDrawStyle(quad, GLU_FILL);
  gluDisk(quad, 0.0, double(thickness), 32, 1);
  glPopMatrix();
  gluDeleteQuadric(quad);
}

void draw_points_again_3d(const bGPDspoint *points, int totpoints)
{
  glBegin(GL_POINTS);
  for (int i = 0; i < totpoints; i++) {
    glVertex3f(points[i].x, points[i].y, points[i].z);
  }
  glEnd();
}

// Splits the strip at pressure changes as gp_draw_stroke_buffer does, but with 3D vertices.
void gp_draw_stroke_3d(const bGPDspoint *points, int totpoints, short thickness, bool show_points)
{
  float oldpressure = 0.0f;
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < totpoints; i++) {
    const bGPDspoint &pt = points[i];
    if (std::fabs(pt.pressure - oldpressure) > PRESSURE_STEP) {
      glEnd();
      glLineWidth(pt.pressure * float(thickness));
      glBegin(GL_LINE_STRIP);
      if (i > 0) {
        glVertex3f(points[i - 1].x, points[i - 1].y, points[i - 1].z);
      }
      oldpressure = pt.pressure;
    }
    glVertex3f(pt.x, pt.y, pt.z);
  }
  glEnd();
  if (show_points) {
    draw_points_again_3d(points, totpoints);
  }
}

void gp_draw_stroke_2d(const bGPDstroke *gps, short thickness, int dflag, bool show_points,
                       int offsx, int offsy, int winx, int winy)
{
  const int count = gps->totpoints;
  // The band's width is added to the coordinates themselves, so in view units it would scale with
  // the zoom. This pass draws plain lines instead, whose width OpenGL counts in pixels.
  const bool image_view_pass =
      (dflag & GP_DRAWDATA_IEDITHACK) && (dflag & GP_DRAWDATA_ONLYV2D);
  // The points are converted once, and the arrays then serve the line or band as well as the point
  // display.
  auto *co = new float[size_t(count)][2];
  auto *pressures = new float[size_t(count)];
  for (int i = 0; i < count; i++) {
    stroke_point_screen(&gps->points[i], gps->flag, offsx, offsy, winx, winy, co[i]);
    pressures[i] = gps->points[i].pressure;
  }
  if (thickness < 3 || image_view_pass) {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; i++) {
      glVertex2fv(co[i]);
    }
    glEnd();
  }
  else {
    // Exactly as many vertices as the band needs: two for the start cap, four for each of the
    // count - 1 segments and six for the end, which is 4 * (count + 1). Two points fill 12
    // vertices, or three quads.
    auto *verts = new float[size_t(4 * (count + 1))][2];
    const int n = gp_stroke_2d_band(co, pressures, count, thickness, verts);
    glShadeModel(GL_FLAT);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; i++) {
      glVertex2fv(verts[i]);
    }
    glEnd();
    delete[] verts;
  }
  if (show_points) {
    glBegin(GL_POINTS);
    for (int i = 0; i < count; i++) {
      glVertex2fv(co[i]);
    }
    glEnd();
  }
  delete[] co;
  delete[] pressures;
}

/* Whether the pass of dflag draws strokes of sflag: each "only" bit takes just the strokes of
 * its space, and without it those strokes are left out. */
bool stroke_in_pass(int dflag, int sflag)
{
  const struct {
    int draw_bit, stroke_bit;
  } spaces[] = {
      {GP_DRAWDATA_ONLY3D, GP_STROKE_3DSPACE},
      {GP_DRAWDATA_ONLYV2D, GP_STROKE_2DSPACE},
      {GP_DRAWDATA_ONLYI2D, GP_STROKE_2DIMAGE},
  };
  for (const auto &s : spaces) {
    // The bits have different values, so both sides are reduced to bool first. With dflag 0 a
    // stroke passes when it has none of the three space bits. With ONLY3D set, a stroke needs the
    // 3D bit and neither of the others.
    if (bool(dflag & s.draw_bit) != bool(sflag & s.stroke_bit)) {
      return false;
    }
  }
  return true;
}

void gp_draw_strokes(const bGPDframe *gpf, int offsx, int offsy, int winx, int winy, int dflag,
                     bool show_points, short lthick, const float color[4])
{
  glColor4fv(color);
  for (auto *gps = static_cast<const bGPDstroke *>(gpf->strokes.first); gps; gps = gps->next) {
    // Empty strokes are dropped here, so the functions below can read points[0].
    if (!stroke_in_pass(dflag, gps->flag) || !gps->points || gps->totpoints < 1) {
      continue;
    }
    if (gps->totpoints == 1) {
      gp_draw_stroke_point(gps->points, lthick, gps->flag, offsx, offsy, winx, winy);
    }
    else if (dflag & GP_DRAWDATA_ONLY3D) {
      gp_draw_stroke_3d(gps->points, gps->totpoints, lthick, show_points);
    }
    else {
      gp_draw_stroke_2d(gps, lthick, dflag, show_points, offsx, offsy, winx, winy);
    }
  }
}

// A vector too short to have a direction becomes zero instead of being divided by nearly nothing,
// so two points in the same place give a collapsed quad and no invalid coordinates.
void normalize2(float v[2])
{
  const float len_sq = v[0] * v[0] + v[1] * v[1];
  if (len_sq > 1.0e-35f) {
    const float len = std::sqrt(len_sq);
    v[0] /= len;
    v[1] /= len;
  }
  else {
    v[0] = v[1] = 0.0f;
  }
}

} // namespace

// Writes the quads of a 2D stroke and returns the number of vertices; fewer than two points give
// 0. For (0, 0) to (10, 0) with pressure 1 and thickness 4, the sides run at y -4 and 4 and the
// caps end at x -3 and 13, narrowed to y -2 and 2. r_verts must hold 4 * (count + 1) entries.
int gp_stroke_2d_band(const float (*points)[2], const float *pressures, int count, short thickness,
                      float (*r_verts)[2])
{
  int n = 0;
  auto emit = [&](float x, float y) {
    r_verts[n][0] = x;
    r_verts[n][1] = y;
    n++;
  };
  float pm[2] = {0.0f, 0.0f};
  for (int i = 0; i + 1 < count; i++) {
    const float *s0 = points[i], *s1 = points[i + 1];
    float m1[2] = {s1[0] - s0[0], s1[1] - s0[1]};
    normalize2(m1);
    // The direction turned by a right angle: (1, 0) becomes (0, -1). The band grows along it to
    // both sides.
    const float m2[2] = {m1[1], -m1[0]};
    const float w = pressures[i] * float(thickness);
    float mt[2];
    if (i == 0) {
      // The cap starts three quarters of the width before the first point and is half as wide as
      // the band there, which gives a tapered end.
      const float sc[2] = {s0[0] - m1[0] * w * 0.75f, s0[1] - m1[1] * w * 0.75f};
      emit(sc[0] - m2[0] * w / 2, sc[1] - m2[1] * w / 2);
      emit(sc[0] + m2[0] * w / 2, sc[1] + m2[1] * w / 2);
      mt[0] = m2[0] * w;
      mt[1] = m2[1] * w;
    }
    else {
      /* Joints follow the mean direction, so neighbouring quads meet. */
      float mb[2] = {(pm[0] + m2[0]) / 2, (pm[1] + m2[1]) / 2};
      normalize2(mb);
      mt[0] = mb[0] * w;
      mt[1] = mb[1] * w;
      const float athick = std::sqrt(mt[0] * mt[0] + mt[1] * mt[1]);
      const float dfac = w - athick * 2;
      if (dfac >= 1.1920929e-7f) {
        mt[0] += mb[0] * dfac;
        mt[1] += mb[1] * dfac;
      }
    }
    // The first two vertices close the quad before this point and the next two open the one after
    // it. They are the same positions in reverse order, which keeps each quad from crossing over
    // itself.
    emit(s0[0] + mt[0], s0[1] + mt[1]);
    emit(s0[0] - mt[0], s0[1] - mt[1]);
    emit(s0[0] - mt[0], s0[1] - mt[1]);
    emit(s0[0] + mt[0], s0[1] + mt[1]);
    // The last point has no segment of its own, so the last segment also closes its quad there and
    // adds the end cap, using the last point's pressure.
    if (i + 2 == count) {
      const float w1 = pressures[i + 1] * float(thickness);
      emit(s1[0] + m2[0] * w1, s1[1] + m2[1] * w1);
      emit(s1[0] - m2[0] * w1, s1[1] - m2[1] * w1);
      emit(s1[0] - m2[0] * w1, s1[1] - m2[1] * w1);
      emit(s1[0] + m2[0] * w1, s1[1] + m2[1] * w1);
      const float cap[2] = {s1[0] + m1[0] * w1 * 0.75f, s1[1] + m1[1] * w1 * 0.75f};
      emit(cap[0] + m2[0] * w1 / 2, cap[1] + m2[1] * w1 / 2);
      emit(cap[0] - m2[0] * w1 / 2, cap[1] - m2[1] * w1 / 2);
    }
    // Keeps the segment's own side vector and not the averaged one, so each joint depends on just
    // the two segments that meet there.
    pm[0] = m2[0];
    pm[1] = m2[1];
  }
  return n;
}

// Draws the visible layers in list order, so later layers cover earlier ones. Within a layer the
// ghosts come first, then the current frame, then the stroke being painted.
void gp_draw_data(bGPdata *gpd, int offsx, int offsy, int winx, int winy, int cfra, int dflag)
{
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto *gpl = static_cast<bGPDlayer *>(gpd->layers.first); gpl; gpl = gpl->next) {
    if (gpl->flag & GP_LAYER_HIDE) {
      continue;
    }
    bGPDframe *gpf = QKE_gpencil_frame_at(gpl, cfra, 0);
    if (!gpf) {
      continue;
    }
    const short lthick = gpl->thickness;
    float color[4] = {gpl->color[0], gpl->color[1], gpl->color[2], gpl->color[3]};
    const bool show_points = (gpl->flag & GP_LAYER_DRAWDEBUG) != 0;
    glLineWidth(float(lthick));
    // Two more than the line width, so that points stand out on the line they belong to.
    glPointSize(float(lthick + 2));
    if (gpl->flag & GP_LAYER_ONIONSKIN) {
      float tcolor[4] = {color[0], color[1], color[2], color[3]};
      const int gstep = gpl->gstep;
      // With a positive range, the frames up to gstep away on both sides are drawn and lose d /
      // gstep of opacity. At full opacity and gstep 4, a ghost one frame away has 0.75 and one
      // four frames away has 0.
      if (gstep > 0) {
        for (auto *gf = gpf->prev; gf; gf = gf->prev) {
          const int d = gpf->framenum - gf->framenum;
          // Stopping at the first frame out of range relies on the layer's frames being sorted by
          // number.
          if (d > gstep) {
            break;
          }
          tcolor[3] = color[3] - float(d) / float(gstep);
          gp_draw_strokes(gf, offsx, offsy, winx, winy, dflag, show_points, lthick, tcolor);
        }
        for (auto *gf = gpf->next; gf; gf = gf->next) {
          const int d = gf->framenum - gpf->framenum;
          if (d > gstep) {
            break;
          }
          tcolor[3] = color[3] - float(d) / float(gstep);
          gp_draw_strokes(gf, offsx, offsy, winx, winy, dflag, show_points, lthick, tcolor);
        }
      }
      else {
        // Without a range just the direct neighbours show, however far away they are. An opacity
        // of 0.7 becomes 0.1 for the previous frame and 0.175 for the next.
        if (gpf->prev) {
          tcolor[3] = color[3] / 7.0f;
          gp_draw_strokes(gpf->prev, offsx, offsy, winx, winy, dflag, show_points, lthick,
                          tcolor);
        }
        if (gpf->next) {
          tcolor[3] = color[3] / 4.0f;
          gp_draw_strokes(gpf->next, offsx, offsy, winx, winy, dflag, show_points, lthick,
                          tcolor);
        }
      }
      glColor4fv(color);
    }
    gp_draw_strokes(gpf, offsx, offsy, winx, winy, dflag, show_points, lthick, color);
    // The buffer belongs to the data and not to a layer, so these tests pick the one layer being
    // painted on. It takes the colour left by the gp_draw_strokes call just above.
    if ((QKE_globals.flags & GP_GLOBAL_PAINTING) && (gpl->flag & GP_LAYER_ACTIVE) &&
        (gpf->flag & GP_FRAME_PAINT)) {
      gp_draw_stroke_buffer(static_cast<const GPBufferPoint *>(gpd->sbuffer), gpd->sbuffer_size,
                            lthick, dflag, gpd->sbuffer_sflag);
    }
  }
  // Puts blending, smoothing, sizes and colour back to plain values, as GL state would otherwise
  // carry over into whatever is drawn next.
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  glPointSize(1.0f);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
}

void ED_gpencil_draw_view3d_scene(Scene *scene, ARegion *region, bool only3d)
{
  bGPdata *gpd = gpencil_data_get_active_v3d(scene);
  if (!gpd || !region) {
    return;
  }
  // With 0 the pass takes just the strokes with none of the space bits, those stored as
  // percentages of the region.
  const int dflag = only3d ? (GP_DRAWDATA_ONLY3D | GP_DRAWDATA_ONLYV2D_BASE) : 0;
  // The scene cannot be null here, since a null scene yields no data and has returned above.
  gp_draw_data(gpd, 0, 0, region->winx, region->winy, scene->r.cfra, dflag);
}

void ED_gpencil_draw_view3d(const bContext *C, bool only3d)
{
  ED_gpencil_draw_view3d_scene(CTX_get_scene(C), CTX_get_region(C), only3d);
}

void ED_gpencil_draw_view2d(const bContext *C, bool onlyv2d)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  bGPdata *gpd = gpencil_data_get_active(C);
  if (!area || !region || !gpd) {
    return;
  }
  // Together with ONLYV2D this bit makes gp_draw_stroke_2d use plain lines in the image editor.
  // Alone it does not change which strokes are drawn.
  int dflag = area->spacetype == SPACE_IMAGE ? GP_DRAWDATA_IEDITHACK : 0;
  if (onlyv2d) {
    dflag |= GP_DRAWDATA_ONLYV2D | GP_DRAWDATA_ONLYV2D_BASE;
  }
  Scene *scene = CTX_get_scene(C);
  // A context without a scene is drawn as frame 1.
  gp_draw_data(gpd, 0, 0, region->winx, region->winy, scene ? scene->r.cfra : 1, dflag);
}

void ED_gpencil_draw_2dimage(const bContext *C, ImBuf *ibuf)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  bGPdata *gpd = gpencil_data_get_active(C);
  if (!area || !region || !ibuf || !gpd) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  const int cfra = scene ? scene->r.cfra : 1;
  // The whole region is the default image rectangle, which spaces without a case of their own
  // keep.
  int offsx = 0, offsy = 0, sizex = region->winx, sizey = region->winy;
  int dflag = GP_DRAWDATA_ONLYI2D | GP_DRAWDATA_ONLYV2D_BASE;
  switch (area->spacetype) {
    case SPACE_IMAGE: {
      // The projection is set to the visible part of the 2D view, so points stored in view space
      // can be drawn as they are. The matrices are replaced and not pushed, so they stay this way
      // after the call.
      const rctf &cur = region->v2d.cur;
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(cur.xmin, cur.xmax, cur.ymin, cur.ymax, -100.0, 100.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // Replaces the flags set above, so this space draws view-space strokes and not those stored
      // as fractions of the image.
      dflag = GP_DRAWDATA_IEDITHACK | GP_DRAWDATA_ONLYV2D | GP_DRAWDATA_ONLYV2D_BASE;
      break;
    }
    case SPACE_SEQ: {
      auto *sseq = static_cast<SpaceSeq *>(area->spacedata.first);
      float zoom = sseq ? sseq->zoom : 1.0f;
      // A negative zoom means a reduction: -2 becomes 0.5. Zero counts as 1, which also avoids the
      // division.
      if (zoom <= 0.0f) {
        zoom = zoom == 0.0f ? 1.0f : -1.0f / zoom;
      }
      sizex = int(float(ibuf->width) * zoom);
      sizey = int(float(ibuf->height) * zoom);
      // Centres the zoomed image and adds the view's shift. An image 1920 wide at zoom 0.5 is 960
      // wide, and in a region of 1200 with xof 10 it starts at 120 + 10 = 130.
      offsx = (region->winx - sizex) / 2 + int(sseq ? sseq->xof : 0.0f);
      offsy = (region->winy - sizey) / 2 + int(sseq ? sseq->yof : 0.0f);
      break;
    }
    default:
      break;
  }
  gp_draw_data(gpd, offsx, offsy, sizex, sizey, cfra, dflag);
}
