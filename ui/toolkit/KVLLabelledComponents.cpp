/*
 * Draws the small widgets of a form: row labels, wrapped text and a clickable link. New text
 * reaches the render thread through shared pointers that are swapped atomically, and each paint
 * works on the one it loaded. A text block shows added text only after it is laid out, while a
 * link shapes its new text in the next paint. A click hands the URL to the link's opener; the
 * system one checks it before starting anything.
 */
#include "ui/toolkit/KVLLabelledComponents.h"

#include <cmath>
#include <algorithm>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace juce
{
void paintRowLabel (SkCanvas* canvas, const std::string& label, bool optional, const SkRect& box)
{
    if (optional)
        drawTextLine (canvas, "Optional", KVLTextStyle (1, 0x88FFFFFF, 2, 0xFF111111, 0, 10.0f), 1, box);
    drawTextLine (canvas, label.c_str(), KVLTextStyle (0, 0xFFFFFFFF, 0, 0xFF111111, 0, 14.0f), 1, box);
}

// ---------------------------------------------------------------------------

void KVLTextBlock::Painter::paint (SkCanvas* canvas)
{
    // The local reference keeps this paragraph alive if layOut swaps in another during the paint.
    auto p = std::atomic_load (&paragraph);
    if (p == nullptr || p->isEmpty() || ! p->hasValidLayout())
        return;
    p->paint (canvas, 0, 0, SkRect::MakeXYWH (0.0f, 0.0f, static_cast<float> (scaffold->node.bounds[2]),
                                              static_cast<float> (scaffold->node.bounds[3])));
}

KVLTextBlock::KVLTextBlock()
    : painter (std::make_shared<Painter> (getScaffold().get())), style (1, 0xFFFFFFFF, 0, 0xFF111111, 0, 14.0f)
{
    setPainter (painter);
}

void KVLTextBlock::addText (const std::string& text)
{
    if (paragraph == nullptr)
    {
        paragraph = std::make_shared<KVLParagraph>();
        paragraph->reset (false);
    }
    else if (paragraph->isEmpty())
        paragraph->reset (false);
    paragraph->addText (text, style);
    // Kept so that layOut can rebuild the same content. Each run carries the style it was added
    // with, so a later setStyle leaves it alone.
    runs.emplace_back (text, style);
}

void KVLTextBlock::layOut (int width)
{
    if (paragraph == nullptr)
        return;
    paragraph->layout (static_cast<float> (width));
    // The painter's paragraph is built from the same runs and never touched again here, so
    // later additions cannot change it under the render thread.
    auto published = std::make_shared<KVLParagraph>();
    published->reset (false);
    for (const auto& [text, runStyle] : runs)
        published->addText (text, runStyle);
    published->layout (static_cast<float> (width));
    setSize (width, static_cast<int> (std::ceil (published->getHeight())));
    std::atomic_store (&painter->paragraph, published);
    markDirty();
}

// ---------------------------------------------------------------------------

std::vector<std::string> KVLLinkOpener::commandFor (const URL& url)
{
    const String text = url.toString (true);
    const String scheme = text.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    // The colon test is needed because upToFirstOccurrenceOf returns the whole string when it
    // finds no colon, so a bare "http" would pass as a scheme. A link that passes begins with its
    // scheme, so xdg-open cannot take it for an option.
    if (! text.containsChar (':') || ! (scheme == "http" || scheme == "https" || scheme == "mailto"))
        return {};
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = static_cast<uint32_t> (p.getAndAdvance());
        if (c < 0x20 || c == 0x7F)
            return {};
    }
    return { "xdg-open", text.toStdString() };
}

namespace
{
class SystemLinkOpener : public KVLLinkOpener
{
public:
#if JUCE_LINUX || JUCE_BSD
    ~SystemLinkOpener() override { reapFinished(); }
#endif

