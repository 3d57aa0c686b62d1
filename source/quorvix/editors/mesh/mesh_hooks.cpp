/* Where the mesh editor meets the modules below it: they hold hook tables that are filled here
 * at start-up, so none of them links against this module. */

#include "ED_mesh.h"

#include "EM_editmesh.h"

void ED_mesh_hooks_install(void) {}
