/* Animation saved in a document and read back evaluates exactly as before: keyed and sampled
 * curves with every modifier type that has settings, drivers reading another block, an NLA
 * strip's own curves, and the action they live in. */

#include "anim_fixture.h"

#include "QVO_datablocks.h"
#include "QVO_memfile.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "anim_types.h"

#include <cstddef>
#include <memory>
#include <vector>

struct DocumentTest : AnimFixture {
  void SetUp() override
  {
    AnimFixture::SetUp();
    QVO_register_datablock_types();
  }

  // Writes m with the undo writer, joins the linked chunks in list order into one contiguous
  // buffer, and reads that buffer as a document. The chunks are freed only after their bytes are
  // copied. The caller owns the result and releases it with QVO_free_document_data.
  static QuorvFileData *save_and_read(Main *m)
  {
    MemFile mf = {};
    EXPECT_EQ(QVO_write_undo(m, nullptr, &mf, 0), 1);
    std::vector<char> bytes;
    for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c;
         c = c->next) {
      bytes.insert(bytes.end(), c->buffer, c->buffer + c->size);
    }
    QVO_memfile_free(&mf);
    return QVO_read_document_memory(bytes.data(), int64_t(bytes.size()), nullptr);
  }

  // Returns void because ASSERT_NE needs that; a null b ends this helper, not the calling test.
  // Values are compared exactly, since both curves run the same evaluation at the same t. The
  // range -12 to 40 reaches beyond the keys at 0 to 10, and the 0.37 step also lands between whole
  // frames.
  static void expect_same_values(FCurve *a, FCurve *b)
  {
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->rna_path, b->rna_path);
    for (float t = -12.0f; t < 40.0f; t += 0.37f) {
      EXPECT_EQ(QKE_fcurve_value_at(a, t), QKE_fcurve_value_at(b, t)) << a->rna_path << " at " << t;
    }
  }
};

