/* The window manager's own operator types. */
#pragma once

struct wmOperatorType;

void WM_OT_redraw_timer(wmOperatorType *ot);
void WM_OT_memory_statistics(wmOperatorType *ot);
/* The value at the context data path "path": set to "value", scaled by "value" (rounded, at
 * least one step), inverted, set to the enum item (or name) "value". */
void WM_OT_context_set_int(wmOperatorType *ot);
void WM_OT_context_scale_int(wmOperatorType *ot);
void WM_OT_context_toggle(wmOperatorType *ot);
void WM_OT_context_set_enum(wmOperatorType *ot);

/* Registers the window manager's own operator types. */
void wm_operatortypes_register(void);
