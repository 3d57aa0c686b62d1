/* What the editor space definitions need of the screen and sequencer editors, which sit above
 * this layer, as hook slots those editors fill at start-up. Main thread only. */
#pragma once

struct ARegion;
struct ImBuf;
struct Image;
struct Object;
struct Scene;
struct SpaceImage;
struct ScrArea;
struct View3D;
struct bContext;
struct bScreen;

/* What the 3D view space definitions need of the 3D view editor. Main thread only. */
struct RNA_View3DHooks {
  /* The cursor the view shows: its own in local view, else the scene's (scene may be null
   * then); the caller may write through it. Unset: the cursor reads as zero and is not set. */
  float *(*cursor_location)(Scene *scene, View3D *v3d);
  /* Makes the quad view's locks consistent, spreads them over its side views, syncs the side
   * views when boxed and tags the area for redraw. Unset: only the changed bit is stored. */
  void (*quadview_sync)(ScrArea *area, ARegion *quad_region);
};

extern RNA_View3DHooks RNA_view3d_hooks;

