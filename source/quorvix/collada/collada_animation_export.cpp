/* Animation export: object F-curves taken over key by key, and bone channels sampled at their
 * key frames. */
#include "collada_export_intern.h"

#include "COLLADASWSource.h"

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_object_transform.h"

#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Turns the action of an object into animation elements, starting from writeObjectAnimation().
// Plain objects pass their usable curves straight on, while armatures are walked bone by bone and
// have their pose evaluated at the frames where the bone has keys. Both ways meet in
// writeAnimation(), and transformSid() names the transform element that is driven. Sampling
// changes curve flags, the armature's flag and the pose while it runs, so the steps that put them
// back belong to it and must not be skipped by an early return.
enum { KIND_ROTATION = 0, KIND_SCALE = 1, KIND_LOCATION = 2 };

constexpr int RECALC_ANIM = 2;
const char *const AXIS_LETTERS[3] = {"X", "Y", "Z"};

// The last dot counts, so dots inside a bone name do no harm: pose.bones["a.b"].scale gives scale.
// A path without a dot is returned whole.
const char *lastSegment(const char *path)
{
  const char *dot = std::strrchr(path, '.');
  return dot ? dot + 1 : path;
}

// The closing quote and bracket belong to the prefix; without them the curves of a bone "Arm"
// would also match those of "Arm.L".
std::string bonePrefix(const Bone *bone)
{
  char prefix[256];
  std::snprintf(prefix, sizeof(prefix), "pose.bones[\"%s\"]", bone->name);
  return prefix;
}

// Joins the parts with underscores and cuts the result to 199 characters.
std::string boundedId(const std::string &a, const std::string &b, const std::string &c)
{
  char id[200];
  std::snprintf(id, sizeof(id), "%s_%s_%s", a.c_str(), b.c_str(), c.c_str());
  return id;
}

}  // namespace

// A path, when given, decides the kind and the kind argument is ignored; an unknown property gives
// an empty string. rotation_euler with X becomes rotationX.ANGLE. location with Y becomes
// location.Y, or plain location when append_axis is false.
std::string transformSid(const char *path, int kind, const char *axis, bool append_axis)
{
  if (path) {
    const char *segment = lastSegment(path);
    if (std::strstr(segment, "rotation")) {
      kind = KIND_ROTATION;
    }
    else if (std::strcmp(segment, "scale") == 0) {
      kind = KIND_SCALE;
    }
    else if (std::strcmp(segment, "location") == 0) {
      kind = KIND_LOCATION;
    }
    else {
      return "";
    }
  }
  const std::string letter = axis ? axis : "";
  switch (kind) {
    case KIND_ROTATION:
      return "rotation" + letter + ".ANGLE";
    case KIND_SCALE:
    case KIND_LOCATION: {
      std::string sid = kind == KIND_SCALE ? "scale" : "location";
      if (append_axis && axis) {
        sid += "." + letter;
      }
      return sid;
    }
    default:
      return "";
  }
}

// Frame 50 at 25 frames per second and a base of 1 is 2 seconds. The scene's start frame is not
// subtracted.
float AnimationExporter::frameToSeconds(float frame) const
{
  return frame * scene_->r.frs_sec_base / float(scene_->r.frs_sec);
}

