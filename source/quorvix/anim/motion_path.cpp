/* Motion paths: settings defaults, path records and the frame-by-frame bake. */

#include "QKE_motion_path.h"

#include "MEM_guardedalloc.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "motionpath_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Stores motion paths on objects and pose bones and fills them by stepping the scene through their
// frames. Ensuring a path takes its range and its head or tail choice from the settings picked
// here: the object's own without a channel, the pose's with one, or null when there is no pose.
// Gathering then lists the paths whose settings ask for recalculation, so a path has to be ensured
// before it can be gathered. Baking evaluates each frame, samples the targets, restores the
// current frame and clears the recalculation flags.
bAnimVizSettings *settings_of(Object *ob, bPoseChannel *pchan)
{
  if (!pchan) {
    return &ob->avs;
  }
  return ob->pose ? &ob->pose->avs : nullptr;
}

/* The frame's point of the target, when the frame lies in the path's range. */
void sample_target(const MPathTarget *mpt, int frame)
{
  bMotionPath *mpath = mpt->mpath;
  // The end frame is exclusive: a path from 1 to 250 stores frame 1 at index 0 and frame 249 at
  // index 248, and frame 250 writes nothing.
  if (frame < mpath->start_frame || frame >= mpath->end_frame) {
    return;
  }
  /* A path read from a document may hold fewer points than its range. */
  const int index = frame - mpath->start_frame;
  if (!mpath->points || index >= mpath->length) {
    return;
  }
  float *co = mpath->points[index].co;
  if (mpt->pchan) {
    const bPoseChannel *pchan = mpt->pchan;
    QVI_v3_copy(co, (mpath->flag & MOTIONPATH_FLAG_BHEAD) ? pchan->pose_head : pchan->pose_tail);
    // Pose positions are relative to the object, so the object matrix is applied in place to get
    // the world position.
    QVI_m4_transform_point(mpt->ob->obmat, co);
  }
  else {
    QVI_v3_copy(co, mpt->ob->obmat[3]);
  }
}

} // namespace

// The whole record is replaced before the values below go in, so bake and recalculation flags
// already stored there are lost.
void QKE_animviz_defaults_set(bAnimVizSettings *avs)
{
  if (!avs) {
    return;
  }
  *avs = bAnimVizSettings{};
  avs->ghost_sf = 1;
  avs->ghost_ef = 250;
  avs->ghost_bc = 10;
  avs->ghost_ac = 10;
  avs->ghost_step = 1;
  avs->path_step = 1;
  avs->path_viewflag = 0x2 | 0x4;
  avs->path_sf = 1;
  avs->path_ef = 250;
  avs->path_bc = 10;
  avs->path_ac = 10;
}

// Frees the points before the record that holds their pointer. The owner's pointer to the path is
// not cleared here.
void QKE_motionpath_destroy(bMotionPath *mpath)
{
  if (!mpath) {
    return;
  }
  if (mpath->points) {
    MEM_free_block(mpath->points);
  }
  MEM_free_block(mpath);
}

