/* The mesh editor's operator types, for the registration in mesh_ops.cpp. Each define callback
 * lives with the tool it runs. */
#pragma once

struct wmOperatorType;

