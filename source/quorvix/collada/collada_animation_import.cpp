/* COLLADA animation: curves become temporary F-curves while the document is parsed, and once
 * every node exists each animated node's matrix is sampled at its key frames and baked into
 * location, quaternion rotation and scale curves of its object's action. */
#include "collada_import_intern.h"

#include "COLLADAFWAnimation.h"
#include "COLLADAFWAnimationCurve.h"
#include "COLLADAFWMatrix.h"
#include "COLLADAFWRotate.h"
#include "COLLADAFWScale.h"
#include "COLLADAFWTranslate.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "pose_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>

using COLLADAFW::AnimationList;
using COLLADAFW::Transformation;

namespace
{

constexpr short CURVE_FLAG = 35; /* visible, selected, auto-clamped handles */

// Returns a zeroed curve that the caller owns. The path is duplicated, so bakeNodeAnimation can
// pass a stack buffer. A null path leaves rna_path null, as for the temporary curves, which are
// found through curves_ and not by path.
FCurve *new_curve(const char *path, int index)
{
  FCurve *fcu = static_cast<FCurve *>(MEM_alloc_block_zeroed(sizeof(FCurve), "FCurve"));
  fcu->flag = CURVE_FLAG;
  fcu->array_index = index;
  if (path) {
    fcu->rna_path = QVI_str_dup_n(path, std::strlen(path));
  }
  return fcu;
}

/* A key in frame order with the user's interpolation, automatic handles and full selection; a
 * key already at the frame takes the value. The animation editors' insertion sits above this
 * module, so the kernel's key search places it. */
void insert_key(FCurve *fcu, float frame, float value)
{
  BezTriple key{};
  // Provisional handle positions one frame to either side, level with the key. Callers run
  // QKE_fcurve_recalc_handles after inserting, which places the automatic handles from the
  // neighbouring keys.
  key.vec[0][0] = frame - 1.0f;
  key.vec[1][0] = frame;
  key.vec[2][0] = frame + 1.0f;
  key.vec[0][1] = key.vec[1][1] = key.vec[2][1] = value;
  key.ipo = QKE_userdef.ipo_new;
  key.h1 = key.h2 = HD_AUTO;
  key.f1 = key.f2 = key.f3 = 1;
  int replace = 0;
  // An empty curve has no key array to search, so its first key goes to index 0. Otherwise the
  // result is the index that keeps the array ordered by frame, and replace reports a key already
  // at this frame.
  const int at = fcu->bezt ? binarysearch_bezt_index(fcu->bezt, frame, fcu->totvert, &replace) : 0;
  if (fcu->bezt && replace) {
    // The handles take the new value along with the key. Nothing is allocated and totvert stays as
    // it is, so a repeated frame ends up with the last value inserted.
    fcu->bezt[at].vec[0][1] = fcu->bezt[at].vec[1][1] = fcu->bezt[at].vec[2][1] = value;
    return;
  }
  // The array holds exactly totvert keys, so it is reallocated for one more and the old keys are
  // copied around a gap at index at. Inserting frame 5 between keys at 1 and 10 gives at = 1: the
  // key at 1 stays at index 0 and the key at 10 moves to index 2.
  BezTriple *grown = static_cast<BezTriple *>(
      MEM_alloc_block_zeroed(sizeof(BezTriple) * size_t(fcu->totvert + 1), "beztriple"));
  if (fcu->bezt) {
    std::copy(fcu->bezt, fcu->bezt + at, grown);
    std::copy(fcu->bezt + at, fcu->bezt + fcu->totvert, grown + at + 1);
    MEM_free_block(fcu->bezt);
  }
  grown[at] = key;
  fcu->bezt = grown;
  fcu->totvert++;
}

// Indexed by the transformation type's enum value, so the order must stay matrix, translate,
// rotate, scale. The arguments are the node id and the binding index.
const char *const KIND_LABEL[4] = {"%s.matrix (binding %u)", "%s.translate (binding %u)",
                                   "%s.rotate (binding %u)", "%s.scale (binding %u)"};

} // namespace

// made_ owns the temporary curves, while curves_ holds the same pointers for lookup by animation
// id. Baked curves are not entered in made_, so those handed to an action outlive the importer.
CurveImporter::~CurveImporter()
{
  for (FCurve *fcu : made_) {
    QKE_fcurve_destroy(fcu);
  }
  if (!made_.empty()) {
    std::fprintf(stderr, "removed %u unused curves\n", unsigned(made_.size()));
  }
}

