/* The compositor's filters beside OpenCV on the same pixels: the recursive Gaussian against
 * GaussianBlur away from the borders, the Hartley convolution against filter2D. */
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
        // A smooth wave between 0 and 1, plus specks of 0.5 that add abrupt jumps; the sum stays
        // within 0 to 1.5.
        const float v = 0.5f + 0.5f * std::sin(x * 0.37f) * std::cos(y * 0.23f) +
                        ((x * 31 + y * 17) % 7 == 0 ? 0.5f : 0.0f);
        buf->rect[x + y * w] = v;
        img.at<float>(y, x) = v;
      }
    }
    // Filters buf in place; img keeps the unfiltered pixels for OpenCV.
    IIR_gauss(buf, sigma, 0, 3);
    cv::Mat ref;
    // With a size of (0, 0) OpenCV derives the kernel size from sigma.
    cv::GaussianBlur(img, ref, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    // Beyond four sigmas a Gaussian has almost no weight, so border handling hardly counts. For
    // sigma 6 the margin is 24, which leaves rows 24 to 55 of 80.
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

TEST(FilterReference, HartleyConvolutionMatchesFilter2D)
{
  const int w = 70, h = 45, ks = 16;
  CompBuf *img = compbuf_new(w, h, CBUF_RGBA, true);
  CompBuf *kernel = compbuf_new(ks, ks, CBUF_RGBA, true);
  cv::Mat channels[3], kernels[3];
  for (int c = 0; c < 3; c++) {
    channels[c] = cv::Mat(h, w, CV_32F);
    kernels[c] = cv::Mat(ks, ks, CV_32F);
  }
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      for (int c = 0; c < 3; c++) {
        // The channels hold the same pattern shifted by 3 pixels each, so mixed-up channels would
        // show.
        const float v = float(((x + 3 * c) * 37 + y * 11) % 23) / 22.0f;
        img->rect[4 * (x + y * w) + c] = v;
        channels[c].at<float>(y, x) = v;
      }
    }
  }
  for (int y = 0; y < ks; y++) {
    for (int x = 0; x < ks; x++) {
      for (int c = 0; c < 3; c++) {
        // The peak lies at column 8 and row 7 - c, so it differs by channel and is off the centre
        // row 8. A mirrored or displaced kernel would therefore show.
        const float v = 1.0f / (1.0f + float((x - 8) * (x - 8) + (y - 7 + c) * (y - 7 + c)));
        kernel->rect[4 * (x + y * ks) + c] = v;
        kernels[c].at<float>(y, x) = v;
      }
    }
  }
  // The result replaces the picture in img, so the reference works from the copies in channels.
  // The kernel goes in unnormalised, while the reference divides each channel by its sum.
  convolve_fast(img, img, kernel);
  float worst = 0.0f;
  for (int c = 0; c < 3; c++) {
    /* filter2D correlates: flip the normalised kernel and put the anchor where the flip
     * moves the centre pixel (ks / 2, ks / 2) */
    cv::Mat k = kernels[c] / cv::sum(kernels[c])[0], flipped, ref;
    cv::flip(k, flipped, -1);
    // For ks = 16 the centre index 8 flips to 16 - 1 - 8 = 7, so the anchor is (7, 7).
    const cv::Point anchor(ks - 1 - ks / 2, ks - 1 - ks / 2);
    // A constant border counts pixels outside as 0, as the convolution does, so the whole picture
    // is compared without a margin.
    cv::filter2D(channels[c], ref, CV_32F, flipped, anchor, 0, cv::BORDER_CONSTANT);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        worst = std::max(worst, std::fabs(img->rect[4 * (x + y * w) + c] - ref.at<float>(y, x)));
      }
    }
  }
  EXPECT_LT(worst, 1e-4f);
  std::printf("largest difference to filter2D %.2e\n", worst);
  compbuf_release(kernel);
  compbuf_release(img);
}
