/* GLSL materials: one GPUMaterial per (material, scene), built from the material's node tree or
 * its settings, compiled into a pass, and bound with its per-object uniforms and lamp values. */
#include "gpu_material_intern.h"
#include "HOOK_registry.h"

#include <cstdio>
#include <cstring>

#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "gpu_codegen.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"

// While its slot is null, GPU_material_get builds from the material's settings, even for a
// material that uses nodes.
GPU_NodeTreeHooks GPU_node_tree_hooks = {};
HOOK_TABLE_BEGIN(GPU_NodeTreeHooks, GPU_node_tree_hooks)
  HOOK_SLOT(node_tree_add_gpu_nodes)
HOOK_TABLE_END(GPU_node_tree_hooks)

LinkData *gpu_link_data_new(void *data)
{
  LinkData *link = MEM_calloc_struct<LinkData>("GPULinkData");
  if (link) {
    link->data = data;
  }
  return link;
}

// The node now belongs to the material's list; GPU_material_get frees what is left there once the
// build is over.
void GPU_material_add_node(GPUMaterial *material, GPUNode *node)
{
  QVI_list_push_back(&material->nodes, node);
}

// The first link wins, and later calls change nothing.
void GPU_material_output_link(GPUMaterial *material, GPUNodeLink *link)
{
  if (!material->output_link) {
    material->output_link = link;
  }
}

// Returns 0 with pass still null when no output was linked or no pass was generated. The bind,
// uniform and unbind calls test pass, so such a material does nothing when drawn.
int GPU_material_construct_end(GPUMaterial *material)
{
  if (!material->output_link) {
    return 0;
  }
  material->pass = GPU_generate_pass(&material->nodes, material->output_link, &material->attribs,
                                     &material->builtins, material->material->id.name);
  if (!material->pass) {
    return 0;
  }
  GPUShader *shader = GPU_pass_shader(material->pass);
  GPUVertexAttribs *attribs = &material->attribs;
  int kept = 0;
  // glindex changes its meaning here: before, it is the number in the shader's name "att%d";
  // after, it is the location OpenGL gave. Layers without a location are dropped and the rest
  // close up, so when att1 is unused, att0 and att2 end in layers 0 and 1. kept never exceeds a,
  // so no layer is overwritten before it is read.
  for (int a = 0; a < attribs->totlayer; a++) {
    char name[32];
    QVI_str_format_bounded(name, sizeof(name), "att%d", attribs->layer[a].glindex);
    const int location = shader ? GPU_shader_attribute_location(shader, name) : -1;
    if (location < 0) {
      continue;
    }
    attribs->layer[kept] = attribs->layer[a];
    attribs->layer[kept].glindex = location;
    kept++;
  }
  for (int a = kept; a < attribs->totlayer; a++) {
    memset(&attribs->layer[a], 0, sizeof(attribs->layer[a]));
  }
  attribs->totlayer = shader ? kept : 0;

  // Only the builtins in use get a location. Since 0 is also a valid location,
  // GPU_material_bind_uniforms tests the same bits and not the stored number.
  if (material->builtins & GPU_VIEW_MATRIX) {
    material->location_viewmat =
        GPU_shader_uniform_location(shader, gpu_builtin_name(GPU_VIEW_MATRIX));
  }
  if (material->builtins & GPU_INVERSE_VIEW_MATRIX) {
    material->location_invviewmat =
        GPU_shader_uniform_location(shader, gpu_builtin_name(GPU_INVERSE_VIEW_MATRIX));
  }
  if (material->builtins & GPU_OBJECT_MATRIX) {
    material->location_obmat =
        GPU_shader_uniform_location(shader, gpu_builtin_name(GPU_OBJECT_MATRIX));
  }
  if (material->builtins & GPU_INVERSE_OBJECT_MATRIX) {
    material->location_invobmat =
        GPU_shader_uniform_location(shader, gpu_builtin_name(GPU_INVERSE_OBJECT_MATRIX));
  }
  if (material->builtins & GPU_OBCOLOR) {
    material->location_obcolor =
        GPU_shader_uniform_location(shader, gpu_builtin_name(GPU_OBCOLOR));
  }
  return 1;
}

