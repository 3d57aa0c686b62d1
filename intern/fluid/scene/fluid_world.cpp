/*
 * Builds the simulation world from the host's settings and runs it frame by frame. addDomain turns
 * a record into a SimulationObject, held by the simulation list and entered in both scenes.
 * finishSetup then builds the scenes and picks the reference simulation, mFirstSim, whose time
 * step paces the others. renderAnimation loops over the frames: advanceSims moves the simulations
 * on by one frame and renderScene follows when that succeeded. Call finishSetup after the domains
 * are added and before renderAnimation, which gives up at once while mFirstSim is negative.
 */
#include "fluid_world.h"

#include "fluid_messages.h"
#include "fluid_utilities.h"
#include "geometry_scene.h"
#include "parametrizer.h"
#include "simulation_object.h"

#include <algorithm>
#include <cstdio>

// Counts on across all worlds of the process, so domain names do not start again at domain0001
// with a new world.
static int domain_counter = 1;

// Constructs the list inside a block of the MEM allocator; null when no block was obtained.
// Release it with delete_list, since a plain delete would not match the allocation.
template <typename List> static List *new_list(const char *tag)
{
  void *block = MEM_alloc_block(sizeof(List), tag);
  return block ? new (block) List() : nullptr;
}

// Runs the destructor by hand because the block did not come from a plain new; a null list is
// accepted.
template <typename List> static void delete_list(List *list)
{
  if (list) {
    list->~List();
    MEM_free_block(list);
  }
}

lbxWorld::lbxWorld()
    : mpGlob(new lbxSimGlobals()), mpLights(new_list<lbxExtraObjectList>("lbxWorld lights")),
      mpMaterials(new_list<lbxMaterialList>("lbxWorld materials")),
      mpSims(new_list<lbxSimulationList>("lbxWorld simulations"))
{
  if (mpMaterials) {
    mpMaterials->push_back(new lbxMaterial("default", lbxVec3f(0.5f), lbxVec3f(0.0f), 1.0f, 5.0f,
                                           0.0f, 0.5f, 1.0f, 0.0f, lbxVec3f(0.0f), 0));
  }
  if (mpGlob) {
    mpGlob->mpOwningScene = new lbxScene(mpGlob, true);
    mpGlob->mpSimulationScene = new lbxScene(mpGlob, false);
    // The globals only borrow these lists; the world destroys them in its destructor.
    mpGlob->mpExtraObjects = mpLights;
    mpGlob->mpMaterials = mpMaterials;
    mpGlob->mpSimulations = mpSims;
  }
}

lbxWorld::~lbxWorld()
{
  // The scenes go first because they were given the globals, and through them the lists, by
  // pointer.
  if (mpGlob) {
    delete mpGlob->mpOwningScene;
    delete mpGlob->mpSimulationScene;
  }
  delete mpGlob;
  delete_list(mpLights);
  if (mpMaterials) {
    /* the owning scene deleted them; a world without one still frees its default */
    for (lbxMaterial *material : *mpMaterials) {
      delete material;
    }
  }
  delete_list(mpMaterials);
  delete_list(mpSims);
  LBX_MSG("lbxWorld", DM_NOTIFY, 10, "lbxWorld done" << "\n");
}

/* Compacts the caller's keys in place and hands them on as values and times. */
static void scalar_channel(float *keys, int32_t &count, lbxChannelDouble::ValueList &values,
                           lbxChannelDouble::TimeList &times)
{
  int n = count;
  compactKeyChannel(keys, &n);
  // The array was shortened in place, so the caller's count has to follow or it would cover stale
  // keys behind the kept ones.
  count = n;
  for (int i = 0; i < n; i++) {
    values.push_back(double(keys[2 * i]));
    times.push_back(double(keys[2 * i + 1]));
  }
}

