/* The placeholder text of text edit mode. */
#pragma once

extern const char text_lorem_filler[];
extern const int text_lorem_filler_length;
