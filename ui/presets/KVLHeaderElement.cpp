/*
 * Shows one section of the preset list: a title bar with a fold button, the rows below it and an
 * overlay that marks where a dragged row would land. The constructor takes the section and its
 * presets from the controller, so the rows can become older than the controller's list. For that
 * reason handlePresetMouse() sends each row through resolveRow() before it selects, opens a menu
 * or moves anything. Folding is kept in the controller, and applyOpenState() brings rows, height,
 * button and painter into line with it. A drag runs through startDrag(), dropTarget() and
 * endDrag(), and the painters draw from flags stored for them.
 */
#include "ui/presets/KVLHeaderElement.h"
#include "ui/presets/KVLPresetShared.h"

#include "ui/toolkit/KVLLookAndFeel.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkShader.h"

namespace juce
{
namespace
{
constexpr int kTitleHeight = 20;
const char* const kFoldClosedGlyph = "\xEE\x84\x94"; // U+E114
const char* const kFoldOpenGlyph = "\xEE\x84\x93";   // U+E113

// Each colour channel moved by k: towards black in the light theme, towards white in the dark.
uint32_t shade (uint32_t argb, float k, bool dark) noexcept
{
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const float c = static_cast<float> ((argb >> shift) & 0xFFu);
        // With k = 0.8 a channel of 200 becomes 160 in the light theme and 255 - 55 x 0.8 = 211 in
        // the dark one. The alpha byte is carried over unchanged.
        const float v = dark ? 255.0f - (255.0f - c) * k : c * k;
        out |= (static_cast<uint32_t> (v) & 0xFFu) << shift;
    }
    return out;
}
} // namespace

void KVLHeaderElement::Painter::paint (SkCanvas* canvas)
{
    const float w = static_cast<float> (scaffold->node.bounds[2]), h = static_cast<float> (scaffold->node.bounds[3]);
    // Theme 1 counts as dark; without a look and feel the light shading is used.
    const bool dark = scaffold->lookAndFeel != nullptr && scaffold->lookAndFeel->getLookAndFeel().getTheme() == 1;
    const uint32_t base = scaffold->findColour (KVLLookAndFeel::sectionColourId);

    const SkPoint points[2] = { { 0.0f, 0.0f }, { 0.0f, static_cast<float> (kTitleHeight) } };
    const SkColor colours[2] = { shade (base, 0.9090909f, dark), shade (base, 0.8695652f, dark) };
    SkPaint bar;
    bar.setShader (SkGradientShader::MakeLinear (points, colours, nullptr, 2, SkTileMode::kClamp));
    canvas->drawRect (SkRect::MakeWH (w, static_cast<float> (kTitleHeight)), bar);

    SkPaint line;
    line.setColor (shade (base, 0.8f, dark));
    if (! isLastSection.load())
        canvas->drawRect (SkRect::MakeLTRB (0.0f, h - 1.0f, w, h), line);
    // Fills the one-pixel gap that resized() leaves between the title bar and the first row.
    if (open.load())
        canvas->drawRect (SkRect::MakeLTRB (0.0f, 20.0f, w, 21.0f), line);

    title.draw (canvas, { 0.0f, 0.0f }, SkRect::MakeLTRB (20.0f, 0.0f, w + 20.0f, static_cast<float> (kTitleHeight)));
}

void KVLHeaderElement::DraggableElement::Painter::paint (SkCanvas* canvas)
{
    // lineY is measured from the top of the overlay, not of the section; showDropLine() does the
    // conversion.
    if (! showLine.load())
        return;
    SkPaint p;
    p.setColor (scaffold->findColour (KVLLookAndFeel::accentColourId));
    p.setStyle (SkPaint::kStroke_Style);
    p.setStrokeWidth (3.0f);
    const float y = static_cast<float> (lineY.load());
    canvas->drawLine (0.0f, y, static_cast<float> (scaffold->node.bounds[2]), y, p);
}

KVLHeaderElement::DraggableElement::DraggableElement (std::vector<std::shared_ptr<KVLPresetElement>> r)
    : rows (std::move (r)), painter (std::make_shared<Painter> (getScaffold().get()))
{
    setPainter (painter);
    // The overlay lies over the rows, so it must let the mouse through or they would stop
    // receiving the events that drive the drag.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setVisible (false);
}

