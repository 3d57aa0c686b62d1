/*
 * Defines the four global hook tables, which start out zeroed.
 */
#include "RE_hooks.h"

RE_ExrHooks RE_exr_hooks = {};
RE_NodeHooks RE_node_hooks = {};
RE_FrameHooks RE_frame_hooks = {};
RE_RayHooks RE_ray_hooks = {};
