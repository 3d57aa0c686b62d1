/* Halos: point sprites made from halo materials on vertices and particles, projected to the
 * image, sorted far to near and shaded pixel by pixel over the rendered image.
 *
 * Creation and projection run on the building thread; pixel shading runs on every render thread
 * at once and writes only the halos' pixel counters (atomically). */
#pragma once


struct DerivedMesh;
struct PixStr;
struct RenderLayer;
struct RenderPart;
struct RenderResult;
struct Material;
struct ObjectRen;
struct RenderHalo;
struct RenderSession;

/* The projection that halos use (a 4-component homogeneous result). */
typedef void (*RenderProjectFn)(const float co[3], const float mat[4][4], float ho[4]);

/* RenderHalo.kind beside the star-field, line and extreme-alpha bits: a ring-shaped flare
 * element, whose falloff is mirrored around half the radius. */
#define R_HALO_FLARE_RING 0x08

RenderHalo *halo_from_vertex(RenderSession *re, ObjectRen *obr, Material *ma, const float co[3],
                             const float line_end[3], const float *orco, float size,
                             float line_factor, int seed);
/* uv: one (u, v) pair per UV layer of the derived mesh's faces, or null. */
RenderHalo *halo_from_particle(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, Material *ma,
                               const float co[3], const float line_end[3], const float *orco,
                               const float *uv, float size, float line_factor, int seed);
int halo_clip_code(const float ho[4], const RenderSession *re, int panorama);
void halos_project(RenderSession *re, RenderProjectFn project, int panorama,
                   float panorama_angle);

int halo_sort_compare(const RenderHalo *a, const RenderHalo *b);
void render_halos_sort(RenderSession *re, int count);
/* Camera distance of a 23-bit depth (1e11 at or beyond the far clip). */
float halo_depth_from_z(int depth);
/* The halo's colour (RGBA, premultiplied) at a pixel of depth pixel_depth (23-bit scale),
 * squared distance dist_sq from its centre and offset (xn, yn); 1 when it contributes. A
 * non-zero count adds the pixel to the halo's pixel counter. */
int render_halo_shade_pixel(RenderHalo *har, float col[4], int pixel_depth, float dist_sq,
                            float xn, float yn, short count);
void render_halo_lighting(const RenderHalo *har, float col[3]);

/* The halos over one part and one layer, tested against the part's depth. */
void halo_tile(RenderPart *pa, RenderLayer *rl);
/* A halo over an anti-aliased pixel at offset in the part (count per-sample layers). */
void halo_pixel_samples(const PixStr *list, RenderHalo *har, RenderLayer **layers, int count,
                        int offset, float dist, float dx, float dy);
void lamp_halo_tile(RenderPart *pa, RenderLayer *rl);
/* The lens flares after the frame, on the rendering thread. */
void halo_flares_add(RenderSession *re);
void halo_flare_draw(RenderSession *re, RenderResult *rr, float *rect, RenderHalo *har);
/* Sets sub-flare fla from the flare halo har (its radius already scaled) with the random values
 * from float start of the hash vectors; returns the sub-flare's type 0..3. */
int halo_subflare_set(const RenderSession *re, const RenderHalo *har, float alpha, int start,
                      RenderHalo *fla);
/* One halo over a whole result (RGBA rect) without depth test. */
void halo_draw_over_result(RenderSession *re, RenderHalo *har, RenderResult *rr, float *rect);
