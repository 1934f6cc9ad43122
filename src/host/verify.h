// The proof of a saved icon: read back from the disk, it holds exactly the pixels of the box
// that the program says it captured, as the screen showed them when the selection began.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Verdict {
  bool verified = false;
  std::string says;  // for stderr: what was checked, or what differs
};

// `icon` is the file's bytes, `transcript` everything the program wrote to standard output
// (its capture line names the box), `planes` the adapter's store when the selection began:
// a word for each address, plane k in bits 8k to 8k+7.
Verdict verify_icon(const std::string& icon, const std::string& transcript,
                    const std::vector<std::uint32_t>& planes);

}  // namespace host
