/* The timeline of the main region: channel bands, the strips of the edited level with their
 * handles, offsets, stills, waveforms and labels, the current frame, markers and scroll bars. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "ED_anim_install.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "QVI_string.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "UI_draw.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "id_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sound_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace
{

using Color = unsigned char[3];

// Adds in int and clamps, so 250 + 20 gives 255 instead of wrapping to 14. It changes the colour
// in place, so repeated calls add up, and callers that need the base colour again must keep a
// copy.
void shade(unsigned char c[3], int offset)
{
  for (int i = 0; i < 3; i++) {
    c[i] = static_cast<unsigned char>(std::clamp(int(c[i]) + offset, 0, 255));
  }
}

void copy3(unsigned char dst[3], const unsigned char src[3])
{
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

void theme_color_shaded(int colorid, int offset, unsigned char out[3])
{
  UI_theme_color_get_bytes3(colorid, out);
  shade(out, offset);
}

// Turns the hue in place by a fraction of the full circle. One wrap step is enough because shifts
// stay well below a whole turn: hue 0.95 with shift 0.12 becomes 1.07 and wraps to 0.07.
// Saturation and value keep their levels, apart from truncation back to bytes.
void hue_shift(unsigned char c[3], float shift)
{
  float h, s, v, r, g, b;
  QVI_color_rgb_to_hsv(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, &h, &s, &v);
  h += shift;
  if (h > 1.0f) {
    h -= 1.0f;
  } else if (h < 0.0f) {
    h += 1.0f;
  }
  QVI_color_hsv_to_rgb(h, s, v, &r, &g, &b);
  c[0] = static_cast<unsigned char>(r * 255.0f);
  c[1] = static_cast<unsigned char>(g * 255.0f);
  c[2] = static_cast<unsigned char>(b * 255.0f);
}

bool has_start_still(const Sequence *seq)
{
  return seq->startstill > 0;
}

bool has_end_still(const Sequence *seq)
{
  return seq->endstill > 0;
}

// Alternating 0xAA and 0x55 rows make a checkerboard that lets half the pixels through. Stippling
// is left enabled, so whoever calls this must disable GL_POLYGON_STIPPLE after drawing, or later
// fills come out half-toned too.
void halftone_stipple_enable()
{
  static GLubyte pattern[128];
  for (int row = 0; row < 32; row++) {
    const GLubyte b = (row & 1) ? 0x55 : 0xAA;
    for (int i = 0; i < 4; i++) {
      pattern[row * 4 + i] = b;
    }
  }
  glEnable(GL_POLYGON_STIPPLE);
  glPolygonStipple(pattern);
}

// Frames covered by one pixel: a view 500 frames wide in a 1000 pixel mask gives 0.5. Multiplying
// a pixel size by this gives a width in frames. An empty mask divides by 1 to avoid a division by
// zero.
float view_pixelx(const View2D *v2d)
{
  const float w = float(v2d->mask.xmax - v2d->mask.xmin);
  return (v2d->cur.xmax - v2d->cur.xmin) / (w > 0.0f ? w : 1.0f);
}

float view_pixely(const View2D *v2d)
{
  const float h = float(v2d->mask.ymax - v2d->mask.ymin);
  return (v2d->cur.ymax - v2d->cur.ymin) / (h > 0.0f ? h : 1.0f);
}

/* ---- strip parts ---- */

void seqed_strip_body_draw(unsigned char c[3], const Sequence *seq, float x1, float y1, float x2,
                           float y2)
{
  // The colour passed in is altered as the body is drawn. The shades accumulate: a selected strip
  // goes to -50, -45 and then -60 from its base, an unselected one to 0, -5 and then +20, clamping
  // aside. The caller gets the last of these back.
  const bool selected = (seq->flag & SEQ_SELECT) != 0;
  const float h = y2 - y1;
  if (seq->flag & SEQ_MUTE) {
    halftone_stipple_enable();
  }
  // The lower quarter and the upper 35 percent are gradients, which need smooth shading to blend
  // between vertex colours. Flat shading is restored at the end for the drawing that follows.
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUADS);
  shade(c, selected ? -50 : 0);
  glColor3ubv(c);
  glVertex2f(x1, y1);
  glVertex2f(x2, y1);
  shade(c, selected ? 5 : -5);
  glColor3ubv(c);
  glVertex2f(x2, y1 + 0.25f * h);
  glVertex2f(x1, y1 + 0.25f * h);
  glEnd();
  glRectf(x1, y1 + 0.25f * h, x2, y1 + 0.65f * h);
  glBegin(GL_QUADS);
  // No colour is set for this lower edge: it takes the one still current from the flat middle
  // band, so the upper gradient starts without a visible seam.
  glVertex2f(x1, y1 + 0.65f * h);
  glVertex2f(x2, y1 + 0.65f * h);
  shade(c, selected ? -15 : 25);
  glColor3ubv(c);
  glVertex2f(x2, y2);
  glVertex2f(x1, y2);
  glEnd();
  glShadeModel(GL_FLAT);
  if (seq->flag & SEQ_MUTE) {
    glDisable(GL_POLYGON_STIPPLE);
  }
}

