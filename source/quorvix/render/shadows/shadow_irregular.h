/* Irregular shadow buffers: per image part, every visible view sample is projected into a spot
 * lamp's buffer space and stored in a 2-D kd-tree; every casting face is scan-converted from the
 * lamp and tested exactly against the samples it covers. The shadow per sample lives in the
 * render thread's result of the lamp until the part is done. Runs inside part threads. */
#pragma once

struct MemoryArena;
struct RenderPart;
struct ShadingPoint;
struct ShadowBuffer;

/* Shadow amounts count in 1/4096; 4096 is fully shadowed. */
#define ISB_FULL 4096
#define ISB_LEAF_SAMPLES 128
#define ISB_MAX_DEPTH 32

struct IrregularFaceShadow {
  IrregularFaceShadow *next;
  int obi;
  int facenr;
  float amount;
};

struct IrregularShadowResult {
  short *shadow_counts;
  IrregularFaceShadow **face_lists;
  MemoryArena *list_arena;
  int minx, miny;
  int rectx, recty;
};

struct IrregularSample {
  float zco[3];
  short *shadow;
  int obi;
  int facenr; /* face number with the quad bit cleared; 0 no sample */
};

struct IrregularBox {
  float xmin, xmax, ymin, ymax, zmin, zmax;
};

struct IrregularBranch {
  IrregularBranch *left, *right;
  float divider[2];
  IrregularBox box;
  short totsamp, axis, full;
  IrregularSample **samples;
};

/* The part's results for every irregular spot lamp of the light list; transp_apixbuf (an APixStr
 * per pixel) or null for the solid samples. */
void isb_create(RenderPart *part, void *transp_apixbuf);
void isb_free(RenderPart *part);
/* The light factor of shi for the lamp's buffer. */
float isb_lookup(const ShadingPoint *shi, const ShadowBuffer *shb);

/* The tree, for the builders above. */
void isb_split_regular(MemoryArena *arena, IrregularBranch *node, int depth);
/* 0 when the tree cannot take the sample (a full leaf, or a leaf at the depth limit). */
int isb_insert(MemoryArena *arena, IrregularBranch *root, IrregularSample *sample);
