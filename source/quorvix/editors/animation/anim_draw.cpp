/* Drawing shared by the time-based editors: the current-frame line with its number box, the
 * shading outside the preview range, and the scene's markers. Runs with the region's GL context
 * current and its view projection applied. */
#include "ED_anim_install.h"

#include "QKE_context.h"
#include "QKE_object_transform.h"
#include "UI_glutil.h"
#include "UI_interface_icons.h"
#include "UI_icons.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <GL/gl.h>

#include <cstdio>

// Draws overlays placed by frame number on a 2D view, each function taking the scene from the
// context and drawing nothing without one. The frame line and the preview shading use the View2D
// handed in, while ED_markers_draw takes the region's and calls marker_draw for each marker. Text
// and icons are drawn under a matrix scaled by 1 / scale_x, with x multiplied by scale_x, so they
// stay at their frame but keep their pixel width. Line width, stipple and blending are reset on
// the way out, so a caller that needs blending must enable it again.
void ANIM_frame_line_draw(const bContext *C, View2D *v2d, short flag)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene || !v2d) {
    return;
  }
  // The line is placed in remapped time: frame 100 with a framelen of 0.5 is drawn at 50.
  const float x = float(scene->r.cfra) * scene->r.framelen;
  UI_theme_color_apply(THC_CFRAME);
  glLineWidth(2.0f);
  glBegin(GL_LINES);
  glVertex2f(x, v2d->cur.ymin - 500.0f);
  glVertex2f(x, v2d->cur.ymax);
  glEnd();
  if (flag & ANIM_FRAME_LINE_OFFSET) {
    Object *ob = scene->basact ? scene->basact->object : nullptr;
    const float offset = ob && (ob->ipoflag & 0x4) ? QKE_object_time_offset(ob) : 0.0f;
    // A zero offset would put the second line on top of the first. With x at 50 and an offset of
    // 10, it stands at 40.
    if (offset != 0.0f) {
      UI_theme_color_apply_shade(THC_CFRAME, -30);
      glBegin(GL_LINES);
      glVertex2f(x - offset, v2d->cur.ymax);
      glVertex2f(x - offset, v2d->cur.ymin);
      glEnd();
    }
  }
  glLineWidth(1.0f);
  if (!(flag & ANIM_FRAME_LINE_NUMBER)) {
    return;
  }
  /* The number box sits in region pixels along y; x follows the view. */
  UI_view2d_ortho_axis_apply(C, v2d, 1);
  float scale_x = 1.0f, scale_y = 1.0f;
  UI_view2d_pixels_per_unit(v2d, &scale_x, &scale_y);
  // The four leading spaces stay in front of the number, since the formatter writes from text + 4
  // and is told of the 28 bytes left. They count in the measured width, and so in the box.
  char text[32] = "    ";
  if (flag & ANIM_FRAME_LINE_SECONDS) {
    // Frames become seconds through the frame rate: x = 48 with frs_sec 24 and frs_sec_base 1
    // gives 2 seconds.
    ANIM_time_string_format(text + 4, int(sizeof(text)) - 4, scene, 0, true,
                            x * scene->r.frs_sec_base / float(scene->r.frs_sec));
  } else {
    ANIM_time_string_format(text + 4, int(sizeof(text)) - 4, scene, 1, false, x);
  }
  /* Glyphs take the current matrix: scale back to pixels so the digits keep their size. */
  glPushMatrix();
  glScalef(1.0f / scale_x, 1.0f, 1.0f);
  // Cancels the scale just applied: x = 50 at 4 pixels per unit gives px = 200, which the matrix
  // puts back at 50.
  const float px = x * scale_x;
  const float width = float(UI_style_text_width(text));
  UI_theme_color_apply(THC_CFRAME);
  glRectf(px, 18.0f, px + width - 1.0f, 33.0f);
  UI_theme_color_apply(THC_TEXT);
  UI_style_text_draw(px - 5.0f, 21.0f, text);
  glPopMatrix();
  // Puts back the projection for both axes, which the one-axis call above replaced. The early
  // return needs no such step because it leaves before that call.
  UI_view2d_ortho_apply(C, v2d);
}

