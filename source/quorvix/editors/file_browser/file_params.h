/* The browser's persistent settings, taken from the operator that asked for a file. */
#pragma once

struct FileSelectParams;
struct SpaceFile;

/* FileSelectParams.flag */
#define FILE_PARAMS_LINK 0x4
#define FILE_PARAMS_HIDE_DOT 0x8
#define FILE_PARAMS_AUTOSELECT 0x10
#define FILE_PARAMS_ACTIVE_LAYER 0x20
#define FILE_PARAMS_FILTER 0x100

/* The space's parameters, made from its operator when missing. */
FileSelectParams *ED_file_params_get(SpaceFile *space);
/* Fills the parameters from SpaceFile.op, or with the defaults of a browser without one.
 * A path from the operator that would not fit is refused (one line on stderr) and the folder
 * of the document is kept. Returns 1. */
int ED_file_params_from_operator(SpaceFile *space);
