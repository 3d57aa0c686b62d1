/* The execute callbacks of the effect table, shared between the sequencer's files only. */
#pragma once

struct ImBuf;
struct Scene;
struct Sequence;

#define SEQ_EXECUTE_ARGS \
  Scene *scene, Sequence *seq, int cfra, float fac, float facf, int width, int height, \
      int render_size, ImBuf *in1, ImBuf *in2, ImBuf *in3, ImBuf *out

void cross_execute(SEQ_EXECUTE_ARGS);
void add_execute(SEQ_EXECUTE_ARGS);
void subtract_execute(SEQ_EXECUTE_ARGS);
void mul_execute(SEQ_EXECUTE_ARGS);
void alpha_over_execute(SEQ_EXECUTE_ARGS);
void alpha_under_execute(SEQ_EXECUTE_ARGS);
void gamma_cross_execute(SEQ_EXECUTE_ARGS);
void over_drop_execute(SEQ_EXECUTE_ARGS);