void offset_bar_draw(const Sequence *seq, const unsigned char col[3], float x1, float y1,
                     float x2, float y2)
{
  const bool selected = (seq->flag & SEQ_SELECT) != 0;
  static const Color grey = {120, 120, 120};
  unsigned char c[3];
  UI_color_mix_shade(col, grey, c, selected ? 0.3f : 0.6f, selected ? -40 : 0);
  // Blending lets the channel band show through the bar. The outline uses a higher alpha than the
  // fill (255 against 170 when selected, 160 against 110 otherwise) so that the edges stay
  // readable.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(c[0], c[1], c[2], selected ? 170 : 110);
  glRectf(x1, y1, x2, y2);
  glColor4ub(c[0], c[1], c[2], selected ? 255 : 160);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y1);
  glVertex2f(x2, y2);
  glVertex2f(x1, y2);
  glEnd();
  glDisable(GL_BLEND);
}

void still_zone_draw(const Sequence *seq, const unsigned char col[3], float x1, float x2,
                     float y1, float y2, float pixely)
{
  static const Color grey = {120, 120, 120};
  unsigned char c[3];
  UI_color_mix_shade(col, grey, c, 0.75f, 40);
  seqed_strip_body_draw(c, seq, x1, y1, x2, y2);
  // Drawing the body has shifted c, so the mix is made again from the untouched base before the
  // line colour is derived from it.
  UI_color_mix_shade(col, grey, c, 0.75f, 40);
  shade(c, (seq->flag & SEQ_SELECT) ? 24 : -16);
  glColor3ubv(c);
  glBegin(GL_LINES);
  // Horizontal lines two pixels apart mark the held frames. With 0.01 channels per pixel the step
  // is 0.02, about 30 lines over the 0.6 high body. The pixely test also keeps the loop finite,
  // since a step of zero would not advance y.
  for (float y = y1; y < y2 && pixely > 0.0f; y += 2.0f * pixely) {
    glVertex2f(x1, y);
    glVertex2f(x2, y);
  }
  glEnd();
}

// Compares two ranges: start to start + len is the strip's content, startdisp to enddisp is what
// it occupies on the timeline. Offsets are content outside the displayed range, stills are
// displayed frames outside the content. Effect strips return early and get neither.
void seqed_strip_extensions_draw(const Sequence *seq, const unsigned char col[3], const View2D *v2d)
{
  if (seq->type >= SEQ_TYPE_EFFECT) {
    return;
  }
  const float y1 = float(seq->machine) + 0.2f, y2 = float(seq->machine) + 0.8f;
  const float pixely = view_pixely(v2d);
  // The start offset bar lies in the gap below the body, the end offset bar in the gap above it.
  // With start 100 and startdisp 110 on channel 3, the bar covers frames 100 to 110 between y 3.0
  // and 3.2.
  if (seq->startofs > 0) {
    offset_bar_draw(seq, col, float(seq->start), float(seq->machine), float(seq->startdisp),
                    y1);
  }
  if (seq->endofs > 0) {
    offset_bar_draw(seq, col, float(seq->enddisp), y2, float(seq->start + seq->len),
                    float(seq->machine) + 1.0f);
  }
  if (seq->startstill > 0) {
    still_zone_draw(seq, col, float(seq->startdisp), float(seq->start), y1, y2, pixely);
  }
  if (seq->endstill > 0) {
    still_zone_draw(seq, col, float(seq->start + seq->len), float(seq->enddisp), y1, y2, pixely);
  }
}

