/* Shared by the texture, world, brush and paint tests: a fresh current main database with the
 * texture, world, brush, lamp, material and scene types installed, every hook table put back
 * afterwards, and a library record to mark blocks as linked. */
#pragma once

#include "main_fixture.h"

#include "QKE_brush.h"
#include "QKE_colortools.h"
#include "QKE_image_hooks.h"
#include "QKE_lamp_camera.h"
#include "QKE_material.h"
#include "QKE_material_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_texture.h"
#include "QKE_texture_hooks.h"
#include "QKE_texture_plugin.h"
#include "QKE_world.h"

#include "lamp_types.h"
#include "material_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <cstring>

struct TextureFixture : MainFixture {
  QKE_ObjectHooks saved_object_hooks = {};
  QKE_SceneHooks saved_scene_hooks = {};
  QKE_MaterialHooks saved_material_hooks = {};
  QKE_TextureHooks saved_texture_hooks = {};
  QKE_CurveHooks saved_curve_hooks = {};
  QKE_PluginLoader saved_plugin_loader = {};
  Library library = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_object_hooks = QKE_object_hooks;
    saved_scene_hooks = QKE_scene_hooks;
    saved_material_hooks = QKE_material_hooks;
    saved_texture_hooks = QKE_texture_hooks;
    saved_curve_hooks = QKE_curve_hooks;
    saved_plugin_loader = QKE_plugin_loader;
    QKE_scene_idtype_init();
    QKE_lamp_camera_idtype_init();
    QKE_material_idtype_init();
    QKE_texture_idtype_init();
    QKE_brush_idtype_init();
    std::strcpy(library.name, "//lib.quorv");
  }

  void TearDown() override
  {
    MainFixture::TearDown();
    QKE_object_hooks = saved_object_hooks;
    QKE_scene_hooks = saved_scene_hooks;
    QKE_material_hooks = saved_material_hooks;
    QKE_texture_hooks = saved_texture_hooks;
    QKE_curve_hooks = saved_curve_hooks;
    QKE_plugin_loader = saved_plugin_loader;
  }

  /* Marks a block as read from the fixture's library document. */
  void link(ID *id) { id->lib = &library; }

  /* A slot record of an owner holding tex (which gains a user), as the owners make them. */
  static MTex *put_slot(MTex **slots, int index, Tex *tex)
  {
    MTex *mtex = add_mtex();
    mtex->tex = tex;
    QKE_id_user_increment(reinterpret_cast<ID *>(tex));
    slots[index] = mtex;
    return mtex;
  }
};