// Does nothing for a single row, which has nowhere to go, or for an index outside the list.
// Callers have to look at dragging afterwards to learn whether a drag began.
void KVLHeaderElement::DraggableElement::startDrag (int index)
{
    if (rows.size() < 2 || index < 0 || index >= static_cast<int> (rows.size()))
        return;
    draggedIndex = index;
    dragging = true;
    setVisible (true);
}

// Resets the index and offset that dropTarget() works from, so a caller that needs the target or
// the dragged row must fetch them first.
void KVLHeaderElement::DraggableElement::endDrag()
{
    setVisible (false);
    dragging = false;
    draggedIndex = 0;
    dragOffset = {};
    painter->showLine.store (false);
    markDirty();
}

// Gives the gap to drop into, counted from 0 to n with the dragged row still in the list, or
// nothing if there is no move to make. Take four rows 20 high at y = 21, 41, 61 and 81. Row 0
// dragged down by 45 has its top at 66, first reaches the middle of row 2 at 71, and yields gap 3.
// Row 3 dragged up by 45 has its top at 36 and yields gap 1.
std::optional<int> KVLHeaderElement::DraggableElement::dropTarget() const
{
    const int n = static_cast<int> (rows.size());
    if (n == 0 || draggedIndex < 0 || draggedIndex >= n)
        return {};
    const int d = dragOffset.y;
    const int top = rows[static_cast<size_t> (draggedIndex)]->getY() + d;
    int i = -1;
    for (int k = 0; k < n; ++k)
    {
        const auto& row = *rows[static_cast<size_t> (k)];
        if (top <= row.getY() + row.getHeight() / 2)
        {
            i = k;
            break;
        }
    }
    // The top is below the middle of the last row, so there is no target.
    if (i < 0)
        return {};
    // Going down, the row lands behind the one it reached; going up, in front of it.
    const int t = d >= 0 ? i + 1 : i;
    // The gaps directly before and after the dragged row would leave it where it is.
    if (draggedIndex <= t && t <= draggedIndex + 1)
        return {};
    return t;
}

// An index outside the controller's sections gives an empty section: a title bar without rows.
KVLHeaderElement::KVLHeaderElement (std::shared_ptr<KVLPresetController> c, int index)
    : controller (std::move (c)), sectionIndex (index), painter (std::make_shared<Painter> (getScaffold().get()))
{
    const auto& sections = controller->getSections();
    const KVLPresetSection section = index >= 0 && index < static_cast<int> (sections.size())
                                         ? sections[static_cast<size_t> (index)]
                                         : KVLPresetSection {};
    reorderLocked = section.source == Factory;
    firstPresetIndex = section.first;

    setPainter (painter);

    const auto& presets = controller->getPresets();
    std::vector<std::shared_ptr<KVLComponent>> owned;
    for (int k = 0; k < section.count; ++k)
    {
        const int presetIndex = firstPresetIndex + k;
        // The section may claim more presets than the list holds; the rows stop at the end of the
        // list.
        if (presetIndex < 0 || presetIndex >= static_cast<int> (presets.size()))
            break;
        auto row = std::make_shared<KVLPresetElement> (controller, presets[static_cast<size_t> (presetIndex)], presetIndex);
        // Binds k, the row's place within this section, not its index in the controller's list;
        // resolveRow() adds firstPresetIndex.
        row->presetMouseEvent.connect (this, &KVLHeaderElement::handlePresetMouse, k, std::placeholders::_1,
                                       std::placeholders::_2, std::placeholders::_3);
        rows.push_back (row);
        owned.push_back (row);
    }
    setChildren (std::move (owned));

    // The overlay takes a copy of the row list, so it is made only after the rows are complete.
    dragOverlay = std::make_unique<DraggableElement> (rows);

    const uint32_t ink = getScaffold()->findColour (KVLLookAndFeel::inkColourId);
    shapeText (painter->title, section.name.toStdString(), KVLTextStyle (0, ink, 0, kPresetTextOutline, 0, 14.0f), { 0.0f, 0.0f });

    const KVLTextStyle glyphStyle (3, ink, 1, kPresetTextOutline, 0, 13.0f);
    foldButton.setStateText (0, kFoldClosedGlyph, glyphStyle, false);
    foldButton.setStateText (1, kFoldOpenGlyph, glyphStyle, false);
    foldButton.setWantsKeyboardFocus (false);
    foldButton.setCycling (false);
    foldButton.setBounds (0, 0, 20, 20);
    // Colour 0 is fully transparent, which lets the title bar's gradient show behind the glyph.
    foldButton.getScaffold()->setColour (KVLTextButton::fillOnColourId, 0);
    foldButton.getScaffold()->setColour (KVLTextButton::hoverFillColourId, 0);
    foldButton.clicked.connect (this, &KVLHeaderElement::onFoldClicked);
    addAndMakeVisible (foldButton);

    // Setting the bounds can lead to resized(), which uses the overlay, so this has to come after
    // the overlay is made.
    applyOpenState (section.open);
    controller->sectionOpened.connect (this, &KVLHeaderElement::syncOpenState);
    painter->isLastSection.store (index + 1 == static_cast<int> (sections.size()));

    if (! reorderLocked)
        addChildComponent (dragOverlay.get());

    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
}

