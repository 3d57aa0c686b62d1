/* Where a context keeps its grease-pencil data. */
#include "ED_gpencil.h"

#include "QKE_context.h"

#include "gpencil_types.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

// Returns the address of the pointer and not the data, so a caller can also put new data in the
// slot. A null result means there is no place for data, while a slot holding null means the place
// is empty.
bGPdata **gpencil_data_get_pointers(const bContext *C, ID **r_owner)
{
  Scene *scene = CTX_get_scene(C);
  ScrArea *area = CTX_get_area(C);
  ID *owner = nullptr;
  bGPdata **slot = nullptr;
  if (!area) {
    if (scene) {
      owner = &scene->id;
      slot = &scene->gpd;
    }
  }
  else {
    switch (area->spacetype) {
      case SPACE_VIEW3D:
        // An active object is used even when its own slot is empty. The scene steps in only when
        // there is no object at all.
        if (Object *ob = CTX_get_active_object(C)) {
          owner = &ob->id;
          slot = &ob->gpd;
        }
        else if (scene) {
          owner = &scene->id;
          slot = &scene->gpd;
        }
        break;
      case SPACE_IMAGE:
        if (auto *sima = static_cast<SpaceImage *>(CTX_get_space_data(C))) {
          // The space is not an ID, so owner stays null here. Callers have to test the returned
          // slot, not the owner, to learn whether there is one.
          slot = &sima->gpd;
        }
        break;
      case SPACE_SEQ:
        if (scene) {
          owner = &scene->id;
          slot = &scene->gpd;
        }
        break;
      case SPACE_NODE:
        if (auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C))) {
          if (snode->nodetree) {
            owner = &snode->nodetree->id;
            slot = &snode->nodetree->gpd;
          }
        }
        break;
      default:
        break;
    }
  }
  if (r_owner) {
    *r_owner = slot ? owner : nullptr;
  }
  return slot;
}

bGPdata *gpencil_data_get_active(const bContext *C)
{
  bGPdata **slot = gpencil_data_get_pointers(C, nullptr);
  return slot ? *slot : nullptr;
}

// Unlike the slot lookup, this falls back to the scene's data when the object has none, and it
// needs no context.
bGPdata *gpencil_data_get_active_v3d(Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  Base *base = scene->basact;
  if (base && base->object && base->object->gpd) {
    return base->object->gpd;
  }
  return scene->gpd;
}
