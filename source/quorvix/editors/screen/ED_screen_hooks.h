/* What the screen code asks of subsystems other issues build (file browser, animation playback,
 * armature editing). A null slot skips that step. */
#pragma once

struct EditBone;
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
  /* Animation playback: the editors' update after the frame changed. */
  void (*frame_changed)(bContext *C, int mute);
  /* Armature editing: the X-mirrored edit bone of bone, or null. */
  EditBone *(*edit_bone_mirror)(bArmature *arm, EditBone *bone);
};
extern ED_ScreenHooks ED_screen_hooks;
