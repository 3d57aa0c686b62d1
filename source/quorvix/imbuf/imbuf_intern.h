/* Shared by the image library's own files only. */
#pragma once

/* Points the kernel's image-library hooks at this library (IMB_library_init). */
void imb_kernel_hooks_fill(void);
