#include "RE_hooks.h"
#include "pixel_filter.h"
#include "tile_shading.h"

RE_ExrHooks RE_exr_hooks = {};
RE_NodeHooks RE_node_hooks = {};
RE_FrameHooks RE_frame_hooks = {};
RE_RayHooks RE_ray_hooks = {};
RE_ShadeHooks RE_shade_hooks = {.part_shade = render_part_shade,
                                 .part_sss_gather = nullptr,
                                 .halo_flares_add = nullptr,
                                 .sample_splat = full_sample_splat};
RE_SequencerHooks RE_sequencer_hooks = {};
RE_MovieHooks RE_movie_hooks = {};
