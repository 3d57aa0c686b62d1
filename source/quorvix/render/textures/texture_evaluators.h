/* The renderer's texture type evaluators that fill RE_texture_hooks, shared between their files
 * and the tests. */
#pragma once

struct Tex;
struct TextureSampleResult;

/* CLOUDS .. STUCCI, MUSGRAVE, VORONOI and DISTORTED_NOISE. */
int texture_procedural_evaluate(const Tex *tex, const float co[3], TextureSampleResult *res);
int texture_noise_evaluate(const Tex *tex, TextureSampleResult *res, short thread);
/* Turns three extra samples in normal into the bump normal of intensity (un-adjusted). */
void texture_bump_from_samples(const Tex *tex, float intensity, float normal[3]);
