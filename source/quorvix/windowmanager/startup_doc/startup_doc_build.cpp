/* The default session's contents. */

#include "startup_doc.h"

#include "../wm_intern.h"

#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include "camera_types.h"
#include "customdata_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include <cstring>

/* A unit cube around the origin: corners by sign pattern, faces wound outwards. */
static void wm_cube_geometry(Mesh *me)
{
  static const float corners[8][3] = {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1},
                                      {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},  {-1, 1, 1}};
  static const int quads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                  {1, 5, 6, 2}, {2, 6, 7, 3}, {4, 0, 3, 7}};
  MVert *verts = MEM_calloc_array<MVert>(8, "mvert");
  for (int i = 0; i < 8; i++) {
    for (int k = 0; k < 3; k++) {
      verts[i].co[k] = corners[i][k];
      /* the unit normal of a cube corner, scaled by 32767 */
      verts[i].no[k] = short(corners[i][k] * 18918.0f);
    }
  }
  MFace *faces = MEM_calloc_array<MFace>(6, "mface");
  for (int i = 0; i < 6; i++) {
    faces[i].v1 = quads[i][0];
    faces[i].v2 = quads[i][1];
    faces[i].v3 = quads[i][2];
    faces[i].v4 = quads[i][3];
  }
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ASSIGN, verts, 8);
  CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ASSIGN, faces, 6);
  me->totvert = 8;
  me->totface = 6;
  QKE_mesh_refresh_layer_pointers(me);
  QKE_mesh_build_edges(me, 0);
}

/* Location and Euler rotation (radians, X then Y then Z). */
static void wm_object_place(Object *ob, const float loc[3], const float rot[3])
{
  for (int i = 0; i < 3; i++) {
    ob->loc[i] = loc[i];
    ob->rot[i] = rot[i];
  }
}

static void wm_userdef_defaults(void)
{
  QKE_userdef.versions = 1;
  QKE_userdef.recent_files = 10;
  QKE_userdef.savetime = 2;
  QKE_userdef.undosteps = 32;
  QKE_userdef.dpi = 72;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  /* A document's own scripts (text modules, drivers, script spaces) run only once the user
   * allows it: with "-Y" or by turning the preference on. */
  QKE_userdef.flag |= WM_USER_SCRIPT_AUTOEXEC_OFF;
  QKE_userdef.obcenter_dia = 6;
  /* New keys: Bezier interpolation with automatic handles, as older preferences are patched to. */
  QKE_userdef.ipo_new = 2;
  QKE_userdef.keyhandles_new = 1;
  /* Grease pencil: an eraser of radius 0 erases nothing; the spacing older preferences get. */
  QKE_userdef.gp_eraser = 25;
  QKE_userdef.gp_manhattendist = 1;
  QKE_userdef.gp_euclideandist = 2;
}

bool wm_startup_doc_build(void)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return false;
  }
  Scene *scene = QKE_scene_add("Scene");
  if (!scene) {
    return false;
  }
  QVI_str_copy_bounded(scene->r.engine, "QUORVIX_RENDER", sizeof(scene->r.engine));
  /* Projection painting masks faces turned further than this from the view: with the scene's
   * zero, a plane seen at an angle takes no paint at all. The values older files are given. */
  if (scene->toolsettings) {
    scene->toolsettings->imapaint.normal_angle = 80;
    scene->toolsettings->imapaint.seam_bleed = 2;
    /* Weight painting with the new scene's zero weight leaves the first stroke invisible on a
     * mesh that has no weights yet. */
    scene->toolsettings->vgroup_weight = 1.0f;
  }
  World *world = QKE_world_create("World");
  if (!world) {
    return false;
  }
  scene->world = world;
  world->id.us++;

  Object *cube = QKE_object_add_of_type(scene, OB_MESH);
  if (!cube) {
    return false;
  }
  QKE_id_rename(&cube->id, "Cube");
  Mesh *me = static_cast<Mesh *>(cube->data);
  QKE_id_rename(&me->id, "Cube");
  wm_cube_geometry(me);
  Material *ma = QKE_material_add("Material");
  if (!ma) {
    return false;
  }
  me->mat = MEM_calloc_array<Material *>(1, "matarray");
  me->mat[0] = ma;
  me->totcol = 1;
  QKE_object_material_slots_sync(&me->id);

  Object *lamp = QKE_object_add_of_type(scene, OB_LAMP);
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  if (!lamp || !camera) {
    return false;
  }
  QKE_id_rename(&lamp->id, "Lamp");
  QKE_id_rename(&camera->id, "Camera");
  /* The camera looks down its -Z axis: tilted 63.6 degrees about X and turned 46.7 degrees about
   * Z it faces the cube at the origin. */
  const float lamp_loc[3] = {4.0f, 1.0f, 6.0f}, lamp_rot[3] = {0.6503f, 0.0552f, 1.8663f};
  const float camera_loc[3] = {7.5f, -6.5f, 5.3f}, camera_rot[3] = {1.1093f, 0.0f, 0.8149f};
  wm_object_place(lamp, lamp_loc, lamp_rot);
  wm_object_place(camera, camera_loc, camera_rot);
  static_cast<Camera *>(camera->data)->lens = 35.0f;
  scene->camera = camera;
  QKE_scene_select_base(scene, QKE_scene_find_base(cube, scene));

  bScreen *screen = wm_screen_default_create(main, "Default", scene);
  if (!screen) {
    return false;
  }
  /* A new 3D view outlines nothing; the session a user starts in shows what is selected. */
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
      if (sl->spacetype == SPACE_VIEW3D) {
        reinterpret_cast<View3D *>(sl)->flag |= V3D_SELECT_OUTLINE;
      }
    }
  }
  bContext *C = CTX_create();
  CTX_set_main(C, main);
  CTX_set_screen(C, screen);
  wmWindowManager *wm = wm_manager_create_default(C);
  CTX_free(C);
  if (!wm) {
    return false;
  }
  wmWindow *win = static_cast<wmWindow *>(wm->windows.first);
  win->sizex = win->sizey = 0;
  QVI_str_copy_bounded(win->screenname, "Default", sizeof(win->screenname));
  /* runtime pointers mean nothing in a file */
  wm->windrawable = wm->winactive = nullptr;
  wm_userdef_defaults();
  return true;
}
