/* The Jacobian iterations: fill, invert, let the segments clamp at their limits, freeze the
 * worst clamp and invert again, commit, until the step becomes small. */
#include "IK_QChainSolver.h"

#include "IK_QSegment.h"
#include "IK_QTask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// Prepare numbers the segments and goals; this then scales the goal weights so that their squares
// sum to 1 within each system: weights 3 and 4 become 0.6 and 0.8. The primary sum is at least
// 1e-10 once Prepare has returned true, so only the secondary sum needs a guard against division
// by zero.
bool IK_QChainSolver::setup(IK_QSegment *root, std::vector<IK_QTask *> &tasks)
{
  if (!Prepare(root, tasks)) {
    return false;
  }
  double primary_weight2 = 0.0, secondary_weight2 = 0.0;
  for (const IK_QTask *task : tasks) {
    (task->Primary() ? primary_weight2 : secondary_weight2) += task->Weight() * task->Weight();
  }
  m_secondary_enabled = m_secondary_rows > 0;
  const double primary_f = 1.0 / primary_weight2;
  const double secondary_f = std::fabs(secondary_weight2) < 1e-10 ? 0.0 : 1.0 / secondary_weight2;
  for (IK_QTask *task : tasks) {
    const double f = task->Primary() ? primary_f : secondary_f;
    task->SetWeight(std::sqrt(task->Weight() * task->Weight() * f));
  }

  m_primary.arm(m_dof_count, m_primary_rows);
  if (m_secondary_enabled) {
    m_secondary.arm(m_dof_count, m_secondary_rows);
  }
  // arm resets the weights to 1, so they have to be written after it.
  for (const IK_QSegment *seg : m_segments) {
    for (int k = 0; k < seg->NumberOfDoF(); k++) {
      m_primary.set_dof_weight(seg->DoFId() + k, seg->DoFWeight(k));
    }
  }
  return true;
}

// Returns true when something was frozen and the system must be inverted again; steps are
// committed only on a pass that freezes nothing. Clamped steps below 1e-10 already sit at their
// limit and are frozen as they are met. Of the larger ones only the smallest is frozen per pass,
// because that changes the steps of all the others.
bool IK_QChainSolver::update_steps(double &norm)
{
  double smallest = 1e10;
  IK_QSegment *chosen = nullptr;
  int chosen_dof = 0;
  MT_Vector3 chosen_clamp(0.0, 0.0, 0.0);
  bool locked = false;

  for (IK_QSegment *seg : m_segments) {
    MT_Vector3 clamped(0.0, 0.0, 0.0);
    bool flags[3] = {false, false, false};
    if (!seg->propose_step(m_primary, clamped, flags)) {
      continue;
    }
    for (int k = 0; k < seg->NumberOfDoF(); k++) {
      if (!flags[k] || seg->Locked(k)) {
        continue;
      }
      const double a = std::fabs(clamped[k]);
      if (a < 1e-10) {
        seg->freeze_dof(k, m_primary, clamped);
        locked = true;
      } else if (a < smallest) {
        smallest = a;
        chosen = seg;
        chosen_dof = k;
        chosen_clamp = clamped;
      }
    }
  }

  if (chosen) {
    chosen->freeze_dof(chosen_dof, m_primary, chosen_clamp);
    // IK_QDampedSystem::freeze zeroes a step, which hides it from max_step; norm carries its size
    // to the convergence test.
    norm = std::max(norm, smallest);
    return true;
  }
  if (locked) {
    return true;
  }
  for (IK_QSegment *seg : m_segments) {
    seg->UnLock();
    seg->commit_step();
  }
  return false;
}

// Extensions 1, 1 and 2 give 0.25; a chain without any extension keeps scale 1 instead of dividing
// by zero.
float IK_QChainSolver::normalising_scale() const
{
  float sum = 0.0f;
  for (const IK_QSegment *seg : m_segments) {
    sum += float(seg->MaxExtension());
  }
  return sum == 0.0f ? 1.0f : 1.0f / sum;
}

void IK_QChainSolver::rescale_all(float scale, const std::vector<IK_QTask *> &tasks)
{
  for (IK_QTask *task : tasks) {
    task->rescale(scale);
  }
  for (IK_QSegment *seg : m_segments) {
    seg->rescale(scale);
  }
  m_root_transform.origin() *= double(scale);
  m_pole_tip_goal *= double(scale);
  m_pole_goal *= double(scale);
}

// Relies on setup having collected m_segments and armed the systems. The vector is a copy but its
// tasks are the caller's, so the scaling has to be undone on each way out.
bool IK_QChainSolver::solve(IK_QSegment *root, std::vector<IK_QTask *> tasks,
                            double /*tolerance*/, int max_iterations)
{
  const float scale = normalising_scale();
  rescale_all(scale, tasks);

  bool converged = false;
  try {
    apply_pole(root, tasks);
    root->update_global(m_root_transform);

    for (int iteration = 0; iteration < max_iterations; iteration++) {
      // The rows are computed from world frames, which the previous iteration's commit left behind
      // the new pose.
      root->update_global(m_root_transform);
      for (IK_QTask *task : tasks) {
        task->fill_rows(task->Primary() ? m_primary : m_secondary);
      }
      double norm = 0.0;
      do {
        m_primary.invert();
        if (m_secondary_enabled) {
          m_primary.solve_secondary(m_secondary);
        }
      } while (update_steps(norm));

      for (IK_QSegment *seg : m_segments) {
        seg->UnLock();
      }
      // Tested after the commit, so the last small step is part of the result.
      if (std::max(m_primary.max_step(), norm) < 0.001) {
        converged = true;
        break;
      }
    }
    // basis_change reads only the segment's own basis, so a rotation left in m_root_transform
    // would not show in it.
    if (m_pole_constraint && m_pole_applied) {
      root->prepend_rotation(m_root_transform.basis());
    }
  } catch (const std::bad_alloc &) {
    std::fputs("IK Exception\n", stderr);
    for (IK_QSegment *seg : m_segments) {
      seg->UnLock();
    }
    rescale_all(1.0f / scale, tasks);
    return false;
  }

  rescale_all(1.0f / scale, tasks);
  return converged;
}
