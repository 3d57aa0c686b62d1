/* Update callbacks shared by the material, texture slot, world and lamp define files. */
#pragma once

struct EnumPropertyItem;
struct Main;
struct PointerRNA;
struct Scene;

/* Tags the owning material and queues 0x061F0000 under a GLSL game material mode, else
 * 0x061E0000. */
void rna_material_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning material and queues 0x061F0000. */
void rna_material_redraw_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning world and queues 0x0D000000. */
void rna_world_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning lamp and queues 0x08290000 under a GLSL game material mode, else
 * 0x08280000. */
void rna_lamp_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);

/* The texture coordinates of material slots, in the order the interface offers them. */
extern const EnumPropertyItem rna_material_slot_coords_items[];
