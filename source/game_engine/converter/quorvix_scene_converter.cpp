/*
 * Converts document scenes into game scenes and owns what the conversion registers, such as
 * meshes, materials and world infos, as well as the mains of linked libraries. ConvertScene picks
 * the physics environment and leaves the building to QV_BuildGameScene; the Register and Find
 * methods connect document data with its game counterparts. Items that belong to a scene are filed
 * under m_current_scene, so it must be set before they are registered, and RemoveScene finds them
 * again by it. The lookup maps for objects, meshes, controllers and actuators own nothing and are
 * emptied after the build.
 */
#include "DV_QuorvixSceneConverter.h"

#include "QuorvixWorldInfo.h"
#include "QV_InterpolatorList.h"

#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "DummyPhysicsEnvironment.h"
#include "PHY_BulletEnvironment.h"
#include "ListValue.h"
#include "QV_GameMeshBuild.h"
#include "QV_GameSceneBuild.h"
#include "QuorvixDebugDraw.h"
#include "QV_MaterialDesc.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MeshObject.h"
#include "SystemParameters.h"

#include "ED_keyframing.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_linklist.h"
#include "QVO_readfile.h"
#include "SCA_LogicManager.h"
#include "id_types.h"
#include "QKE_animsys.h"
#include "QKE_main.h"
#include "QVI_math_rotation.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kGameUseOcclusionCulling = 0x20;
constexpr int kPhysicsBullet = 5;
/* Wireframe, boxes, contact points, text, constraints and their limits. */
constexpr int kShowPhysicsDebugMode = 6219;
constexpr short kKeyingReplace = 4;

bool dummy_physics(int engine)
{
  return engine == 0 || engine == 2 || engine == 3 || engine == 4;
}

/* Drops every entry of scene, deleting its item; the last entry fills the gap. */
template<typename Items> void release_scene_items(Items &items, const DV_Scene *scene)
{
  for (size_t i = 0; i < items.size();) {
    if (items[i].scene == scene) {
      delete items[i].item;
      // i stays where it is, so the entry moved into the gap is tested as well. The order of the
      // entries is lost by this.
      items[i] = items.back();
      items.pop_back();
    }
    else {
      i++;
    }
  }
}

template<typename... Args> std::string format_error(const char *format, Args... args)
{
  char text[512];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

}  // namespace

DV_QuorvixSceneConverter::DV_QuorvixSceneConverter(Main *main, DV_DravelEngine *engine)
    : m_main(main), m_engine(engine)
{
  QKE_main_tag_all_ids(main, 0);
}

DV_QuorvixSceneConverter::~DV_QuorvixSceneConverter()
{
  for (auto &entry : m_meshes) {
    delete entry.item;
  }
  for (auto &entry : m_materials) {
    delete entry.item;
  }
  for (auto &entry : m_material_descs) {
    delete entry.item;
  }
  for (auto &entry : m_world_infos) {
    delete entry.item;
  }
  for (auto &entry : m_interpolator_lists) {
    delete entry.second;
  }
  // Library mains go last, after the meshes and materials built from their datablocks; m_main is
  // left to its owner.
  for (Main *main : m_linked_mains) {
    QKE_main_destroy(main);
  }
}

Main *DV_QuorvixSceneConverter::FindLibraryMain(const char *path) const
{
  for (Main *main : m_linked_mains) {
    if (std::strcmp(main->name, path) == 0) {
      return main;
    }
  }
  return nullptr;
}

std::vector<TextString> DV_QuorvixSceneConverter::LinkedLibraryNames() const
{
  std::vector<TextString> names;
  for (const Main *library : m_linked_mains) {
    names.emplace_back(library->name);
  }
  return names;
}

