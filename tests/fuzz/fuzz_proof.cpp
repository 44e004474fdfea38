// The reader of level files that carry their proof, on arbitrary bytes: a file it takes must write
// back to the same level and proof, every refusal is one line naming the file, and what it takes
// builds and plays a while on the real world.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GameMap.h"
#include "Proof.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_WorldLevel();  // the world set up once, quietly
    std::string text(reinterpret_cast<const char*>(data), size);
    ProofFile file;
    std::string why;
    if (!Proof_Parse(text, "fuzz", &file, &why)) {
        if (why.rfind("fuzz", 0) != 0 || why.find('\n') != std::string::npos) abort();
        return 0;
    }
    if (static_cast<long>(file.steps.size()) > PROOF_MAX_STEPS ||
        file.w * static_cast<long>(file.h) > PROOF_MAX_CELLS)
        abort();
    ProofFile back;
    if (!Proof_Parse(Proof_Format(file.level, file.steps, file.seed), "again", &back, &why)) abort();
    if (back.level != file.level || back.steps != file.steps ||
        (!file.steps.empty() && back.seed != file.seed))
        abort();
    // A few hundred steps of its proof at most: the harness is for the reader, not for long play.
    if (file.steps.size() > 300) file.steps.resize(300);
    Proof_Verify(file, &why);
    return 0;
}
