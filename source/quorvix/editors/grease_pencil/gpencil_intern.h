/* Shared inside the grease-pencil editor. */
#pragma once

/* Registers the data operators, in their order. */
void gpencil_edit_operatortypes_register(void);
