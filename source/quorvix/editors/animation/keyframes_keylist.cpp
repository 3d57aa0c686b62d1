/* Building keylists: every key of the owner's curves goes into the column of its exact frame;
 * a column counts the curves that reach it. */
#include "ED_anim_api.h"
#include "ED_keyframes_draw.h"
#include "ED_anim_install.h"
#include "ED_keyframes_general.h"
#include "anim_filter_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_material.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "gpencil_types.h"
#include "id_types.h"
#include "key_types.h"
#include "material_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "space_editors_types.h"

namespace
{
// Travels as the void pointer handed to the tree callbacks. It lives on the stack of column_add,
// so column_new and column_update copy values out of it and keep no pointer to it.
struct ColumnKey {
  float frame;
  char key_type;
  bool sel;
};

// Compares exact floats with no tolerance, so keys at 10.0 and 10.001 get two columns.
short column_compare(void *node, void *data)
{
  const float frame = static_cast<ColumnKey *>(data)->frame;
  const float cfra = static_cast<ActKeyColumn *>(node)->cfra;
  return frame < cfra ? -1 : (frame > cfra ? 1 : 0);
}

// Must order frames just as column_compare does, because trees built with that one are searched
// with this one. Here the data is a bare float, not a ColumnKey.
short column_frame_compare(void *node, void *data)
{
  const float frame = *static_cast<float *>(data);
  const float cfra = static_cast<ActKeyColumn *>(node)->cfra;
  return frame < cfra ? -1 : (frame > cfra ? 1 : 0);
}

DLRBT_TreeNode *column_new(void *data)
{
  const ColumnKey *key = static_cast<ColumnKey *>(data);
  auto *col = MEM_calloc_struct<ActKeyColumn>("ActKeyColumn");
  if (col) {
    col->cfra = key->frame;
    col->sel = key->sel ? 1 : 0;
    col->key_type = key->key_type;
    // Marks the column as reached by the current curve; tree_modified_settle turns the mark into a
    // count.
    col->modified = 1;
  }
  return reinterpret_cast<DLRBT_TreeNode *>(col);
}

// Merges a further key into a column that already has its frame. Selection only ever turns on, and
// a plain keyframe overrides the type already there: a breakdown and a keyframe on one frame give
// a keyframe in either order.
void column_update(void *node, void *data)
{
  const ColumnKey *key = static_cast<ColumnKey *>(data);
  auto *col = static_cast<ActKeyColumn *>(node);
  if (key->sel) {
    col->sel = 1;
  }
  col->modified++;
  if (key->key_type == BEZT_KEYTYPE_KEYFRAME) {
    col->key_type = BEZT_KEYTYPE_KEYFRAME;
  }
}

void column_add(DLRBT_Tree *keys, const ColumnKey &key)
{
  ColumnKey data = key;
  QVI_rbtree_add(keys, column_compare, column_new, column_update, &data);
}

/* Counts the curve once in every column it reached. */
template <typename Node> void tree_modified_settle(Node *node)
{
  if (!node) {
    return;
  }
  tree_modified_settle(node->left);
  // Tests for non-zero, not the amount: two keys of one curve on the same frame leave modified at
  // 2 but add 1 to totcurve. The reset lets the next curve be counted afresh.
  if (node->modified) {
    node->totcurve++;
    node->modified = 0;
  }
  tree_modified_settle(node->right);
}

AnimData *id_animdata(ID *id)
{
  return id && QKE_id_type_has_animdata(id) ? QKE_animdata_of_id(id) : nullptr;
}

// Passes on the block's own AnimData, so its curves are mapped by their owner and not by the
// object or scene that led here.
void id_to_keylist(ID *id, DLRBT_Tree *keys, DLRBT_Tree *blocks)
{
  AnimData *adt = id_animdata(id);
  if (adt && adt->action) {
    ANIM_action_to_keylist(adt, adt->action, keys, blocks);
  }
}

// A set bit hides the category. Null settings show everything, which ANIM_keyframe_column_find
// relies on.
bool shown(const bDopeSheet *ads, int hide_bit)
{
  return !ads || !(ads->filterflag & hide_bit);
}

} // namespace

short ANIM_fcurve_to_keylist(AnimData *adt, FCurve *fcu, DLRBT_Tree *keys, DLRBT_Tree *blocks)
{
  if (!fcu || fcu->totvert == 0 || !fcu->bezt) {
    return 0;
  }
  // This call and the one with 1 as third argument are a pair around the reading of the keys; a
  // return added between them would skip the second.
  const short mapped = ANIM_fcurve_nla_map(adt, fcu, 0, 1);
  if (keys) {
    for (int i = 0; i < fcu->totvert; i++) {
      const BezTriple &bezt = fcu->bezt[i];
      // A selected handle is enough to make the key count as selected, even when its point is not.
      const bool sel = (bezt.f1 | bezt.f2 | bezt.f3) & BEZT_SELECT;
      column_add(keys, {bezt.vec[1][0], char(bezt.hide), sel});
    }
    // Has to run after each curve, not once at the end. With curve A keyed at 1 and 10 and curve B
    // at 10, column 10 ends with totcurve 2 and column 1 with 1.
    tree_modified_settle(static_cast<ActKeyColumn *>(keys->root));
  }
  (void)blocks; /* no builder makes hold blocks yet */
  ANIM_fcurve_nla_map(adt, fcu, 1, 1);
  return mapped;
}

