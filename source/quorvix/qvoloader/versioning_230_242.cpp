/* Conversions of documents of versions 230 to 242.
 *
 * Besides new defaults they bring modifiers built from old mesh and object settings, tool
 * settings as a record of the scene, image settings split out of textures into image data blocks
 * and image users, custom-data layers of meshes in place of fixed arrays, and the numbering of
 * shape-key blocks. The steps run in the order of the table at the end. */

#include "versioning.h"

#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_lattice.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_scene.h"
#include "QKE_seq_iter.h"

#include "QKE_id.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "camera_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "image_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "node_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "texture_types.h"
#include "view3d_types.h"
#include "world_types.h"
#include "node_type_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


/* ---------------------------------------------------------------------- */
/* Services                                                                */

void qvo_version_bone_radius(ListBase *bones)
{
  // The walk covers one level of the bone tree. The recursion at the end of the body is outside
  // the radius test, so children of a bone that already has radii are still reached.
  for (Bone *bone : qvo_list<Bone>(*bones)) {
    // Both radii at 0 mark a bone as never sized; one non-zero radius leaves radii and distance as
    // stored. Length 2 and dist 1 give head 0.5, tail 0.2 and dist 0.5.
    if (bone->rad_head == 0.0f && bone->rad_tail == 0.0f) {
      bone->rad_head = bone->length * 0.25f;
      bone->rad_tail = bone->length * 0.1f;
      bone->dist -= bone->rad_head;
      // A long bone can have a head radius larger than its stored distance: length 8 and dist 1
      // give head 2 and dist -1, which becomes 0.
      if (bone->dist <= 0.0f) {
        bone->dist = 0.0f;
      }
    }
    qvo_version_bone_radius(&bone->childbase);
  }
}

// Run by both the 239 and the 241 conversions. A bone that already has a layer bit keeps its
// value, so the second run over the same armature changes nothing.
void qvo_version_bone_layer(ListBase *bones)
{
  for (Bone *bone : qvo_list<Bone>(*bones)) {
    if (bone->layer == 0) {
      bone->layer = 1;
    }
    qvo_version_bone_layer(&bone->childbase);
  }
}

/* A block out of order moves behind its successor and is compared again from there, so one pass
 * sorts a list that needs several swaps of the same block. */
void qvo_version_sort_shape_keys(Main *main)
{
  bool moved = true;
  // Passes repeat over the keys of the whole database until one moves nothing. Codes 2, 0, 1 are
  // in order after one pass (0, 2, 1, then 0, 1, 2) and print one warning; 3, 2, 1 take two passes
  // (2, 1, 3, then 1, 2, 3) and print two.
  while (moved) {
    moved = false;
    for (Key *key : qvo_list<Key>(main->keys)) {
      KeyBlock *kb = static_cast<KeyBlock *>(key->block.first);
      while (kb) {
        KeyBlock *next = kb->next;
        // The comparison must stay strict: blocks with equal adrcode keep their order, and
        // swapping them would set moved on each pass and never let the outer loop end.
        if (next && kb->adrcode > next->adrcode) {
          QVI_list_unlink(&key->block, kb);
          QVI_list_insert_after(&key->block, next, kb);
          moved = true;
          // kb is not advanced here. It now stands behind its old successor, and the next round
          // reads its new next pointer.
          continue;
        }
        kb = next;
      }
    }
    if (moved) {
      std::printf("warning, shape keys were sorted incorrect, fixed it!\n");
    }
  }
}

/* The old fixed arrays become layers of the mesh's element sets. A stored count larger than an
 * element array is cut to what the array holds (the layer would read past it); a side array
 * shorter than its elements is dropped. */
static void qvo_give_layer(CustomData *set, int type, void **array, int count)
{
  if (!*array) {
    return;
  }
  // With CD_ASSIGN the layer takes over the array itself rather than a copy. If the layer cannot
  // be added, the array is freed here; in both cases the mesh's own pointer is cleared afterwards,
  // so the block never has two owners.
  if (!CustomData_add_layer_of_type(set, type, CD_ASSIGN, *array, count)) {
    MEM_free_block(*array);
  }
  *array = nullptr;
}

// For side arrays, whose length must match their elements. A count of 0 or less never drops the
// array, because qvo_version_held then returns 0, which is not below the count.
template <typename T> static void qvo_drop_short(T **array, int count)
{
  if (*array && qvo_version_held(*array, count) < count) {
    MEM_free_block(*array);
    *array = nullptr;
  }
}

/* Deform vertices own their weights, which go with a dropped array. */
static void qvo_give_dverts(CustomData *set, MDeformVert **dvert, int count)
{
  if (!*dvert) {
    return;
  }
  const int held = int(MEM_block_length(*dvert) / sizeof(MDeformVert));
  // The length test comes first, so an array shorter than count is never offered to the layer set.
  if (held < count ||
      !CustomData_add_layer_of_type(set, CDMDeformVert, CD_ASSIGN, *dvert, count)) {
    // The number of vertices whose weights are freed is bounded on both sides: 5 held with a count
    // of 8 visits 5, 8 held with a count of 5 visits 5, and a negative count visits none.
    QKE_deform_verts_free(*dvert, std::min(held, std::max(count, 0)));
  }
  *dvert = nullptr;
}

