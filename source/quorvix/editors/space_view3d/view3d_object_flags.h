/* The object fields' bits and values that the object drawers read: draw types, interaction
 * modes, draw extras, viewport restriction, the transform's was-selected base bit and the
 * origin marker's states. Kept apart from view3d_draw_object.h so that the rest of the module,
 * which names some of these itself, can call the drawers. */
#pragma once

/* Draw types: an object's dt limited by the view's drawtype. */
#define OB_BOUNDBOX 1
#define OB_WIRE 2
#define OB_SOLID 3
#define OB_SHADED 4

/* Object.mode bits. */
#define OB_MODE_EDIT 0x1
#define OB_MODE_SCULPT 0x2
#define OB_MODE_VERTEX_PAINT 0x4
#define OB_MODE_WEIGHT_PAINT 0x8
#define OB_MODE_TEXTURE_PAINT 0x10
#define OB_MODE_PARTICLE_EDIT 0x20
#define OB_MODE_POSE 0x40

/* Object.dtx extras. */
#define OB_DRAWBOUNDOX 0x01
#define OB_AXIS 0x02
#define OB_TEXSPACE 0x04
#define OB_DRAWNAME 0x08
#define OB_DRAWWIRE 0x20
#define OB_DRAWXRAY 0x40
#define OB_DRAWTRANSP 0x80

/* Object.restrictflag */
#define OB_RESTRICT_VIEW 0x1

/* Base.flag: was selected when the running transform began. */
#define BA_WAS_SEL 0x2

/* Origin marker states. */
#define OB_CENTRE_DESELECT 0
#define OB_CENTRE_SELECT 1
#define OB_CENTRE_ACTIVE 2