void seqed_strip_handle_draw(const Sequence *seq, const View2D *v2d, float pixelx, int side)
{
  const float y1 = float(seq->machine) + 0.2f, y2 = float(seq->machine) + 0.8f;
  // The stored handle size is in frames, so it is held between 7 and 40 pixels to stay usable at
  // any zoom. At 0.5 frames per pixel a handsize of 2 is raised to 3.5. pixelx must not be
  // negative, or the clamp bounds would be reversed.
  const float hs = std::clamp(seq->handsize, 7.0f * pixelx, 40.0f * pixelx);
  const float ymid = (y1 + y2) / 2.0f, q = (ymid - y1) / 2.0f;
  const bool start = side == SEQED_SIDE_LEFT;
  const int bit = start ? SEQ_LEFTSEL : SEQ_RIGHTSEL;
  const bool handle_selected = (seq->flag & bit) != 0;
  float bx1, bx2, tx_base, tx_tip;
  // The two sides mirror each other, so each arrow points into the strip: its base is a quarter of
  // hs from the edge and its tip half of hs. The handle box itself takes three quarters of hs.
  if (start) {
    bx1 = float(seq->startdisp);
    bx2 = bx1 + 0.75f * hs;
    tx_base = bx1 + 0.25f * hs;
    tx_tip = bx1 + 0.5f * hs;
  } else {
    bx2 = float(seq->enddisp);
    bx1 = bx2 - 0.75f * hs;
    tx_base = bx2 - 0.25f * hs;
    tx_tip = bx2 - 0.5f * hs;
  }
  // Effects that cannot be transformed get no handle graphic, but the frame number below is
  // outside this test and can still appear for them.
  if (seq->type < SEQ_TYPE_EFFECT || seq_can_transform(seq)) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (handle_selected) {
      glColor4ub(0, 0, 0, 80);
    } else if (seq->flag & SEQ_SELECT) {
      glColor4ub(255, 255, 255, 30);
    } else {
      glColor4ub(0, 0, 0, 22);
    }
    glRectf(bx1, y1, bx2, y2);
    if (handle_selected) {
      glColor4ub(255, 255, 255, 200);
    } else {
      glColor4ub(0, 0, 0, 50);
    }
    glEnable(GL_POLYGON_SMOOTH);
    glBegin(GL_TRIANGLES);
    glVertex2f(tx_base, y1 + q);
    glVertex2f(tx_base, y2 - q);
    glVertex2f(tx_tip, ymid);
    glEnd();
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_BLEND);
  }
  // During a move every drawn strip shows its frame numbers, otherwise just the selected handles
  // do. The text is queued here and comes out at the flush in seqed_timeline_draw.
  if (QKE_globals.moving || handle_selected) {
    glColor3ub(255, 255, 255);
    char buf[32];
    float x, y;
    seqed_strip_handle_number(seq, side, hs, buf, sizeof(buf), &x, &y);
    UI_view2d_deferred_text_add(v2d, x, y, buf);
  }
}

/* The datablock's name without its two-character code. */
const char *id_name(const void *id)
{
  return static_cast<const ID *>(id)->name + 2;
}

void seqed_strip_label_draw(const Sequence *seq, const View2D *v2d, float x1, float x2, float y1,
                            float y2, const unsigned char body[3])
{
  char text[256];
  seqed_strip_label_text(seq, text, sizeof(text));
  if (!text[0]) {
    return;
  }
  if (seq->flag & SEQ_SELECT) {
    glColor3ub(255, 255, 255);
  } else if ((body[0] + body[1] + body[2]) / 3 >= 50) {
    glColor3ub(0, 0, 0);
  } else {
    glColor3ub(80, 80, 80);
  }
  const rctf rect = {x1, x2, y1, y2};
  UI_view2d_deferred_text_add_rect(v2d, &rect, text);
}

// Tests the union of displayed range and content, so a strip stays drawn while just an offset bar
// is in view. With start 100 and startdisp 150, a view ending at frame 120 still includes it.
bool strip_visible(const Sequence *seq, const rctf &cur)
{
  return !(cur.xmax < float(std::min(seq->startdisp, seq->start)) ||
           cur.xmin > float(std::max(seq->enddisp, seq->start + seq->len)) ||
           cur.ymin > float(seq->machine + 1) || cur.ymax < float(seq->machine));
}

