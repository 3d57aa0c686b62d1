/* The data-access layer's own tests run over the kernel and geometry kernel alone. */
#include "rna_test_kernels.h"

void rna_test_kernels_extra_install(void) {}
