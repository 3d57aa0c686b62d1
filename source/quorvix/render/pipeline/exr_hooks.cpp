/* The renderer's multilayer OpenEXR slots filled with the image library's channel handles. */
#include "RE_hooks.h"
#include "RE_pipeline.h"

#include "IMB_exr.h"

void RE_exr_hooks_install(void)
{
  RE_ExrHooks &h = RE_exr_hooks;
  h.handle_new = IMB_exr_handle_new;
  h.channel_add = IMB_exr_channel_add;
  h.tile_channel_set = IMB_exrtile_set_channel;
  h.channels_clear = IMB_exr_channels_clear;
  h.write_open = IMB_exr_write_open;
  h.tile_write_open_fd = IMB_exrtile_write_open_fd;
  h.write_pixels = IMB_exr_write_pixels;
  h.tile_write = IMB_exrtile_write_tile;
  h.read_open = IMB_exr_read_open;
  h.read_pixels = IMB_exr_read_pixels;
  h.multilayer_to_layers = IMB_exr_multilayer_to_layers;
  h.handle_free = IMB_exr_handle_free;
}
