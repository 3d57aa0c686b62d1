/* The report view: its filter, picking and the report operators. */
#include "console_fixture.h"

namespace
{

// Checks which reports the report view shows, and that its operators act on those. The fixture
// switches the space to the report type, tests add reports through report() and set bit 1 of flag
// to select them, then run an operator or call the picking functions. selected() returns positions
// in the whole list, oldest first and hidden ones included, so a test can also see that a report
// outside rpt_mask was left alone.
class ConsoleReportTest : public ConsoleTest
{
protected:
  void SetUp() override
  {
    ConsoleTest::SetUp();
    sc->type = CONSOLE_TYPE_REPORT;
  }
  std::vector<int> selected()
  {
    std::vector<int> out;
    int i = 0;
    for (auto *r = static_cast<Report *>(reports->list.first); r; r = r->next, i++) {
      if (r->flag & 1) {
        out.push_back(i);
      }
    }
    return out;
  }
};

TEST_F(ConsoleReportTest, FilterBitsPickTheirReportTypes)
{
  const struct {
    int mask;
    ReportType type;
    bool shown;
  } cases[] = {
      {16, RPT_ERROR_OUT_OF_MEMORY, true}, {16, RPT_ERROR_INVALID_INPUT, true},
      {16, RPT_WARNING, false},            {8, RPT_WARNING, true},
      {4, RPT_OPERATOR, true},             {4, RPT_ERROR, false},
      {1 | 2, RPT_INFO, true},             {1, RPT_OPERATOR, false},
  };
  for (const auto &c : cases) {
    sc->rpt_mask = c.mask;
    Report r{};
    r.type = short(c.type);
    EXPECT_EQ(console_report_shown(sc, &r), c.shown) << c.mask << " " << c.type;
  }
}

TEST_F(ConsoleReportTest, AClickBelowTheLastReportCancelsAndTogglesNothing)
{
  report(RPT_OPERATOR, "qpy.ops.a()");
  report(RPT_OPERATOR, "qpy.ops.b()");
  /* drawn newest at the bottom: row 0 is b, the row above is a */
  const int row = sc->lheight;
  // Heights count upward from the newest report. With a row of 14, 0 is on b, 14 on a, and 38 is
  // above both, so nothing is picked.
  EXPECT_EQ(console_report_pick(sc, &region, reports, 0), reports->list.last);
  EXPECT_EQ(console_report_pick(sc, &region, reports, row), reports->list.first);
  EXPECT_EQ(console_report_pick(sc, &region, reports, 2 * row + 10), nullptr);

  wmOperator *o = op("CONSOLE_OT_select_pick");
  // Both are outside the two reports, one on each side, and must leave the selection alone.
  for (int index : {-1, 5}) {
    RNA_int_set(o->ptr, "report_index", index);
    EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  }
  EXPECT_EQ(selected(), std::vector<int>{});
  RNA_int_set(o->ptr, "report_index", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(selected(), std::vector<int>{1});
}

TEST_F(ConsoleReportTest, SelectAllWithOneSelectedDeselectsOnlyTheShownReports)
{
  report(RPT_OPERATOR, "a")->flag = 1;
  report(RPT_WARNING, "hidden")->flag = 1;
  report(RPT_OPERATOR, "b");
  EXPECT_EQ(exec(op("CONSOLE_OT_select_all_toggle")), OPERATOR_FINISHED);
  // A selected report that is shown makes the toggle deselect; the hidden one keeps its flag
  // because the filter leaves it out.
  EXPECT_EQ(selected(), std::vector<int>{1});
  // Now just the hidden report is selected. It does not count, so the toggle selects a and b.
  exec(op("CONSOLE_OT_select_all_toggle"));
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ConsoleReportTest, ReplayRunsTheSelectedOperatorReportsNewestFirst)
{
  sc->rpt_mask = 4 | 2;
  report(RPT_OPERATOR, "qpy.ops.first()")->flag = 1;
  report(RPT_INFO, "not an operator")->flag = 1;
  report(RPT_OPERATOR, "qpy.ops.unselected()");
  report(RPT_OPERATOR, "qpy.ops.second()")->flag = 1;
  EXPECT_EQ(exec(op("CONSOLE_OT_report_replay")), OPERATOR_FINISHED);
  EXPECT_EQ(executed, (std::vector<std::string>{"qpy.ops.second()", "qpy.ops.first()"}));
  EXPECT_EQ(sc->type, CONSOLE_TYPE_REPORT);
}

TEST_F(ConsoleReportTest, ABorderFromAboveAllReportsSelectsFromTheOldestShownDownToIt)
{
  report(RPT_WARNING, "hidden");
  report(RPT_OPERATOR, "oldest");
  report(RPT_OPERATOR, "middle");
  report(RPT_OPERATOR, "newest");
  const int row = sc->lheight;
  wmOperator *o = op("CONSOLE_OT_select_border");
  RNA_int_set(o->ptr, "gesture_mode", 3);
  // The three shown reports fill 3 rows, so 10 rows is above them and the border starts at the
  // oldest shown, index 1. Index 0 is hidden and stays out.
  RNA_int_set(o->ptr, "ymax", 10 * row);
  RNA_int_set(o->ptr, "ymin", row); /* on "middle" */
  RNA_int_set(o->ptr, "xmin", 0);
  RNA_int_set(o->ptr, "xmax", 100);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2}));

  RNA_int_set(o->ptr, "gesture_mode", 4);
  // Below the reports, so the range now reaches the newest, and gesture_mode 4 clears it.
  RNA_int_set(o->ptr, "ymin", -50);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(selected(), std::vector<int>{}) << "no report at the bottom: the newest";
}

TEST_F(ConsoleReportTest, DeleteAndCopyTakeTheSelectedShownReports)
{
  report(RPT_OPERATOR, "a")->flag = 1;
  report(RPT_WARNING, "hidden")->flag = 1;
  report(RPT_OPERATOR, "b")->flag = 1;
  report(RPT_OPERATOR, "c");
  char *text = console_report_selected_text(sc, reports);
  // Each message ends in a line feed, the last one too. The hidden report is selected but not
  // copied, and the deletion below spares it as well.
  EXPECT_STREQ(text, "a\nb\n");
  MEM_free_block(text);
  EXPECT_EQ(exec(op("CONSOLE_OT_report_delete")), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&reports->list), 2);
  EXPECT_STREQ(static_cast<Report *>(reports->list.first)->message, "hidden");
  EXPECT_STREQ(static_cast<Report *>(reports->list.last)->message, "c");
}

} // namespace
