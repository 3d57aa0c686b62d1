/* Document scenes built in memory and converted into game scenes: physics environment choice,
 * meshes converted once and shared, face materials and buckets, objects the game does not show
 * and their children, and a game scene without document scene. */
#include "converter_scene_fixture.h"

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_MeshProxy.h"
#include "DV_ParentRelations.h"
#include "DV_PolyProxy.h"
#include "DV_VertexProxy.h"
#include "DV_SCA_ReplaceMeshActuator.h"
#include "DV_BulletPhysicsController.h"
#include "CcdShapeDescription.h"
#include "DV_QuorvixMaterial.h"
#include "DV_QuorvixRenderTools.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "DummyPhysicsEnvironment.h"
#include "PHY_BulletEnvironment.h"
#include "ListValue.h"
#include "MEM_guardedalloc.h"
#include "RAS_BucketManager.h"
#include "PyObjectPlus.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"
#include "SCA_LogicManager.h"
#include "SystemParameters.h"
#include "script_eval.h"
#include "engine_test_services.h"
#include "DV_GameLogic.h"
#include "QKE_sca.h"
#include "QKE_global.h"
#include "logic_types.h"
#include "tempdir.h"
#include "QKE_id.h"
#include "id_types.h"
#include "QV_MaterialDesc.h"
#include "MEM_guardedalloc.h"

#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_group.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QKE_material.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "armature_types.h"
#include "bone_types.h"
#include "group_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <LinearMath/btIDebugDraw.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using SceneConversion = ConverterSceneTest;

TEST_F(SceneConversion, PhysicsEnvironmentFollowsThePhysicsEngineSetting)
{
  struct Row {
    const char *name;
    int engine;
    bool occlusion_culling;
    bool bullet;
  };
  const Row rows[] = {
      {"none", 0, false, false},
      {"2", 2, false, false},
      {"4", 4, false, false},
      {"1 runs Bullet", 1, true, true},
      {"Bullet", 5, false, true},
      {"Bullet with occlusion culling", 5, true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    document->gm.physicsEngine = short(row.engine);
    document->gm.mode = short(row.occlusion_culling ? 0x20 : 0);
    DV_Scene *scene = convert(document);
    PHY_IPhysicsEnvironment *environment = scene->GetPhysicsEnvironment();
    EXPECT_EQ(dynamic_cast<DummyPhysicsEnvironment *>(environment) != nullptr, !row.bullet);
    btIDebugDraw *drawer = PHY_GetBulletDebugDrawer(environment);
    EXPECT_EQ(drawer != nullptr, row.bullet) << "Bullet's world has the drawer installed";
    if (drawer != nullptr) {
      EXPECT_EQ(drawer->getDebugMode(), 0);
    }
    converter->RemoveScene(scene);
    delete converter;
    converter = nullptr;
  }
}

TEST_F(SceneConversion, ShowPhysicsDrawsWithDebugMode6219)
{
  SystemParameters_write_int(SystemParameters_instance(), "show_physics", 1);
  document->gm.physicsEngine = 5;
  DV_Scene *scene = convert(document);
  btIDebugDraw *drawer = PHY_GetBulletDebugDrawer(scene->GetPhysicsEnvironment());
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->getDebugMode(), 6219);
  converter->RemoveScene(scene);
}

/* With occlusion culling on, mesh objects get culling-tree entries, shown ones in the tree, and
 * an occluder among them turns the occlusion buffer on; without it nothing is made. */
TEST_F(SceneConversion, OcclusionCullingGivesMeshObjectsTheirTreeEntries)
{
  for (const bool culling : {false, true}) {
    SCOPED_TRACE(culling);
    document->gm.physicsEngine = 5;
    document->gm.occlusionRes = 96;
    document->gm.mode = culling ? 0x20 : 0;
    Object *wall = mesh_object(quad_and_triangle(), culling ? "WallOn" : "WallOff");
    wall->gameflag |= 0x40000; /* occluder */
    QKE_object_add_of_type(document, OB_EMPTY);
    DV_Scene *scene = convert(document);
    EXPECT_EQ(scene->GetTreeCulling(), culling);
    DV_GameObject *game_wall = find(scene, culling ? "WallOn" : "WallOff");
    ASSERT_NE(game_wall, nullptr);
    EXPECT_EQ(game_wall->GetGraphicController() != nullptr, culling);
    EXPECT_EQ(scene->GetOcclusionResolution(), culling ? 96 : 0);
    for (int i = 0; i < scene->GetObjectList()->Count(); i++) {
      auto *object = static_cast<DV_GameObject *>(scene->GetObjectList()->ElementAt(i));
      if (object->GetMeshCount() == 0) {
        EXPECT_EQ(object->GetGraphicController(), nullptr) << "an empty has nothing to cull";
      }
    }
    converter->RemoveScene(scene);
    if (!culling) {
      /* the fixture keeps the last converter only */
      delete converter;
      converter = nullptr;
    }
  }
}

/* A document mesh may count vertices and faces without holding their arrays: its object is made
 * and draws nothing. */
TEST_F(SceneConversion, MeshCountingArraysItLacksDrawsNothing)
{
  const struct {
    const char *name;
    int removed_type;
    bool vertex_data;
  } rows[] = {
      {"no vertex array", CDMVert, true},
      {"no face array", CDMFace, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Mesh *me = quad_and_triangle();
    CustomData_remove_all_of_type(row.vertex_data ? &me->vdata : &me->fdata, row.removed_type,
                                  row.vertex_data ? me->totvert : me->totface);
    QKE_mesh_refresh_layer_pointers(me);
    mesh_object(me, row.name);
    DV_Scene *scene = convert(document);
    DV_GameObject *object = find(scene, row.name);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetMeshCount(), 1);
    EXPECT_EQ(object->GetMesh(0)->NumPolygons(), 0);
    converter->RemoveScene(scene);
    delete converter;
    converter = nullptr;
  }
}

