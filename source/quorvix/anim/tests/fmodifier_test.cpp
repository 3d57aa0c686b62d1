/* F-curve modifiers: the time and value stages of each type and the stack's rules. */

#include "anim_fixture.h"

// Tests curves end to end: a test builds one from keys, appends modifiers to its stack, sets their
// raw settings and compares the evaluated value with one worked out by hand. The fixture owns the
// curve through fcu, which the helper that appends modifiers also works on, so a curve must exist
// before it is called. Cases that loop over a table build a new curve for each row, so that no
// setting carries over. The last test turns from evaluation to the stack's bookkeeping: type
// lookup, the active modifier, copying and removal.
struct FModifierTest : AnimFixture {
  // Owned by the test. Code that destroys the curve early must reset this pointer, because
  // TearDown destroys whatever it still holds.
  FCurve *fcu = nullptr;
  void TearDown() override
  {
    QKE_fcurve_destroy(fcu);
    AnimFixture::TearDown();
  }
  // The cast from the modifier's untyped data is unchecked, so T has to be the settings struct
  // that belongs to the given type.
  template <typename T> T *add(int type)
  {
    FModifier *fcm = QKE_fmodifier_append(&fcu->modifiers, type);
    EXPECT_NE(fcm, nullptr);
    return static_cast<T *>(fcm->data);
  }
};

TEST_F(FModifierTest, CyclesRepeatWithOffsetReadsTheCycleAndAddsTheRise)
{
  fcu = make_fcurve("energy", 0, {{0, 0}, {10, 5}});
  FMod_Cycles *cycles = add<FMod_Cycles>(FMODIFIER_TYPE_CYCLES);
  cycles->after_mode = 2;
  // Time 23 is 3 into the cycle after two full ones: the keys give 1.5 at 3, and each full cycle
  // adds the rise of 5, so 11.5.
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 23.0f), 1.5f + 10.0f);
  EXPECT_EQ(static_cast<FModifier *>(fcu->modifiers.first)->edata, nullptr)
      << "the value stage frees the offset";
}

struct CyclesCase {
  const char *what;
  short after_mode;
  // 0 sets no limit: the first row still repeats at time 23.
  short after_cycles;
  float time;
  float read_at; /* the time the linear keys 0..10 (values 0..10) are read at */
};

TEST_F(FModifierTest, CyclesModes)
{
  // Mirror runs odd cycles backwards: time 12 is 2 into the first repeat and reads 10 - 2 = 8,
  // while 23 falls in a forward cycle and reads 3. With one cycle allowed, repeats end at 20, so
  // time 25 gets the end value 10.
  const CyclesCase cases[] = {
      {"repeat", 1, 0, 23.0f, 3.0f},
      {"mirror", 3, 0, 12.0f, 8.0f},
      {"mirror, second cycle", 3, 0, 23.0f, 3.0f},
      {"cycle count exceeded", 1, 1, 25.0f, 10.0f},
      {"within the count", 1, 1, 15.0f, 5.0f},
      {"none", 0, 0, 15.0f, 10.0f},
  };
  for (const CyclesCase &c : cases) {
    fcu = make_fcurve("energy", 0, {{0, 0}, {10, 10}});
    FMod_Cycles *cycles = add<FMod_Cycles>(FMODIFIER_TYPE_CYCLES);
    cycles->after_mode = c.after_mode;
    cycles->after_cycles = c.after_cycles;
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, c.time), c.read_at) << c.what;
    QKE_fcurve_destroy(fcu);
    fcu = nullptr;
  }
  // TearDown hands fcu to the destroy call without a null check, so the test ends with a live
  // curve.
  fcu = make_fcurve("energy", 0, {});
}

TEST_F(FModifierTest, CyclesOnlyFirstInStack)
{
  fcu = make_fcurve("energy", 0, {{0, 0}, {10, 10}});
  add<FMod_Generator>(FMODIFIER_TYPE_GENERATOR);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_CYCLES), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: Cannot add 'Cycles' modifier to F-Curve, as 'Cycles' modifier can only be "
            "first in stack. \n");

  /* A Cycles modifier moved below another is disabled when evaluated. */
  QKE_fmodifier_list_release(&fcu->modifiers);
  // The list was emptied just above, so Cycles is now accepted as its first entry.
  add<FMod_Cycles>(FMODIFIER_TYPE_CYCLES);
  add<FMod_Limits>(FMODIFIER_TYPE_LIMITS);
  FModifier *cycles = static_cast<FModifier *>(fcu->modifiers.first);
  // Relinking by hand goes round the check made on append, which is how Cycles can end up second.
  QVI_list_unlink(&fcu->modifiers, cycles);
  QVI_list_push_back(&fcu->modifiers, cycles);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 23.0f), 10.0f);
  EXPECT_TRUE(cycles->flag & FMODIFIER_FLAG_DISABLED);
}

