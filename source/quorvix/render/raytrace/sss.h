/* Subsurface scattering: the lit points of each scattering material gathered in a pre-pass,
 * held in an octree per material and summed with a dipole diffusion profile per channel. */
#pragma once

struct Material;
struct RenderSession;
struct ScatterTree;

/* One colour channel's dipole profile. */
struct ScatterSettings {
  float eta, sigma_a, sigma_s_, sigma_t_, sigma_tr;
  float Fdr, D, A, alpha_, zr, zv, ld, ro, color;
  float invsigma_t_, frontweight, backweight;
  float *tableRd;  /* 10001 entries by squared distance b^2, b = sqrt(0.01 i) */
  float *tableRd2; /* 10001 entries by distance i */
};

/* One part's gathered points (re->sss_points lists them while the gathering pass renders); a
 * back-facing point carries its area negated. */
struct SSSPoints {
  SSSPoints *next, *prev;
  float (*co)[3];
  float (*color)[3];
  float *area;
  int totpoint;
};

void make_sss_tree(RenderSession *re);
void sss_free(RenderSession *re);
/* Takes ownership of the three arrays (guarded blocks) unless count <= 0. */
void sss_points_add(RenderSession *re, float (*co)[3], float (*color)[3], float *area, int count);
int sss_pass_done(RenderSession *re, Material *mat);
int sss_sample(RenderSession *re, Material *mat, const float co[3], float color[3]);

ScatterSettings *scatter_settings_make(float refl, float radius, float ior, float colfac,
                                       float frontweight, float backweight);
void scatter_settings_free(ScatterSettings *ss);
/* Diffuse reflectance at squared distance r2, directly and through the tables. */
float scatter_rd(const ScatterSettings *ss, float r2);
float scatter_rd_table(const ScatterSettings *ss, float r2);
/* A tree of n samples; positions, colours and signed areas are copied. */
ScatterTree *scatter_tree_new(ScatterSettings *ss[3], float scale, float error,
                              float (*co)[3], float (*color)[3], float *area, int n);
void scatter_tree_build(ScatterTree *tree);
void scatter_tree_sample_scaled(ScatterTree *tree, const float co[3], float color[3]);
void scatter_tree_free(ScatterTree *tree);
/* The depth of the deepest leaf, for checks of the build. */
int scatter_tree_depth(const ScatterTree *tree);
/* The gathering tile of a part, run instead of the tile shading while re->sss_points is set. */
struct RenderPart;
void scatter_tile(RenderPart *pa);
/* One tile's gathering: point_count counts the buffer entries filled for the first time, which
 * bounds the points the tile makes. */
struct ScatterGatherState {
  RenderPart *pa;
  int point_count;
};
/* Keeps per part pixel (x, y) the nearest and the farthest face given; handle is the tile's
 * gathering state. */
void scatter_pixel_add(void *handle, int obi, int face, int x, int y, int z);