TEST_F(SceneConversion, MeshUsedByTwoObjectsConvertsOnce)
{
  Mesh *me = quad_and_triangle();
  mesh_object(me, "One");
  mesh_object(me, "Two");
  me->id.us--;
  DV_Scene *scene = convert(document);
  DV_GameObject *one = find(scene, "One"), *two = find(scene, "Two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(one->GetMeshCount(), 1);
  ASSERT_EQ(two->GetMeshCount(), 1);
  EXPECT_EQ(one->GetMesh(0), two->GetMesh(0));
  EXPECT_EQ(one->GetMesh(0)->NumPolygons(), 2);
  EXPECT_EQ(one->GetMesh(0)->GetName(), "Mesh");
  converter->RemoveScene(scene);
}

TEST_F(SceneConversion, FaceWithoutMaterialIsVisibleColliderWhite)
{
  mesh_object(quad_and_triangle(), "Plain");
  DV_Scene *scene = convert(document);
  RAS_MeshObject *mesh = find(scene, "Plain")->GetMesh(0);
  for (int i = 0; i < mesh->NumPolygons(); i++) {
    SCOPED_TRACE(i);
    RAS_Polygon *poly = mesh->GetPolygon(i);
    EXPECT_TRUE(poly->IsVisible());
    EXPECT_TRUE(poly->IsCollider());
    EXPECT_FALSE(poly->IsTwoSided());
  }
  ASSERT_EQ(mesh->NumMaterials(), 1) << "equal materials share a bucket";
  EXPECT_EQ(scene->GetBucketManager()->GetSolidBuckets().size(), 1u);
  RAS_MeshVertex *vertex = mesh->GetVertex(0, 0);
  ASSERT_NE(vertex, nullptr);
  uint32_t white = 0xFFFFFFFFu;
  EXPECT_EQ(std::memcmp(vertex->getRGBA(), &white, 4), 0);
  /* No lamp in the scene: the default face mode is collision only. */
  EXPECT_EQ(mesh->GetMaterialEntry(0)->m_bucket->GetBucketMaterial()->GetDrawingMode(), 1);
  converter->RemoveScene(scene);
}

TEST_F(SceneConversion, DifferentMaterialsMakeTwoBuckets)
{
  Mesh *me = quad_and_triangle();
  me->mface[1].mat_nr = 1;
  Object *ob = mesh_object(me, "Two materials");
  Material *red = QKE_material_add("Red");
  Material *green = QKE_material_add("Green");
  QKE_object_material_assign(ob, red, 1);
  QKE_object_material_assign(ob, green, 2);
  red->id.us--;
  green->id.us--;
  QKE_object_add_of_type(document, OB_LAMP);
  DV_Scene *scene = convert(document);
  RAS_MeshObject *mesh = find(scene, "Two materials")->GetMesh(0);
  EXPECT_EQ(mesh->NumMaterials(), 2);
  EXPECT_EQ(scene->GetBucketManager()->GetSolidBuckets().size(), 2u);
  /* With a lamp in the scene faces are lit. */
  EXPECT_EQ(mesh->GetMaterialEntry(0)->m_bucket->GetBucketMaterial()->GetDrawingMode(), 17);
  converter->RemoveScene(scene);
}

/* The converter's material mode decides the kind of every face material. */
TEST_F(SceneConversion, FacesGetTextureFaceOrConverterMaterials)
{
  struct Row {
    const char *name; /* also the object's name */
    bool multitexture;
    bool with_material;
    const char *type;
    unsigned char rgba[4];
  };
  const Row rows[] = {
      {"face, no material", false, false, "DV_PolygonMaterial", {255, 255, 255, 255}},
      {"face, material", false, true, "DV_PolygonMaterial", {204, 0, 0, 255}},
      {"multitexture", true, true, "DV_QuorvixMaterial", {204, 0, 0, 255}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    Mesh *me = quad_and_triangle();
    Object *ob = mesh_object(me, row.name);
    if (row.with_material) {
      Material *red = QKE_material_add("Red");
      red->r = 0.8f;
      red->g = red->b = 0.0f;
      QKE_object_material_assign(ob, red, 1);
      red->id.us--;
    }
    converter = new DV_QuorvixSceneConverter(QKE_globals.main, &engine);
    converter->SetMultitextureMaterials(row.multitexture);
    DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "Scene", document, nullptr);
    converter->ConvertScene(scene, &tools, nullptr);
    DV_GameObject *object = find(scene, row.name);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetMeshCount(), 1);
    RAS_MeshObject *mesh = object->GetMesh(0);
    ASSERT_EQ(mesh->NumMaterials(), 1);
    RAS_IPolyMaterial *material = mesh->GetMaterialEntry(0)->m_bucket->GetBucketMaterial();
    PyObjectPlus *script_object = dynamic_cast<PyObjectPlus *>(material);
    ASSERT_NE(script_object, nullptr);
    EXPECT_STREQ(script_object->TypeRecord()->tp_name, row.type);
    EXPECT_EQ((material->GetFlag() & RAS_IPolyMaterial::IS_CONVERTER_MATERIAL) != 0,
              row.multitexture);
    unsigned char rgba[4] = {};
    material->GetRGBAColour(rgba);
    EXPECT_EQ(std::memcmp(rgba, row.rgba, 4), 0)
        << int(rgba[0]) << " " << int(rgba[1]) << " " << int(rgba[2]) << " " << int(rgba[3]);
    converter->RemoveScene(scene);
    delete converter;
    converter = nullptr;
  }
}

