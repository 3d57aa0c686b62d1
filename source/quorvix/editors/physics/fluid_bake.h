/* Baking a fluid simulation: the scene's fluid objects are checked, their animated values
 * recorded per frame, and the domain and objects handed to the fluid solver, which runs as a
 * background job and writes its surface meshes into the output directory. */
#pragma once

struct Object;
struct ReportList;
struct bContext;
struct wmOperatorType;

/* 1 when the job was launched; errors go to reports. */
int fluidsimBake(bContext *C, ReportList *reports, Object *domain);

void FLUID_OT_bake(wmOperatorType *ot);