void seqed_channel_backdrop_draw(const View2D *v2d)
{
  const rctf &cur = v2d->cur;
  unsigned char c[3];
  theme_color_shaded(THC_BACK, -20, c);
  glColor3ubv(c);
  // Channel 0 has no strip row of its own here; one darker band covers -1 to 1, and the
  // alternating rows begin at channel 1.
  glRectf(cur.xmin, -1.0f, cur.xmax, 1.0f);
  // Starting one row below the truncated view edge keeps the partly visible bottom row covered:
  // ymin 3.7 starts at row 2. The grid lines reuse this start so that they line up with the bands.
  const int first = std::max(1, int(cur.ymin) - 1);
  for (int i = first; float(i) < cur.ymax; i++) {
    theme_color_shaded(THC_BACK, (i & 1) ? -15 : -25, c);
    glColor3ubv(c);
    glRectf(cur.xmin, float(i), cur.xmax, float(i + 1));
  }
  UI_theme_color_apply(THC_GRID);
  glBegin(GL_LINES);
  for (int i = first; float(i) < cur.ymax; i++) {
    glVertex2f(cur.xmin, float(i));
    glVertex2f(cur.xmax, float(i));
  }
  glEnd();
}

} // namespace

// Gives the unselected base colour of a strip; selection and outline shading are added by the
// drawing code. Every type writes all three bytes, so the caller need not initialise them.
void seqed_strip_color_get(const Sequence *seq, const Scene *scene, unsigned char r_col[3])
{
  switch (seq->type) {
    case SEQ_TYPE_IMAGE:
      UI_theme_color_get_bytes3(THC_SEQ_IMAGE, r_col);
      return;
    case SEQ_TYPE_META:
      UI_theme_color_get_bytes3(THC_SEQ_META, r_col);
      return;
    case SEQ_TYPE_SCENE:
      UI_theme_color_get_bytes3(THC_SEQ_SCENE, r_col);
      // A strip that shows the scene being edited is brightened to set it apart from strips of
      // other scenes.
      if (seq->scene && seq->scene == scene) {
        shade(r_col, 20);
      }
      return;
    case SEQ_TYPE_MOVIE:
      UI_theme_color_get_bytes3(THC_SEQ_MOVIE, r_col);
      return;
    case SEQ_TYPE_SOUND:
      UI_theme_color_get_bytes3(THC_SEQ_AUDIO, r_col);
      if (seq->flag & SEQ_MUTE) {
        static const Color grey = {128, 128, 128};
        unsigned char c[3];
        UI_color_mix_shade(r_col, grey, c, 0.5f, 20);
        copy3(r_col, c);
      }
      return;
    case SEQ_TYPE_CROSS:
    case SEQ_TYPE_GAMCROSS:
    case SEQ_TYPE_WIPE: {
      UI_theme_color_get_bytes3(THC_SEQ_TRANSITION, r_col);
      // The transitions share one theme colour and are told apart by hue. A shift of 0.04 is 14.4
      // degrees, so the three sit at 14.4, 28.8 and 43.2 degrees from the theme hue.
      const float shift = seq->type == SEQ_TYPE_CROSS ? 0.04f :
                          seq->type == SEQ_TYPE_GAMCROSS ? 0.08f : 0.12f;
      hue_shift(r_col, shift);
      return;
    }
    case SEQ_TYPE_ADD:
    case SEQ_TYPE_SUB:
    case SEQ_TYPE_ALPHAOVER:
    case SEQ_TYPE_ALPHAUNDER:
    case SEQ_TYPE_MUL:
    case SEQ_TYPE_OVERDROP:
    case SEQ_TYPE_GLOW:
    case SEQ_TYPE_TRANSFORM: {
      UI_theme_color_get_bytes3(THC_SEQ_EFFECT, r_col);
      float shift = 0.0f;
      switch (seq->type) {
        case SEQ_TYPE_ADD: shift = 0.04f; break;
        case SEQ_TYPE_SUB: shift = 0.08f; break;
        case SEQ_TYPE_ALPHAOVER: shift = 0.16f; break;
        case SEQ_TYPE_ALPHAUNDER: shift = 0.20f; break;
        case SEQ_TYPE_MUL: shift = 0.12f; break;
        case SEQ_TYPE_OVERDROP: shift = 0.24f; break;
        case SEQ_TYPE_GLOW: shift = 0.28f; break;
        // Of the types listed in the outer case, the transform effect is the one left for this
        // default.
        default: shift = 0.36f; break;
      }
      hue_shift(r_col, shift);
      return;
    }
    case SEQ_TYPE_SPEED:
    case SEQ_TYPE_MULTICAM:
      UI_theme_color_get_bytes3(THC_SEQ_EFFECT, r_col);
      return;
    case SEQ_TYPE_PLUGIN:
      UI_theme_color_get_bytes3(THC_SEQ_PLUGIN, r_col);
      return;
    case SEQ_TYPE_COLOR:
      if (const auto *vars = static_cast<const SolidColorVars *>(seq->effectdata)) {
        for (int i = 0; i < 3; i++) {
          // Expects components from 0 to 1 and truncates, so 0.5 becomes 127.
          r_col[i] = static_cast<unsigned char>(vars->col[i] * 255.0f);
        }
      } else {
        r_col[0] = r_col[1] = r_col[2] = 128;
      }
      return;
    default:
      // A vivid green makes a strip type without a colour rule easy to notice.
      r_col[0] = 10;
      r_col[1] = 255;
      r_col[2] = 40;
      return;
  }
}

