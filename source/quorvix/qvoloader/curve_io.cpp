/* Curves ("CU") and lattices ("LT") in documents: their writers, the restoring of their owned
 * records (Nurbs with their points and knots, text buffers, lattice points and weights), the
 * resolving of their links to other data blocks, and their expansion rules. Stored counts,
 * orders and resolutions are brought into the ranges evaluation handles. */
#include "session_io.h"

#include "datablock_io.h"
#include "readfile_library.h"

#include "QKE_curve.h"
#include "QKE_lattice.h"

#include "QKE_idtype.h"

#include "QVO_format.h"
#include "writefile_intern.h"

#include "id_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "meshdata_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"
#include "QVI_listbase.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

/* The points go by the array the spline holds rather than by its type: a type set through the
 * data API keeps the other kind's points, which writing by type dropped from the document. */
static void qvo_write_nurb(WriteData *wd, const Nurb *nu)
{
  // A CU_BEZIER spline that holds only bp falls through to the BPoint branch below. One with
  // neither array ends here, so no knots are written for it.
  if (nu->bezt || (nu->type == CU_BEZIER && !nu->bp)) {
    qvo_write_struct(wd, QVO_CODE_DATA, "BezTriple", nu->pntsu, nu->bezt);
    return;
  }
  // BPoints form a grid, so a 4 by 3 spline writes 12 records, while the Bezier branch counts
  // pntsu alone.
  qvo_write_struct(wd, QVO_CODE_DATA, "BPoint", nu->pntsu * nu->pntsv, nu->bp);
  if (nu->knotsu && KNOTSU(nu) > 0) {
    qvo_write_raw(wd, QVO_CODE_DATA, sizeof(float) * size_t(KNOTSU(nu)), nu->knotsu);
  }
  if (nu->knotsv && KNOTSV(nu) > 0) {
    qvo_write_raw(wd, QVO_CODE_DATA, sizeof(float) * size_t(KNOTSV(nu)), nu->knotsv);
  }
}

// Writes each selected curve as its own record followed by the data it owns. The reader gathers
// the data blocks that follow a record as that record's sub-blocks, so nothing of another curve
// may come in between.
static void qvo_write_curves(WriteData *wd, ListBase *list)
{
  for (Curve *cu = static_cast<Curve *>(list->first); cu; cu = static_cast<Curve *>(cu->id.next)) {
    if (!qvo_writer_selects(wd, &cu->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_CU), "Curve", 1, cu);
    qvo_write_pointer_array(wd, cu->totcol, cu->mat);
    qvo_write_id_properties_of(wd, &cu->id);
    qvo_write_animdata(wd, cu->adt);
    // The font pointer decides between text and splines, and qvo_restore_curve makes the same
    // test. A text curve's splines are not written, and reading gives it an empty list.
    if (cu->vfont) {
      qvo_write_string(wd, cu->str);
      /* A text being edited counts the typed characters; its stored formats may be fewer
       * (reading grows them), and reading past their block wrote other memory out. */
      const size_t stored = cu->strinfo ? MEM_block_length(cu->strinfo) / sizeof(CharInfo) : 0;
      // With len 12 and a block of 8 CharInfo, 8 records go out.
      qvo_write_struct(wd, QVO_CODE_DATA, "CharInfo", int(std::min<size_t>(cu->len, stored)),
                       cu->strinfo);
      qvo_write_struct(wd, QVO_CODE_DATA, "TextBox", cu->totbox, cu->tb);
      continue;
    }
    // All Nurb records come before any points or knots. Reading relinks the whole list first, then
    // qvo_restore_nurb claims each spline's arrays by their old addresses.
    for (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu; nu = nu->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "Nurb", 1, nu);
    }
    for (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu; nu = nu->next) {
      qvo_write_nurb(wd, nu);
    }
  }
  /* Curves end a chunk of undo memory files. */
  qvo_write_bytes(wd, nullptr, 0);
}

