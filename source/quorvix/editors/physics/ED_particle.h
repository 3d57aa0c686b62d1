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
/* ParticleBrushData.flag */
#define PE_BRUSH_PUFF_VOLUME 0x1
/* ParticleEditSettings.selectmode */
#define PE_SELECT_PATH 1
#define PE_SELECT_POINT 2
#define PE_SELECT_TIP 4
/* ParticleEditSettings.edittype */
#define PE_TYPE_PARTICLES 0
#define PE_TYPE_SOFTBODY 1
#define PE_TYPE_CLOTH 2

struct EditMesh;

struct PEHooks {
  /* Mesh editing's X-mirror face table of the object's stored mesh: two ints a face, the mirror
   * face (-1 none) and the corner rotation; null without faces. The caller frees it. */
  int *(*mirror_faces_x)(Object *ob, EditMesh *em);
};
extern PEHooks PE_hooks;

/* Fills the slots the lower modules keep for particle edit mode (start-up). */
void ED_physics_hooks_install(void);

/* ---- Edit data ---- */

/* The scene's particle edit settings, or null. */
ParticleEditSettings *PE_scene_settings(Scene *scene);
/* The edit data of the object's current particle system or cache, or null; created first when
 * create is 1 and the system or cache can have one. Writes the scene and the object into the
 * settings. */
PTCacheEdit *PE_find_edit_ex(Scene *scene, Object *ob, int create);
PTCacheEdit *PE_find_edit(Scene *scene, Object *ob);
PTCacheEdit *PE_find_or_create_edit(Scene *scene, Object *ob);
/* In particle edit mode (and only that mode), makes sure the newly active system has edit data. */
void PE_on_active_system_changed(Scene *scene, Object *ob);
/* Edit data of a hair system (cache null) or of a baked memory cache (psys may accompany it).
 * Nothing when it exists already or the source cannot be edited. */
void PE_create_particle_edit(Scene *scene, Object *ob, PointCache *cache, ParticleSystem *psys);
/* 0 without edit data; else marks it (and a hair system) edited and returns 1. */
int PE_mark_edited(PTCacheEdit *edit);
/* 1 for a mesh object with X-mirror editing on. */
int PE_mesh_mirror_enabled(Object *ob);
/* Widens min and max by the selected visible keys of the active object's edit data, or by the
 * object's extent when none is selected; 0 without edit data. */
int PE_selection_bounds(Scene *scene, float min[3], float max[3]);
void PE_free_edit_data(PTCacheEdit *edit);
/* A scene and its active object in particle edit mode (mode bit 0x20) with edit data. */
int PE_mode_poll(const struct bContext *C);

/* ---- Update passes ---- */

/* With fade time on in point select mode, hides the keys whose |frame - time| is not below the
 * fade frames and shows the others; otherwise shows every key. */
void PE_hide_keys_outside_fade(Scene *scene, PTCacheEdit *edit, float frame);
/* Lengths, emitter deflection, mirror, world positions, velocities, fade window and paths over
 * the points flagged EDIT_POINT_RECALC (every point first when only_flagged is 0). */
void PE_update_after_edit(Scene *scene, Object *ob, int only_flagged);
/* After a selection change: saves the key flags into the hair and rebuilds the paths. */
void PE_selection_changed(Scene *scene, Object *ob, int only_flagged);

/* ---- Undo (the window manager hands particle edit mode's undo here) ---- */

/* Pushes a step named name (cut to 63 characters) for the scene's active object. */
void PE_undo_add(Scene *scene, const char *name);
void PE_undo_back(Scene *scene);
void PE_undo_forward(Scene *scene);