// Unsupported animations are reported and skipped but still return true, so they do not count as a
// failed read.
bool CurveImporter::readAnimation(const COLLADAFW::Animation *animation)
{
  if (animation->getAnimationType() == COLLADAFW::Animation::ANIMATION_FORMULA) {
    std::fprintf(stderr, "FORMULA animation type is not supported yet.\n");
    return true;
  }
  // The downcast is valid because formula animations, the other kind, have already returned.
  const COLLADAFW::AnimationCurve *curve = static_cast<const COLLADAFW::AnimationCurve *>(animation);
  if (curve->getInPhysicalDimension() != COLLADAFW::PHYSICAL_DIMENSION_TIME) {
    std::fprintf(stderr, "Inputs physical dimension is not time. \n");
    return true;
  }
  switch (curve->getInterpolationType()) {
    case COLLADAFW::AnimationCurve::INTERPOLATION_LINEAR:
    case COLLADAFW::AnimationCurve::INTERPOLATION_BEZIER:
      makeCurves(curve);
      break;
    case COLLADAFW::AnimationCurve::INTERPOLATION_MIXED:
      std::fprintf(stderr, "MIXED anim interpolation type is not supported yet.\n");
      break;
    default:
      std::fprintf(stderr, "CARDINAL, HERMITE, BSPLINE and STEP anim interpolation types not "
                           "supported yet.\n");
      break;
  }
  return true;
}

// Splits one animation into a separate curve per output component: 1 for a single value, 3 for a
// vector, 16 for a matrix. A component is identified by its position in the list, so the push
// order matters to evaluateTransformation.
void CurveImporter::makeCurves(const COLLADAFW::AnimationCurve *curve)
{
  // Key times are in seconds and F-curves run in frames. At frs_sec 24 and frs_sec_base 1.0, a key
  // at 2 s lands on frame 48.
  const float fps = float(scene_->r.frs_sec) / scene_->r.frs_sec_base;
  // This lookup creates the entry before the dimension is checked, so an unsupported animation
  // leaves an empty list. Later code sees that as a count of 0, the same as an unknown id.
  std::vector<FCurve *> &list = curves_[curve->getUniqueId()];
  const size_t dim = curve->getOutDimension();
  if (dim != 1 && dim != 3 && dim != 16) {
    std::fprintf(stderr, "Output dimension of %d is not yet supported (animation id = %s)\n",
                 int(dim), curve->getOriginalId().c_str());
    return;
  }
  const size_t keys = curve->getInputValues().getValuesCount();
  for (size_t c = 0; c < dim; c++) {
    FCurve *fcu = new_curve(nullptr, 0);
    for (size_t i = 0; i < keys; i++) {
      // Output values are interleaved by key. With dim 3, component 1 of key 2 is read from index
      // 2 * 3 + 1 = 7.
      insert_key(fcu, collada_value_at(curve->getInputValues(), i) * fps,
                 collada_value_at(curve->getOutputValues(), i * dim + c));
    }
    // Done once after the last key, since automatic handles depend on the neighbouring keys.
    QKE_fcurve_recalc_handles(fcu);
    list.push_back(fcu);
    made_.push_back(fcu);
  }
}

// Keeps the pointer, not a copy, so the list must stay alive for as long as nodes are sampled and
// baked. A second list with the same id replaces the first.
void CurveImporter::readAnimationList(const AnimationList *list)
{
  lists_[list->getUniqueId()] = list;
}

namespace
{

/* The scale of m, negative where it mirrors, and m's axes made a rotation. An object's mirroring
 * comes from its scale elements (signs, per axis); when they do not account for it (a matrix
 * element mirrors), all three scales turn negative, as the kernel splits a mirroring matrix. */
void signed_scale_split(float m[4][4], const float *signs, float size[3])
{
  QVI_m4_axis_lengths(size, m);
  const bool mirrors = QVI_m4_is_negative(m);
  // The signs are used when their product agrees with the matrix. Signs (-1, -1, 1) on a matrix
  // that does not mirror agree, since two flips amount to a rotation, so x and y come out negative
  // and z positive.
  const bool explained = signs && (signs[0] * signs[1] * signs[2] < 0.0f) == mirrors;
  for (int c = 0; c < 3; c++) {
    const float sign = explained ? signs[c] : (mirrors ? -1.0f : 1.0f);
    if (sign < 0.0f) {
      size[c] = -size[c];
      // Scale and axis are negated together, so their product is unchanged. An x axis of (-2, 0,
      // 0) with a negative sign becomes scale -2 and axis (2, 0, 0), a direction that a quaternion
      // can represent.
      QVI_v3_negate(m[c], m[c]);
    }
  }
}

} // namespace

