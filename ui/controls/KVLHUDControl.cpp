/*
 * Translates between button states and parameter values in both directions. The constructor makes
 * one button per row and numbers it with the row index, so the rows, the buttons and lastOnValues
 * run in parallel and must keep the same order. A click passes through buttonClicked, which picks
 * the value and emits it normalised; parameterChanged goes the other way and sets the button's
 * state. The two share lastOnValues: parameterChanged records the level that a later click brings
 * back. The constructor loads no button faces, so setLanguage has to be called for them.
 */
#include "ui/controls/KVLHUDControl.h"

#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"

#include "platform/skia/SkMaskFilter.h"

#include <string>

namespace juce
{
namespace
{
// Each byte becomes the character with the same code, so 0xE9 gives U+00E9. Reading through
// unsigned char keeps bytes above 0x7f from turning negative. Null gives an empty string.
String latin1 (const char* text)
{
    String s;
    if (text == nullptr)
        return s;
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
        s += juce_wchar (*p);
    return s;
}

const char* languageCode (int language)
{
    // Indexed by language number, so the order matters; the code is the last step of the lookup
    // path in setLanguage.
    static const char* const codes[] = { "en", "ko", "ja", "pt", "fr", "it", "es",
                                         "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    return language >= 0 && language <= 12 ? codes[language] : "";
}
} // namespace

KVLHUDControl::Config KVLHUDControl::configFrom (const KVLHUDDescription& description, bool restoresLastValue)
{
    Config c;
    c.bounds = description.bounds;
    for (const auto& r : description.rows)
    {
        Row row;
        row.restoresLastValue = restoresLastValue;
        row.parameterIndex = r.parameter;
        row.bounds = r.bounds;
        // Copies the label pointer and not its text, so the description's strings must outlive the
        // configuration.
        for (const auto& column : r.columns)
            row.columns.push_back ({ column.value, column.label });
        c.rows.push_back (std::move (row));
    }
    return c;
}

void KVLHUDControl::Painter::paint (SkCanvas* canvas)
{
    const float w = float (scaffold->node.bounds[2]), h = float (scaffold->node.bounds[3]);
    const SkRect r = SkRect::MakeWH (w, h);
    const SkRRect rr = SkRRect::MakeRectXY (r, 2.0f, 2.0f);
    canvas->save();
    // The clip has to come before the rim: the stroke is centred on the edge and blurred, and the
    // clip cuts off its outer half, leaving a shade that fades inwards.
    canvas->clipRRect (rr, SkClipOp::kIntersect, true);
    SkPaint fill;
    fill.setColor (0x0D000000);
    canvas->drawRect (r, fill);
    SkPaint rim;
    rim.setAntiAlias (true);
    rim.setStyle (SkPaint::kStroke_Style);
    rim.setStrokeWidth (1.0f);
    rim.setColor (0x2B000000);
    rim.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (1.0f), true));
    canvas->drawRRect (rr, rim);
    canvas->restore();
}

KVLHUDControl::KVLHUDControl (const Config& c)
    : config (c), lastOnValues (c.rows.size(), 0.0f), drawing (KVDrawingJSON::getShared())
{
    for (size_t i = 0; i < config.rows.size(); ++i)
    {
        const auto& row = config.rows[i];
        // A row without columns still gets a button with one state, which keeps button and row
        // indices equal.
        auto button = std::make_unique<KVLTextButton> (int32_t (i), unsigned (std::max<size_t> (row.columns.size(), 1)));
        button->setCycling (true);
        button->setDropShadow (true);
        button->setShape (KVLTextButton::roundedRectangle);
        // State 0 ("on") is a solid accent face under light lettering, readable on the light
        // and the dark panel alike (the faces are drawn in one style for every theme). In the
        // states other than 0 only the dimmed face remains: no fill, no border.
        button->getScaffold()->setColour (KVLTextButton::fillOffColourId, kOnFaceColour);
        button->getScaffold()->setColour (KVLTextButton::fillOnColourId, 0x00000000u);
        button->getScaffold()->setColour (KVLTextButton::borderOnColourId, 0x00000000u);
        // Moves the row into the panel's own coordinates. Row and panel origin are truncated
        // separately: 10.6 and 4.7 give 10 - 4 = 6, not the 5 that truncating the difference would
        // give.
        button->setBounds (int (row.bounds.getX()) + int (-config.bounds.getX()), int (row.bounds.getY()) + int (-config.bounds.getY()),
                           int (row.bounds.getWidth()), int (row.bounds.getHeight()));
        addAndMakeVisible (*button);
        // Starting from the "on" column's own value means that a click emits that value until
        // parameterChanged has recorded another level.
        if (row.restoresLastValue && ! row.columns.empty())
            lastOnValues[i] = row.columns[0].value;
        buttons.push_back (std::move (button));
    }
    for (auto& b : buttons)
        b->clicked.connect (this, &KVLHUDControl::buttonClicked);
    painter = std::make_shared<Painter> (getScaffold().get());
    setPainter (painter);
}