void ANIM_group_to_keylist(AnimData *adt, bActionGroup *agrp, DLRBT_Tree *keys,
                           DLRBT_Tree *blocks)
{
  if (!agrp) {
    return;
  }
  // The next pointer runs on past the group's last curve into whatever follows in the list, so the
  // group test ends the walk. A group's curves must therefore be adjacent.
  for (auto *fcu = static_cast<FCurve *>(agrp->channels.first); fcu && fcu->grp == agrp;
       fcu = fcu->next) {
    ANIM_fcurve_to_keylist(adt, fcu, keys, blocks);
  }
}

void ANIM_action_to_keylist(AnimData *adt, bAction *act, DLRBT_Tree *keys, DLRBT_Tree *blocks)
{
  if (!act) {
    return;
  }
  for (auto *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    ANIM_fcurve_to_keylist(adt, fcu, keys, blocks);
  }
}

void ANIM_object_to_keylist(bDopeSheet *ads, Object *ob, DLRBT_Tree *keys, DLRBT_Tree *blocks)
{
  if (!ob) {
    return;
  }
  if (ob->adt && ob->adt->action) {
    ANIM_action_to_keylist(ob->adt, ob->adt->action, keys, blocks);
  }
  if (Key *key = anim_object_shapekey(ob); key && shown(ads, ADS_FILTER_NOSHAPEKEYS)) {
    id_to_keylist(&key->id, keys, blocks);
  }
  if (shown(ads, ADS_FILTER_NOMAT)) {
    // Material slots are numbered from 1, and empty ones are skipped.
    for (int a = 1; a <= ob->totcol; a++) {
      if (Material *ma = QKE_object_material_get(ob, a)) {
        id_to_keylist(reinterpret_cast<ID *>(ma), keys, blocks);
      }
    }
  }
  // A bit of zero or less means the object's data is left out, whatever the filter says.
  if (const int bit = anim_object_data_hide_bit(ob->type); bit > 0 && ob->data && shown(ads, bit)) {
    id_to_keylist(static_cast<ID *>(ob->data), keys, blocks);
  }
  if (shown(ads, ADS_FILTER_NOPART)) {
    for (auto *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part) {
        id_to_keylist(reinterpret_cast<ID *>(psys->part), keys, blocks);
      }
    }
  }
}

void ANIM_scene_to_keylist(bDopeSheet *ads, Scene *sce, DLRBT_Tree *keys, DLRBT_Tree *blocks)
{
  if (!sce) {
    return;
  }
  if (shown(ads, ADS_FILTER_NOSCE)) {
    id_to_keylist(&sce->id, keys, blocks);
  }
  // World and node tree have their own filter bits, so they still contribute when the scene's own
  // keys are hidden.
  if (sce->world && shown(ads, ADS_FILTER_NOWOR)) {
    id_to_keylist(reinterpret_cast<ID *>(sce->world), keys, blocks);
  }
  if (sce->nodetree && shown(ads, ADS_FILTER_NONTREE)) {
    id_to_keylist(reinterpret_cast<ID *>(sce->nodetree), keys, blocks);
  }
}

void ANIM_summary_to_keylist(AnimFilterContext *ac, DLRBT_Tree *keys, DLRBT_Tree *blocks)
{
  if (!ac) {
    return;
  }
  ListBase channels = {};
  ANIM_animdata_filter(ac, &channels, ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY, ac->data,
                       ac->datatype);
  // The cast of key_data to FCurve depends on the curves-only flag in the filter call above.
  for (auto *ale = static_cast<bAnimListElem *>(channels.first); ale; ale = ale->next) {
    ANIM_fcurve_to_keylist(ale->adt, static_cast<FCurve *>(ale->key_data), keys, blocks);
  }
  QVI_list_free_links(&channels);
}

void ANIM_gplayer_to_keylist(bDopeSheet * /*ads*/, bGPDlayer *gpl, DLRBT_Tree *keys,
                             DLRBT_Tree * /*blocks*/)
{
  if (!gpl || !keys) {
    return;
  }
  /* Inserted like curve keys, so that relinking keeps them and clearing frees them. */
  for (auto *gpf = static_cast<bGPDframe *>(gpl->frames.first); gpf; gpf = gpf->next) {
    column_add(keys, {float(gpf->framenum), BEZT_KEYTYPE_KEYFRAME, (gpf->flag & 0x2) != 0});
  }
  // The whole layer counts as one curve in the columns it reaches.
  tree_modified_settle(static_cast<ActKeyColumn *>(keys->root));
}

ActKeyColumn *ANIM_keylist_column_at(DLRBT_Tree *keys, float frame)
{
  return reinterpret_cast<ActKeyColumn *>(QVI_rbtree_find_exact(keys, column_frame_compare, &frame));
}

// Builds a temporary keylist from the scene and the object, either of which may be null, and
// searches it. r_frame is optional and is left untouched when no column is found.
bool ANIM_keyframe_column_find(Scene *scene, Object *ob, float frame, bool next, float *r_frame)
{
  DLRBT_Tree keys;
  QVI_rbtree_init(&keys);
  ANIM_scene_to_keylist(nullptr, scene, &keys, nullptr);
  ANIM_object_to_keylist(nullptr, ob, &keys, nullptr);
  // Comes after both owners have added their keys, so the sorted links cover every column before
  // the search.
  QVI_rbtree_relink_sorted(&keys);
  DLRBT_TreeNode *found = next ? QVI_rbtree_find_next(&keys, column_frame_compare, &frame)
                               : QVI_rbtree_find_prev(&keys, column_frame_compare, &frame);
  if (found && r_frame) {
    *r_frame = reinterpret_cast<ActKeyColumn *>(found)->cfra;
  }
  // Frees the columns, so the frame is copied out first; afterwards found may only be compared
  // with null, not followed.
  QVI_rbtree_clear(&keys);
  return found != nullptr;
}
