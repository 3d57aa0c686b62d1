/* Armature skinning: a 100k-vertex mesh, each vertex weighted to 4 of 64 posed bones, deformed
 * with linear blending and with dual quaternions, side by side with the same skinning written
 * with GLM (glm::mat4, glm::dualquat) and Eigen over the same bones and weights. Items are
 * vertex-bone influences (vertices x 4). */

#include "QKE_armature.h"
#include "QKE_armature_deform.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/dual_quaternion.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// Flat influence indices v * kWeights + k reach 399,999 and are computed as int before being
// widened.
constexpr int kVerts = 100000;
constexpr int kBones = 64;
constexpr int kWeights = 4;

/* Bones, poses and weights shared by the three. */
struct Rig {
  // The rotations and translations describe the same transforms as the matrices, bone by bone, so
  // the linear and the dual quaternion versions start from one pose.
  std::vector<glm::quat> rotations;
  std::vector<glm::vec3> translations;
  std::vector<glm::mat4> matrices; /* the same memory layout as a 4x4 of ours */
  std::vector<glm::vec3> rest;
  std::vector<int> bone_of;      /* kWeights per vertex */
  std::vector<float> weight_of;  /* kWeights per vertex, summing to 1 */

  Rig()
  {
    // The fixed seed repeats the same sequence in each run. Adding or moving a draw changes all
    // the values after it.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int b = 0; b < kBones; b++) {
      glm::vec3 axis(unit(rng), unit(rng), unit(rng));
      // The small shift keeps an all-zero draw from reaching normalize, which would divide by
      // zero.
      axis = glm::normalize(axis + glm::vec3(0.0f, 0.0f, 0.01f));
      // At most 1.5 radians, about 86 degrees, either way.
      const glm::quat q = glm::angleAxis(unit(rng) * 1.5f, axis);
      const glm::vec3 t(unit(rng), unit(rng), unit(rng));
      rotations.push_back(q);
      translations.push_back(t);
      glm::mat4 m = glm::mat4_cast(q);
      // GLM is column-major, so column 3 is the translation: a point is rotated first and then
      // moved.
      m[3] = glm::vec4(t, 1.0f);
      matrices.push_back(m);
    }
    for (int v = 0; v < kVerts; v++) {
      rest.emplace_back(unit(rng) * 4.0f, unit(rng) * 4.0f, unit(rng) * 4.0f);
      float w[kWeights], total = 0.0f;
      for (int k = 0; k < kWeights; k++) {
        // Bones are drawn independently, so a vertex may name the same bone twice. Its weights
        // then simply add up.
        bone_of.push_back(int(rng() % kBones));
        // Between 0.1 and 2.1, so no influence is zero and the total is at least 0.4. Draws giving
        // 0.4, 0.6, 1.0 and 2.0 total 4.0 and are stored as 0.1, 0.15, 0.25 and 0.5.
        w[k] = 0.1f + (unit(rng) + 1.0f);
        total += w[k];
      }
      for (int k = 0; k < kWeights; k++) {
        weight_of.push_back(w[k] / total);
      }
    }
  }
};

// Built on the first call and read-only after that, so all the benchmarks work on identical data.
const Rig &rig()
{
  static const Rig r;
  return r;
}

/* The rig as an armature object and a weighted mesh object of ours. */
struct QuorvixRig {
  bArmature *arm = nullptr;
  // The two objects and the mesh are plain members, so the destructor frees by hand the blocks
  // hung on them.
  Object armob{};
  Object target{};
  Mesh me{};
  // Packed x, y, z per vertex. deform overwrites it in place.
  std::vector<float> coords;