// Converts each element set whose totlayer is still 0, then names the layers and refreshes the
// mesh's direct pointers. It can run twice on one mesh, from the 238 and then the 242 conversion:
// sets that got layers the first time are skipped, and layers that have names keep them.
void qvo_version_mesh_custom_data(Mesh *me)
{
  // Counts are cut before any layer is made, since the layers and the side arrays below are
  // measured against them. Where the element array is null the stored count stays as it is.
  if (me->mvert) {
    me->totvert = qvo_version_held(me->mvert, me->totvert);
  }
  if (me->medge) {
    me->totedge = qvo_version_held(me->medge, me->totedge);
  }
  if (me->mface) {
    me->totface = qvo_version_held(me->mface, me->totface);
  }
  if (me->vdata.totlayer == 0) {
    // The sticky array is checked against totvert, already cut to the vertices really held. It
    // must go before the layers are made, as qvo_give_layer checks no lengths.
    qvo_drop_short(&me->msticky, me->totvert);
    qvo_give_layer(&me->vdata, CDMVert, reinterpret_cast<void **>(&me->mvert), me->totvert);
    qvo_give_layer(&me->vdata, CDMSticky, reinterpret_cast<void **>(&me->msticky), me->totvert);
    qvo_give_dverts(&me->vdata, &me->dvert, me->totvert);
  }
  if (me->edata.totlayer == 0) {
    qvo_give_layer(&me->edata, CDMEdge, reinterpret_cast<void **>(&me->medge), me->totedge);
  }
  if (me->fdata.totlayer == 0) {
    qvo_give_layer(&me->fdata, CDMFace, reinterpret_cast<void **>(&me->mface), me->totface);
    // Face records carry both UVs and colours, so they win over a separate colour array, which is
    // freed. Without face records the colour array itself becomes the layer.
    if (me->tface) {
      if (me->mcol) {
        MEM_free_block(me->mcol);
        me->mcol = nullptr;
      }
      MCol *mcol = static_cast<MCol *>(
          CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_ZEROED, nullptr, me->totface));
      MTFace *mtface = static_cast<MTFace *>(
          CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
      // Face records may be fewer than the faces. With 3 records for 5 faces, faces 3 and 4 keep
      // the zeroes their layers were created with.
      const int faces = qvo_version_held(me->tface, me->totface);
      // If either layer could not be added the loop copies nothing, but the old records are still
      // freed below.
      for (int a = 0; a < faces && mcol && mtface; a++) {
        const TFace &tf = me->tface[a];
        // Colours are stored four per face, one for each corner, so face 2 fills mcol[8] to
        // mcol[11].
        std::memcpy(&mcol[4 * a], tf.col, sizeof(tf.col));
        std::memcpy(mtface[a].uv, tf.uv, sizeof(tf.uv));
        // The image pointer is copied as the document stored it. It is still an old address at
        // this stage and must not be followed here.
        mtface[a].tpage = static_cast<Image *>(tf.tpage);
        mtface[a].flag = tf.flag;
        mtface[a].transp = tf.transp;
        mtface[a].mode = tf.mode;
        mtface[a].tile = tf.tile;
        mtface[a].unwrap = tf.unwrap;
      }
      MEM_free_block(me->tface);
      me->tface = nullptr;
    }
    else if (me->mcol) {
      // The length check counts single colours while the layer counts faces: 10 faces need 40
      // colours, and the layer is then added with a count of 10.
      qvo_drop_short(&me->mcol, me->totface * 4);
      qvo_give_layer(&me->fdata, CDMCol, reinterpret_cast<void **>(&me->mcol), me->totface);
    }
  }
  // Still set only when the face set already had layers and the branch above was skipped. The old
  // records are then dropped without being copied.
  if (me->tface) {
    MEM_free_block(me->tface);
    me->tface = nullptr;
  }

  // The counters advance for named layers too, so a number reflects the layer's position among
  // those of its type. UV layers "", "Foo", "" end up as "UVTex", "Foo", "UVTex.002".
  int uvs = 0, cols = 0;
  for (int i = 0; i < me->fdata.totlayer; i++) {
    CustomDataLayer &layer = me->fdata.layers[i];
    if (layer.type == CDMTFace) {
      if (layer.name[0] == '\0') {
        if (uvs == 0) {
          QVI_str_copy_bounded(layer.name, "UVTex", sizeof(layer.name));
        }
        else {
          std::snprintf(layer.name, sizeof(layer.name), "UVTex.%.3d", uvs);
        }
      }
      uvs++;
    }
    else if (layer.type == CDMCol) {
      if (layer.name[0] == '\0') {
        if (cols == 0) {
          QVI_str_copy_bounded(layer.name, "Col", sizeof(layer.name));
        }
        else {
          std::snprintf(layer.name, sizeof(layer.name), "Col.%.3d", cols);
        }
      }
      cols++;
    }
  }
  // The layers are now the owners of the arrays, and the mesh's direct pointers were cleared on
  // the way. They are set again here, so this must follow the last change to the layer sets.
  QKE_mesh_refresh_layer_pointers(me);
}

/* ---------------------------------------------------------------------- */
/* Node storage                                                            */


/* Blur nodes kept their sizes, vector blur nodes their samples and speed in custom1 and
 * custom2. */
static void qvo_version_blur_node_storage(bNodeTree *ntree)
{
  if (!ntree || ntree->type != NTREE_COMPOSIT) {
    return;
  }
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    // A node that already has a storage record was written in the newer form. Skipping it keeps
    // its settings, and avoids losing the old record when storage is assigned.
    if (node->storage) {
      continue;
    }
    if (node->type == CMP_NODE_BLUR) {
      NodeBlurData *nbd = MEM_calloc_struct<NodeBlurData>("node blur patch");
      nbd->sizex = node->custom1;
      nbd->sizey = node->custom2;
      nbd->filtertype = 2;
      node->storage = nbd;
    }
    else if (node->type == CMP_NODE_VECBLUR) {
      NodeBlurData *nbd = MEM_calloc_struct<NodeBlurData>("node blur patch");
      nbd->samples = node->custom1;
      nbd->maxspeed = node->custom2;
      nbd->fac = 1.0f;
      node->storage = nbd;
    }
  }
}

static void qvo_version_node_storage_242(bNodeTree *ntree)
{
  if (!ntree) {
    return;
  }
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    if (ntree->type == NTREE_COMPOSIT && node->type == CMP_NODE_HUE_SAT) {
      // The record may be missing or too small for NodeHueSat; qvo_version_record then returns
      // null and the node is left unchanged. A val of 0 is read as never set.
      NodeHueSat *nhs = qvo_version_record<NodeHueSat>(node->storage);
      if (nhs && nhs->val == 0.0f) {
        nhs->val = 1.0f;
      }
    }
    else if (ntree->type == NTREE_SHADER && node->type == SH_NODE_GEOMETRY && !node->storage) {
      node->storage = MEM_calloc_struct<NodeGeometry>("NodeGeometry");
    }
  }
}

