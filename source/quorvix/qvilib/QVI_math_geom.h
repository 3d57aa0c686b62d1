#pragma once

/* Computational geometry on points, segments, triangles and quads: measures, distances, 2-D
 * crossing and containment tests, ray/segment/sphere tests against triangles (math_geom.cpp);
 * interpolation weights, texture mappings, tangents and point-cloud estimates
 * (math_geom_interp.cpp).
 *
 * Conventions of QVI_math_vector.h hold: outputs first, no overlap of outputs and inputs,
 * normalising zeroes vectors whose squared length is not above 1e-35. Nothing keeps state and,
 * apart from interp_sparse_array and QVI_vertex_tangent_accumulate, nothing allocates: every
 * function is thread-safe. Degenerate input beyond each function's stated guard follows IEEE
 * rules (infinities or NaNs), as noted per function. */

struct MemoryArena;

/* ---- Measures ---- */

/* (c0 + c1 + c2) * 0.33333 (deliberately that constant, not 1/3). */
void QVI_v3_centroid_tri(float out[3], const float c0[3], const float c1[3], const float c2[3]);
void QVI_v3_centroid_quad(float out[3], const float c0[3], const float c1[3], const float c2[3],
                          const float c3[3]);
/* n = unit (c0 - c1) x (c1 - c2); returns the cross product's length, 0 (n zero) when degenerate.
 */
float QVI_v3_tri_normal(float n[3], const float c0[3], const float c1[3], const float c2[3]);
/* n = unit (c0 - c2) x (c1 - c3), the diagonals; returns the length as above. */
float QVI_v3_quad_normal(float n[3], const float c0[3], const float c1[3], const float c2[3],
                         const float c3[3]);
/* Signed area, positive for a counter-clockwise triangle; the unsigned form is its absolute. */
float QVI_v2_tri_area_signed(const float c0[2], const float c1[2], const float c2[2]);
float QVI_v2_tri_area(const float c0[2], const float c1[2], const float c2[2]);
float QVI_v3_tri_area(const float c0[3], const float c1[3], const float c2[3]);
/* The quad split along the diagonal c1-c3. */
float QVI_v3_quad_area(const float c0[3], const float c1[3], const float c2[3], const float c3[3]);

/* ---- Distances and closest points ---- */

/* Distance from p to the infinite line l1-l2; 0 when l1 equals l2. */
float QVI_v2_dist_point_line(const float p[2], const float l1[2], const float l2[2]);
/* Distance from p to the segment; a zero-length segment gives the distance to l1. */
float QVI_v2_dist_point_segment(const float p[2], const float l1[2], const float l2[2]);
/* out = nearest point of the line l1-l2 to p; returns its parameter (l1 = 0, l2 = 1).
 * l1 equal to l2 gives NaN. */
float QVI_v3_line_closest_point(float out[3], const float p[3], const float l1[3],
                                const float l2[3]);
/* The same clamped to the segment; a zero-length segment gives l1. */
void QVI_v3_segment_closest_point(float out[3], const float p[3], const float l1[3],
                                  const float l2[3]);
/* Closest points i1 (on l1-l2) and i2 (on k1-k2) of two lines: 0 parallel (i1, i2 unwritten),
 * 1 the lines meet (i1 = i2), 2 skew. */
int QVI_v3_lines_closest_points(const float l1[3], const float l2[3], const float k1[3],
                                const float k2[3], float i1[3], float i2[3]);
/* Crossing point of two coplanar segments: 1 with out (and lambda on l1-l2, when non-null),
 * else 0. Parallel, zero-length and perpendicular segments all give 0. */
int QVI_v3_lines_intersect_strict(const float l1[3], const float l2[3], const float k1[3],
                                  const float k2[3], float out[3], float *lambda);

/* ---- 2-D tests ---- */

/* Segment crossing result codes. */
enum {
  QVI_ISECT_PARALLEL = -1,
  QVI_ISECT_NONE = 0,
  QVI_ISECT_TOUCH = 1, /* at an end point of either segment */
  QVI_ISECT_CROSS = 2,
};
/* Segment a1-a2 against b1-b2: one of the QVI_ISECT_* codes. */
int QVI_v2_segments_intersect(const float a1[2], const float a2[2], const float b1[2],
                              const float b2[2]);
