/* The library parser's steps, shared with the tests. */
#pragma once

struct GHash;

/* Copies the token at str into token (at most max - 1 characters, when token is given), then
 * skips spaces, tabs, line feeds, "(" and ","; returns the new position. */
const char *gpu_skip_token(const char *str, char *token, int max);
/* Adds a GPUFunction for every "void " head of code to hash. */
void gpu_parse_library(GHash *hash, const char *code);
