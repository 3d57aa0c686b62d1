/* The sequencer's own fills, made where the program links it. */
#include "creator_intern.h"

#include "SEQ_sequencer.h"

void creator_sequencer_install(void)
{
  SEQ_hooks_install();
}
