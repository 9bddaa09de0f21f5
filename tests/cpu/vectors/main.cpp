// vectors DIRECTORY [CPU]: judges the processor cores by single-instruction vectors. CPU names a core or a file.
#include "base/text.h"
#include "cpu/vectors/judge.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace {

// Reads the compressed vectors of each chosen processor from the directory, has judge() score them
// and prints one line of totals. Each run ends in an exit code, and main() folds these into one: a
// failure outlasts everything, and a skip stands only if nothing was judged.
enum ExitCode { PASSED = 0, FAILED = 1, BAD_USAGE = 2, SKIPPED = 77 };

struct VectorFile {
    bool found = false;
    bool whole = false;
    std::string text;
};

VectorFile read_vectors(const std::string& path) {
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file) return {};
    VectorFile vectors = {.found = true};
    std::array<char, 64_KiB> block;
    for (int size; (size = gzread(file.get(), block.data(), block.size())) > 0;)
        vectors.text.append(block.data(), size);
    int error = Z_OK;
    // When a gzip file is cut short, gzread() ends the loop without an error of its own; gzerror()
    // then reports Z_BUF_ERROR.
    gzerror(file.get(), &error);
    vectors.whole = error == Z_OK && !trim(vectors.text).empty();
    return vectors;
}

ExitCode run(const VectorProcessor& processor, const char* directory) {
    const std::string path = strprintf("%s/%s.txt.gz", directory, processor.file);
    const VectorFile vectors = read_vectors(path);
    if (!vectors.whole) {
        std::fprintf(stderr, "%s: %s is %s\n", processor.name, path.c_str(), vectors.found ? "damaged" : "not there");
        // A missing file is no failure, but a damaged or empty one is.
        return vectors.found ? FAILED : SKIPPED;
    }
    // The lines are views into vectors.text, which must outlive the call.
    const Score score = judge(processor, split(trim(vectors.text), '\n'));
    std::printf("cpu=%s cases=%d matched=%d excused=%d failed=%d\n", processor.name, score.cases, score.matched,
                score.excused, score.failed);
    // Flushed so that the totals come before what the next processor writes to standard error.
    std::fflush(stdout);
    return score.failed ? FAILED : PASSED;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<VectorProcessor> chosen = vector_processors;
    if (argc == 3) {
        const std::string_view wanted = argv[2];
        // Naming i8086 picks six cores, as they share that file.
        std::erase_if(chosen, [=](const VectorProcessor& each) { return each.name != wanted && each.file != wanted; });
    }
    if (argc < 2 || argc > 3 || chosen.empty()) {
        std::fputs("usage: vectors DIRECTORY [CPU]\nprocessors:", stderr);
        for (const VectorProcessor& processor : vector_processors) std::fprintf(stderr, " %s", processor.name);
        std::fputs("\n", stderr);
        return BAD_USAGE;
    }

    ExitCode outcome = SKIPPED;
    for (const VectorProcessor& processor : chosen) {
        const ExitCode result = run(processor, argv[1]);
        if (outcome == SKIPPED || result == FAILED) outcome = result;
    }
    return outcome;
}
