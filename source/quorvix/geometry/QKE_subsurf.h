/* The subsurf derived mesh (kind DM_KIND_CCGDM): the Catmull-Clark (or simple) subdivision of a
 * derived mesh, answered from a synced subdivision kernel without element arrays. Used by the
 * "Subsurf" and "Multires" modifiers, sculpting and the shrinkwrap. One thread at a time. */
#pragma once

#include "QKE_DerivedMesh.h"

#include <cstddef>

struct Mesh;
struct PBVH;
struct SculptSession;
struct SubsurfModifierData;

/* A new subsurf derived mesh of source, or source itself when rendering at level 0. Kernels of
 * edit mode and of incremental final evaluations are cached in the settings (emCache, mCache).
 * vertCos (3 floats per source vertex) replace the source positions when given. Null when the
 * source cannot be subdivided, or its subdivision does not fit in memory: the reason of the
 * memory check is then in r_reason when given, else on a stderr line. */
DerivedMesh *QKE_subsurf_make_derived(DerivedMesh *source, SubsurfModifierData *smd,
                                      int useRenderParams, float (*vertCos)[3], int isFinalCalc,
                                      int editMode, char *r_reason = nullptr,
                                      size_t reason_len = 0);
/* Whether subdividing source with smd (at the level the kernel would run, the render level when
 * useRenderParams outside edit mode), with the copy of the result that a caller makes outside edit
 * mode and final viewport display, fits what memory can give; when not, false with the reason
 * in r_reason (when given). Short of memory, the cached kernels the evaluation (final when
 * isFinalCalc) would reuse or free are freed first. QKE_subsurf_make_derived refuses such a
 * source with null. */
bool QKE_subsurf_memory_check(DerivedMesh *source, SubsurfModifierData *smd, int useRenderParams,
                              int isFinalCalc, int editMode, char *r_reason, size_t reason_len);
/* The limit position of every vertex of me (3 floats each); a vertex without edges keeps its
 * position. */
void QKE_subsurf_limit_positions(Mesh *me, float (*r_positions)[3]);
/* Frees a kernel cached in the settings (emCache or mCache). Null is ignored. */
void QKE_subsurf_kernel_free(void *kernel);

/* What the subsurf and custom-data meshes need of sculpting, filled by the sculpt module:
 * storing a new hierarchy in the session, which owns it. Unset: no hierarchy is built. */
struct QKE_SubsurfHooks {
  void (*sculptsession_pbvh_set)(SculptSession *ss, PBVH *pbvh);
};
extern QKE_SubsurfHooks QKE_subsurf_hooks;
