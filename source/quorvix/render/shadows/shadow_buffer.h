/* The shadow-buffer record of a spot lamp with buffer shadows. Lamp conversion creates it and
 * fills what follows from the lamp and the render settings; the shadow-buffer build adds the
 * projection, the jitter and weights and renders the sample buffers. Owned by its RenderLamp. */
#pragma once

#include "listbase_types.h"

#include "render_lamp.h"

struct ShadowBuffer {
  short samp;         /* filter taps per axis */
  short shadhalostep; /* pixel step of spot-halo shadow stepping */
  short totbuf;       /* sample buffers */
  short pad0;
  float persmat[4][4]; /* viewmat x winmat */
  float viewmat[4][4]; /* camera view to lamp space */
  float winmat[4][4];  /* lamp projection; the world-to-lamp matrix until the build */
  float *jitter;       /* shared table, not owned */
  float *weights;      /* owned */
  float clipsta, clipend;
  float pixsize;
  float soft;
  float compressthresh;
  int lamp_pos[3];  /* lamp position in view space, truncated */
  int size;         /* width = height in pixels */
  int bias;         /* depth bias in buffer z units */
  ListBase buffers; /* ShadowSampleBuffer */
  void *irregular_results[RE_MAX_THREADS];
};