TEST_F(SceneConversion, CurveMakesNoGameObjectAndItsChildrenGo)
{
  Object *curve = QKE_object_add_of_type(document, OB_CURVE);
  std::strcpy(curve->id.name + 2, "Curve");
  Object *child = mesh_object(quad_and_triangle(), "Child");
  Object *grandchild = QKE_object_add_of_type(document, OB_EMPTY);
  std::strcpy(grandchild->id.name + 2, "Grandchild");
  child->parent = curve;
  grandchild->parent = child;
  mesh_object(quad_and_triangle(), "Kept");
  DV_Scene *scene = convert(document);
  EXPECT_EQ(find(scene, "Curve"), nullptr);
  EXPECT_EQ(find(scene, "Child"), nullptr);
  EXPECT_EQ(find(scene, "Grandchild"), nullptr);
  EXPECT_NE(find(scene, "Kept"), nullptr);
  EXPECT_EQ(scene->GetRootParentList()->FindByName("Child"), nullptr);
  converter->RemoveScene(scene);
}

TEST_F(SceneConversion, ChildInTheParentsLayerStateIsParented)
{
  Object *parent = mesh_object(quad_and_triangle(), "Parent");
  Object *child = QKE_object_add_of_type(document, OB_EMPTY);
  std::strcpy(child->id.name + 2, "Child");
  child->parent = parent;
  parent->loc[0] = 3.0f;
  DV_Scene *scene = convert(document);
  DV_GameObject *game_child = find(scene, "Child");
  ASSERT_NE(game_child, nullptr);
  DV_GameObject *game_parent = game_child->GetParent();
  ASSERT_NE(game_parent, nullptr);
  EXPECT_EQ(game_parent->ValueName(), "Parent");
  game_parent->ReleaseReference();
  EXPECT_EQ(scene->GetRootParentList()->FindByName("Child"), nullptr);
  converter->RemoveScene(scene);
}

TEST_F(SceneConversion, DocumentActionsAreFoundByName)
{
  bAction *walk = QKE_action_create("Walk");
  DV_Scene *scene = convert(document);
  EXPECT_EQ(scene->GetLogicManager()->ActionByName("Walk"), walk);
  EXPECT_EQ(scene->GetLogicManager()->ActionByName("ACWalk"), nullptr);
  converter->RemoveScene(scene);
}

/* Two objects instance one group whose member lives in another scene: the member converts
 * once and waits in the inactive list; an object of the scene that is also a member is not
 * converted again. Once the scene is built each instancer expands the group into replicas. */
TEST_F(SceneConversion, InstancedGroupMembersConvertOnceIntoTheInactiveList)
{
  Scene *stash = QKE_scene_add("Stash");
  Object *member = QKE_object_add_of_type(stash, OB_EMPTY);
  std::strcpy(member->id.name + 2, "Member");
  Object *shown = QKE_object_add_of_type(document, OB_EMPTY);
  std::strcpy(shown->id.name + 2, "Shown");
  Group *group = QKE_group_add("Crowd");
  group_add_object(group, member);
  group_add_object(group, shown);
  for (const char *name : {"SpawnerA", "SpawnerB"}) {
    Object *spawner = QKE_object_add_of_type(document, OB_EMPTY);
    std::strcpy(spawner->id.name + 2, name);
    spawner->transflag |= OB_DUPLIGROUP;
    spawner->dup_group = group;
  }
  DV_Scene *scene = convert(document);
  auto *game_member = static_cast<DV_GameObject *>(scene->GetInactiveList()->FindByName("Member"));
  ASSERT_NE(game_member, nullptr);
  EXPECT_FALSE(scene->GetObjectList()->ContainsValue(game_member));
  int replicas = 0;
  for (int i = 0; i < scene->GetObjectList()->Count(); i++) {
    CValue *object = scene->GetObjectList()->ElementAt(i);
    replicas += object != game_member && std::strcmp(object->ValueName().Text(), "Member") == 0;
  }
  EXPECT_EQ(replicas, 2) << "one replica of the member for each instancer";
  int copies = 0;
  for (int i = 0; i < scene->GetInactiveList()->Count(); i++) {
    copies += scene->GetInactiveList()->ElementAt(i) == game_member;
  }
  EXPECT_EQ(copies, 1);
  EXPECT_NE(scene->GetObjectList()->FindByName("Shown"), nullptr);
  EXPECT_EQ(scene->GetInactiveList()->FindByName("Shown"), nullptr);
  converter->RemoveScene(scene);
}

/* The parent type picks the relation of the child's parent-inverse node. */
TEST_F(SceneConversion, ParentTypesPickTheirRelations)
{
  Object *armature = armature_object("Rig", "Arm");
  struct Row {
    const char *name;
    short partype;
    const char *bone;
    float sf;
    const char *relation;
  };
  const Row rows[] = {
      {"Plain", PAROBJECT, "", 0.0f, "normal"},
      {"OnVertex", PARVERT1, "", 0.0f, "vertex"},
      {"Slow", PARSLOW, "", 3.0f, "slow"},
      {"OnBone", PARBONE, "Arm", 0.0f, "bone"},
      {"OnMissingBone", PARBONE, "Leg", 0.0f, "normal"},
  };
  for (const Row &row : rows) {
    Object *child = QKE_object_add_of_type(document, OB_EMPTY);
    std::strcpy(child->id.name + 2, row.name);
    child->parent = armature;
    child->partype = row.partype;
    std::strcpy(child->parsubstr, row.bone);
    child->sf = row.sf;
  }
  DV_Scene *scene = convert(document);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_GameObject *child = find(scene, row.name);
    ASSERT_NE(child, nullptr);
    const SG_Node *inverse = child->GetNode()->GetParent();
    ASSERT_NE(inverse, nullptr);
    SG_ParentRelation *relation = inverse->GetParentRelation();
    const char *kind = dynamic_cast<DV_VertexParentRelation *>(relation) ? "vertex" :
                       dynamic_cast<DV_BoneParentRelation *>(relation)   ? "bone" :
                       dynamic_cast<DV_NormalParentRelation *>(relation) ? "normal" :
                       dynamic_cast<DV_SlowParentRelation *>(relation)   ? "slow" :
                                                                           "none";
    EXPECT_STREQ(kind, row.relation);
    if (auto *slow = dynamic_cast<DV_SlowParentRelation *>(relation)) {
      EXPECT_DOUBLE_EQ(slow->GetRelax(), 3.0);
    }
  }
  converter->RemoveScene(scene);
}

