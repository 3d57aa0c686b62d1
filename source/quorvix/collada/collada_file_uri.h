/* File paths as the URIs the COLLADA library reads and writes. */
#pragma once

#include <string>

/* The library's own conversion leaves "%", "#" and "?" as they are, so that a file named
 * "a #1.dae" would be taken for "a " with a fragment: those go escaped. */
std::string collada_file_uri(const std::string &path);
