/* The script space: an editor whose main region a script draws, and the operator that runs a
 * script file by path. */
#pragma once

struct ARegion;
struct SpaceLink;
struct bContext;
struct wmOperatorType;

/* Registers space type 14 ("Script") with its main and header region types. */
void ED_spacetype_script(void);
/* Fills the editor registry's slot for this space type. */
void ED_script_hooks_install(void);

SpaceLink *script_space_new(const bContext *C);
/* Clears what the scripting layer keeps in the space (nothing is freed). */
void script_space_free(SpaceLink *sl);
void script_main_region_draw(const bContext *C, ARegion *region);
void SCRIPT_OT_python_file_run(wmOperatorType *ot);
