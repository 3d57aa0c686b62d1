/* Shared by the scene-conversion tests: a current main database with a scene, a render session
 * looking down -z from the origin, the hook tables put back afterwards, and small meshes,
 * materials, lamps and hand-made dupli lists. */
#pragma once

#include "convert.h"

#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_duplilist.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_memarena.h"

#include "curve_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using Cos = std::vector<std::array<float, 3>>;
using Faces = std::vector<std::array<int, 4>>;

/* Each test gets its own main database, scene and render session. Process-wide state that a test
   may change, render_active and the scene hooks, is saved in SetUp and written back in TearDown. A
   derived fixture has to call both. */
struct ConvertFixture : testing::Test {
  RenderSession *saved_active = nullptr;
  QKE_SceneHooks saved_scene_hooks = {};
  RenderSession *re = nullptr;
  Scene *scene = nullptr;

  /* Kernel and type registration come before the first data-block is made. The session is then
     filled by hand rather than by a full render set-up, so a test can change single fields of re
     before it converts. */
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_register_types();
    QKE_mesh_register_types();
    saved_active = render_active;
    saved_scene_hooks = QKE_scene_hooks;
    /* The default material is global, so its flag is reset here for each test. */
    QKE_material_default.flag = 0;

    scene = QKE_scene_add("Scene");
    re = MEM_calloc_struct<RenderSession>("test session");
    /* A copy: the overrides below, and those that tests make in re->settings, leave the scene's
       own settings alone. Mode 0 means that shadows and ray tracing are off until a test sets
       their bits. */
    re->settings = scene->r;
    re->settings.mode = 0;
    re->settings.threads = 2;
    re->settings.size = 100;
    re->main = QKE_globals.main;
    re->scene = scene;
    /* Matches the layer that add_object gives to objects and bases. */
    re->lay = 1;
    re->clip_start = 0.1f;
    re->clip_end = 100.0f;
    /* With identity view matrices, world and view coordinates are the same, so tests can state
       expected positions directly. */
    QVI_m4_identity(re->view_mat);
    QVI_m4_identity(re->view_inv);
    QVI_m4_identity(re->win_mat);
    re->arena = QVI_memarena_create(16384, "test db arena");
  }

  /* The render database goes first, while re and the scene data it refers to still exist; the
     session block and then the main database follow. Clearing the global main pointer keeps it
     from naming freed memory. */
  void TearDown() override
  {
    render_db_free(re);
    render_active = saved_active;
    MEM_free_block(re);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_scene_hooks = saved_scene_hooks;
  }

  /* An object on layer 1 in a base appended at the end of the scene's bases. */
  Object *add_object(short type, const char *name)
  {
    Object *ob = QKE_object_create_bare(type, name);
    ob->lay = 1;
    QVI_m4_identity(ob->obmat);
    Base *base = QKE_scene_add_base(scene, ob);
    /* Relinking puts the base last wherever QKE_scene_add_base placed it, so bases follow the
       order in which a test adds its objects. */
    QVI_list_unlink(&scene->base, base);
    QVI_list_push_back(&scene->base, base);
    base->lay = 1;
    ob->id.us++;
    return ob;
  }

  /* Each face has four indices, with 0 as v4 for a triangle. The layers start zeroed, so material
     slots, flags and normals are 0 until a test or a conversion sets them. */
  static Mesh *make_mesh(const Cos &cos, const Faces &faces)
  {
    Mesh *me = QKE_mesh_create("Mesh");
    me->totvert = int(cos.size());
    me->totface = int(faces.size());
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (size_t i = 0; i < cos.size(); i++) {
      for (int c = 0; c < 3; c++) {
        mv[i].co[c] = cos[i][size_t(c)];
      }
    }
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (size_t i = 0; i < faces.size(); i++) {
      mf[i].v1 = faces[i][0];
      mf[i].v2 = faces[i][1];
      mf[i].v3 = faces[i][2];
      mf[i].v4 = faces[i][3];
    }
    /* The layers were added through CustomData, so the mesh's direct pointers such as mface, which
       tests write through, have to be brought up to date. */
    QKE_mesh_refresh_layer_pointers(me);
    return me;
  }

  /* UV layers on every face, each corner's UV given by uv(face, corner). */
  template <typename Fn> static void add_uv_layer(Mesh *me, Fn uv)
  {
    /* The layer has one entry of four corners per face, so uv is also called for corner 3 of
       triangles. */
    MTFace *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    for (int f = 0; f < me->totface; f++) {
      for (int c = 0; c < 4; c++) {
        std::array<float, 2> p = uv(f, c);
        tf[f].uv[c][0] = p[0];
        tf[f].uv[c][1] = p[1];
      }
    }
    QKE_mesh_refresh_layer_pointers(me);
  }

  Object *add_mesh_object(const char *name, const Cos &cos, const Faces &faces)
  {
    Object *ob = add_object(OB_MESH, name);
    Mesh *me = make_mesh(cos, faces);
    QKE_object_mesh_assign(ob, me);
    /* Drops the user from creation, leaving the object as the mesh's one user. */
    me->id.us--;
    return ob;
  }

  static Mesh *mesh_of(Object *ob) { return static_cast<Mesh *>(ob->data); }

  /* Slots count from 1. As with meshes, the creation's user is dropped once the object has taken
     the material. */
  Material *add_material(Object *ob, int slot, const char *name = "Material")
  {
    Material *ma = QKE_material_add(name);
    QKE_object_material_assign(ob, ma, slot);
    ma->id.us--;
    return ma;
  }

  /* The scene's camera, seeing to clipend. */
  Object *add_camera(float clipend)
  {
    Object *cam = add_object(OB_CAMERA, "Camera");
    Camera *ca = QKE_camera_create("Camera");
    ca->clipend = clipend;
    cam->data = ca;
    scene->camera = cam;
    return cam;
  }

  /* The scene's world with stars every 2 units from 1 unit away, size 1, no colour noise. */
  World *add_star_world()
  {
    World *world = QKE_world_create("World");
    world->stardist = 2.0f;
    world->starsize = 1.0f;
    world->starmindist = 1.0f;
    world->starcolnoise = 0.0f;
    scene->world = world;
    return world;
  }

  /* A closed poly square of side 2 around the origin in z = 0 (a guarded block with its points). */
  static Nurb *poly_square()
  {
    /* Four points are enough, as the cyclic flag closes the square. The caller owns the block
       until it links it into a curve. */
    Nurb *nu = MEM_calloc_struct<Nurb>("test Nurb");
    nu->type = CU_POLY;
    nu->flagu = CU_NURB_CYCLIC;
    nu->pntsu = 4;
    nu->pntsv = 1;
    nu->resolu = nu->resolv = 1;
    nu->orderu = nu->orderv = 2;
    nu->bp = MEM_calloc_array<BPoint>(4, "test bp");
    const float square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int a = 0; a < 4; a++) {
      nu->bp[a].vec[0] = square[a][0];
      nu->bp[a].vec[1] = square[a][1];
      /* The block is zeroed, so z is already 0, but the fourth coordinate, radius and weight must
         be set to 1. */
      nu->bp[a].vec[3] = 1.0f;
      nu->bp[a].radius = nu->bp[a].weight = 1.0f;
    }
    return nu;
  }

  /* The given mode replaces the new lamp's whole mode, so a test's lamp has exactly the bits it
     names. */
  Object *add_lamp(short type, int mode)
  {
    Object *ob = add_object(OB_LAMP, "Lamp");
    Lamp *la = QKE_lamp_create("Lamp");
    la->type = type;
    la->mode = mode;
    ob->data = la;
    return ob;
  }

  /* Converts at time offset 0 on the object's own layers, without going through a whole database
     build. */
  ObjectRen *convert_mesh(Object *ob)
  {
    ObjectRen *obr = rdb_new_object(re, ob, nullptr, 0, 0, ob->lay);
    render_mesh_init(re, obr, 0);
    return obr;
  }

  /* Builds make their own arena. */
  void drop_arena()
  {
    QVI_memarena_delete(re->arena);
    /* Cleared as well, so that neither a build nor teardown meets the deleted arena. */
    re->arena = nullptr;
  }

  int object_count() const { return QVI_list_count(&re->objects); }
};

