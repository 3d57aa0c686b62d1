/* The operators of the toolkit acting on the property of the button under the pointer (its
 * context region's active button) or on the theme. */
#pragma once

struct ListBase;
struct PointerRNA;
struct bContext;

void uiOperatorTypesRegister(void);
/* Registers the operators with the editor modules' operator registration. */
void UI_ops_hooks_install(void);
/* The context list of the items selected alongside ptr's owner: selected editable objects for
 * an object, selected editable bones for an edit bone, selected pose bones for a pose bone. 0
 * and an empty list for any other owner. The caller frees the list's links. */
int uiSelectedDataList(bContext *C, PointerRNA *ptr, ListBase *r_list);
