/*
 * Draws what surrounds the objects in a 3D view: grids, camera frame, background pictures, 3D
 * cursor, view axes and text lines. The floor grid is in world units, while the rest is laid out
 * in region pixels. view3d_camera_frame_rect computes the camera's rectangle for both the frame
 * and the background pictures, so the two stay aligned. The text functions fill a string or pick a
 * name, and their drawing partners place it in the region. Two things outlast a draw: the
 * orthographic grid updates gridview, and the playback record collects frame-rate samples.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "IMB_scale.h"

#include "QKE_editbone.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_scene.h"
#include "QKE_unit.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"
#include "QVI_math_rotation.h"

#include "UI_glutil.h"
#include "UI_interface_icons.h"
#include "UI_resources.h"
#include "UI_style.h"

#include "armature_types.h"
#include "bone_types.h"
#include "camera_types.h"
#include "curve_types.h"
#include "image_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

static RegionView3D *region_view(ARegion *region)
{
  return static_cast<RegionView3D *>(region->regiondata);
}

static int average3(const unsigned char c[3])
{
  return (int(c[0]) + int(c[1]) + int(c[2])) / 3;
}

/* ---- Floor grid ---- */

void view3d_grid_floor_draw(Scene *scene, View3D *v3d, ARegion *region)
{
  if (v3d->gridlines < 3) {
    return;
  }
  // In edit mode with a depth buffer the lines write no depth, so they cannot hide what is drawn
  // after them. The polygon offset is left out in that case.
  const bool depth_off = v3d->zbuf && scene->obedit;
  if (depth_off) {
    glDepthMask(GL_FALSE);
  }
  /* Grid lines run through faces that lie on the floor lines (the start-up cube's sides do):
   * pushed back by the wires' own offset, the faces win there instead of fighting the lines. */
  const RegionView3D *rv3d = region ? static_cast<const RegionView3D *>(region->regiondata) :
                                      nullptr;
  const bool offset = v3d->zbuf && !depth_off && rv3d;
  if (offset) {
    UI_gl_polygon_offset(rv3d->dist, -1.0f);
  }
  // The halving is an integer one: 16 gridlines give half 8, so 17 lines each way, from -8 to 8
  // steps; 17 gridlines give the same.
  const int half = v3d->gridlines / 2;
  const float grid = v3d->grid;
  const float extent = float(half) * grid;

  unsigned char back[3], grid_rgb[3], tenth[3], line[3];
  UI_theme_color_get_bytes3(THC_BACK, back);
  UI_theme_color_get_bytes3(THC_GRID, grid_rgb);
  // Tenth lines are darker when the grid colour averages at least 10 below the background, else
  // lighter. A grid of 76 on a background of 114 gives 86 <= 114, so the offset is -10.
  const int tenth_offset = average3(grid_rgb) + 10 <= average3(back) ? -10 : 20;
  UI_color_mix_shade(grid_rgb, grid_rgb, tenth, 0.0f, tenth_offset);
  UI_color_mix_shade(grid_rgb, grid_rgb, line, 0.0f, 10);
  unsigned char axis_x[3], axis_y[3], axis_z[3];
  UI_theme_axis_color_make(grid_rgb, axis_x, 'x');
  UI_theme_axis_color_make(grid_rgb, axis_y, 'y');
  UI_theme_axis_color_make(grid_rgb, axis_z, 'z');

  const bool floor = (v3d->gridflag & V3D_SHOW_FLOOR) != 0;
  // Null means that the line is not drawn. The centre line takes its axis colour even with the
  // floor hidden; with the axis off it counts as a tenth line. Negative multiples of ten also
  // leave remainder 0, so both sides match.
  auto line_colour = [&](int i, bool axis_on, const unsigned char *axis) -> const unsigned char * {
    if (i == 0) {
      if (axis_on) {
        return axis;
      }
      return floor ? tenth : nullptr;
    }
    if (!floor) {
      return nullptr;
    }
    return i % 10 == 0 ? tenth : line;
  };

  glBegin(GL_LINES);
  for (int i = -half; i <= half; i++) {
    // A line at constant x runs along Y, so the centre line of this loop is the Y axis; in the
    // next loop it is the X axis.
    if (const unsigned char *c = line_colour(i, v3d->gridflag & V3D_SHOW_Y, axis_y)) {
      glColor3ubv(c);
      glVertex3f(float(i) * grid, extent, 0.0f);
      glVertex3f(float(i) * grid, -extent, 0.0f);
    }
  }
  for (int i = -half; i <= half; i++) {
    if (const unsigned char *c = line_colour(i, v3d->gridflag & V3D_SHOW_X, axis_x)) {
      glColor3ubv(c);
      glVertex3f(extent, float(i) * grid, 0.0f);
      glVertex3f(-extent, float(i) * grid, 0.0f);
    }
  }
  if (v3d->gridflag & V3D_SHOW_Z) {
    glColor3ubv(axis_z);
    glVertex3f(0.0f, 0.0f, extent);
    glVertex3f(0.0f, 0.0f, -extent);
  }
  glEnd();
  if (offset) {
    UI_gl_polygon_offset(rv3d->dist, 0.0f);
  }
  if (depth_off) {
    glDepthMask(GL_TRUE);
  }
}

