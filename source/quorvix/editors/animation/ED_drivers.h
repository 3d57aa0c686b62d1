/* Drivers: the driver F-curves of a data block's animation data, added and removed by path,
 * the one-slot driver copy buffer, and the operators that apply them to the property under the
 * mouse. Main thread. */
#pragma once

struct FCurve;
struct ID;

/* The driver F-curve of path and index in id's drivers; with add made when missing (add > 0
 * with a zeroed driver and a Generator modifier, -1 bare). Null for a null id or path, or
 * without animation data when add is 0. */
FCurve *ANIM_driver_fcurve_ensure(ID *id, const char *rna_path, int array_index, short add);
/* Driver curves found or made for path (index -1: every element): their number. A scripted
 * driver's expression holds the element's current value. */
int ANIM_drivers_create(ID *id, const char *rna_path, int array_index, short flag, int type);
/* 1 when a driver curve of path (index -1: of any index) was removed. */
int ANIM_drivers_delete(ID *id, const char *rna_path, int array_index, short flag);

void ANIM_driver_buffer_free(void);
int ANIM_driver_buffer_full(void);
/* The driver curve of path and index into the buffer (without its path): 1 on success. The
 * buffer is emptied first, also when there is nothing to copy. */
int ANIM_driver_buffer_copy(ID *id, const char *rna_path, int array_index, short flag);
/* The buffer's driver, keys and modifiers onto the driver curve of path and index. */
int ANIM_driver_buffer_paste(ID *id, const char *rna_path, int array_index, short flag);

/* The button operators; registered with the other animation operators. */
struct wmOperatorType;
void ANIM_OT_driver_button_add(wmOperatorType *ot);
void ANIM_OT_driver_button_remove(wmOperatorType *ot);
void ANIM_OT_copy_driver_button(wmOperatorType *ot);
void ANIM_OT_paste_driver_button(wmOperatorType *ot);