/* The same on 16-bit integer points (exact integer products, float quotients). */
int QVI_v2s_segments_intersect(const short a1[2], const short a2[2], const short b1[2],
                               const short b2[2]);
/* 1 inside a counter-clockwise triangle (edges included), -1 strictly inside a clockwise one,
 * 0 outside. */
int QVI_v2_point_in_tri(const float p[2], const float c0[2], const float c1[2], const float c2[2]);
/* The same for a convex quad. */
int QVI_v2_point_in_quad(const float p[2], const float c0[2], const float c1[2], const float c2[2],
                         const float c3[2]);
/* QVI_v2_point_in_tri of (px, py) in the triangle (x1, y1), (x1, y2), (x2, y1). */
int QVI_v2i_point_in_corner_tri(int x1, int y1, int x2, int y2, int px, int py);

/* ---- 3-D tests ----
 * lambda (never null) is the hit parameter along the ray or segment; uv (may be null) receives the
 * barycentric coordinates of the hit relative to c1 and c2, only on success. */

/* 1 when the segment l1-l2 hits the triangle. lambda is written even on a miss past the ends. */
int QVI_v3_segment_tri_intersect(const float l1[3], const float l2[3], const float c0[3],
                                 const float c1[3], const float c2[3], float *lambda, float uv[2]);
/* 1 when the ray hits with lambda >= 0. */
int QVI_v3_ray_tri_intersect(const float origin[3], const float dir[3], const float c0[3],
                             const float c1[3], const float c2[3], float *lambda, float uv[2]);
/* The same with the triangle widened by eps in barycentric terms. */
int QVI_v3_ray_tri_intersect_epsilon(const float origin[3], const float dir[3], const float c0[3],
                                     const float c1[3], const float c2[3], float *lambda,
                                     float uv[2], float eps);
/* The same, also accepting rays passing within threshold of the triangle, the miss measured as
 * the barycentric offset along the two edges (uv then holds the raw, possibly out-of-range
 * coordinates). */
int QVI_v3_ray_tri_intersect_threshold(const float origin[3], const float dir[3], const float c0[3],
                                       const float c1[3], const float c2[3], float *lambda,
                                       float uv[2], float threshold);
/* Segment l1-l2 running along coordinate axis (0, 1 or 2) against a triangle: 1 when lambda is in
 * [0, 1]. l1 and l2 equal on that axis gives IEEE infinities. */
int QVI_v3_axial_segment_tri_intersect(int axis, const float l1[3], const float l2[3],
                                       const float c0[3], const float c1[3], const float c2[3],
                                       float *lambda);
/* Smallest root of a x^2 + b x + c strictly inside (0, max): 1 with *root written, else 0. */
int QVI_lowest_root(float *root, float a, float b, float c, float max);
/* Sphere of radius moving from p1 to p2 against a triangle: 1 with the first contact's lambda in
 * [0, 1] and contact point hit. lambda is written (as 1) also on some misses. */
int QVI_v3_sweep_sphere_tri(const float p1[3], const float p2[3], float radius, const float c0[3],
                            const float c1[3], const float c2[3], float *lambda, float hit[3]);
/* Distance along the ray from start towards target at which it enters the box (x min, x max,
 * y min, y max, z min, z max): 0 when start lies inside, FLT_MAX when the ray misses; when
 * positive, r_point is the entry point. A zero-length direction can only be inside or miss. */
float QVI_ray_box_entry(const float box[6], const float start[3], const float target[3],
                        float r_point[3]);

/* 1 when the boxes overlap strictly on all three axes (touching boxes do not). */
int QVI_v3_aabb_overlap(const float min1[3], const float max1[3], const float min2[3],
                        const float max2[3]);
/* 1 when p lies between v and the line m1-m2, measured along the perpendicular from v. */
int QVI_v3_point_in_slice(const float p[3], const float v[3], const float m1[3], const float m2[3]);
/* 1 when p lies inside the infinite prism swept by the triangle along its normal. */
int QVI_v3_point_in_tri_prism(const float p[3], const float c0[3], const float c1[3],
                              const float c2[3]);
/* Keeps the part of l1-l2 on the positive side of plane (n, d): dot(n, x) + d >= 0; a segment
 * parallel to the plane is kept or dropped whole. Returns 1 when something remains, else 0 with
 * both points zeroed. */