// Expects times.size() * stride floats in values, stored key by key: 4 keys with stride 3 need 12.
// The sources come first because the sampler refers to them by id, as the channel does to the
// sampler.
void AnimationExporter::writeAnimation(const std::string &id, const std::vector<float> &times,
                                       const float *values, int stride,
                                       const std::vector<std::string> &params,
                                       const std::string &target)
{
  const unsigned long count = static_cast<unsigned long>(times.size());
  openAnimation(id);
  {
    // Each source is finished within its own block before the next is opened, since all of them
    // write to the same stream.
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, id + "-input", count, {"TIME"});
    for (float t : times) {
      source.appendValues(t);
    }
    source.finish();
  }
  {
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, id + "-output", count, params, static_cast<unsigned long>(stride));
    for (size_t i = 0; i < times.size() * size_t(stride); i++) {
      source.appendValues(values[i]);
    }
    source.finish();
  }
  {
    /* Handles are not carried over: every key interpolates linearly. */
    COLLADASW::NameSource source(mSW);
    openSource(source, id + "-interpolation", count, {"INTERPOLATION"});
    for (size_t i = 0; i < times.size(); i++) {
      source.appendValues(std::string("LINEAR"));
    }
    source.finish();
  }
  const std::string sampler_id = id + "-sampler";
  COLLADASW::LibraryAnimations::Sampler sampler(mSW, sampler_id);
  sampler.addInput(COLLADASW::InputSemantic::INPUT, localUri(id + "-input"));
  sampler.addInput(COLLADASW::InputSemantic::OUTPUT, localUri(id + "-output"));
  sampler.addInput(COLLADASW::InputSemantic::INTERPOLATION, localUri(id + "-interpolation"));
  addSampler(sampler);
  addChannel(localUri(sampler_id), target);
  closeAnimation();
}

void AnimationExporter::writeObjectAnimation(Object *ob)
{
  if (!ob->adt || !ob->adt->action) {
    return;
  }
  if (ob->type == EXPORT_OB_ARMATURE) {
    const bArmature *arm = static_cast<const bArmature *>(ob->data);
    if (!arm) {
      return;
    }
    // Visits the root bones only; writeBoneAnimation() reaches the children by itself.
    for (Bone *bone = static_cast<Bone *>(arm->bonebase.first); bone; bone = bone->next) {
      writeBoneAnimation(ob, bone);
    }
    return;
  }
  for (FCurve *fcu = static_cast<FCurve *>(ob->adt->action->curves.first); fcu; fcu = fcu->next) {
    if (!fcu->rna_path) {
      continue;
    }
    // Whole paths are compared, so curves on nested properties are passed over. Euler curves count
    // only with rotmode 1; in other modes the object's rotation curves are left out.
    const bool taken = std::strcmp(fcu->rna_path, "location") == 0 ||
                       std::strcmp(fcu->rna_path, "scale") == 0 ||
                       (std::strcmp(fcu->rna_path, "rotation_euler") == 0 && ob->rotmode == 1);
    /* Channels past Z have no transform element to drive. */
    if (taken && fcu->array_index >= 0 && fcu->array_index < 3) {
      writeCurveAnimation(fcu, ob);
    }
  }
}

void AnimationExporter::writeCurveAnimation(const FCurve *fcu, Object *ob)
{
  // Relies on the caller having checked that array_index is between 0 and 2.
  const char *axis = AXIS_LETTERS[fcu->array_index];
  const std::string id = boundedId(objectId(ob), fcu->rna_path, axis);
  const bool rotation = std::strstr(fcu->rna_path, "rotation") != nullptr;
  std::vector<float> times, values;
  for (int i = 0; i < fcu->totvert; i++) {
    const BezTriple &key = fcu->bezt[i];
    // vec[1] is the key itself, with the frame first and the value second; the handles in vec[0]
    // and vec[2] are not read. Rotation values are converted from radians to degrees.
    times.push_back(frameToSeconds(key.vec[1][0]));
    values.push_back(rotation ? toDegrees(key.vec[1][1]) : key.vec[1][1]);
  }
  // The kind of -1 is never used, because the path is not null.
  writeAnimation(id, times, values.data(), 1, {rotation ? "ANGLE" : axis},
                 objectId(ob) + "/" + transformSid(fcu->rna_path, -1, axis, true));
}