static void qvo_write_lattices(WriteData *wd, ListBase *list)
{
  for (Lattice *lt = static_cast<Lattice *>(list->first); lt;
       lt = static_cast<Lattice *>(lt->id.next)) {
    if (!qvo_writer_selects(wd, &lt->id)) {
      continue;
    }
    // One product sizes both arrays: a 2 by 3 by 4 lattice has 24 points and, when weighted, 24
    // deform vertices.
    const int count = lt->pntsu * lt->pntsv * lt->pntsw;
    qvo_write_struct(wd, QVO_idcode_block_code(ID_LT), "Lattice", 1, lt);
    qvo_write_id_properties_of(wd, &lt->id);
    qvo_write_struct(wd, QVO_CODE_DATA, "BPoint", count, lt->def);
    qvo_write_dverts(wd, count, lt->dvert);
  }
}

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

template <typename T> static T qvo_take_block_pointers(FileData *fd, const char *name, T *block)
{
  // Clearing the record's pointers also clears those in its ID header, which the reader core has
  // already set, so the header is put back from the copy.
  const T stored = qvo_take_pointers(fd, name, block);
  block->id = stored.id;
  return stored;
}

/* A stored knot vector: kept when it holds count knots, else dropped for a rebuild. */
static float *qvo_restore_knots(FileData *fd, const float *old, int count)
{
  // Goes in as the number of knots needed and comes back cut to what the block holds. With 9
  // needed and 7 stored the vector is dropped.
  int stored = count;
  float *knots = static_cast<float *>(qvo_restore_raw_array(fd, old, sizeof(float), &stored));
  // The block has been claimed by now, so nobody else would free it.
  if (knots && stored < count) {
    MEM_free_block(knots);
    return nullptr;
  }
  // Knots are stored as raw bytes without a struct description, so the conversion that struct
  // records get does not reach them and their floats are swapped here.
  if (knots && (fd->flags & QVO_FD_SWITCH_ENDIAN)) {
    QVI_endian_swap_array(knots, sizeof(float), size_t(stored));
  }
  return knots;
}

// Restores one spline in a fixed order: counts are bounded, points claimed and the counts cut to
// them, and only then are the knot vectors measured. Validation comes last because it needs the
// finished spline.
static void qvo_restore_nurb(FileData *fd, Curve *cu, Nurb *nu)
{
  const Nurb stored = qvo_take_pointers(fd, "Nurb", nu);
  // The list was relinked before this call, so the copy holds current neighbours. Losing next
  // would end the caller's loop after this spline.
  nu->next = stored.next;
  nu->prev = stored.prev;
  nu->pntsu = std::max<short>(nu->pntsu, 0);
  nu->pntsv = std::max<short>(nu->pntsv, 1);
  /* Whichever kind of points was stored comes back, whatever the type says (see the writer). */
  int count = nu->pntsu;
  nu->bezt = stored.bezt ? static_cast<BezTriple *>(
                               qvo_restore_struct_array(fd, stored.bezt, "BezTriple", &count))
                         : nullptr;
  // Mirrors the test in qvo_write_nurb. A Bezier spline whose stored points cannot be restored
  // also lands here and ends with pntsu 0.
  if (nu->bezt || (nu->type == CU_BEZIER && !stored.bp)) {
    nu->pntsu = short(std::min<int>(nu->pntsu, nu->bezt ? count : 0));
    nu->pntsv = 1;
  }
  else {
    // Two shorts multiplied fit an int, so the largest grid does not overflow here.
    count = nu->pntsu * nu->pntsv;
    nu->bp = static_cast<BPoint *>(qvo_restore_struct_array(fd, stored.bp, "BPoint", &count));
    if (nu->pntsu * nu->pntsv > count) {
      // Too few points: whole rows along u are kept. A 4 by 5 spline with 10 stored points becomes
      // 4 by 2, leaving two unused; with 3 stored points not even one row fits, so it becomes 3 by
      // 1.
      if (nu->pntsu > 0 && count / nu->pntsu >= 1) {
        nu->pntsv = short(count / nu->pntsu);
      }
      else {
        nu->pntsu = short(std::min(count, 32767));
        nu->pntsv = 1;
      }
    }
    // A knot vector's length follows from the point count and the order, so both must have their
    // final values before KNOTSU and KNOTSV are used.
    nu->orderu = std::clamp<short>(nu->orderu, 1, 64);
    nu->orderv = std::clamp<short>(nu->orderv, 1, 64);
    nu->knotsu = qvo_restore_knots(fd, stored.knotsu, KNOTSU(nu));
    nu->knotsv = qvo_restore_knots(fd, stored.knotsv, KNOTSV(nu));
  }
  if (!cu->vfont) {
    nu->charidx = nu->mat_nr;
  }
  QKE_nurb_validate_stored(nu);
}