/* ---- Orthographic grid ---- */

void view3d_grid_lines_draw(ARegion *region, float origin_x, float origin_y, float spacing)
{
  // With a step of zero or less the loops below would never reach the far edge.
  if (spacing <= 0.0f) {
    return;
  }
  glBegin(GL_LINES);
  // The remainder moves the first line near the edge and keeps the lines in step with the origin:
  // origin 405 with spacing 50 starts at 5. A negative origin such as -30 starts outside the
  // region and continues at 20.
  for (float x = std::fmod(origin_x, spacing); x < float(region->winx); x += spacing) {
    glVertex2f(x, 0.0f);
    glVertex2f(x, float(region->winy));
  }
  for (float y = std::fmod(origin_y, spacing); y < float(region->winy); y += spacing) {
    glVertex2f(0.0f, y);
    glVertex2f(float(region->winx), y);
  }
  glEnd();
}

void view3d_grid_ortho_draw(ARegion *region, UnitSettings *unit, View3D *v3d,
                            const char **r_unit_name)
{
  RegionView3D *rv3d = region_view(region);
  const float wx = float(region->winx) / 2.0f, wy = float(region->winy) / 2.0f;
  const bool units = unit && unit->system != 0;

  float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  QVI_m4_transform_v4(rv3d->persmat, v);
  const float ox = wx * v[0] / v[3], oy = wy * v[1] / v[3];
  const float g = units ? 1.0f : v3d->grid;
  float p[4] = {g, g, 0.0f, 1.0f};
  QVI_m4_transform_v4(rv3d->persmat, p);
  // The spacing is measured between the projected world origin and a point one step along both X
  // and Y, so it also works in side views, where X is depth. The vertical distance stands in when
  // the horizontal one is 0.
  float dx = std::fabs(ox - wx * p[0] / p[3]);
  if (dx == 0.0f) {
    dx = std::fabs(oy - wy * p[1] / p[3]);
  }
  const float gx = wx + ox, gy = wy + oy;

  glDepthMask(GL_FALSE);
  UI_theme_color_apply(THC_GRID);

  if (units) {
    const UnitCollection *collection = nullptr;
    int count = 0;
    QKE_unit_get_system(&collection, &count, unit->system, QKE_UNIT_LENGTH);
    const float scale = unit->scale_length > 0.0f ? unit->scale_length : 1.0f;
    for (int i = count - 1; i >= 0 && collection; i--) {
      const float scalar = float(QKE_unit_scalar(collection, i));
      const float s = scalar * dx / scale;
      if (s < 12.0f) {
        continue;
      }
      // Counting from the end of the table, the first unit whose lines are at least 12 pixels
      // apart names the grid and sets gridview. The caller must pass in a null name for this: a
      // name already set leaves gridview alone as well.
      if (!*r_unit_name) {
        *r_unit_name = QKE_unit_display_name(collection, i);
        rv3d->gridview = scale * scalar;
      }
      // Wider steps are drawn more strongly: 24 pixels give f 0.5 and a mix of 0.5, 12 pixels give
      // 0, raised to 0.3, and 48 pixels give 1.125, cut to 1.
      float f = 1.0f - 12.0f / s;
      f = std::clamp(2.0f * f * f, 0.3f, 1.0f);
      UI_theme_color_mix_apply(THC_BACK, THC_GRID, f);
      view3d_grid_lines_draw(region, gx, gy, s);
    }
  }
  else {
    // At least 1, because the spacing is divided by it below.
    const float n = float(std::max<short>(v3d->gridsubdiv, 1));
    int grown = 0, shrunk = 0;
    // With n 10, a spacing of 0.9 pixels becomes 9 and gridview grows tenfold; 300 pixels shrink
    // to 30. gridview is scaled from its value on entry, so it must be set to the base spacing
    // before each draw or the factors pile up. The step limits also end the loops when n is 1.
    while (dx < 6.0f && grown < 3) {
      dx *= n;
      rv3d->gridview *= n;
      grown++;
    }
    while (dx > 60.0f && shrunk < 2) {
      dx /= n;
      rv3d->gridview /= n;
      shrunk++;
    }
    // Once the step limit is reached, one set of lines is drawn at full strength, or none if they
    // are still under 6 pixels apart.
    if (grown == 3 || (shrunk == 2 && dx > 60.0f)) {
      if (dx >= 6.0f) {
        UI_theme_color_apply(THC_GRID);
        view3d_grid_lines_draw(region, gx, gy, dx);
      }
    }
    else {
      // Fine lines fade with their spacing, and every n-th line is drawn over them at full
      // strength. At 9 pixels and n 10 the fine lines get a mix of 0.25 and the strong ones stand
      // 90 pixels apart.
      UI_theme_color_mix_apply(THC_BACK, THC_GRID, dx / 36.0f);
      view3d_grid_lines_draw(region, gx, gy, dx);
      UI_theme_color_apply(THC_GRID);
      view3d_grid_lines_draw(region, gx, gy, dx * n);
    }
  }

  unsigned char grid_rgb[3], axis[3];
  UI_theme_color_get_bytes3(THC_GRID, grid_rgb);
  // The axis colours follow the view: left and right (3, 4) have Y across, top and bottom (5, 6)
  // have Y upwards, and the others use X across and Z upwards.
  UI_theme_axis_color_make(grid_rgb, axis, (rv3d->view == 3 || rv3d->view == 4) ? 'y' : 'x');
  glColor3ubv(axis);
  UI_gl_line_2f(0.0f, gy, float(region->winx), gy);
  UI_theme_axis_color_make(grid_rgb, axis, (rv3d->view == 5 || rv3d->view == 6) ? 'y' : 'z');
  glColor3ubv(axis);
  UI_gl_line_2f(gx, 0.0f, gx, float(region->winy));
  glDepthMask(GL_TRUE);
}