TEST_F(SceneConversion, MissingStartSceneConvertsAnEmptyGameScene)
{
  DV_Scene *scene = convert(nullptr);
  EXPECT_EQ(scene->GetObjectList()->Count(), 0);
  EXPECT_NE(scene->GetPhysicsEnvironment(), nullptr);
  converter->RemoveScene(scene);
}

/* A document holding one mesh "Linked", written by the writer; the test's main is fresh again. */
class LibraryLinking : public ConverterSceneTest
{
protected:
  void SetUp() override
  {
    ConverterSceneTest::SetUp();
    QVO_register_datablock_types();
    Mesh *me = quad_and_triangle();
    std::strcpy(me->id.name + 2, "Linked");
    document = QKE_scene_add("Level");
    Object *crate = mesh_object(quad_and_triangle(), "Crate");
    std::strcpy(static_cast<Mesh *>(crate->data)->id.name + 2, "CrateMesh");
    prepare_library(crate);
    library = dir.path + "/library.quorv";
    ASSERT_EQ(QVO_write_file(QKE_globals.main, library.c_str(), 0, nullptr), 1);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    document = QKE_scene_add("Scene");
    scene = convert(document);
  }
  void TearDown() override
  {
    converter->RemoveScene(scene);
    ConverterSceneTest::TearDown();
  }
  virtual void prepare_library(Object * /*crate*/) {}

  TempDir dir;
  std::string library;
  DV_Scene *scene = nullptr;
};

TEST_F(LibraryLinking, MeshesOfTheDocumentReachTheGameScene)
{
  std::string error;
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Mesh", scene, error)) << error;
  ASSERT_EQ(converter->LinkedMains().size(), 1u);
  Main *linked = converter->FindLibraryMain(library.c_str());
  ASSERT_NE(linked, nullptr);
  EXPECT_STREQ(linked->name, library.c_str());
  auto *mesh = static_cast<RAS_MeshObject *>(scene->GetLogicManager()->MeshByName("Linked"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->NumPolygons(), 2);
  EXPECT_EQ(converter->FindLibraryMain((library + "x").c_str()), nullptr);
  testing::internal::CaptureStdout();
  converter->PrintMemInfo();
  const std::string stats = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stats.rfind("QGE STATS!\n\nAssets...\n\t m_worldinfos: ", 0), 0u) << stats;
  EXPECT_NE(stats.find("\t m_meshobjects: 2\n"), std::string::npos) << "the scene's and the linked one: " << stats;
  EXPECT_NE(stats.find("\nMappings...\n\t m_map_quorvix_to_gameobject: "), std::string::npos);
  EXPECT_NE(stats.find("\t m_map_quorvix_to_gameAdtList: "), std::string::npos) << stats;
}

/* A linked scene's objects join the game scene; freeing the library takes them out again and
 * leaves an object of the game that only showed one of its meshes, without that mesh. */