/* Image and viewer nodes get an image user in place of their old animation record. */
static void qvo_version_image_user_nodes(bNodeTree *ntree)
{
  if (!ntree || ntree->type != NTREE_COMPOSIT) {
    return;
  }
  // Viewer, image and split-viewer nodes all leave this loop with an ImageUser as storage. The old
  // record is read as NodeImageAnim, so this must not run again on converted nodes; the
  // sub-version test of the 242 (sub < 3) step keeps it to older documents.
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    if (node->type != CMP_NODE_VIEWER && node->type != CMP_NODE_IMAGE &&
        node->type != CMP_NODE_SPLITVIEWER) {
      continue;
    }
    ImageUser *iuser = nullptr;
    if (node->storage) {
      iuser = MEM_calloc_struct<ImageUser>("ima user node");
      if (const NodeImageAnim *nia = qvo_version_record<NodeImageAnim>(node->storage)) {
        iuser->frames = nia->frames;
        iuser->sfra = nia->sfra;
        // The old start number counted from 1 and the new offset counts from 0: nr 1 becomes
        // offset 0, nr 5 becomes 4.
        iuser->offset = nia->nr - 1;
        iuser->cycl = nia->cyclic;
      }
      // The old record is freed only after its values are copied, and also when it was too small
      // to be read.
      MEM_free_block(node->storage);
    }
    else {
      iuser = MEM_calloc_struct<ImageUser>("node image user");
      iuser->sfra = 1;
    }
    iuser->fie_ima = 2;
    iuser->ok = 1;
    node->storage = iuser;
  }
}

/* ---------------------------------------------------------------------- */
/* 230 to 236                                                              */

static void qvo_version_blockscale(Main *main)
{
  qvo_version_for_each_space(main, [](ScrArea *, SpaceLink *sl) {
    // A scale of 0 means unset. The 230 and 232 conversions both call this, and a space that
    // already has a scale is left alone the second time.
    if (sl->blockscale == 0.0f) {
      sl->blockscale = 0.7f;
    }
  });
}

static void qvo_versions_230(QVO_VersionContext *vc)
{
  qvo_version_blockscale(vc->main);
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_ACTION) {
      reinterpret_cast<SpaceAction *>(sl)->v2d.maxzoom = 50.0f;
    }
  });
}

static void qvo_versions_231(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    if (ma->fresnel_tra_i == 0.0f) {
      ma->fresnel_tra_i = 1.25f;
    }
    if (ma->fresnel_mir_i == 0.0f) {
      ma->fresnel_mir_i = 1.25f;
    }
    // Unlike the two tests above, these five settings are overwritten for every material, whatever
    // the document holds.
    ma->ang = 1.0f;
    ma->ray_depth = 2;
    ma->ray_depth_tra = 2;
    ma->fresnel_tra = 0.0f;
    ma->fresnel_mir = 0.0f;
  }
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (sce->r.gauss == 0.0f) {
      sce->r.gauss = 1.0f;
    }
  }
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    if (la->k == 0.0f) {
      la->k = 1.0f;
    }
    // The three sample counts are tested one by one, so a lamp with a single value set keeps it
    // and gets 1 for the others. The area sizes below work the same way.
    for (short *s : {&la->ray_samp, &la->ray_sampy, &la->ray_sampz}) {
      if (*s == 0) {
        *s = 1;
      }
    }
    for (float *f : {&la->area_size, &la->area_sizey, &la->area_sizez}) {
      if (*f == 0.0f) {
        *f = 1.0f;
      }
    }
  }
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    if (wrld->range == 0.0f) {
      wrld->range = 1.0f / wrld->exposure;
    }
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_VIEW3D) {
      View3D *v3d = reinterpret_cast<View3D *>(sl);
      if (v3d->gridflag == 0) {
        v3d->gridflag = 7;
      }
    }
  });
}

static void qvo_versions_232(QVO_VersionContext *vc)
{
  for (Tex *tex : qvo_list<Tex>(vc->main->textures)) {
    // 0x18 covers the bits 8 and 0x10. Bit 8 is set only when the texture has neither of them, so
    // an existing choice of 0x10 is kept.
    if (!(tex->flag & 0x18)) {
      tex->flag |= 8;
    }
    // ns_outscale stands for the whole group: when it is 0 the related noise settings are all
    // overwritten together, and when it is not, none of them is touched, even one that is 0.
    if (tex->ns_outscale == 0.0f) {
      tex->mg_H = tex->mg_offset = tex->mg_gain = tex->ns_outscale = 1.0f;
      tex->dist_amount = tex->vn_w1 = 1.0f;
      tex->mg_lacunarity = tex->mg_octaves = 2.0f;
      tex->vn_mexp = 2.5f;
    }
  }
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    if (wrld->aodist == 0.0f) {
      wrld->aodist = 10.0f;
      wrld->aobias = 0.05f;
    }
    if (wrld->aosamp == 0) {
      wrld->aosamp = 5;
    }
    if (wrld->aoenergy == 0.0f) {
      wrld->aoenergy = 1.0f;
    }
  }
  qvo_version_blockscale(vc->main);
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_NLA) {
      reinterpret_cast<SpaceNla *>(sl)->v2d.maxzoom = 50.0f;
    }
  });
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (sce->r.ocres == 0) {
      sce->r.ocres = 64;
    }
  }
}

static void qvo_versions_233(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    if (ma->rampfac_col == 0.0f) {
      ma->rampfac_col = 1.0f;
    }
    if (ma->rampfac_spec == 0.0f) {
      ma->rampfac_spec = 1.0f;
    }
    if (ma->pr_lamp == 0) {
      ma->pr_lamp = 3;
    }
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->ipowin == 0) {
      ob->ipowin = 16975;
    }
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_VIEW3D) {
      reinterpret_cast<View3D *>(sl)->flag |= 0x800;
    }
  });
}

static void qvo_versions_234(QVO_VersionContext *vc)
{
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    if (wrld->physicsEngine == 0) {
      wrld->physicsEngine = 2;
    }
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_VIEW3D) {
      reinterpret_cast<View3D *>(sl)->flag |= 0x1000;
    }
    else if (sl->spacetype == SPACE_TEXT) {
      SpaceText *st = reinterpret_cast<SpaceText *>(sl);
      if (st->tabnumber == 0) {
        st->tabnumber = 2;
      }
    }
  });
}

