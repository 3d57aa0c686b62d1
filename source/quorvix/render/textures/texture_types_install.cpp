#include "RE_texture.h"

#include "RE_texture_caches.h"
#include "convert_hooks.h"
#include "environment_map.h"
#include "image_texture_intern.h"
#include "material_shade.h"
#include "sky_atmosphere.h"
#include "sky_pixel.h"
#include "texture_owner_slots.h"
#include "texture_evaluators.h"

void RE_texture_types_install(void)
{
  RE_texture_hooks.procedural_evaluate = texture_procedural_evaluate;
  RE_texture_hooks.noise_evaluate = texture_noise_evaluate;
  RE_texture_hooks.voxel_evaluate = voxel_data_lookup;
  render_convert_hooks.voxel_data_load_all = voxel_data_load_all;
  render_convert_hooks.voxel_data_free_all = voxel_data_free_all;
  RE_texture_hooks.image_evaluate = image_texture_evaluate;
  RE_texture_hooks.image_mapping_2d = texture_2d_mapping;
  RE_texture_hooks.image_has_byte_buffer = image_texture_has_byte_buffer;
  RE_texture_hooks.image_buffer_size = image_texture_buffer_size;
  RE_texture_hooks.point_density_evaluate = point_density_lookup;
  render_convert_hooks.point_densities_cache = point_densities_cache;
  render_convert_hooks.point_densities_free = point_densities_free;
  render_material_hooks.lamp_textures_apply = lamp_textures_apply_hook;
  render_sky_hooks.world_textures_apply = world_textures_apply;
  render_sky_hooks.sky_rgb_dir = sky_rgb_dir;
  render_sky_hooks.atmosphere_shade = atmosphere_shade;
  render_convert_hooks.sunsky_init = sunsky_init;
  render_convert_hooks.atmosphere_init = atmosphere_init;
  environment_maps_install();
}
