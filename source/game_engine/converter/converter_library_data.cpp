/* The converter's side of documents linked and made while the game runs: merging the data of a
 * converted scene into another, freeing a linked document with all that was converted from it,
 * and moving a mesh into a document made at run time. */
#include "DV_QuorvixSceneConverter.h"

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_QuorvixMaterial.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "QV_GameMeshBuild.h"
#include "QV_MaterialDesc.h"
#include "QuorvixWorldInfo.h"
#include "RAS_BucketManager.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "SCA_KeyboardManager.h"
#include "SCA_LogicManager.h"
#include "SCA_MouseManager.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// A null id counts as untagged, so callers may pass an optional id straight in. While a library is
// being freed the tag means "belongs to the document that goes"; in AddMeshToNewLibrary it means
// "copy made by this call".
bool tagged(const ID *id)
{
  return id != nullptr && (id->flag & ID_FLAG_TAG) != 0;
}

// Deletes the items for which drop answers true, in one pass and without keeping the order. Each
// entry owns its item, so the delete and the removal of the entry belong together.
template<typename Items, typename Drop> void drop_items(Items &items, Drop drop)
{
  for (size_t i = 0; i < items.size();) {
    if (drop(items[i])) {
      delete items[i].item;
      // The last entry fills the gap and i stays put, so that the moved entry is tested too.
      // Dropping A from [A, B, C] leaves [C, B], and C is looked at next.
      items[i] = items.back();
      items.pop_back();
    }
    else {
      i++;
    }
  }
}

// Only the scene noted in the entry changes; an item that keeps its own scene pointer needs a
// further step, as the materials do in MergeSceneData.
template<typename Items> void retag_items(Items &items, DV_Scene *from, DV_Scene *to)
{
  for (auto &entry : items) {
    entry.scene = entry.scene == from ? to : entry.scene;
  }
}

/* Copies are made in the current main database, which need not be the converter's. */
void move_block(ID *id, ListBase *from, ListBase *current, ListBase *to)
{
  // The block has to be unlinked from the list that really holds it, so the converter's list is
  // searched first and the current one is taken when it is not there.
  QVI_list_unlink(QVI_list_index_of(from, id) >= 0 ? from : current, id);
  QVI_list_push_back(to, id);
}

// Kind 0 asks for the keyboard, every other value for the mouse. A manager that is absent or of
// another class gives null, which MergeLinkedScene hands on to the new scene.
SCA_IInputDevice *scene_device(DV_Scene *scene, int kind)
{
  SCA_EventManager *manager = scene->GetLogicManager()->EventManagerOfKind(kind);
  if (kind == 0) {
    auto *keyboard = dynamic_cast<SCA_KeyboardManager *>(manager);
    return keyboard != nullptr ? keyboard->InputDevice() : nullptr;
  }
  auto *mouse = dynamic_cast<SCA_MouseManager *>(manager);
  return mouse != nullptr ? mouse->InputDevice() : nullptr;
}

} // namespace

// Passes ownership records from one scene to the other without copying any item. It must happen
// before the source scene is removed, or the entries would still name that scene.
bool DV_QuorvixSceneConverter::MergeSceneData(DV_Scene *from, DV_Scene *to)
{
  retag_items(m_world_infos, from, to);
  retag_items(m_meshes, from, to);
  /* The moved materials read their descriptions; they must not go with the merged scene. */
  retag_items(m_material_descs, from, to);
  // Materials hold a scene of their own besides the one in the entry, and both must change
  // together.
  for (auto &entry : m_materials) {
    if (entry.scene == from) {
      entry.scene = to;
      entry.item->SetScene(to);
    }
  }
  return true;
}

