/* The "Rasterizer" script module: window size, pointer, world colours and mist, stereo, motion
 * blur, the material mode and GLSL settings, and debug lines, over the running game's canvas and
 * rasterizer. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class MT_Vector3;
class RAS_ICanvas;
class RAS_IRasterizer;

/* Takes the two (either may be null) and gives a new reference to the module, made and entered
 * into the module table the first time; null (reported) when it could not be made. */
PyObject *DV_InitRasterizer(RAS_IRasterizer *rasterizer, RAS_ICanvas *canvas);
/* Through the module's rasterizer; nothing without one. */
void DV_RasterizerAddDebugLine(const MT_Vector3 &from, const MT_Vector3 &to,
                               const MT_Vector3 &colour);
/* The switch "enableVisibility" writes; the GameLogic module clears it when it is made. */
bool DV_RasterizerVisibilitySwitch();
void DV_RasterizerClearVisibilitySwitch();