// The same box as the body in seqed_strip_draw, with stills left out: with a start still,
// startdisp 90 and start 100, the left edge is 100.
void seqed_strip_rect_get(const Sequence *seq, rctf *r_rect)
{
  r_rect->xmin = float(has_start_still(seq) ? seq->start : seq->startdisp);
  r_rect->xmax = float(has_end_still(seq) ? seq->start + seq->len : seq->enddisp);
  r_rect->ymin = float(seq->machine) + 0.2f;
  r_rect->ymax = float(seq->machine) + 0.8f;
}

// Grows from a minimum of frame 0 to one past the scene end and 8 channels, then takes in each
// strip with a margin. A strip on channel 9 raises the top to 11. Without an edited level the
// previous extent is kept.
void seqed_timeline_total_rect_update(Scene *scene, View2D *v2d)
{
  ListBase *level = seqed_edited_level(scene);
  if (!level) {
    return;
  }
  rctf tot = {0.0f, float(scene->r.efra + 1), 0.0f, 8.0f};
  for (auto *seq = static_cast<Sequence *>(level->first); seq; seq = seq->next) {
    tot.xmin = std::min(tot.xmin, float(seq->startdisp - 1));
    tot.xmax = std::max(tot.xmax, float(seq->enddisp + 1));
    tot.ymax = std::max(tot.ymax, float(seq->machine + 2));
  }
  v2d->tot = tot;
}

void seqed_strip_handle_number(const Sequence *seq, int side, float hs, char *buf, int buf_len,
                               float *r_x, float *r_y)
{
  // The left number sits below the body and the right one just above it, so the two do not collide
  // on a short strip. On channel 2 they are placed at y 1.75 and 2.85. hs should be the clamped
  // handle width, so the right number starts at the drawn handle's inner edge.
  const float y1 = float(seq->machine) + 0.2f, y2 = float(seq->machine) + 0.8f;
  if (side == SEQED_SIDE_LEFT) {
    QVI_str_format_bounded(buf, size_t(buf_len), "%d", seq->startdisp);
    *r_x = float(seq->startdisp);
    *r_y = y1 - 0.45f;
  } else {
    /* The last frame the strip covers. */
    QVI_str_format_bounded(buf, size_t(buf_len), "%d", seq->enddisp - 1);
    *r_x = float(seq->enddisp) - 0.75f * hs;
    *r_y = y2 + 0.05f;
  }
}