// Converts a linked document scene into a temporary game scene, moves its content into the given
// scene and removes the temporary one. Input and network devices are borrowed from the target, so
// both scenes share them.
void DV_QuorvixSceneConverter::MergeLinkedScene(Scene *document, DV_Scene *scene)
{
  std::printf("SceneName: %s\n", document->id.name);
  RAS_ICanvas *canvas = m_engine != nullptr ? m_engine->GetCanvas() : nullptr;
  RAS_IRenderTools *tools = m_engine != nullptr ? m_engine->GetRenderTools() : nullptr;
  // The name is passed without its first two characters, the type code that stands before every id
  // name.
  DV_Scene *linked = new DV_Scene(scene_device(scene, 0), scene_device(scene, 1),
                                  scene->GetNetworkDevice(), TextString(document->id.name + 2),
                                  document, canvas);
  ConvertScene(linked, tools, canvas);
  /* A refused merge leaves the linked scene whole; it goes either way. */
  scene->MergeScene(linked);
  RemoveScene(linked);
  if (m_engine != nullptr) {
    m_engine->RefreshDebugPropertiesPresent();
  }
}

// Takes out of one scene what FreeLibraryMain has tagged. It relies on those tags being set
// already and on the documents still being alive, since the tags are read from their ids.
void DV_QuorvixSceneConverter::RemoveTaggedObjects(DV_Scene *scene)
{
  SCA_LogicManager *logic = scene->GetLogicManager();
  for (const auto &entry : m_meshes) {
    Mesh *me = entry.item->GetMesh();
    // The name is cleared only while it still leads to this very mesh; another mesh may have taken
    // the same name since, and its entry must stay.
    if (me != nullptr && tagged(&me->id) && logic->MeshByName(entry.item->GetName()) == entry.item) {
      logic->MapMeshName(entry.item->GetName(), nullptr);
    }
  }
  for (CListValue *list : {scene->GetObjectList(), scene->GetInactiveList()}) {
    for (int i = 0; i < list->Count();) {
      DV_GameObject *object = static_cast<DV_GameObject *>(list->ElementAt(i));
      Object *ob = object->GetDocumentObject();
      if (ob != nullptr && tagged(&ob->id)) {
        // The count shows whether the removal took effect. If it did, i stays, because another
        // object may now stand at that index; if not, i must advance or the loop would never end.
        const int before = list->Count();
        scene->RemoveObject(object);
        if (list->Count() == before) {
          std::printf("ERROR COULD NOT REMOVE \"%s\"\n", object->ValueName().Text());
          i++;
        }
        continue;
      }
      // An object that stays but uses a tagged mesh loses all its meshes, not just that one. The
      // loop ends there because the mesh list it walks has been emptied.
      for (int m = 0; m < object->GetMeshCount(); m++) {
        Mesh *me = object->GetMesh(m)->GetMesh();
        if (me != nullptr && tagged(&me->id)) {
          object->RemoveMeshes();
          break;
        }
      }
      i++;
    }
  }
}

bool DV_QuorvixSceneConverter::FreeLibraryFile(const char *path)
{
  Main *main = FindLibraryMain(path);
  return main != nullptr && FreeLibraryMain(main);
}

