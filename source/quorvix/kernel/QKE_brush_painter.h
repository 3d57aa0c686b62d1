/* The brush painter: turns one stroke's input events into evenly spaced dabs (spacing, pressure,
 * jitter, airbrush timing) and keeps the brush image they stamp up to date.
 *
 * A painter lives for one stroke: created at its start, fed every input event, released at its
 * end, which puts back the brush values that pressure changed. Main thread only. */
#pragma once

struct Brush;
struct ImBuf;

/* Called for each dab with the brush image (null while the image cache is off), the previous and
 * the new dab position; returns how many paint operations it made. */
typedef int (*QKE_BrushDabFn)(void *user_data, ImBuf *image, const float previous[2],
                              const float position[2]);

/* Runtime record ("BrushPainter"). */
struct BrushPainter {
  Brush *brush;

  float input_pos[2]; /* the last input position */
  float walked;       /* distance walked since the last dab */
  float dab_pos[2];
  float stroke_origin[2];

  double air_time, last_event_time;

  float last_pressure;
  short is_first; /* 1 until the first event of a stroke */

  /* The brush values at the start, put back after every event. */
  float base_size, base_alpha, base_jitter, base_spacing;

  /* The image cache. */
  short cache_on;
  int cache_size; /* 0: the brush size */
  short cache_float;
  short cache_texture_only;
  int built_size; /* -1: nothing built */
  float built_alpha, built_jitter;
  ImBuf *stamp_image;   /* what each dab stamps */
  ImBuf *texture_image; /* fixed-texture mode: the texture under the brush */
  ImBuf *mask_image;    /* fixed-texture mode: the falloff mask */
};

/* A painter for brush, starting a stroke; null on no memory. Release it. */
BrushPainter *QKE_stroke_painter_create(Brush *brush);
/* Switches the image cache on with these settings, dropping images built with other ones. */
void QKE_stroke_painter_use_image(BrushPainter *painter, int use_float, int texture_only, int size);
/* The next event starts a new stroke. */
void QKE_stroke_painter_restart(BrushPainter *painter);
/* Feeds one input event (position in pixels, time in seconds, pressure 0..1, 0 meaning "no
 * tablet"); calls dab for each dab and returns the sum of its results. */
int QKE_stroke_painter_step(BrushPainter *painter, QKE_BrushDabFn dab, const float pos[2],
                            double time, float pressure, void *user_data);
/* Puts back the brush's start values, releases the images and frees the painter. Null:
 * nothing. */
void QKE_stroke_painter_release(BrushPainter *painter);
