/* The skin deformer's apply on a 100,000-vertex grid mesh with 4 weights per vertex over 50
 * bones, beside osgAnimation's RigTransformSoftware on the same mesh, weights and pose, one
 * run. Both sides deform positions and give normals: ours recomputes them from the deformed
 * faces and writes the object's own game vertices, osgAnimation transforms the source normals
 * into its own arrays. Each of our iterations starts a new action frame, so the pose is solved
 * and the mesh deformed every time. */

#include "QV_ArmatureObject.h"
#include "QV_DeformableGameObject.h"
#include "QV_SkinDeformer.h"

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/RigTransformSoftware>
#include <osgAnimation/Skeleton>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

// The grid has one unit between neighbours, so x runs 0 to 399 and y runs 0 to 249. The faces
// between them number 399 * 249 = 99,351 quads.
constexpr int COLUMNS = 400, ROWS = 250; /* 100,000 vertices */
// BONES must not be less than WEIGHTS: the first bone of each vertex is clamped to BONES -
// WEIGHTS, which would otherwise go negative.
constexpr int BONES = 50, WEIGHTS = 4;

// The name is the link between the two sides: armature bones and deform groups are given it, and
// the influence map is keyed by it.
std::string bone_name(int i)
{
  return "Bone" + std::to_string(i);
}

/* Bones stand side by side along x under the grid; vertex (c, r) leans on the four bones
 * nearest its column, by distance. */
struct SkinScene {
  bArmature *arm = nullptr;
  Object armob{};
  Object meshob{};
  Mesh *me = nullptr;
  Scene *scene = nullptr;
  RAS_IPolyMaterial material;
  // Built from the address of material, which is declared above it and so is constructed first and
  // destroyed last.
  RAS_MaterialBucket bucket{&material};
  RAS_MeshObject *gamemesh = nullptr;
  QV_ArmatureObject *armature = nullptr;
  QV_DeformableGameObject *user = nullptr;
  // Grows with each Step and is never set back, so no frame time is used twice.
  double time = 0.0;

  osg::ref_ptr<osgAnimation::Skeleton> skeleton;
  osg::ref_ptr<osgAnimation::RigGeometry> rig;
  osg::ref_ptr<osgAnimation::RigTransformSoftware> software;

  // The order matters: bones, rest matrices and pose channels come first, then the weighted mesh,
  // then the game objects made from both, and last the pose, one Step and the peer that reads its
  // result.
  SkinScene()
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_anim_hooks_install();
    scene = MEM_calloc_struct<Scene>("bench scene");
    scene->r.cfra = 1;
    arm = QKE_armature_create("Armature");
    armob.type = OB_ARMATURE;
    armob.data = arm;
    QVI_m4_identity(armob.obmat);
    me = MEM_calloc_struct<Mesh>("bench mesh");
    meshob.type = OB_MESH;
    meshob.data = me;
    QVI_m4_identity(meshob.obmat);