static void qvo_versions_235(QVO_VersionContext *vc)
{
  for (Tex *tex : qvo_list<Tex>(vc->main->textures)) {
    if (tex->nabla == 0.0f) {
      tex->nabla = 0.025f;
    }
  }
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (!sce->ed) {
      continue;
    }
    SeqArrayIter iter;
    // The iterator walks the strips of one scene's editing data, which must exist; scenes without
    // it are skipped above. Each begin is paired with the seq_iter_end after the loop.
    for (seq_iter_begin(sce->ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
      if (iter.current->type == 0 || iter.current->type == 3) {
        iter.current->flag |= 0x40;
      }
    }
    seq_iter_end(&iter);
  }
}

static void qvo_versions_236(QVO_VersionContext *vc)
{
  for (Camera *cam : qvo_list<Camera>(vc->main->cameras)) {
    if (cam->ortho_scale == 0.0f) {
      // The scale is derived from the lens: a lens of 32 gives 8. The console note is printed only
      // for cameras of type 1 whose scale was still 0.
      cam->ortho_scale = 256.0f / cam->lens;
      if (cam->type == 1) {
        std::printf("NOTE: ortho render has changed, tweak new Camera 'scale' value.\n");
      }
    }
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_VIEW3D) {
      View3D *v3d = reinterpret_cast<View3D *>(sl);
      if (v3d->twtype == 0) {
        v3d->twtype = 1;
      }
    }
    else if (sl->spacetype == SPACE_TIME) {
      SpaceTime *stime = reinterpret_cast<SpaceTime *>(sl);
      if (stime->redraws == 0) {
        stime->redraws = 6;
      }
    }
  });
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // darkness at 0 marks both settings as unset, so rms is replaced along with it even if it held
    // a value.
    if (ma->darkness == 0.0f) {
      ma->rms = 0.1f;
      ma->darkness = 1.0f;
    }
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    SoftBody *sb = ob->soft;
    if (!sb) {
      continue;
    }
    if (sb->defgoal == 0.0f) {
      sb->defgoal = 0.7f;
    }
    if (sb->physics_speed == 0.0f) {
      sb->physics_speed = 1.0f;
    }
    if (sb->interval == 0) {
      sb->interval = 2;
      sb->sfra = 1;
      sb->efra = 100;
    }
    if (sb->vertgroup == 0) {
      bDeformGroup *group = QKE_defgroup_lookup_name(ob, "SOFTGOAL");
      if (group) {
        // vertgroup is stored one above the group's position, which keeps 0 free to mean no group:
        // the first group gives 1. Without a group named "SOFTGOAL" it stays 0.
        sb->vertgroup = short(QKE_defgroup_position(ob, group) + 1);
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 237 to 239                                                              */

static void qvo_versions_237(QVO_VersionContext *vc)
{
  // Without the hook the rest matrices stay as they are, while the object conversions below still
  // run.
  if (QVO_version_hooks.armature_rest_matrices) {
    for (bArmature *arm : qvo_list<bArmature>(vc->main->armatures)) {
      QVO_version_hooks.armature_rest_matrices(arm);
    }
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->parent) {
      // Pointers to other data blocks still hold the addresses from the document, so parent and
      // data are looked up before they are read. A failed lookup just skips the change that
      // depends on it.
      const Object *parent =
          reinterpret_cast<const Object *>(qvo_version_lookup(vc, ob->parent, ID_OB));
      if (parent && parent->type == OB_LATTICE) {
        ob->partype = 4;
      }
    }
    if (ob->type == OB_ARMATURE) {
      if (ob->pose) {
        ob->pose->flag |= 1;
      }
      ob->recalc |= 7;
      const bArmature *arm =
          reinterpret_cast<const bArmature *>(qvo_version_lookup(vc, ob->data, ID_AR));
      if (arm && (arm->flag & 2)) {
        ob->dtx |= 0x40;
      }
    }
    else if (ob->type == OB_MESH) {
      const Mesh *me = reinterpret_cast<const Mesh *>(qvo_version_lookup(vc, ob->data, ID_ME));
      // The subdivision settings lived on the mesh, while modifiers belong to objects. The mesh
      // keeps its flag, so each object that uses the same mesh gets a modifier of its own.
      if (me && (me->flag & 0x80)) {
        ModifierData *md = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SUBSURF) ?
                               QKE_modifier_create(MODIFIER_TYPE_SUBSURF) :
                               nullptr;
        if (md) {
          SubsurfModifierData *smd = reinterpret_cast<SubsurfModifierData *>(md);
          // A level of 0 used to mean off. The level itself is raised to at least 1 and the off
          // state moves into the mode bits: subdiv 0 with subdivr 3 gives levels 1, renderLevels 3
          // and mode 2.
          smd->levels = short(std::max<int>(me->subdiv, 1));
          smd->renderLevels = short(std::max<int>(me->subdivr, 1));
          smd->subdivType = me->subsurftype;
          md->mode = 0;
          if (me->subdiv != 0) {
            md->mode |= 1;
          }
          if (me->subdivr != 0) {
            md->mode |= 2;
          }
          if (me->flag & 0x100) {
            // This bit survives the 238 conversion, which runs next on the same document and
            // clears only the bits 1 and 2 of a subdivision modifier's flags.
            smd->flags |= 4;
          }
          // The modifier goes into the list first, since its name is then made unique among the
          // modifiers of that list.
          QVI_list_push_back(&ob->modifiers, md);
          QKE_modifier_make_name_unique(&ob->modifiers, md);
        }
      }
    }
    for (bConstraint *con : qvo_list<bConstraint>(ob->constraints)) {
      if (con->type != CONSTRAINT_TYPE_FOLLOWPATH || !con->data) {
        continue;
      }
      const bFollowPathConstraint *data = static_cast<const bFollowPathConstraint *>(con->data);
      const Object *target =
          reinterpret_cast<const Object *>(qvo_version_lookup(vc, data->tar, ID_OB));
      if (target && target->type == OB_CURVE) {
        // It takes two lookups to get from the constraint to the curve: the stored target gives
        // the object, and the object's stored data pointer gives the curve. The flag is set on the
        // curve itself, so it applies to every object using it.
        Curve *cu = reinterpret_cast<Curve *>(qvo_version_lookup(vc, target->data, ID_CU));
        if (cu) {
          cu->flag |= 8;
        }
      }
    }
  }
}

