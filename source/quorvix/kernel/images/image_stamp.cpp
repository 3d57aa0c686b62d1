/*
 * Turns facts about a scene, such as its file, frame, camera and render time, into short texts and
 * puts them on a picture. Bits in the scene's render settings choose the texts, and one that is
 * not chosen stays an empty string, which the later steps take as "leave out". The same filled
 * StampTexts serves two ends: without labels it becomes image metadata, with labels it is drawn
 * into pixel buffers. Drawing goes through the font hooks: the font slot is fetched and sized
 * first, the target buffer is attached to it, and each text is measured before its box and letters
 * are placed.
 */
#include "QKE_image_stamp.h"

#include "QKE_global.h"
#include "QKE_image_hooks.h"
#include "QKE_scene.h"

#include "IMB_rect.h"
#include "IMB_imbuf.h"
#include "QVI_string.h"

#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

/* One text: with labels the label's format, else plain "%s". */
static void qke_stamp_text(char *out, size_t capacity, int with_labels, const char *label_format,
                           const char *value)
{
  // With a capacity of 0, capacity - 1 below would wrap round to a huge size and the terminator
  // would land outside the buffer.
  if (capacity == 0) {
    return;
  }
  /* Stamp fields are shorter than the values that can reach them: cut, as the format allows. */
  char text[1024];
  // label_format must hold exactly one %s. Pointing value at the finished text lets the copy below
  // serve both cases.
  if (with_labels) {
    std::snprintf(text, sizeof(text), label_format, value);
    value = text;
  }
  // One byte is kept for the terminator: with a capacity of 8, an eight-letter value keeps its
  // first 7 letters.
  const size_t len = strnlen(value, capacity - 1);
  std::memcpy(out, value, len);
  out[len] = '\0';
}

/* cfra as hours, minutes, seconds and remaining frames. */
static void qke_stamp_time_text(const RenderData &r, char *out, size_t capacity)
{
  /* A frame rate below 1 only comes from a broken record; count single frames then. */
  const int fps = r.frs_sec > 0 ? r.frs_sec : 1;
  // Frame 90010 at 24 fps leaves 10 frames and 3750 seconds, giving 62 minutes and 1 hour, then 2
  // minutes and 30 seconds: "01:02:30.10". Minutes and hours come from the total seconds, so
  // seconds may be reduced only after them.
  const int frames = r.cfra % fps;
  int seconds = r.cfra / fps;
  int minutes = seconds / 60;
  const int hours = seconds / 3600;
  minutes -= 60 * hours;
  seconds %= 60;
  // At 120 fps the remaining frames run up to 119, so the last field needs three digits.
  if (fps > 99) {
    std::snprintf(out, capacity, "%02d:%02d:%02d.%03d", hours, minutes, seconds, frames);
  } else {
    std::snprintf(out, capacity, "%02d:%02d:%02d.%02d", hours, minutes, seconds, frames);
  }
}