// A lamp that does not reach the object is switched off by zero energy and colour, so the compiled
// shader stays the same. These values are written into the lamp record, which other materials
// share, so they have to be set again at each bind.
void GPU_material_bind(GPUMaterial *material, int oblay, int viewlay, double time, int mipmap)
{
  if (!material->pass) {
    return;
  }
  for (LinkData *link = static_cast<LinkData *>(material->lamps.first); link;
       link = link->next) {
    GPULamp *lamp = static_cast<GPULamp *>(link->data);
    // For lay = 4, a viewlay of 6 gives 4 & 6 = 4 and the lamp is on. Under GPU_LAMP_LAYER an
    // oblay of 2 gives 4 & 2 = 0 and turns it off again.
    if ((lamp->lay & viewlay) && (!(lamp->mode & GPU_LAMP_LAYER) || (lamp->lay & oblay))) {
      lamp->dynenergy = lamp->energy;
      QVI_v3_copy(lamp->dyncol, lamp->col);
    } else {
      lamp->dynenergy = 0.0f;
      lamp->dyncol[0] = lamp->dyncol[1] = lamp->dyncol[2] = 0.0f;
    }
  }
  GPU_pass_bind(material->pass, time, mipmap);
  material->bound = 1;
}

// Belongs between GPU_material_bind and GPU_material_unbind, because uniforms are written to the
// program in use.
void GPU_material_bind_uniforms(GPUMaterial *material, float obmat[4][4], float viewmat[4][4],
                                float viewinv[4][4], float obcol[4])
{
  if (!material->pass) {
    return;
  }
  GPUShader *shader = GPU_pass_shader(material->pass);
  if (material->builtins & GPU_VIEW_MATRIX) {
    GPU_shader_uniform_vector(shader, material->location_viewmat, 16, 1, &viewmat[0][0]);
  }
  if (material->builtins & GPU_INVERSE_VIEW_MATRIX) {
    GPU_shader_uniform_vector(shader, material->location_invviewmat, 16, 1, &viewinv[0][0]);
  }
  if (material->builtins & GPU_OBJECT_MATRIX) {
    GPU_shader_uniform_vector(shader, material->location_obmat, 16, 1, &obmat[0][0]);
  }
  if (material->builtins & GPU_INVERSE_OBJECT_MATRIX) {
    float invmat[4][4];
    QVI_m4_invert(invmat, obmat);
    GPU_shader_uniform_vector(shader, material->location_invobmat, 16, 1, &invmat[0][0]);
  }
  if (material->builtins & GPU_OBCOLOR) {
    // The clamp of alpha to 0..1 works on a copy, so the caller's colour is unchanged. An alpha of
    // 1.5 is sent as 1, while the other three channels pass as they are.
    float col[4];
    QVI_v4_copy(col, obcol);
    col[3] = col[3] < 0.0f ? 0.0f : (col[3] > 1.0f ? 1.0f : col[3]);
    GPU_shader_uniform_vector(shader, material->location_obcolor, 4, 1, col);
  }

  for (LinkData *link = static_cast<LinkData *>(material->lamps.first); link;
       link = link->next) {
    GPULamp *lamp = static_cast<GPULamp *>(link->data);
    // The lamp's stored vec, co and matrices stay as they are; only the dyn fields are rewritten,
    // and only those that lamp_properties asks for. dynvec is turned round, so it runs against the
    // lamp's z axis.
    if (material->lamp_properties & GPU_DYNAMIC_LAMP_DIRECTION) {
      QVI_v3_copy(lamp->dynvec, lamp->vec);
      QVI_v3_normalize(lamp->dynvec);
      QVI_v3_negate(lamp->dynvec, lamp->dynvec);
      QVI_m4_transform_direction(viewmat, lamp->dynvec);
    }
    if (material->lamp_properties & GPU_DYNAMIC_LAMP_POSITION) {
      QVI_m4_transform_point_to(lamp->dynco, viewmat, lamp->co);
    }
    if (material->lamp_properties & GPU_DYNAMIC_LAMP_INVMAT) {
      // viewinv leads from view space back to the world and imat from there into the lamp's space,
      // so the shader needs a single matrix for a view position. dynpersmat below is chained the
      // same way, ending in the shadow texture's 0..1 range.
      QVI_m4_mul(lamp->dynimat, viewinv, lamp->imat);
    }
    if (material->lamp_properties & GPU_DYNAMIC_LAMP_SHADOWMAT) {
      QVI_m4_mul(lamp->dynpersmat, viewinv, lamp->persmat);
    }
  }
  // Has to come last: the lamp nodes were linked with the addresses of the dyn fields, which must
  // hold this draw's values by now.
  GPU_pass_update_uniforms(material->pass);
}

void GPU_material_unbind(GPUMaterial *material)
{
  if (material->pass) {
    material->bound = 0;
    GPU_pass_unbind(material->pass);
  }
}