TEST_F(LibraryLinking, ScenesMergeAndFreeingTakesBackWhatCameFromTheLibrary)
{
  engine.InsertScene(scene);
  std::string error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Scene", scene, error)) << error;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("SceneName: SCLevel\n"), std::string::npos) << out;
  DV_GameObject *crate = find(scene, "Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_TRUE(scene->GetObjectList()->ContainsValue(crate));
  ASSERT_EQ(crate->GetMeshCount(), 1);

  /* An object of the game itself that shows the library's mesh. */
  Object *keeper_ob = QKE_object_add_of_type(document, OB_EMPTY);
  DV_GameObject *keeper = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
  keeper->SetValueName("Keeper");
  keeper->SetDocumentObject(keeper_ob);
  keeper->AddMesh(crate->GetMesh(0));
  scene->GetObjectList()->Append(keeper->AddReference());
  scene->GetRootParentList()->Append(keeper);

  EXPECT_TRUE(converter->FreeLibraryFile(library.c_str()));
  EXPECT_EQ(find(scene, "Crate"), nullptr);
  EXPECT_EQ(find(scene, "Keeper"), keeper);
  EXPECT_EQ(keeper->GetMeshCount(), 0);
  EXPECT_TRUE(converter->LinkedMains().empty());
  EXPECT_FALSE(converter->FreeLibraryFile(library.c_str()));
  engine.GetScenes().clear();
}

/* The library's crate shows its state as a debug property. */
class DebuggedLibrary : public LibraryLinking
{
protected:
  void prepare_library(Object *crate) override { crate->scaflag |= 0x4000; }
};

/* The merged crate's debug property shows from the frame after the merge, not only after the
 * next scene change; freeing the library takes it out of the scene whole, even while something
 * still holds the crate (a sensor's hit list, say): its record kept it shown, and the crate
 * outlived its mesh and reached it when let go. */
TEST_F(DebuggedLibrary, MergedDebugPropertiesShowAndGoWithTheirObjects)
{
  struct Row {
    const char *name;
    bool held;
  };
  const Row rows[] = {{"nothing else holds the crate", false}, {"the crate held elsewhere", true}};
  engine.InsertScene(scene);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(engine.DebugPropertiesPresent());
    std::string error;
    testing::internal::CaptureStdout();
    const bool linked = converter->LinkLibraryFile(library.c_str(), "Scene", scene, error);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(linked) << error;
    EXPECT_TRUE(engine.DebugPropertiesPresent());
    DV_GameObject *crate = find(scene, "Crate");
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(scene->DebugProperties().size(), 1u);
    EXPECT_EQ(scene->DebugProperties()[0]->object, crate);
    EXPECT_EQ(scene->DebugProperties()[0]->name, "__state__");
    if (row.held) {
      crate->AddReference();
    }

    testing::internal::CaptureStdout();
    EXPECT_TRUE(converter->FreeLibraryFile(library.c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(scene->DebugProperties().empty());
    EXPECT_FALSE(engine.DebugPropertiesPresent());
    EXPECT_EQ(find(scene, "Crate"), nullptr);
    if (row.held) {
      EXPECT_EQ(out, "Zombie object! name=Crate\n");
      EXPECT_EQ(crate->GetMeshCount(), 0) << "the freed mesh stayed listed";
      EXPECT_EQ(crate->ReleaseReference(), 0);
    }
    else {
      EXPECT_EQ(out, "");
    }
  }
  engine.GetScenes().clear();
}

/* A library's scene added to the game (by its name) goes with the library at once: freed from a
 * script of that very scene, it was deleted under its own frame. That is refused, with a line
 * saying why; from another scene it goes. */
TEST_F(LibraryLinking, FreeingTheLibraryOfTheRunningSceneIsRefused)
{
  engine.InsertScene(scene);
  std::string error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Scene", scene, error)) << error;
  testing::internal::GetCapturedStdout();
  Scene *level = converter->FindDocumentScene(TextString("Level"));
  ASSERT_NE(level, document);
  auto *added = new DV_Scene(nullptr, nullptr, nullptr, "Level", level, nullptr);
  converter->ConvertScene(added, &tools, nullptr);
  engine.InsertScene(added);

  struct Row {
    const char *name;
    DV_Scene *running;
    bool freed;
    std::string err;
  };
  const Row rows[] = {
      {"from the library's scene", added, false,
       "LibFree: \"" + library + "\" holds the running scene \"Level\"; not freed\n"},
      {"from the game's scene", scene, true, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_SetActiveScene(row.running);
    testing::internal::CaptureStderr();
    EXPECT_EQ(converter->FreeLibraryFile(library.c_str()), row.freed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err);
    EXPECT_EQ(engine.GetScenes().size(), row.freed ? 1u : 2u);
  }
  DV_SetActiveScene(nullptr);
  engine.GetScenes().clear();
}

/* The library's crate shows a mesh that lives in a third document, which is missing. */
class LibraryOfAMissingLibrary : public LibraryLinking
{
protected:
  void prepare_library(Object *crate) override
  {
    Library *third = reinterpret_cast<Library *>(
        QKE_id_create_in_list(&QKE_globals.main->libraries, ID_LI, "third"));
    std::strcpy(third->name, "//third.quorv");
    std::strcpy(third->filename, (dir.path + "/third.quorv").c_str());
    ID *mesh = static_cast<ID *>(crate->data);
    mesh->lib = third;
    mesh->flag |= ID_FLAG_EXTERN;
  }
};

/* The reader says what it could not link as it links; the converter's own report list, cleared
 * unprinted, gets none of it, so nothing of it is lost. */
TEST_F(LibraryOfAMissingLibrary, WhatCouldNotBeLinkedIsPrintedOnceEach)
{
  engine.InsertScene(scene);
  std::string error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Scene", scene, error)) << error;
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string third = dir.path + "/third.quorv";
  for (const std::string &line :
       {"Can't find lib '" + third + "'\n",
        "LIB ERROR: Mesh:'CrateMesh' unread libblock missing from '" + third + "'\n",
        "Can't find obdata of Crate lib " + library + "\n"}) {
    SCOPED_TRACE(line);
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
  }
  DV_GameObject *crate = find(scene, "Crate");
  ASSERT_NE(crate, nullptr) << "the crate comes without its mesh";
  EXPECT_EQ(crate->GetMeshCount(), 0);
  engine.GetScenes().clear();
}

/* The converter's material descriptions of a merged scene belong to the game scene with its
 * materials: freed with the linked scene, they left its objects' materials reading freed
 * memory. */
TEST_F(LibraryLinking, MergedConverterMaterialsKeepTheirDescriptions)
{
  MEM_set_debug_fill();
  converter->SetMultitextureMaterials(true);
  engine.InsertScene(scene);
  std::string error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Scene", scene, error)) << error;
  testing::internal::GetCapturedStdout();
  DV_GameObject *crate = find(scene, "Crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_EQ(crate->GetMeshCount(), 1);
  ASSERT_EQ(crate->GetMesh(0)->NumMaterials(), 1);
  auto *material = dynamic_cast<DV_QuorvixMaterial *>(
      crate->GetMesh(0)->GetMaterialEntry(0)->m_bucket->GetBucketMaterial());
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->GetDescription(), nullptr);
  EXPECT_EQ(material->GetDescription()->material, nullptr) << "the crate has no material";
  testing::internal::CaptureStdout();
  converter->PrintMemInfo();
  const std::string stats = testing::internal::GetCapturedStdout();
  EXPECT_NE(stats.find("\t m_materials: 1\n"), std::string::npos) << "the description: " << stats;
  EXPECT_TRUE(converter->FreeLibraryFile(library.c_str()));
  engine.GetScenes().clear();
}

/* Freeing a library takes back its converter materials' descriptions with the materials: they
 * stayed until the game ended, more with every link and free of such a library. */
TEST_F(LibraryLinking, FreeingALibraryFreesItsMaterialDescriptions)
{
  Main *game_main = QKE_globals.main;
  Scene *game_document = document;
  QKE_globals.main = MEM_calloc_struct<Main>("test main");
  document = QKE_scene_add("Painted");
  Object *crate = mesh_object(quad_and_triangle(), "PaintedCrate");
  Material *paint = QKE_material_add("Paint");
  QKE_object_material_assign(crate, paint, 1);
  paint->id.us--;
  const std::string painted = dir.path + "/painted.quorv";
  ASSERT_EQ(QVO_write_file(QKE_globals.main, painted.c_str(), 0, nullptr), 1);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = game_main;
  document = game_document;

  converter->SetMultitextureMaterials(true);
  engine.InsertScene(scene);
  std::string error;
  testing::internal::CaptureStdout();
  const bool linked = converter->LinkLibraryFile(painted.c_str(), "Scene", scene, error);
  converter->PrintMemInfo();
  const bool freed = linked && converter->FreeLibraryFile(painted.c_str());
  converter->PrintMemInfo();
  const std::string out = testing::internal::GetCapturedStdout();
  engine.GetScenes().clear();
  ASSERT_TRUE(linked) << error;
  EXPECT_TRUE(freed);
  const size_t first = out.find("\t m_materials: 1\n");
  EXPECT_NE(first, std::string::npos) << "the painted crate's description: " << out;
  EXPECT_NE(out.find("\t m_materials: 0\n", first), std::string::npos) << "freed with it: " << out;
}

/* A linked mesh with the same (no) material as one of the scene's lands in the scene's bucket;
 * freeing the library takes its slot out of that bucket, and a script's proxy of it turns freed. */
TEST_F(LibraryLinking, FreedMeshesLeaveSharedBucketsAndProxies)
{
  converter->RemoveScene(scene);
  delete converter;
  mesh_object(quad_and_triangle(), "Floor");
  scene = convert(document);
  engine.InsertScene(scene);
  std::string error;
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Mesh", scene, error)) << error;
  auto *linked = static_cast<RAS_MeshObject *>(scene->GetLogicManager()->MeshByName("Linked"));
  ASSERT_NE(linked, nullptr);
  ASSERT_EQ(slots_of(scene, linked), 1);
  ASSERT_EQ(scene->GetBucketManager()->GetSolidBuckets().size(), 1u);
  PyObject *proxy = (new DV_MeshProxy(linked))->ProxyWithOwnership(true);

  EXPECT_TRUE(converter->FreeLibraryFile(library.c_str()));
  EXPECT_EQ(slots_of(scene, linked), 0);
  EXPECT_EQ(scene->GetBucketManager()->GetSolidBuckets().size(), 1u) << "the scene's own stays";
  EXPECT_EQ(PyObjectPlus::ProxyEngineObject(proxy), nullptr);
  Py_DECREF(proxy);
  engine.GetScenes().clear();
}

/* Two libraries "First" and "Second" of one mesh each, both faces of material "Red"; then a
 * fresh main whose document scene's own objects the test adds before calling reconvert. */
class RedLibraries : public LibraryLinking
{
protected:
  void SetUp() override
  {
    LibraryLinking::SetUp();
    for (int i = 0; i < 2; i++) {
      QKE_main_destroy(QKE_globals.main);
      QKE_globals.main = MEM_calloc_struct<Main>("test main");
      Mesh *me = quad_and_triangle();
      std::strcpy(me->id.name + 2, i == 0 ? "First" : "Second");
      me->mat = MEM_calloc_array<Material *>(1, "test slots");
      me->mat[0] = QKE_material_add("Red");
      me->totcol = 1;
      paths[i] = dir.path + (i == 0 ? "/first.quorv" : "/second.quorv");
      ASSERT_EQ(QVO_write_file(QKE_globals.main, paths[i].c_str(), 0, nullptr), 1);
    }
    converter->RemoveScene(scene);
    delete converter;
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    document = QKE_scene_add("Scene");
  }
  /* Converts the document and links both libraries; the second's mesh. */
  RAS_MeshObject *reconvert_and_link()
  {
    scene = convert(document);
    engine.InsertScene(scene);
    std::string error;
    for (const std::string &path : paths) {
      EXPECT_TRUE(converter->LinkLibraryFile(path.c_str(), "Mesh", scene, error)) << error;
    }
    return static_cast<RAS_MeshObject *>(scene->GetLogicManager()->MeshByName("Second"));
  }

  std::string paths[2];
};

/* The first library's bucket is the one both meshes share: freeing the first destroys it, and
 * the second's mesh loses the material instead of keeping a slot there, so reading it and
 * freeing its library later touch nothing freed. */
TEST_F(RedLibraries, ABucketFreedWithOneLibraryLeavesTheOthersMeshes)
{
  RAS_MeshObject *second = reconvert_and_link();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->NumMaterials(), 1);
  ASSERT_EQ(scene->GetBucketManager()->GetSolidBuckets().size(), 1u);

  EXPECT_TRUE(converter->FreeLibraryFile(paths[0].c_str()));
  EXPECT_TRUE(scene->GetBucketManager()->GetSolidBuckets().empty());
  EXPECT_EQ(second->NumMaterials(), 0);
  EXPECT_EQ(second->GetMaterialName(0), "");
  EXPECT_TRUE(converter->FreeLibraryFile(paths[1].c_str()));
  engine.GetScenes().clear();
}

/* The vertex arrays of the destroyed bucket went with it: the surviving mesh kept polygons and
 * shared vertices pointing into them, which a physics shape rebuilt from the mesh read, and a
 * script's vertex of it pointed there too. The mesh detaches them; a script's polygon of it
 * stays readable, its vertex reports freed data. */
TEST_F(RedLibraries, AMeshThatLostItsBucketGivesPhysicsNoFreedVertices)
{
  document->gm.physicsEngine = 5;
  Object *floor_ob = mesh_object(quad_and_triangle(), "Floor");
  floor_ob->gameflag = 0x10000; /* collision, static: the shape is its triangle mesh */
  RAS_MeshObject *second = reconvert_and_link();
  ASSERT_NE(second, nullptr);
  DV_GameObject *floor = find(scene, "Floor");
  ASSERT_NE(floor, nullptr);
  auto *physics = dynamic_cast<DV_BulletPhysicsController *>(floor->GetPhysicsController());
  ASSERT_NE(physics, nullptr);
  ASSERT_EQ(physics->GetShapeInfo()->m_shapeType, PHY_SHAPE_MESH);
  ASSERT_EQ(second->NumPolygons(), 2);
  ASSERT_NE(second->GetVertex(0, 0), nullptr);
  PyObject *held = PyDict_New();
  const auto hold = [held](const char *name, PyObject *proxy) {
    PyDict_SetItemString(held, name, proxy);
    Py_DECREF(proxy);
  };
  hold("poly", (new DV_PolyProxy(second, second->GetPolygon(0)))->ProxyWithOwnership(true));
  hold("vert", (new DV_VertexProxy(second, second->GetVertex(0, 0)))->ProxyWithOwnership(true));

  EXPECT_TRUE(converter->FreeLibraryFile(paths[0].c_str()));
  auto *swap = new DV_SCA_ReplaceMeshActuator(floor, second, scene, false, true);
  btCollisionShape *before = physics->GetCollisionShape();
  EXPECT_EQ(script_eval("a.instantReplaceMesh()", swap->SharedProxy(), "a"), "");
  EXPECT_EQ(physics->GetCollisionShape(), before) << "a mesh without colliders keeps the shape";
  swap->ReleaseReference();

  ASSERT_EQ(second->NumPolygons(), 2) << "the polygons keep their places";
  for (int i = 0; i < second->NumPolygons(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(second->GetPolygon(i)->GetArray(), nullptr);
    EXPECT_FALSE(second->GetPolygon(i)->IsCollider());
  }
  EXPECT_EQ(second->GetSharedVertexPosition(0), nullptr);
  struct Row {
    const char *name;
    const char *code;
    std::string result;
  };
  const Row rows[] = {
      {"a script's polygon of it",
       "p = held['poly']\nresult = p.getMaterialName(), p.getNumVertex(), p.getMaterialIndex()",
       "('NoMaterial', 4, 0)"},
      {"a script's vertex of it", "result = held['vert'].getXYZ()",
       "error: SystemError: DV_VertexProxy.GetXYZ() - " SCRIPT_FREED_TEXT},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, held, "held"), row.result);
  }
  Py_DECREF(held);
  EXPECT_TRUE(converter->FreeLibraryFile(paths[1].c_str()));
  engine.GetScenes().clear();
}

/* A game polygon is found by the index of its document face (a deformed mesh's drawing, a
 * physics shape made from the document mesh, a ray's hit): the second's mesh of faces in "Red"
 * and "Blue" that loses the shared "Red" bucket keeps its "Blue" polygon where it was. */
TEST_F(RedLibraries, AMeshThatLostABucketKeepsThePlacesOfItsOtherPolygons)
{
  Main *kept = QKE_globals.main;
  QKE_globals.main = MEM_calloc_struct<Main>("test main");
  Mesh *me = quad_and_triangle();
  std::strcpy(me->id.name + 2, "Second");
  me->mat = MEM_calloc_array<Material *>(2, "test slots");
  me->mat[0] = QKE_material_add("Red");
  me->mat[1] = QKE_material_add("Blue");
  me->totcol = 2;
  me->mface[1].mat_nr = 1;
  ASSERT_EQ(QVO_write_file(QKE_globals.main, paths[1].c_str(), 0, nullptr), 1);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = kept;
  RAS_MeshObject *second = reconvert_and_link();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->NumPolygons(), 2);
  RAS_Polygon *red = second->GetPolygon(0), *blue = second->GetPolygon(1);
  ASSERT_NE(blue->GetMaterial(), red->GetMaterial());

  EXPECT_TRUE(converter->FreeLibraryFile(paths[0].c_str()));
  ASSERT_EQ(second->NumPolygons(), 2);
  EXPECT_EQ(second->GetPolygon(0), red);
  EXPECT_EQ(red->GetMaterial(), nullptr);
  EXPECT_FALSE(red->IsCollider());
  EXPECT_EQ(second->GetPolygon(1), blue);
  EXPECT_NE(blue->GetMaterial(), nullptr);
  EXPECT_TRUE(blue->IsCollider());
  EXPECT_TRUE(converter->FreeLibraryFile(paths[1].c_str()));
  engine.GetScenes().clear();
}

