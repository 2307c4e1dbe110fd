// Steps of the controls (keys, wheel fall-back) on the step grid, the hand-over of a newly
// shown value, and the value text the painter draws.

#include "ui/controls/KVLControl.h"

#include "framework/KVLUnitText.h"

#include <cmath>

namespace juce
{
namespace
{
// Packs up to four characters with the first in the highest byte, so "wght" becomes 0x77676874. A
// shorter name is not padded: "ab" gives 0x6162. The cast to unsigned char keeps bytes above 0x7f
// from spreading their sign over the tag.
SkFourByteTag axisTag (const std::string& name)
{
    uint32_t tag = 0;
    for (size_t i = 0; i < 4 && i < name.size(); ++i)
        tag = (tag << 8) | static_cast<unsigned char> (name[i]);
    return tag;
}

// Scales the alpha byte, rounds halves up and clamps to 0..255, leaving the colour bytes alone:
// 0xffffffff at 0.5 becomes 0x80ffffff.
uint32_t scaleAlpha (uint32_t argb, float factor)
{
    const float a = std::round (float (argb >> 24) * factor);
    const uint32_t byte = a >= 255.0f ? 255u : (a > 0.0f ? uint32_t (a) : 0u);
    return (argb & 0x00ffffffu) | (byte << 24);
}
} // namespace

// ---------------------------------------------------------------------------
// Steps

bool KVLControl::isCompatibleStep (StepMode mode, float from, float to)
{
    // The namespace qualifier is needed: without it the name would find this member instead of the
    // free function. The cast relies on both step enums using the same numbers.
    return juce::isCompatibleStep (spec, static_cast<KVLStepMode> (mode), from, to);
}

// Drops a half-typed entry, then steps from the value on show. Choice records go through
// stepChoice, which is given a test for allowed values; other records use the step grid.
void KVLControl::stepUp (const int& modifiers)
{
    cancelTypedEntry();
    const auto mode = static_cast<KVLStepMode> (stepModeFor (modifiers));
    const float x = plainValueFromNormalised (int (parameterIndex), shownValue.load());
    if (isChoiceRecord (spec))
    {
        const auto v = stepChoice (spec, mode, x, true, entryOptions.wrapAround,
                                   [this] (float p) { return parameter->isValueAllowed (p); });
        // Without a valid result the value stays as it is.
        if (v.isValid())
            setPlainValue (false, *v);
        return;
    }
    setPlainValue (false, stepValueUp (int (parameterIndex), mode, x, entryOptions.wrapAround));
}

// Mirrors stepUp, with the direction flag false for choices and stepValueDown for the rest.
void KVLControl::stepDown (const int& modifiers)
{
    cancelTypedEntry();
    const auto mode = static_cast<KVLStepMode> (stepModeFor (modifiers));
    const float x = plainValueFromNormalised (int (parameterIndex), shownValue.load());
    if (isChoiceRecord (spec))
    {
        const auto v = stepChoice (spec, mode, x, false, entryOptions.wrapAround,
                                   [this] (float p) { return parameter->isValueAllowed (p); });
        if (v.isValid())
            setPlainValue (false, *v);
        return;
    }
    setPlainValue (false, stepValueDown (int (parameterIndex), mode, x, entryOptions.wrapAround));
}

bool KVLControl::setDisplayValue (float normalised)
{
    // An exact comparison: an unchanged value starts no animation and no repaint.
    if (normalised == shownValue.load())
        return false;
    // Must be stored before parameterValueChanged, since overrides such as the indexed control's
    // read shownValue there.
    shownValue.store (normalised);
    painterData().value = normalised;
    publishPainterData();
    painter->animations[Painter::kValueChange].trigger();
    parameterValueChanged();
    // The text is only marked stale here; buildValueText lays it out.
    painter->textDirty.store (true);
    needsRepaint.store (true);
    return true;
}

// ---------------------------------------------------------------------------
// Value text

Rectangle<float> KVLControl::buildValueText()
{
    // Each layout gets a new object, because the painter may still hold the one published before.
    auto text = std::make_shared<Painter::TextData>();
    // Typed text replaces the value while there is any.
    if (typedText.isNotEmpty())
    {
        ValueTextRequest r;
        r.lineKind = 0;
        r.isTyped = 1;
        r.text = typedText;
        layoutValueLine (text->main, r);
    }
    else
    {
        const float x = plainValueFromNormalised (int (parameterIndex), shownValue.load());
        ValueTextRequest r;
        r.value = x;
        // A sketch control puts the number on the main line and the unit on the second; others put
        // both on the main line, and the second stays hidden.
        if (isSketchControl)
        {
            r.lineKind = 1;
            layoutValueLine (text->main, r);
            r.lineKind = 2;
            layoutValueLine (text->second, r);
        }
        else
            layoutValueLine (text->main, r);
    }

    // Joins the run rectangles of the main line alone; without runs the result is empty.
    Rectangle<float> bounds;
    bool first = true;
    for (const auto& run : text->main.runs)
    {
        const Rectangle<float> b (run.bounds.fLeft, run.bounds.fTop, run.bounds.width(), run.bounds.height());
        bounds = first ? b : bounds.getUnion (b);
        first = false;
    }

    // Comes after the bounds are measured, because the move leaves the local pointer null.
    painterData().textData = std::move (text);
    publishPainterData();
    return bounds;
}

void KVLControl::layoutValueLine (KVLTextLine& line, ValueTextRequest request)
{
    // A record without text styles falls back to font kind 0 at size 14.
    KVLParamSpec::TextStyle style = spec.textStyles.empty() ? KVLParamSpec::TextStyle { 0, 14.0f, {} } : spec.textStyles.front();
    const int theme = painterData().theme;
    const auto language = static_cast<KVLLanguage::Language> (painterData().language);

    String valueText, unitText;
    bool allowed = true;
    if (request.isTyped == 1)
        valueText = typedTextForDisplay (request.text.get());
    else
    {
        const float x = request.value.get();
        allowed = parameter->isValueAllowed (x);
        // Line kind 2 leaves out the number and line kind 1 the unit; any other kind builds both.
        if (request.lineKind != 2)
        {
            const auto shown = KVLAudioParameter::valueToText (parameterIndex, false, language, false, x);
            valueText = shown.first;
            // Switches to the second style when the conversion asks for it. This has to happen
            // before the unit is built, as the font kind decides the unit's variant and size.
            if (shown.second && spec.textStyles.size() > 1)
                style = spec.textStyles[1];
        }
        if (request.lineKind != 1)
        {
            int variant = 0;
            if (style.fontKind == 13)
                variant = spec.controlKind == kControlSlider ? 2 : 1;
            unitText = unitToSymbolText (KVLAudioParameter::unitText (parameterIndex, false, x), variant);
        }
    }

    uint32_t c = valueColour (spec, theme, false);
    // A value that is not allowed shows at half alpha, 0x80 instead of 0xff; its unit, scaled
    // again by 0.6, ends at 0x4d.
    if (! allowed)
        c = scaleAlpha (c, 0.5f);

    line.visible = false;
    line.width = 0.0f;
    line.runs.clear();
    line.alignment = spec.valueTextAlign;

    KVLTextStyle::Coordinates axes;
    for (const auto& [name, value] : style.variations)
        axes.emplace_back (axisTag (name), float (value));
    line.appendRun (valueText.toStdString(), KVLTextStyle (style.fontKind, c, 1, 0xff111111, 0, style.size, axes));

    if (unitText.isNotEmpty())
    {
        // Font kind 13 sets the unit one size smaller directly after the number, 13 after 14;
        // other kinds keep the size and insert a space run a quarter as large, 3.5 for 14.
        float unitSize = style.size;
        if (style.fontKind == 13)
            unitSize = style.size - 1.0f;
        else
            line.appendRun (" ", KVLTextStyle (style.fontKind, c, 1, 0xff111111, 0, 0.25f * style.size));
        line.appendRun (unitText.toStdString(), KVLTextStyle (4, scaleAlpha (c, 0.6f), 1, 0xff111111, 0, unitSize));
    }

    if (request.isTyped == 1)
    {
        // The caret shows in the first half of each 66-layout period, from the first layout
        // after a key on.
        const float phase = caretPhase.load();
        float next = phase + 0.0151515165f;
        // Keeps the phase in 0..1 by dropping the whole part.
        next -= std::floor (next);
        caretPhase.store (next);
        // In the hidden half the caret is still appended, with zero alpha, so the line keeps its
        // width and the text does not shift as it blinks.
        line.appendRun ("|", KVLTextStyle (style.fontKind, phase < 0.5f ? c : (c & 0x00ffffffu), 1, 0xff111111, 0, style.size));
    }
    line.visible = true;
}
} // namespace juce