/* ---- Camera frame ---- */

void view3d_camera_frame_rect(Scene *scene, ARegion *region, RegionView3D *rv3d, View3D *v3d,
                              rctf *r_rect)
{
  if (!rv3d) {
    rv3d = region_view(region);
  }
  const RenderData &r = scene->r;
  const float aspect = (r.xasp * float(r.xsch)) / (r.yasp * float(r.ysch));
  // The frame is fitted to the region's longer side. A 1920 by 1080 render with square pixels in
  // an 800 by 600 region gives 800 by 450; camzoom 0 makes f 2 / 4 = 0.5, so the frame is 400 by
  // 225, centred.
  const float m = float(std::max(region->winx, region->winy));
  float w = aspect > 1.0f ? m : aspect * m;
  float h = aspect > 1.0f ? m / aspect : m;
  const float s = rv3d->camzoom / 50.0f + float(M_SQRT2);
  const float f = s * s / 4.0f;
  w *= f;
  h *= f;
  r_rect->xmin = float(region->winx) / 2.0f - w / 2.0f;
  r_rect->ymin = float(region->winy) / 2.0f - h / 2.0f;
  r_rect->xmax = r_rect->xmin + w;
  r_rect->ymax = r_rect->ymin + h;
  // The pan is a fraction of the region, scaled by the zoom: camdx 0.1 at f 0.5 moves the frame 80
  // pixels left in a region 800 wide.
  const float pan_x = 2.0f * f * float(rv3d->camdx) * float(region->winx);
  const float pan_y = 2.0f * f * float(rv3d->camdy) * float(region->winy);
  r_rect->xmin -= pan_x;
  r_rect->xmax -= pan_x;
  r_rect->ymin -= pan_y;
  r_rect->ymax -= pan_y;
  // Both shifts are multiplied by the frame's longer side. An object of another type used as the
  // camera has no shift.
  if (v3d->camera && v3d->camera->type == OB_CAMERA && v3d->camera->data) {
    const Camera *cam = static_cast<const Camera *>(v3d->camera->data);
    const float size = std::max(r_rect->xmax - r_rect->xmin, r_rect->ymax - r_rect->ymin);
    r_rect->xmin += cam->shiftx * size;
    r_rect->xmax += cam->shiftx * size;
    r_rect->ymin += cam->shifty * size;
    r_rect->ymax += cam->shifty * size;
  }
}