// Links the meshes or the scenes of another document into a new main and brings them into the
// given scene. False comes with a message in error, and then nothing has been added to
// m_linked_mains: the main joins that list after linking, and from there on the destructor frees
// it.
bool DV_QuorvixSceneConverter::LinkLibraryFile(const char *path, const char *group,
                                               DV_Scene *scene, std::string &error)
{
  const short idcode = QVO_idcode_from_name(group);
  if (idcode != ID_ME && idcode != ID_SC) {
    error = format_error("invalid ID type given \"%s\"\n", group);
    return false;
  }
  if (FindLibraryMain(path) != nullptr) {
    error = format_error("quorv file already open \"%s\"\n", path);
    return false;
  }
  /* A longer path would be cut in the main's file name and no longer match its document. */
  if (std::strlen(path) >= sizeof(Main::name)) {
    error = format_error("could not open quorvfile \"%s\": path too long\n", path);
    return false;
  }
  // Checked before opening because it gives a reason through errno, which the null handle below
  // does not.
  if (::access(path, R_OK) != 0) {
    error = format_error("could not open quorvfile \"%s\": %s\n", path, std::strerror(errno));
    return false;
  }
  QVO_DocumentHandle *handle = QVO_open_document_handle(path);
  if (handle == nullptr) {
    error = format_error("could not open quorvfile \"%s\"\n", path);
    return false;
  }

  Main *library = MEM_calloc_struct<Main>("QgeMain");
  bContext *C = CTX_create();
  CTX_set_main(C, library);
  ReportList reports;
  QKE_report_list_init(&reports, 2);
  Main *library_main = QVO_link_begin(C, handle, path, &reports);
  if (library_main == nullptr) {
    error = format_error("could not open quorvfile \"%s\"\n", path);
    // Until the main is in m_linked_mains nothing else frees it, so this exit has to destroy it
    // along with the handle, context and reports.
    QVO_close_document_handle(handle);
    CTX_free(C);
    QKE_report_list_clear(&reports);
    QKE_main_destroy(library);
    return false;
  }
  LinkNode *names = QVO_handle_datablock_names(handle, idcode);
  for (LinkNode *node = names; node; node = node->next) {
    QVO_link_named(C, library_main, handle, static_cast<const char *>(node->value), idcode, 0);
  }
  QVI_linknode_free_all(names, free);
  QVO_link_end(C, library_main, &handle, idcode, 0);
  QVO_close_document_handle(handle);
  CTX_free(C);
  QKE_report_list_clear(&reports);

  m_linked_mains.push_back(library);
  // FindLibraryMain compares with this name, so a second link of the same path is refused; the
  // length check above makes the copy fit.
  std::strcpy(library->name, path);

  // Registration files items under m_current_scene, so it is switched to the target scene and put
  // back afterwards.
  DV_Scene *current = m_current_scene;
  m_current_scene = scene;
  if (idcode == ID_ME) {
    for (Mesh *me = static_cast<Mesh *>(library->meshes.first); me;
         me = static_cast<Mesh *>(me->id.next)) {
      RAS_MeshObject *mesh = QV_BuildGameMesh(me, nullptr, scene, this);
      // The logic manager gets the mesh by name here, since m_mesh_map is emptied after the loop.
      scene->GetLogicManager()->MapMeshName(mesh->GetName(), mesh);
    }
    m_mesh_map.clear();
  }
  else {
    for (Scene *sce = static_cast<Scene *>(library->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      MergeLinkedScene(sce, scene);
    }
  }
  m_current_scene = current;
  return true;
}

void DV_QuorvixSceneConverter::ConvertScene(DV_Scene *scene, RAS_IRenderTools *render_tools,
                                            RAS_ICanvas *canvas)
{
  m_current_scene = scene;
  scene->AttachConverter(this);
  Scene *document = scene->GetDocumentScene();

  const int engine = document != nullptr ? document->gm.physicsEngine : -1;
  // Bullet is the default: a scene without a document, or with an engine number that dummy_physics
  // does not list, gets it too.
  int physics_type = kPhysicsBullet;
  if (document != nullptr && dummy_physics(engine)) {
    scene->AttachPhysics(new DummyPhysicsEnvironment);
    physics_type = 0;
  }
  else {
    // The document is read only after engine matched 5, which a missing document, with its -1,
    // cannot do.
    const bool dbvt = engine == kPhysicsBullet && (document->gm.mode & kGameUseOcclusionCulling);
    PHY_IPhysicsEnvironment *environment = PHY_NewBulletEnvironment(dbvt);
    PHY_SetBulletDebugDrawer(environment, new QuorvixDebugDraw(m_engine));
    environment->setDeactivationLinearTreshold(0.8f);
    environment->setDeactivationAngularTreshold(1.0f);
    if (SystemParameters_read_int(SystemParameters_instance(), "show_physics", 0) != 0) {
      environment->setDebugMode(kShowPhysicsDebugMode);
    }
    scene->AttachPhysics(environment);
  }

  QV_BuildGameScene(m_main, scene, m_engine, physics_type, render_tools, canvas, this,
                    m_expand_framing);

  // These maps are keyed by document pointers and serve one build; afterwards lookups of objects,
  // meshes, controllers and actuators give null until something is registered again.
  m_object_map.clear();
  m_mesh_map.clear();
  m_controller_map.clear();
  m_actuator_map.clear();
}

void DV_QuorvixSceneConverter::RemoveScene(DV_Scene *scene)
{
  /* The scene's buckets go with it, before the meshes and materials they draw. */
  delete scene;
  release_scene_items(m_meshes, scene);
  release_scene_items(m_materials, scene);
  release_scene_items(m_material_descs, scene);
  release_scene_items(m_world_infos, scene);
  // The pointer would dangle after the delete, and later registrations would be filed under a
  // scene that is gone.
  if (m_current_scene == scene) {
    m_current_scene = nullptr;
  }
}

// Writes the current place and rotation of physics objects into their document objects and keys
// them at the given frame. Only root objects are visited, and those without a document object, a
// controller or animation data are passed over.
void DV_QuorvixSceneConverter::WritePhysicsObjectsToAnimation(int frame)
{
  if (m_engine == nullptr) {
    return;
  }
  for (DV_Scene *scene : m_engine->GetScenes()) {
    CListValue *roots = scene->GetRootParentList();
    for (int i = 0; i < roots->Count(); i++) {
      DV_GameObject *object = static_cast<DV_GameObject *>(roots->ElementAt(i));
      Object *ob = object->GetDocumentObject();
      if (ob == nullptr || object->GetPhysicsController() == nullptr ||
          QKE_animdata_ensure(&ob->id) == nullptr) {
        continue;
      }
      const MT_Point3 location = object->GetWorldLocation();
      const MT_Mat3 rotation = object->GetWorldRotationMatrix();
      float mat[3][3];
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
          // The game matrix is indexed row first, the document's column first, so the copy
          // transposes.
          mat[c][r] = float(rotation[r][c]);
        }
        ob->loc[r] = float(location[r]);
      }
      // Many angle triples describe one rotation; the one nearest to the last values is taken, so
      // a turn from 179 to 181 degrees is not keyed as a jump to -179. The copy is needed because
      // ob->rot is overwritten.
      float previous[3] = {ob->rot[0], ob->rot[1], ob->rot[2]};
      QVI_m3_to_euler_nearest(ob->rot, previous, mat);
      ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", -1, float(frame),
                                kKeyingReplace);
      ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "rotation_euler", -1, float(frame),
                                kKeyingReplace);
    }
  }
}

