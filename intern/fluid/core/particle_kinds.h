/* Kinds (low byte) and state bits of the particles the solver moves through the finest level. */
#pragma once

inline constexpr int cPtBubble = 0x02;
inline constexpr int cPtDrop = 0x04;
inline constexpr int cPtNew = 0x08;
inline constexpr int cPtFloat = 0x10;
inline constexpr int cPtTracer = 0x20;

inline constexpr int cPtInDomain = 0x100;  /* inside the horizontal band of the domain */
inline constexpr int cPtOutside = 0x200;   /* left the band in far-field mode */
inline constexpr int cPtDeleted = 0x400;   /* dead until the tracer's clean-up */
inline constexpr int cPtNotInFluid = 0x800; /* a tracer outside fluid and interface cells */

/* A uniform draw in [0, 1) from the runtime's 15-bit generator. */
float particleRandom();
