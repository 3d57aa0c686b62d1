/* Shared by the modifier files of this module. */
#pragma once

struct DerivedMesh;

/* Fills the object update's slots for the stack evaluation (QKE_object_eval_hooks). */
void qke_modifier_stack_register_kernel_hooks(void);

/* All positions of dm into cos (vertCount entries); an implementation without position slots
 * (the edit-mesh view) leaves cos as it was. */
void qke_copy_vert_cos(DerivedMesh *dm, float (*cos)[3]);