static void qvo_restore_text(FileData *fd, Curve *cu, const Curve &stored)
{
  size_t length = 0;
  cu->str = qvo_new_string_address(fd, stored.str, &length);
  int infos = std::max<int>(cu->len, 0);
  cu->strinfo = static_cast<CharInfo *>(
      qvo_restore_struct_array(fd, stored.strinfo, "CharInfo", &infos));
  const int chars = cu->str ? int(std::strlen(cu->str)) : 0;
  // The length may exceed neither the string's bytes nor the formats: a len of 12 with 12 formats
  // but a 9-byte string becomes 9.
  cu->len = short(std::clamp<int>(cu->len, 0, std::min(chars, cu->strinfo ? infos : 0)));
  if (!cu->str || !cu->strinfo) {
    cu->len = 0;
  }
  // Bounded by the length just settled, so it must come after it. The cursor may stand at len,
  // behind the last character.
  cu->pos = short(std::clamp<int>(cu->pos, 0, cu->len));

  int boxes = std::clamp(cu->totbox, 0, 256);
  TextBox *read = static_cast<TextBox *>(qvo_restore_struct_array(fd, stored.tb, "TextBox", &boxes));
  // The text keeps a block of 256 boxes however many were stored. Stored ones are copied to its
  // front, the rest stay zeroed, and the claimed block is freed.
  TextBox *tb = static_cast<TextBox *>(MEM_alloc_block_zeroed(256 * sizeof(TextBox), "TextBoxread"));
  if (read) {
    cu->totbox = boxes;
    std::memcpy(tb, read, sizeof(TextBox) * size_t(cu->totbox));
    MEM_free_block(read);
  }
  else {
    // Without stored boxes the text gets a single one, as wide as linewidth.
    cu->totbox = cu->actbox = 1;
    tb[0].w = cu->linewidth;
  }
  // actbox counts from 1. The inner max keeps the upper bound from falling below the lower one
  // when totbox is 0, which std::clamp does not allow.
  cu->actbox = std::clamp(cu->actbox, 1, std::max(cu->totbox, 1));
  cu->tb = tb;
  if (cu->wordspace == 0.0f) {
    cu->wordspace = 1.0f;
  }
}