    for (int b = 0; b < BONES; b++) {
      Bone *bone = MEM_calloc_struct<Bone>("bench bone");
      QVI_str_copy_bounded(bone->name, bone_name(b).c_str(), sizeof(bone->name));
      // Bones are 400 / 50 = 8 units apart: bone 0 stands at x = 0, bone 10 at 80 and bone 49 at
      // 392. Each reaches from y = 0 up to y = 250.
      const float x = float(b) * float(COLUMNS) / BONES;
      bone->head[0] = bone->tail[0] = x;
      bone->tail[1] = float(ROWS);
      bone->layer = 1;
      bone->segments = 1;
      QVI_list_push_back(&arm->bonebase, bone);
      // One group per bone, added in bone order under the same name, so group number b means bone
      // b. The def_nr values written below rely on this.
      bDeformGroup *dg = MEM_calloc_struct<bDeformGroup>("bench group");
      QVI_str_copy_bounded(dg->name, bone->name, sizeof(dg->name));
      QVI_list_push_back(&meshob.defbase, dg);
    }
    // Done once all bones are linked with their heads and tails set. BuildPeer later inverts the
    // arm_mat of these bones.
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&armob, arm);

    const int totvert = COLUMNS * ROWS;
    me->totvert = totvert;
    me->mvert = MEM_calloc_array<MVert>(size_t(totvert), "bench verts");
    me->dvert = MEM_calloc_array<MDeformVert>(size_t(totvert), "bench dverts");
    for (int r = 0; r < ROWS; r++) {
      for (int c = 0; c < COLUMNS; c++) {
        const int v = r * COLUMNS + c;
        me->mvert[v].co[0] = float(c);
        me->mvert[v].co[1] = float(r);
        me->mvert[v].co[2] = 0.1f * std::sin(0.05f * float(c + r));
        MDeformVert &dv = me->dvert[v];
        dv.totweight = WEIGHTS;
        dv.dw = MEM_calloc_array<MDeformWeight>(WEIGHTS, "bench weights");
        // The column measured in bone spacings. Column 100 gives 12.5, so first is 11 and the
        // vertex takes bones 11 to 14. At the edges the clamp holds the four inside the range:
        // column 0 gives -1, raised to 0, and column 399 gives 48, lowered to 46.
        const float at = float(c) * BONES / float(COLUMNS);
        const int first = std::min(std::max(int(at) - 1, 0), BONES - WEIGHTS);
        float sum = 0.0f;
        for (int k = 0; k < WEIGHTS; k++) {
          // The 0.5 keeps the divisor above zero when a vertex stands right on a bone, and the row
          // term makes the weights differ from row to row. In row 0, column 100 gets 0.5, 1, 1 and
          // 0.5.
          const float w = 1.0f / (0.5f + std::fabs(at - float(first + k)) + 0.001f * float(r));
          dv.dw[k].def_nr = first + k;
          dv.dw[k].weight = w;
          sum += w;
        }
        // Scales the four weights to a sum of 1, so 0.5, 1, 1, 0.5 become 1/6, 1/3, 1/3, 1/6. Both
        // skins then blend the same proportions.
        for (int k = 0; k < WEIGHTS; k++) {
          dv.dw[k].weight /= sum;
        }
      }
    }

    gamemesh = new RAS_MeshObject(me);
    // Sized before the first AddVertex, with room for each original index passed as its last
    // argument.
    gamemesh->SizeSharedVertexMap(totvert);
    for (int r = 0; r + 1 < ROWS; r++) {
      for (int c = 0; c + 1 < COLUMNS; c++) {
        // Counter-clockwise seen from +z; the first quad is 0, 1, 401, 400. BuildPeer lists its
        // quads in the same order.
        const int corners[4] = {r * COLUMNS + c, r * COLUMNS + c + 1, (r + 1) * COLUMNS + c + 1,
                                (r + 1) * COLUMNS + c};
        RAS_Polygon *poly = gamemesh->AddPolygon(&bucket, 4);
        poly->SetVisible(true);
        for (int i = 0; i < 4; i++) {
          // The last argument is the grid vertex this corner came from. Disagreement reads it back
          // to find the matching osgAnimation vertex.
          gamemesh->AddVertex(poly, i, MT_Point3(me->mvert[corners[i]].co), MT_Vector2{0, 0},
                              MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu,
                              MT_Vector3(0, 0, 1), false, corners[i]);
        }
      }
    }

    // The armature comes first because the skin deformer is constructed with it, and the mesh is
    // added before the mesh user that Disagreement looks up.
    armature = new QV_ArmatureObject(nullptr, SG_CallbackSet{}, &armob, scene);
    user = new QV_DeformableGameObject(&meshob, nullptr, SG_CallbackSet{});
    user->AddMesh(gamemesh);
    user->AddMeshUser();
    user->SetDeformer(new QV_SkinDeformer(user, &meshob, gamemesh, armature));

    /* The pose: every bone turned a little about its own axis and bent toward z. */
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(armature->GamePose()->chanbase.first);
         pchan; pchan = pchan->next) {
      // Normalised before use, since an axis-angle quaternion needs a unit axis. The turn and
      // shift grow with the bone's x: bone 10 at x = 80 turns by 0.8 radians and gets 0.16 in
      // loc[2].
      const float axis[3] = {0.3f, 1.0f, 0.2f};
      float n[3];
      QVI_v3_normalize_to(n, axis);
      QVI_axis_angle_to_quat(pchan->quat, n, 0.01f * float(pchan->bone->head[0]));
      pchan->loc[2] = 0.002f * pchan->bone->head[0];
    }
    // Must run before BuildPeer, which copies the solved pose matrices. It also deforms the mesh
    // once, so Disagreement has something to compare.
    Step();

    BuildPeer();
  }

  ~SkinScene()
  {
    // The node is fetched before the reference is released, because the object may be gone
    // afterwards. The deformer's user goes before the armature it was built with, and the game
    // mesh goes after both.
    SG_Node *node = user->GetNode();
    user->ReleaseReference();
    delete node;
    node = armature->GetNode();
    armature->ReleaseReference();
    delete node;
    delete gamemesh;
    // The pose goes before the armature, as its channels point at the armature's bones.
    QKE_pose_destroy(armob.pose);
    // Each vertex owns its own weight array, so these are freed while dvert and totvert can still
    // be read.
    for (int i = 0; i < me->totvert; i++) {
      MEM_free_block(me->dvert[i].dw);
    }
    MEM_free_block(me->dvert);
    MEM_free_block(me->mvert);
    MEM_free_block(me);
    QVI_list_free_links(&meshob.defbase);
    QKE_armature_release(arm);
    MEM_free_block(scene);
  }

  /* A new action frame, then the deformer's pass. */
  bool Step()
  {
    time += 0.02;
    armature->ClaimActionFrame(nullptr, 0, time);
    // Passes on the deformer's answer; the benchmark takes false to mean that the mesh was not
    // deformed.
    return user->GetDeformer()->Apply(nullptr);
  }

  void BuildPeer()
  {
    /* The solved pose of the game armature gives both matrices of every bone. */
    armature->PushGamePose();
    skeleton = new osgAnimation::Skeleton;
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(armature->GamePose()->chanbase.first);
         pchan; pchan = pchan->next) {
      osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(pchan->name);
      // Inverse rest matrix and posed matrix together carry a rest position to its posed place.
      // Both objects have identity matrices, so armature space and mesh space coincide and no
      // further transform is needed.
      float inv_rest[4][4];
      QVI_m4_invert(inv_rest, pchan->bone->arm_mat);
      bone->setInvBindMatrixInSkeletonSpace(osg::Matrix(&inv_rest[0][0]));
      bone->setMatrixInSkeletonSpace(osg::Matrix(&pchan->pose_mat[0][0]));
      // The bones are added flat under the skeleton. Their matrices are already in skeleton space,
      // so no parent chain has to be evaluated.
      skeleton->addChild(bone);
    }
    // Closes the PushGamePose above, once the matrices have been copied out.
    armature->PopGamePose();

    osg::ref_ptr<osg::Geometry> source = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> positions = new osg::Vec3Array(size_t(me->totvert));
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(size_t(me->totvert));
    for (int v = 0; v < me->totvert; v++) {
      (*positions)[size_t(v)].set(me->mvert[v].co[0], me->mvert[v].co[1], me->mvert[v].co[2]);
      (*normals)[size_t(v)].set(0.0f, 0.0f, 1.0f);
    }
    source->setVertexArray(positions);
    source->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::DrawElementsUInt> quads = new osg::DrawElementsUInt(GL_QUADS);
    for (int r = 0; r + 1 < ROWS; r++) {
      for (int c = 0; c + 1 < COLUMNS; c++) {
        quads->push_back(unsigned(r * COLUMNS + c));
        quads->push_back(unsigned(r * COLUMNS + c + 1));
        quads->push_back(unsigned((r + 1) * COLUMNS + c + 1));
        quads->push_back(unsigned((r + 1) * COLUMNS + c));
      }
    }
    source->addPrimitiveSet(quads);

    osg::ref_ptr<osgAnimation::VertexInfluenceMap> influences =
        new osgAnimation::VertexInfluenceMap;
    // Each entry is created and named up front; the loop below then only appends to it.
    for (int b = 0; b < BONES; b++) {
      (*influences)[bone_name(b)].setName(bone_name(b));
    }
    for (int v = 0; v < me->totvert; v++) {
      for (int k = 0; k < WEIGHTS; k++) {
        // Turns the group number back into a bone name: def_nr 11 feeds the entry "Bone11".
        const MDeformWeight &dw = me->dvert[v].dw[k];
        (*influences)[bone_name(dw.def_nr)].push_back({unsigned(v), dw.weight});
      }
    }
    rig = new osgAnimation::RigGeometry;
    rig->setSourceGeometry(source);
    // Gives the rig arrays of its own to deform, while source keeps the rest positions that each
    // call starts from.
    rig->copyFrom(*source);
    rig->setInfluenceMap(influences);
    rig->setSkeleton(skeleton);
    rig->setNeedToComputeMatrix(false);
    software = new osgAnimation::RigTransformSoftware;
    rig->setRigTransformImplementation(software);
    /* The first call only prepares the vertex sets. */
    (*software)(*rig);
    (*software)(*rig);
  }

  /* The largest distance between our deformed vertices and osgAnimation's. */
  double Disagreement()
  {
    // The cast holds because BuildPeer gave the source a Vec3Array for its positions.
    const osg::Vec3Array *theirs = static_cast<const osg::Vec3Array *>(rig->getVertexArray());
    double worst = 0.0;
    // All polygons were added with the one bucket, so material entry 0 covers the whole mesh.
    RAS_MeshSlot *slot = gamemesh->GetMaterialEntry(0)->m_slots.Find(user);
    RAS_MeshSlot::iterator it;
    for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
      // The range is half-open, and several game vertices may share one grid vertex; each of them
      // is compared.
      for (int i = it.startvertex; i < it.endvertex; i++) {
        const float *ours = it.vertex[i].getXYZ();
        const osg::Vec3 &p = (*theirs)[size_t(it.vertex[i].getOrigIndex())];
        // Measured per axis, not as a straight-line length: an offset of (0.0003, 0.0004, 0)
        // counts as 0.0004.
        for (int k = 0; k < 3; k++) {
          worst = std::max(worst, double(std::fabs(ours[k] - p[k])));
        }
      }
    }
    return worst;
  }
};

