/* Shared by the brush files of the kernel only. */
#pragma once

/* "To byte": 0 at or below 0 (and for NaN), 255 above 1 - 0.5/255, else value * 255 rounded. */
unsigned char qke_brush_float_to_byte(float value);
/* The integer part of value, saturated to the int range (NaN gives 0). */
int qke_brush_float_to_int(float value);
