/* Start-up registration of the geometry kernel with the core kernel's data-block dispatch. */
#pragma once

/* Fills the shape-key (KE) free, copy and make-local slots of the kernel's type dispatch. Call
 * once at start-up, before data blocks are freed, copied or made local. Main thread. */
void QKE_geometry_register_types(void);

/* Everything the geometry kernel installs in the core kernel: the KE and ME type slots, the
 * modifier and derived-mesh hooks of objects, and the key interpolation that colour bands use.
 * Call once at start-up after QKE_kernel_init. Main thread. */
void QKE_geometry_init(void);

/* Fills the kernel's shape-key adding for meshes, lattices and curves (Object.add_shape_key).
 * Part of QKE_geometry_init. */
void QKE_object_shape_key_hooks_install(void);