// Fields not set here stay 0 from the zeroed allocation. Later steps of this sequence read those
// zeroes as unset and fill them: uvcalc_radius at 241, select_thresh and clean_thresh at 242,
// jointrilimit at 242 (sub < 5).
static ToolSettings *qvo_new_tool_settings(void)
{
  ToolSettings *ts = MEM_calloc_struct<ToolSettings>("Tool Settings Struct");
  if (!ts) {
    return nullptr;
  }
  ts->cornertype = 0;
  ts->editbutflag = 1;
  ts->degr = 90.0f;
  ts->step = 9;
  ts->turn = 1;
  ts->extr_offs = 1.0f;
  ts->doublimit = 0.001f;
  ts->segments = ts->rings = ts->vertices = 32;
  return ts;
}

/* With soft-body bit 0x10 the new modifier goes before the first modifier that is not
 * deform-only; otherwise at the head. */
static void qvo_version_softbody_modifier(Object *ob)
{
  // Nothing happens when bit 1 is clear, when the object already has such a modifier, or when the
  // type is not registered. In the last two cases the bit stays set.
  if (!(ob->softflag & 1) || QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SOFTBODY) ||
      !QKE_modifier_typeinfo_get(MODIFIER_TYPE_SOFTBODY))
  {
    return;
  }
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SOFTBODY);
  if (!md) {
    return;
  }
  if (ob->softflag & 0x10) {
    ModifierData *before = nullptr;
    for (ModifierData *it : qvo_list<ModifierData>(ob->modifiers)) {
      const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(it->type);
      // A modifier of an unregistered type counts as not deform-only, so the search stops there as
      // well. If the whole list is deform-only, the new modifier goes to its end.
      if (!mti || mti->kind != MODIFIER_KIND_DEFORM_ONLY) {
        before = it;
        break;
      }
    }
    if (before) {
      QVI_list_insert_before(&ob->modifiers, before, md);
    }
    else {
      QVI_list_push_back(&ob->modifiers, md);
    }
  }
  else {
    QVI_list_push_front(&ob->modifiers, md);
  }
  QKE_modifier_make_name_unique(&ob->modifiers, md);
  // The bit is cleared only once the modifier is in the list, so a failed creation leaves the
  // object's old setting in place.
  ob->softflag &= ~1;
}

static void qvo_versions_238(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (!sce->toolsettings) {
      sce->toolsettings = qvo_new_tool_settings();
    }
  }
  for (Lattice *lt : qvo_list<Lattice>(vc->main->lattices)) {
    // All three starts at 0 mark a lattice without a stored grid. Start and step are then computed
    // for each axis from its point count and the lattice flag.
    if (lt->fu == 0.0f && lt->fv == 0.0f && lt->fw == 0.0f) {
      QKE_lattice_grid_start_step(lt->flag, lt->pntsu, &lt->fu, &lt->du);
      QKE_lattice_grid_start_step(lt->flag, lt->pntsv, &lt->fv, &lt->dv);
      QKE_lattice_grid_start_step(lt->flag, lt->pntsw, &lt->fw, &lt->dw);
    }
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_SUBSURF) {
        reinterpret_cast<SubsurfModifierData *>(md)->flags &= ~3;
      }
    }
    qvo_version_softbody_modifier(ob);
    if (ob->pose) {
      for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
        // Only the first axis decides. A channel with a limit there is skipped completely,
        // including the reset of its IK constraints further down.
        if (pchan->limitmin[0] != 0.0f || pchan->limitmax[0] != 0.0f) {
          continue;
        }
        for (int i = 0; i < 3; i++) {
          pchan->limitmin[i] = -180.0f;
          pchan->limitmax[i] = 180.0f;
        }
        for (bConstraint *con : qvo_list<bConstraint>(pchan->constraints)) {
          if (con->type == CONSTRAINT_TYPE_KINEMATIC && con->data) {
            bKinematicConstraint *ik = static_cast<bKinematicConstraint *>(con->data);
            ik->flag &= ~2;
            ik->weight = ik->orientweight = 1.0f;
            ik->rootbone = -1;
            ob->pose->flag |= 1;
          }
        }
      }
    }
    for (PartEff *paf : qvo_list<PartEff>(ob->effect)) {
      if (paf->type != 1) {
        continue;
      }
      if (paf->disp == 0) {
        paf->disp = 100;
      }
      if (paf->speedtex == 0) {
        paf->speedtex = 8;
      }
      if (paf->omat == 0) {
        paf->omat = 1;
      }
      // Only the first effect of type 1 in the list is patched; the walk ends here, and effects of
      // other types before it are passed over.
      break;
    }
  }
  for (bArmature *arm : qvo_list<bArmature>(vc->main->armatures)) {
    qvo_version_bone_radius(&arm->bonebase);
    // The 239 conversion copies this field into armature modifiers, so for documents up to 238 the
    // bit has to be set before that step runs.
    arm->deformflag |= 1;
  }
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    /* The mesh operations below work on element layers: old fixed arrays become layers first
     * (the ≤ 242 conversion then finds them in place). */
    if (me->vdata.totlayer == 0 || me->fdata.totlayer == 0) {
      qvo_version_mesh_custom_data(me);
    }
    if (me->medge) {
      QKE_mesh_faces_strip_loose(me);
    }
    else {
      QKE_mesh_build_edges(me, 1);
    }
  }
  for (Key *key : qvo_list<Key>(vc->main->keys)) {
    bool numbered = false;
    for (KeyBlock *kb : qvo_list<KeyBlock>(key->block)) {
      // One non-zero code is enough to treat the key as numbered, and then none of its blocks is
      // changed.
      numbered = numbered || kb->adrcode != 0;
    }
    if (numbered) {
      continue;
    }
    int index = 1;
    for (KeyBlock *kb : qvo_list<KeyBlock>(key->block)) {
      // The reference block keeps code 0 and uses up no number. Three unnamed blocks with the
      // reference first become "Basis", "Key 1" and "Key 2" with codes 0, 1 and 2. The sort in the
      // 242 conversion relies on these codes.
      if (kb == key->refkey) {
        if (kb->name[0] == '\0') {
          QVI_str_copy_bounded(kb->name, "Basis", sizeof(kb->name));
        }
        continue;
      }
      kb->adrcode = short(index);
      if (kb->name[0] == '\0') {
        std::snprintf(kb->name, sizeof(kb->name), "Key %d", index);
      }
      index++;
    }
  }
}

