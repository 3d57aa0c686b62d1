#pragma once

/* Ray-traced shading: QMC samplers, lamp jitter tables and ray shadows; mirror and refraction;
 * ambient occlusion and environment light. Everything runs in the render threads against the
 * session's read-only ray tree; per-thread state is indexed by the thread (< RE_MAX_THREADS). */

struct ObjectInstanceRen;
struct RayQuery;
struct RenderFace;
struct RenderLamp;
struct RenderSession;
struct ShadingOutput;
struct ShadingPoint;
struct World;

#define QMC_HALTON 1
#define QMC_HAMMERSLEY 2

struct QMCSampler {
  QMCSampler *next, *prev;
  int kind;
  int count;
  int in_use;
  double *table;
  double offsets[64][2];
};

void qmc_samplers_init(RenderSession *re);
void qmc_samplers_free(RenderSession *re);
/* A sampler of kind and count from the thread's list, marked in use; set in_use to 0 when
 * done. */
QMCSampler *qmc_sampler_acquire(int kind, int count, RenderSession *re, int thread);
void qmc_sampler_thread_init(int thread, QMCSampler *qsa);
void qmc_sample(const QMCSampler *qsa, int thread, int n, double s[2]);
int qmc_variance_converged(int n, const float sum[3], const float sumsq[3], float threshold);

void lamp_jitter_table_init(RenderLamp *lar);
float *lamp_jitter_table_get(RenderLamp *lar, int thread, int x, int y);

void ray_shadow_lamp(RenderLamp *lar, ShadingPoint *shi, float shadow[4]);
/* The colour carried by the query through transparent occluders, in query->colour. */
void ray_shadow_transp_trace(RayQuery *query, ShadingPoint *shi, int depth, int flags);
/* Up to 16 start points of the sub-samples the point covers; returns how many. */
int ray_shadow_start_points(ShadingPoint *shi, int budget, float points[][3]);

void ray_trace_shade(ShadingPoint *shi, ShadingOutput *shr);
void ray_hit_shade(RayQuery *query, ShadingPoint *shi, ShadingOutput *shr);
void ray_trace_recursive(ShadingPoint *ship, ShadingOutput *shrp, int depth, const float start[3],
                         const float dir[3], float col[4], ObjectInstanceRen *obi,
                         RenderFace *face, int flags);
void ray_glossy_reflect(float col[3], ShadingPoint *shi, ShadingOutput *shr, float fresnel);
void ray_glossy_refract(float col[4], ShadingPoint *shi, ShadingOutput *shr);
int ray_refract_dir(float out[3], const float view[3], const float n[3], float index);
void ray_reflect_dir(float out[3], const float in[3], const float n[3], const float *fn);
/* The weight of filter at a transmitted hit (may lower the hit's alpha); -1 when the hit's
 * material is not transparent. */
float ray_transmission_falloff(const RayQuery *query, ShadingPoint *shi, ShadingOutput *shr);

void ray_ao(ShadingPoint *shi, float ao[3], float env[3]);
void ao_sphere_init(World *wrld);
/* The directions of the jittered method for a pixel (2 r^2 of them). */
float *ao_sphere_for_pixel(int aomode, int resolution, int thread, int x, int y);
