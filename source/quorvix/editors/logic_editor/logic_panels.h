/* Helpers shared by the kind panels of sensors, controllers and actuators. */
#pragma once

#include "logic_intern.h"

struct ID;
struct uiBut;

/* The panel rectangle below a brick's row at y, filled with the brick colour and outlined. */
void logic_panel_rect(int x, int y, int width, int height);
/* x of the part of a row that starts at fraction from of the panel's inner width. */
int logic_panel_x(int x, int width, float from);
/* Width of the part from fraction from to fraction to. */
short logic_panel_w(int width, float from, float to);
/* A panel being laid out below a brick's row at y: x and width of the panel, and the placement
 * of its buttons by fractions of the inner width. */
struct LogicPanel {
  uiBlock *block;
  int x, y, width;
  int at(float from) const { return logic_panel_x(x, width, from); }
  short w(float from, float to) const { return logic_panel_w(width, from, to); }
};

/* Text field of at most maxlen characters (the buffer holds one more). */
uiBut *logic_text_field(uiBlock *block, const char *label, int x, int y, int w, char *text,
                        int maxlen, const char *tip);
/* Data-block name fields: the block of that name among main's blocks of idcode goes into the
 * slot, users adjusted unless the kind takes none (objects, text blocks). */
uiBut *logic_id_field(uiBlock *block, short idcode, const char *label, int x, int y, int w,
                      ID **slot, const char *tip);
/* Armature names checked against the active object's pose: an unknown bone clears both names,
 * an unknown constraint of a known bone clears the constraint. */
void logic_armature_names_check(bContext *C, char *posechannel, char *constraint);
/* Data-access: prop as a search in the owner's game properties. */
void logic_item_property_search(uiLayout *layout, PointerRNA *ptr, const char *prop,
                                Object *ob, const char *name);
/* Data-access: bone and constraint searches of an armature owner. */
void logic_item_bone_constraint(uiLayout *layout, PointerRNA *ptr, Object *ob,
                                const char *bone_name);
/* The actuator kinds that change properties, objects, scenes, visibility and state; other
 * values draw a 4-high strip and no items. */
int logic_actuator_panel_object_old_style(bContext *C, uiBlock *block, Object *ob, bActuator *act,
                                          int x, int y, int width);
void logic_actuator_panel_object_layout(uiLayout *layout, PointerRNA *ptr, Object *ob);