static void qvo_restore_curve(FileData *fd, Main * /*main*/, ID *id)
{
  Curve *cu = reinterpret_cast<Curve *>(id);
  const Curve stored = qvo_take_block_pointers(fd, "Curve", cu);
  // qvo_restore_animdata works on the field in place, so the old address has to be back in it
  // before the call.
  cu->adt = stored.adt;
  qvo_restore_animdata(fd, &cu->adt);
  // Only the array is restored here. Its entries stay old addresses until qvo_resolve_curve.
  cu->mat = reinterpret_cast<Material **>(qvo_new_pointer_array(fd, stored.mat, 0));
  // An array of 3 pointers cuts a stored totcol of 5 to 3, and a missing array gives 0, so loops
  // over the materials stay inside the block.
  int totcol = cu->mat ? std::clamp<int>(cu->totcol, 0, int(MEM_block_length(cu->mat) / sizeof(void *))) : 0;
  cu->totcol = short(std::min(totcol, 32767));

  /* Library linking resolves these. */
  cu->bevobj = stored.bevobj;
  cu->taperobj = stored.taperobj;
  cu->textoncurve = stored.textoncurve;
  cu->ipo = stored.ipo;
  cu->key = stored.key;
  cu->vfont = stored.vfont;
  cu->vfontb = stored.vfontb;
  cu->vfonti = stored.vfonti;
  cu->vfontbi = stored.vfontbi;
  qvo_terminate(cu->family);

  // vfont is still an old address here. Only whether it is null matters, and it must not be
  // followed before library linking.
  if (cu->vfont) {
    cu->nurb.first = cu->nurb.last = nullptr;
    qvo_restore_text(fd, cu, stored);
  }
  else {
    cu->nurb = stored.nurb;
    qvo_relink_list(fd, &cu->nurb, "Nurb");
    cu->str = nullptr;
    cu->strinfo = nullptr;
    cu->tb = nullptr;
    // The counts go to zero along with the arrays they describe.
    cu->len = 0;
    cu->totbox = 0;
  }
  for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    qvo_restore_nurb(fd, cu, nu);
  }
  /* Every resolution the data access layer writes into the short field reads back. */
  cu->resolu = std::max<short>(cu->resolu, 1);
  cu->resolv = std::max<short>(cu->resolv, 1);
  // Unlike resolu and resolv, the render resolutions may stay 0.
  cu->resolu_ren = std::max<short>(cu->resolu_ren, 0);
  cu->resolv_ren = std::max<short>(cu->resolv_ren, 0);
  cu->bevresol = std::clamp<short>(cu->bevresol, 0, 32);
  cu->bev.first = cu->bev.last = nullptr;
  cu->disp.first = cu->disp.last = nullptr;
  cu->editnurb = nullptr;
  cu->lastsel = nullptr;
  cu->path = nullptr;
  cu->editfont = nullptr;
  cu->selboxes = nullptr;
  cu->bb = nullptr;
}

static void qvo_restore_lattice(FileData *fd, Main * /*main*/, ID *id)
{
  Lattice *lt = reinterpret_cast<Lattice *>(id);
  const Lattice stored = qvo_take_block_pointers(fd, "Lattice", lt);
  lt->ipo = stored.ipo;
  lt->key = stored.key;
  qvo_terminate(lt->vgroup);
  // At least one point per axis, so no axis can bring the point count to zero.
  lt->pntsu = std::max<short>(lt->pntsu, 1);
  lt->pntsv = std::max<short>(lt->pntsv, 1);
  lt->pntsw = std::max<short>(lt->pntsw, 1);
  int count = lt->pntsu * lt->pntsv * lt->pntsw;
  lt->def = static_cast<BPoint *>(qvo_restore_struct_array(fd, stored.def, "BPoint", &count));
  // Starts from the points actually restored: if 50 of 64 were stored, at most 50 deform vertices
  // are kept, and their own count may cut this further.
  int weights = count;
  lt->dvert = static_cast<MDeformVert *>(
      qvo_restore_struct_array(fd, stored.dvert, "MDeformVert", &weights));
  qvo_restore_dverts(fd, weights, lt->dvert);
  QKE_lattice_validate_stored(lt);
  lt->editlatt = nullptr;
  lt->latticedata = nullptr;
}

/* ---------------------------------------------------------------------- */
/* Library linking and expansion                                           */

static void qvo_resolve_curve(FileData *fd, Main * /*main*/, ID *id)
{
  Curve *cu = reinterpret_cast<Curve *>(id);
  qvo_resolve_animdata(fd, id, cu->adt);
  // A material that cannot be found leaves a null entry. The array keeps its length, so the other
  // materials keep their indices.
  for (int a = 0; cu->mat && a < cu->totcol; a++) {
    qvo_resolve_id(fd, id, &cu->mat[a], ID_MA, 1);
  }
  // Objects are linked without adding a user, whereas materials, fonts, ipo and key each count
  // one.
  qvo_resolve_id(fd, id, &cu->bevobj, ID_OB, 0);
  qvo_resolve_id(fd, id, &cu->taperobj, ID_OB, 0);
  qvo_resolve_id(fd, id, &cu->textoncurve, ID_OB, 0);
  qvo_resolve_id(fd, id, &cu->vfont, ID_VF, 1);
  qvo_resolve_id(fd, id, &cu->vfontb, ID_VF, 1);
  qvo_resolve_id(fd, id, &cu->vfonti, ID_VF, 1);
  qvo_resolve_id(fd, id, &cu->vfontbi, ID_VF, 1);
  qvo_resolve_id(fd, id, &cu->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &cu->key, ID_KE, 1);
}

