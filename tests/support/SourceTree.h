#pragma once
// Where tests and benchmarks find the files of the source tree (goldens,
// fixtures, resources), resolved when they run. The absolute path lives in
// SourceTree.cpp alone: held in every test file's definitions, it made two
// clones in different folders share no test object in the compiler cache.

#include <string>

namespace lumeris::test
{
// The source tree this build was configured from, without a trailing slash.
const std::string& sourceTree();

// A path inside the source tree: sourcePath ("resources/fonts").
std::string sourcePath (const std::string& relative);
} // namespace lumeris::test
