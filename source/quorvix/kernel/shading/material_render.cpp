/* Preparing materials for a render: texture-coordinate and mode needs gathered from the texture
 * slots and node trees, node-tree execution, and the test whether a node tree uses a material.
 */

#include "QKE_material_render.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_material_hooks.h"

#include "texture_types.h"

/* Material.texco bits the preparation adds besides the slots' own coordinates. */
static const int qke_texco_osa = 0x200;     /* filtering derivatives are needed */
static const int qke_texco_need_uv = 0x800; /* UV-type coordinates must be prepared */
/* Coordinates whose presence means UV-type coordinates are needed. */
static const int qke_texco_uv_kinds = 0x6007 | 0x8038 | 0x1C0;
/* What ray-traced mirror and transparency need: generated, reflection, normal, UV preparation. */
static const int qke_texco_ray = 0x807;
/* MTex.mapto: the slot changes normals. */
static const int qke_mapto_normal = 0x2;

/* Group nodes are type 2; their data block is the group tree. */
static const int qke_node_group = 2;

/* How deep group trees may nest; a group reached again within its own path is a cycle of a
 * broken document and is not entered. */
static const int qke_group_depth_max = 64;

static bool qke_texture_is_used(const Tex *tex)
{
  return tex->type != TEX_TYPE_NONE || (tex->use_nodes && tex->nodetree);
}

/* Slot k counts when it is switched on and its texture has a type or a node tree:
 * 1. its coordinates and mappings are or-ed in; 2. with oversampling, image, plug-in and
 * environment textures and new bump mapping need derivatives; 3. UV-type coordinates and
 * 4. tangent-space normal maps are noted; 5. after the slots the notes set the tangent bit and
 * the UV preparation; 6. ray-traced mirror or transparency need more; 7. ambient colour and the
 * rendered mode. */
void QKE_material_render_init(Material *ma, int render_mode, const float *ambient)
{
  if (!ma) {
    return;
  }
  if (ma->flarec == 0) {
    ma->flarec = 1;
  }

  bool need_uv = false, need_tangent = false;
  for (int a = 0; a < MAX_MTEX; a++) {
    if (ma->septex & (1 << a)) {
      continue;
    }
    const MTex *mtex = ma->mtex[a];
    if (!mtex || !mtex->tex || !qke_texture_is_used(mtex->tex)) {
      continue;
    }
    /* The slot's words are 16-bit masks: never sign-extended into the material's. */
    ma->texco |= int((unsigned short)mtex->texco);
    ma->mapto |= int((unsigned short)mtex->mapto);
    if (render_mode & QKE_RENDER_OSA) {
      const short type = mtex->tex->type;
      if (type == TEX_IMAGE || type == TEX_PLUGIN || type == TEX_ENVMAP ||
          (mtex->texflag & MTEX_NEW_BUMP)) {
        ma->texco |= qke_texco_osa;
      }
    }
    if (ma->texco & qke_texco_uv_kinds) {
      need_uv = true;
    }
    if ((ma->mapto & qke_mapto_normal) && mtex->normapspace == MTEX_NSPACE_TANGENT) {
      need_tangent = true;
    }
  }

  if (need_tangent) {
    ma->mode |= MA_NORMAP_TANG;
  } else {
    ma->mode &= ~MA_NORMAP_TANG;
  }

  if (ma->mode & (MA_VERTEXCOL | MA_VERTEXCOLP | MA_FACETEXTURE)) {
    if (render_mode & QKE_RENDER_OSA) {
      ma->texco |= qke_texco_osa;
    }
    ma->texco |= qke_texco_need_uv;
  } else if (need_uv) {
    ma->texco |= qke_texco_need_uv;
  }

  if (render_mode & QKE_RENDER_RAYTRACE) {
    const bool mirror_or_shadow = (ma->mode & (MA_RAYMIRROR | MA_SHADOW_TRA)) != 0;
    const bool ray_transparency = (ma->mode & MA_TRANSP) && (ma->mode & MA_RAYTRANSP);
    if (mirror_or_shadow || ray_transparency) {
      ma->texco |= qke_texco_ray;
      if (render_mode & QKE_RENDER_OSA) {
        ma->texco |= qke_texco_osa;
      }
    }
  }

  if (ambient) {
    ma->ambr = ma->amb * ambient[0];
    ma->ambg = ma->amb * ambient[1];
    ma->ambb = ma->amb * ambient[2];
  }

  ma->mode_l = ma->mode & ~MA_SHLESS;
  if (ma->strand_surfnor > 0.0f) {
    ma->mode_l = int(unsigned(ma->mode_l) | unsigned(MA_STR_SURFDIFF));
  }
}

/* Node-tree walks. The node library lists the nodes; group trees are entered recursively, each
 * walk keeping the trees on its current path. */

struct qke_TreePath {
  bNodeTree *trees[qke_group_depth_max];
  int depth;
};

