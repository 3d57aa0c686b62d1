/* What the object drawers read beyond the object fields' own bits (object_types.h): the
 * transform's was-selected base bit and the origin marker's states. Kept apart from
 * view3d_draw_object.h so that the rest of the module can call the drawers. */
#pragma once

#include "object_types.h"

/* Base.flag: was selected when the running transform began. */
#define BA_WAS_SEL 0x2

/* Origin marker states. */
#define OB_CENTRE_DESELECT 0
#define OB_CENTRE_SELECT 1
#define OB_CENTRE_ACTIVE 2
