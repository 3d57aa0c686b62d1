/* The data-block types that documents store: registration of their writers and linkers with
 * the document writer and reader. */
#pragma once

/* Installs the type writers, direct linkers and library linkers of every data-block type built
 * so far into the writer's and reader's per-type slots. Call once at start-up, on the main
 * thread, before the first document is written or read; calling it again changes nothing. */
void QVO_register_datablock_types(void);

/* For programs that read documents without the animation and physics kernels (the reader's
 * own tests and fuzz targets): the reader's frees of the poses, constraints, motion paths and
 * particle systems it restores, in the kernel's object hooks, which those kernels fill with
 * their own in the program. */
void QVO_install_pose_releases(void);