KVLHUDControl::~KVLHUDControl() = default;

void KVLHUDControl::buttonClicked (unsigned state, unsigned buttonId)
{
    // Finds the row by the button's identifier; an unknown identifier is ignored.
    size_t i = 0;
    while (i < buttons.size() && buttons[i]->getIdentifier() != int32_t (buttonId))
        ++i;
    if (i == buttons.size())
        return;
    const auto& row = config.rows[i];
    // Also covers a row without columns, whose button still has state 0.
    if (state >= row.columns.size())
        return;
    float value = row.columns[state].value;
    // With "on" 50, "off" 0 and a remembered 35, a click to state 0 emits 35 and a click to state
    // 1 emits 0. The comparison with column 1 keeps the "off" value from being replaced.
    if (row.restoresLastValue && row.columns.size() >= 2 && value != row.columns[1].value
        && lastOnValues[i] != row.columns[0].value)
        value = lastOnValues[i];
    // Columns and remembered levels are plain values; listeners get the normalised one.
    const float normalised = paramValueTo0to1 (unsigned (row.parameterIndex), value);
    updateButtonTooltip (state, unsigned (i));
    valueSelected.emit (unsigned (row.parameterIndex), normalised);
}

void KVLHUDControl::updateButtonTooltip (unsigned column, unsigned rowIndex)
{
    if (rowIndex >= config.rows.size() || rowIndex >= buttons.size())
        return;
    const auto& row = config.rows[rowIndex];
    if (column >= row.columns.size())
        return;
    const String label = latin1 (row.columns[column].label);
    const String name = row.parameterIndex >= 0 && row.parameterIndex < int (kNumParameters)
                            ? latin1 (kParamSpecs.at (size_t (row.parameterIndex)).name)
                            : String();
    // Joins name and label with an em dash; a null or empty label leaves the name alone.
    const String text = label.isEmpty() ? name : name + " " + String::charToString (juce_wchar (0x2014)) + " " + label;
    auto& button = *buttons[rowIndex];
    // Sets the tooltip only when the text differs, since parameter changes may repeat the same
    // state.
    if (text != button.getStoredTooltipText())
        button.setTooltipText (text);
}

void KVLHUDControl::parameterChanged (int parameterIndex, float plain)
{
    for (size_t i = 0; i < config.rows.size(); ++i)
    {
        const auto& row = config.rows[i];
        if (row.parameterIndex != parameterIndex)
            continue;
        unsigned state;
        // A restoring row needs an "off" column to compare with. If that is 0, a change to 35
        // selects state 0 and stores 35, while a change to 0 selects state 1 and leaves the stored
        // 35 for the next click.
        if (row.restoresLastValue && row.columns.size() >= 2)
        {
            if (plain == row.columns[1].value)
                state = 1;
            else
            {
                state = 0;
                lastOnValues[i] = plain;
            }
        }
        else
        {
            if (! (plain >= 0.0f))
                return; // no column for a negative (or NaN) value
            // In other rows the plain value is itself the column index, truncated, so 1.9 selects
            // column 1; the column's own value is not compared.
            state = unsigned (plain);
        }
        // An index past the last column leaves the button and its tooltip as they were.
        if (state < row.columns.size())
        {
            buttons[i]->setState (state, false);
            updateButtonTooltip (state, unsigned (i));
        }
        return;
    }
}

// Language 0 reads the current document, other numbers the one for that language. Faces are found
// under row, column and language code.
void KVLHUDControl::setLanguage (int language)
{
    const auto document = language == 0 ? drawing->current() : drawing->forLanguage (language);
    const char* code = languageCode (language);
    for (size_t r = 0; r < config.rows.size(); ++r)
    {
        const std::string row = std::to_string (r);
        for (size_t i = 0; i < config.rows[r].columns.size(); ++i)
        {
            const std::string column = std::to_string (i);
            const nlohmann::json* elements = document != nullptr
                                                 ? drawingLookup (*document, { "hud-controls", row.c_str(), column.c_str(), code })
                                                 : nullptr;
            // A state whose elements are not found still gets new data, read from a null JSON
            // value, so the face of the previous language is replaced.
            auto data = std::make_shared<KVLTextButton::ButtonData>();
            data->drawing = std::make_unique<KVLDrawingElementList> (
                readDrawingElements (elements != nullptr ? *elements : nlohmann::json(), "default", {}));
            if (i < buttons[r]->getNumStates())
                buttons[r]->setStateData (unsigned (i), std::move (data), false);
        }
    }
}

bool KVLHUDControl::update (bool force)
{
    for (auto& b : buttons)
        b->update (force);
    return false;
}
} // namespace juce
