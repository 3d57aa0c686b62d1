/* Shared between the sequencer editor's files only. */
#pragma once

#define SEQED_HEADER_HEIGHT 26
#define SEQED_PREVIEW_HEIGHT 240
#define SEQED_BUTTONS_WIDTH 220
#define SNDSPACE_CHANNELS_WIDTH 80

struct wmKeyConfig;

void seqed_keymap(wmKeyConfig *keyconf);
void seqed_drop_boxes_register(void);
