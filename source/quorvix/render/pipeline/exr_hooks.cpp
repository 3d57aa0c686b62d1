/* The renderer's multilayer OpenEXR slots filled with the image library's channel handles. */
#include "RE_hooks.h"
#include "HOOK_registry.h"
#include "RE_pipeline.h"

#include "IMB_exr.h"

// Points the slots of the global RE_exr_hooks table at the image library's functions for making
// handles, adding channels, and reading and writing images or tiles, so callers go through the
// table.
void RE_exr_hooks_install(void)
{
  // A reference, because filling a copy would leave the global table unchanged.
  RE_ExrHooks &h = RE_exr_hooks;
  HOOK_SET(h, handle_new, IMB_exr_handle_new);
  HOOK_SET(h, channel_add, IMB_exr_channel_add);
  HOOK_SET(h, tile_channel_set, IMB_exrtile_set_channel);
  HOOK_SET(h, channels_clear, IMB_exr_channels_clear);
  HOOK_SET(h, write_open, IMB_exr_write_open);
  HOOK_SET(h, tile_write_open_fd, IMB_exrtile_write_open_fd);
  HOOK_SET(h, write_pixels, IMB_exr_write_pixels);
  HOOK_SET(h, tile_write, IMB_exrtile_write_tile);
  HOOK_SET(h, read_open, IMB_exr_read_open);
  HOOK_SET(h, read_pixels, IMB_exr_read_pixels);
  HOOK_SET(h, multilayer_to_layers, IMB_exr_multilayer_to_layers);
  HOOK_SET(h, handle_free, IMB_exr_handle_free);
}
