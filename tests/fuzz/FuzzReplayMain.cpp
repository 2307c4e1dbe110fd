// Replays fuzz inputs through a fuzz target's LLVMFuzzerTestOneInput, for
// builds without libFuzzer: every file named on the command line, or every
// file in a folder named there. A failing check aborts, as under libFuzzer.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path path (argv[i]);
        if (fs::is_directory (path))
        {
            for (const auto& entry : fs::directory_iterator (path))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
        }
        else
        {
            files.push_back (path);
        }
    }
    for (const auto& file : files)
    {
        std::ifstream in (file, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::printf ("%s (%zu bytes)\n", file.c_str(), bytes.size());
        LLVMFuzzerTestOneInput (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size());
    }
    std::printf ("%zu inputs replayed\n", files.size());
    return files.empty() ? 1 : 0;
}
