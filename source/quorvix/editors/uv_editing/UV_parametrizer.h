/* UV parametrizer: turns mesh faces with 3D positions and UV corners into flat charts (UV
 * islands) and writes the computed UVs back into the caller's storage.
 *
 * Calling order: create; set aspect; add faces and mark seams; build charts; run solvers
 * (conformal begin/solve/end, relax begin/set mix/step/end, pack, average); write or restore
 * UVs; free. The handle keeps pointers to the caller's positions and UVs: that storage must
 * stay alive and in place until the handle is freed. Not thread-safe; one handle per thread. */
#pragma once

#include <cstdint>

/* The caller's vertex and face keys (vertex indices, face identities). */
using ParamKey = intptr_t;
using ParamBool = char;

struct PHandle;

/* A new handle in construction state; never null (allocation failure is the allocator's). */
PHandle *param_handle_create(void);
/* Call before adding faces. */
void param_handle_set_aspect(PHandle *handle, float aspx, float aspy);
/* Adds a triangle, or a quad as two triangles split along its shorter diagonal. co[i] and uv[i]
 * point at 3 and 2 floats the caller keeps; pin and select may be null. A vertex count other
 * than 3 or 4, or a call after the charts are built, is ignored. */
void param_handle_add_face(PHandle *handle, ParamKey key, int nverts, const ParamKey *vkeys,
                           float **co, float **uv, const ParamBool *pin, const ParamBool *select);
/* Marks the edge joining two vertex keys as a seam; nothing when no such edge exists. */
void param_handle_mark_seam(PHandle *handle, ParamKey v1, ParamKey v2);
/* implicit: the stored UVs define the islands (and closed charts stay); otherwise only seams and
 * non-manifold edges cut the mesh and charts without boundary are dropped. fill: fill every
 * boundary but the longest with filler triangles. */
void param_handle_build_charts(PHandle *handle, bool fill, bool implicit);
/* Number of built charts. */
int param_chart_count(const PHandle *handle);
/* Frees everything; allowed in any state. */
void param_handle_free(PHandle *handle);

/* Least-squares conformal map. live: only charts with a selected pin and an unselected vertex
 * are solved. abf: angle-based flattening gives the target angles (3D angles when it fails). */
void param_conformal_begin(PHandle *handle, bool live, bool abf);
/* Solves every prepared chart; may be called repeatedly with moved pins (the factorisation is
 * kept for user-pinned charts). A failed solve sets the chart's uvs to 0, 0. */
void param_conformal_solve(PHandle *handle);
void param_conformal_end(PHandle *handle);

/* Stretch minimisation: boundary vertices are held, user pins ignored, only selected vertices
 * move. */
void param_relax_begin(PHandle *handle);
/* Written UVs become (1 - mix) * computed + mix * saved. */
void param_relax_set_mix(PHandle *handle, float mix);
void param_relax_step(PHandle *handle);
void param_relax_end(PHandle *handle);

/* Lays the charts side by side in the unit square; charts with more than one user pin (marked by
 * a conformal begin) stay where they are. */
void param_pack_charts(PHandle *handle, float margin);
/* Gives every chart the same UV-to-3D area ratio. */
void param_average_scale(PHandle *handle);

void param_scale_uvs(PHandle *handle, float x, float y);
/* Writes the vertex uvs into the caller's UV storage; in conformal state only charts still
 * holding a solver are written. */
void param_write_uvs(PHandle *handle);
/* Writes back the UVs saved by the last conformal or relax begin. */
void param_restore_uvs(PHandle *handle);