// Builds the matrix of one transformation at a frame from its animation curves. False means that
// no usable animation was found, and sampleNodeMatrix then falls back to the static value. The
// caller must pass an identity matrix, because the translation branch writes only its fourth row.
bool CurveImporter::evaluateTransformation(const Transformation *tm, float mat[4][4], float frame,
                                           const char *node_id)
{
  const Transformation::TransformationType type = tm->getTransformationType();
  // Besides rejecting the other types, this keeps type within the four entries of KIND_LABEL.
  if (type != Transformation::MATRIX && type != Transformation::TRANSLATE &&
      type != Transformation::ROTATE && type != Transformation::SCALE) {
    std::fprintf(stderr, "animation of transformation %d is not supported yet\n", int(type));
    return false;
  }
  auto found = lists_.find(tm->getAnimationList());
  if (found == lists_.end() || found->second->getAnimationBindings().getCount() == 0) {
    return false;
  }
  const AnimationList::AnimationBindings &bindings = found->second->getAnimationBindings();
  // Starts from the static translation or scale, so axes without a binding keep their value. If
  // only Y is animated on a translation of (1, 2, 3), x stays 1 and z stays 3.
  float vec[3] = {0.0f, 0.0f, 0.0f};
  if (type == Transformation::TRANSLATE || type == Transformation::SCALE) {
    const COLLADABU::Math::Vector3 &v =
        type == Transformation::TRANSLATE
            ? static_cast<const COLLADAFW::Translate *>(tm)->getTranslation()
            : static_cast<const COLLADAFW::Scale *>(tm)->getScale();
    vec[0] = float(v[0]);
    vec[1] = float(v[1]);
    vec[2] = float(v[2]);
  }
  for (unsigned i = 0; i < bindings.getCount(); i++) {
    const AnimationList::AnimationBinding &binding = bindings[i];
    // A shared empty list lets curves bind by reference whether or not the animation is known. An
    // unknown id then fails the count checks below instead of needing its own branch.
    static const std::vector<FCurve *> none;
    auto cit = curves_.find(binding.animation);
    const std::vector<FCurve *> &curves = cit == curves_.end() ? none : cit->second;
    const unsigned count = unsigned(curves.size());
    char label[100];
    QVI_str_format_bounded(label, sizeof(label), KIND_LABEL[int(type)], node_id, i);
    if (binding.animationClass == AnimationList::UNKNOWN_CLASS) {
      std::fprintf(stderr, "%s: UNKNOWN animation class\n", label);
      continue;
    }
    switch (type) {
      case Transformation::ROTATE: {
        if (count != 1) {
          std::fprintf(stderr, "expected 1 curve, got %u\n", count);
          return false;
        }
        if (binding.animationClass != AnimationList::ANGLE) {
          std::fprintf(stderr, "%s: animation class %d is not supported yet\n", label,
                       int(binding.animationClass));
          return false;
        }
        const COLLADABU::Math::Vector3 &a =
            static_cast<const COLLADAFW::Rotate *>(tm)->getRotationAxis();
        const float axis[3] = {float(a[0]), float(a[1]), float(a[2])};
        // The curve supplies the angle and the element supplies the axis. The angle is used as
        // stored, so it has to be in radians by now, which bakeNodeAnimation sees to for rotation
        // curves before sampling.
        QVI_axis_angle_to_m4(mat, axis, QKE_fcurve_value_at(curves[0], frame));
        return true;
      }
      case Transformation::TRANSLATE:
      case Transformation::SCALE: {
        const bool xyz = binding.animationClass == AnimationList::POSITION_XYZ;
        if (xyz && count != 3) {
          std::fprintf(stderr, "%s: expected 3 curves, got %u\n", label, count);
          return false;
        }
        if (!xyz && count != 1) {
          std::fprintf(stderr, "%s: expected 1 curve, got %u\n", label, count);
          return false;
        }
        switch (binding.animationClass) {
          case AnimationList::POSITION_XYZ:
            for (int c = 0; c < 3; c++) {
              vec[c] = QKE_fcurve_value_at(curves[size_t(c)], frame);
            }
            break;
          case AnimationList::POSITION_X:
          case AnimationList::POSITION_Y:
          case AnimationList::POSITION_Z:
            // The three single-axis classes are consecutive, so the difference is the component
            // index: POSITION_Z gives 2. Separate X, Y and Z bindings each fill their own slot
            // over successive passes of the loop.
            vec[binding.animationClass - AnimationList::POSITION_X] =
                QKE_fcurve_value_at(curves[0], frame);
            break;
          default:
            std::fprintf(stderr, "%s: animation class %d is not supported yet\n", label,
                         int(binding.animationClass));
            break;
        }
        break;
      }
      default: { /* matrix */
        if (count != 16) {
          std::fprintf(stderr, "%s: expected 16 curves, got %u\n", label, count);
          return false;
        }
        COLLADABU::Math::Matrix4 m;
        for (int r = 0; r < 4; r++) {
          for (int c = 0; c < 4; c++) {
            // The sixteen curves are in row-major order, as makeCurves stored them: curve 7 is row
            // 1, column 3.
            m.setElement(r, c, QKE_fcurve_value_at(curves[size_t(4 * r + c)], frame));
          }
        }
        DocumentUnits::matrixFromCollada(m, mat);
        return true;
      }
    }
  }
  // Reached by translations and scales once their bindings have been gathered in vec. Scale goes
  // on the diagonal, translation into the fourth row.
  if (type == Transformation::SCALE) {
    QVI_m4_identity(mat);
    mat[0][0] = vec[0];
    mat[1][1] = vec[1];
    mat[2][2] = vec[2];
  }
  else {
    mat[3][0] = vec[0];
    mat[3][1] = vec[1];
    mat[3][2] = vec[2];
  }
  return true;
}

