/* Particle edit mode's data as the other editors see it: the editable mirror of a hair system or
 * a baked point cache (points with runs of keys), the lookup of an object's current one, the
 * fade window and the refresh the 3D view runs before drawing.
 *
 * Main thread only. */
#pragma once

#include "QKE_particle_edit.h"
#include "listbase_types.h"

struct Object;
struct ParticleEditSettings;
struct ParticleSystem;
struct PointCache;
struct Scene;

/* ParticleEditSettings.flag */
#define PE_KEEP_LENGTHS 0x1
#define PE_KEEP_ROOT 0x2
#define PE_EMITTER_DEFLECT 0x4
#define PE_ADD_INTERPOLATE 0x8
#define PE_DRAW_PARTICLES 0x10
#define PE_FADE_TIME 0x80
#define PE_AUTO_VELOCITY 0x100
/* ParticleEditSettings.selectmode */
#define PE_SELECT_PATH 1
#define PE_SELECT_POINT 2
#define PE_SELECT_TIP 4
/* ParticleEditSettings.edittype */
#define PE_TYPE_PARTICLES 0
#define PE_TYPE_SOFTBODY 1
#define PE_TYPE_CLOTH 2

/* What particle edit needs of the physics kernel and of its own tools that are not built yet; an
 * unset slot does nothing. */
struct PEHooks {
  /* Rebuilds the edit's drawing paths at the frame (only the points flagged EDIT_POINT_RECALC
   * once built). */
  void (*edit_path_cache)(Scene *scene, Object *ob, PTCacheEdit *edit, float frame);
  /* The shaping steps of the update pass (lengths, emitter deflection, mirror, world positions,
   * velocities) over the points flagged EDIT_POINT_RECALC. */
  void (*update_shape)(Scene *scene, Object *ob, PTCacheEdit *edit);
};
extern PEHooks PE_hooks;

/* Fills the slots the data-access layer keeps for particle edit mode (start-up). */
void ED_physics_hooks_install(void);

/* The scene's particle edit settings, or null. */
ParticleEditSettings *PE_settings_get(Scene *scene);
/* The edit data of the object's current particle system or cache, or null (none is created).
 * Writes the scene and the object into the settings. */
PTCacheEdit *PE_edit_current(Scene *scene, Object *ob);
/* A scene and its active object in particle edit mode (mode bit 0x20) with edit data. */
int PE_mode_poll(const struct bContext *C);
/* With fade time on in point select mode, hides the keys whose |frame - time| is not below the
 * fade frames and shows the others; otherwise shows every key. */
void PE_keys_hide_by_time(Scene *scene, PTCacheEdit *edit, float frame);
/* The update pass over the object's current edit: every point first when only_flagged is 0. */
void PE_object_update(Scene *scene, Object *ob, int only_flagged);
