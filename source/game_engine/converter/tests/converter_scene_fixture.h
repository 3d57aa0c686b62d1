/* A document scene in a fresh main database, converted into a game scene by a converter of its
 * own; the converter goes with the test. */
#pragma once

#include "kept_hook_tables.h"
#include "mesh_fixture.h"

#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_QuorvixRenderTools.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "RAS_BucketManager.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "SystemParameters.h"

#include "QKE_armature.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"

#include <cstring>
#include <utility>
#include <vector>

class ConverterSceneTest : public MeshTest
{
protected:
  void SetUp() override
  {
    MeshTest::SetUp();
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    document = QKE_scene_add("Scene");
  }
  void TearDown() override
  {
    delete converter;
    for (auto &[arm, bone] : bones) {
      QVI_list_unlink(&arm->bonebase, bone);
      MEM_free_block(bone);
    }
    SystemParameters_write_int(SystemParameters_instance(), "show_physics", 0);
    MeshTest::TearDown();
  }
  Object *mesh_object(Mesh *me, const char *name)
  {
    Object *ob = QKE_object_add_of_type(document, OB_MESH);
    QKE_object_mesh_assign(ob, me);
    std::strcpy(ob->id.name + 2, name);
    return ob;
  }
  /* An armature object of one bone; the bone goes with the test. */
  Object *armature_object(const char *name, const char *bone_name)
  {
    Object *ob = QKE_object_add_of_type(document, OB_ARMATURE);
    std::strcpy(ob->id.name + 2, name);
    bArmature *arm = QKE_armature_create(name);
    ob->data = arm;
    Bone *bone = MEM_calloc_struct<Bone>("test bone");
    std::strcpy(bone->name, bone_name);
    QVI_list_push_back(&arm->bonebase, bone);
    bones.emplace_back(arm, bone);
    return ob;
  }
  static Mesh *quad_and_triangle()
  {
    return make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                     {{0, 1, 2, 3}, {1, 4, 2, 0}});
  }
  /* The converted game scene of the document (or of none). */
  DV_Scene *convert(Scene *from)
  {
    converter = new DV_QuorvixSceneConverter(QKE_globals.main, &engine);
    DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "Scene", from, nullptr);
    converter->ConvertScene(scene, &tools, nullptr);
    return scene;
  }
  DV_GameObject *find(DV_Scene *scene, const char *name)
  {
    for (CListValue *list : {scene->GetObjectList(), scene->GetInactiveList()}) {
      if (CValue *value = list->FindByName(name)) {
        return static_cast<DV_GameObject *>(value);
      }
    }
    return nullptr;
  }

  /* Slots of every bucket of the scene that show mesh (compared, never reached). */
  static int slots_of(DV_Scene *scene, const RAS_MeshObject *mesh)
  {
    int count = 0;
    for (const auto *list : {&scene->GetBucketManager()->GetSolidBuckets(),
                             &scene->GetBucketManager()->GetAlphaBuckets()}) {
      for (RAS_MaterialBucket *bucket : *list) {
        for (const RAS_MeshSlot &slot : bucket->GetMeshSlots()) {
          count += slot.m_mesh == mesh ? 1 : 0;
        }
      }
    }
    return count;
  }

  /* First, so it puts the tables back once everything else of the test is gone. */
  KeptHookTables hook_tables;
  Scene *document = nullptr;
  DV_DravelEngine engine{nullptr};
  DV_QuorvixRenderTools tools;
  DV_QuorvixSceneConverter *converter = nullptr;
  std::vector<std::pair<bArmature *, Bone *>> bones;
};