  QuorvixRig()
  {
    QKE_globals_init();
    QKE_kernel_init();
    const Rig &r = rig();
    arm = QKE_armature_create("Armature");
    armob.type = OB_ARMATURE;
    armob.data = arm;
    // Both object matrices are the identity, so armature and mesh space coincide and the results
    // compare directly with peers that know no object matrices.
    QVI_m4_identity(armob.obmat);
    target.type = OB_MESH;
    target.data = &me;
    QVI_m4_identity(target.obmat);
    for (int b = 0; b < kBones; b++) {
      Bone *bone = MEM_calloc_struct<Bone>("bench bone");
      // The deform group made below takes the same name at the same position, so group number b
      // means bone b. The weights rely on this when they store a bone index in def_nr.
      std::snprintf(bone->name, sizeof(bone->name), "B%d", b);
      bone->tail[1] = 1.0f;
      bone->segments = 1;
      bone->layer = 1;
      QVI_list_push_back(&arm->bonebase, bone);
      bDeformGroup *dg = MEM_calloc_struct<bDeformGroup>("bench group");
      QVI_str_copy_bounded(dg->name, bone->name, sizeof(dg->name));
      QVI_list_push_back(&target.defbase, dg);
    }
    // The order matters: the pose is built from the finished armature, and the hash is built over
    // the pose that QKE_pose_rebuild_channels leaves in armob.
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&armob, arm);
    QKE_pose_channels_hash_build(armob.pose);
    int b = 0;
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(armob.pose->chanbase.first); pchan;
         pchan = pchan->next, b++) {
      // Pairs channel and matrix by position, which needs the channels in the order the bones were
      // added. A mismatch would show up as a difference in check_agreement.
      std::memcpy(pchan->chan_mat, &r.matrices[size_t(b)][0][0], sizeof(pchan->chan_mat));
      /* The rest frame is the identity, so the pose matrix equals the deformation. */
      std::memcpy(pchan->pose_mat, &r.matrices[size_t(b)][0][0], sizeof(pchan->pose_mat));
    }
    me.totvert = kVerts;
    me.dvert = MEM_calloc_array<MDeformVert>(kVerts, "bench dverts");
    for (int v = 0; v < kVerts; v++) {
      MDeformVert &dv = me.dvert[v];
      dv.totweight = kWeights;
      // A separate block per vertex, 100,000 in all. The WeightBlocks benchmarks read these same
      // blocks to include the cost of that layout.
      dv.dw = MEM_calloc_array<MDeformWeight>(kWeights, "bench weights");
      for (int k = 0; k < kWeights; k++) {
        dv.dw[k].def_nr = r.bone_of[size_t(v * kWeights + k)];
        dv.dw[k].weight = r.weight_of[size_t(v * kWeights + k)];
      }
    }
    coords.resize(size_t(kVerts) * 3);
  }
  // Each weight block is freed before the dvert array, which holds the only pointers to them.
  ~QuorvixRig()
  {
    for (int v = 0; v < kVerts; v++) {
      MEM_free_block(me.dvert[v].dw);
    }
    MEM_free_block(me.dvert);
    QVI_list_free_links(&target.defbase);
    QKE_pose_destroy(armob.pose);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  // Needed before each deform, which would otherwise move the already deformed points again. The
  // copy relies on glm::vec3 being three packed floats: 300,000 floats, 1,200,000 bytes.
  void reset()
  {
    std::memcpy(coords.data(), rig().rest.data(), coords.size() * sizeof(float));
  }
  void deform(int flag)
  {
    QKE_armature_deform_points(&armob, &target, nullptr,
                               reinterpret_cast<float(*)[3]>(coords.data()), nullptr, kVerts, flag,
                               nullptr, nullptr);
  }
  // The pointer stays valid only while coords keeps its storage.
  const float *point(int v) const { return &coords[size_t(v) * 3]; }
};