// Built on the first call, outside the timed loops, and shared by both benchmarks. After main
// deletes it the pointer must not be used again.
SkinScene *skin_scene()
{
  static SkinScene *scene = new SkinScene;
  return scene;
}

void BM_QuorvixSkinDeformerApply(benchmark::State &state)
{
  SkinScene *s = skin_scene();
  // Compared before any timing, so a wrong result is reported as an error and not as a speed. The
  // limit of 1e-3 is a thousandth of the grid spacing.
  const double off = s->Disagreement();
  if (off > 1e-3) {
    state.SkipWithError(("the two skins differ by " + std::to_string(off)).c_str());
    return;
  }
  if (!s->Step()) {
    state.SkipWithError("a new action frame did not deform the mesh");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(s->Step());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(COLUMNS * ROWS));
}
BENCHMARK(BM_QuorvixSkinDeformerApply)->Unit(benchmark::kMillisecond);

// Times the vertex transform alone: the bone matrices stay as BuildPeer set them, so no pose is
// solved here. Each call deforms from the source again, so results don't build up.
void BM_OsgAnimationRigTransformSoftware(benchmark::State &state)
{
  SkinScene *s = skin_scene();
  for (auto _ : state) {
    (*s->software)(*s->rig);
    benchmark::DoNotOptimize(s->rig->getVertexArray()->getDataPointer());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(COLUMNS * ROWS));
}
BENCHMARK(BM_OsgAnimationRigTransformSoftware)->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of BENCHMARK_MAIN so that the scene can be freed after the last run. If a
// filter selects no benchmark, the call here first builds the scene and then deletes it.
int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete skin_scene();
  return 0;
}
