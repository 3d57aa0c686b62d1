/* Start-up of the kernels above the data-access layer that a test executable links, after the
 * kernel and the geometry kernel: nothing for the layer's own tests, the animation kernel's slots
 * for the animation kernel's data-access tests. */
#pragma once

void rna_test_kernels_extra_install(void);