/* The library's faces have no material, and the game scene has no bucket of its own for such
 * faces: the materials made for them are the library's and go with it. They stayed until the
 * game ended, a merged scene's adding a bucket with every link and free. */
TEST_F(LibraryLinking, FreeingALibraryFreesTheMaterialsMadeForItsFaces)
{
  struct Row {
    const char *name;
    const char *group;
    bool multitexture;
  };
  const Row rows[] = {
      {"linked meshes", "Mesh", false},
      {"linked meshes, converter materials", "Mesh", true},
      {"a merged scene", "Scene", false},
      {"a merged scene, converter materials", "Scene", true},
  };
  engine.InsertScene(scene);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    converter->SetMultitextureMaterials(row.multitexture);
    /* The first round fills what linking caches for good. */
    size_t blocks = 0;
    for (int round = 0; round < 2; round++) {
      blocks = MEM_blocks_in_use();
      std::string error;
      testing::internal::CaptureStdout();
      const bool linked = converter->LinkLibraryFile(library.c_str(), row.group, scene, error);
      const size_t buckets = scene->GetBucketManager()->GetSolidBuckets().size();
      const bool freed = linked && converter->FreeLibraryFile(library.c_str());
      testing::internal::GetCapturedStdout();
      ASSERT_TRUE(linked) << error;
      EXPECT_EQ(buckets, 1u);
      EXPECT_TRUE(freed);
      EXPECT_TRUE(scene->GetBucketManager()->GetSolidBuckets().empty());
    }
    EXPECT_EQ(MEM_blocks_in_use(), blocks) << "LibFree left blocks of what LibLoad made";
  }
  engine.GetScenes().clear();
}

