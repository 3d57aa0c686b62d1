/* Shared by the material define files: the update callbacks of the material and its settings
 * views and texture slots. */
#pragma once

#ifdef RNA_RUNTIME

struct Main;
struct PointerRNA;
struct Scene;

/* Tags the owning material and queues 0x061F0000 under a GLSL game material mode, else
 * 0x061E0000. */
void rna_material_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning material and queues 0x061F0000. */
void rna_material_redraw_notify(Main *main, Scene *scene, PointerRNA *ptr);

#endif
