/* The help text of "-h". */
#pragma once

extern const char *const creator_help_lines[];
extern const int creator_help_line_count;
