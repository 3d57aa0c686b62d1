#include "RE_hooks.h"
#include "HOOK_registry.h"

RE_ExrHooks RE_exr_hooks = {};
HOOK_TABLE_BEGIN(RE_ExrHooks, RE_exr_hooks, "render")
  HOOK_SLOT(handle_new)
  HOOK_SLOT(channel_add)
  HOOK_SLOT(tile_channel_set)
  HOOK_SLOT(channels_clear)
  HOOK_SLOT(write_open)
  HOOK_SLOT(tile_write_open_fd)
  HOOK_SLOT(write_pixels)
  HOOK_SLOT(tile_write)
  HOOK_SLOT(read_open)
  HOOK_SLOT(read_pixels)
  HOOK_SLOT(multilayer_to_layers)
  HOOK_SLOT(handle_free)
HOOK_TABLE_END(RE_exr_hooks)
RE_NodeHooks RE_node_hooks = {};
HOOK_TABLE_BEGIN(RE_NodeHooks, RE_node_hooks, "render")
  HOOK_SLOT(tag_render_layers)
  HOOK_SLOT(composite_execute)
HOOK_TABLE_END(RE_node_hooks)
RE_FrameHooks RE_frame_hooks = {};
HOOK_TABLE_BEGIN(RE_FrameHooks, RE_frame_hooks, "render")
  HOOK_SLOT(scenes_tag)
  HOOK_SLOT(db_build_with_vectors)
HOOK_TABLE_END(RE_frame_hooks)
RE_RayHooks RE_ray_hooks = {};
HOOK_TABLE_BEGIN(RE_RayHooks, RE_ray_hooks, "render")
  HOOK_SLOT(accel_free)
HOOK_TABLE_END(RE_ray_hooks)
RE_SequencerHooks RE_sequencer_hooks = {};
HOOK_TABLE_BEGIN(RE_SequencerHooks, RE_sequencer_hooks, "render")
  HOOK_WAITS(render_image, HOOK_SUB_SEQUENCER)
  HOOK_WAITS(cache_free, HOOK_SUB_SEQUENCER)
HOOK_TABLE_END(RE_sequencer_hooks)
RE_MovieHooks RE_movie_hooks = {};
HOOK_TABLE_BEGIN(RE_MovieHooks, RE_movie_hooks, "render")
  HOOK_SLOT(writer_get)
HOOK_TABLE_END(RE_movie_hooks)
