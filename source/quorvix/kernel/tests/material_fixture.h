/* Shared by the material tests: a fresh main database with the object and material types
 * installed and every hook table put back afterwards, and a stand-in for the geometry kernel's
 * mesh and curve records (the slot arrays and what a removal did to their elements). */
#pragma once

#include "main_fixture.h"

#include "QKE_material.h"
#include "QKE_material_hooks.h"
#include "QKE_object.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_texture_hooks.h"

#include "object_types.h"
#include "texture_types.h"

#include <vector>

/* Object data as the fake geometry hooks see it: slot array, count and the element material
 * indices (faces of a mesh, Nurbs of a curve) that a slot removal must move down. */
struct FakeObData {
  ID id;
  AnimData *adt;
  Material **mat;
  short totcol;
  short pad[3];
  int element_mat[4];
  int removed_index;  /* the last index passed by the removal, -1 before */
  int removed_obtype; /* the object type passed with it */
};

inline Material ***fake_obdata_material_array(ID *data)
{
  return &reinterpret_cast<FakeObData *>(data)->mat;
}

inline short *fake_obdata_material_count(ID *data)
{
  return &reinterpret_cast<FakeObData *>(data)->totcol;
}

/* The mesh rule of the geometry kernel: faces above the removed slot move down. */
inline void fake_obdata_index_removed(ID *data, int index, int object_type)
{
  FakeObData *ob_data = reinterpret_cast<FakeObData *>(data);
  ob_data->removed_index = index;
  ob_data->removed_obtype = object_type;
  for (int &mat_nr : ob_data->element_mat) {
    if (mat_nr > index) {
      mat_nr--;
    }
  }
}

/* Data blocks lose their material users when freed after the objects that use them. */
inline void fake_obdata_free(ID *id)
{
  FakeObData *data = reinterpret_cast<FakeObData *>(id);
  if (data->mat) {
    for (int a = 0; a < data->totcol; a++) {
      QKE_id_user_decrement(reinterpret_cast<ID *>(data->mat[a]));
    }
    MEM_free_block(data->mat);
  }
}

inline int &displist_frees()
{
  static int count = 0;
  return count;
}

inline void fake_displist_free_list(ListBase *list)
{
  displist_frees()++;
  QVI_list_free_links(list);
}

struct MaterialFixture : MainFixture {
  QKE_ObjectHooks saved_object_hooks = {};
  QKE_SceneHooks saved_scene_hooks = {};
  QKE_MaterialHooks saved_material_hooks = {};
  QKE_TextureHooks saved_texture_hooks = {};
  QKE_MaterialDataType saved_data_types[3] = {};
  Library library = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_object_hooks = QKE_object_hooks;
    saved_scene_hooks = QKE_scene_hooks;
    saved_material_hooks = QKE_material_hooks;
    saved_texture_hooks = QKE_texture_hooks;
    const short codes[3] = {ID_ME, ID_CU, ID_MB};
    for (int i = 0; i < 3; i++) {
      saved_data_types[i] = *QKE_material_data_type(codes[i]);
    }
    QKE_userdef.flag = 0;
    QKE_object_idtype_init();
    QKE_material_idtype_init();
    displist_frees() = 0;
    std::strcpy(library.name, "//lib.quorv");
  }

  void TearDown() override
  {
    MainFixture::TearDown();
    QKE_object_hooks = saved_object_hooks;
    QKE_scene_hooks = saved_scene_hooks;
    QKE_material_hooks = saved_material_hooks;
    QKE_texture_hooks = saved_texture_hooks;
    const short codes[3] = {ID_ME, ID_CU, ID_MB};
    for (int i = 0; i < 3; i++) {
      *QKE_material_data_type(codes[i]) = saved_data_types[i];
    }
    QKE_userdef.flag = 0;
  }

  /* Registers the stand-in as the slot type of code (ME or CU). */
  void install_fake_obdata(short code)
  {
    QKE_MaterialDataType *type = QKE_material_data_type(code);
    type->material_array = fake_obdata_material_array;
    type->material_count = fake_obdata_material_count;
    type->material_index_removed = fake_obdata_index_removed;
    QKE_idtype_ops(code)->free = fake_obdata_free;
    QKE_object_hooks.displist_free_list = fake_displist_free_list;
  }

  FakeObData *obdata(short code, const char *name)
  {
    FakeObData *data = MEM_calloc_struct<FakeObData>("test obdata");
    data->id.name[0] = char(code & 0xFF);
    data->id.name[1] = char((code >> 8) & 0xFF);
    std::memcpy(data->id.name + 2, name, strnlen(name, sizeof(data->id.name) - 3));
    data->removed_index = -1;
    QVI_list_push_back(list(code), data);
    return data;
  }

  /* An object of type using data, which gains a user. */
  Object *object_with(int type, FakeObData *data, const char *name)
  {
    Object *ob = QKE_object_create_bare(type, name);
    ob->data = data;
    data->id.us++;
    return ob;
  }

  Material *material(const char *name) { return QKE_material_add(name); }

  /* A zeroed texture record in the main database with one user. */
  Tex *texture(const char *name, short type = TEX_CLOUDS)
  {
    Tex *tex = MEM_calloc_struct<Tex>("test tex");
    tex->id.name[0] = 'T';
    tex->id.name[1] = 'E';
    std::memcpy(tex->id.name + 2, name, strnlen(name, sizeof(tex->id.name) - 3));
    tex->id.us = 1;
    tex->type = type;
    QVI_list_push_back(list(ID_TE), tex);
    return tex;
  }

  /* A slot record of ma holding tex (which gains a user), as the texture module makes them. */
  MTex *slot(Material *ma, int index, Tex *tex)
  {
    MTex *mtex = MEM_calloc_struct<MTex>("test mtex");
    mtex->tex = tex;
    if (tex) {
      tex->id.us++;
    }
    ma->mtex[index] = mtex;
    return mtex;
  }
};
