/* GLSL materials: one GPUMaterial per (material, scene), built from the material's node tree or
 * its settings, compiled into a pass, and bound with its per-object uniforms and lamp values. */
#include "gpu_material_intern.h"

#include "gpu_codegen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

GPU_NodeTreeHooks GPU_node_tree_hooks = {};

LinkData *gpu_link_data_new(void *data)
{
  LinkData *link = MEM_calloc_struct<LinkData>("GPULinkData");
  if (link) {
    link->data = data;
  }
  return link;
}

void GPU_material_add_node(GPUMaterial *material, GPUNode *node)
{
  QVI_list_push_back(&material->nodes, node);
}

void GPU_material_output_link(GPUMaterial *material, GPUNodeLink *link)
{
  if (!material->output_link) {
    material->output_link = link;
  }
}
