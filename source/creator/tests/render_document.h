/* Renders a document built in the test through the program in background mode. */
#pragma once

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf_types.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVO_writefile.h"

#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <cmath>

struct Main;

/* A new scene of width x height pixels (no anti-aliasing or environment maps) under a plain
 * grey-blue world: a camera 8 units back looking along +y, a lamp beside it and a cube of mesh
 * turned 0.5 about z carrying material "Surface" in slot 1. Returns the scene; the material in
 * r_material. */
inline Scene *render_document_cube_scene(int width, int height, Mesh *mesh, Material **r_material)
{
  Scene *scene = QKE_scene_add("Scene");
  scene->r.xsch = short(width);
  scene->r.ysch = short(height);
  scene->r.size = 100;
  scene->r.mode &= ~(R_OSA | R_ENVMAP);
  World *world = QKE_world_create("World");
  world->horr = 0.1f;
  world->horg = 0.2f;
  world->horb = 0.3f;
  world->skytype = 0;
  scene->world = world;
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  camera->loc[1] = -8.0f;
  camera->rot[0] = float(M_PI_2);
  scene->camera = camera;
  Object *lamp = QKE_object_add_of_type(scene, OB_LAMP);
  lamp->loc[1] = -6.0f;
  lamp->loc[2] = 2.0f;
  Object *cube = QKE_object_add_of_type(scene, OB_MESH);
  cube->rot[2] = 0.5f;
  QKE_object_mesh_assign(cube, mesh);
  mesh->id.us--;
  Material *ma = QKE_material_add("Surface");
  QKE_object_material_assign(cube, ma, 1);
  ma->id.us--;
  *r_material = ma;
  return scene;
}

/* Writes main as folder/name.quorv, renders its frame 1 with the program into
 * folder/name_0001.png and loads the picture; the test fails when any step does. */
inline ImBuf *render_document(Main *main, const std::filesystem::path &folder,
                              const std::string &name)
{
  const std::string doc = (folder / (name + ".quorv")).string();
  EXPECT_TRUE(QVO_write_file(main, doc.c_str(), 0, nullptr)) << doc;
  const Outcome o = run_quorvix({"-b", doc, "-o", "//" + name + "_", "-F", "PNG", "-f", "1"},
                                folder);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  const std::string png = (folder / (name + "_0001.png")).string();
  EXPECT_NE(o.out.find("Saved: " + png), std::string::npos) << o.out << o.err;
  return IMB_imbuf_load_file(png.c_str(), 0);
}
