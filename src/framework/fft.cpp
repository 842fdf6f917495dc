// Forward complex FFTs over FFTW single precision. Plans are made once per length with
// FFTW_ESTIMATE (no timing runs, so making a plan is quick and deterministic) and run on the
// caller's buffer through the new-array interface, in place.
#include "framework/fft.h"

#include <fftw3.h>

#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tw::framework {

namespace {

// FFTW's planner keeps global state. Other plug-ins in the host process may plan too, so its
// own thread-safety switch goes on once; our own planning and destroying is serialised as well.
std::mutex& planner_mutex() {
  static std::mutex m;
  return m;
}

void make_planner_thread_safe() {
  static std::once_flag once;
  std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

}  // namespace

FftPlan::FftPlan(std::size_t length) : length_(length) {
  if (length == 0) return;
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("FFT length too large");
  make_planner_thread_safe();
  // FFTW_ESTIMATE leaves the scratch buffer untouched; with FFTW_UNALIGNED the plan may run on
  // any buffer, whatever its alignment.
  std::vector<fftwf_complex> scratch(length);
  std::lock_guard<std::mutex> lock(planner_mutex());
  plan_ = fftwf_plan_dft_1d(static_cast<int>(length), scratch.data(), scratch.data(), FFTW_FORWARD,
                            FFTW_ESTIMATE | FFTW_UNALIGNED);
  if (plan_ == nullptr) throw std::runtime_error("FFTW could not make a plan");
}

FftPlan::~FftPlan() {
  if (plan_ == nullptr) return;
  std::lock_guard<std::mutex> lock(planner_mutex());
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
}

void FftPlan::transform_in_place(std::span<std::complex<float>> buffer) const {
  if (plan_ == nullptr || buffer.size() != length_) return;
  // std::complex<float> has the layout of float[2], which is what fftwf_complex is.
  auto* data = reinterpret_cast<fftwf_complex*>(buffer.data());
  fftwf_execute_dft(static_cast<fftwf_plan>(plan_), data, data);
}

std::shared_ptr<FftPlan> FftPlanner::plan_forward(std::size_t length) {
  auto it = plans_.find(length);
  if (it != plans_.end()) return it->second;
  auto plan = std::make_shared<FftPlan>(length);
  plans_.emplace(length, plan);
  return plan;
}

FftPlanner new_fft_planner() {
  make_planner_thread_safe();
  return FftPlanner();
}

}  // namespace tw::framework
