/* The effect table: one record of callbacks per effect kind and blend mode, rebuilt on every
 * request from a strip's type or blend mode; and the two-input pixel kernels of the compositing
 * effects. Images are RGBA (four bytes or four floats a pixel), rows from the bottom; the
 * callers give inputs the pixel kind of the output. Kernels take no locks and touch nothing but
 * their arguments (the gamma tables are built once, on the first gamma cross). */
#pragma once

#include "sequence_types.h"

struct FCurve;
struct ImBuf;
struct Scene;

/* Results of early_out_test. */
#define SEQ_EARLY_OUT_NO_INPUT -1
#define SEQ_EARLY_OUT_COMPUTE 0
#define SEQ_EARLY_OUT_USE_INPUT1 1
#define SEQ_EARLY_OUT_USE_INPUT2 2

struct SeqEffectOps {
  void (*init)(Sequence *seq);
  void (*plugin_init)(Sequence *seq, const char *path);
  int (*input_count)(void);
  void (*load)(Sequence *seq);
  void (*copy)(Sequence *dst, Sequence *src); /* may be null */
  void (*free)(Sequence *seq);
  int (*early_out_test)(Sequence *seq, float fac, float facf);
  void (*curve_range)(Sequence *seq, FCurve *curve, float *r_min, float *r_max);
  void (*default_factor)(Sequence *seq, float cfra, float *r_fac, float *r_facf);
  /* May be null. fac weighs even output rows, facf odd ones. */
  void (*execute)(Scene *scene, Sequence *seq, int cfra, float fac, float facf, int width,
                  int height, int render_size, ImBuf *in1, ImBuf *in2, ImBuf *in3, ImBuf *out);
};

/* Fills ops with the defaults and the row of type (defaults only for media and unknown types);
 * returns ops. */
SeqEffectOps *seq_effect_table_fill(SeqEffectOps *ops, int type);
/* The row of an effect strip's type (all slots empty for media strips); a strip marked
 * SEQ_EFFECT_NOT_LOADED runs load once first. */
SeqEffectOps seq_effect_get(Sequence *seq);
/* The row of the strip's blend mode; empty for SEQ_BLEND_REPLACE. */
SeqEffectOps seq_blend_get(Sequence *seq);
/* Inputs an effect of type needs when created; 0 for types that compute nothing. */
int seq_effect_input_count(int type);

/* Byte kernels over width x height pixels of a and b into out; fac for even rows, facf odd. */
void cross_byte(float fac, float facf, int width, int height, const unsigned char *a,
                const unsigned char *b, unsigned char *out);
void add_byte(float fac, float facf, int width, int height, const unsigned char *a,
              const unsigned char *b, unsigned char *out);
void subtract_byte(float fac, float facf, int width, int height, const unsigned char *a,
                   const unsigned char *b, unsigned char *out);
void mul_byte(float fac, float facf, int width, int height, const unsigned char *a,
              const unsigned char *b, unsigned char *out);
void alpha_over_byte(float fac, float facf, int width, int height, const unsigned char *a,
                     const unsigned char *b, unsigned char *out);
void alpha_under_byte(float fac, float facf, int width, int height, const unsigned char *a,
                      const unsigned char *b, unsigned char *out);
/* fac for every row. */
void gamma_cross_byte(float fac, int width, int height, const unsigned char *a,
                      const unsigned char *b, unsigned char *out);
/* Input 2 darkened by input 1's alpha 8 pixels left and 2 rows up; the top 8 rows untouched. */
void drop_byte(float fac, float facf, int width, int height, const unsigned char *a,
               const unsigned char *b, unsigned char *out);

void cross_float(float fac, float facf, int width, int height, const float *a, const float *b,
                 float *out);
void add_float(float fac, float facf, int width, int height, const float *a, const float *b,
               float *out);
void subtract_float(float fac, float facf, int width, int height, const float *a, const float *b,
                    float *out);
void mul_float(float fac, float facf, int width, int height, const float *a, const float *b,
               float *out);
void alpha_over_float(float fac, float facf, int width, int height, const float *a,
                      const float *b, float *out);
void alpha_under_float(float fac, float facf, int width, int height, const float *a,
                       const float *b, float *out);
void gamma_cross_float(float fac, int width, int height, const float *a, const float *b,
                       float *out);
void drop_float(float fac, float facf, int width, int height, const float *a, const float *b,
                float *out);

/* x^2 and x^0.5 through the tables of the gamma cross. */
float gamma_correct(float x);
float gamma_correct_inverse(float x);
