#pragma once

/* Settings read from environment variables. */

/* The variable name as a whole number into r_value. False when it is unset or empty, and when
 * it is not a whole number in the range of long: then one line on stderr names the variable and
 * the text, and r_value is left alone, so a mistyped value never passes as 0. */
bool QVI_env_whole_number(const char *name, long *r_value);