TEST_F(FModifierTest, GeneratorPolynomials)
{
  fcu = make_fcurve("energy", 0, {});
  FMod_Generator *gen = add<FMod_Generator>(FMODIFIER_TYPE_GENERATOR);
  gen->poly_order = 2;
  // Verify sizes the coefficient array from mode and order, so it must run before the coefficients
  // are written. An expanded polynomial of order 2 needs 3, lowest power first.
  QKE_fmodifier_generator_verify(static_cast<FModifier *>(fcu->modifiers.first));
  ASSERT_EQ(gen->arraysize, 3);
  gen->coefficients[0] = 1.0f;
  gen->coefficients[1] = 0.0f;
  gen->coefficients[2] = 2.0f;
  for (float t : {-2.0f, 0.0f, 1.5f, 3.0f}) {
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, t), 1.0f + 2.0f * t * t) << t;
  }
  // Mode 1 multiplies factors, each taking two coefficients, a slope and a constant. Order 2
  // therefore needs 4, and the pairs (1, -1) and (1, 1) give (t - 1)(t + 1), which is 8 at t = 3.
  gen->mode = 1;
  QKE_fmodifier_generator_verify(static_cast<FModifier *>(fcu->modifiers.first));
  ASSERT_EQ(gen->arraysize, 4);
  const float factors[] = {1, -1, 1, 1};
  for (int i = 0; i < 4; i++) {
    gen->coefficients[i] = factors[i];
  }
  for (float t : {-2.0f, 0.0f, 1.5f, 3.0f}) {
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, t), (t - 1.0f) * (t + 1.0f)) << t;
  }
  gen->flag = 1; /* additive over the (empty) curve's 0 */
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 2.0f), 3.0f);
}

TEST_F(FModifierTest, BuiltInFunctionDomains)
{
  struct Case {
    int type;
    float t;
    float expected;
  };
  const Case cases[] = {
      {0, 0.5f, std::sin(0.5f)}, {1, 0.5f, std::cos(0.5f)}, {3, 4.0f, 2.0f}, {3, -4.0f, 0.0f},
      {4, 0.5f, 0.0f},           {4, 0.0f, 0.0f},           {5, 0.0f, 1.0f},
  };
  for (const Case &c : cases) {
    // The key value 7 differs from every expected result, so a pass shows that the function
    // replaces the curve's value when it is not additive.
    fcu = make_fcurve("energy", 0, {{0, 7}});
    FMod_FunctionGenerator *fn = add<FMod_FunctionGenerator>(FMODIFIER_TYPE_FN_GENERATOR);
    fn->type = c.type;
    EXPECT_NEAR(QKE_fcurve_value_at(fcu, c.t), c.expected, 1e-6f) << "type " << c.type;
    fn->flag = 1;
    // Picks the rows where the function yields 0 for its input, such as type 3 at -4. In additive
    // mode the curve's own 7 must come through there.
    if (c.expected == 0.0f && c.type >= 3) {
      EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, c.t), 7.0f) << "additive leaves it outside";
    }
    QKE_fcurve_destroy(fcu);
    fcu = nullptr;
  }
  fcu = make_fcurve("energy", 0, {});
}

TEST_F(FModifierTest, SteppedTruncatesTowardZero)
{
  fcu = make_fcurve("energy", 0, {{-10, -10}, {10, 10}});
  FMod_Stepped *stepped = add<FMod_Stepped>(FMODIFIER_TYPE_STEPPED);
  EXPECT_FLOAT_EQ(stepped->step_size, 2.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 3.9f), 2.0f);
  // -3.9 / 2 is -1.95, which truncates to -1 and gives time -2; rounding down would give -4.
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, -3.9f), -2.0f);
  stepped->flag = 0x1;
  stepped->start_frame = 5.0f;
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 3.9f), 3.9f) << "before the start frame";
}

