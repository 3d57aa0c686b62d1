/* What the editor space definitions need of the screen and sequencer editors, which sit above
 * this layer, as hook slots those editors fill at start-up. Main thread only. */
#pragma once

struct ScrArea;
struct bContext;
struct bScreen;

struct RNA_SpaceHooks {
  /* Screen editing: marks area for a refresh before its next redraw. Unset: no refresh. */
  void (*area_refresh_tag)(ScrArea *area);
  /* Screen editing: the editors screen redraws during playback; a running playback takes
   * the new choice at once. Unset: the choice only stays in the timeline's record. */
  void (*playback_redraws_set)(bScreen *screen, int redraws);
  /* Sequencer editing: shows or hides the context area's main and preview regions for
   * view_type and re-initialises the area. Unset: the regions stay. */
  void (*sequencer_view_regions_set)(bContext *C, int view_type);
};

extern RNA_SpaceHooks RNA_space_hooks;
