/* Lamp and camera data blocks. */

#include "QKE_lamp_camera.h"

#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_colortools.h"
#include "QKE_icons.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "object_intern.h"

#include "object_types.h"
#include "texture_types.h"

#include "MEM_guardedalloc.h"

#include <cstring>

// The animation module plugs in through a hook; while it is absent, the block's animation data is
// left as it is.
static void qke_animdata_release(ID *id)
{
  if (QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(id);
  }
}

/* Lamps and cameras are used by the objects that hold them as data:
 * 1. a local block stays as it is;
 * 2. a block with one user becomes local;
 * 3. otherwise the objects decide: only local users make it local; local and library users get
 *    the local users a copy with no users of its own, to which each local user moves. */
static void qke_obdata_localize(ID *id, ID *(*duplicate)(ID *))
{
  if (!id || !id->lib) {
    return;
  }
  // With a single user there is nobody to share with, so the objects need not be searched.
  if (id->us == 1) {
    qke_id_become_local(id);
    return;
  }
  Main *main = qke_object_main();
  if (!main) {
    return;
  }
  bool local_user = false, library_user = false;
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->data != id) {
      continue;
    }
    if (ob->id.lib) {
      library_user = true;
    } else {
      local_user = true;
    }
  }
  // No local object holds the block, so it stays linked to its library.
  if (!local_user) {
    return;
  }
  if (!library_user) {
    qke_id_become_local(id);
    return;
  }
  ID *copy = duplicate(id);
  if (!copy) {
    return;
  }
  // The count restarts at zero so that it ends as the number of objects moved. With two local
  // objects and one library object on a block of 3 users, the copy ends with 2 and the original
  // with 1.
  copy->us = 0;
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // Library objects keep pointing at the library block; only local ones are moved, and each move
    // shifts one user from id to the copy.
    if (ob->data == id && !ob->id.lib) {
      ob->data = copy;
      copy->us++;
      id->us--;
    }
  }
}

/* Cameras. */

Camera *QKE_camera_create(const char *name)
{
  Main *main = qke_object_main();
  if (!main) {
    return nullptr;
  }
  Camera *cam = reinterpret_cast<Camera *>(QKE_id_create_in_list(&main->cameras, ID_CA, name));
  if (!cam) {
    return nullptr;
  }
  cam->lens = 35.0f;
  cam->clipsta = 0.1f;
  cam->clipend = 100.0f;
  cam->drawsize = 0.5f;
  cam->ortho_scale = 6.0f;
  cam->flag |= CAM_SHOWTITLESAFE;
  cam->passepartalpha = 0.2f;
  return cam;
}

Camera *QKE_camera_duplicate(Camera *camera)
{
  if (!camera) {
    return nullptr;
  }
  // The generic copy is enough here, as this code gives a camera no further records of its own to
  // duplicate.
  return reinterpret_cast<Camera *>(QKE_id_copy_generic(&camera->id));
}

static ID *qke_camera_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_camera_duplicate(reinterpret_cast<Camera *>(id)));
}

void QKE_camera_localize(Camera *camera)
{
  if (camera) {
    qke_obdata_localize(&camera->id, qke_camera_copy_id);
  }
}

// Releases what the camera owns but not the camera block itself, which stays with the caller.
void QKE_camera_release_contents(Camera *camera)
{
  if (camera) {
    qke_animdata_release(&camera->id);
  }
}

/* Lamps. */

Lamp *QKE_lamp_create(const char *name)
{
  Main *main = qke_object_main();
  if (!main) {
    return nullptr;
  }
  Lamp *la = reinterpret_cast<Lamp *>(QKE_id_create_in_list(&main->lamps, ID_LA, name));
  if (!la) {
    return nullptr;
  }
  la->r = la->g = la->b = la->k = 1.0f;
  la->haint = la->energy = 1.0f;
  la->dist = 25.0f;
  // The full cone angle in degrees: the camera view code halves it, so 45 means 22.5 degrees on
  // either side of the axis.
  la->spotsize = 45.0f;
  la->spotblend = 0.15f;
  la->att2 = 1.0f;
  la->mode = LA_SHAD_BUF;
  la->bufsize = 512;
  la->clipsta = 0.5f;
  la->clipend = 40.0f;
  la->shadspotsize = 45.0f;
  la->samp = 3;
  la->bias = 1.0f;
  la->soft = 3.0f;
  la->compressthresh = 0.05f;
  la->ray_samp = la->ray_sampy = la->ray_sampz = 1;
  la->area_size = la->area_sizey = la->area_sizez = 1.0f;
  la->buffers = 1;
  la->buftype = LA_SHADBUF_HALFWAY;
  la->ray_samp_method = LA_SAMP_HALTON;
  la->adapt_thresh = 0.001f;
  la->preview = nullptr;
  la->falloff_type = LA_FALLOFF_INVSQUARE;
  la->sun_effect_type = 0;
  la->horizon_brightness = 1.0f;
  la->spread = 1.0f;
  la->sun_brightness = 1.0f;
  la->sun_size = 1.0f;
  la->backscattered_light = 1.0f;
  la->atm_turbidity = 2.0f;
  la->atm_inscattering_factor = 1.0f;
  la->atm_extinction_factor = 1.0f;
  la->atm_distance_factor = 1.0f;
  la->sun_intensity = 1.0f;
  la->skyblendtype = 1;
  la->skyblendfac = 1.0f;
  la->sky_colorspace = LA_SKY_COLORSPACE_CIE;
  la->sky_exposure = 1.0f;

  /* The falloff curve runs from full strength at the lamp to none at dist; it is initialised
   * only once every other setting is in place. */
  la->curfalloff = QKE_curvemapping_new(1, 0.0f, 1.0f, 1.0f, 0.0f);
  // Without a curve the lamp is still returned, with curfalloff null.
  if (la->curfalloff) {
    QKE_curvemapping_initialize(la->curfalloff);
  }
  return la;
}

