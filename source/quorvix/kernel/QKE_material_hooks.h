/* Calls that the material code makes into subsystems built separately: the geometry kernel
 * (material arrays of meshes, curves and metaballs), the node library and the GPU layer.
 *
 * Each subsystem fills its slots once at start-up. While a slot is empty its part of an
 * operation is skipped (without a data type's slots, objects of that type have no data
 * slots). Node trees are copied and freed through QKE_scene_hooks'
 * nodetree_copy and nodetree_free (QKE_scene.h), active nodes found through QKE_texture_hooks'
 * node_get_active_id (QKE_texture_hooks.h). Main thread only. */
#pragma once

struct ID;
struct Material;
struct bNodeTree;

/* The material slots of one object-data type (mesh ME, curve CU, metaball MB). */
struct QKE_MaterialDataType {
  /* The address of the data's mat array (totcol pointers, owned, may be null). */
  Material ***(*material_array)(ID *data);
  /* The address of the data's totcol. */
  short *(*material_count)(ID *data);
  /* After the 0-based slot index was removed from the data, moves element indices down:
   * meshes: every face whose material index is above index loses one
   * (QKE_mesh_delete_material_index); curves and surfaces: every Nurb whose mat_nr is not 0
   * and is at least index loses one, and for object_type 2 (curve) also its charidx. Not called
   * for text and metaball objects. */
  void (*material_index_removed)(ID *data, int index, int object_type);
};

/* The mutable slot table of an object-data code: ME, CU or MB; null for any other code. */
QKE_MaterialDataType *QKE_material_data_type(short code);

/* Called for each node of a tree with the node's data block (may be null) and its type (2 is a
 * group node, whose data block is its group tree); a non-zero result stops the walk. */
typedef int (*QKE_NodeIDFn)(void *user_data, ID *id, int node_type);

struct QKE_MaterialHooks {
  /* Node library: prepares a tree's execution stacks unless prepared; frees them if prepared. */
  void (*ntree_begin_exec)(bNodeTree *tree);
  void (*ntree_end_exec)(bNodeTree *tree);
  /* Node library: ors into *texco and *mode what the shader tree's geometry and texture nodes
   * need. */
  void (*ntree_shader_texco_mode)(bNodeTree *tree, int render_mode, int *texco, int *mode);
  /* Node library: calls fn for every node of tree in order until it returns non-zero; returns
   * that value, else 0. */
  int (*ntree_foreach_node_id)(bNodeTree *tree, QKE_NodeIDFn fn, void *user_data);
  /* GPU layer: frees the GPU materials of one material (GPU_material_free); of all materials of
   * the main database and the default material (GPU_materials_free_all). */
  void (*gpu_material_free)(Material *ma);
  void (*gpu_materials_free_all)(void);
};

extern QKE_MaterialHooks QKE_material_hooks;
