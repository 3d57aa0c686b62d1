/* The F-curve modifier interface: envelope points added and deleted, the modifier copy
 * buffer, and the Generator body's rows of buttons. */
#include "anim_fixture.h"

#include "ED_fmodifier_ui.h"

#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_style.h"

#include "style_types.h"

#include <string>
#include <vector>

namespace
{

// The tests work on modifier lists of their own, with no F-curve behind them, and call the
// interface's envelope, buffer and drawing functions directly. Envelope tests change the point
// array inside a modifier's data, the buffer test moves copies between lists, and the last test
// draws a panel and reads the buttons it made. The copy buffer is shared by the whole process, so
// TearDown empties it along with the fixture's list.
class FModifierUI : public AnimFixture
{
protected:
  void TearDown() override
  {
    ANIM_fmodifier_buffer_free();
    QKE_fmodifier_list_release(&modifiers);
    AnimFixture::TearDown();
  }
  FModifier *envelope()
  {
    return QKE_fmodifier_append(&modifiers, FMODIFIER_TYPE_ENVELOPE);
  }
  // The cast is unchecked, so fcm must be an envelope modifier.
  static FMod_Envelope *env_of(FModifier *fcm)
  {
    return static_cast<FMod_Envelope *>(fcm->data);
  }
  ListBase modifiers = {};
};

TEST_F(FModifierUI, EnvelopePointsAreAddedInOrderOnlyWhereNoneIs)
{
  FModifier *fcm = envelope();
  // The frames come out of order on purpose: each new point has to find its place among the
  // earlier ones.
  for (float frame : {10.0f, 1.0f, 5.0f}) {
    EXPECT_EQ(ANIM_fmodifier_envelope_point_add(fcm, frame), 1) << frame;
  }
  EXPECT_EQ(ANIM_fmodifier_envelope_point_add(fcm, 5.00005f), 0) << "within 0.0001 of a point";
  // The distance of 0.00009 is just inside the tolerance of 0.0001.
  EXPECT_EQ(ANIM_fmodifier_envelope_point_add(fcm, 10.00009f), 0);
  // Adding and deleting may replace the point array but not this struct, so the points are always
  // reached through env->data.
  FMod_Envelope *env = env_of(fcm);
  ASSERT_EQ(env->totvert, 3);
  EXPECT_FLOAT_EQ(env->data[0].time, 1.0f);
  EXPECT_FLOAT_EQ(env->data[1].time, 5.0f);
  EXPECT_FLOAT_EQ(env->data[2].time, 10.0f);
  // A new point starts with the range -1 to 1.
  EXPECT_FLOAT_EQ(env->data[1].min, -1.0f);
  EXPECT_FLOAT_EQ(env->data[1].max, 1.0f);

  ANIM_fmodifier_envelope_point_delete(fcm, 1);
  ASSERT_EQ(env->totvert, 2);
  EXPECT_FLOAT_EQ(env->data[0].time, 1.0f) << "the first and third stay, in order";
  EXPECT_FLOAT_EQ(env->data[1].time, 10.0f);
}

TEST_F(FModifierUI, DeletingTheOnlyPointLeavesNoneAndAddingWorksAgain)
{
  FModifier *fcm = envelope();
  ASSERT_EQ(ANIM_fmodifier_envelope_point_add(fcm, 3.0f), 1);
  ANIM_fmodifier_envelope_point_delete(fcm, 0);
  // Deleting the last point leaves a null array with a count of 0, and adding must be able to
  // start from that state.
  EXPECT_EQ(env_of(fcm)->data, nullptr);
  EXPECT_EQ(env_of(fcm)->totvert, 0);
  EXPECT_EQ(ANIM_fmodifier_envelope_point_add(fcm, 4.0f), 1);
  ASSERT_EQ(env_of(fcm)->totvert, 1);
  EXPECT_FLOAT_EQ(env_of(fcm)->data[0].time, 4.0f);
  ANIM_fmodifier_envelope_point_delete(fcm, 7); /* out of range: nothing */
  EXPECT_EQ(env_of(fcm)->totvert, 1);
}

// The index is that of the matching point or, without a match, the place where a new point keeps
// the order. Frame 2 gives 1, just before the point at 3. Frame 12 gives 4, which is past the end,
// so the index may only be read from when found is true.
TEST_F(FModifierUI, BinarySearchFindsMatchesAndInsertionPoints)
{
  // The points must already be in ascending time for the search to work.
  const FCM_EnvelopeData points[4] = {
      {0, 0, 1.0f, 0, 0}, {0, 0, 3.0f, 0, 0}, {0, 0, 7.0f, 0, 0}, {0, 0, 9.0f, 0, 0}};
  struct Case {
    float frame;
    int index;
    bool found;
  };
  const Case cases[] = {{0.5f, 0, false}, {1.00005f, 0, true}, {2.0f, 1, false},
                        {3.0f, 1, true},  {7.0f, 2, true},     {8.0f, 3, false},
                        {9.0f, 3, true},  {12.0f, 4, false}};
  for (const Case &c : cases) {
    // Starts as the opposite of the expected answer, so the search has to write it in both
    // outcomes.
    bool found = !c.found;
    EXPECT_EQ(binarysearch_fcm_envelopedata_index(4, points, c.frame, &found), c.index) << c.frame;
    EXPECT_EQ(found, c.found) << c.frame;
  }
  testing::internal::CaptureStdout();
  bool found = true;
  // A count of 0 is reported as invalid even though the array is not null.
  EXPECT_EQ(binarysearch_fcm_envelopedata_index(0, points, 1.0f, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: binarysearch_fcm_envelopedata_index() encountered invalid array \n");
}

TEST_F(FModifierUI, UnsortedDocumentPointsAreSortedBeforeSearching)
{
  FModifier *fcm = envelope();
  FMod_Envelope *env = env_of(fcm);
  // Taken from the guarded allocator because the modifier owns the array from here on, and adding
  // a point or releasing the modifier frees it.
  env->data = MEM_calloc_array<FCM_EnvelopeData>(3, "FCM_EnvelopeData");
  env->totvert = 3;
  env->data[0].time = 9.0f, env->data[1].time = 2.0f, env->data[2].time = 5.0f;
  // The call adds nothing but leaves the points sorted as 2, 5, 9, so 6 then goes in at index 2.
  EXPECT_EQ(ANIM_fmodifier_envelope_point_add(fcm, 2.0f), 0) << "found once sorted";
  EXPECT_EQ(ANIM_fmodifier_envelope_point_add(fcm, 6.0f), 1);
  ASSERT_EQ(env->totvert, 4);
  const float expected[4] = {2.0f, 5.0f, 6.0f, 9.0f};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(env->data[i].time, expected[i]) << i;
  }
  env->totvert = 5; /* a count the array cannot back */
  MEM_free_block(env->data);
  // A count without an array would send any loop over totvert through a null pointer, so
  // validation sets the count to 0 and returns false.
  env->data = nullptr;
  EXPECT_FALSE(ANIM_fmodifier_envelope_validate(fcm));
  EXPECT_EQ(env->totvert, 0);
}

TEST_F(FModifierUI, PastingAppendsInactiveCopiesEachTime)
{
  FModifier *cycles = QKE_fmodifier_append(&modifiers, FMODIFIER_TYPE_CYCLES);
  QKE_fmodifier_append(&modifiers, FMODIFIER_TYPE_NOISE);
  // With Cycles active and Noise not, copying only the active modifier takes exactly one.
  QKE_fmodifier_set_active(&modifiers, cycles);
  EXPECT_EQ(ANIM_fmodifiers_copy_to_buffer(nullptr, false), 0);
  ListBase empty = {};
  EXPECT_EQ(ANIM_fmodifiers_copy_to_buffer(&empty, false), 0);
  EXPECT_EQ(ANIM_fmodifiers_paste_from_buffer(&empty, false), 0) << "nothing buffered";
  ASSERT_EQ(ANIM_fmodifiers_copy_to_buffer(&modifiers, true), 1);
  EXPECT_EQ(QVI_list_count(ANIM_fmodifier_buffer()), 1) << "only the active one";
  ASSERT_EQ(ANIM_fmodifiers_copy_to_buffer(&modifiers, false), 1);
  // The count is 1 from the first copy plus 2 from this one. Whoever wants only the new modifiers
  // must free the buffer before copying.
  EXPECT_EQ(QVI_list_count(ANIM_fmodifier_buffer()), 3) << "the buffer is not emptied first";

  ListBase target = {};
  ASSERT_EQ(ANIM_fmodifiers_paste_from_buffer(&target, false), 1);
  ASSERT_EQ(ANIM_fmodifiers_paste_from_buffer(&target, false), 1);
  // Two pastes of three modifiers each: pasting leaves the buffer as it was.
  EXPECT_EQ(QVI_list_count(&target), 6);
  for (auto *fcm = static_cast<FModifier *>(target.first); fcm; fcm = fcm->next) {
    // The buffered Cycles came from an active modifier, but a pasted copy must not be active, or
    // one list could hold several active ones.
    EXPECT_FALSE(fcm->flag & FMODIFIER_FLAG_ACTIVE);
  }
  ASSERT_EQ(ANIM_fmodifiers_paste_from_buffer(&target, true), 1);
  EXPECT_EQ(QVI_list_count(&target), 3) << "replace frees the list's own first";
  // The fixture does not know this local list, so it is released here. Releasing leaves it empty
  // and ready for the next case.
  QKE_fmodifier_list_release(&target);

  FModifier *none_active = QKE_fmodifier_append(&target, FMODIFIER_TYPE_CYCLES);
  none_active->flag &= ~FMODIFIER_FLAG_ACTIVE;
  EXPECT_EQ(ANIM_fmodifiers_copy_to_buffer(&target, true), 0);
  QKE_fmodifier_list_release(&target);
}

TEST_F(FModifierUI, ExpandedGeneratorShowsItsPolynomialRowByRow)
{
  FModifier *fcm = QKE_fmodifier_append(&modifiers, FMODIFIER_TYPE_GENERATOR);
  auto *gen = static_cast<FMod_Generator *>(fcm->data);
  gen->mode = 0;
  gen->poly_order = 2;
  // Must follow the change of order: it fits the coefficient array to the polynomial, and order 2
  // needs 3 coefficients.
  QKE_fmodifier_generator_verify(fcm);
  ASSERT_EQ(gen->arraysize, 3);
  // The rows are looked for in the body of the panel, which is shown for an expanded modifier.
  fcm->flag |= FMODIFIER_FLAG_EXPANDED;

  ARegion region = {};
  uiStyle style = {};
  uiBlock *block = uiBlockCreate(C, &region, "modifier", EMBOSS_NORMAL);
  uiLayout *layout = uiLayoutRootBegin(block, 1, 1, 0, 0, 300, 20, &style);
  ANIM_fmodifier_panel_draw(layout, nullptr, &modifiers, fcm);
  /* the labels and number fields after the order field, in order */
  std::vector<std::string> seen;
  bool after_order = false;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    const std::string text = but->label ? but->label : "";
    if (after_order && (but->type == BTYPE_LABEL || but->type == BTYPE_NUMBER)) {
      // Number fields are noted as "#" because only their place in the row matters here, not their
      // value.
      seen.push_back(but->type == BTYPE_NUMBER ? "#" : text);
    }
    // Updated after the check above, so the order field itself is left out. rfind with position 0
    // tests whether the text starts with the words.
    after_order = after_order || text.rfind("Poly Order:", 0) == 0;
  }
  // Reads y = # + # x + # x^2: the constant term has no x, and the first power is written without
  // an exponent.
  const std::vector<std::string> expected = {"y = ", "#", "+", "#", "x", "+", "#", "x^2"};
  EXPECT_EQ(seen, expected);
  bool named = false;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    named = named || (but->label && std::string(but->label) == "Generator");
  }
  EXPECT_TRUE(named) << "the header names the kind";
  // The block must be freed while the local region that lists it still exists.
  uiBlocksFree(C, &region.uiblocks);
}

} // namespace