static void qvo_versions_239(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type != MODIFIER_TYPE_ARMATURE) {
        continue;
      }
      ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(md);
      // A non-zero deformflag on the modifier is its own setting and wins. Otherwise the flag is
      // taken from the armature, reached through two lookups: modifier to object, object to
      // armature.
      if (!amd->object || amd->deformflag != 0) {
        continue;
      }
      const Object *aob =
          reinterpret_cast<const Object *>(qvo_version_lookup(vc, amd->object, ID_OB));
      const bArmature *arm =
          aob ? reinterpret_cast<const bArmature *>(qvo_version_lookup(vc, aob->data, ID_AR)) :
                nullptr;
      if (arm) {
        amd->deformflag = arm->deformflag;
      }
    }
  }
  for (bArmature *arm : qvo_list<bArmature>(vc->main->armatures)) {
    if (arm->ghostsize == 0) {
      arm->ghostsize = 1;
    }
    qvo_version_bone_layer(&arm->bonebase);
    if (arm->layer == 0) {
      arm->layer = 1;
    }
  }
  // A scene setting turns into a camera setting. One scene with bit 4 is enough to set the flag on
  // every camera of the database, so the scenes must all be visited before the cameras.
  bool scemode_bit = false;
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (sce->toolsettings) {
      sce->toolsettings->cornertype = 1;
    }
    if (sce->r.scemode & 4) {
      sce->r.scemode &= ~4;
      scemode_bit = true;
    }
    if (sce->r.mode & 0x20000) {
      // The old mode bit becomes a filter type and is cleared, so the choice is held in one place
      // only.
      sce->r.filtertype = 5;
      sce->r.mode &= ~0x20000;
    }
  }
  for (Camera *cam : qvo_list<Camera>(vc->main->cameras)) {
    if (scemode_bit) {
      cam->flag |= 4;
    }
    if (!(cam->flag & 8)) {
      cam->flag |= 8;
    }
    if (cam->passepartalpha == 0.0f) {
      cam->passepartalpha = 0.2f;
    }
  }
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    if (ma->strand_sta == 0.0f) {
      ma->mode |= 0x1000000;
      ma->strand_sta = ma->strand_end = 1.0f;
    }
    if (ma->mode & 1) {
      ma->mode |= 0x2000000;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 241 and 242                                                             */

static void qvo_versions_241(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (World *wrld : qvo_list<World>(main->worlds)) {
    // Versions 226 to 241 get engine 5 here, even where the 234 conversion has just put 2.
    // Documents up to 225 keep the value they have at this point.
    if (main->versionfile > 225) {
      wrld->physicsEngine = 5;
    }
    if (wrld->aomode == 1) {
      wrld->aocolor = 0;
    }
  }
  for (bArmature *arm : qvo_list<bArmature>(main->armatures)) {
    qvo_version_bone_layer(&arm->bonebase);
    if (arm->layer == 0) {
      arm->layer = 1;
    }
  }
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    if (sce->jumpframe == 0) {
      sce->jumpframe = 10;
    }
    if (sce->audio.mixrate == 0) {
      sce->audio.mixrate = 44100;
    }
    // Part counts below 2 are raised to 4 here, before xparts is used as a factor for the image
    // width further down.
    if (sce->r.xparts < 2) {
      sce->r.xparts = 4;
    }
    if (sce->r.yparts < 2) {
      sce->r.yparts = 4;
    }
    for (SceneRenderLayer *srl : qvo_list<SceneRenderLayer>(sce->r.layers)) {
      if (srl->layflag & 1) {
        srl->layflag |= 0x10;
      }
      // Only the bits in 0x303 are kept; a passflag of 0xF07 becomes 0x303.
      srl->passflag &= 0x303;
    }
    // Runs after the loop over the layers, so the flag changes above do not touch the layer added
    // here.
    if (!sce->r.layers.first) {
      QKE_scene_add_render_layer(sce);
    }
    qvo_version_blur_node_storage(sce->nodetree);
    ToolSettings *ts = sce->toolsettings;
    if (ts && ts->uvcalc_radius == 0.0f) {
      ts->uvcalc_radius = ts->uvcalc_cubesize = 1.0f;
      ts->uvcalc_mapdir = ts->uvcalc_mapalign = ts->uvcalc_flag = 1;
      ts->unwrapper = 1;
    }
    if ((sce->r.mode & 0x400) && sce->r.xsch < sce->r.ysch) {
      const Object *camob =
          reinterpret_cast<const Object *>(qvo_version_lookup(vc, sce->camera, ID_OB));
      Camera *cam = camob && camob->type == OB_CAMERA ?
                        reinterpret_cast<Camera *>(qvo_version_lookup(vc, camob->data, ID_CA)) :
                        nullptr;
      // Width and lens change together or not at all; a failed lookup or a lens under 10 leaves
      // both. xsch is multiplied first because the lens uses the new width: 100 by 400 with 8
      // parts and lens 35 gives width 800 and lens 35 * 400 / 800 = 17.5.
      if (cam && cam->lens >= 10.0f) {
        sce->r.xsch = short(sce->r.xsch * sce->r.xparts);
        cam->lens = cam->lens * float(sce->r.ysch) / float(sce->r.xsch);
      }
    }
  }
  for (bNodeTree *ntree : qvo_list<bNodeTree>(main->node_groups)) {
    qvo_version_blur_node_storage(ntree);
  }
  for (Lamp *la : qvo_list<Lamp>(main->lamps)) {
    if (la->buffers == 0) {
      la->buffers = 1;
    }
  }
  for (Tex *tex : qvo_list<Tex>(main->textures)) {
    if (tex->env && tex->env->viewscale == 0.0f) {
      tex->env->viewscale = 1.0f;
    }
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    if (ob->empty_drawsize == 0.0f) {
      ob->empty_drawtype = 1;
      ob->empty_drawsize = 1.0f;
    }
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    for (MTex *mtex : ma->mtex) {
      if (!mtex) {
        continue;
      }
      const Tex *tex = reinterpret_cast<const Tex *>(qvo_version_lookup(vc, mtex->tex, ID_TE));
      if (tex && tex->type == 6) {
        // Clears the bits 0x01, 0x10 and 0x20 of the slot's mapping and leaves the others. The
        // texture's type is known only through the lookup, so a slot whose texture is not found
        // stays unchanged.
        mtex->mapto &= ~0x31;
      }
    }
    if (ma->tx_falloff == 0.0f) {
      ma->tx_falloff = 1.0f;
    }
  }
  // An exact version test inside a step that runs for all documents up to 241. The renamed block
  // is then recognised by its new name in the 242 (sub < 3) conversion. The first two characters
  // of id.name are not part of the name and stay.
  if (main->versionfile == 241) {
    for (Image *ima : qvo_list<Image>(main->images)) {
      if (std::strcmp(ima->name, "Compositor") == 0) {
        QVI_str_copy_bounded(ima->id.name + 2, "Viewer Node", sizeof(ima->id.name) - 2);
        QVI_str_copy_bounded(ima->name, "Viewer Node", sizeof(ima->name));
      }
    }
  }
}