// Falls back to the first scene of the main document when the name is null or matches nothing.
Scene *DV_QuorvixSceneConverter::FindDocumentScene(const TextString &name)
{
  if (m_main == nullptr) {
    return nullptr;
  }
  if (name.Text() != nullptr) {
    // m_main comes first, so its scene wins over a library scene of the same name.
    std::vector<Main *> mains{m_main};
    mains.insert(mains.end(), m_linked_mains.begin(), m_linked_mains.end());
    for (Main *main : mains) {
      for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
           sce = static_cast<Scene *>(sce->id.next)) {
        if (std::strcmp(sce->id.name + 2, name.Text()) == 0) {
          return sce;
        }
      }
    }
  }
  return static_cast<Scene *>(m_main->scenes.first);
}

/* What the map holds for the key, or null. */
template <typename Map>
static typename Map::mapped_type mapped_or_null(const Map &map, const typename Map::key_type &key)
{
  const auto it = map.find(key);
  return it != map.end() ? it->second : nullptr;
}

void DV_QuorvixSceneConverter::RegisterGameObject(DV_GameObject *object, Object *document_object)
{
  // A second object for the same document object replaces the first entry.
  m_object_map[document_object] = object;
}

DV_GameObject *DV_QuorvixSceneConverter::FindGameObject(Object *document_object) const
{
  return mapped_or_null(m_object_map, document_object);
}

