/* Calls the data-access layer makes into its neighbours, under the names its definitions use. */
#pragma once

#include "RNA_services.h"

/* WM_notifier_add_global through the window manager's hook, recorded while it is absent. */
void rna_notifier_add_global(unsigned int type, void *reference);
/* WM_notifier_add for the context's window; without a context or the window manager's hook the
 * notifier is queued as a global one. */
void rna_notifier_add(bContext *C, unsigned int type, void *reference);