// Sums the point as moved by each bone, scaled by its weight. As the weights add up to 1, the
// fourth component stays at 1 and can be dropped. out must already hold kVerts elements.
void glm_linear(const Rig &r, std::vector<glm::vec3> &out)
{
  for (int v = 0; v < kVerts; v++) {
    const glm::vec4 p(r.rest[size_t(v)], 1.0f);
    glm::vec4 sum(0.0f);
    for (int k = 0; k < kWeights; k++) {
      const size_t i = size_t(v * kWeights + k);
      // The brackets make this a matrix by vector product that is then scaled. Without them the
      // weight would scale all 16 matrix entries first.
      sum += r.weight_of[i] * (r.matrices[size_t(r.bone_of[i])] * p);
    }
    out[size_t(v)] = glm::vec3(sum);
  }
}

std::vector<glm::dualquat> glm_dualquats(const Rig &r)
{
  std::vector<glm::dualquat> dqs;
  for (int b = 0; b < kBones; b++) {
    dqs.emplace_back(r.rotations[size_t(b)], r.translations[size_t(b)]);
  }
  return dqs;
}

void glm_dualquat(const Rig &r, const std::vector<glm::dualquat> &dqs, std::vector<glm::vec3> &out)
{
  for (int v = 0; v < kVerts; v++) {
    const size_t i0 = size_t(v * kWeights);
    // The first influence starts the sum and sets the sign the others are compared with, so the
    // loop begins at 1.
    glm::dualquat sum = dqs[size_t(r.bone_of[i0])] * r.weight_of[i0];
    for (int k = 1; k < kWeights; k++) {
      const size_t i = i0 + size_t(k);
      const glm::dualquat &dq = dqs[size_t(r.bone_of[i])];
      /* The sign against the sum so far, as the blend of ours does. */
      const float w = glm::dot(sum.real, dq.real) < 0.0f ? -r.weight_of[i] : r.weight_of[i];
      // A quaternion and its negative are the same rotation, so two nearly equal bones with
      // opposite signs would cancel out if added as they are. The same signed weight has to scale
      // both parts.
      sum.real += dq.real * w;
      sum.dual += dq.dual * w;
    }
    // A weighted sum of unit dual quaternions is not of unit length, and applying it as it is
    // would scale the point.
    sum = glm::normalize(sum);
    out[size_t(v)] = sum * r.rest[size_t(v)];
  }
}

struct EigenRig {
  std::vector<Eigen::Matrix4f> matrices;
  std::vector<Eigen::Quaternionf> real, dual;
  std::vector<Eigen::Vector3f> rest;

  explicit EigenRig(const Rig &r)
  {
    for (int b = 0; b < kBones; b++) {
      Eigen::Matrix4f m;
      // A raw copy works because both libraries store the matrix by columns.
      std::memcpy(m.data(), &r.matrices[size_t(b)][0][0], sizeof(float) * 16);
      matrices.push_back(m);
      const glm::quat &q = r.rotations[size_t(b)];
      // This constructor takes w first, while coeffs() holds x, y, z, w.
      const Eigen::Quaternionf qr(q.w, q.x, q.y, q.z);
      const glm::vec3 &t = r.translations[size_t(b)];
      const Eigen::Quaternionf qt(0.0f, t.x, t.y, t.z);
      Eigen::Quaternionf qd = qt * qr;
      // The dual part is half of translation times rotation. With no rotation and a translation of
      // (2, 0, 0) it is (1, 0, 0) with w = 0, and eigen_dualquat doubles it back to 2.
      qd.coeffs() *= 0.5f;
      real.push_back(qr);
      dual.push_back(qd);
    }
    for (const glm::vec3 &p : r.rest) {
      rest.emplace_back(p.x, p.y, p.z);
    }
  }
};

void eigen_linear(const Rig &r, const EigenRig &e, std::vector<Eigen::Vector3f> &out)
{
  for (int v = 0; v < kVerts; v++) {
    const Eigen::Vector4f p = e.rest[size_t(v)].homogeneous();
    Eigen::Vector4f sum = Eigen::Vector4f::Zero();
    for (int k = 0; k < kWeights; k++) {
      const size_t i = size_t(v * kWeights + k);
      // noalias() skips the temporary Eigen would otherwise use for the product. That is allowed
      // because sum does not appear on the right.
      sum.noalias() += r.weight_of[i] * (e.matrices[size_t(r.bone_of[i])] * p);
    }
    out[size_t(v)] = sum.head<3>();
  }
}

