/* What the mesh-deform binder needs of the modifier: the compaction of its full weight table. */
#pragma once

struct MeshDeformModifierData;

/* Turns the binder's full weights into compact runs (weights above 0.00001, each run summing to
 * 1) and frees them; nothing without bindweights. Out of memory leaves the modifier unbound. */
void QKE_meshdeform_weights_compact(MeshDeformModifierData *mmd);
