// Tests of the FFT plans against a direct DFT, the planner's plan cache and concurrent use.
#include "framework/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace tw::framework {
namespace {

std::vector<std::complex<double>> naive_dft(const std::vector<std::complex<float>>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double angle =
          -2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / static_cast<double>(n);
      sum += std::complex<double>(x[j]) * std::polar(1.0, angle);
    }
    out[k] = sum;
  }
  return out;
}

class FftLength : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FftLength, MatchesDirectDft) {
  const std::size_t n = GetParam();
  std::mt19937 rng(static_cast<unsigned>(n) + 1);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<std::complex<float>> x(n);
  for (auto& v : x) v = {dist(rng), dist(rng)};
  const auto expected = naive_dft(x);

  FftPlanner planner = new_fft_planner();
  const auto plan = planner.plan_forward(n);
  ASSERT_EQ(plan->length(), n);
  transform_in_place(*plan, x);
  // Unnormalised: errors grow with the sum of n terms of magnitude up to sqrt(2).
  const double tolerance = 1e-5 * static_cast<double>(n) + 1e-5;
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_NEAR(x[k].real(), expected[k].real(), tolerance) << "n=" << n << " k=" << k;
    EXPECT_NEAR(x[k].imag(), expected[k].imag(), tolerance) << "n=" << n << " k=" << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftLength,
                         ::testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{8},
                                           std::size_t{9}, std::size_t{97}, std::size_t{4400}));

TEST(Fft, LengthZeroDoesNothing) {
  FftPlanner planner = new_fft_planner();
  const auto plan = planner.plan_forward(0);
  ASSERT_EQ(plan->length(), 0u);
  std::vector<std::complex<float>> empty;
  transform_in_place(*plan, empty);  // no crash, nothing to do
}

TEST(Fft, ImpulseAndUnalignedBuffer) {
  // An impulse gives all ones; run it on a buffer that starts at an odd float offset so a plan
  // that assumed SIMD alignment would fault or go wrong.
  FftPlanner planner = new_fft_planner();
  const auto plan = planner.plan_forward(16);
  std::vector<float> storage(2 * 16 + 2, 0.0f);
  auto* base = reinterpret_cast<std::complex<float>*>(storage.data() + 1);
  std::span<std::complex<float>> buf(base, 16);
  buf[0] = 1.0f;
  plan->transform_in_place(buf);
  for (const auto& v : buf) {
    EXPECT_FLOAT_EQ(v.real(), 1.0f);
    EXPECT_FLOAT_EQ(v.imag(), 0.0f);
  }
}

TEST(Fft, WrongSizedBufferIsLeftAlone) {
  FftPlanner planner = new_fft_planner();
  const auto plan = planner.plan_forward(8);
  std::vector<std::complex<float>> small(4, 1.0f);
  plan->transform_in_place(small);
  for (const auto& v : small) EXPECT_EQ(v, std::complex<float>(1.0f));
}

TEST(FftPlanner, CachesOnePlanPerLength) {
  FftPlanner planner = new_fft_planner();
  const auto a = planner.plan_forward(64);
  const auto b = planner.plan_forward(64);
  const auto c = planner.plan_forward(65);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
}

TEST(FftPlanner, PlansOnSeveralThreads) {
  // Separate planners on separate threads (as separate plug-in instances are) plan and run at
  // the same time.
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      FftPlanner planner = new_fft_planner();
      for (std::size_t n = 1; n < 200; n += 7) {
        const auto plan = planner.plan_forward(n + static_cast<std::size_t>(t));
        std::vector<std::complex<float>> x(plan->length(), 0.0f);
        x[0] = 2.0f;
        plan->transform_in_place(x);
        for (const auto& v : x)
          if (std::abs(v - std::complex<float>(2.0f)) > 1e-5f) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace tw::framework
