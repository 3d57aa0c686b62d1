/* The compositor's filters beside OpenCV on the same pixels: the recursive Gaussian against
 * GaussianBlur away from the borders. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

#include "node_compbuf.h"

TEST(FilterReference, RecursiveGaussianMatchesOpenCVInside)
{
  const int w = 96, h = 80;
  const float sigmas[] = {1.5f, 3.0f, 6.0f};
  for (float sigma : sigmas) {
    CompBuf *buf = compbuf_new(w, h, CBUF_VALUE, true);
    cv::Mat img(h, w, CV_32F);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        const float v = 0.5f + 0.5f * std::sin(x * 0.37f) * std::cos(y * 0.23f) +
                        ((x * 31 + y * 17) % 7 == 0 ? 0.5f : 0.0f);
        buf->rect[x + y * w] = v;
        img.at<float>(y, x) = v;
      }
    }
    IIR_gauss(buf, sigma, 0, 3);
    cv::Mat ref;
    cv::GaussianBlur(img, ref, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    const int margin = int(std::ceil(4 * sigma));
    float worst = 0.0f;
    for (int y = margin; y < h - margin; y++) {
      for (int x = margin; x < w - margin; x++) {
        worst = std::max(worst, std::fabs(buf->rect[x + y * w] - ref.at<float>(y, x)));
      }
    }
    /* the third-order recursion stays within 2% of the picture's range of 1.5 */
    EXPECT_LT(worst, 0.03f) << "sigma " << sigma;
    std::printf("sigma %.1f: largest interior difference %.5f\n", sigma, worst);
    compbuf_release(buf);
  }
}
