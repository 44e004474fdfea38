// The level tools' readers of proofs (replays) and routes on arbitrary text, in memory. A replay
// that parses must read back the same from its own formatting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Replay.h"
#include "Route.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string err;
    std::vector<uint8_t> steps;
    if (Replay_Parse(text, "fuzz", &steps, &err)) {
        if (steps.size() > static_cast<size_t>(REPLAY_MAX_STEPS)) abort();
        std::vector<uint8_t> back;
        if (!Replay_Parse(Replay_Format(steps, "again"), "again", &back, &err) || back != steps) abort();
    } else if (err.rfind("fuzz:", 0) != 0) {
        abort();  // every refusal names the file and line
    }
    std::vector<RouteCmd> cmds;
    if (!Route_Parse(text, "fuzz", &cmds, &err) && err.rfind("fuzz:", 0) != 0) abort();
    return 0;
}