// Clears every text first, so callers can test the first character of a field to learn whether it
// was filled. A null scene leaves them all empty.
void QKE_stamp_data_fill(StampTexts *stamp, Scene *scene, int with_labels)
{
  if (!stamp) {
    return;
  }
  std::memset(stamp, 0, sizeof(*stamp));
  if (!scene) {
    return;
  }
  const RenderData &r = scene->r;
  char value[512];

  if (r.stamp & QKE_STAMP_FILENAME) {
    const char *file = QKE_globals.relbase_valid ? QKE_globals.document_path : "<untitled>";
    qke_stamp_text(stamp->file, sizeof(stamp->file), with_labels, "File %s", file);
  }
  if (r.stamp & QKE_STAMP_NOTE) {
    /* The note has no label. */
    std::snprintf(stamp->note, sizeof(stamp->note), "%s", r.stamp_udata);
  }
  if (r.stamp & QKE_STAMP_DATE) {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(value, sizeof(value), "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    qke_stamp_text(stamp->date, sizeof(stamp->date), with_labels, "Date %s", value);
  }
  if (r.stamp & QKE_STAMP_MARKER) {
    const char *name = QKE_scene_marker_name_at_or_before_frame(scene, r.cfra);
    qke_stamp_text(stamp->marker, sizeof(stamp->marker), with_labels, "Marker %s",
                   name ? name : "<none>");
  }
  if (r.stamp & QKE_STAMP_TIME) {
    qke_stamp_time_text(r, value, sizeof(value));
    qke_stamp_text(stamp->time, sizeof(stamp->time), with_labels, "Time %s", value);
  }
  if (r.stamp & QKE_STAMP_FRAME) {
    /* As many digits as the end frame has. */
    const int digits = r.efra > 0 ? int(std::floor(std::log10(double(r.efra)))) + 1 : 1;
    // With end frame 250, digits is 3 and frame 7 reads "007". The width is only a minimum, so a
    // frame past the end is still written in full.
    std::snprintf(stamp->frame, sizeof(stamp->frame), with_labels ? "Frame %0*d" : "%0*d", digits,
                  r.cfra);
  }
  if (r.stamp & QKE_STAMP_CAMERA) {
    // The first two characters of the stored name are skipped for display; the render lookup
    // further down takes the whole name.
    qke_stamp_text(stamp->camera, sizeof(stamp->camera), with_labels, "Camera %s",
                   scene->camera ? scene->camera->id.name + 2 : "<none>");
  }
  if (r.stamp & QKE_STAMP_SCENE) {
    qke_stamp_text(stamp->scene, sizeof(stamp->scene), with_labels, "Scene %s", scene->id.name + 2);
  }
  if (r.stamp & QKE_STAMP_SEQSTRIP) {
    qke_stamp_text(stamp->strip, sizeof(stamp->strip), with_labels, "Strip %s", "<none>");
  }
  if (r.stamp & QKE_STAMP_RENDERTIME) {
    const QKE_ImageRenderHooks &render = QKE_image_render_hooks;
    RenderSession *re = render.render_by_name ? render.render_by_name(scene->id.name) : nullptr;
    // Without a render for this scene, or without the time hook, the text stays empty and is left
    // out.
    if (re && render.last_frame_time) {
      char text[32];
      QVI_str_time_from_seconds(render.last_frame_time(re), text);
      qke_stamp_text(stamp->rendertime, sizeof(stamp->rendertime), with_labels, "RenderTime %s",
                     text);
    }
  }
}

// Fills the texts without labels, because the metadata keys already name them. Empty texts set no
// key.
void QKE_stamp_info_to_metadata(Scene *scene, ImBuf *ibuf)
{
  if (!scene || !ibuf) {
    return;
  }
  StampTexts stamp;
  QKE_stamp_data_fill(&stamp, scene, 0);
  const struct {
    const char *key;
    const char *value;
  } fields[] = {
      {"File", stamp.file},     {"Note", stamp.note},
      {"Date", stamp.date},     {"Marker", stamp.marker},
      {"Time", stamp.time},     {"Frame", stamp.frame},
      {"Camera", stamp.camera}, {"Scene", stamp.scene},
      {"Strip", stamp.strip},   {"RenderTime", stamp.rendertime},
  };
  for (const auto &field : fields) {
    if (field.value[0]) {
      IMB_metadata_set(ibuf, field.key, field.value);
    }
  }
}

// The font is loaded once and its slot kept for later calls; a failed load leaves the slot
// negative, so the next call tries again. Size and aspect are set on each call, since the slot is
// reused. Returns -1 when there is no font.
int QKE_stamp_font_get(int size)
{
  static int slot = -1;
  const QKE_ImageFontHooks &font = QKE_image_font_hooks;
  if (slot < 0 && font.load_from_memory && font.monospace_data) {
    slot = font.load_from_memory("monospace", font.monospace_data, font.monospace_size);
  }
  if (slot < 0) {
    return -1;
  }
  if (font.aspect_set) {
    font.aspect_set(slot, 1.0f);
  }
  if (font.size_set) {
    font.size_set(slot, size, 72);
  }
  return slot;
}

/* Draws one text with its box; the box is laid first. */
struct qke_StampPainter {
  const QKE_ImageFontHooks &font;
  int slot;
  // Either pixel pointer may be null, but not both: the drawing function returns early in that
  // case.
  unsigned int *rect;
  float *rectf;
  int width, height;
  // Points into the scene's settings, so the scene must outlive the painter.
  const float *background;

  void measure(const char *text, float *w, float *h) const
  {
    *w = *h = 0.0f;
    // Without the hook the size stays 0 by 0, as set above.
    if (font.text_width_and_height) {
      font.text_width_and_height(slot, text, w, h);
    }
  }

  void box(int x1, int y1, int x2, int y2) const
  {
    IMB_rect_fill_area(rect, rectf, width, height, background, x1, y1, x2, y2);
  }

  void text(const char *text, int x, int y) const
  {
    if (font.pen_position_set && font.draw_into_buffer) {
      font.pen_position_set(slot, float(x), float(y), 0.0f);
      font.draw_into_buffer(slot, text);
    }
  }
};

/* Layout, origin at the bottom left: file, note, date and render time down the top left;
 * marker, time, frame and camera along the bottom; scene at the bottom right; strip at the top
 * right. */
void QKE_stamp_draw_into_buffer(Scene *scene, unsigned char *rect, float *rectf, int width,
                                int height, int channels)
{
  if (!scene || (!rect && !rectf)) {
    return;
  }
  StampTexts stamp;
  QKE_stamp_data_fill(&stamp, scene, 1);
  // This writes to the scene itself, so the replaced size stays in its settings after drawing.
  if (scene->r.stamp_font_id < 8) {
    scene->r.stamp_font_id = 12;
  }
  const QKE_ImageFontHooks &font = QKE_image_font_hooks;
  const int slot = QKE_stamp_font_get(scene->r.stamp_font_id);
  if (slot < 0 || !font.buffer_set) {
    return;
  }
  unsigned int *rect32 = reinterpret_cast<unsigned int *>(rect);
  // From here the slot draws into the caller's pixels until the last line of this function
  // detaches them. A return added in between must detach them too.
  font.buffer_set(slot, rectf, rect32, width, height, channels);
  if (font.buffer_color_set) {
    font.buffer_color_set(slot, scene->r.fg_stamp[0], scene->r.fg_stamp[1], scene->r.fg_stamp[2],
                          1.0f);
  }
  // The gap between neighbouring texts is the width of two dashes, so it grows with the font size;
  // it can be measured only once the size is set.
  const int pad = font.text_width ? int(font.text_width(slot, "--")) : 0;
  const qke_StampPainter paint{font, slot, rect32, rectf, width, height, scene->r.bg_stamp};
  float fw = 0.0f, fh = 0.0f;
  int w = 0, h = 0;
  // Leaves the size in w and h, cut to whole pixels. Call it for each text before using them, or
  // the previous text's size is used.
  auto measure = [&](const char *text) {
    paint.measure(text, &fw, &fh);
    w = int(fw);
    h = int(fh);
  };

  // y moves down from the top edge: with a height of 100 and texts 12 high, the file sits at 88, y
  // drops to 84 for the gap, and the note starts from 72. An empty text takes no room.
  int x = 0, y = height;
  if (stamp.file[0]) {
    measure(stamp.file);
    y -= h;
    paint.box(0, y - 3, w + 3, y + h + 3);
    paint.text(stamp.file, 0, y);
    y -= 4;
  }
  if (stamp.note[0]) {
    measure(stamp.note);
    y -= h;
    paint.box(0, y - 2, w + 3, y + h + 2);
    paint.text(stamp.note, 0, y + 1);
    y -= 4;
  }
  if (stamp.date[0]) {
    measure(stamp.date);
    y -= h;
    paint.box(0, y - 3, w + 3, y + h + 3);
    paint.text(stamp.date, 0, y);
    y -= 4;
  }
  if (stamp.rendertime[0]) {
    measure(stamp.rendertime);
    y -= h;
    paint.box(0, y - 3, w + 3, y + h + 3);
    paint.text(stamp.rendertime, 0, y);
  }

  x = 0;
  if (stamp.marker[0]) {
    measure(stamp.marker);
    paint.box(0, 0, w + 2, h + 3);
    paint.text(stamp.marker, 0, 3);
    // Without a marker x stays 0 and the next text starts at the left edge.
    x = w + pad;
  }
  const char *bottom[3] = {stamp.time, stamp.frame, stamp.camera};
  for (int i = 0; i < 3; i++) {
    if (!bottom[i][0]) {
      continue;
    }
    measure(bottom[i]);
    paint.box(x, 0, x + w + 2, h + 3);
    paint.text(bottom[i], x, 3);
    // Camera is the last of the row, so x need not move past it.
    if (i < 2) {
      x += w + pad;
    }
  }
  if (stamp.scene[0]) {
    measure(stamp.scene);
    // Placed from the right edge by its own width: in a picture 640 wide, a text of 80 starts at
    // 558.
    x = width - w - 2;
    paint.box(x, 0, x + w + 3, h + 3);
    paint.text(stamp.scene, x, 3);
  }
  if (stamp.strip[0]) {
    measure(stamp.strip);
    x = width - w - pad;
    y = height - h;
    paint.box(x, y - 3, x + w + pad, y + h + 3);
    paint.text(stamp.strip, x, y);
  }

  // The pixels belong to the caller, so the font slot, which outlives this call, must not keep
  // pointing at them.
  font.buffer_set(slot, nullptr, nullptr, 0, 0, 0);
}
