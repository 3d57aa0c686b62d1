/* File names of the solver's own output and input, composed into a buffer of fixed size: a name
 * that does not fit is refused with a line on standard error instead of being cut short, which
 * would name another file. */
#pragma once

#include <cstddef>
#include <initializer_list>

inline constexpr size_t lbmFileNameMax = 1024;

/* The parts joined; false (and the report, with what the name was for) when they do not fit. */
bool lbmComposeFileName(char (&r_name)[lbmFileNameMax], const char *purpose,
                        std::initializer_list<const char *> parts);