// Writes a bone's three channels before going down to its children. The data check matters because
// sampleBoneChannel() reads adt->action without testing adt.
void AnimationExporter::writeBoneAnimation(Object *armature, Bone *bone)
{
  if (!armature->adt) {
    return;
  }
  sampleBoneChannel(armature, bone, KIND_ROTATION);
  sampleBoneChannel(armature, bone, KIND_SCALE);
  sampleBoneChannel(armature, bone, KIND_LOCATION);
  for (Bone *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    writeBoneAnimation(armature, child);
  }
}

// Collects the frames at which curves of this bone and property have keys, samples the bone there
// and writes the result. Without such keys nothing is written, though the pose is still solved
// again at the end.
void AnimationExporter::sampleBoneChannel(Object *armature, Bone *bone, int kind)
{
  bPoseChannel *pchan =
      armature->pose ? QKE_pose_channel_lookup(armature->pose, bone->name) : nullptr;
  if (!pchan || !armature->adt->action) {
    return;
  }
  const char *property = nullptr;
  if (kind == KIND_ROTATION) {
    // A negative rotmode gets no property, which leaves the frame list empty and the rotation
    // unwritten.
    property = pchan->rotmode >= 1 ? "rotation_euler" :
               pchan->rotmode == 0 ? "rotation_quaternion" :
                                     nullptr;
  }
  else {
    property = kind == KIND_SCALE ? "scale" : "location";
  }
  std::vector<float> frames;
  if (property) {
    const std::string prefix = bonePrefix(bone);
    for (const FCurve *fcu = static_cast<const FCurve *>(armature->adt->action->curves.first); fcu;
         fcu = fcu->next) {
      if (!fcu->rna_path || std::strncmp(fcu->rna_path, prefix.c_str(), prefix.size()) != 0 ||
          std::strcmp(lastSegment(fcu->rna_path), property) != 0) {
        continue;
      }
      for (int i = 0; i < fcu->totvert; i++) {
        const float frame = fcu->bezt[i].vec[1][0];
        // Curves for X, Y and Z often share frames, and each frame may appear once only. Keys at 1
        // and 10 on X and at 1 and 5 on Y collect as 1, 10, 5 and are sorted to 1, 5, 10.
        if (std::find(frames.begin(), frames.end(), frame) == frames.end()) {
          frames.push_back(frame);
        }
      }
    }
    /* A sampler's input must run forward in time. */
    std::sort(frames.begin(), frames.end());
  }

  bArmature *arm = static_cast<bArmature *>(armature->data);
  const int flag = arm->flag;
  const bool was_rest = (arm->flag & 0x1) != 0;
  // The bit is off while sampling. The whole pose is solved once here because sampling solves a
  // single channel and reads its parent's matrix, which must already be up to date.
  if (was_rest) {
    arm->flag &= ~0x1;
    QKE_pose_solve(scene_, armature);
  }
  if (!frames.empty()) {
    // Three floats per frame for all kinds, since quaternion rotations are sampled as Euler angles
    // too.
    std::vector<float> values(frames.size() * 3, 0.0f);
    sampleBoneMatrices(values, frames, kind, bone, armature);
    if (kind == KIND_ROTATION) {
      // Rotation has one target per axis, so the triples are split into three animations with one
      // value per key. Scale and location go out as whole triples.
      std::vector<float> component(frames.size());
      for (int axis = 0; axis < 3; axis++) {
        for (size_t i = 0; i < frames.size(); i++) {
          component[i] = values[i * 3 + size_t(axis)];
        }
        writeSampledAnimation(frames, component.data(), kind, axis, armature, bone);
      }
    }
    else {
      writeSampledAnimation(frames, values.data(), kind, -1, armature, bone);
    }
  }
  if (was_rest) {
    arm->flag = flag;
  }
  // Runs after the flag is restored, so that the matrices left over from sampling give way to a
  // pose solved under the armature's own setting.
  QKE_pose_solve(scene_, armature);
}