// Returns 0 on every path; a domain that could not be created shows in the run state, which
// LBX_FATAL sets to -1.
int lbxWorld::addDomain(LbxSettings *s)
{
  if (!mpGlob || !s) {
    return 0;
  }
  SimulationObject *sim = new SimulationObject();
  if (!sim) {
    LBX_FATAL("lbxWorld::addDomain", "Unable to create the domain");
    return 0;
  }
  char name[100];
  std::snprintf(name, sizeof(name), "domain%04d", domain_counter++);
  sim->setName(name);
  mpSims->push_back(sim);
  mpGlob->mpOwningScene->addGeoClass(sim);
  mpGlob->mpSimulationScene->addGeoClass(sim);
  sim->setDomainStart(s->bbStart[0], s->bbStart[1], s->bbStart[2]);
  // The record holds an extent, not a corner: a start of -1 with a size of 2 ends at 1.
  sim->setDomainEnd(s->bbStart[0] + s->bbSize[0], s->bbStart[1] + s->bbSize[1],
                    s->bbStart[2] + s->bbSize[2]);
  sim->copySettings(*s);

  Parametrizer *p = sim->getParametrizer();
  // One resolution serves all three axes, whatever the shape of the box.
  p->setSize(s->resolutionxyz, s->resolutionxyz, s->resolutionxyz);
  p->setDomainSize(s->realsize);
  p->setAniStart(s->animStart);
  p->setNormalizedGStar(s->gstar);
  p->setViscosity(s->viscosity);
  // The constant is set first in any case; a channel follows only when there are both an array and
  // a positive count. Gravity and frame time are handled the same way.
  if (s->viscosityKeys && s->viscosityKeyCount > 0) {
    lbxChannelDouble::ValueList values;
    lbxChannelDouble::TimeList times;
    scalar_channel(s->viscosityKeys, s->viscosityKeyCount, values, times);
    p->initViscosityChannel(values, times);
  }
  p->setGravity(s->gravity[0], s->gravity[1], s->gravity[2]);
  if (s->gravityKeys && s->gravityKeyCount > 0) {
    int n = s->gravityKeyCount;
    compactVectorKeyChannel(s->gravityKeys, &n);
    s->gravityKeyCount = n;
    lbxChannelVec3d::ValueList values;
    lbxChannelVec3d::TimeList times;
    for (int i = 0; i < n; i++) {
      const float *k = s->gravityKeys + 4 * i;
      values.push_back(lbxVec3d(k[0], k[1], k[2]));
      times.push_back(double(k[3]));
    }
    p->initGravityChannel(values, times);
  }
  p->setAniFrameTime(s->frameTime);
  if (s->frameTimeKeys && s->frameTimeKeyCount > 0) {
    lbxChannelDouble::ValueList values;
    lbxChannelDouble::TimeList times;
    scalar_channel(s->frameTimeKeys, s->frameTimeKeyCount, values, times);
    p->initAniFrameTimeChannel(values, times);
  }
  // The longest request wins, so domains of 50 and 100 frames raise the count to at least 100,
  // while the output name is that of the domain added last.
  mpGlob->aniFrames = std::max(mpGlob->aniFrames, int(s->numFrames));
  mpGlob->outputName = sim->getSettings() ? sim->getSettings()->surfdataPath : "";
  return 0;
}

void lbxWorld::finishSetup()
{
  const unsigned int start = currentTimeMs();
  mpGlob->mpSimulationScene->buildScene(0.0, true);
  mpGlob->mpOwningScene->buildScene(0.0, true);
  LBX_MSG("lbxWorld::lbxWorld", DM_MSG, 10,
          "Scene build time: " << formatDuration(currentTimeMs() - start) << " "
                               << "\n");
  mFirstSim = -1;
  if (!mpSims->empty()) {
    const unsigned int simStart = currentTimeMs();
    for (size_t i = 0; i < mpSims->size(); i++) {
      SimulationObject *sim = (*mpSims)[i];
      // Hidden or panicked simulations cannot become the reference.
      if (!sim->mVisible || sim->getPanic()) {
        continue;
      }
      if (mFirstSim < 0) {
        mFirstSim = int(i);
        LBX_MSG("lbxWorld::lbxWorld", DM_MSG, 10, "First Sim: " << i << "\n");
      }
      else if (sim->getTimestep() > (*mpSims)[size_t(mFirstSim)]->getTimestep()) {
        mFirstSim = int(i);
        LBX_MSG("lbxWorld::lbxWorld", DM_MSG, 10, "First Sim changed: " << i << "\n");
      }
    }
    if (mFirstSim >= 0) {
      SimulationObject *first = (*mpSims)[size_t(mFirstSim)];
      LBX_MSG("lbxWorld::lbxWorld", DM_MSG, 10, "Anistart Time: " << first->getStartTime() << "\n");
      // Runs whole frames, numbered -1, until the reference start time is reached, before the
      // first frame of the animation.
      while (first->getStartTime() > mSimulationTime) {
        LBX_MSG("lbxWorld::lbxWorld", DM_MSG, 10,
                "Anistart Time: " << first->getStartTime() << " simtime:" << mSimulationTime
                                  << "\n");
        const double before = mSimulationTime;
        if (advanceSims(-1) != 0) {
          break;
        }
        /* frames of no duration (an end time before the start) never reach the start */
        if (!(mSimulationTime > before)) {
          break;
        }
      }
      mSimulationTime += first->getStartTime();
      LBX_MSG("lbxWorld::lbxWorld", DM_MSG, 1,
              "Time for start-sims:" << formatDuration(currentTimeMs() - simStart) << "\n");
    }
    else if (!mpGlob->quietNoActive) {
      LBX_MSG("lbxWorld::lbxWorld", DM_WARNING, 1, "No active simulations!" << "\n");
    }
  }
  setLibraryState(2);
}