void ANIM_preview_range_draw(const bContext *C, View2D *v2d)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene || !v2d || !(scene->r.flag & R_PREVIEWRANGE)) {
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  // A range of 10 to 50 shades what lies left of 10 and right of 50. When start and end are equal
  // or reversed, the whole view is shaded.
  if (scene->r.psfra < scene->r.pefra) {
    glRectf(v2d->cur.xmin, v2d->cur.ymin, float(scene->r.psfra), v2d->cur.ymax);
    glRectf(float(scene->r.pefra), v2d->cur.ymin, v2d->cur.xmax, v2d->cur.ymax);
  } else {
    glRectf(v2d->cur.xmin, v2d->cur.ymin, v2d->cur.xmax, v2d->cur.ymax);
  }
  glDisable(GL_BLEND);
}

static void marker_draw(const View2D *v2d, ARegion *region,
                        const TimeMarker *marker, int cfra, int flag)
{
  float scale_x = 1.0f, scale_y = 1.0f;
  UI_view2d_pixels_per_unit(v2d, &scale_x, &scale_y);
  const float x = float(marker->frame) * scale_x;
  const bool selected = marker->flag & MARKER_SELECT;
  glPushMatrix();
  glScalef(1.0f / scale_x, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // A marker with a camera gets its line even when the caller did not ask for lines.
  if (marker->camera || (flag & DRAW_MARKERS_LINES)) {
    glEnable(GL_LINE_STIPPLE);
    UI_gl_line_stipple_set(3);
    glColor4ub(selected ? 255 : 0, selected ? 255 : 0, selected ? 255 : 0, 96);
    glBegin(GL_LINES);
    glVertex2f(x + 0.5f, 12.0f);
    glVertex2f(x + 0.5f, (v2d->cur.ymax + 12.0f) * scale_y);
    glEnd();
    UI_gl_line_stipple_set(0);
    glDisable(GL_LINE_STIPPLE);
  }
  int icon = selected ? ICON_MARKER_HLT : ICON_MARKER;
  if (flag & DRAW_MARKERS_LOCAL) {
    // For local markers, bit 0x2 decides the icon before selection does.
    icon = (marker->flag & 0x2) ? ICON_PMARKER_ACT : selected ? ICON_PMARKER_SEL : ICON_PMARKER;
  }
  UI_icon_draw_at(x - 5.0f, 16.0f, icon);
  glDisable(GL_BLEND);
  if (marker->name[0]) {
    float y = 17.0f;
    if (selected) {
      UI_theme_color_apply(THC_TEXT_HI);
      // Raises the name to 29, or to 10 below the top edge in a region at most 39 high: a winy of
      // 30 gives 20.
      y = region && region->winy <= 39 ? float(region->winy - 10) : 29.0f;
    } else {
      UI_theme_color_apply(THC_TEXT);
      // An unselected marker's name is raised too while the current frame is on it or up to four
      // frames past it: marker 10 is raised for frames 10 to 14, not for 15.
      if (marker->frame <= cfra && cfra < marker->frame + 5) {
        y = region && region->winy <= 39 ? float(region->winy - 10) : 29.0f;
      }
    }
    if (marker->camera && (marker->camera->restrictflag & OB_RESTRICT_RENDER)) {
      float rgb[3];
      UI_theme_color_get_float3(selected ? THC_TEXT_HI : THC_TEXT, rgb);
      glColor4f(rgb[0], rgb[1], rgb[2], 0.4f);
    }
    char name[sizeof(marker->name)];
    std::snprintf(name, sizeof(name), "%s", marker->name);
    UI_style_text_draw(x + 4.0f, y, name);
  }
  glPopMatrix();
}

void ED_markers_draw(const bContext *C, int flag)
{
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  if (!scene || !region) {
    return;
  }
  const View2D *v2d = &region->v2d;
  // Pass 0 draws the unselected markers and pass 1 the selected ones, so a selected marker ends up
  // on top where they overlap.
  for (int pass = 0; pass < 2; pass++) {
    for (TimeMarker *m = static_cast<TimeMarker *>(scene->markers.first); m; m = m->next) {
      if (bool(m->flag & MARKER_SELECT) == bool(pass)) {
        marker_draw(v2d, region, m, scene->r.cfra, flag);
      }
    }
  }
}
