/* The converter of a game run: turns document scenes into game scenes, owns what conversion
 * makes besides the game objects (meshes and materials, per game scene), keeps
 * the maps from document data to game data that one conversion consults, and writes physics
 * motion back into document animation while recording. */
#pragma once

#include "DV_ISceneConverter.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DV_DravelEngine;
class DV_GameObject;
class QV_MaterialDesc;
class RAS_IPolyMaterial;
class RAS_MeshObject;
class QV_InterpolatorList;
class SCA_IActuator;
struct AnimData;
class SCA_IController;
struct QuorvixWorldInfo;
struct bActuator;
struct bController;
struct Main;
struct Mesh;
struct Object;

class DV_QuorvixSceneConverter : public DV_ISceneConverter
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixSceneConverter")

  DV_QuorvixSceneConverter(Main *main, DV_DravelEngine *engine);
  ~DV_QuorvixSceneConverter() override;

  /* Chooses the physics environment from the scene's physics engine setting, then converts its
   * objects; the object and mesh maps serve this one conversion. */
  void ConvertScene(DV_Scene *scene, RAS_IRenderTools *render_tools,
                    RAS_ICanvas *canvas) override;
  /* Deletes the game scene, then every material, bucket and mesh made for it. */
  void RemoveScene(DV_Scene *scene) override;
  void ResetPhysicsObjectsAnimation(bool) override {}
  /* Keys "location" and "rotation_euler" at frame for every root object with physics. */
  void WritePhysicsObjectsToAnimation(int frame) override;
  void FinishRecording() override {}
  void ResetNonDynamicObjects() override {}
  /* In the main database, else in the linked mains in linking order; else the main database's
   * first scene. */
  Scene *FindDocumentScene(const TextString &name) override;

  void SetExpandFramingAlways(bool on) { m_expand_framing = on; }
  bool GetExpandFramingAlways() const { return m_expand_framing; }
  void SetMultitextureMaterials(bool on)
  {
    m_multitexture = on;
    m_glsl = false;
  }
  bool UsesMultitextureMaterials() const { return m_multitexture; }
  void SetGlslMaterials(bool on) { m_multitexture = m_glsl = on; }
  bool UsesGlslMaterials() const { return m_glsl; }

  void RegisterGameObject(DV_GameObject *object, Object *document_object);
  DV_GameObject *FindGameObject(Object *document_object) const;
  void UnregisterGameObject(DV_GameObject *object);
  /* document_mesh may be null (the mesh is kept but not found by document). */
  void RegisterGameMesh(RAS_MeshObject *mesh, Mesh *document_mesh);
  RAS_MeshObject *FindGameMesh(Mesh *document_mesh) const;
  /* Freed with the current scene. */
  void RegisterWorldInfo(QuorvixWorldInfo *world_info);
  /* Kept, and shared by every scene, until the converter goes. */
  void RegisterInterpolatorList(QV_InterpolatorList *list, AnimData *adt);
  QV_InterpolatorList *FindInterpolatorList(AnimData *adt) const;
  /* The logic bricks of this conversion, for linking sensors to controllers to actuators. */
  void RegisterGameController(SCA_IController *controller, bController *document_controller);
  SCA_IController *FindGameController(bController *document_controller) const;
  void RegisterGameActuator(SCA_IActuator *actuator, bActuator *document_actuator);
  SCA_IActuator *FindGameActuator(bActuator *document_actuator) const;
  /* The current scene's material, made for the faces of made_from, made a bucket: the converter
   * keeps it (and frees it with made_from's library when it has no document material). */
  void RegisterPolyMaterial(RAS_IPolyMaterial *material, const Mesh *made_from);
  /* The description of a converter material kept by RegisterPolyMaterial; freed after it. */
  void RegisterMaterialDesc(QV_MaterialDesc *desc);

  /* Links every mesh or scene of the document at path ("LibLoad"; group "Mesh" or "Scene")
   * into scene: meshes are converted, scenes converted and merged into it. False with the
   * reason in error when nothing was linked. */
  bool LinkLibraryFile(const char *path, const char *group, DV_Scene *scene,
                       std::string &error) override;
  std::vector<TextString> LinkedLibraryNames() const override;
  bool IsLibraryLoaded(const char *path) const override { return FindLibraryMain(path) != nullptr; }
  /* The linked main of that file name, or null. */
  Main *FindLibraryMain(const char *path) const;
  const std::vector<Main *> &LinkedMains() const { return m_linked_mains; }
  /* A main made at run time ("LibNew") joins the linked mains; the converter frees it. */
  bool AdoptLibraryMain(Main *main) override
  {
    m_linked_mains.push_back(main);
    return true;
  }
  /* "LibFree": the linked main of that file name with everything converted from it (game
   * scenes of its scenes, game objects of its objects, its meshes and materials); false when
   * no main of that name is linked. */
  bool FreeLibraryFile(const char *path) override;
  void PrintMemInfo() const override;
  bool FreeLibraryMain(Main *main);
  /* "LibNew": moves the mesh of that name (a copy when it has users) with copies of its
   * materials from the converter's main into new_main and converts it into scene; null when
   * there is no such mesh. */
  RAS_MeshObject *AddMeshToNewLibrary(DV_Scene *scene, Main *new_main, const char *name) override;
  bool MergeSceneData(DV_Scene *from, DV_Scene *to) override;

  Main *GetMain() const { return m_main; }
  /* True only at the first call: the game's one line about scripts that are not run. */
  bool FirstBlockedScript() { return !std::exchange(m_blocked_script_reported, true); }
  DV_DravelEngine *GetEngine() const { return m_engine; }
  DV_Scene *GetCurrentScene() const { return m_current_scene; }

private:
  /* Converts a document scene of a linked main and merges it into scene. */
  void MergeLinkedScene(Scene *document, DV_Scene *scene);
  /* Game objects of tagged document objects leave scene; ones showing tagged meshes lose them. */
  void RemoveTaggedObjects(DV_Scene *scene);

  template<typename T> struct SceneItem {
    DV_Scene *scene;
    T *item;
  };

  struct MaterialItem : SceneItem<RAS_IPolyMaterial> {
    const Mesh *made_from;
  };

  std::vector<MaterialItem> m_materials;
  std::vector<SceneItem<RAS_MeshObject>> m_meshes;
  std::unordered_map<const Object *, DV_GameObject *> m_object_map;
  std::unordered_map<const Mesh *, RAS_MeshObject *> m_mesh_map;
  std::vector<SceneItem<QuorvixWorldInfo>> m_world_infos;
  std::vector<SceneItem<QV_MaterialDesc>> m_material_descs;
  std::unordered_map<const AnimData *, QV_InterpolatorList *> m_interpolator_lists;
  std::unordered_map<const bController *, SCA_IController *> m_controller_map;
  std::unordered_map<const bActuator *, SCA_IActuator *> m_actuator_map;
  std::vector<Main *> m_linked_mains;
  Main *m_main;
  DV_DravelEngine *m_engine;
  DV_Scene *m_current_scene = nullptr;
  bool m_expand_framing = false;
  bool m_multitexture = false;
  bool m_glsl = false;
  bool m_blocked_script_reported = false;
};