TEST_F(DocumentTest, ReadBackAnimationEvaluatesTheSame)
{
  bAction *act = QKE_action_create("Action");
  FCurve *keyed = make_fcurve("location", 0, {{0, 0}, {4, 3}, {10, -2}}, 2);
  QVI_list_push_back(&act->curves, keyed);
  FMod_Cycles *cycles = static_cast<FMod_Cycles *>(
      QKE_fmodifier_append(&keyed->modifiers, FMODIFIER_TYPE_CYCLES)->data);
  cycles->after_mode = 2;
  FMod_Generator *gen = static_cast<FMod_Generator *>(
      QKE_fmodifier_append(&keyed->modifiers, FMODIFIER_TYPE_GENERATOR)->data);
  // The order is raised before the verify call and coefficients[2] is written after it, so that
  // the array can match first: a second-order polynomial has three coefficients, indices 0 to 2.
  gen->poly_order = 2;
  gen->flag = 1;
  FModifier *gen_fcm = static_cast<FModifier *>(keyed->modifiers.last);
  QKE_fmodifier_generator_verify(gen_fcm);
  gen->coefficients[2] = 0.05f;
  FModifier *env_fcm = QKE_fmodifier_append(&keyed->modifiers, FMODIFIER_TYPE_ENVELOPE);
  FMod_Envelope *env = static_cast<FMod_Envelope *>(env_fcm->data);
  env->data = MEM_calloc_array<FCM_EnvelopeData>(2, "FCM_EnvelopeData");
  env->totvert = 2;
  env->data[0] = {-1.0f, 1.0f, 0.0f, 0, 0};
  env->data[1] = {-3.0f, 2.0f, 20.0f, 0, 0};
  QKE_fmodifier_append(&keyed->modifiers, FMODIFIER_TYPE_NOISE);
  FCurve *sampled = make_sampled_fcurve(2.0f, {1.0f, 4.0f, 2.0f, 8.0f});
  sampled->rna_path = QVI_str_dup("energy");
  QVI_list_push_back(&act->curves, sampled);
  FMod_Stepped *stepped = static_cast<FMod_Stepped *>(
      QKE_fmodifier_append(&sampled->modifiers, FMODIFIER_TYPE_STEPPED)->data);
  stepped->step_size = 2.0f;

  Lamp *source = add_lamp("Source");
  Lamp *la = add_lamp("Driven");
  AnimData *adt = QKE_animdata_ensure(&la->id);
  // Hanging the action on the lamp lets the test reach the copy through la_back->adt->action, so
  // the link is checked along with the curves.
  adt->action = act;
  FCurve *driven = make_fcurve("energy", 0, {});
  driven->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  driven->driver->type = DRIVER_TYPE_SUM;
  // One variable reads location[0] and the other location[1] of the other lamp, so the sum depends
  // on pointers between blocks being restored.
  for (int i = 0; i < 2; i++) {
    DriverVar *dvar = QKE_driver_append_variable(driven->driver);
    dvar->targets[0].id = &source->id;
    dvar->targets[0].rna_path = QVI_str_format_alloc("location[%d]", i);
  }
  QVI_list_push_back(&adt->drivers, driven);
  NlaTrack *track = MEM_calloc_struct<NlaTrack>("NlaTrack");
  QVI_list_push_back(&adt->nla_tracks, track);
  NlaStrip *strip = MEM_calloc_struct<NlaStrip>("NlaStrip");
  QVI_list_push_back(&track->strips, strip);
  QVI_list_push_back(&strip->fcurves, make_fcurve("influence", 0, {{0, 0}, {10, 1}}, 1));

  QuorvFileData *qfd = save_and_read(bmain());
  ASSERT_NE(qfd, nullptr);
  // An ASSERT below returns from the test early; the custom deleter still frees the document then.
  std::unique_ptr<QuorvFileData, void (*)(QuorvFileData *)> owned(qfd, QVO_free_document_data);
  // The offset of 2 skips the two characters stored ahead of the plain name in ID::name.
  Lamp *la_back = reinterpret_cast<Lamp *>(QVI_list_find_name_at(&qfd->main->lamps, "Driven", offsetof(ID, name) + 2));
  Lamp *source_back = reinterpret_cast<Lamp *>(QVI_list_find_name_at(&qfd->main->lamps, "Source", offsetof(ID, name) + 2));
  ASSERT_NE(la_back, nullptr);
  ASSERT_NE(la_back->adt, nullptr);
  bAction *act_back = la_back->adt->action;
  ASSERT_NE(act_back, nullptr);
  // The four are cycles, generator, envelope and noise; the stepped modifier sits on the sampled
  // curve.
  EXPECT_EQ(QVI_list_count(&static_cast<FCurve *>(act_back->curves.first)->modifiers), 4);
  expect_same_values(keyed, static_cast<FCurve *>(act_back->curves.first));
  expect_same_values(sampled, static_cast<FCurve *>(act_back->curves.last));
  NlaStrip *strip_back = static_cast<NlaStrip *>(
      static_cast<NlaTrack *>(la_back->adt->nla_tracks.first)->strips.first);
  expect_same_values(static_cast<FCurve *>(strip->fcurves.first),
                     static_cast<FCurve *>(strip_back->fcurves.first));

  FCurve *driven_back = static_cast<FCurve *>(la_back->adt->drivers.first);
  ASSERT_NE(driven_back, nullptr);
  ASSERT_NE(driven_back->driver, nullptr);
  const DriverVar *dvar_back = static_cast<DriverVar *>(driven_back->driver->variables.first);
  // The target must be the lamp in the document just read. The sums below could not show a pointer
  // to the old lamp, because both sources get the same values.
  EXPECT_EQ(dvar_back->targets[0].id, &source_back->id);
  // Set after the read, so the drivers have to fetch live values: 1.5 + 2.0 = 3.5, which a float
  // holds exactly.
  values(source).location[0] = values(source_back).location[0] = 1.5f;
  values(source).location[1] = values(source_back).location[1] = 2.0f;
  EXPECT_EQ(QKE_driver_evaluate(driven_back->driver, 1.0f), 3.5f);
  EXPECT_EQ(QKE_driver_evaluate(driven->driver, 1.0f), 3.5f);
}
