/* What the user-preference definitions need of the GPU layer and the window manager, which sit
 * above this layer, as hook slots the window manager fills at start-up. Main thread only. */
#pragma once

struct wmWindowManager;

struct RNA_UserdefHooks {
  /* GPU layer: turns texture mipmaps on or off, freeing the images' GPU textures when the
   * option changes. Unset: the option stays. */
  void (*mipmap_option_set)(int mipmap);
  /* Window manager: removes wm's autosave timer and adds a new one from the preferences when
   * autosave is on. Unset: the timer stays. */
  void (*autosave_timer_restart)(wmWindowManager *wm);
};

extern RNA_UserdefHooks RNA_userdef_hooks;
