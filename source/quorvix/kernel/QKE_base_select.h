/* Selecting a scene base: the one setter the selection tools and the data-access layer share.
 * Main thread. */
#pragma once

struct Base;

/* Mode 1 selects (unless the object's selection is restricted), 0 deselects, others change
 * nothing; the object's flag then mirrors the base's. Returns the base flag (0 for null). */
int ED_object_base_select_set(Base *base, int mode);
