/* Brush data blocks (code "BR"): what sculpting, vertex and weight painting and texture
 * painting paint with. The paint settings that hold brush slots are in scene_types.h.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "texture_types.h"

struct CurveMapping;
struct Image;

/* The clone source of texture painting. */
struct BrushClone {
  struct Image *image; /* not counted */
  float offset[2];
  float alpha;
  float pad;
};

struct Brush {
  ID id;

  struct BrushClone clone;
  struct CurveMapping *curve; /* owned: the falloff curve */
  struct MTex mtex;

  short flag; /* BRUSH_* */
  short blend;
  int size; /* diameter in pixels */
  float detail, pad;
  float jitter;
  float spacing; /* percent of the size */
  int smooth_stroke_radius;
  float smooth_stroke_factor;
  float rate; /* airbrush interval in seconds */
  float rgb[3];
  float alpha; /* strength */

  char sculpt_tool; /* SCULPT_TOOL_* */
  char vertexpaint_tool;
  char imagepaint_tool;
  char pad2;
};

/* Brush.flag */
#define BRUSH_AIRBRUSH 0x1
#define BRUSH_TORUS 0x2 /* "use_wrap" */
#define BRUSH_ALPHA_PRESSURE 0x4
#define BRUSH_SIZE_PRESSURE 0x8
#define BRUSH_JITTER_PRESSURE 0x10
#define BRUSH_SPACING_PRESSURE 0x20
#define BRUSH_FIXED_TEX 0x40 /* the texture stays fixed in screen space */
#define BRUSH_RAKE 0x80
#define BRUSH_ANCHORED 0x100
#define BRUSH_DIR_IN 0x200 /* direction "SUBTRACT" */
#define BRUSH_SPACE 0x400
#define BRUSH_SMOOTH_STROKE 0x800
#define BRUSH_PERSISTENT 0x1000
#define BRUSH_ACCUMULATE 0x2000
#define BRUSH_LOCK_ALPHA 0x4000 /* set while "use_alpha" is off */
#define BRUSH_SUBDIV 0x8000     /* "use_dynamic_subdiv" */

/* Brush.sculpt_tool */
#define SCULPT_TOOL_DRAW 1
#define SCULPT_TOOL_SMOOTH 2
#define SCULPT_TOOL_PINCH 3
#define SCULPT_TOOL_INFLATE 4
#define SCULPT_TOOL_GRAB 5
#define SCULPT_TOOL_LAYER 6
#define SCULPT_TOOL_FLATTEN 7
#define SCULPT_TOOL_CLAY 8

static_assert(sizeof(BrushClone) == 24, "BrushClone has no implicit padding");
static_assert(sizeof(Brush) == 432, "Brush has no implicit padding");
