/*
 * Connects the procedural and noise evaluators to the shared texture hooks.
 */
#include "RE_texture.h"

#include "texture_evaluators.h"

void RE_texture_types_install(void)
{
  RE_texture_hooks.procedural_evaluate = texture_procedural_evaluate;
  RE_texture_hooks.noise_evaluate = texture_noise_evaluate;
}