static void qvo_versions_242(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  qvo_version_for_each_space(main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_VIEW3D) {
      View3D *v3d = reinterpret_cast<View3D *>(sl);
      if (v3d->gridsubdiv == 0) {
        v3d->gridsubdiv = 10;
      }
    }
  });
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    if (ToolSettings *ts = sce->toolsettings) {
      if (ts->select_thresh == 0.0f) {
        ts->select_thresh = 0.01f;
      }
      if (ts->clean_thresh == 0.0f) {
        ts->clean_thresh = 0.1f;
      }
    }
    if (sce->r.threads == 0) {
      sce->r.threads = (sce->r.mode & 0x80000) ? 2 : 1;
    }
    qvo_version_node_storage_242(sce->nodetree);
  }
  for (bNodeTree *ntree : qvo_list<bNodeTree>(main->node_groups)) {
    qvo_version_node_storage_242(ntree);
  }
  for (Curve *cu : qvo_list<Curve>(main->curves)) {
    for (Nurb *nu : qvo_list<Nurb>(cu->nurb)) {
      // The stored point count is cut to what the array holds before indexing. Below, a 4 by 3
      // surface asks for 12 points, and a block holding only 10 is walked up to 10.
      const int bezts = qvo_version_held(nu->bezt, nu->pntsu);
      for (int a = 0; a < bezts; a++) {
        if (nu->bezt[a].radius == 0.0f) {
          nu->bezt[a].radius = 1.0f;
        }
      }
      const int bps = qvo_version_held(nu->bp, nu->pntsu * nu->pntsv);
      for (int a = 0; a < bps; a++) {
        if (nu->bp[a].radius == 0.0f) {
          nu->bp[a].radius = 1.0f;
        }
      }
    }
  }
  // Shared by the constraints of objects and of pose channels; pose is true for the latter, and
  // only there are IK constraints changed.
  auto floor_and_ik = [](ListBase &constraints, bool pose) {
    for (bConstraint *con : qvo_list<bConstraint>(constraints)) {
      if (con->type == CONSTRAINT_TYPE_ROTLIKE && con->data) {
        bRotateLikeConstraint *rot = static_cast<bRotateLikeConstraint *>(con->data);
        if (rot->flag == 0) {
          rot->flag = 7;
        }
      }
      else if (con->type == CONSTRAINT_TYPE_MINMAX && con->data) {
        bMinMaxConstraint *mm = static_cast<bMinMaxConstraint *>(con->data);
        // The separate sticky field moves into bit 1 of the flag. Any value other than 1 clears
        // the bit, so the old field decides in both directions.
        if (mm->sticky == 1) {
          mm->flag |= 1;
        }
        else {
          mm->flag &= ~1;
        }
      }
      else if (pose && con->type == CONSTRAINT_TYPE_KINEMATIC && con->data) {
        bKinematicConstraint *ik = static_cast<bKinematicConstraint *>(con->data);
        // Without bit 0x20 both 0x10 and 0x20 are switched on. With it the constraint is left
        // alone, so a stored absence of 0x10 is respected.
        if (!(ik->flag & 0x20)) {
          ik->flag |= 0x30;
        }
      }
    }
  };
  for (Object *ob : qvo_list<Object>(main->objects)) {
    floor_and_ik(ob->constraints, false);
    if (ob->type == OB_ARMATURE && ob->pose) {
      for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
        floor_and_ik(pchan->constraints, true);
      }
    }
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_CURVE) {
        CurveModifierData *cmd = reinterpret_cast<CurveModifierData *>(md);
        if (cmd->defaxis == 0) {
          // The axis is taken from the object's track setting, shifted by one because 0 means
          // unset here: trackflag 0 gives axis 1.
          cmd->defaxis = short(ob->trackflag + 1);
        }
      }
    }
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    if (ma->shad_alpha == 0.0f) {
      ma->shad_alpha = 1.0f;
    }
    qvo_version_node_storage_242(ma->nodetree);
  }
  for (Mesh *me : qvo_list<Mesh>(main->meshes)) {
    // Meshes of documents up to 238 already got their layers in that conversion; for them this
    // call only repeats the counts, names and pointers.
    qvo_version_mesh_custom_data(me);
  }
  for (Group *group : qvo_list<Group>(main->groups)) {
    if (group->layer == 0) {
      // 0xFFFFF sets the lowest 20 bits, so a group without a layer is put on all 20 of them.
      group->layer = 0xFFFFF;
    }
  }
  qvo_version_sort_shape_keys(main);
}