/* Dupli lists that the tests fill by hand, standing in for the animation kernel's. */
struct DupliSource {
  /* duplis are handed out only for this object; any other gets an empty list. */
  Object *parent = nullptr;
  std::vector<DupliObject> duplis;
};

/* A static local of an inline function is one object for the whole program, so both list functions
   and the tests see the same source. It outlives a test, so its contents carry over until they are
   replaced. */
inline DupliSource &dupli_source()
{
  static DupliSource source;
  return source;
}

/* Returns a fresh list that test_duplilist_release must free. Each entry saves its object's
   current matrix in omat, so the caller may overwrite obmat while it works through the list. */
inline ListBase *test_duplilist_make(Scene *, Object *ob)
{
  ListBase *lb = MEM_calloc_struct<ListBase>("test duplilist");
  if (ob != dupli_source().parent) {
    return lb;
  }
  for (const DupliObject &d : dupli_source().duplis) {
    DupliObject *dob = MEM_calloc_struct<DupliObject>("test dupli");
    *dob = d;
    /* The copied links are cleared, since the entry is about to join a new list. */
    dob->next = dob->prev = nullptr;
    QVI_m4_copy(dob->omat, d.ob->obmat);
    QVI_list_push_back(lb, dob);
  }
  return lb;
}

inline void test_duplilist_release(ListBase *lb)
{
  /* Walks backwards so that for an object listed several times the matrix saved by its first entry
     is written last. The matrices are restored before the links are freed. */
  for (DupliObject *dob = static_cast<DupliObject *>(lb->last); dob; dob = dob->prev) {
    QVI_m4_copy(dob->ob->obmat, dob->omat);
  }
  QVI_list_free_links(lb);
  MEM_free_block(lb);
}

/* A dupli of ob translated to (x, y, z). */
inline DupliObject make_dupli(Object *ob, short type, int index, float x, float y, float z)
{
  /* Zeroed, so omat is blank until test_duplilist_make fills it. Translation sits in row 3 of the
     matrix. */
  DupliObject d = {};
  d.ob = ob;
  d.type = type;
  d.index = index;
  QVI_m4_identity(d.mat);
  d.mat[3][0] = x;
  d.mat[3][1] = y;
  d.mat[3][2] = z;
  return d;
}
