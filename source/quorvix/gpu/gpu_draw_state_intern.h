/* The object-material state of the fixed-function draw state, shared with the tests. */
#pragma once

struct Material;
struct Object;
struct Scene;

/* Diffuse then specular RGBA of one slot. */
struct GPUSlotColors {
  float diffuse[4];
  float specular[4];
};

#define GPU_FIXED_SLOTS 8

struct GPUObjectMaterialState {
  GPUSlotColors *matbuf;
  GPUSlotColors matbuf_fixed[GPU_FIXED_SLOTS];
  int slot_count;

  Material **glsl_materials;
  Material *glsl_materials_fixed[GPU_FIXED_SLOTS];
  Material *bound_material;

  Object *object;
  Scene *scene;
  int view_layers;
  float view_matrix[4][4], view_inverse[4][4];

  int *slot_alpha;
  int slot_alpha_fixed[GPU_FIXED_SLOTS];
  int alpha_pass;

  int last_slot, last_result;
  int alpha_mode;
};

extern GPUObjectMaterialState GMS;
