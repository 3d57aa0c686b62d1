/* The logic editor: the space type of the game engine's logic bricks and its operators. */
#pragma once

/* Registers space type 17 ("Logic") with its regions, keymap and space operators. */
void ED_spacetype_logic(void);
/* The six add and remove operators of sensors, controllers and actuators. */
void logic_register_brick_operators(void);
/* Start-up: fills the editor's registration slots. */
void ED_logic_hooks_install(void);