KVLHeaderElement::~KVLHeaderElement()
{
    if (dragOverlay != nullptr)
        removeChildComponent (dragOverlay.get());
}

bool KVLHeaderElement::isSectionOpen() const
{
    const auto& sections = controller->getSections();
    return sectionIndex >= 0 && sectionIndex < static_cast<int> (sections.size())
           && sections[static_cast<size_t> (sectionIndex)].open;
}

void KVLHeaderElement::applyOpenState (bool open)
{
    for (auto& row : rows)
        row->setVisible (open);
    // An open section ends at the bottom of its last row; a closed or empty one is just the title
    // bar.
    const int height = open && ! rows.empty() ? rows.back()->getBottom() : kTitleHeight;
    setBounds (getX(), getY(), getWidth(), height);
    foldButton.setState (open ? 1u : 0u, false);
    painter->open.store (open);
    markDirty();
    // Emitted last, so that listeners find the new height and visibility already in place.
    openStateChanged.emit();
}

void KVLHeaderElement::toggleOpen()
{
    const auto& sections = controller->getSections();
    if (sectionIndex >= 0 && sectionIndex < static_cast<int> (sections.size()))
    {
        const bool open = ! sections[static_cast<size_t> (sectionIndex)].open;
        // If the controller answers with sectionOpened, syncOpenState() has already applied the
        // state when this returns. Applying it again below does no harm, as applyOpenState() sets
        // a given state and does not flip it.
        controller->setSectionOpen (static_cast<unsigned> (sectionIndex), open);
        applyOpenState (open);
    }
    else
    {
        applyOpenState (false);
    }
}

void KVLHeaderElement::syncOpenState (unsigned index)
{
    if (static_cast<int> (index) != sectionIndex)
        return;
    applyOpenState (isSectionOpen());
}

void KVLHeaderElement::mouseDown (const MouseEvent&)
{
    toggleOpen();
    markDirty();
}

void KVLHeaderElement::resized()
{
    // Rows start at 21, one pixel below the title bar, while the overlay starts at 20; row
    // positions therefore need the overlay's y subtracted before they are used inside it.
    int y = kTitleHeight + 1;
    for (auto& row : rows)
    {
        row->setTopLeftPosition (0, y);
        y = row->getBottom();
    }
    dragOverlay->setBounds (0, kTitleHeight, getWidth(), std::max (getHeight() - kTitleHeight, 0));
}

bool KVLHeaderElement::update (bool force)
{
    bool changed = false;
    // The update() call stands to the left of || so that a child is still updated after an earlier
    // one has reported a change.
    if (KVLShowingScope::isShowing (*this) || force)
        for (const auto& child : getOwnedChildren())
            changed = child->update (false) || changed;
    return foldButton.update (force) || changed;
}