void seqed_strip_label_text(const Sequence *seq, char *buf, int buf_len)
{
  const size_t n = size_t(buf_len);
  // Emptied first, so types that return without formatting leave a valid empty string, which
  // seqed_strip_label_draw takes as no label. buf_len must be at least 1.
  buf[0] = '\0';
  // Skips the two-character prefix of the name; when nothing follows it, the display name of the
  // strip stands in.
  const char *name = seq->name[2] ? seq->name + 2 : seq_display_name(seq);
  if (!name) {
    name = "";
  }
  switch (seq->type) {
    case SEQ_TYPE_META:
      QVI_str_format_bounded(buf, n, "%d | %s", seq->len, name);
      return;
    case SEQ_TYPE_SCENE:
      if (seq->scene && seq->scene->camera) {
        QVI_str_format_bounded(buf, n, "%d | %s: %s (%s)", seq->len, name, id_name(seq->scene),
                               id_name(seq->scene->camera));
      } else if (seq->scene) {
        QVI_str_format_bounded(buf, n, "%d | %s: %s", seq->len, name, id_name(seq->scene));
      } else {
        QVI_str_format_bounded(buf, n, "%d | %s", seq->len, name);
      }
      return;
    case SEQ_TYPE_MULTICAM:
      QVI_str_format_bounded(buf, n, "Cam: %d", seq->multicam_source);
      return;
    case SEQ_TYPE_IMAGE:
    case SEQ_TYPE_MOVIE:
      if (seq->strip && seq->strip->stripdata) {
        // Directory and file name are joined without a separator, so dir has to bring its own.
        QVI_str_format_bounded(buf, n, "%d | %s%s", seq->len, seq->strip->dir,
                               seq->strip->stripdata->name);
      } else {
        QVI_str_format_bounded(buf, n, "%d | %s", seq->len, name);
      }
      return;
    case SEQ_TYPE_SOUND:
      QVI_str_format_bounded(buf, n, "%d | %s", seq->len, seq->sound ? seq->sound->name : "");
      return;
    default:
      break;
  }
  if (!(seq->type & SEQ_TYPE_EFFECT)) {
    return;
  }
  const bool old_plugin = seq->type == SEQ_TYPE_PLUGIN &&
                          (!seq->plugin || seq->plugin->version <= 3);
  const char *suffix = old_plugin ? " No float, upgrade plugin!" : "";
  // A third input equal to one of the first two adds nothing, so just two channels are shown:
  // length 50, name Cross and inputs on channels 1 and 2 give "50 | Cross: 1>2". A distinct third
  // input is added as "(use 3)", and a missing one counts as 0.
  if (seq->seq3 == seq->seq2 || seq->seq3 == seq->seq1) {
    if (seq->seq1 && seq->seq2) {
      QVI_str_format_bounded(buf, n, "%d | %s: %d>%d%s", seq->len, name, seq->seq1->machine,
                             seq->seq2->machine, suffix);
    } else {
      QVI_str_format_bounded(buf, n, "%d | %s", seq->len, name);
    }
  } else {
    QVI_str_format_bounded(buf, n, "%d | %s: %d>%d (use %d)%s", seq->len, name,
                           seq->seq1 ? seq->seq1->machine : 0, seq->seq2 ? seq->seq2->machine : 0,
                           seq->seq3 ? seq->seq3->machine : 0, suffix);
  }
}

int seqed_meta_contents_draw(const Sequence *meta, const Scene *scene, float x1, float y1,
                             float x2, float y2)
{
  const int count = QVI_list_count(&meta->seqbase);
  if (count == 0) {
    return 0;
  }
  const bool muted = (meta->flag & SEQ_MUTE) != 0;
  // The strip's own body drawing has already switched its stipple off, so a muted meta enables it
  // again for the boxes, along with a dashed line pattern for their outlines.
  if (muted) {
    halftone_stipple_enable();
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x8888);
  }
  // Children get equal slots in list order, whatever their length or position in time. Four
  // children in a width of 100 get slots of 25 with boxes 22.5 wide, the rest being the gap. The
  // early return for an empty meta also avoids dividing by zero.
  const float w = (x2 - x1) / float(count);
  float x = x1;
  for (auto *child = static_cast<Sequence *>(meta->seqbase.first); child; child = child->next) {
    unsigned char c[3];
    seqed_strip_color_get(child, scene, c);
    glColor3ubv(c);
    glRectf(x, y1, x + 0.9f * w, y2);
    shade(c, -30);
    glColor3ubv(c);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x, y1);
    glVertex2f(x + 0.9f * w, y1);
    glVertex2f(x + 0.9f * w, y2);
    glVertex2f(x, y2);
    glEnd();
    x += w;
  }
  if (muted) {
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_LINE_STIPPLE);
  }
  return count;
}