int GPU_material_bound(GPUMaterial *material)
{
  return material->bound;
}

void GPU_material_vertex_attributes(GPUMaterial *material, GPUVertexAttribs *attribs)
{
  *attribs = material->attribs;
}

// The result follows the blend modes of gpu_set_blend_mode, 2 for alpha and 0 for solid. With
// obcolor_alpha set and alpha clear, an obcol[3] of 0.5 gives 2 and 1.0 gives 0.
int GPU_material_alpha_mode(GPUMaterial *material, float obcol[4])
{
  if (material->alpha || (material->obcolor_alpha && obcol[3] < 1.0f)) {
    return 2;
  }
  return 0;
}

static void gpu_material_from_settings(GPUMaterial *mat, Material *ma)
{
  GPUShadeInput shi;
  GPUShadeResult shr;
  GPU_shadeinput_set(mat, ma, &shi);
  GPU_shaderesult_set(&shi, &shr);
  if (!mat->output_link) {
    mat->output_link = shr.combined;
  }
}

// Keeps one record per scene in the material's list. A material whose pass could not be made is
// listed and returned as well, with pass null, so it is not built again on each call. Changed
// settings take effect only after GPU_material_free has dropped the record. Null is returned only
// when an allocation fails.
GPUMaterial *GPU_material_get(Scene *scene, Material *ma)
{
  for (LinkData *link = static_cast<LinkData *>(ma->gpumaterial.first); link;
       link = link->next) {
    GPUMaterial *current = static_cast<GPUMaterial *>(link->data);
    if (current->scene == scene) {
      return current;
    }
  }

  GPUMaterial *mat = MEM_calloc_struct<GPUMaterial>("GPUMaterial");
  if (!mat) {
    return nullptr;
  }
  LinkData *link = MEM_calloc_struct<LinkData>("GPUMaterialLink");
  if (!link) {
    MEM_free_block(mat);
    return nullptr;
  }
  mat->scene = scene;
  mat->material = ma;

  // A null scene is accepted and leaves nodes allowed.
  const bool nodes_allowed = !(scene && (scene->gm.flag & GPU_GAME_GLSL_NO_NODES));
  if (nodes_allowed && ma->use_nodes && ma->nodetree &&
      GPU_node_tree_hooks.node_tree_add_gpu_nodes) {
    GPU_node_tree_hooks.node_tree_add_gpu_nodes(ma->nodetree, mat);
  } else {
    gpu_material_from_settings(mat, ma);
  }
  GPU_material_construct_end(mat);
  /* Whatever the generator did not take (no output link) is freed here. */
  gpu_nodes_free(&mat->nodes);

  link->data = mat;
  QVI_list_push_back(&ma->gpumaterial, link);
  return mat;
}

// Drops the records of all scenes and removes the material from the lists of the lamps it read.
// Without that, GPU_lamp_free would later follow a link to a material that may be gone.
void GPU_material_free(Material *ma)
{
  for (LinkData *link = static_cast<LinkData *>(ma->gpumaterial.first); link;
       link = link->next) {
    GPUMaterial *mat = static_cast<GPUMaterial *>(link->data);
    if (mat->pass) {
      GPU_pass_free(mat->pass);
    }
    for (LinkData *nlink = static_cast<LinkData *>(mat->lamps.first); nlink;
         nlink = nlink->next) {
      GPULamp *lamp = static_cast<GPULamp *>(nlink->data);
      LinkData *mlink = static_cast<LinkData *>(lamp->materials.first);
      while (mlink) {
        // Read first, because the link may be freed before the loop moves on.
        LinkData *next = mlink->next;
        if (mlink->data == ma) {
          QVI_list_unlink(&lamp->materials, mlink);
          MEM_free_block(mlink);
        }
        mlink = next;
      }
    }
    QVI_list_free_links(&mat->lamps);
    MEM_free_block(mat);
  }
  QVI_list_free_links(&ma->gpumaterial);
}

void GPU_materials_free()
{
  Main *main = QKE_globals.main;
  if (main) {
    for (Material *ma = static_cast<Material *>(main->materials.first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      GPU_material_free(ma);
    }
  }
  // Handled apart from the main list, so it is freed even when there is no main.
  GPU_material_free(&QKE_material_default);
  if (main) {
    // Lamps go after the materials, because freeing a material reaches into the lamp records to
    // remove its links.
    for (Object *ob = static_cast<Object *>(main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      GPU_lamp_free(ob);
    }
  }
}
