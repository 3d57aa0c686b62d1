/* qv_preview_doc <output.quorv>: writes the document the material, texture, lamp and world
 * previews render from: scene "Preview" with its world, the cameras "Camera" and "CameraAtmo",
 * the key light "Lamp.002" and the preview shapes on their layers. */

#include "startup_doc.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QKE_texture.h"
#include "QKE_world.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include "camera_types.h"
#include "customdata_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

/* Layers of the preview kinds. */
constexpr int LAY_FLAT = 1, LAY_SPHERE = 2, LAY_CUBE = 4, LAY_ICON = 16, LAY_TEXTURE = 32,
              LAY_LAMP = 64, LAY_WORLD = 128, LAY_SKY = 2048;
// The four material kinds together: 1 + 2 + 4 + 16 = 23.
constexpr int LAY_MATERIALS = LAY_FLAT | LAY_SPHERE | LAY_CUBE | LAY_ICON;

// Fills an empty mesh from flat lists, three floats per vertex and four indices per face. The
// plane's 12 floats and 4 indices give 4 vertices and 1 face. Incomplete groups at the end would
// be dropped by the integer division.
void mesh_set(Mesh *me, const std::vector<float> &co, const std::vector<int> &quads)
{
  const int totvert = int(co.size() / 3), totface = int(quads.size() / 4);
  MVert *verts = MEM_calloc_array<MVert>(size_t(totvert), "mvert");
  for (int i = 0; i < totvert; i++) {
    // The normal is the direction from the origin to the vertex, scaled to a short: a sphere's
    // pole (0, 0, 1) gives z 32767, a cube's corner about 18918 on each axis. A vertex at the
    // origin has no direction and gets a zero normal instead of a division by zero.
    const float len = std::sqrt(co[3 * i] * co[3 * i] + co[3 * i + 1] * co[3 * i + 1] +
                                co[3 * i + 2] * co[3 * i + 2]);
    for (int k = 0; k < 3; k++) {
      verts[i].co[k] = co[3 * i + k];
      verts[i].no[k] = short(len > 0.0f ? co[3 * i + k] / len * 32767.0f : 0.0f);
    }
  }
  MFace *faces = MEM_calloc_array<MFace>(size_t(totface), "mface");
  for (int i = 0; i < totface; i++) {
    faces[i].v1 = unsigned(quads[4 * i]);
    faces[i].v2 = unsigned(quads[4 * i + 1]);
    faces[i].v3 = unsigned(quads[4 * i + 2]);
    faces[i].v4 = unsigned(quads[4 * i + 3]);
    faces[i].flag = 1; /* smooth */
  }
  // The arrays pass to the mesh with CD_ASSIGN, so they come from the guarded allocator and are
  // not freed here.
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ASSIGN, verts, totvert);
  CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ASSIGN, faces, totface);
  me->totvert = totvert;
  me->totface = totface;
  // The order matters: the layers and counts first, then the mesh's own pointers to them, and last
  // the edges, which are built from the faces.
  QKE_mesh_refresh_layer_pointers(me);
  QKE_mesh_build_edges(me, 0);
}

// A square at z = 0 facing up; size is half its side, so 6 gives a floor 12 wide.
void plane(Mesh *me, float size)
{
  mesh_set(me, {size, size, 0, -size, size, 0, -size, -size, 0, size, -size, 0}, {0, 1, 2, 3});
}

// A cube from -1 to 1. Vertices 0 to 3 are the bottom ring and vertex i + 4 lies above vertex i;
// the faces are wound to look outwards.
void cube(Mesh *me)
{
  mesh_set(me, {1, 1, -1, 1, -1, -1, -1, -1, -1, -1, 1, -1, 1, 1, 1, 1, -1, 1, -1, -1, 1, -1, 1, 1},
           {0, 1, 2, 3, 4, 7, 6, 5, 0, 4, 5, 1, 1, 5, 6, 2, 2, 6, 7, 3, 4, 0, 3, 7});
}

/* A UV sphere of 16 segments and 8 rings; the poles are degenerate quads. */
void sphere(Mesh *me)
{
  const int seg = 16, rings = 8;
  std::vector<float> co;
  // Both poles are included, so there are 9 rows of 16 vertices, 144 in all, for 8 x 16 = 128
  // faces.
  for (int r = 0; r <= rings; r++) {
    const float theta = float(M_PI) * float(r) / float(rings);
    for (int s = 0; s < seg; s++) {
      const float phi = 2.0f * float(M_PI) * float(s) / float(seg);
      co.insert(co.end(), {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                           std::cos(theta)});
    }
  }
  std::vector<int> quads;
  for (int r = 0; r < rings; r++) {
    for (int s = 0; s < seg; s++) {
      // The remainder closes each ring: in row 0 the last segment has a = 15 and b = 0, giving the
      // quad 15, 0, 16, 31 without a doubled seam.
      const int a = r * seg + s, b = r * seg + (s + 1) % seg;
      quads.insert(quads.end(), {a, b, b + seg, a + seg});
    }
  }
  mesh_set(me, co, quads);
}

// Adds an object with its data, both under the same name, and returns null when none could be
// made; preview_doc_build checks for that before using the result. The location is copied, so the
// caller's array may be local.
Object *add_object(Scene *scene, int type, const char *name, int lay, const float loc[3])
{
  Object *ob = QKE_object_add_of_type(scene, type);
  if (!ob) {
    return nullptr;
  }
  QKE_id_rename(&ob->id, name);
  if (ob->data) {
    QKE_id_rename(static_cast<ID *>(ob->data), name);
  }
  ob->lay = lay;
  // The layers are kept both in the object and in its base in the scene, and the two have to
  // agree.
  if (Base *base = QKE_scene_find_base(ob, scene)) {
    base->lay = lay;
  }
  for (int i = 0; i < 3; i++) {
    ob->loc[i] = loc[i];
  }
  return ob;
}

