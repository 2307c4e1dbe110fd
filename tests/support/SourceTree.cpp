/*
 * Joins relative paths to a source tree root fixed at compile time.
 */
#include "SourceTree.h"

namespace lumeris::test
{
const std::string& sourceTree()
{
    static const std::string tree (LUMERIS_SOURCE_TREE);
    return tree;
}

std::string sourcePath (const std::string& relative)
{
    return sourceTree() + "/" + relative;
}
} // namespace lumeris::test
