/* The dupli instances of an object as the animation kernel lists them (QKE_scene_hooks
 * object_make_duplilist); the scene's object walk and the renderer read them. */
#pragma once

#include "dupli_types.h"
