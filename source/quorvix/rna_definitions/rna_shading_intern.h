/* Update callbacks shared by the material, texture slot, world and lamp define files. */
#pragma once

struct EnumPropertyItem;
struct Main;
struct PointerRNA;
struct Scene;

/* Tags the owning material and queues (NOTIFY_MATERIAL | NDATA_SHADING_DRAW) under a GLSL game material mode, else
 * (NOTIFY_MATERIAL | NDATA_SHADING). */
void rna_material_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning material and queues (NOTIFY_MATERIAL | NDATA_SHADING_DRAW). */
void rna_material_redraw_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning texture and queues NOTIFY_TEXTURE. */
void rna_texture_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning world and queues NOTIFY_WORLD. */
void rna_world_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owning lamp and queues (NOTIFY_LAMP | NDATA_LIGHTING_DRAW) under a GLSL game material mode, else
 * (NOTIFY_LAMP | NDATA_LIGHTING). */
void rna_lamp_recalc_notify(Main *main, Scene *scene, PointerRNA *ptr);

/* The noise bases of procedural textures and point density turbulence. */
extern const EnumPropertyItem rna_noise_basis_items[];

/* The texture coordinates of material slots, in the order the interface offers them. */
extern const EnumPropertyItem rna_material_slot_coords_items[];

/* The blend modes Mix to Color: all of a colour ramp's but its last two, which lamp skies lack. */
#define RNA_BLEND_ITEMS_MIX_TO_COLOR \
  {0, "MIX", 0, "Mix", ""}, \
  {1, "ADD", 0, "Add", ""}, \
  {2, "MULTIPLY", 0, "Multiply", ""}, \
  {3, "SUBTRACT", 0, "Subtract", ""}, \
  {4, "SCREEN", 0, "Screen", ""}, \
  {5, "DIVIDE", 0, "Divide", ""}, \
  {6, "DIFFERENCE", 0, "Difference", ""}, \
  {7, "DARKEN", 0, "Darken", ""}, \
  {8, "LIGHTEN", 0, "Lighten", ""}, \
  {9, "OVERLAY", 0, "Overlay", ""}, \
  {10, "DODGE", 0, "Dodge", ""}, \
  {11, "BURN", 0, "Burn", ""}, \
  {12, "HUE", 0, "Hue", ""}, \
  {13, "SATURATION", 0, "Saturation", ""}, \
  {14, "VALUE", 0, "Value", ""}, \
  {15, "COLOR", 0, "Color", ""},
