// Forward complex single-precision FFTs of any length, planned once per length (FFTW).
#pragma once

#include <complex>
#include <cstddef>
#include <map>
#include <memory>
#include <span>

namespace tw::framework {

// One forward plan of a fixed length; transforms run in place, unnormalised.
class FftPlan {
 public:
  explicit FftPlan(std::size_t length);
  ~FftPlan();
  FftPlan(const FftPlan&) = delete;
  FftPlan& operator=(const FftPlan&) = delete;

  std::size_t length() const { return length_; }
  // X[k] = sum x[n] exp(-2 pi i k n / N). `buffer` must hold exactly length() values.
  void transform_in_place(std::span<std::complex<float>> buffer) const;

 private:
  std::size_t length_;
  void* plan_ = nullptr;  // fftwf_plan
};

// Caches one plan per length. Not thread-safe by itself: callers guard it with a mutex.
class FftPlanner {
 public:
  std::shared_ptr<FftPlan> plan_forward(std::size_t length);

 private:
  std::map<std::size_t, std::shared_ptr<FftPlan>> plans_;
};

FftPlanner new_fft_planner();

inline void transform_in_place(const FftPlan& plan, std::span<std::complex<float>> buffer) {
  plan.transform_in_place(buffer);
}

}  // namespace tw::framework
