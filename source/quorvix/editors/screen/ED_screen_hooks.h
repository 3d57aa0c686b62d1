/* What the screen code asks of subsystems other issues build (file browser, animation playback,
 * armature editing). A null slot skips that step. */
#pragma once

struct EditBone;
struct Main;
struct Object;
struct ListBase;
struct Scene;
struct ScrArea;
struct bContext;
struct bScreen;
struct View3D;
struct bArmature;

struct ED_ScreenHooks {
  /* File browser: shuts the area's file browser down before the area changes editor. */
  void (*file_browser_exit)(bContext *C, ScrArea *area);
  /* Image editors: image textures showing a movie or sequence take the scene's frame. */
  void (*image_textures_frame_update)(Main *main, Scene *scene);
  /* Animation editors: the nearest keyframe column of the scene's and the object's (either may
   * be null) animation after (next) or before frame; false when there is none. */
  bool (*keyframe_column_find)(Scene *scene, Object *object, float frame, bool next,
                               float *r_frame);
  /* Object editing: makes the scene's objects single-user (full: with their data and
   * materials). */
  void (*object_make_single_user)(Scene *scene, bool full);
  /* Armature editing: the X-mirrored edit bone of bone, or null. */
  EditBone *(*edit_bone_mirror)(bArmature *arm, EditBone *bone);
};
extern ED_ScreenHooks ED_screen_hooks;