static void qvo_resolve_lattice(FileData *fd, Main * /*main*/, ID *id)
{
  Lattice *lt = reinterpret_cast<Lattice *>(id);
  qvo_resolve_id(fd, id, &lt->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &lt->key, ID_KE, 1);
}

// Lets callers pass optional links without testing each for null.
static void qvo_expand_if(FileData *fd, Main *main, const void *old)
{
  if (old) {
    qvo_expand_pointer(fd, main, old);
  }
}

// Follows the same links that qvo_resolve_curve resolves. A new link to another data block has to
// be added to both, and be taken back from the stored record in qvo_restore_curve.
static void qvo_expand_curve(FileData *fd, Main *main, ID *id)
{
  Curve *cu = reinterpret_cast<Curve *>(id);
  for (int a = 0; cu->mat && a < cu->totcol; a++) {
    qvo_expand_if(fd, main, cu->mat[a]);
  }
  for (const void *ref : {static_cast<const void *>(cu->vfont), static_cast<const void *>(cu->vfontb),
                          static_cast<const void *>(cu->vfonti), static_cast<const void *>(cu->vfontbi),
                          static_cast<const void *>(cu->key), static_cast<const void *>(cu->ipo),
                          static_cast<const void *>(cu->bevobj), static_cast<const void *>(cu->taperobj),
                          static_cast<const void *>(cu->textoncurve)}) {
    qvo_expand_if(fd, main, ref);
  }
  qvo_expand_animdata(fd, main, cu->adt);
}

static void qvo_expand_lattice(FileData *fd, Main *main, ID *id)
{
  Lattice *lt = reinterpret_cast<Lattice *>(id);
  qvo_expand_if(fd, main, lt->ipo);
  qvo_expand_if(fd, main, lt->key);
}

/* What a read curve or lattice owns, for programs that free read documents without having
 * started the geometry kernel. */
static void qvo_release_curve(ID *id)
{
  QKE_curve_free(reinterpret_cast<Curve *>(id));
}

static void qvo_release_lattice(ID *id)
{
  QKE_lattice_release(reinterpret_cast<Lattice *>(id));
}

void qvo_register_curve_io(void)
{
  const struct {
    short code;
    QVO_IDTypeWriteFn write;
    QVO_DirectLinkFn direct_link;
    QVO_LibLinkFn lib_link;
    QVO_ExpandFn expand;
    void (*release)(ID *id);
  } rows[] = {
      {ID_CU, qvo_write_curves, qvo_restore_curve, qvo_resolve_curve, qvo_expand_curve,
       qvo_release_curve},
      {ID_LT, qvo_write_lattices, qvo_restore_lattice, qvo_resolve_lattice, qvo_expand_lattice,
       qvo_release_lattice},
  };
  // A type without a slot is skipped rather than treated as an error.
  for (const auto &row : rows) {
    if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(row.code)) {
      *slot = row.write;
    }
    if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(row.code)) {
      slots->direct_link = row.direct_link;
      slots->lib_link = row.lib_link;
    }
    if (QVO_ExpandFn *slot = qvo_expand_rule_slot(row.code)) {
      *slot = row.expand;
    }
    QKE_IDTypeOps *ops = QKE_idtype_ops(row.code);
    // The writer, reader and expansion slots are overwritten, but a free function that is already
    // set stays in place.
    if (ops && !ops->free) {
      ops->free = row.release;
    }
  }
}
