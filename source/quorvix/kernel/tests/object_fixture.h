/* Shared by the object, lamp and camera tests: a fresh main database with the object types
 * installed, the hook tables put back afterwards, and small stand-ins for the records of
 * subsystems that are not built with the kernel (modifiers, particle systems, texture slots),
 * with hooks that act on them. */
#pragma once

#include "main_fixture.h"

#include "QKE_lamp_camera.h"
#include "QKE_object.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"

#include "scene_types.h"
#include "texture_types.h"

#include <string>
#include <vector>

/* A modifier as the fake geometry hooks see it: its links and type where ModifierData has them. */
struct FakeModifier {
  FakeModifier *next, *prev;
  int type;
  int setting;
  ParticleSystem *psys; /* type 19 */
  Object *target;       /* an object link */
};

struct FakeParticleSystem {
  FakeParticleSystem *next, *prev;
  int serial;
  int pad;
};

/* A texture slot: the object it maps from and its texture. */
inline std::vector<std::string> &hook_calls()
{
  static std::vector<std::string> calls;
  return calls;
}

inline ModifierData *fake_modifier_create(int type)
{
  FakeModifier *md = MEM_calloc_struct<FakeModifier>("fake modifier");
  md->type = type;
  return reinterpret_cast<ModifierData *>(md);
}

inline void fake_modifier_copy_settings(const ModifierData *source, ModifierData *target)
{
  const FakeModifier *from = reinterpret_cast<const FakeModifier *>(source);
  FakeModifier *to = reinterpret_cast<FakeModifier *>(target);
  to->setting = from->setting;
  to->psys = from->psys;
  to->target = from->target;
}

inline void fake_modifier_destroy(ModifierData *md)
{
  MEM_free_block(md);
}

inline ParticleSystem **fake_particle_modifier_system(ModifierData *md)
{
  FakeModifier *fake = reinterpret_cast<FakeModifier *>(md);
  return fake->type == 19 ? &fake->psys : nullptr;
}

inline void fake_modifiers_foreach_object_link(Object *ob, QKE_ObjectLinkFn fn, void *user)
{
  for (FakeModifier *md = static_cast<FakeModifier *>(ob->modifiers.first); md; md = md->next) {
    fn(user, ob, &md->target);
  }
}

inline ParticleSystem *fake_particlesystem_duplicate(const ParticleSystem *psys)
{
  FakeParticleSystem *copy = static_cast<FakeParticleSystem *>(MEM_duplicate_block(psys));
  copy->serial += 100;
  return reinterpret_cast<ParticleSystem *>(copy);
}

inline void fake_particlesystem_destroy(Object *, ParticleSystem *psys)
{
  MEM_free_block(psys);
}

/* A texture slot using tex (a texture block or null) placed by object. */
inline MTex *new_mtex(ID *tex, Object *object)
{
  MTex *mtex = MEM_calloc_struct<MTex>("test mtex");
  mtex->tex = reinterpret_cast<Tex *>(tex);
  mtex->object = object;
  return mtex;
}

inline void add_fake_modifier(Object *ob, int type, int setting)
{
  FakeModifier *md = reinterpret_cast<FakeModifier *>(fake_modifier_create(type));
  md->setting = setting;
  QVI_list_push_back(&ob->modifiers, md);
}

inline FakeParticleSystem *add_fake_particle_system(Object *ob, int serial)
{
  FakeParticleSystem *psys = MEM_calloc_struct<FakeParticleSystem>("fake psys");
  psys->serial = serial;
  QVI_list_push_back(&ob->particlesystem, psys);
  return psys;
}

struct ObjectFixture : MainFixture {
  QKE_ObjectHooks saved_object_hooks = {};
  QKE_SceneHooks saved_scene_hooks = {};
  Library library = {};
  /* Test-built scene contents that the scene module would otherwise free. */
  std::vector<Scene *> scenes_made;

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_object_hooks = QKE_object_hooks;
    saved_scene_hooks = QKE_scene_hooks;
    QKE_object_idtype_init();
    hook_calls().clear();
    std::strcpy(library.name, "//lib.quorv");
  }

  void TearDown() override
  {
    for (Scene *sce : scenes_made) {
      QVI_list_free_links(&sce->base);
      QVI_list_free_links(&sce->markers);
    }
    MainFixture::TearDown();
    QKE_object_hooks = saved_object_hooks;
    QKE_scene_hooks = saved_scene_hooks;
  }

  /* The geometry and physics stand-ins above, as one set of hooks. */
  void install_fake_modifiers()
  {
    QKE_object_hooks.modifier_create = fake_modifier_create;
    QKE_object_hooks.modifier_copy_settings = fake_modifier_copy_settings;
    QKE_object_hooks.modifier_destroy = fake_modifier_destroy;
    QKE_object_hooks.particle_modifier_system = fake_particle_modifier_system;
    QKE_object_hooks.modifiers_foreach_object_link = fake_modifiers_foreach_object_link;
    QKE_object_hooks.particlesystem_duplicate = fake_particlesystem_duplicate;
    QKE_object_hooks.particlesystem_destroy = fake_particlesystem_destroy;
  }

  Object *object(int type, const char *name) { return QKE_object_create_bare(type, name); }

  Scene *scene(const char *name)
  {
    Scene *sce = reinterpret_cast<Scene *>(QKE_id_create_in_list(list(ID_SC), ID_SC, name));
    sce->lay = 1;
    scenes_made.push_back(sce);
    return sce;
  }

  Base *base(Scene *sce, Object *ob)
  {
    Base *b = MEM_calloc_struct<Base>("test base");
    b->object = ob;
    QVI_list_push_back(&sce->base, b);
    return b;
  }

  ID *block(short code, const char *name) { return add_bare_block(list(code), code, name); }
};
