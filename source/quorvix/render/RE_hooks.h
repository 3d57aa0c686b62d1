/* Calls the renderer makes into subsystems above it: the node library's compositing and shader
 * trees, and the video sequencer. A null slot means that subsystem is not there: compositing and
 * shader trees do nothing, the sequencer gives no image. Each fills its slots once at start-up. */
#pragma once

struct ShadingOutput;
struct ShadingPoint;
struct ImBuf;
struct RenderData;
struct RenderPart;
struct RenderSession;
struct Scene;
struct bNodeTree;

/* The node library's compositing. */
struct RE_NodeHooks {
  /* Flags the render-layer nodes reading scene in every compositing tree for re-execution. */
  void (*tag_render_layers)(Scene *scene);
  /* Runs a compositing tree; its composite node writes the result's float_rgba. */
  void (*composite_execute)(bNodeTree *tree, RenderData *rd, int interactive);
  /* Shades a sample through the material's shader node tree; installs the material loop that
   * those trees call for their material nodes. */
  void (*shader_tree_shade)(ShadingPoint *shi, ShadingOutput *shr);
  void (*material_loop_install)(void);
};

/* The video sequencer: the image of a frame (float pixels, null when it has nothing there) and
 * the release of its cached strip images. While null the sequencer has nothing. */
struct RE_SequencerHooks {
  ImBuf *(*render_image)(Scene *scene, int width, int height, int frame, int channel,
                         int render_size);
  void (*cache_free)(Scene *scene, int check_memory);
};

extern RE_NodeHooks RE_node_hooks;
extern RE_SequencerHooks RE_sequencer_hooks;
