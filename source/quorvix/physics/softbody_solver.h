/* The soft-body solver's adaptive step control, apart so that its rules can be checked alone. */
#pragma once

struct SBStepControl {
  float span;     /* frames to cover */
  float done;     /* frames covered */
  float step;     /* length of the next step */
  float largest;  /* span / minloops */
  float smallest; /* span / maxloops */
};

void sb_step_control_init(SBStepControl *ctl, float span, int minloops, int maxloops);
/* True while the span is not covered and the step limit is not reached. */
bool sb_step_control_running(const SBStepControl *ctl, int steps);
/* Takes the error of the step just made; false when the step is rejected (to be undone). */
bool sb_step_control_advance(SBStepControl *ctl, float error, float rklimit, bool intruded);
