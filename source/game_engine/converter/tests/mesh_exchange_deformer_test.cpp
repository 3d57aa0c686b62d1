/* An object's mesh exchanged while the game runs gets the deformer the new mesh needs: the
 * converter's deformer kinds, chosen from the new mesh, the object's modifiers, its armature
 * parent and its soft-body flag. */
#include "converter_scene_fixture.h"

#include "DV_SoftBodyDeformer.h"
#include "QGE_converter_hooks.h"
#include "QV_ArmatureObject.h"
#include "QV_ModifierDeformer.h"
#include "RAS_MeshObject.h"
#include "SCA_LogicManager.h"

#include "QKE_modifier.h"
#include "QVI_listbase.h"
#include "MOD_modifiertypes.h"

#include "key_types.h"
#include "mesh_types.h"
#include "modifier_types.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Builds one scene whose target objects each carry a different trait, converts it once, then swaps
// meshes on those targets row by row and checks the deformer left behind. Separate owner objects
// show the meshes, so the conversion makes them and the logic manager finds them by name. All rows
// share the converted scene, and a target enters a row with whatever an earlier one gave it. Shape
// keys and modifiers are attached after the conversion and detached before the document goes.
constexpr int kSoftBody = 0x20000;

using MeshExchange = ConverterSceneTest;

// The casts run from the most derived kind to the least, because a dynamic_cast to a base also
// succeeds. A shape deformer is a skin deformer too, so testing skin first would report "skin" for
// the rows that expect "shape".
const char *deformer_kind(RAS_Deformer *deformer)
{
  return deformer == nullptr                                   ? "none" :
         dynamic_cast<QV_ModifierDeformer *>(deformer) != nullptr ? "modifier" :
         dynamic_cast<QV_ShapeDeformer *>(deformer) != nullptr    ? "shape" :
         dynamic_cast<QV_SkinDeformer *>(deformer) != nullptr     ? "skin" :
         dynamic_cast<QV_MeshDeformer *>(deformer) != nullptr     ? "mesh" :
         dynamic_cast<DV_SoftBodyDeformer *>(deformer) != nullptr ? "soft body" :
                                                                    "other";
}

void add_weights(Mesh *me)
{
  // The layer is zeroed, so no vertex has a weight in it: the rows depend on the layer being
  // there, not on its values. The mesh's direct pointers are refreshed afterwards because adding a
  // layer to vdata does not set them.
  CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert);
  QKE_mesh_refresh_layer_pointers(me);
}