/* A line loop round the rectangle with corners of radius. */
static void rounded_rect_outline(float x1, float y1, float x2, float y2, float radius)
{
  static const int steps = 8;
  // Each entry holds an arc's centre and start angle, going counter-clockwise from the lower
  // right. The straight sides come from the loop joining one arc's end to the next one's start.
  // The rectangle must be at least two radii wide and high, or the arcs cross.
  const float corners[4][3] = {{x2 - radius, y1 + radius, -float(M_PI_2)},
                               {x2 - radius, y2 - radius, 0.0f},
                               {x1 + radius, y2 - radius, float(M_PI_2)},
                               {x1 + radius, y1 + radius, float(M_PI)}};
  glBegin(GL_LINE_LOOP);
  for (const auto &c : corners) {
    for (int i = 0; i <= steps; i++) {
      const float a = c[2] + float(M_PI_2) * float(i) / float(steps);
      glVertex2f(c[0] + radius * std::cos(a), c[1] + radius * std::sin(a));
    }
  }
  glEnd();
}

void view3d_camera_frame_draw(Scene *scene, ARegion *region, View3D *v3d)
{
  Object *camera = v3d->camera;
  if (!camera) {
    return;
  }
  rctf r;
  view3d_camera_frame_rect(scene, region, nullptr, v3d, &r);
  const Camera *cam = camera->type == OB_CAMERA ? static_cast<const Camera *>(camera->data)
                                                : nullptr;
  const float winx = float(region->winx), winy = float(region->winy);

  if (cam && (cam->flag & CAM_SHOWPASSEPARTOUT) && cam->passepartalpha > 1e-6f) {
    if (cam->passepartalpha == 1.0f) {
      glColor3f(0.0f, 0.0f, 0.0f);
    }
    else {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4f(0.0f, 0.0f, 0.0f, cam->passepartalpha);
    }
    // The side bars take the full height and the upper and lower bars stay between them.
    // Overlapping bars would darken the corners twice when the alpha is below 1.
    if (r.xmin > 0.0f) {
      glRectf(0.0f, winy, r.xmin, 0.0f);
    }
    if (r.xmax < winx) {
      glRectf(r.xmax, winy, winx, 0.0f);
    }
    if (r.ymax < winy) {
      glRectf(r.xmin, winy, r.xmax, r.ymax);
    }
    if (r.ymin > 0.0f) {
      glRectf(r.xmin, r.ymin, r.xmax, 0.0f);
    }
    glDisable(GL_BLEND);
  }

  UI_theme_color_apply(THC_BACK);
  // The solid outline in the background colour fills the gaps of the dashed one drawn over it.
  UI_gl_rect_outline_2f(r.xmin, r.ymin, r.xmax, r.ymax);
  UI_gl_line_stipple_set(3);
  UI_theme_color_apply(THC_WIRE);
  UI_gl_rect_outline_2f(r.xmin, r.ymin, r.xmax, r.ymax);
  UI_gl_line_stipple_set(0);

  const float w = r.xmax - r.xmin, h = r.ymax - r.ymin;
  if (scene->r.mode & R_BORDER) {
    glColor3ub(255, 64, 64);
    // The border is stored as fractions of the frame: xmin 0.25 in a frame 400 pixels wide starts
    // 100 pixels in.
    UI_gl_rect_outline_2f(r.xmin + w * scene->r.border.xmin, r.ymin + h * scene->r.border.ymin,
                          r.xmin + w * scene->r.border.xmax, r.ymin + h * scene->r.border.ymax);
  }

  float name_x = r.xmin, name_y = r.ymin;
  if (cam && (cam->flag & CAM_SHOWTITLESAFE)) {
    UI_theme_color_mix_apply(THC_WIRE, THC_BACK, 0.25f);
    const float ix = 0.1f * w, iy = 0.1f * h;
    rounded_rect_outline(r.xmin + ix, r.ymin + iy, r.xmax - ix, r.ymax - iy, 12.0f);
    name_x = r.xmin + ix;
    name_y = r.ymin + iy;
  }
  if (cam && (cam->flag & CAM_SHOWNAME)) {
    UI_theme_color_apply(THC_TEXT_HI);
    UI_style_text_draw(name_x, name_y - 15.0f, camera->id.name + 2);
    UI_theme_color_apply(THC_WIRE);
  }
}

/* ---- Background pictures ---- */

