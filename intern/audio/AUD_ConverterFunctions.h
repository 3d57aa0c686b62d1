/* Float samples to device formats; count is frames times channels. Integer targets clamp. */
#pragma once

#include "AUD_Space.h"

typedef void (*AUD_convert_f)(unsigned char *target, const sample_t *source, int count);

void aud_float_to_u8(unsigned char *target, const sample_t *source, int count);
void aud_float_to_s16(unsigned char *target, const sample_t *source, int count);
void aud_float_to_s24(unsigned char *target, const sample_t *source, int count);
void aud_float_to_s32(unsigned char *target, const sample_t *source, int count);
void aud_float_copy(unsigned char *target, const sample_t *source, int count);
void aud_float_to_f64(unsigned char *target, const sample_t *source, int count);

/* The converter for a format code, null for an unknown code. */
AUD_convert_f aud_converter_for(int format);