// Multiplies the node's transformations, in document order, into one local matrix at the given
// frame, mixing animated elements with static ones. scale_signs may be null. Otherwise it receives
// the sign per axis over the scale elements, which signed_scale_split needs because a matrix alone
// does not show which axis was flipped.
void CurveImporter::sampleNodeMatrix(const COLLADAFW::Node *node, float frame, float mat[4][4],
                                     float scale_signs[3])
{
  QVI_m4_identity(mat);
  if (scale_signs) {
    scale_signs[0] = scale_signs[1] = scale_signs[2] = 1.0f;
  }
  const COLLADAFW::TransformationPointerArray &tms = node->getTransformations();
  for (size_t i = 0; i < tms.getCount(); i++) {
    const Transformation *tm = tms[i];
    float m[4][4];
    QVI_m4_identity(m);
    if (!evaluateTransformation(tm, m, frame, node->getOriginalId().c_str())) {
      const Transformation::TransformationType type = tm->getTransformationType();
      if (type == Transformation::LOOKAT || type == Transformation::SKEW) {
        // Look-at and skew elements leave m as identity, so they add nothing to the result.
        std::fprintf(stderr, "unsupported transformation type %d\n", int(type));
      }
      else {
        transformationMatrix(tm, m);
      }
    }
    if (scale_signs && tm->getTransformationType() == Transformation::SCALE) {
      for (int c = 0; c < 3; c++) {
        if (m[c][c] < 0.0f) {
          // Toggled rather than set, so two scale elements that both flip x cancel out.
          scale_signs[c] = -scale_signs[c];
        }
      }
    }
    float acc[4][4];
    // The newer element is the first operand and the accumulated outer transform the second, the
    // same order as own and parent in chain_rest. The product goes to acc because mat is also an
    // input.
    QVI_m4_mul(acc, m, mat);
    QVI_m4_copy(mat, acc);
  }
}