void view3d_background_pictures_draw(Scene *scene, ARegion *region, View3D *v3d)
{
  RegionView3D *rv3d = region_view(region);
  for (BGpic *bgpic = static_cast<BGpic *>(v3d->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    // View 0 shows the picture in every view. Otherwise bit n stands for view n, so view 1 needs
    // the value 2, and exactly 256 also selects the camera view. The range test keeps the shift
    // defined.
    const bool shown = bgpic->view == 0 || (rv3d->view >= 0 && rv3d->view < 16 &&
                                            (bgpic->view & (1 << rv3d->view))) ||
                       (bgpic->view == 256 && rv3d->persp == RV3D_CAMOB);
    if (!shown || !bgpic->ima) {
      continue;
    }
    QKE_image_user_compute_frame(&bgpic->iuser, scene->r.cfra, 0);
    ImBuf *ibuf = QKE_image_get_buffer(bgpic->ima, &bgpic->iuser);
    if (!ibuf || (!ibuf->byte_pixels && !ibuf->float_pixels) || (!ibuf->byte_pixels && ibuf->channel_count != 4)) {
      continue;
    }
    if (!ibuf->byte_pixels) {
      IMB_float_to_byte_rect(ibuf);
    }
    if (!ibuf->byte_pixels) {
      continue;
    }

    rctf rect;
    // Through the camera the picture fills the camera frame, and its offsets and size are not
    // used.
    if (rv3d->persp == RV3D_CAMOB) {
      view3d_camera_frame_rect(scene, region, rv3d, v3d, &rect);
    }
    else {
      const float origin[3] = {0.0f, 0.0f, 0.0f};
      ED_view3d_zoom_factor_init(rv3d, origin);
      float delta[3];
      ED_view3d_pixel_delta_to_world(region, delta, 1.0f, 0.0f);
      const float largest = std::max(std::fabs(delta[0]), std::fabs(delta[1]));
      if (largest == 0.0f) {
        continue;
      }
      // The inverse of the world distance per pixel is u, the pixels per unit: 0.02 gives 50, so a
      // size of 5 spans 500 pixels. Vertical values carry the image's proportions as well, so a
      // 200 by 100 picture has vv 25.
      const float u = 1.0f / largest;
      const float vv = u * float(ibuf->height) / float(ibuf->width);
      float px[2];
      ED_view3d_project_float_noclip(region, origin, px);
      rect.xmin = px[0] + u * (bgpic->xof - bgpic->size);
      rect.xmax = px[0] + u * (bgpic->xof + bgpic->size);
      rect.ymin = px[1] + vv * (bgpic->yof - bgpic->size);
      rect.ymax = px[1] + vv * (bgpic->yof + bgpic->size);
    }
    if (rect.xmax < 0.0f || rect.ymax < 0.0f || rect.xmin > float(region->winx) ||
        rect.ymin > float(region->winy)) {
      continue;
    }
    float zoomx = (rect.xmax - rect.xmin) / float(ibuf->width);
    float zoomy = (rect.ymax - rect.ymin) / float(ibuf->height);
    ImBuf *level = ibuf;
    // A picture drawn smaller than its pixels uses a reduced copy, each one doubling the zoom
    // still needed. A zoom of 0.3 becomes 0.6 with the first copy and 1.2 with the second, which
    // is drawn. A missing copy ends the search.
    if (std::min(zoomx, zoomy) < 1.0f) {
      if (!ibuf->mip_levels[0]) {
        IMB_mipmaps_make(ibuf, 1);
      }
      for (int i = 0; i < 8 && std::min(zoomx, zoomy) < 1.0f && ibuf->mip_levels[i]; i++) {
        zoomx *= 2.0f;
        zoomy *= 2.0f;
        level = ibuf->mip_levels[i];
      }
    }
    if (!level->byte_pixels) {
      continue;
    }
    if (v3d->zbuf) {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Both matrices are saved, then replaced by a projection in region pixels, in which rect is
    // given. Each push needs its pop on the same stack below, or the view's own matrices are lost.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const rcti area = {0, region->winx, 0, region->winy};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(area.xmin, area.xmax, area.ymin, area.ymax, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPixelZoom(zoomx, zoomy);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f - bgpic->blend);
    UI_gl_draw_pixels_clipped(rect.xmin, rect.ymin, level->width, level->height, level->width, GL_RGBA,
                              GL_UNSIGNED_BYTE, level->byte_pixels);
    glPixelZoom(1.0f, 1.0f);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (v3d->zbuf) {
      glEnable(GL_DEPTH_TEST);
    }
  }
}

/* ---- 3D cursor ---- */

void view3d_gl_circle(float x, float y, float radius)
{
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; i++) {
    const float a = 2.0f * float(M_PI) * float(i) / 32.0f;
    glVertex2f(x + radius * std::sin(a), y + radius * std::cos(a));
  }
  glEnd();
}

void view3d_cursor_draw(View3D *v3d, Scene *scene, ARegion *region)
{
  const float *cursor = ED_view3d_cursor_location(scene, v3d);
  short co[2];
  ED_view3d_project_short_clipped(region, cursor, co);
  // A cursor that cannot be projected into the region is reported through the x value alone.
  if (co[0] == PROJECT_INVALID_SHORT) {
    return;
  }
  const float x = float(co[0]), y = float(co[1]);
  glColor3ub(255, 0, 0);
  view3d_gl_circle(x, y, 10.0f);
  UI_gl_line_stipple_set(4);
  glColor3ub(255, 255, 255);
  view3d_gl_circle(x, y, 10.0f);
  UI_gl_line_stipple_set(0);
  glColor3ub(0, 0, 0);
  UI_gl_line_2f(x - 20.0f, y, x - 5.0f, y);
  UI_gl_line_2f(x + 5.0f, y, x + 20.0f, y);
  UI_gl_line_2f(x, y - 20.0f, x, y - 5.0f);
  UI_gl_line_2f(x, y + 5.0f, x, y + 20.0f);
}

/* ---- Navigation corners, mini axis, axis icon ---- */

void view3d_navigation_corners_draw(ARegion *region)
{
  const float x1 = 0.45f * float(region->winx), y1 = 0.45f * float(region->winy);
  const float x2 = 0.55f * float(region->winx), y2 = 0.55f * float(region->winy);
  const float m = 5.0f;
  glColor3ub(0, 0, 0);
  glBegin(GL_LINES);
  // Each entry is a corner of the middle tenth of the region and the signs of its two strokes,
  // which point inwards.
  const float corners[4][4] = {
      {x1, y1, 1.0f, 1.0f}, {x2, y1, -1.0f, 1.0f}, {x2, y2, -1.0f, -1.0f}, {x1, y2, 1.0f, -1.0f}};
  for (const auto &c : corners) {
    glVertex2f(c[0], c[1]);
    glVertex2f(c[0] + c[2] * m, c[1]);
    glVertex2f(c[0], c[1]);
    glVertex2f(c[0], c[1] + c[3] * m);
  }
  glEnd();
}

void view3d_mini_axis_color(const unsigned char theme_rgb[3], int axis, float rgb_out[3])
{
  float h, s, v;
  QVI_color_rgb_to_hsv(theme_rgb[0] / 255.0f, theme_rgb[1] / 255.0f, theme_rgb[2] / 255.0f, &h,
                       &s, &v);
  s = s < 0.5f ? s + 0.5f : 1.0f;
  const float bright = float(QKE_userdef.rvibright) / 15.0f;
  const float lift = axis == 2 ? 0.5f : 0.3f;
  // The theme colour's own brightness is replaced. rvibright 6 gives 0.4, so x and y get 0.7 and z
  // gets 0.9; rvibright 8 gives about 0.53, where z has no room for its lift and goes to 1.
  v = (1.0f - bright > lift) ? bright + lift : 1.0f;
  QVI_color_hsv_to_rgb(h, s, v, &rgb_out[0], &rgb_out[1], &rgb_out[2]);
}

void view3d_mini_axis_draw(RegionView3D *rv3d)
{
  const float size = float(QKE_userdef.rvisize);
  // The axes start one length plus a pixel from the corner, so an axis pointing left or down still
  // ends inside the region.
  const float start = size + 1.0f;
  glLineWidth(std::max(size / 10.0f, 1.0f));
  unsigned char grid_rgb[3];
  UI_theme_color_get_bytes3(THC_GRID, grid_rgb);
  static const char letters[3] = {'x', 'y', 'z'};
  for (int axis = 0; axis < 3; axis++) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    v[axis] = 1.0f;
    QVI_quat_rotate_v3(rv3d->viewquat, v);
    const float dx = size * v[0], dy = size * v[1];
    unsigned char axis_rgb[3];
    UI_theme_axis_color_make(grid_rgb, axis_rgb, letters[axis]);
    float rgb[3];
    view3d_mini_axis_color(axis_rgb, axis, rgb);
    glColor3fv(rgb);
    glBegin(GL_LINES);
    glVertex2f(start, start);
    glVertex2f(start + dx, start + dy);
    glEnd();
    // An axis pointing along the view direction shrinks to a dot and gets no letter.
    if (std::fabs(dx) > 0.5f || std::fabs(dy) > 0.5f) {
      const char text[2] = {letters[axis], 0};
      UI_style_text_draw(start + dx + 2.0f, start + dy + 2.0f, text);
    }
  }
  glLineWidth(1.0f);
}