void DV_QuorvixSceneConverter::UnregisterGameObject(DV_GameObject *object)
{
  const auto it = m_object_map.find(object->GetDocumentObject());
  // The entry is erased only when it still belongs to this object; a later one registered for the
  // same document object keeps it.
  if (it != m_object_map.end() && it->second == object) {
    m_object_map.erase(it);
  }
}

void DV_QuorvixSceneConverter::RegisterWorldInfo(QuorvixWorldInfo *world_info)
{
  m_world_infos.push_back({m_current_scene, world_info});
}

void DV_QuorvixSceneConverter::RegisterInterpolatorList(QV_InterpolatorList *list,
                                                        AnimData *adt)
{
  // This map is not emptied after a build: it owns the lists, which live until the destructor.
  m_interpolator_lists[adt] = list;
}

QV_InterpolatorList *DV_QuorvixSceneConverter::FindInterpolatorList(AnimData *adt) const
{
  return mapped_or_null(m_interpolator_lists, adt);
}

void DV_QuorvixSceneConverter::RegisterGameController(SCA_IController *controller,
                                                      bController *document_controller)
{
  m_controller_map[document_controller] = controller;
}

SCA_IController *DV_QuorvixSceneConverter::FindGameController(bController *document_controller) const
{
  return mapped_or_null(m_controller_map, document_controller);
}

void DV_QuorvixSceneConverter::RegisterGameActuator(SCA_IActuator *actuator,
                                                    bActuator *document_actuator)
{
  m_actuator_map[document_actuator] = actuator;
}

SCA_IActuator *DV_QuorvixSceneConverter::FindGameActuator(bActuator *document_actuator) const
{
  return mapped_or_null(m_actuator_map, document_actuator);
}

void DV_QuorvixSceneConverter::RegisterGameMesh(RAS_MeshObject *mesh, Mesh *document_mesh)
{
  // Ownership is recorded for every mesh, the lookup entry only for one with a document mesh;
  // otherwise all the others would share the null key.
  m_meshes.push_back({m_current_scene, mesh});
  if (document_mesh != nullptr) {
    m_mesh_map[document_mesh] = mesh;
  }
}

RAS_MeshObject *DV_QuorvixSceneConverter::FindGameMesh(Mesh *document_mesh) const
{
  return mapped_or_null(m_mesh_map, document_mesh);
}

void DV_QuorvixSceneConverter::RegisterPolyMaterial(RAS_IPolyMaterial *material,
                                                    const Mesh *made_from)
{
  // The material is filed for deletion with its scene; made_from is only remembered, not owned.
  m_materials.push_back({{m_current_scene, material}, made_from});
}

void DV_QuorvixSceneConverter::RegisterMaterialDesc(QV_MaterialDesc *desc)
{
  m_material_descs.push_back({m_current_scene, desc});
}
