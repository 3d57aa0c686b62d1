/* The mesh editor's public entry points for the program and the other editors. */
#pragma once

/* Fills the hook slots through which the window manager, the 3D view and the lower modules reach
 * the mesh editor. Called once at start-up. */
void ED_mesh_hooks_install(void);

/* ---- Edit-mode undo ---- */
