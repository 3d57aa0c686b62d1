/* The stamp: informative texts (file, note, date, marker, time, frame, camera, scene, strip,
 * render time) chosen by the scene's render settings, burnt into rendered pixels or stored in
 * an image buffer's metadata. Main thread. */
#pragma once

struct ImBuf;
struct Scene;

/* RenderData.stamp bits. */
#define QKE_STAMP_TIME 0x1
#define QKE_STAMP_FRAME 0x2
#define QKE_STAMP_DATE 0x4
#define QKE_STAMP_CAMERA 0x8
#define QKE_STAMP_SCENE 0x10
#define QKE_STAMP_NOTE 0x20
#define QKE_STAMP_DRAW 0x40 /* callers burn the stamp into the pixels */
#define QKE_STAMP_MARKER 0x80
#define QKE_STAMP_FILENAME 0x100
#define QKE_STAMP_SEQSTRIP 0x200
#define QKE_STAMP_RENDERTIME 0x400
/* Every field bit. */
#define QKE_STAMP_ALL 0x7BF

/* The texts of one stamp; a field that is off is empty. */
struct StampTexts {
  char file[512];
  char note[512];
  char date[512];
  char marker[512];
  char time[512];
  char frame[512];
  char camera[64];
  char scene[64];
  char strip[64];
  char rendertime[64];
};

/* Fills stamp from the scene's render settings, with "File ", "Date "... labels when asked. */
void QKE_stamp_data_fill(StampTexts *stamp, Scene *scene, int with_labels);
/* Draws the labelled texts with their boxes into the pixels (either may be null; both null:
 * nothing). A font size below 8 is set to 12 in the scene. Nothing is drawn without the
 * monospace font. */
void QKE_stamp_draw_into_buffer(Scene *scene, unsigned char *rect, float *rectf, int width,
                                int height, int channels);
/* Stores the texts (without labels) in the buffer's metadata under "File", "Note", ... */
void QKE_stamp_info_to_metadata(Scene *scene, ImBuf *ibuf);
/* The font slot of the built-in monospace font at size points (72 dpi, aspect 1), loading it
 * on first use; -1 while it cannot be loaded (a later call tries again). */
int QKE_stamp_font_get(int size);
