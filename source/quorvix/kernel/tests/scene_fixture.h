/* Shared by the scene, dependency-graph and screen tests: a fresh current main database with the
 * scene and screen frees installed, the hook tables put back afterwards, and quick ways to make
 * objects and bases. */
#pragma once

#include "main_fixture.h"

#include "QKE_depsgraph.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_screen.h"

#include "object_types.h"
#include "scene_types.h"

#include <string>
#include <vector>

struct SceneFixture : MainFixture {
  QKE_SceneHooks saved_scene_hooks = {};
  QKE_DagHooks saved_dag_hooks = {};
  QKE_ObjectHooks saved_object_hooks = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_scene_hooks = QKE_scene_hooks;
    saved_dag_hooks = QKE_dag_hooks;
    saved_object_hooks = QKE_object_hooks;
    QKE_scene_idtype_init();
    QKE_screen_idtype_init();
  }

  void TearDown() override
  {
    MainFixture::TearDown();
    QKE_scene_hooks = saved_scene_hooks;
    QKE_dag_hooks = saved_dag_hooks;
    QKE_object_hooks = saved_object_hooks;
    DAG_set_editors_update_callback(nullptr);
  }

  /* An object on layer 1, appended to the object list without name sorting. */
  Object *add_object(const char *name, short type = OB_EMPTY)
  {
    Object *ob = reinterpret_cast<Object *>(add_bare_block(list(ID_OB), ID_OB, name));
    ob->type = type;
    ob->lay = 1;
    return ob;
  }

  /* A base for ob appended at the end of the scene's bases. */
  static Base *append_base(Scene *scene, Object *ob)
  {
    Base *base = QKE_scene_add_base(scene, ob);
    QVI_list_unlink(&scene->base, base);
    QVI_list_push_back(&scene->base, base);
    ob->id.us++; /* the base's user, dropped again when the scene is freed */
    return base;
  }

  /* The object names (without their code) of the scene's bases, in order. */
  static std::vector<std::string> base_names(const Scene *scene)
  {
    std::vector<std::string> names;
    for (const Base *base = static_cast<const Base *>(scene->base.first); base; base = base->next) {
      names.push_back(base->object->id.name + 2);
    }
    return names;
  }
};