TEST_F(MeshExchange, TheNewMeshGetsTheDeformerItNeeds)
{
  QGE_converter_hooks_install();
  QKE_modifier_types_fill();
  Object *rig = armature_object("Rig", "Bone");

  mesh_object(quad_and_triangle(), "Loose");
  Object *skinned = mesh_object(quad_and_triangle(), "Skinned");
  skinned->parent = rig;
  skinned->partype = PARSKEL;
  mesh_object(quad_and_triangle(), "Soft")->gameflag |= kSoftBody;
  Object *holder = QKE_object_add_of_type(document, OB_EMPTY);
  // The first two characters of an ID name are its type code; the name that find() is given starts
  // after them.
  std::strcpy(holder->id.name + 2, "Holder");
  Object *held = mesh_object(quad_and_triangle(), "Held");
  held->parent = holder;
  held->partype = PAROBJECT;
  Object *modified = mesh_object(quad_and_triangle(), "Modified");
  // The keyed mesh has weights as well, so under the armature it could take a skin deformer; its
  // row shows that shape keys decide the kind while the armature is kept.
  const struct {
    const char *owner, *mesh;
    bool weights;
  } owners[] = {{"PlainOwner", "PlainMesh", false},
                {"WeightedOwner", "WeightedMesh", true},
                {"KeyedOwner", "KeyedMesh", true}};
  for (const auto &o : owners) {
    Mesh *me = quad_and_triangle();
    std::strcpy(me->id.name + 2, o.mesh);
    if (o.weights) {
      add_weights(me);
    }
    mesh_object(me, o.owner);
  }
  DV_Scene *scene = convert(document);
  SCA_LogicManager *logic = scene->GetLogicManager();
  /* Given once converted, so that the conversion's own deformers stay out of the way. */
  Key key{};
  key.type = KEY_RELATIVE;
  Mesh *keyed = static_cast<RAS_MeshObject *>(logic->MeshByName("KeyedMesh"))->GetMesh();
  keyed->key = &key;
  QVI_list_push_back(&modified->modifiers, QKE_modifier_create(MODIFIER_TYPE_ARRAY));
  DV_GameObject *rig_object = find(scene, "Rig");
  ASSERT_NE(rig_object, nullptr);

  struct Row {
    const char *name, *target, *mesh;
    bool owned;
    const char *kind;
    bool keeps_the_armature;
  };
  // The order matters: the second row starts with the skin deformer the first one gave "Skinned",
  // so "none" there proves that the old deformer was removed.
  const Row rows[] = {
      {"weights and an armature parent", "Skinned", "WeightedMesh", true, "skin", true},
      {"a plain mesh drops the skin", "Skinned", "PlainMesh", true, "none", false},
      {"shape keys over an armature parent", "Skinned", "KeyedMesh", true, "shape", true},
      {"weights alone", "Loose", "WeightedMesh", true, "mesh", false},
      {"shape keys alone", "Loose", "KeyedMesh", true, "shape", false},
      /* Read as an armature, any other parent would be used as one. */
      {"shape keys under a parent that is no armature", "Held", "KeyedMesh", true, "shape", false},
      {"modifiers of the object", "Modified", "PlainMesh", true, "modifier", false},
      {"a soft body", "Soft", "PlainMesh", true, "soft body", false},
      {"a plain mesh", "Loose", "PlainMesh", true, "none", false},
      {"weights of a mesh no object shows", "Loose", "WeightedMesh", false, "none", false},
      {"a soft body showing a mesh no object shows", "Soft", "WeightedMesh", false, "soft body",
       false},
  };
  const std::string unowned =
      "warning: ReplaceMesh() new mesh is not used in an object from the current scene, you will "
      "get incorrect behavior\n";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto *mesh = static_cast<RAS_MeshObject *>(logic->MeshByName(row.mesh));
    ASSERT_NE(mesh, nullptr);
    // The owner is remembered because WeightedMesh serves several rows. Unmapping it makes
    // ReplaceMesh() find no owner and print the warning; mapping it again after the call keeps the
    // change within the row.
    Object *owner_before = static_cast<Object *>(logic->MeshOwnerByName(row.mesh));
    if (!row.owned) {
      logic->MapMeshOwner(row.mesh, nullptr);
    }
    DV_GameObject *target = find(scene, row.target);
    testing::internal::CaptureStdout();
    scene->ReplaceMesh(target, mesh, true, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.owned ? "" : unowned);
    logic->MapMeshOwner(row.mesh, owner_before);

    ASSERT_EQ(target->GetMeshCount(), 1);
    EXPECT_EQ(target->GetMesh(0), mesh);
    RAS_Deformer *deformer = target->GetDeformer();
    EXPECT_STREQ(deformer_kind(deformer), row.kind);
    // A null deformer casts to null, so rows expecting "none" skip this check.
    if (auto *deforming = dynamic_cast<QV_MeshDeformer *>(deformer)) {
      EXPECT_EQ(deforming->GetMesh(), mesh->GetMesh()) << "it moves the new mesh's vertices";
    }
    auto *skin = dynamic_cast<QV_SkinDeformer *>(deformer);
    // Being a skin deformer is not enough: with shape keys alone the cast succeeds, yet
    // GetArmature() must be null.
    EXPECT_EQ(skin != nullptr && skin->GetArmature() != nullptr, row.keeps_the_armature);
    // A failed EXPECT does not end the test, so skin is checked again before it is used.
    if (row.keeps_the_armature && skin != nullptr) {
      EXPECT_EQ(skin->GetArmature(), rig_object);
    }
  }
  // The key lives on this function's stack, so the mesh must let go of it before the document is
  // freed.
  keyed->key = nullptr;
  converter->RemoveScene(scene);
  while (ModifierData *md = static_cast<ModifierData *>(modified->modifiers.first)) {
    QVI_list_unlink(&modified->modifiers, md);
    QKE_modifier_destroy(md);
  }
}

} // namespace