void view3d_axis_icon_draw(RegionView3D *rv3d)
{
  int icon = 0;
  switch (rv3d->view) {
    case 1:
    case 2:
      icon = ED_VIEW3D_ICON_AXIS_FRONT;
      break;
    case 3:
    case 4:
      icon = ED_VIEW3D_ICON_AXIS_SIDE;
      break;
    case 5:
    case 6:
      icon = ED_VIEW3D_ICON_AXIS_TOP;
      break;
    default:
      return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  UI_icon_draw_at(5.0f, 5.0f, icon);
  glDisable(GL_BLEND);
}

/* ---- Text lines ---- */

const char *view3d_view_name(RegionView3D *rv3d, View3D *v3d)
{
  static const char *const axis_names[7][2] = {
      {nullptr, nullptr},        {"Front Ortho", "Front Persp"},  {"Back Ortho", "Back Persp"},
      {"Left Ortho", "Left Persp"}, {"Right Ortho", "Right Persp"}, {"Top Ortho", "Top Persp"},
      {"Bottom Ortho", "Bottom Persp"}};
  // The fixed views are tested before the camera, so a view number from 1 to 6 decides the name.
  // Row 0 is a filler that lets the view number index the table. The names are literals, which the
  // caller must not free.
  if (rv3d->view >= 1 && rv3d->view <= 6) {
    return axis_names[rv3d->view][rv3d->persp != RV3D_ORTHO ? 1 : 0];
  }
  if (rv3d->persp == RV3D_CAMOB) {
    if (v3d->camera && v3d->camera->type == OB_CAMERA) {
      const Camera *cam = static_cast<const Camera *>(v3d->camera->data);
      return cam && cam->type == CAM_ORTHO ? "Camera Ortho" : "Camera Persp";
    }
    return "Object as Camera";
  }
  return rv3d->persp == RV3D_ORTHO ? "User Ortho" : "User Persp";
}

void view3d_view_name_draw(View3D *v3d, ARegion *region)
{
  const char *name = view3d_view_name(region_view(region), v3d);
  if (!name) {
    return;
  }
  UI_theme_color_apply(THC_TEXT_HI);
  if (v3d->localvd) {
    // sizeof counts the terminating zero: "User Persp" needs 10 + 9 = 19 bytes.
    const size_t len = std::strlen(name) + sizeof(" (Local)");
    char *text = static_cast<char *>(MEM_alloc_block(len, "viewport_name"));
    std::snprintf(text, len, "%s (Local)", name);
    UI_style_text_draw(22.0f, float(region->winy - 17), text);
    MEM_free_block(text);
  }
  else {
    UI_style_text_draw(22.0f, float(region->winy - 17), name);
  }
}

/* The frames-per-second record the animation playback keeps (56 bytes). */
struct ScreenFrameRateInfo {
  double previous_time;
  double current_time;
  // A ring of recent rates, in which 0 marks a slot not yet filled.
  float samples[8];
  short next_sample;
  short pad[3];
};
// The record is reached through an untyped pointer in the scene. This check catches a change in
// size, 16 + 32 + 2 + 6 bytes, but not a change in field order.
static_assert(sizeof(ScreenFrameRateInfo) == 56, "the playback's 56-byte record");

float view3d_fps_text(Scene *scene, char *out, int out_size, int *r_alert)
{
  *r_alert = 0;
  out[0] = '\0';
  auto *fps = static_cast<ScreenFrameRateInfo *>(scene->fps_info);
  // Without two different times there is no interval to divide by; the text stays empty, which
  // tells view3d_fps_draw to draw nothing.
  if (!fps || fps->previous_time == 0.0 || fps->current_time == 0.0 ||
      fps->current_time == fps->previous_time) {
    return 0.0f;
  }
  // Each call stores a sample in the ring, so calling twice for one frame would count that
  // interval twice. The clamp keeps a stray index inside the eight slots.
  const int slot = std::clamp<int>(fps->next_sample, 0, 7);
  fps->samples[slot] = float(1.0 / (fps->current_time - fps->previous_time));
  float sum = 0.0f;
  int count = 0;
  for (float sample : fps->samples) {
    if (sample != 0.0f) {
      sum += sample;
      count++;
    }
  }
  fps->next_sample = short((slot + 1) % 8);
  const float value = count ? sum / float(count) : 0.0f;
  const float scene_rate =
      scene->r.frs_sec_base != 0.0f ? float(scene->r.frs_sec) / scene->r.frs_sec_base : 0.0f;
  const int size = std::min(out_size, 16);
  // At a scene rate of 24, an average of 23.4 gives 23.9 < 24, so the alert is set and decimals
  // are shown; 23.6 gives 24.1 and reads "fps: 24".
  if (value + 0.5f < scene_rate) {
    *r_alert = 1;
    std::snprintf(out, size_t(size), "fps: %.2f", double(value));
  }
  else {
    std::snprintf(out, size_t(size), "fps: %i", int(value + 0.5f));
  }
  return value;
}

void view3d_fps_draw(Scene *scene, ARegion *region)
{
  char text[16];
  int alert = 0;
  view3d_fps_text(scene, text, sizeof(text), &alert);
  if (!text[0]) {
    return;
  }
  UI_theme_color_apply(alert ? THC_ALERT : THC_TEXT_HI);
  // This is the same position as the view name's, so the two texts would overlap if both were
  // drawn.
  UI_style_text_draw(22.0f, float(region->winy - 17), text);
}

static Key *object_shape_keys(Object *ob)
{
  if (!ob->data) {
    return nullptr;
  }
  switch (ob->type) {
    case OB_MESH:
      return static_cast<Mesh *>(ob->data)->key;
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT:
      return static_cast<Curve *>(ob->data)->key;
    case OB_LATTICE:
      return static_cast<Lattice *>(ob->data)->key;
    default:
      return nullptr;
  }
}

void view3d_object_info_text(Object *ob, Scene *scene, char *out, int out_size)
{
  const int frame = scene->r.cfra;
  const char *marker = QKE_scene_marker_name_at_frame(scene, frame);
  const size_t size = size_t(out_size);
  if (!ob) {
    if (marker) {
      std::snprintf(out, size, "(%d) <%s>", frame, marker);
    }
    else {
      std::snprintf(out, size, "(%d)", frame);
    }
    return;
  }
  const char *name = ob->id.name + 2;
  char extra[64] = "";
  bool has_extra = false;
  if (ob->type == OB_MESH || ob->type == OB_CURVE || ob->type == OB_SURFACE ||
      ob->type == OB_TEXT || ob->type == OB_LATTICE) {
    // These types use the longer format even without an active shape key, so extra may be empty
    // and the name is then followed by a space.
    has_extra = true;
    if (Key *key = object_shape_keys(ob)) {
      int index = 0;
      for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next, index++) {
        // shapenr counts from 1: 2 picks the second key block, and 0 matches none.
        if (index == ob->shapenr - 1) {
          std::snprintf(extra, sizeof(extra), ": %s %s", kb->name,
                        (ob->shapeflag & OB_SHAPE_LOCK) ? " (Pinned)" : "");
          break;
        }
      }
    }
  }
  else if (ob->type == OB_ARMATURE && ob->data) {
    const bArmature *arm = static_cast<const bArmature *>(ob->data);
    const char *bone = nullptr;
    // In armature edit mode the active edit bone is named. Otherwise the mode bit must be set and
    // the active bone must lie on a layer the armature shows.
    if (arm->edbo) {
      if (arm->act_edbone) {
        bone = arm->act_edbone->name;
      }
    }
    else if ((ob->mode & 0x40) && arm->act_bone && (arm->act_bone->layer & arm->layer)) {
      bone = arm->act_bone->name;
    }
    if (bone) {
      has_extra = true;
      std::snprintf(extra, sizeof(extra), "%s", bone);
    }
  }
  if (has_extra) {
    if (marker) {
      std::snprintf(out, size, "(%d) %s %s <%s>", frame, name, extra, marker);
    }
    else {
      std::snprintf(out, size, "(%d) %s %s", frame, name, extra);
    }
  }
  else if (marker) {
    std::snprintf(out, size, "(%d) %s <%s>", frame, name, marker);
  }
  else {
    std::snprintf(out, size, "(%d) %s", frame, name);
  }
}

void view3d_object_info_draw(Object *ob, Scene *scene, View3D *v3d)
{
  char text[256];
  view3d_object_info_text(ob, scene, text, sizeof(text));
  // The key test is an optional hook; without it, or without an object, the text keeps its normal
  // colour.
  const bool keyed = ob && ED_view3d_hooks.object_has_key_at_frame &&
                     ED_view3d_hooks.object_has_key_at_frame(ob, float(scene->r.cfra),
                                                             v3d->keyflags);
  UI_theme_color_apply(keyed ? THC_VERTEX_SELECT : THC_TEXT_HI);
  // With the mini axis shown, the text starts to the right of it: rvisize 25 gives 64 pixels
  // instead of 30.
  const float x = (QKE_userdef.uiflag & V3D_USER_SHOW_MINI_AXIS)
                      ? 2.0f * float(QKE_userdef.rvisize) + 14.0f
                      : 30.0f;
  UI_style_text_draw(x, 10.0f, text);
}