TEST_F(LibraryLinking, FreeingLinkedMeshesForgetsTheirNames)
{
  std::string error;
  ASSERT_TRUE(converter->LinkLibraryFile(library.c_str(), "Mesh", scene, error)) << error;
  ASSERT_NE(scene->GetLogicManager()->MeshByName("Linked"), nullptr);
  engine.InsertScene(scene);
  EXPECT_TRUE(converter->FreeLibraryFile(library.c_str()));
  EXPECT_EQ(scene->GetLogicManager()->MeshByName("Linked"), nullptr);
  engine.GetScenes().clear();
}

/* "LibNew": the named mesh moves into the new main with its own copy of a material used in two
 * slots; a mesh with users is copied instead. */
TEST_F(SceneConversion, MeshesMoveIntoANewLibrary)
{
  Mesh *me = quad_and_triangle();
  std::strcpy(me->id.name + 2, "Fresh");
  me->id.us = 0;
  Material *red = QKE_material_add("Red");
  me->mat = MEM_calloc_array<Material *>(2, "test slots");
  me->mat[0] = me->mat[1] = red;
  me->totcol = 2;
  red->id.us += 2;
  const int red_users = red->id.us;
  DV_Scene *scene = convert(document);
  Main *fresh = MEM_calloc_struct<Main>("QgeMain");
  converter->AdoptLibraryMain(fresh);

  testing::internal::CaptureStdout();
  EXPECT_EQ(converter->AddMeshToNewLibrary(scene, fresh, "Nope"), nullptr);
  RAS_MeshObject *mesh = converter->AddMeshToNewLibrary(scene, fresh, "Fresh");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not be found \"Nope\"\n");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(scene->GetLogicManager()->MeshByName("Fresh"), mesh);
  EXPECT_EQ(fresh->meshes.first, me);
  EXPECT_EQ(QVI_list_index_of(&QKE_globals.main->meshes, me), -1);
  ASSERT_NE(me->mat[0], red);
  EXPECT_EQ(me->mat[0], me->mat[1]);
  EXPECT_EQ(fresh->materials.first, me->mat[0]);
  EXPECT_EQ(me->mat[0]->id.us, 2);
  EXPECT_EQ(red->id.us, red_users - 2);

  Object *user = mesh_object(quad_and_triangle(), "User");
  Mesh *used = static_cast<Mesh *>(user->data);
  testing::internal::CaptureStdout();
  ASSERT_NE(converter->AddMeshToNewLibrary(scene, fresh, used->id.name + 2), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("Mesh has a user \"") + (used->id.name + 2) + "\"\n");
  EXPECT_GE(QVI_list_index_of(&QKE_globals.main->meshes, used), 0);
  converter->RemoveScene(scene);
}

