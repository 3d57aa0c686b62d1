/* Approximate ambient occlusion, environment and indirect light without rays: the render faces
 * as discs in a tree of eight children per node, summarised by area, centre, spherical
 * harmonics of their orientation, occlusion and radiance. */
#pragma once

struct OcclusionTree;
struct RenderFace;
struct RenderPart;
struct RenderSession;
struct ShadingPoint;

/* The per-thread arrays are indexed by thread slot, below this. */
#define OCC_MAX_THREADS 64

struct OcclusionFace {
  int obi;    /* index into the session's packed instances */
  int facenr; /* face number in the instance's render object */
};

void occ_tree_prepare(RenderSession *re);
void occ_tree_release(RenderSession *re);
/* Builds the tree of re's casting faces; null when none casts. */
OcclusionTree *occ_tree_new(RenderSession *re);
void occ_tree_free(OcclusionTree *tree);
/* Occlusion (and radiance, bent normal) seen from co towards the hemisphere of n; exclude (or
 * null) is skipped. */
void occ_tree_lookup(OcclusionTree *tree, int thread, const OcclusionFace *exclude,
                     const float co[3], const float n[3], float *occ, float rad[3],
                     float bentn[3]);
void occ_point_sample(RenderSession *re, OcclusionTree *tree, const OcclusionFace *exclude,
                      const float co[3], const float n[3], int thread, int onlyshadow,
                      float ao[3], float env[3], float indirect[3]);
void occ_shading_point_sample(ShadingPoint *shi);
/* The thread's pixel cache over pa's rectangle (with the world's pixel cache on), and its
 * release. */
void occ_cache_fill_part(RenderPart *pa);
void occ_cache_free_part(RenderPart *pa);
/* Splits the face references and centres of [begin, end) at the middle of the widest axis;
 * returns the split index. */
int occ_range_split(OcclusionFace *face, float (*co)[3], int begin, int end);
/* The eight sub-range starts of [begin, end) in starts[0..7]. */
void occ_range_split8(OcclusionFace *face, float (*co)[3], int begin, int end, int starts[8]);
/* The clipped triangle of (c1, c2, c3) on the positive side of the plane (p, n) in out (a fourth
 * corner repeats the third); the corner count, 0 when nothing remains. */
int occ_triangle_clip(const float p[3], const float n[3], const float c1[3], const float c2[3],
                      const float c3[3], float out[4][3]);
float occ_polygon_form_factor(const float p[3], const float n[3], const float q[4][3]);
