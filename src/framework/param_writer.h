// How an editor changes parameters: the value changes at once and the host is told.
#pragma once

#include "framework/params.h"

namespace tw::framework {

class ParameterWriter {
 public:
  virtual ~ParameterWriter() = default;

  virtual void begin_gesture(Parameter& p) = 0;
  virtual void write_normalized(Parameter& p, float normalized) = 0;
  virtual void end_gesture(Parameter& p) = 0;

  // One value change with no gesture around it.
  void write_plain(Parameter& p, double plain) { write_normalized(p, p.plain_to_normalized(plain)); }
};

}  // namespace tw::framework