// Draws in the current GL colour, which the caller must set. The return value is the number of
// lines drawn, or 0 when there is no cached sound, no usable width or no full set of samples.
int seqed_sound_waveform_draw(const Sequence *seq, float x1, float y1, float x2, float y2,
                              float step)
{
  if (!seq->sound || !seq->sound->cache || step <= 0.0f) {
    return 0;
  }
  // One line per step with both ends included: 10 frames at a step of 0.5 give 21 lines.
  const int n = int(std::floor((x2 - x1) / step)) + 1;
  if (n <= 0) {
    return 0;
  }
  auto *samples = static_cast<float *>(MEM_alloc_block(sizeof(float) * 2 * size_t(n),
                                                        "seqwave_samples"));
  if (!samples) {
    return 0;
  }
  int drawn = 0;
  // A short read draws nothing, as the rest of the buffer would be uninitialised. Each line joins
  // two consecutive floats, scaled so that 1 reaches the top of the body and -1 the bottom.
  if (QKE_sound_read_waveform(seq->sound, samples, n) == n) {
    const float ymid = (y1 + y2) / 2.0f, yscale = (y2 - y1) / 2.0f;
    glBegin(GL_LINES);
    for (int i = 0; i < n; i++) {
      const float x = x1 + float(i) * step;
      glVertex2f(x, ymid + samples[2 * i] * yscale);
      glVertex2f(x, ymid + samples[2 * i + 1] * yscale);
    }
    glEnd();
    drawn = n;
  }
  MEM_free_block(samples);
  return drawn;
}

bool seqed_strip_draw(const Sequence *seq, const Scene *scene, const View2D *v2d, int tint,
                      float pixelx)
{
  const float x1 = float(has_start_still(seq) ? seq->start : seq->startdisp);
  const float x2 = float(has_end_still(seq) ? seq->start + seq->len : seq->enddisp);
  const float y1 = float(seq->machine) + 0.2f, y2 = float(seq->machine) + 0.8f;
  unsigned char col[3], body[3];
  seqed_strip_color_get(seq, scene, col);
  // body is darkened or lightened by the drawing and later decides the label colour, while col
  // stays at the base for extensions and outline.
  copy3(body, col);

  if (seq_is_single_image(seq)) {
    seqed_strip_body_draw(body, seq, float(seq_final_start(seq, 0)), y1,
                          float(seq_final_end(seq, 0)), y2);
  } else {
    seqed_strip_body_draw(body, seq, x1, y1, x2, y2);
    seqed_strip_extensions_draw(seq, col, v2d);
  }
  seqed_strip_handle_draw(seq, v2d, pixelx, SEQED_SIDE_LEFT);
  seqed_strip_handle_draw(seq, v2d, pixelx, SEQED_SIDE_RIGHT);

  if (seq->type == SEQ_TYPE_SOUND) {
    /* The end handle left white (selected or moving) or black. */
    if (!(QKE_globals.moving || (seq->flag & SEQ_RIGHTSEL))) {
      glColor3ub(0, 0, 0);
    }
    seqed_sound_waveform_draw(seq, float(seq->startdisp), y1, float(seq->enddisp), y2, pixelx);
  }

  unsigned char outline[3];
  copy3(outline, col);
  // Moved strips get a bright outline, or a red one while they overlap. The tint comes on top:
  // with -60 the red becomes 195, 0, 0, and with the active strip's 120 it becomes 255, 160, 160.
  if (QKE_globals.moving && (seq->flag & SEQ_SELECT)) {
    if (seq->flag & SEQ_OVERLAP) {
      outline[0] = 255;
      outline[1] = outline[2] = 40;
    } else {
      shade(outline, 120);
    }
  }
  shade(outline, tint);
  glColor3ubv(outline);
  if (seq->flag & SEQ_MUTE) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x8888);
  }
  UI_roundbox_draw_shaded(GL_LINE_LOOP, x1, y1, x2, y2, 0.0f, 0.1f, 0.0f);
  if (seq->flag & SEQ_MUTE) {
    glDisable(GL_LINE_STIPPLE);
  }

  float lx1 = float(seq->startdisp) + seq->handsize;
  float lx2 = float(seq->enddisp) - seq->handsize;
  // Done before the clipping below, so the child boxes keep their place when the strip is partly
  // scrolled out of view.
  if (seq->type == SEQ_TYPE_META) {
    seqed_meta_contents_draw(seq, scene, lx1, y1 + 0.15f, lx2, y2 - 0.15f);
  }
  // Clipping to the view keeps the label in the visible part of a long strip. More than 32 pixels
  // must remain, which at 0.5 frames per pixel means more than 16 frames.
  lx1 = std::max(lx1, v2d->cur.xmin);
  lx2 = std::min(lx2, v2d->cur.xmax);
  if ((lx2 - lx1) / pixelx > 32.0f) {
    seqed_strip_label_draw(seq, v2d, lx1, lx2, y1, y2, body);
    return true;
  }
  return false;
}

