/* Curve mappings (user-edited transfer curves of colour nodes, brush falloffs and the image
 * editor's curves) and the image editor's scopes: histogram, waveform and vectorscope.
 *
 * Tables are caches rebuilt from the points; the scopes' point arrays are runtime buffers.
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "rect_types.h"

/* Table resolution: 256 intervals, 257 samples. */
#define CM_TABLE 256
#define CM_TOT 4

struct CurveMapPoint {
  float x, y;
  short flag; /* CUMA_SELECT, CUMA_VECTOR; CUMA_SELECT also marks points to remove */
  short shorty;
};

/* CurveMapPoint.flag */
#define CUMA_SELECT 1
#define CUMA_VECTOR 2

struct CurveMap {
  short totpoint;
  short flag;  /* CUMA_EXTEND_EXTRAPOLATE */
  float range; /* CM_TABLE / (maxtable - mintable) */
  float mintable, maxtable;
  float ext_in[2], ext_out[2];       /* unit directions beyond the first and the last point */
  struct CurveMapPoint *curve;       /* totpoint points, sorted by x ("curve points") */
  struct CurveMapPoint *table;       /* CM_TABLE + 1 samples ("dist table"), or null */
  struct CurveMapPoint *premultable; /* the saved table while premultiplied, or null */
};

/* CurveMap.flag: extrapolate beyond the end points; clear means horizontal. */
#define CUMA_EXTEND_EXTRAPOLATE 1

struct CurveMapping {
  int flag;              /* CUMA_DO_CLIP, CUMA_PREMULLED */
  int cur;               /* the curve being edited */
  int preset;            /* the preset the curves were last reset to */
  int pad0;
  struct rctf curr;      /* visible range */
  struct rctf clipr;     /* clipping range, also the default table range */
  struct CurveMap cm[4]; /* red, green, blue (or the single curve); 3 is the combined curve */
  float black[3], white[3];
  float bwmul[3]; /* 1 / (white - black), 0 where they are equal */
  float pad;
};

/* CurveMapping.flag */
#define CUMA_DO_CLIP 1
#define CUMA_PREMULLED 2

struct Histogram {
  int channels;
  int x_resolution;
  float data_r[256];
  float data_g[256];
  float data_b[256];
  float data_luma[256];
  float xmax, ymax;
  int mode; /* HISTO_MODE_* */
  int height;
};

/* Histogram.mode */
#define HISTO_MODE_LUMA 0
#define HISTO_MODE_RGB 1

struct Scopes {
  int ok; /* 1 when up to date */
  int sample_full;
  int sample_lines;
  float accuracy;   /* percent of the rows sampled, squared */
  int wavefrm_mode; /* SCOPES_WAVEFRM_* */
  float wavefrm_alpha;
  float wavefrm_yfac;
  int wavefrm_height;
  float vecscope_alpha;
  int vecscope_height;
  float minmax[3][2]; /* per channel minimum and maximum */
  struct Histogram hist;
  float *waveform_1; /* waveform_tot points of two floats each, runtime */
  float *waveform_2;
  float *waveform_3;
  float *vecscope;
  int waveform_tot;
  int pad;
};

/* Scopes.wavefrm_mode */
#define SCOPES_WAVEFRM_LUMA 0
#define SCOPES_WAVEFRM_RGB 1
#define SCOPES_WAVEFRM_YCC_601 2
#define SCOPES_WAVEFRM_YCC_709 3
#define SCOPES_WAVEFRM_YCC_JPEG 4

static_assert(sizeof(CurveMapPoint) == 12, "CurveMapPoint has no implicit padding");
static_assert(sizeof(CurveMap) == 56, "CurveMap has no implicit padding");
static_assert(sizeof(CurveMapping) == 312, "CurveMapping has no implicit padding");
static_assert(sizeof(Histogram) == 4120, "Histogram has no implicit padding");
static_assert(sizeof(Scopes) == 4224, "Scopes has no implicit padding");