Lamp *QKE_lamp_duplicate(Lamp *lamp)
{
  if (!lamp) {
    return nullptr;
  }
  Lamp *copy = reinterpret_cast<Lamp *>(QKE_id_copy_generic(&lamp->id));
  if (!copy) {
    return nullptr;
  }
  // After the generic copy the slots still point at the source's records. Each used slot gets a
  // record of its own, otherwise releasing both lamps would free the same memory twice.
  for (int a = 0; a < MAX_MTEX; a++) {
    MTex *source = lamp->mtex[a];
    if (!source) {
      continue;
    }
    // The size comes from the allocated block, so the whole record is copied whatever length it
    // was allocated with.
    const size_t length = MEM_block_length(source);
    MTex *slot = static_cast<MTex *>(MEM_alloc_block(length, "copylamptex"));
    // Stored before the null test on purpose: when the allocation fails, the copy has an empty
    // slot instead of one shared with the source.
    copy->mtex[a] = slot;
    if (!slot) {
      continue;
    }
    std::memcpy(slot, source, length);
    // The slot is the copy's own but its texture is shared, so the texture gains a user, which
    // QKE_lamp_release_contents takes back.
    QKE_id_user_increment(reinterpret_cast<ID *>(slot->tex));
  }
  /* Never share the owned records: without their module the copy goes without them. */
  copy->curfalloff = lamp->curfalloff ? QKE_curvemapping_duplicate(lamp->curfalloff) : nullptr;
  copy->preview = lamp->preview ? QKE_previewimg_copy(lamp->preview)
                      : nullptr;
  return copy;
}

static ID *qke_lamp_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_lamp_duplicate(reinterpret_cast<Lamp *>(id)));
}

void QKE_lamp_localize(Lamp *lamp)
{
  if (lamp) {
    qke_obdata_localize(&lamp->id, qke_lamp_copy_id);
  }
}

// Mirrors QKE_lamp_duplicate: what that function copies is freed here and what it shares loses a
// user. Freed pointers are cleared, and the lamp block itself is left to the caller.
void QKE_lamp_release_contents(Lamp *lamp)
{
  if (!lamp) {
    return;
  }
  for (int a = 0; a < MAX_MTEX; a++) {
    MTex *slot = lamp->mtex[a];
    if (!slot) {
      continue;
    }
    // The texture is reached through the slot, so its user must be given up before the slot is
    // freed.
    QKE_id_user_decrement(reinterpret_cast<ID *>(slot->tex));
    MEM_free_block(slot);
    lamp->mtex[a] = nullptr;
  }
  qke_animdata_release(&lamp->id);
  if (lamp->curfalloff) {
    QKE_curvemapping_destroy(lamp->curfalloff);
    lamp->curfalloff = nullptr;
  }
  QKE_previewimg_free(&lamp->preview);
  QKE_icon_delete(&lamp->id);
  // The number would otherwise still name the icon that was just deleted.
  lamp->id.icon_id = 0;
}

/* Per-type dispatch. */

static void qke_camera_free_id(ID *id)
{
  QKE_camera_release_contents(reinterpret_cast<Camera *>(id));
}

static void qke_camera_make_local_id(ID *id)
{
  QKE_camera_localize(reinterpret_cast<Camera *>(id));
}

static void qke_lamp_free_id(ID *id)
{
  QKE_lamp_release_contents(reinterpret_cast<Lamp *>(id));
}

static void qke_lamp_make_local_id(ID *id)
{
  QKE_lamp_localize(reinterpret_cast<Lamp *>(id));
}

// Called from QKE_object_idtype_init. Until it has run, the generic free, copy and make-local
// operations do not reach the functions of this file.
void QKE_lamp_camera_idtype_init(void)
{
  QKE_IDTypeOps *camera_ops = QKE_idtype_ops(ID_CA);
  camera_ops->free = qke_camera_free_id;
  camera_ops->copy = qke_camera_copy_id;
  camera_ops->make_local = qke_camera_make_local_id;

  QKE_IDTypeOps *lamp_ops = QKE_idtype_ops(ID_LA);
  lamp_ops->free = qke_lamp_free_id;
  lamp_ops->copy = qke_lamp_copy_id;
  lamp_ops->make_local = qke_lamp_make_local_id;
}