bMotionPath *QKE_motionpath_ensure(Scene *scene, Object *ob, bPoseChannel *pchan)
{
  if (!scene || !ob) {
    return nullptr;
  }
  bAnimVizSettings *avs = settings_of(ob, pchan);
  if (!avs) {
    return nullptr;
  }
  // A reference to the owner's own pointer, so that a new path is attached by assigning to the
  // slot.
  bMotionPath *&slot = pchan ? pchan->mpath : ob->mpath;
  bMotionPath *mpath = slot;
  // A path that already has a range and points is returned unchanged, so later changes to the
  // settings have no effect on it.
  if (mpath && mpath->start_frame != mpath->end_frame && mpath->length > 0) {
    return mpath;
  }
  if (!mpath) {
    mpath = MEM_calloc_struct<bMotionPath>("bMotionPath");
    if (!mpath) {
      fprintf(stderr, "%s: no memory for a motion path\n", ob->id.name + 2);
      return nullptr;
    }
    slot = mpath;
  }
  if (mpath->points) {
    MEM_free_block(mpath->points);
    mpath->points = nullptr;
  }
  mpath->start_frame = avs->path_sf;
  mpath->end_frame = avs->path_ef;
  /* A range that runs backwards holds no points rather than a negative count. */
  mpath->length = std::max(0, mpath->end_frame - mpath->start_frame);
  if (avs->path_bakeflag & MOTIONPATH_BAKE_HEADS) {
    mpath->flag |= MOTIONPATH_FLAG_BHEAD;
  }
  else {
    mpath->flag &= ~MOTIONPATH_FLAG_BHEAD;
  }
  if (mpath->length > 0) {
    mpath->points =
        MEM_calloc_array<bMotionPathVert>(size_t(mpath->length), "bMotionPathVerts");
    if (!mpath->points) {
      fprintf(stderr, "%s: no memory for %d motion-path points\n", ob->id.name + 2,
              mpath->length);
      // With length 0 the path counts as empty: sampling skips it and the next ensure call tries
      // the allocation again.
      mpath->length = 0;
    }
  }
  avs->path_bakeflag |= MOTIONPATH_BAKE_HAS_PATHS;
  return mpath;
}

// Appends newly allocated targets that point at the paths without owning them. The targets stay in
// the caller's list after the bake.
void QKE_motionpath_gather_targets(Object *ob, ListBase *targets)
{
  if (!ob || !targets) {
    return;
  }
  if ((ob->avs.recalc & ANIMVIZ_RECALC_PATHS) && ob->mpath) {
    auto *mpt = MEM_calloc_struct<MPathTarget>("MPathTarget Ob");
    if (mpt) {
      mpt->mpath = ob->mpath;
      mpt->ob = ob;
      QVI_list_push_back(targets, mpt);
    }
  }
  const bArmature *arm = ob->type == OB_ARMATURE ? static_cast<bArmature *>(ob->data) : nullptr;
  if (!ob->pose || !arm || !(ob->pose->avs.recalc & ANIMVIZ_RECALC_PATHS)) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    // A bone needs at least one layer in common with the armature's layers to be gathered.
    if (!pchan->bone || !(pchan->bone->layer & arm->layer) || !pchan->mpath) {
      continue;
    }
    auto *mpt = MEM_calloc_struct<MPathTarget>("MPathTarget PoseBone");
    if (mpt) {
      mpt->mpath = pchan->mpath;
      mpt->ob = ob;
      mpt->pchan = pchan;
      QVI_list_push_back(targets, mpt);
    }
  }
}

void QKE_motionpath_bake(Scene *scene, ListBase *targets)
{
  if (!scene || !targets || !targets->first) {
    return;
  }
  const int cfra = scene->r.cfra;
  // The span starts from the current frame and is widened: with current frame 50 and one path from
  // 100 to 110, frames 50 to 110 are evaluated.
  int sfra = cfra, efra = cfra;
  for (MPathTarget *mpt = static_cast<MPathTarget *>(targets->first); mpt; mpt = mpt->next) {
    sfra = std::min(sfra, mpt->mpath->start_frame);
    efra = std::max(efra, mpt->mpath->end_frame);
  }
  if (sfra >= efra) {
    return;
  }
  for (int frame = sfra; frame <= efra; frame++) {
    scene->r.cfra = frame;
    QKE_scene_evaluate_frame(scene, scene->lay);
    for (MPathTarget *mpt = static_cast<MPathTarget *>(targets->first); mpt; mpt = mpt->next) {
      sample_target(mpt, frame);
    }
  }
  // Sampling moved the scene, so the saved frame is put back and evaluated again to bring the data
  // back in line with it.
  scene->r.cfra = cfra;
  QKE_scene_evaluate_frame(scene, scene->lay);
  for (MPathTarget *mpt = static_cast<MPathTarget *>(targets->first); mpt; mpt = mpt->next) {
    if (bAnimVizSettings *avs = settings_of(mpt->ob, mpt->pchan)) {
      avs->recalc &= ~ANIMVIZ_RECALC_PATHS;
    }
  }
}
