/*
 * Answers whether the system shows dark mode, from the desktop unless a replacement is set.
 */
#include "ui/editor/KVLSystemAppearance.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
namespace
{
struct DesktopAppearance final : KVLSystemAppearance
{
    bool isDarkModeActive() override { return Desktop::getInstance().isDarkModeActive(); }
};

KVLSystemAppearance* replacement = nullptr;
} // namespace

KVLSystemAppearance& KVLSystemAppearance::current()
{
    // Built on first use and kept until exit, so the returned reference stays valid.
    static DesktopAppearance desktop;
    return replacement != nullptr ? *replacement : desktop;
}

void KVLSystemAppearance::setReplacement (KVLSystemAppearance* r) noexcept { replacement = r; }
} // namespace juce