    bool open (const URL& url) override
    {
        const auto command = commandFor (url);
        if (command.empty())
            return false;
#if JUCE_LINUX || JUCE_BSD
        // An argument vector, no shell: nothing in the link is ever interpreted.
        std::vector<char*> argv;
        for (const auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        // reapFinished takes childrenLock itself and std::mutex is not recursive, so this call
        // must stay ahead of the lock below.
        reapFinished();
        pid_t pid = 0;
        if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        // xdg-open hands the link over and ends; it is collected at the next open or when the
        // opener goes (no thread of ours outlives the plug-in's code).
        std::lock_guard<std::mutex> lock (childrenLock);
        children.push_back (pid);
        return true;
#else
        return url.launchInDefaultBrowser();
#endif
    }

private:
#if JUCE_LINUX || JUCE_BSD
    void reapFinished()
    {
        std::lock_guard<std::mutex> lock (childrenLock);
        children.erase (std::remove_if (children.begin(), children.end(),
                                        [] (pid_t pid) {
                                            int status = 0;
                                            // With WNOHANG, waitpid returns 0 while the child
                                            // still runs, and the pid stays listed. The pid itself
                                            // (collected) or -1 (an error) takes it off the list.
                                            return waitpid (pid, &status, WNOHANG) != 0;
                                        }),
                        children.end());
    }
    std::mutex childrenLock;
    std::vector<pid_t> children;
#endif
};
} // namespace

std::shared_ptr<KVLLinkOpener> KVLLinkOpener::system()
{
    static auto shared = std::make_shared<SystemLinkOpener>();
    return shared;
}

// ---------------------------------------------------------------------------

void KVLClickableLink::Painter::paint (SkCanvas* canvas)
{
    // The flag is cleared before the text is loaded, and setLink writes them in the opposite
    // order. A change landing in between sets the flag again and is shaped in the next paint;
    // loading first could lose it.
    if (textChanged.exchange (false))
    {
        auto current = std::atomic_load (&text);
        shapeText (run, current != nullptr ? *current : std::string(), KVLTextStyle (2, 0xFFFFFFFF, 1, 0xFF111111, 0, 20.0f),
                   { 0.0f, 0.0f });
        ++shapes;
    }
    if (run.blob == nullptr)
        return;
    const float w = static_cast<float> (scaffold->node.bounds[2]), h = static_cast<float> (scaffold->node.bounds[3]);
    const SkRect b = run.bounds;
    // Centred, with w 200 and bounds that start at 2 and are 100 wide, x is 100 - 2 - 50 = 48, so
    // the text runs from 50 to 150.
    float x;
    if (run.style.alignment == 0)
        x = -b.fLeft;
    else if (run.style.alignment == 2)
        x = w - b.fLeft - b.width();
    else
        x = w / 2.0f - b.fLeft - b.width() / 2.0f;
    // Sits 2 above the exact centre: h 30, top -15 and height 20 give y = 18, so the text spans 3
    // to 23 and the underline lies at 26.
    const float y = h / 2.0f - b.fTop - b.height() / 2.0f - 2.0f;
    SkPaint underline;
    underline.setAntiAlias (true);
    underline.setColor (0x55FFFFFF);
    underline.setStyle (SkPaint::kStroke_Style);
    underline.setStrokeWidth (2.0f);
    canvas->drawLine (b.fLeft + x, b.fBottom + y + 3.0f, b.fRight + x, b.fBottom + y + 3.0f, underline);
    run.draw (canvas, { x, y }, SkRect::MakeEmpty());
}

KVLClickableLink::KVLClickableLink() : painter (std::make_shared<Painter> (getScaffold().get())), opener (KVLLinkOpener::system())
{
    setPainter (painter);
}

void KVLClickableLink::setLink (const std::string& text, const std::string& urlText)
{
    url = URL (String::fromUTF8 (urlText.c_str()));
    std::atomic_store (&painter->text, std::make_shared<const std::string> (text));
    painter->textChanged.store (true);
    markDirty();
}

void KVLClickableLink::mouseMove (const MouseEvent&) { setMouseCursor (MouseCursor::PointingHandCursor); }

void KVLClickableLink::mouseDown (const MouseEvent&)
{
    // Until setLink gives a URL the click does nothing. The result of open is not used, so a
    // refused link is silently ignored.
    if (url.toString (true).isNotEmpty() && opener != nullptr)
        opener->open (url);
}
} // namespace juce
