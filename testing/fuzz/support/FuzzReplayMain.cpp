// The entry point of a fuzz target in the normal build: every input named on
// the command line (a file, or every file of a folder, in name order) goes
// once through LLVMFuzzerTestOneInput, as libFuzzer would run it.  A seed
// that crashes or fails a property stops the run like it stops the fuzzer;
// so does one that takes longer than -timeout=<seconds> when that is given.
// Other options libFuzzer takes (-name=value) are ignored.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The inputs an argument names; false when it names nothing readable.
bool collect(const std::string &argument, std::vector<fs::path> *inputs)
{
    std::error_code error;
    if (fs::is_regular_file(argument, error)) {
        inputs->push_back(argument);
        return true;
    }
    if (!fs::is_directory(argument, error))
        return false;
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(argument, error)) {
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    inputs->insert(inputs->end(), files.begin(), files.end());
    return !error;
}

// The time one input may take, in seconds (0: any).
double timeoutSecs = 0;

bool replay(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
    // An empty input still gets a valid pointer, as under libFuzzer.
    static const uint8_t none = 0;
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : reinterpret_cast<const uint8_t *>(bytes.data()),
                           bytes.size());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (timeoutSecs > 0 && took > timeoutSecs) {
        std::fprintf(stderr, "%s took %.2f s, more than the %.2f s an input may take\n", path.c_str(), took,
                     timeoutSecs);
        std::exit(1);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("-timeout=", 0) == 0) {
            timeoutSecs = std::atof(argument.c_str() + 9);
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-')
            continue;
        if (!collect(argument, &inputs)) {
            std::fprintf(stderr, "cannot read %s\n", argument.c_str());
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <input file or folder>...: no input to replay\n", argv[0]);
        return 1;
    }
    for (const fs::path &input : inputs) {
        if (!replay(input)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
