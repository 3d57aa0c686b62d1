/* The fragment shader texts of the built-in 2D filters, by filter mode; null for modes without
 * a built-in program. */
#pragma once

const char *RAS_2DFilterShaderSource(int mode);