namespace
{

/* Depth first from node towards target, carrying the rest matrix of each node on the way;
 * true when target was reached, with its parent's rest matrix in out. */
bool chain_rest(const CurveImporter &ci, const SkinImporter &skins, const COLLADAFW::Node *node,
                const COLLADAFW::Node *target, const float parent_rest[4][4], float out[4][4],
                void (*compose)(const CurveImporter &, const COLLADAFW::Node *, float[4][4]))
{
  float rest[4][4];
  // A node with a skin bind matrix takes it as its whole rest matrix, and its parents no longer
  // count. Other nodes compose their own matrix with the rest matrix carried down to them. At the
  // root parent_rest is null and the own matrix stands alone.
  if (!skins.skinBindMatrix(node, rest)) {
    float own[4][4];
    compose(ci, node, own);
    if (parent_rest) {
      QVI_m4_mul(rest, own, parent_rest);
    }
    else {
      QVI_m4_copy(rest, own);
    }
  }
  const COLLADAFW::NodePointerArray &children = node->getChildNodes();
  for (size_t i = 0; i < children.getCount(); i++) {
    if (children[i] == target) {
      // rest belongs to the node whose child is the target, so the target's own transform is not
      // included.
      QVI_m4_copy(out, rest);
      return true;
    }
    if (chain_rest(ci, skins, children[i], target, rest, out, compose)) {
      return true;
    }
  }
  return false;
}

} // namespace

// Gives the combined rest matrix of the nodes above node, from root down to its parent. The result
// is identity when node is the root, and it stays identity when node is not found below root.
void CurveImporter::ancestorChainMatrix(const COLLADAFW::Node *root, const COLLADAFW::Node *node,
                                        float mat[4][4]) const
{
  QVI_m4_identity(mat);
  if (root == node) {
    return;
  }
  chain_rest(*this, *skins_, root, node, nullptr, mat,
             [](const CurveImporter &ci, const COLLADAFW::Node *n, float m[4][4]) {
               ci.composeNodeMatrix(n, m);
             });
}

// Gives the joint's full rest matrix: the skin's bind matrix if there is one, otherwise its own
// matrix under the chain of its ancestors. bakeNodeAnimation measures joint motion against it.
void CurveImporter::bindOrRestMatrix(const COLLADAFW::Node *root, const COLLADAFW::Node *node,
                                     float mat[4][4]) const
{
  if (skins_->skinBindMatrix(node, mat)) {
    return;
  }
  float own[4][4], chain[4][4];
  composeNodeMatrix(node, own);
  ancestorChainMatrix(root, node, chain);
  QVI_m4_mul(mat, own, chain);
}