static bool qke_tree_path_enter(qke_TreePath *path, bNodeTree *tree)
{
  if (!tree || path->depth >= qke_group_depth_max) {
    return false;
  }
  for (int i = 0; i < path->depth; i++) {
    if (path->trees[i] == tree) {
      return false;
    }
  }
  path->trees[path->depth++] = tree;
  return true;
}

struct qke_PrepareWalk {
  Material *basemat;
  int render_mode;
  const float *ambient;
  qke_TreePath path;
};

static void qke_prepare_tree_materials(qke_PrepareWalk *walk, bNodeTree *tree);

/* A material other than the base one is prepared and adds its needs to the base's. */
static int qke_prepare_node(void *user_data, ID *id, int node_type)
{
  qke_PrepareWalk *walk = static_cast<qke_PrepareWalk *>(user_data);
  if (!id) {
    return 0;
  }
  if (QKE_id_code(id) == ID_MA) {
    Material *ma = reinterpret_cast<Material *>(id);
    if (ma != walk->basemat) {
      QKE_material_render_init(ma, walk->render_mode, walk->ambient);
      walk->basemat->texco |= ma->texco;
      walk->basemat->mode_l |= ma->mode_l;
    }
  } else if (node_type == qke_node_group && QKE_id_code(id) == ID_NT) {
    qke_prepare_tree_materials(walk, reinterpret_cast<bNodeTree *>(id));
  }
  return 0;
}

static void qke_prepare_tree_materials(qke_PrepareWalk *walk, bNodeTree *tree)
{
  if (!qke_tree_path_enter(&walk->path, tree)) {
    return;
  }
  QKE_material_hooks.ntree_foreach_node_id(tree, qke_prepare_node, walk);
  walk->path.depth--;
}

void QKE_material_render_init_with_nodes(Material *ma, int render_mode, const float *ambient)
{
  QKE_material_render_init(ma, render_mode, ambient);
  if (!ma || !ma->use_nodes || !ma->nodetree) {
    return;
  }
  if (QKE_material_hooks.ntree_foreach_node_id) {
    qke_PrepareWalk walk = {};
    walk.basemat = ma;
    walk.render_mode = render_mode;
    walk.ambient = ambient;
    qke_prepare_tree_materials(&walk, ma->nodetree);
  }
  if (QKE_material_hooks.ntree_shader_texco_mode) {
    QKE_material_hooks.ntree_shader_texco_mode(ma->nodetree, render_mode, &ma->texco, &ma->mode_l);
  }
  if (QKE_material_hooks.ntree_begin_exec) {
    QKE_material_hooks.ntree_begin_exec(ma->nodetree);
  }
}

void QKE_material_render_init_all(int render_mode, const float *ambient)
{
  Main *main = QKE_globals.main;
  if (main) {
    for (Material *ma = static_cast<Material *>(main->materials.first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      if (ma->id.us) {
        ma->texco = 0;
        ma->mapto = 0;
      }
    }
    for (Material *ma = static_cast<Material *>(main->materials.first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      ma->flag &= ~MA_IS_USED;
      if (ma->id.us) {
        QKE_material_render_init_with_nodes(ma, render_mode, ambient);
      }
    }
  }
  QKE_material_render_init(&QKE_material_default, render_mode, ambient);
}

void QKE_material_render_end(Material *ma)
{
  if (ma && ma->use_nodes && ma->nodetree && QKE_material_hooks.ntree_end_exec) {
    QKE_material_hooks.ntree_end_exec(ma->nodetree);
  }
}

void QKE_material_render_end_all(void)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  for (Material *ma = static_cast<Material *>(main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    if (ma->id.us) {
      QKE_material_render_end(ma);
    }
  }
}

struct qke_FindWalk {
  Material *target;
  qke_TreePath path;
};

static int qke_tree_has_material(qke_FindWalk *walk, bNodeTree *tree);

static int qke_find_node(void *user_data, ID *id, int node_type)
{
  qke_FindWalk *walk = static_cast<qke_FindWalk *>(user_data);
  if (!id) {
    return 0;
  }
  if (QKE_id_code(id) == ID_MA) {
    return reinterpret_cast<Material *>(id) == walk->target;
  }
  if (node_type == qke_node_group && QKE_id_code(id) == ID_NT) {
    return qke_tree_has_material(walk, reinterpret_cast<bNodeTree *>(id));
  }
  return 0;
}

static int qke_tree_has_material(qke_FindWalk *walk, bNodeTree *tree)
{
  if (!qke_tree_path_enter(&walk->path, tree)) {
    return 0;
  }
  const int found = QKE_material_hooks.ntree_foreach_node_id(tree, qke_find_node, walk);
  walk->path.depth--;
  return found ? 1 : 0;
}

int QKE_material_in_material(Material *parent, Material *ma)
{
  if (parent && parent == ma) {
    return 1;
  }
  if (!parent || !ma || !parent->use_nodes || !parent->nodetree ||
      !QKE_material_hooks.ntree_foreach_node_id) {
    return 0;
  }
  qke_FindWalk walk = {};
  walk.target = ma;
  return qke_tree_has_material(&walk, parent->nodetree);
}
