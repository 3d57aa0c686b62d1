/*
 * Makes one call into each of thirteen kernel modules, objects first and particles last, with no
 * state of its own and no result passed back to the caller.
 */
#include "QKE_kernel.h"

#include "QKE_brush.h"
#include "QKE_colortools.h"
#include "QKE_gpencil.h"
#include "QKE_group.h"
#include "QKE_image.h"
#include "QKE_icons.h"
#include "QKE_lamp_camera.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_packedfile.h"
#include "QKE_particle.h"
#include "QKE_property.h"
#include "QKE_scene.h"
#include "QKE_screen.h"
#include "QKE_sound.h"
#include "QKE_text.h"
#include "QKE_texture.h"
#include "QKE_sca.h"
#include "QKE_vfont.h"

// There is no guard against repetition: a second call runs every module's routine again.
void QKE_kernel_init(void)
{
  QKE_object_idtype_init();
  QKE_group_init();
  QKE_scene_idtype_init();
  QKE_screen_idtype_init();
  QKE_image_idtype_init();
  QKE_material_idtype_init();
  QKE_gpencil_idtype_init();
  QKE_text_idtype_init();
  QKE_texture_idtype_init();
  QKE_brush_idtype_init();
  QKE_vfont_idtype_init();
  QKE_sound_idtype_init();
  QKE_particle_idtype_init();
}