int QVI_v3_clip_segment_plane(float l1[3], float l2[3], const float plane[4]);

/* ---- Interpolation weights (math_geom_interp.cpp) ---- */

/* Weights of p for the corners of a triangle (c3 null, w[3] = 0) or a quad. */
void QVI_v3_face_interp_weights(float w[4], const float c0[3], const float c1[3], const float c2[3],
                                const float c3[3], const float p[3]);
/* Barycentric weights of p in the plane dropping n's dominant axis. Returns 1 (weights 1/3 each)
 * for a degenerate triangle, else 0. */
int QVI_v3_barycentric_weights(const float c0[3], const float c1[3], const float c2[3],
                               const float p[3], const float n[3], float w[3]);
/* 2-D barycentric weights; only an exactly zero area gives 1/3 each. */
void QVI_v2_barycentric_weights(const float c0[2], const float c1[2], const float c2[2],
                                const float p[2], float w[3]);
/* Mean-value weights of p for a polygon of n corners, summing to 1 (unless all are 0). p on a
 * corner gives 1 for that corner and 0 elsewhere. Nothing is written for n < 1. */
void QVI_v3_poly_mean_value_weights(float *w, const float (*corners)[3], int n, const float p[3]);
/* Carries p from the source triangle s0..s2 to the target t0..t2, keeping its barycentric position
 * and its height above the plane scaled by the square root of the area ratio. */
void QVI_barycentric_transform(float out[3], const float p[3], const float t0[3], const float t1[3],
                               const float t2[3], const float s0[3], const float s1[3],
                               const float s2[3]);
/* Replaces entries equal to skip by linear interpolation of their nearest valid neighbours (or the
 * one valid neighbour at the ends). Returns 1 when filled, -1 when every entry is skip, 0 when
 * none is (nothing changed in both), -2 when scratch memory ran out (nothing changed). */
int interp_sparse_array(float *values, int n, float skip);
/* Position x and velocity v at t in [0, 1] of the cubic Hermite curve (x1, vel1) -> (x2, vel2). */
void QVI_v3_interp_cubic(float x[3], float v[3], const float x1[3], const float vel1[3],
                         const float x2[3], const float vel2[3], float t);

/* ---- Texture mappings and tangents ---- */

/* Tube and sphere texture coordinates of a direction; the zero vector gives (0, 0). */
void QVI_v3_to_tube_uv(float *u, float *v, float x, float y, float z);
void QVI_v3_to_sphere_uv(float *u, float *v, float x, float y, float z);

/* Per-vertex tangent sum for one distinct UV position; lists are built from arena memory. */
struct VertexTangent {
  float tang[3];
  float uv[2];
  VertexTangent *next;
};
/* Adds tang to the node of *list whose uv matches within 0.0001, or prepends a new node taken
 * from arena (which must hand out zeroed memory). Returns 0 when the arena could not give a node
 * (nothing changed), else 1. */
int QVI_vertex_tangent_accumulate(MemoryArena *arena, VertexTangent **list, const float tang[3],
                                  const float uv[2]);
/* The summed tangent of the node matching uv, or a shared zero vector that must not be changed. */
const float *QVI_vertex_tangent_find(const VertexTangent *list, const float uv[2]);
/* Tangent of a triangle from its UVs and positions, formed from co0 - co1 and co0 - co2 and
 * negated when n disagrees with tangent x bitangent (the renderer passes its inverted normals);
 * zero when the UVs are degenerate. */
void QVI_tangent_from_uv(const float uv0[2], const float uv1[2], const float uv2[2],
                         const float co0[3], const float co1[3], const float co2[3],
                         const float n[3], float tang[3]);

/* ---- Estimates ---- */

/* Centres (lloc of pos, rloc of rpos) and the rotation lrot and scale lscale that turn the
 * reference cloud rpos into pos. Weight arrays may be null (then both centres are plain means);
 * every output may be null. Outputs start as zero / identity and stay so for degenerate input. */
void QVI_point_cloud_estimate_transform(int n, const float (*pos)[3], const float *weight,
                                        const float (*rpos)[3], const float *rweight, float lloc[3],
                                        float rloc[3], float lrot[3][3], float lscale[3][3]);