// Lets each visible simulation without panic take as many of its own steps as the target needs:
// with a step of 0.01, four steps for a target 0.04 ahead. A step that does not divide the
// distance overshoots. The caller must have checked mFirstSim, which is used as an index at the
// end.
void lbxWorld::stepSimsTo(double target)
{
  for (SimulationObject *sim : *mpSims) {
    if (!sim->mVisible || sim->getPanic()) {
      continue;
    }
    // The tolerance keeps a rounding remainder from causing one more full step.
    while (target - sim->getCurrentTime() > 1e-10) {
      const double before = sim->getCurrentTime();
      sim->step();
      if (!(sim->getCurrentTime() > before)) {
        /* a frame without duration or a step of 0 never reaches the target */
        break;
      }
    }
  }
  mSimulationTime = (*mpSims)[size_t(mFirstSim)]->getCurrentTime();
}

// Advances by one frame and prepares the output; 0 when the frame was completed, 1 when it was
// refused or ended in a panic.
int lbxWorld::advanceSims(int frame)
{
  const char *from = "lbxWorld::advanceSims";
  if (getLibraryState() == 3) {
    return 1;
  }
  if (mFirstSim < 0 || size_t(mFirstSim) >= mpSims->size()) {
    return 1;
  }
  for (SimulationObject *sim : *mpSims) {
    sim->getParametrizer()->setCurrentFrame(frame);
  }
  SimulationObject *first = (*mpSims)[size_t(mFirstSim)];
  const double frameTime = first->getParametrizer()->frameDurationAt(frame);
  const double target = mSimulationTime + frameTime;
  bool done = true, panic = false;
  // A frame without positive duration skips the loop, still prepares output and returns 0 with the
  // time unchanged. In the other case panic is only a starting value that the first pass resets.
  if (frameTime > 0.0) {
    done = false;
    panic = true;
  }
  const unsigned int start = currentTimeMs();
  LBX_MSG(from, DM_MSG, 10,
          " sims " << mpSims->size() << " t" << target << " done:" << done << " panic:" << panic
                   << " gstate:" << 0 << "\n");
  while (!done) {
    // The step is read again on each pass, so a change of it takes effect at once. With a frame of
    // 0.1 and a step of 0.04 the passes aim at 0.04, 0.08 and 0.12; the next frame's target then
    // counts from 0.12.
    const double next = first->getCurrentTime() + first->getTimestep();
    stepSimsTo(next);
    done = true;
    panic = false;
    // With so small a step the loop would hardly get nearer to the frame's end, so it is treated
    // as a panic.
    if (first->getTimestep() < 1e-9) {
      LBX_MSG(from, DM_ERROR, 1,
              "Invalid time step, causing panic! curr:" << first->getCurrentTime() << " next:"
                                                        << next << ", stept:"
                                                        << first->getTimestep() << "\n");
      panic = true;
    }
    else {
      for (size_t i = 0; i < mpSims->size(); i++) {
        SimulationObject *sim = (*mpSims)[i];
        if (!sim->mVisible) {
          continue;
        }
        // One visible simulation in panic is enough to end the frame for all of them.
        if (sim->getPanic()) {
          panic = true;
        }
        LBX_MSG(from, DM_MSG, 10,
                "Sim " << i << ", currt:" << sim->getCurrentTime() << ", nt:" << next
                       << ", panic:" << sim->getPanic() << ", targett:" << target << "\n");
      }
    }
    if (target - first->getCurrentTime() > 1e-10) {
      done = false;
    }
    if (panic) {
      break;
    }
  }
  if (panic) {
    LBX_MSG(from, DM_WARNING, 1, "All sims panicked... stopping thread" << "\n");
    // Also ends the frame loop of renderAnimation.
    mStopRenderVisualization = 1;
    return 1;
  }
  LBX_MSG(from, DM_MSG, 4,
          "Overall steps so far took:" << formatDuration(currentTimeMs() - start)
                                       << " for sim time " << target << "\n");
  for (SimulationObject *sim : *mpSims) {
    if (sim->mVisible && !sim->getPanic()) {
      sim->prepareOutput();
    }
  }
  return 0;
}

// Returns 1 only when there is nothing to run; an animation cut short by a failed frame still
// returns 0.
int lbxWorld::renderAnimation()
{
  const char *from = "lbxWorld::renderAnimation";
  // A count of 0 passes this test: the initial scene is rendered and the loop does nothing.
  if (mpGlob->aniFrames < 0) {
    LBX_MSG(from, DM_NOTIFY, 1, "No frames to render... " << "\n");
    return 1;
  }
  if (mFirstSim < 0) {
    LBX_MSG(from, DM_NOTIFY, 1, "No reference animation found..." << "\n");
    return 1;
  }
  mThreadRunning = 1;
  // The state before the first frame is rendered too, so three completed frames make four calls of
  // renderScene.
  renderScene();
  bool failed = false;
  for (mFrameCnt = 0; mFrameCnt < mpGlob->aniFrames && !mStopRenderVisualization && !failed;
       mFrameCnt++) {
    if (advanceSims(mFrameCnt) == 0) {
      renderScene();
    }
    else {
      failed = true;
    }
  }
  mThreadRunning = 0;
  return 0;
}
