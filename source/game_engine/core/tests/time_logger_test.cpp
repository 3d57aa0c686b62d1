/* Frame-time averages over the last frames. */
#include "DV_ISystem.h"
#include "DV_TimeCategoryLogger.h"

#include <gtest/gtest.h>

namespace
{

TEST(TimeLogger, AveragesTheFinishedFramesOnly)
{
  struct Row {
    const char *name;
    unsigned int maximum;
    int frames;
    double average;
  };
  /* Frame k (from 1) lasts k seconds. */
  const Row rows[] = {
      {"one entry: the first frame", 25, 0, 0.0},
      {"two frames, one finished", 25, 1, 1.0},
      /* 25 entries after 30 frames: the current one and frames 7 to 30. */
      {"history capped at 25", 25, 30, (7.0 + 30.0) / 2.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_TimeLogger logger(row.maximum);
    double t = 0.0;
    logger.NextMeasurement(t);
    for (int k = 1; k <= row.frames; k++) {
      logger.StartMeasurement(t);
      t += k;
      logger.NextMeasurement(t);
    }
    EXPECT_DOUBLE_EQ(logger.GetAverage(), row.average);
  }
}

TEST(TimeLogger, RestartKeepsTheFirstStartAndZeroKeepsTheMaximum)
{
  DV_TimeLogger logger(5);
  logger.SetMaxNumMeasurements(0);
  EXPECT_EQ(logger.GetMaxNumMeasurements(), 5u);
  logger.NextMeasurement(0.0);
  logger.StartMeasurement(1.0);
  logger.StartMeasurement(2.0);
  logger.NextMeasurement(4.0);
  EXPECT_DOUBLE_EQ(logger.GetAverage(), 3.0);
}

/* A clock stand-in the test moves by hand, read as the engine reads its clock. */
struct SteppedClock : DV_ISystem {
  double now = 0.0;
  double GetTimeInSeconds() override { return now; }
};

TEST(TimeCategoryLogger, StartingOneCategoryEndsTheOthers)
{
  SteppedClock clock;
  DV_TimeCategoryLogger logger(25);
  logger.AddCategory(1);
  logger.AddCategory(2);
  logger.AddCategory(1);
  logger.NextMeasurement(clock.GetTimeInSeconds());
  logger.StartLog(1, clock.GetTimeInSeconds());
  clock.now = 1.0;
  logger.StartLog(2, clock.GetTimeInSeconds()); /* ends 1 after 1 s */
  clock.now = 3.0;
  logger.StartLog(1, clock.GetTimeInSeconds(), false); /* 2 keeps running */
  clock.now = 6.0;
  logger.EndLog(clock.GetTimeInSeconds());
  logger.NextMeasurement(clock.GetTimeInSeconds());
  EXPECT_DOUBLE_EQ(logger.GetAverage(1), 1.0 + 3.0);
  EXPECT_DOUBLE_EQ(logger.GetAverage(2), 5.0);
  EXPECT_DOUBLE_EQ(logger.GetAverage(), 9.0);
  EXPECT_DOUBLE_EQ(logger.GetAverage(3), 0.0);
}

} // namespace