void eigen_dualquat(const Rig &r, const EigenRig &e, std::vector<Eigen::Vector3f> &out)
{
  for (int v = 0; v < kVerts; v++) {
    const size_t i0 = size_t(v * kWeights);
    // From a zero sum the first dot product is 0, not negative, so the first influence keeps its
    // sign, just as when glm_dualquat starts from it.
    Eigen::Vector4f real = Eigen::Vector4f::Zero(), dual = Eigen::Vector4f::Zero();
    for (int k = 0; k < kWeights; k++) {
      const size_t i = i0 + size_t(k);
      const int b = r.bone_of[i];
      const float w = real.dot(e.real[size_t(b)].coeffs()) < 0.0f
                          ? -r.weight_of[i]
                          : r.weight_of[i];
      real += w * e.real[size_t(b)].coeffs();
      dual += w * e.dual[size_t(b)].coeffs();
    }
    const float len = real.norm();
    // Both parts are divided by the length of the real one. Building from a 4-vector reads x, y,
    // z, w, the order coeffs() delivered.
    const Eigen::Quaternionf qr(real / len), qd(dual / len);
    // Multiplying the dual part by the conjugate removes the rotation and leaves half the
    // translation in the vector part, hence the factor 2 below.
    const Eigen::Quaternionf t = qd * qr.conjugate();
    out[size_t(v)] = qr * e.rest[size_t(v)] + 2.0f * t.vec();
  }
}

/* The three agree before anything is timed. */
void check_agreement(QuorvixRig &q, int flag, const std::vector<glm::vec3> &peer, const char *what)
{
  q.reset();
  q.deform(flag);
  float worst = 0.0f;
  for (int v = 0; v < kVerts; v++) {
    for (int c = 0; c < 3; c++) {
      worst = std::max(worst, std::fabs(q.point(v)[c] - peer[size_t(v)][c]));
    }
  }
  // worst is the largest difference in any single coordinate. Exceeding the tolerance aborts the
  // process, so the remaining benchmarks do not run either.
  if (worst > 1e-3f) {
    std::fprintf(stderr, "%s: Quorvix and GLM differ by %g\n", what, double(worst));
    std::abort();
  }
}

void BM_Quorvix_Skinning_Linear(benchmark::State &state)
{
  QuorvixRig q;
  std::vector<glm::vec3> peer(kVerts);
  glm_linear(rig(), peer);
  // Runs before the loop, so neither the peer result nor the comparison is timed.
  check_agreement(q, ARM_DEF_VGROUP, peer, "linear");
  for (auto _ : state) {
    state.PauseTiming();
    q.reset();
    state.ResumeTiming();
    q.deform(ARM_DEF_VGROUP);
    benchmark::DoNotOptimize(q.coords.data());
  }
  // 100,000 * 4 = 400,000 influences per iteration, counted alike in all the skinning benchmarks
  // so their rates compare.
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_Quorvix_Skinning_Linear)->Unit(benchmark::kMillisecond);

