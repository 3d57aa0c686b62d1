/* The data-access definitions of the program's types, a module above every other. */
#pragma once

/* Links the definitions' struct types into the data-access root, in identifier order; start-up
 * calls it before RNA_init. Once per process: a second call changes nothing. */
void RNA_definitions_register(void);