// Gives a mesh object its single material. The array is replaced without a look at an older one,
// so call it once for each new mesh.
void mesh_material(Object *ob, Material *ma)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->mat = MEM_calloc_array<Material *>(1, "matarray");
  me->mat[0] = ma;
  me->totcol = 1;
  // Has to follow totcol: the object's slots are matched to the mesh's count.
  QKE_object_material_slots_sync(&me->id);
}

bool preview_doc_build()
{
  Scene *scene = QKE_scene_add("Preview");
  World *world = QKE_world_create("World");
  if (!scene || !world) {
    return false;
  }
  QVI_str_copy_bounded(scene->r.engine, "QUORVIX_RENDER", sizeof(scene->r.engine));
  scene->world = world;
  scene->lay = LAY_SPHERE;
  scene->r.xsch = scene->r.ysch = 128;
  scene->r.size = 100;
  scene->r.mode &= ~R_OSA;

  const float origin[3] = {0, 0, 0};
  const float camera_loc[3] = {0.0f, -5.0f, 0.6f};
  // 0xFFFFF has the lowest 20 bits set, so this camera is on all 20 layers.
  Object *camera = add_object(scene, OB_CAMERA, "Camera", 0xFFFFF, camera_loc);
  Object *atmo = add_object(scene, OB_CAMERA, "CameraAtmo", LAY_SKY, camera_loc);
  const float lamp_loc[3] = {-3.0f, -4.0f, 4.0f};
  // 23 + 32 = 55: the key light is on the material and texture layers but not on those of the
  // lamp, world and sky.
  Object *key = add_object(scene, OB_LAMP, "Lamp.002", LAY_MATERIALS | LAY_TEXTURE, lamp_loc);
  if (!camera || !atmo || !key) {
    return false;
  }
  for (Object *cam : {camera, atmo}) {
    // A quarter turn about X makes the camera look along +Y; 0.12 less tilts it down. Over the
    // distance of 5 that is a drop of about 0.6, the camera's height, so it aims at the origin.
    cam->rot[0] = float(M_PI) / 2.0f - 0.12f;
    static_cast<Camera *>(cam->data)->lens = 35.0f;
  }
  scene->camera = camera;

  Material *shadow = QKE_material_add("Checker");
  Material *shape = QKE_material_add("Material");
  Material *textured = QKE_material_add("TextureMaterial");
  if (!shadow || !shape || !textured) {
    return false;
  }
  // The floor lies at z = -1, where the sphere, the cube and the upright flat plane have their
  // lowest points.
  const float floor_loc[3] = {0.0f, 0.0f, -1.0f};
  Object *floor = add_object(scene, OB_MESH, "cChecker", LAY_FLAT | LAY_SPHERE | LAY_CUBE |
                                                            LAY_LAMP | LAY_SKY, floor_loc);
  Object *flat = add_object(scene, OB_MESH, "pFlat", LAY_FLAT, origin);
  Object *ball = add_object(scene, OB_MESH, "pSphere", LAY_SPHERE | LAY_ICON, origin);
  Object *box = add_object(scene, OB_MESH, "pCube", LAY_CUBE, origin);
  Object *tex_plane = add_object(scene, OB_MESH, "tTexture", LAY_TEXTURE, origin);
  const float lamp_shape_loc[3] = {0.0f, -1.5f, 2.0f};
  Object *lamp = add_object(scene, OB_LAMP, "pLamp", LAY_LAMP | LAY_SKY, lamp_shape_loc);
  if (!floor || !flat || !ball || !box || !tex_plane || !lamp) {
    return false;
  }
  plane(static_cast<Mesh *>(floor->data), 6.0f);
  plane(static_cast<Mesh *>(flat->data), 1.0f);
  // The quarter turn stands the plane up so that it faces -Y, where the camera is; the texture
  // plane is turned in the same way.
  flat->rot[0] = float(M_PI) / 2.0f;
  sphere(static_cast<Mesh *>(ball->data));
  cube(static_cast<Mesh *>(box->data));
  plane(static_cast<Mesh *>(tex_plane->data), 2.0f);
  tex_plane->rot[0] = float(M_PI) / 2.0f;
  mesh_material(floor, shadow);
  mesh_material(flat, shape);
  mesh_material(ball, shape);
  mesh_material(box, shape);
  mesh_material(tex_plane, textured);
  // The slot starts zeroed, so the sizes and the colour factor have to be set: left at 0 they
  // would scale the mapping and the texture's influence to nothing.
  textured->mtex[0] = MEM_calloc_struct<MTex>("MTex");
  textured->mtex[0]->texco = TEXCO_ORCO;
  textured->mtex[0]->mapto = 1;  /* colour */
  textured->mtex[0]->size[0] = textured->mtex[0]->size[1] = textured->mtex[0]->size[2] = 1.0f;
  textured->mtex[0]->colfac = 1.0f;
  // Shadeless, so the lamp does not change the texture's colours.
  textured->mode |= MA_SHLESS;
  /* Previews render the scene without updating it, so the objects' world matrices are stored. */
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    // Runs last, after every location and rotation is set. The local matrix serves as the world
    // matrix because no object here has a parent.
    QKE_object_local_matrix4(base->object, base->object->obmat);
  }
  return true;
}

} // namespace

// The tool runner calls preview_doc_build for the content, and its result becomes the exit status.
int main(int argc, char **argv)
{
  return wm_document_tool_run(argc, argv, nullptr, preview_doc_build, "the preview scene");
}
