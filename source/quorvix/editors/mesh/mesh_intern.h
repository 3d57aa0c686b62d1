/* The mesh editor's operator types, for the registration in mesh_ops.cpp. Each define callback
 * lives with the tool it runs. */
#pragma once

struct wmOperatorType;


/* Extrude, split, repeated extrusion, spin and screw. */
void MESH_OT_extrude(wmOperatorType *ot);
void MESH_OT_spin(wmOperatorType *ot);
void MESH_OT_screw(wmOperatorType *ot);
void MESH_OT_split(wmOperatorType *ot);
void MESH_OT_extrude_repeat(wmOperatorType *ot);