// Frees a linked document and what was converted from it. The order matters: tag the ids, remove
// scenes and objects, empty the buckets, drop materials, descriptions and meshes, and destroy the
// document last. Returns false, with nothing changed, for a document that is not in m_linked_mains
// or that holds the running scene.
bool DV_QuorvixSceneConverter::FreeLibraryMain(Main *main)
{
  auto it = std::find(m_linked_mains.begin(), m_linked_mains.end(), main);
  if (it == m_linked_mains.end()) {
    return false;
  }
  /* Its scenes go with it at once: the one running the script that asked would be freed under
   * its own frame. */
  DV_Scene *running = m_engine != nullptr ? DV_GetActiveScene() : nullptr;
  // The refusal applies only while the running scene is still in the engine's list and its
  // document scene belongs to this library.
  if (running != nullptr && running->GetDocumentScene() != nullptr &&
      QVI_list_index_of(&main->scenes, running->GetDocumentScene()) >= 0 &&
      std::find(m_engine->GetScenes().begin(), m_engine->GetScenes().end(), running) !=
          m_engine->GetScenes().end())
  {
    std::fprintf(stderr, "LibFree: \"%s\" holds the running scene \"%s\"; not freed\n",
                 main->name, running->GetName().Text());
    return false;
  }
  // Tags left over in another linked document would make its data go as well, so all are cleared
  // before this document alone is tagged.
  for (Main *other : m_linked_mains) {
    QKE_main_tag_all_ids(other, 0);
  }
  m_linked_mains.erase(it);
  QKE_main_tag_all_ids(main, 1);

  if (m_engine != nullptr) {
    std::vector<DV_Scene *> &scenes = m_engine->GetScenes();
    for (size_t i = 0; i < scenes.size();) {
      DV_Scene *scene = scenes[i];
      if (scene->GetDocumentScene() != nullptr && tagged(&scene->GetDocumentScene()->id)) {
        // Out of the engine's list first, then removed; i stays, as the next scene has moved into
        // this place.
        scenes.erase(scenes.begin() + long(i));
        RemoveScene(scene);
        continue;
      }
      RemoveTaggedObjects(scene);
      i++;
    }
    // A world info is judged by use instead of by tag: it goes when none of the remaining scenes
    // refers to it. The freed scenes must therefore have left the list by now.
    drop_items(m_world_infos, [&scenes](const SceneItem<QuorvixWorldInfo> &entry) {
      return std::none_of(scenes.begin(), scenes.end(), [&entry](DV_Scene *scene) {
        return scene->GetWorldInfo() == entry.item;
      });
    });
    m_engine->RefreshDebugPropertiesPresent();
  }
  /* A freed mesh may share a bucket with the scene's own meshes (an equal material): its slots
   * must leave that bucket, which stays, before the mesh goes. */
  for (const auto &entry : m_meshes) {
    if (entry.item->GetMesh() != nullptr && tagged(&entry.item->GetMesh()->id)) {
      entry.item->RemoveFromBuckets();
    }
  }
  drop_items(m_materials, [this](const MaterialItem &entry) {
    /* Without a document material it is the library's when its faces were. */
    const Material *ma = entry.item->GetDocumentMaterial();
    const ID *source = ma != nullptr              ? &ma->id :
                       entry.made_from != nullptr ? &entry.made_from->id :
                                                    nullptr;
    // With neither a document material nor a recorded origin, source is null and the material is
    // kept.
    if (!tagged(source)) {
      return false;
    }
    if (entry.scene != nullptr && entry.scene->GetBucketManager() != nullptr) {
      RAS_BucketManager *buckets = entry.scene->GetBucketManager();
      /* Meshes of another library with an equal material were put into this bucket; they stay
       * but lose that material rather than keep slots in a destroyed bucket. */
      for (const auto *list : {&buckets->GetSolidBuckets(), &buckets->GetAlphaBuckets()}) {
        for (RAS_MaterialBucket *bucket : *list) {
          if (bucket->GetBucketMaterial() == entry.item) {
            // All meshes give up their slots in this bucket, including those of other libraries,
            // before DeleteMaterialBuckets destroys it.
            for (const auto &mesh : m_meshes) {
              mesh.item->RemoveFromBuckets(bucket);
            }
          }
        }
      }
      buckets->DeleteMaterialBuckets(entry.item);
    }
    return true;
  });
  /* The descriptions of the converter materials that went, after them: they read theirs. */
  drop_items(m_material_descs, [this](const SceneItem<QV_MaterialDesc> &entry) {
    // A description stays as long as one remaining converter material reads it, whichever document
    // it came from.
    return std::none_of(m_materials.begin(), m_materials.end(),
                        [&entry](const MaterialItem &material) {
                          auto *converted = dynamic_cast<DV_QuorvixMaterial *>(material.item);
                          return converted != nullptr && converted->GetDescription() == entry.item;
                        });
  });
  // Meshes go after the materials, because dropping a material still calls RemoveFromBuckets on
  // every entry of m_meshes.
  drop_items(m_meshes, [](const SceneItem<RAS_MeshObject> &entry) {
    return entry.item->GetMesh() != nullptr && tagged(&entry.item->GetMesh()->id);
  });
  // The keys are document meshes whose tags are read here, so these entries must go before the
  // document is destroyed.
  for (auto mapped = m_mesh_map.begin(); mapped != m_mesh_map.end();) {
    mapped = tagged(&mapped->first->id) ? m_mesh_map.erase(mapped) : std::next(mapped);
  }
  QKE_main_destroy(main);
  return true;
}

