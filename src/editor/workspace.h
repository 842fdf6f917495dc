// The buffers a frame builds its display in, owned by the editor and kept from one frame to the
// next: the frame's copy of the six histories and what the oscilloscope and the spectrum view
// make of it. A steady frame reuses all of them, so it allocates nothing that grows with the
// history length. GUI thread only; the audio thread never sees any of this.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "core/shared_cells.h"
#include "toolkit/painter.h"
#include "toolkit/plot_line.h"

namespace tw::editor {

using PointList = std::vector<toolkit::PlotPoint>;
// The sum of the main input and the shown auxiliary traces.
using SumHistory = std::vector<float>;
using ComplexBuffer = std::vector<std::complex<float>>;

// The six histories as the frame copied them, by trace_index; reversed while "Flip" is on.
using HistoryCopies = std::array<std::vector<float>, core::trace_count>;

// Point lists between uses: the oscilloscope's lines take theirs from here, and the plot hands
// them back once it has drawn them. All lines of a frame have one length, so any list fits.
class PointListShelf {
 public:
  // An empty list, with the storage of one handed back earlier when there is one.
  PointList take() {
    if (spare_.empty()) return {};
    PointList list = std::move(spare_.back());
    spare_.pop_back();
    list.clear();
    return list;
  }
  void give_back(PointList&& list) {
    if (list.capacity() > 0) spare_.push_back(std::move(list));
  }
  std::size_t size() const { return spare_.size(); }

 private:
  std::vector<PointList> spare_;
};

struct ScopeBuffers {
  SumHistory sum;
  PointListShelf spare_points;
};

// The x and tilt of every bin frequency; the six histories share one axis while their lengths
// and the sample rate agree, which saves most of the logarithms, and so do steady frames.
struct BinAxis {
  std::vector<float> freqs, x, tilt;

  void update(std::span<const float> f);  // recomputes only when the frequencies changed
};

struct SpectrumBuffers {
  ComplexBuffer transform;                                           // one history at a time
  std::vector<float> bins;                                           // its magnitudes
  std::vector<float> freqs;                                          // its bin frequencies
  BinAxis axis;                                                      // x and tilt of those
  std::array<std::vector<toolkit::Pos2>, core::trace_count> points;  // by trace_index
  std::vector<toolkit::Shape> shapes;                                // what goes to the painter
};

struct DisplayBuffers {
  ScopeBuffers scope;
  SpectrumBuffers spectrum;
};

struct FrameWorkspace {
  HistoryCopies histories;
  DisplayBuffers display;
};

}  // namespace tw::editor