std::optional<unsigned> KVLHeaderElement::resolveRow (int row, const std::string& uuid) const
{
    const auto& presets = controller->getPresets();
    const String id = String::fromUTF8 (uuid.c_str());
    if (row < 0 || row >= static_cast<int> (rows.size()))
        return {};
    // The row's own copy of its preset: the controller must still list that very preset (the
    // same entry of the same file), not merely one with the same uuid (none, or a shared one).
    const KVLPreset& shown = rows[static_cast<size_t> (row)]->getPreset();
    const auto samePreset = [&shown, &id] (const KVLPreset& p) {
        return p.uuid == id && p.name == shown.name && p.source == shown.source && p.fileSection == shown.fileSection &&
               p.fileEntry == shown.fileEntry;
    };
    // With firstPresetIndex 10, row 2 is expected at 12. If a preset was inserted ahead of it, the
    // check there fails and the search below finds it at 13. A preset without a uuid can still
    // match here, but it cannot be searched for.
    const int index = firstPresetIndex + row;
    if (index < static_cast<int> (presets.size()) && samePreset (presets[static_cast<size_t> (index)]))
        return static_cast<unsigned> (index);
    // The list is older than the controller's: the preset's uuid is the only reliable name,
    // and only while no other preset carries it.
    if (id.isEmpty())
        return {};
    std::optional<unsigned> found;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].uuid != id)
            continue;
        if (found)
            return {};
        found = static_cast<unsigned> (i);
    }
    return found;
}

void KVLHeaderElement::showDropLine()
{
    auto& overlay = *dragOverlay;
    const auto target = overlay.dropTarget();
    overlay.painter->showLine.store (target.has_value());
    if (target)
    {
        const int n = static_cast<int> (overlay.rows.size());
        // A gap before an existing row puts the line at that row's top: a row at 81 under an
        // overlay at 20 gives 61. Gap n has no row to measure, so the overlay's bottom edge
        // serves.
        overlay.painter->lineY.store (*target < n ? overlay.rows[static_cast<size_t> (*target)]->getY() - overlay.getY()
                                                  : overlay.getHeight());
    }
    overlay.markDirty();
}

void KVLHeaderElement::handlePresetMouse (int row, const std::string& uuid, const MouseEvent& e, bool isUp)
{
    if (isUp)
    {
        if (! reorderLocked && dragOverlay->dragging)
        {
            // Target and dragged row are read before endDrag() clears them.
            const auto target = dragOverlay->dropTarget();
            const int dragged = dragOverlay->draggedIndex;
            dragOverlay->endDrag();
            if (target)
            {
                const auto& draggedRow = rows[static_cast<size_t> (dragged)];
                const auto index = resolveRow (dragged, draggedRow->getPreset().uuid.toStdString());
                // The target counts the dragged row itself, and taking that row out moves the
                // later ones up by one: row 0 to gap 3 ends at position 2, while row 3 to gap 1
                // ends at position 1.
                const int position = *target > dragged ? *target - 1 : *target;
                if (! index)
                {
                    operationFailed.emit ("The preset list changed while you were dragging; nothing was moved.");
                    return;
                }
                // Turns a failed move into a message instead of letting the exception leave the
                // mouse handler.
                try
                {
                    controller->moveUserPresetToListedPosition (*index, position);
                }
                catch (const std::exception& error)
                {
                    operationFailed.emit ("The preset could not be moved: " + String::fromUTF8 (error.what()));
                }
            }
            return;
        }
        dragOverlay->endDrag();
        return;
    }

    // Comes before the selection, so asking for the menu leaves the current preset as it is.
    if (e.mods.isPopupMenu())
    {
        if (const auto index = resolveRow (row, uuid))
            presetMenuRequested.emit (uuid, *index);
        return;
    }

    if (const auto index = resolveRow (row, uuid))
        controller->selectPreset (*index, true, true);

    if (! reorderLocked && e.mouseWasDraggedSinceMouseDown())
    {
        if (! dragOverlay->dragging)
            dragOverlay->startDrag (row);
        // startDrag() may have refused, for instance in a section with one row.
        if (! dragOverlay->dragging)
            return;
        // The rows stay in place during a drag, so the distance from the point of the mouse press
        // is the whole vertical offset; sideways movement is ignored.
        dragOverlay->dragOffset = { 0, roundToInt (e.position.y - e.mouseDownPosition.y) };
        showDropLine();
    }
}
} // namespace juce