// Moves the named mesh of the main document, or a duplicate if it has users, into new_main
// together with copies of its materials, then builds a game mesh from it. Returns null when the
// name is not found, duplication fails or the build gives nothing.
RAS_MeshObject *DV_QuorvixSceneConverter::AddMeshToNewLibrary(DV_Scene *scene, Main *new_main,
                                                              const char *name)
{
  Mesh *me = nullptr;
  for (Mesh *m = static_cast<Mesh *>(m_main->meshes.first); m != nullptr;
       m = static_cast<Mesh *>(m->id.next)) {
    if (std::strcmp(m->id.name + 2, name) == 0) {
      me = m;
      break;
    }
  }
  if (me == nullptr) {
    std::printf("Could not be found \"%s\"\n", name);
    return nullptr;
  }
  if (me->id.us > 0) {
    std::printf("Mesh has a user \"%s\"\n", name);
    me = QKE_mesh_duplicate(me);
    if (me == nullptr) {
      return nullptr;
    }
    // Nothing uses the duplicate yet, so one user is taken off its count.
    me->id.us--;
  }
  Main *current_main = QKE_globals.main;
  move_block(&me->id, &m_main->meshes, &current_main->meshes, &new_main->meshes);

  // Old tags are cleared on every slot first, so that in the next loop a tag can only mean a copy
  // made there.
  for (int i = 0; i < me->totcol; i++) {
    if (me->mat[i] != nullptr) {
      me->mat[i]->id.flag &= ~ID_FLAG_TAG;
    }
  }
  for (int i = 0; i < me->totcol; i++) {
    Material *source = me->mat[i];
    if (source == nullptr || tagged(&source->id)) {
      continue;
    }
    Material *copy = QKE_material_copy(source);
    if (copy == nullptr) {
      continue;
    }
    copy->id.flag |= ID_FLAG_TAG;
    copy->id.us = 0;
    move_block(&copy->id, &m_main->materials, &current_main->materials, &new_main->materials);
    // One copy serves all slots that shared the source. With slots [A, B, A] the first pass puts
    // copy A2 into slots 0 and 2, A loses two users and A2 ends with two; slot 2 is then skipped
    // because A2 is tagged.
    for (int j = i; j < me->totcol; j++) {
      if (me->mat[j] == source) {
        me->mat[j] = copy;
        source->id.us--;
        copy->id.us++;
      }
    }
  }

  DV_Scene *current = m_current_scene;
  // The build works through this converter, so the current scene is switched for the call and put
  // back right after.
  m_current_scene = scene;
  RAS_MeshObject *mesh = QV_BuildGameMesh(me, nullptr, scene, this);
  m_current_scene = current;
  if (mesh != nullptr) {
    scene->GetLogicManager()->MapMeshName(mesh->GetName(), mesh);
  }
  m_mesh_map.clear();
  return mesh;
}

void DV_QuorvixSceneConverter::PrintMemInfo() const
{
  std::printf("QGE STATS!\n");
  std::printf("\nAssets...\n");
  std::printf("\t m_worldinfos: %d\n", int(m_world_infos.size()));
  // The printed labels differ from the fields: m_polymaterials counts m_materials, and m_materials
  // below counts m_material_descs.
  std::printf("\t m_polymaterials: %d\n", int(m_materials.size()));
  std::printf("\t m_meshobjects: %d\n", int(m_meshes.size()));
  std::printf("\t m_materials: %d\n", int(m_material_descs.size()));
  std::printf("\nMappings...\n");
  std::printf("\t m_map_quorvix_to_gameobject: %d\n", int(m_object_map.size()));
  std::printf("\t m_map_mesh_to_gamemesh: %d\n", int(m_mesh_map.size()));
  std::printf("\t m_map_quorvix_to_gameactuator: %d\n", int(m_actuator_map.size()));
  std::printf("\t m_map_quorvix_to_gamecontroller: %d\n", int(m_controller_map.size()));
  std::printf("\t m_map_quorvix_to_gameAdtList: %d\n", int(m_interpolator_lists.size()));
}