// Bakes one kind of transformation per call: 0 matrix, 1 translate, 2 rotate, 3 scale. The kind
// decides which curves supply key frames and which channels are written, but sampling evaluates
// the node's whole transformation stack. A node missing from root_joints serves as its own root. A
// missing object, a missing bone or a lack of key frames ends the call before any action is
// created.
void CurveImporter::bakeNodeAnimation(
    const COLLADAFW::Node *node, UidMap &objects,
    std::map<COLLADAFW::UniqueId, const COLLADAFW::Node *> &root_joints, int kind)
{
  auto root_it = root_joints.find(node->getUniqueId());
  const COLLADAFW::Node *root = root_it == root_joints.end() ? node : root_it->second;
  const bool is_joint = node->getType() == COLLADAFW::Node::JOINT;
  Object *ob = nullptr;
  if (is_joint) {
    // A joint has no object of its own. Its curves go into the action of the armature object that
    // holds its bone.
    ob = skins_->ownerArmature(node);
  }
  else {
    auto target = objects.find(node->getUniqueId());
    ob = target == objects.end() ? nullptr : target->second;
  }
  if (ob == nullptr) {
    std::fprintf(stderr, "cannot find Object for Node with id=\"%s\"\n",
                 node->getOriginalId().c_str());
    return;
  }
  const std::string bone_name =
      node->getOriginalId().empty() ? node->getName() : node->getOriginalId();

  // Indexed by kind, in the same order as KIND_LABEL.
  static const Transformation::TransformationType KIND_TYPE[4] = {
      Transformation::MATRIX, Transformation::TRANSLATE, Transformation::ROTATE,
      Transformation::SCALE};
  std::vector<float> frames;
  const COLLADAFW::TransformationPointerArray &tms = node->getTransformations();
  for (size_t t = 0; t < tms.getCount(); t++) {
    const Transformation *tm = tms[t];
    if (tm->getTransformationType() != KIND_TYPE[kind]) {
      continue;
    }
    auto list = lists_.find(tm->getAnimationList());
    if (list == lists_.end()) {
      continue;
    }
    const AnimationList::AnimationBindings &bindings = list->second->getAnimationBindings();
    for (size_t b = 0; b < bindings.getCount(); b++) {
      auto cit = curves_.find(bindings[b].animation);
      const unsigned count = cit == curves_.end() ? 0 : unsigned(cit->second.size());
      // A translate or scale binding for the whole vector needs three curves, the others one.
      // Matrix bindings are not compared here; evaluateTransformation requires their sixteen
      // curves when it samples.
      const int expected =
          (kind == 1 || kind == 3) && bindings[b].animationClass == AnimationList::POSITION_XYZ
              ? 3
              : 1;
      if (int(count) != expected && kind != 0) {
        std::fprintf(stderr, "expected %d curves, got %u\n", expected, count);
        continue;
      }
      if (count == 0) {
        continue;
      }
      for (FCurve *fcu : cit->second) {
        if (kind == 2) {
          for (int k = 0; k < fcu->totvert; k++) {
            for (int h = 0; h < 3; h++) {
              // Scales the values of the key and both its handles from degrees to radians, so 180
              // becomes about 3.1416. This changes the curve in place and must come before the
              // sampling loop, which reads the same curve.
              fcu->bezt[k].vec[h][1] *= 0.017453292519943295f;
            }
          }
          QKE_fcurve_recalc_handles(fcu);
        }
        for (int k = 0; k < fcu->totvert; k++) {
          const float f = fcu->bezt[k].vec[1][0];
          // Curves of one vector share their key times, so the frames repeat. Three curves keyed
          // at 1 and 10 yield two frames, not six.
          if (std::find(frames.begin(), frames.end(), f) == frames.end()) {
            frames.push_back(f);
          }
        }
      }
    }
  }
  // Filled and read for joints only; for other nodes they stay uninitialised.
  float rest_inv[4][4], bone_mat[4][4], bone_inv[4][4];
  if (is_joint) {
    float rest[4][4];
    bindOrRestMatrix(root, node, rest);
    Bone *bone = QKE_armature_bone_lookup(static_cast<bArmature *>(ob->data), bone_name.c_str());
    if (bone == nullptr) {
      std::fprintf(stderr, "cannot find bone \"%s\"\n", bone_name.c_str());
      return;
    }
    QVI_m4_copy(bone_mat, bone->arm_mat);
    QVI_m4_invert(bone_inv, bone_mat);
    QVI_m4_invert(rest_inv, rest);
  }
  // Leaving here keeps a node without usable keys from getting an empty action.
  if (frames.empty()) {
    return;
  }
  std::sort(frames.begin(), frames.end());

  struct Channel {
    const char *path;
    int index;
  };
  static const Channel MATRIX[10] = {
      {"rotation_quaternion", 0}, {"rotation_quaternion", 1}, {"rotation_quaternion", 2},
      {"rotation_quaternion", 3}, {"location", 0},            {"location", 1},
      {"location", 2},            {"scale", 0},               {"scale", 1},
      {"scale", 2}};
  // The kinds share one table: rotation is entries 0 to 3, location 4 to 6, scale 7 to 9. The
  // values array for a matrix is filled in the same order, so the two must change together.
  const Channel *channels = kind == 0 ? MATRIX : kind == 1 ? MATRIX + 4 : kind == 2 ? MATRIX : MATRIX + 7;
  const int count = kind == 0 ? 10 : kind == 2 ? 4 : 3;
  std::vector<FCurve *> baked;
  char joint_path[200] = "";
  if (is_joint) {
    skins_->jointPathOfNode(node, joint_path, sizeof(joint_path));
  }
  for (int c = 0; c < count; c++) {
    char path[200];
    if (is_joint) {
      // A bone's channel is addressed through the armature object, so the joint's path is put
      // before the property name.
      QVI_str_format_bounded(path, sizeof(path), "%s.%s", joint_path, channels[c].path);
    }
    else {
      QVI_str_copy_bounded(path, channels[c].path, sizeof(path));
    }
    baked.push_back(new_curve(path, channels[c].index));
  }
  float chain[4][4];
  if (is_joint) {
    // The ancestors are taken at rest, so one chain serves all the frames.
    ancestorChainMatrix(root, node, chain);
  }
  for (float f : frames) {
    float m[4][4], signs[3];
    sampleNodeMatrix(node, f, m, signs);
    if (is_joint) {
      /* The joint's motion relative to its rest pose, in the bone's own space. */
      float t[4][4], baked_mat[4][4];
      QVI_m4_mul(t, m, chain);
      // While the joint is in its rest pose, t equals the rest matrix and cancels against
      // rest_inv, and bone_inv then cancels against bone_mat. The result is identity: no location,
      // no rotation, scale 1.
      QVI_m4_mul_chain(baked_mat, bone_inv, t, rest_inv, bone_mat);
      QVI_m4_copy(m, baked_mat);
    }
    float values[10];
    float quat[4], size[3];
    // Must run before the quaternion is taken, since it removes mirroring from the axes of m. The
    // location row is not touched. Joints pass no signs, so a mirroring joint matrix gets three
    // negative scales.
    signed_scale_split(m, is_joint ? nullptr : signs, size);
    QVI_m4_to_quat(quat, m);
    const float *loc = m[3];
    if (kind == 0) {
      std::copy(quat, quat + 4, values);
      std::copy(loc, loc + 3, values + 4);
      std::copy(size, size + 3, values + 7);
    }
    else if (kind == 1) {
      std::copy(loc, loc + 3, values);
    }
    else if (kind == 2) {
      std::copy(quat, quat + 4, values);
    }
    else {
      std::copy(size, size + 3, values);
    }
    for (int c = 0; c < count; c++) {
      insert_key(baked[size_t(c)], f, values[c]);
      QKE_fcurve_recalc_handles(baked[size_t(c)]);
    }
  }

  AnimData *adt = QKE_animdata_ensure(&ob->id);
  // An existing action is reused, so separate calls for translate, rotate and scale collect their
  // curves in one action.
  if (adt && !adt->action) {
    adt->action = QKE_action_create("Action");
    if (adt->action) {
      adt->action->id.flag &= ~ID_FLAG_FAKEUSER;
      // The animation data just assigned is the new action's single user.
      adt->action->id.us = 1;
    }
  }
  if (adt == nullptr || adt->action == nullptr) {
    std::fprintf(stderr, "ERROR: Couldn't add AnimData (ID = %s) \n", ob->id.name);
    for (FCurve *fcu : baked) {
      // No action has taken the baked curves yet, so they are freed here.
      QKE_fcurve_destroy(fcu);
    }
    return;
  }
  for (FCurve *fcu : baked) {
    if (is_joint) {
      groupBoneCurve(adt->action, bone_name.c_str(), fcu);
    }
    else {
      QVI_list_push_back(&adt->action->curves, fcu);
    }
  }
  // Quaternion curves take effect only when the channel's rotation mode is quaternion, so it is
  // switched for the kinds that write them. Location and scale bakes leave the mode alone.
  if (kind == 0 || kind == 2) {
    if (is_joint) {
      if (bPoseChannel *chan = QKE_pose_channel_lookup(ob->pose, bone_name.c_str())) {
        chan->rotmode = ROT_MODE_QUAT;
      }
    }
    else {
      ob->rotmode = ROT_MODE_QUAT;
    }
  }
}

// Adds a curve to the action group named after the bone and creates the group on first use, so the
// later curves of that bone join it. Ownership of the curve passes to the action.
void CurveImporter::groupBoneCurve(bAction *act, const char *name, FCurve *fcu)
{
  bActionGroup *group = QKE_action_group_lookup(act, name);
  if (group == nullptr) {
    group = static_cast<bActionGroup *>(MEM_alloc_block_zeroed(sizeof(bActionGroup), "bActionGroup"));
    group->flag = 1;
    QVI_str_copy_bounded(group->name, name, sizeof(group->name));
    QVI_list_push_back(&act->groups, group);
    // The group is linked into the list first, because the unique name is worked out against the
    // other members of act->groups.
    QVI_list_make_unique_name(&act->groups, group, "Group", '.', offsetof(bActionGroup, name),
                              sizeof(group->name));
  }
  QKE_action_group_insert_fcurve(act, group, fcu);
}
