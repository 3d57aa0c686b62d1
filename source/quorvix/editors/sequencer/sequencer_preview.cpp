/* The preview region: the composited frame at the scene's current frame, or one of its scopes,
 * drawn as a texture over the view, with zebra stripes and the safe margin on request. */
#include "ED_sequencer.h"

#include "SEQ_render.h"

#include "ED_screen.h"
#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "UI_draw.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

namespace
{

/* A preview that recurses into the preview (a scene strip's OpenGL render drawing the editor)
 * draws nothing the second time. */
bool preview_fetching = false;

// Uploads the byte pixels into a temporary texture, draws it over rect and deletes it again, so
// nothing is kept between redraws. The pixels must be RGBA bytes, and the caller converts float
// images first.
void texture_draw(const ImBuf *ibuf, const rctf &rect)
{
  // The binding found on entry is put back after drawing, so that other code relying on its own
  // bound texture isn't disturbed.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps, and none are uploaded, so without this line the
  // texture would be incomplete. Nearest also keeps single pixels sharp when zoomed in.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ibuf->width, ibuf->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, ibuf->byte_pixels);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  // Texture row 0 goes to rect.ymin, so the first image row is drawn at the bottom.
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(rect.xmin, rect.ymin);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(rect.xmin, rect.ymax);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(rect.xmax, rect.ymax);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(rect.xmax, rect.ymin);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
}

// Outlines the area left after taking a tenth off each side: for a 1920 by 1080 rectangle dx is
// 192 and dy 108, giving 192..1728 by 108..972. Polygon mode and stipple are global GL state and
// are reset at the end.
void safe_margin_draw(const rctf &tot)
{
  const float dx = 0.1f * (tot.xmax - tot.xmin), dy = 0.1f * (tot.ymax - tot.ymin);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  UI_gl_line_stipple_set(3);
  UI_theme_color_mix_apply(THC_WIRE, THC_BACK, 1.0f);
  UI_roundbox_corners_set(15);
  UI_roundbox_draw(GL_LINE_LOOP, tot.xmin + dx, tot.ymin + dy, tot.xmax - dx, tot.ymax - dy,
                   12.0f);
  UI_gl_line_stipple_set(0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Gives the new image to show in place of the frame, or null when the frame itself is to be shown.
// Null also comes back when a scope can't be allocated, so the preview then falls back to the
// plain frame. The caller releases the result.
ImBuf *scope_for(const SpaceSeq *space, ImBuf *frame)
{
  switch (space->mainb) {
    case SEQ_DRAW_IMG_IMBUF:
      // A zebra value of 0 means the stripes are off.
      return space->zebra ? seqed_scope_zebra(frame, space->zebra) : nullptr;
    case SEQ_DRAW_IMG_WAVEFORM:
      return (space->flag & SEQ_DRAW_COLOR_SEPARATED) ? seqed_scope_rgb_parade(frame) :
                                                        seqed_scope_luma_waveform(frame);
    case SEQ_DRAW_IMG_VECTORSCOPE:
      return seqed_scope_vectorscope(frame);
    case SEQ_DRAW_IMG_HISTOGRAM:
      return seqed_scope_histogram(frame);
    default:
      return nullptr;
  }
}

} // namespace

// Works out the render size in pixels, the size of the view and the proxy percentage. It returns
// false for a negative size, before any output is written, so the outputs must not be read then.
bool seqed_preview_sizes(const Scene *scene, const SpaceSeq *space, int *r_width, int *r_height,
                         float *r_viewx, float *r_viewy, int *r_proxy)
{
  int proxy = 100;
  int size = space->render_size;
  // Size 0 takes the scene's own percentage and leaves proxy at 100; another size serves as
  // percentage and proxy alike.
  if (size == 0) {
    size = scene->r.size;
  }
  else {
    proxy = size;
  }
  if (size < 0) {
    return false;
  }
  const float rectx = float(size) * float(scene->r.xsch) / 100.0f;
  const float recty = float(size) * float(scene->r.ysch) / 100.0f;
  *r_width = int(rectx + 0.5f);
  *r_height = int(recty + 0.5f);
  *r_viewx = rectx;
  *r_viewy = recty;
  // Dividing by the proxy keeps the view the same while the render shrinks: 1920 by 1080 at size
  // 50 renders 960 by 540, but the view is 960 / 0.5 = 1920 wide. Pixel aspect widens the image
  // view alone; scopes keep the render size.
  if (space->mainb == SEQ_DRAW_IMG_IMBUF && proxy > 0) {
    const float aspect = scene->r.yasp != 0.0f ? scene->r.xasp / scene->r.yasp : 1.0f;
    *r_viewx = rectx * aspect / (float(proxy) / 100.0f);
    *r_viewy = recty / (float(proxy) / 100.0f);
  }
  *r_proxy = proxy;
  return true;
}

void seqed_preview_draw(const bContext *C, Scene *scene, ARegion *region, SpaceSeq *space)
{
  int width, height, proxy;
  float viewx, viewy;
  if (!scene || !seqed_preview_sizes(scene, space, &width, &height, &viewx, &viewy, &proxy)) {
    return;
  }
  // Clearing comes before the later exits, so a region with no editing or no frame is left black
  // instead of showing old pixels.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4ub(255, 255, 255, 255);
  UI_view2d_total_rect_set(&region->v2d, int(viewx + 0.5f), int(viewy + 0.5f));
  UI_view2d_current_rect_check(&region->v2d);

  if (preview_fetching || !scene->ed) {
    return;
  }
  // Set around the render call alone, so a nested draw started from inside it stops at the test
  // above.
  preview_fetching = true;
  ImBuf *frame = give_ibuf_seq_frame(scene, width, height, scene->r.cfra, space->chanshown,
                                     proxy);
  preview_fetching = false;
  if (!frame || (!frame->byte_pixels && !frame->float_pixels)) {
    return;
  }
  // The scope is computed before the byte conversion below, so for a float frame it reads the
  // float values, including those outside 0..1.
  ImBuf *scope = scope_for(space, frame);
  ImBuf *shown = scope ? scope : frame;
  // texture_draw uploads bytes, so an image with float pixels alone gets its byte version here.
  if (shown->float_pixels && !shown->byte_pixels) {
    IMB_float_to_byte_rect(shown);
  }
  if (shown->byte_pixels) {
    UI_view2d_ortho_apply(C, &region->v2d);
    texture_draw(shown, region->v2d.tot);
    if (space->mainb == SEQ_DRAW_IMG_IMBUF && (space->flag & SEQ_DRAW_SAFE_MARGINS)) {
      safe_margin_draw(region->v2d.tot);
    }
  }
  IMB_imbuf_release(scope);
  // Leaves view space again, so what is drawn next in the region works in pixels.
  ED_region_ortho_pixels(region);
}
