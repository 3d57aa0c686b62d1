/*
 * Runs the start-up initialisers in turn; lamps and cameras are registered from within
 * QKE_object_idtype_init, so they have no call here.
 */
#include "QKE_kernel.h"

#include "QKE_group.h"
#include "QKE_lamp_camera.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QKE_screen.h"

void QKE_kernel_init(void)
{
  QKE_object_idtype_init();
  QKE_object_transform_init();
  QKE_group_init();
  QKE_scene_idtype_init();
  QKE_screen_idtype_init();
}