TEST_F(FModifierTest, LimitsEnvelopeAndMutedModifiers)
{
  fcu = make_fcurve("energy", 0, {{0, 0}, {10, 10}});
  FMod_Limits *limits = add<FMod_Limits>(FMODIFIER_TYPE_LIMITS);
  // The two bits switch on xmax and ymin. Time 9 is clamped to 6 before the curve is read, giving
  // 6; at time 1 the value 1 is read first and then raised to 2.
  limits->flag = 0x2 | 0x4;
  limits->rect.xmax = 6.0f;
  limits->rect.ymin = 2.0f;
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 9.0f), 6.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 1.0f), 2.0f);
  FModifier *fcm = static_cast<FModifier *>(fcu->modifiers.first);
  // Either flag alone must bypass both the time and the value stage, so the plain curve values
  // return.
  for (short flag : {short(FMODIFIER_FLAG_MUTED), short(FMODIFIER_FLAG_DISABLED)}) {
    fcm->flag = flag;
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 9.0f), 9.0f);
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 1.0f), 1.0f);
  }
  QKE_fmodifier_list_release(&fcu->modifiers);

  FMod_Envelope *env = add<FMod_Envelope>(FMODIFIER_TYPE_ENVELOPE);
  env->totvert = 2;
  env->data = MEM_calloc_array<FCM_EnvelopeData>(2, "FCM_EnvelopeData");
  // An entry starts with its lower bound, upper bound and time. The result at time 5 is 15,
  // outside the envelope, because values beyond the reference range are extrapolated and not
  // clamped.
  env->data[0] = {-2, 2, 0, 0, 0};
  env->data[1] = {-4, 4, 10, 0, 0};
  /* Half-way the envelope is [-3, 3]; the value 5 maps from the reference range [-1, 1]. */
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 5.0f), -3.0f + (5.0f + 1.0f) / 2.0f * 6.0f);
}

TEST_F(FModifierTest, TypeTableAndStackManagement)
{
  fcu = make_fcurve("energy", 0, {});
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_fmodifier_typeinfo(12), nullptr);
  // Type 6 also yields null but prints nothing, so the captured text holds only the message for
  // 12.
  EXPECT_EQ(QKE_fmodifier_typeinfo(6), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "No valid F-Curve Modifier type-info data available. Type = 12 \n");
  EXPECT_STREQ(QKE_fmodifier_typeinfo(2)->name, "Built-In Function");
  EXPECT_EQ(QKE_fmodifier_append(&fcu->modifiers, 6), nullptr);

  add<FMod_Noise>(FMODIFIER_TYPE_NOISE);
  add<FMod_Python>(FMODIFIER_TYPE_PYTHON);
  FModifier *python = static_cast<FModifier *>(fcu->modifiers.last);
  EXPECT_TRUE(python->flag & FMODIFIER_FLAG_EXPANDED);
  EXPECT_EQ(QKE_fmodifier_active(&fcu->modifiers), nullptr) << "a new modifier is not active";
  QKE_fmodifier_set_active(&fcu->modifiers, python);
  EXPECT_EQ(QKE_fmodifier_active(&fcu->modifiers), python);
  EXPECT_TRUE(QKE_fmodifier_list_has(&fcu->modifiers, 0, 0));
  // With type 0 the match rests on the action alone.
  EXPECT_TRUE(QKE_fmodifier_list_has(&fcu->modifiers, 0, FMI_TYPE_GENERATE_CURVE));
  EXPECT_FALSE(QKE_fmodifier_list_has(&fcu->modifiers, FMODIFIER_TYPE_CYCLES, -1));

  ListBase copy = {nullptr, nullptr};
  QKE_fmodifier_list_duplicate(&copy, &fcu->modifiers);
  EXPECT_EQ(QVI_list_count(&copy), 2);
  /* a list that holds modifiers gives them up to the copies */
  const size_t blocks = MEM_blocks_in_use();
  QKE_fmodifier_append(&copy, FMODIFIER_TYPE_CYCLES);
  QKE_fmodifier_list_duplicate(&copy, &fcu->modifiers);
  EXPECT_EQ(QVI_list_count(&copy), 2);
  EXPECT_FALSE(QKE_fmodifier_list_has(&copy, FMODIFIER_TYPE_CYCLES, -1));
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  QKE_fmodifier_list_release(&copy);

  testing::internal::CaptureStdout();
  // The duplicate belongs to no list, so it can be passed with a null stack while the original
  // stays linked.
  FModifier *loose = QKE_fmodifier_duplicate(python);
  EXPECT_EQ(remove_fmodifier(nullptr, loose), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "remove_fmodifier() - no modifier stack given \n");
  // Index 0 is the Noise modifier; the Python one keeps its address and moves to the front.
  QKE_fmodifier_remove_at(&fcu->modifiers, 0);
  EXPECT_EQ(fcu->modifiers.first, python);
}