void BM_GLM_Skinning_Linear(benchmark::State &state)
{
  std::vector<glm::vec3> out(kVerts);
  for (auto _ : state) {
    // Reads the rest points and writes to a separate buffer, so unlike ours it needs no reset
    // between iterations.
    glm_linear(rig(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_GLM_Skinning_Linear)->Unit(benchmark::kMillisecond);
/* The same GLM blend reading the weights where ours keeps them: a block of its own per vertex
 * (MDeformVert.dw), as documents store them. */
void BM_GLM_Skinning_Linear_WeightBlocks(benchmark::State &state)
{
  // Serves only as the holder of the weight blocks; its own deform is not called here.
  QuorvixRig q;
  const Rig &r = rig();
  std::vector<glm::vec3> out(kVerts);
  for (auto _ : state) {
    for (int v = 0; v < kVerts; v++) {
      const glm::vec4 p(r.rest[size_t(v)], 1.0f);
      glm::vec4 sum(0.0f);
      const MDeformVert &dv = q.me.dvert[v];
      // The count is read per vertex, where glm_linear has a constant the compiler can unroll.
      for (int k = 0; k < dv.totweight; k++) {
        sum += dv.dw[k].weight * (r.matrices[size_t(dv.dw[k].def_nr)] * p);
      }
      out[size_t(v)] = glm::vec3(sum);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_GLM_Skinning_Linear_WeightBlocks)->Unit(benchmark::kMillisecond);

void BM_Eigen_Skinning_Linear(benchmark::State &state)
{
  // Converted to Eigen types before the loop, so the copying is not timed.
  const EigenRig e(rig());
  std::vector<Eigen::Vector3f> out(kVerts);
  for (auto _ : state) {
    eigen_linear(rig(), e, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_Eigen_Skinning_Linear)->Unit(benchmark::kMillisecond);

void BM_Quorvix_Skinning_DualQuat(benchmark::State &state)
{
  QuorvixRig q;
  std::vector<glm::vec3> peer(kVerts);
  glm_dualquat(rig(), glm_dualquats(rig()), peer);
  // The quaternion flag is added to the vertex group flag, not put in its place: the weights still
  // come from the groups.
  check_agreement(q, ARM_DEF_VGROUP | ARM_DEF_QUATERNION, peer, "dual quaternion");
  for (auto _ : state) {
    state.PauseTiming();
    q.reset();
    state.ResumeTiming();
    q.deform(ARM_DEF_VGROUP | ARM_DEF_QUATERNION);
    benchmark::DoNotOptimize(q.coords.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_Quorvix_Skinning_DualQuat)->Unit(benchmark::kMillisecond);

void BM_GLM_Skinning_DualQuat(benchmark::State &state)
{
  // Built once outside the loop, so only the blending is measured.
  const std::vector<glm::dualquat> dqs = glm_dualquats(rig());
  std::vector<glm::vec3> out(kVerts);
  for (auto _ : state) {
    glm_dualquat(rig(), dqs, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_GLM_Skinning_DualQuat)->Unit(benchmark::kMillisecond);
/* The same GLM blend reading the weights from our per-vertex blocks, as the linear one above. */
void BM_GLM_Skinning_DualQuat_WeightBlocks(benchmark::State &state)
{
  QuorvixRig q;
  const Rig &r = rig();
  const std::vector<glm::dualquat> dqs = glm_dualquats(r);
  std::vector<glm::vec3> out(kVerts);
  for (auto _ : state) {
    for (int v = 0; v < kVerts; v++) {
      const MDeformVert &dv = q.me.dvert[v];
      // Reads the first weight without a check, so each vertex needs at least one. The rig gives
      // every vertex four.
      glm::dualquat sum = dqs[size_t(dv.dw[0].def_nr)] * dv.dw[0].weight;
      for (int k = 1; k < dv.totweight; k++) {
        const glm::dualquat &dq = dqs[size_t(dv.dw[k].def_nr)];
        const float w = glm::dot(sum.real, dq.real) < 0.0f ? -dv.dw[k].weight : dv.dw[k].weight;
        sum.real += dq.real * w;
        sum.dual += dq.dual * w;
      }
      sum = glm::normalize(sum);
      out[size_t(v)] = sum * r.rest[size_t(v)];
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_GLM_Skinning_DualQuat_WeightBlocks)->Unit(benchmark::kMillisecond);

void BM_Eigen_Skinning_DualQuat(benchmark::State &state)
{
  const EigenRig e(rig());
  std::vector<Eigen::Vector3f> out(kVerts);
  for (auto _ : state) {
    eigen_dualquat(rig(), e, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVerts * kWeights);
}
BENCHMARK(BM_Eigen_Skinning_DualQuat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
