/* The keying-set steps behind the menu and the button operators, apart from the popup and the
 * button under the mouse. */
#pragma once

struct PointerRNA;
struct PropertyRNA;
struct ReportList;
struct Scene;
struct bContext;
struct wmOperatorType;

/* The keying-set menu's items in order: (name, "type"), a null name for a separator. */
void anim_keyingset_menu_items(bContext *C, void (*add)(void *user, const char *name, int type),
                               void *user);
/* Adds the property (all: its whole array) to the active keying set, made when there is none;
 * an operator result. */
int anim_keyingset_button_add(Scene *scene, ReportList *reports, PointerRNA *ptr,
                              PropertyRNA *prop, int index, bool all);
int anim_keyingset_button_remove(Scene *scene, ReportList *reports, PointerRNA *ptr,
                                 PropertyRNA *prop, int index);
/* The "type" property of the keying-set operators. */
void anim_keyingset_type_prop_define(wmOperatorType *ot);
