/*
 * Turns unit names and text into display strings and works out a component's scale in physical
 * pixels per logical pixel. A known unit becomes a single character, and one without a match comes
 * back unchanged. The scale is 0 for a null component, one without a peer or one for which no
 * display is found.
 */
#include "framework/KVLUnitText.h"

#include <cmath>
#include <limits>

namespace juce
{
namespace
{
// The order fixes the character codes: "Hz" at index 2 gives 0xEC02 for variant 2 and 0xE802 for
// variant 0.
const char* const kVariantUnits[] = { "dB/Oct", "kHz", "Hz", "dB", "%", "s", "ms" };
} // namespace

String unitToSymbolText (const String& unit, int variant)
{
    if (variant == 1 || variant == 2)
    {
        const juce_wchar base = variant == 1 ? 0xEB00 : 0xEC00;
        for (int i = 0; i < 7; ++i)
            if (unit == kVariantUnits[i])
                return String::charToString (base + static_cast<juce_wchar> (i));
    }
    for (int i = 0; i < 7; ++i)
        if (unit == kVariantUnits[i])
            return String::charToString (0xE800 + static_cast<juce_wchar> (i));
    if (unit == "BPM")
        return String::charToString (0xE808);
    if (unit == "x")
        return String::charToString (0xE809);
    if (unit == "#")
        return String::charToString (0x266F);
    if (unit == "b")
        return String::charToString (0x266D);
    return unit;
}

String inCurlyQuotes (const String& text)
{
    return String::charToString (0x201C) + text + String::charToString (0x201D);
}

float getDisplayScaleForComponent (Component* component)
{
    if (component == nullptr)
        return 0.0f;
    auto* peer = component->getPeer();

    // The local bounds in screen coordinates, through every parent's position
    // and transform.
    Rectangle<float> area = component->getLocalBounds().toFloat();
    for (const Component* c = component; c != nullptr; c = c->getParentComponent())
    {
        // The position goes in before the transform, which JUCE applies in the parent's space: a
        // corner at (10, 20) scaled by 2 lands at (20, 40).
        area = area + c->getPosition().toFloat();
        if (c->isTransformed())
            area = area.transformedBy (c->getTransform());
    }
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (area.getSmallestIntegerContainer());
    if (display == nullptr || peer == nullptr)
        return 0.0f;

    const auto inPeer = peer->getComponent().getLocalArea (component, component->getLocalBounds().toFloat());
    // Partial pixels round up: a width of 101 at scale 1.5 gives 152 pixels, so about 1.505 is
    // returned.
    const double pixels = std::ceil (static_cast<double> (inPeer.getWidth()) * display->scale);
    // Converting a double outside the int32_t range is undefined, hence the limit before the cast.
    const double limited = jlimit (static_cast<double> (std::numeric_limits<int32_t>::min()),
                                   static_cast<double> (std::numeric_limits<int32_t>::max()), pixels);
    return static_cast<float> (static_cast<int32_t> (limited)) / static_cast<float> (component->getWidth());
}
} // namespace juce