TEST_F(LibraryLinking, RefusedLinksLinkNothing)
{
  const std::string missing = dir.path + "/missing.quorv";
  const std::string too_long = dir.path + "/" + std::string(240, 'a') + ".quorv";
  struct Row {
    const char *name;
    std::string path;
    const char *group;
    bool link_first;
    std::string error;
  };
  const Row rows[] = {
      {"material group", library, "Material", false, "invalid ID type given \"Material\"\n"},
      {"unknown group", library, "Nothing", false, "invalid ID type given \"Nothing\"\n"},
      {"linked twice", library, "Mesh", true,
       "quorv file already open \"" + library + "\"\n"},
      {"missing file", missing, "Mesh", false,
       "could not open quorvfile \"" + missing + "\": No such file or directory\n"},
      {"path too long", too_long, "Mesh", false,
       "could not open quorvfile \"" + too_long + "\": path too long\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    delete converter;
    converter = new DV_QuorvixSceneConverter(QKE_globals.main, &engine);
    std::string error;
    if (row.link_first) {
      ASSERT_TRUE(converter->LinkLibraryFile(row.path.c_str(), row.group, scene, error)) << error;
    }
    const size_t linked = converter->LinkedMains().size();
    EXPECT_FALSE(converter->LinkLibraryFile(row.path.c_str(), row.group, scene, error));
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(converter->LinkedMains().size(), linked);
  }
}

/* The library's crate runs a script module every frame. */
class ScriptedLibrary : public LibraryLinking
{
protected:
  void prepare_library(Object *crate) override
  {
    bSensor *always = QKE_sensor_new(SENS_ALWAYS);
    bController *script = QKE_controller_new(CONT_PYTHON);
    bPythonCont *settings = static_cast<bPythonCont *>(script->data);
    settings->mode = 1;
    std::strcpy(settings->module, "crate_script.run");
    always->links =
        static_cast<bController **>(MEM_alloc_block_zeroed(sizeof(bController *), "links"));
    always->links[0] = script;
    always->totlinks = 1;
    QVI_list_push_back(&crate->sensors, always);
    QVI_list_push_back(&crate->controllers, script);
  }
};

/* The crate's own script frees the library the crate came from: the crate leaves the scene at
 * once, but its controller was still running and its queue was still walked, both in the freed
 * crate. It now goes when its controller is done. */
TEST_F(ScriptedLibrary, AScriptFreeingTheLibraryOfItsObjectFinishesItsRun)
{
  engine.InsertScene(scene);
  std::string error;
  const int flags = QKE_globals.flags;
  QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  testing::internal::CaptureStdout();
  const bool linked = converter->LinkLibraryFile(library.c_str(), "Scene", scene, error);
  testing::internal::GetCapturedStdout();
  QKE_globals.flags = flags;
  ASSERT_TRUE(linked) << error;
  ASSERT_NE(find(scene, "Crate"), nullptr);
  PyObject *game_logic = DV_InitGameLogic(&engine, scene);
  EXPECT_EQ(script_eval("import sys, types\n"
                        "m = types.ModuleType('crate_script')\n"
                        "m.runs = []\n"
                        "def run(cont):\n"
                        "    import GameLogic, sys\n"
                        "    sys.modules['crate_script'].runs.append((cont.owner.name, GameLogic.LibFree('" + library + "')))\n"
                        "m.run = run\n"
                        "sys.modules['crate_script'] = m\n"
                        "result = 0"),
            "0");
  testing::internal::CaptureStdout();
  for (double time : {0.0, 1.0 / 60.0}) {
    scene->BeginLogicFrame(time);
    scene->RunLogicFrame(time, true);
    scene->EndLogicFrame();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Zombie object! name=Crate\n");
  EXPECT_EQ(find(scene, "Crate"), nullptr);
  EXPECT_TRUE(converter->LinkedMains().empty());
  EXPECT_EQ(script_eval("import sys\nresult = sys.modules.pop('crate_script').runs"),
            "[('Crate', True)]");
  forget_game_logic(game_logic);
  engine.GetScenes().clear();
}

}  // namespace
