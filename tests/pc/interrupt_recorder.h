// Records the software interrupts that reach a machine, by number and AX, the way a resident
// program watches them: its handler goes in front of every vector and chains to the one that
// was there, so the machine's own services still answer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pc/machine.h"

namespace pc {

struct InterruptCall {
  std::uint8_t number;
  std::uint16_t ax;
  friend bool operator==(const InterruptCall&, const InterruptCall&) = default;
};

class InterruptRecorder {
 public:
  // Records from now on, for as long as the machine lives.
  explicit InterruptRecorder(Machine& machine)
      : calls_(std::make_shared<std::vector<InterruptCall>>()) {
    for (int n = 0; n < 256; ++n) {
      const auto number = static_cast<std::uint8_t>(n);
      machine.set_vector(number,
                         [calls = calls_, number, next = machine.vector(number)](CpuRegs& regs) {
                           calls->push_back({number, regs.ax});
                           if (next) next(regs);
                         });
    }
  }

  [[nodiscard]] const std::vector<InterruptCall>& calls() const { return *calls_; }
  // The calls of interrupt `number`, of function `ax` when it is given.
  [[nodiscard]] std::uint32_t count(std::uint8_t number,
                                    std::optional<std::uint16_t> ax = std::nullopt) const {
    return static_cast<std::uint32_t>(
        std::count_if(calls_->begin(), calls_->end(), [&](const InterruptCall& call) {
          return call.number == number && (!ax || call.ax == *ax);
        }));
  }

 private:
  std::shared_ptr<std::vector<InterruptCall>> calls_;  // shared with the handlers
};

}  // namespace pc