void AnimationExporter::sampleBoneMatrices(std::vector<float> &values,
                                           const std::vector<float> &frames, int kind,
                                           Bone *bone, Object *armature)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->pose, bone->name);
  if (!pchan) {
    return;
  }
  /* Only this bone's curves may move it while it is sampled; each curve's own disabled bit
   * comes back afterwards. */
  bAction *act = armature->adt->action;
  const std::string prefix = bonePrefix(bone);
  std::vector<short> saved;
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    // One entry per curve in list order; the loop at the end relies on that order, so the list
    // must not change in between.
    saved.push_back(fcu->flag & FCURVE_DISABLED);
    const bool own = fcu->rna_path &&
                     std::strncmp(fcu->rna_path, prefix.c_str(), prefix.size()) == 0;
    if (own) {
      // The bone's own curves are switched on even if they were disabled before. All its
      // properties count, not just the kind being sampled.
      fcu->flag &= ~FCURVE_DISABLED;
    }
    else {
      fcu->flag |= FCURVE_DISABLED;
    }
  }

  for (size_t i = 0; i < frames.size(); i++) {
    const float f = frames[i];
    const float t = QKE_scene_frame_to_time(scene_, armature, f, 0.0f);
    // The curves must be evaluated before the channel is solved, because solving builds pose_mat
    // from the values they write. The evaluation takes the plain frame, the solve the converted
    // time.
    QKE_animsys_eval_animdata(&armature->id, armature->adt, f, RECALC_ANIM);
    QKE_pose_channel_solve(scene_, armature, pchan, t, 1);
    float m[4][4];
    // A child is expressed relative to its parent: with an unturned parent at (0, 1, 0) and the
    // bone at (0, 3, 0), the translation row becomes (0, 2, 0). A root bone keeps its
    // armature-space matrix.
    if (pchan->parent) {
      float inv[4][4];
      QVI_m4_invert(inv, pchan->parent->pose_mat);
      QVI_m4_mul(m, pchan->pose_mat, inv);
    }
    else {
      std::memcpy(m, pchan->pose_mat, sizeof(m));
    }
    float *out = &values[i * 3];
    if (kind == KIND_ROTATION) {
      // The angles stay in radians here; writeSampledAnimation() converts them.
      QVI_m4_to_euler(out, m);
    }
    else if (kind == KIND_SCALE) {
      QVI_m4_axis_lengths(out, m);
    }
    else {
      std::memcpy(out, m[3], sizeof(float) * 3);
    }
  }

  size_t k = 0;
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next, k++) {
    // Puts back the disabled bit alone, so other flag bits keep whatever state they have by now.
    fcu->flag = short((fcu->flag & ~FCURVE_DISABLED) | saved[k]);
  }
}

// An axis of 0 to 2 means one rotation angle per frame; -1 means three values per frame, for scale
// or location.
void AnimationExporter::writeSampledAnimation(const std::vector<float> &frames,
                                              const float *values, int kind, int axis,
                                              Object *armature, Bone *bone)
{
  if (frames.empty()) {
    return;
  }
  const char *letter = axis >= 0 ? AXIS_LETTERS[axis] : nullptr;
  const std::string sid = transformSid(nullptr, kind, letter, false);
  /* Bones whose joints needed a suffix need it here too, or their animations share an id. */
  const std::string id =
      boundedId(objectId(armature), safeId(bone->name) + jointIdSuffix(armature, bone), sid);
  std::vector<float> times;
  for (float f : frames) {
    times.push_back(frameToSeconds(f));
  }
  const std::string target = jointId(armature, bone) + "/" + sid;
  // A letter is present only for rotation, so it also decides whether the values need converting
  // to degrees.
  if (letter) {
    std::vector<float> degrees(frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
      degrees[i] = toDegrees(values[i]);
    }
    writeAnimation(id, times, degrees.data(), 1, {"ANGLE"}, target);
  }
  else {
    writeAnimation(id, times, values, 3, {"X", "Y", "Z"}, target);
  }
}
