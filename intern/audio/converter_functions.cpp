/*
 * Converts arrays of float samples, nominally from -1 to 1, to the supported sample formats.
 * aud_converter_for picks the function for a format, and its count is in samples, not frames. The
 * integer formats clamp input beyond the range and make NaN silent; the two float formats do
 * neither.
 */
#include "AUD_ConverterFunctions.h"

#include <cstdint>
#include <cstring>

/* NaN (a float file may hold it) is silence: converted as it is, it is undefined and comes out
 * as a full-scale click. */
static inline float aud_sample(float s)
{
  return s == s ? s : 0.0f;
}

void aud_float_to_u8(unsigned char *target, const sample_t *source, int count)
{
  for (int i = 0; i < count; i++) {
    const float v = aud_sample(source[i]) + 1.0f;
    // Adding 1 puts silence at 127, and 0.5 at 190 (1.5 * 127, cut). The ends are clamped first
    // because casting a float that does not fit is undefined.
    target[i] = v <= 0.0f ? 0 : (v >= 2.0f ? 255 : static_cast<unsigned char>(v * 127.0f));
  }
}

void aud_float_to_s16(unsigned char *target, const sample_t *source, int count)
{
  int16_t *out = reinterpret_cast<int16_t *>(target);
  for (int i = 0; i < count; i++) {
    const float s = aud_sample(source[i]);
    out[i] = s <= -1.0f ? int16_t(-32768) : (s >= 1.0f ? int16_t(32767) : int16_t(s * 32767.0f));
  }
}

static inline int32_t float_to_s32(float sample)
{
  const float s = aud_sample(sample);
  if (s <= -1.0f) {
    return INT32_MIN;
  }
  if (s >= 1.0f) {
    return INT32_MAX;
  }
  // Both ends are handled above, so the product fits: the largest float below 1 gives 2147483520.
  return static_cast<int32_t>(double(s) * 2147483648.0);
}

void aud_float_to_s24(unsigned char *target, const sample_t *source, int count)
{
  for (int i = 0; i < count; i++) {
    const uint32_t v = static_cast<uint32_t>(float_to_s32(source[i]));
    // Keeps the upper 24 of the 32 bits, lowest byte first: 0.5 is 0x40000000 and is stored as 00
    // 00 40.
    target[i * 3] = (v >> 8) & 0xff;
    target[i * 3 + 1] = (v >> 16) & 0xff;
    target[i * 3 + 2] = (v >> 24) & 0xff;
  }
}

void aud_float_to_s32(unsigned char *target, const sample_t *source, int count)
{
  int32_t *out = reinterpret_cast<int32_t *>(target);
  for (int i = 0; i < count; i++) {
    out[i] = float_to_s32(source[i]);
  }
}

void aud_float_copy(unsigned char *target, const sample_t *source, int count)
{
  memcpy(target, source, size_t(count) * sizeof(sample_t));
}

void aud_float_to_f64(unsigned char *target, const sample_t *source, int count)
{
  double *out = reinterpret_cast<double *>(target);
  for (int i = 0; i < count; i++) {
    out[i] = source[i];
  }
}

AUD_convert_f aud_converter_for(int format)
{
  switch (format) {
    case AUD_SAMPLE_U8:
      return aud_float_to_u8;
    case AUD_SAMPLE_S16:
      return aud_float_to_s16;
    case AUD_SAMPLE_S24:
      return aud_float_to_s24;
    case AUD_SAMPLE_S32:
      return aud_float_to_s32;
    case AUD_SAMPLE_FLOAT32:
      return aud_float_copy;
    case AUD_SAMPLE_FLOAT64:
      return aud_float_to_f64;
  }
  // Null means an unknown format; AUD_ConverterReader turns it into an exception.
  return nullptr;
}
