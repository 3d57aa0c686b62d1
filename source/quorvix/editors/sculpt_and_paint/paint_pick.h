/* Screen sampling for texture painting: the colour under the pointer, the mesh face under it
 * and the UV coordinate on that face. */
#pragma once

struct ARegion;
struct Mesh;
struct Object;
struct Scene;
struct ViewContext3D;

/* Reads the window pixel under region position (x, y), clamped to the region, into the active
 * paint brush's colour. */
void paint_pick_screen_color(Scene *scene, ARegion *region, int x, int y);
/* 1 and the face (from 0) under mval from the view's selection back buffer; 0 when the mesh has
 * no faces or no face of it is there. */
int paint_pick_face(ViewContext3D *vc, Mesh *me, const short mval[2], unsigned int *r_index);
/* UV under mval (region pixels) on mesh face face_index of ob; (0, 0) when there is none. */
void paint_pick_uv(Scene *scene, Object *ob, unsigned int face_index, const int mval[2],
                   float r_uv[2]);
/* Weights of v1, v2, v3 (object space of ob) for the screen point mval under the current GL
 * viewport and matrices; normalised to sum 1 unless they sum to 0. */
void paint_tri_weights(const float v1[3], const float v3[3], float r_w[3], Object *ob,
                       const float v2[3], const int mval[2]);