static void qvo_versions_242_3(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (Image *ima : qvo_list<Image>(main->images)) {
    // Every image first gets the same defaults, and the names below then override source and type.
    // The texture loop changes source and flags again for images it refers to, so it has to come
    // after this one.
    ima->source = 1;
    ima->type = 0;
    ima->gen_x = ima->gen_y = 256;
    ima->gen_type = 1;
    if (std::strncmp(ima->id.name + 2, "Viewer Node", 4) == 0) {
      ima->source = 5;
      ima->type = 5;
    }
    else if (std::strncmp(ima->id.name + 2, "Render Result", 4) == 0) {
      ima->source = 5;
      ima->type = 4;
    }
  }
  for (Tex *tex : qvo_list<Tex>(main->textures)) {
    if (tex->type == 8 && tex->ima) {
      Image *ima = reinterpret_cast<Image *>(qvo_version_lookup(vc, tex->ima, ID_IM));
      if (ima) {
        // Image options were bits of the texture and move to the image block. Bits are only added,
        // so when several textures share an image, an option set by one of them is enough.
        if (tex->imaflag & 0x80) {
          ima->source = 3;
        }
        if (tex->imaflag & 8) {
          ima->flag |= 1;
        }
        if (tex->imaflag & 0x400) {
          ima->flag |= 2;
        }
      }
    }
    // The animation settings are copied for every texture, with or without an image. The old
    // fields stay as they are.
    tex->iuser.fie_ima = short(tex->fie_ima);
    tex->iuser.frames = tex->frames;
    tex->iuser.offset = tex->offset;
    tex->iuser.sfra = tex->sfra;
    tex->iuser.cycl = (tex->imaflag & 0x40) ? 1 : 0;
  }
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    qvo_version_image_user_nodes(sce->nodetree);
  }
  for (bNodeTree *ntree : qvo_list<bNodeTree>(main->node_groups)) {
    qvo_version_image_user_nodes(ntree);
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    qvo_version_image_user_nodes(ma->nodetree);
  }
  qvo_version_for_each_space(main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_IMAGE) {
      reinterpret_cast<SpaceImage *>(sl)->iuser.fie_ima = 2;
    }
    else if (sl->spacetype == SPACE_VIEW3D) {
      View3D *v3d = reinterpret_cast<View3D *>(sl);
      // Background pictures can hang on the single bgpic pointer as well as in the bgpicbase list,
      // and both are covered.
      if (v3d->bgpic) {
        v3d->bgpic->iuser.fie_ima = 2;
      }
      for (BGpic *bgpic : qvo_list<BGpic>(v3d->bgpicbase)) {
        bgpic->iuser.fie_ima = 2;
      }
    }
  });
}

static void qvo_versions_242_4(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    // These four bake settings are set without looking at the stored values, so the step's
    // sub-version test is what protects the settings of newer documents.
    sce->r.bake_mode = 1;
    sce->r.bake_filter = 2;
    sce->r.bake_osa = 5;
    sce->r.bake_flag = 1;
  }
}

static void qvo_versions_242_5(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    // Scenes may still lack tool settings if their allocation failed in the 238 conversion, hence
    // the null test.
    if (sce->toolsettings && sce->toolsettings->jointrilimit == 0.0f) {
      sce->toolsettings->jointrilimit = 0.8f;
    }
  }
}

/* "≤ 242 and subversion < M". */
template <int M> static bool qvo_test_242_sub_below(const Main *main)
{
  // Unlike qvo_version_before, the sub-version counts for earlier versions as well: 241.4 passes
  // the test for 5 but not the one for 4.
  return main->versionfile <= 242 && main->subversionfile < M;
}

// The thresholds overlap, so a document enters at its own version and runs each later row whose
// test holds: 240.0 starts at the 241 row and takes all rows after it. Later rows rely on earlier
// ones, such as tool settings made at 238 and completed from 239 on. Keep the order when adding a
// row.
static const QVO_VersionStep qvo_steps_230_242[] = {
    {"<= 230 spaces", qvo_test_at_most<230>, qvo_versions_230},
    {"<= 231 materials, scenes, lamps, worlds, 3D views", qvo_test_at_most<231>, qvo_versions_231},
    {"<= 232 textures, worlds, spaces, scenes", qvo_test_at_most<232>, qvo_versions_232},
    {"<= 233 materials, objects, 3D views", qvo_test_at_most<233>, qvo_versions_233},
    {"<= 234 worlds, spaces", qvo_test_at_most<234>, qvo_versions_234},
    {"<= 235 textures, strips", qvo_test_at_most<235>, qvo_versions_235},
    {"<= 236 cameras, spaces, materials, soft bodies", qvo_test_at_most<236>, qvo_versions_236},
    {"<= 237 armatures, objects", qvo_test_at_most<237>, qvo_versions_237},
    {"<= 238 scenes, lattices, objects, armatures, meshes, shape keys", qvo_test_at_most<238>,
     qvo_versions_238},
    {"<= 239 objects, armatures, scenes, cameras, materials", qvo_test_at_most<239>,
     qvo_versions_239},
    {"<= 241 worlds, armatures, scenes, node groups, lamps, textures, objects, materials, images",
     qvo_test_at_most<241>, qvo_versions_241},
    {"<= 242 spaces, scenes, node groups, curves, objects, materials, meshes, groups, shape keys",
     qvo_test_at_most<242>, qvo_versions_242},
    {"<= 242 (sub < 3) images, textures, node trees, spaces", qvo_test_242_sub_below<3>, qvo_versions_242_3},
    {"<= 242 (sub < 4) scenes", qvo_test_242_sub_below<4>, qvo_versions_242_4},
    {"<= 242 (sub < 5) tool settings", qvo_test_242_sub_below<5>, qvo_versions_242_5},
};

const QVO_VersionStep *qvo_version_steps_230_242(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_230_242) / sizeof(qvo_steps_230_242[0]));
  // The table is static and stays owned by this function's file; callers only read it, and r_count
  // must point to a valid int.
  return qvo_steps_230_242;
}
