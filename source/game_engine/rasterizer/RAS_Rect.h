/* An integer screen rectangle, left and bottom inclusive. */
#pragma once

class RAS_Rect
{
public:
  RAS_Rect() = default;
  /* Takes the lower-left corner, then the upper-right; reversed edges are stored as given. */
  RAS_Rect(int left, int bottom, int right, int top)
      : m_left(left), m_bottom(bottom), m_right(right), m_top(top)
  {
  }

  int Left() const { return m_left; }
  int Bottom() const { return m_bottom; }
  int Right() const { return m_right; }
  int Top() const { return m_top; }
  /* No 1 is added, so left 10 and right 30 give 20, columns 10 to 29; reversed edges give a
     negative width. */
  int Width() const { return m_right - m_left; }
  int Height() const { return m_top - m_bottom; }

  /* Moves this edge alone, so the width changes too. */
  void SetLeft(int left) { m_left = left; }
  void SetBottom(int bottom) { m_bottom = bottom; }
  void SetRight(int right) { m_right = right; }
  void SetTop(int top) { m_top = top; }

private:
  int m_left = 0;
  int m_bottom = 0;
  int m_right = 0;
  int m_top = 0;
};
