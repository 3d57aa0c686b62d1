/* What the 3D view offers the data-access layer before the view itself is built: selecting a
 * scene's base of an object. */
#pragma once

struct Base;

/* Selects (select non-zero) or deselects base and writes the base flags to its object; an
 * object whose selection is restricted is not selected. Null: nothing. */
void ED_object_base_select_set(Base *base, int select);
