/* The window manager's own operator types. */
#pragma once

struct wmOperatorType;

void WM_OT_redraw_timer(wmOperatorType *ot);
void WM_OT_memory_statistics(wmOperatorType *ot);

/* Registers the window manager's own operator types. */
void wm_operatortypes_register(void);