void seqed_strips_draw(const Scene *scene, const View2D *v2d)
{
  Editing *ed = scene->ed;
  ListBase *level = ed ? ed->seqbasep : nullptr;
  if (!level) {
    return;
  }
  const float pixelx = view_pixelx(v2d);
  Sequence *active = ed->act_seq;
  // Unselected strips come first, then selected ones, then the active strip, so that the more
  // important ones cover the others where they overlap. The active strip is skipped in both passes
  // to avoid drawing it twice.
  for (int pass = 0; pass < 2; pass++) {
    const int want = pass == 0 ? 0 : SEQ_SELECT;
    for (auto *seq = static_cast<Sequence *>(level->first); seq; seq = seq->next) {
      if (seq == active || (seq->flag & SEQ_SELECT) != want || !strip_visible(seq, v2d->cur)) {
        continue;
      }
      seqed_strip_draw(seq, scene, v2d, pass == 0 ? -150 : -60, pixelx);
    }
  }
  // The active strip may belong to another level than the one being edited, so it is drawn just
  // when found in this list.
  if (active && QVI_list_index_of(level, active) >= 0) {
    seqed_strip_draw(active, scene, v2d, 120, pixelx);
  }
}

void seqed_timeline_draw(const bContext *C, ARegion *region)
{
  Scene *scene = CTX_get_scene(C);
  auto *space = static_cast<SpaceSeq *>(CTX_get_space_data(C));
  View2D *v2d = &region->v2d;
  Editing *ed = scene ? scene->ed : nullptr;

  float back[3];
  UI_theme_color_get_float3(THC_BACK, back);
  // Less blue in the background shows that a meta strip is open for editing.
  if (ed && ed->metastack.first) {
    back[2] -= 0.1f;
  }
  glClearColor(back[0], back[1], back[2], 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  UI_view2d_ortho_apply(C, v2d);
  if (scene) {
    seqed_timeline_total_rect_update(scene, v2d);
  }
  seqed_channel_backdrop_draw(v2d);
  UI_view2d_constant_grid_paint(C, v2d);

  if (ed) {
    seqed_strips_draw(scene, v2d);
    // Labels and handle numbers were queued while the strips were drawn; flushing after the last
    // strip puts the text above all of them.
    UI_view2d_deferred_text_flush(region);
  }

  // Sets the view projection again, so the frame line does not depend on the matrix state the text
  // flush leaves behind.
  UI_view2d_ortho_apply(C, v2d);
  const bool own_space = space && space->spacetype == SPACE_SEQ;
  short flag = 0;
  // Both space flags switch something off: one hides the frame number, the other drops the seconds
  // display. Without a sequencer space both are turned on.
  if (!own_space || !(space->flag & SEQ_NO_DRAW_CFRANUM)) {
    flag |= ANIM_FRAME_LINE_NUMBER;
  }
  if (!own_space || !(space->flag & SEQ_DRAWFRAMES)) {
    flag |= ANIM_FRAME_LINE_SECONDS;
  }
  if (scene) {
    ANIM_frame_line_draw(C, v2d, flag);
    // The markers are drawn with the view applied along one axis, so the full projection has to
    // return before the preview range.
    UI_view2d_ortho_axis_apply(C, v2d, 1);
    ED_markers_draw(C, DRAW_MARKERS_LINES);
    UI_view2d_ortho_apply(C, v2d);
    ANIM_preview_range_draw(C, v2d);
  }

  // View-space drawing ends here; the scroll bars come last so that they lie over the strips, and
  // their computed data must be released after painting.
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(
      C, v2d, V2D_UNIT_SECONDSSEQ, V2D_GRID_CLAMP, V2D_UNIT_FRAMESCALE, V2D_GRID_CLAMP);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}
