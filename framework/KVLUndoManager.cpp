/*
 * Keeps the steps in one list, with position counting the done ones: steps before it can be
 * undone, those from it on redone. Adding cuts off the undone tail, while undo and redo leave the
 * list alone and move position. Whichever of them did something ends by emitting the new state.
 */
#include "framework/KVLUndoManager.h"

#include <sys/time.h>

namespace juce
{
KVLUndoManager::KVLUndoManager()
{
    steps.reserve (1000);
}

KVLUndoManager::~KVLUndoManager()
{
    steps.clear();
    position = 0;
    startNewStep = true;
    undoStateChanged.emit (false, false);
}

int64_t KVLUndoManager::wallClockMillis()
{
    timeval tv {};
    gettimeofday (&tv, nullptr);
    return static_cast<int64_t> (tv.tv_sec) * 1000 + static_cast<int64_t> (tv.tv_usec) / 1000;
}

int64_t KVLUndoManager::now() const
{
    return clockFunction ? clockFunction() : wallClockMillis();
}

void KVLUndoManager::setClock (std::function<int64_t()> clock)
{
    clockFunction = std::move (clock);
}

int64_t KVLUndoManager::lastDoneStepCreationTime() const noexcept
{
    if (steps.empty() || position == 0)
        return 0;
    return steps[position - 1]->creationTime;
}

bool KVLUndoManager::add (KVLUndoableAction* action, bool performNow)
{
    // Ownership is taken before perform runs, so an action that throws there is still freed.
    std::shared_ptr<KVLUndoableAction> owned (action);
    if (performNow)
        owned->perform();

    // With five steps and position 3, steps 3 and 4 go; opening a new step then makes size and
    // position 4.
    if (position < steps.size())
        steps.erase (steps.begin() + static_cast<std::ptrdiff_t> (position), steps.end());

    if (steps.empty() || startNewStep)
    {
        auto step = std::make_shared<KVLActionSet>();
        step->creationTime = now();
        steps.push_back (std::move (step));
    }
    startNewStep = false;
    steps.back()->actions.push_back (std::move (owned));
    position = static_cast<uint32_t> (steps.size());
    undoStateChanged.emit (true, false);
    return true;
}

bool KVLUndoManager::undo()
{
    if (steps.empty() || position == 0)
        return false;
    // This reference keeps the step alive even if an action changes the history while it runs.
    const std::shared_ptr<KVLActionSet> step = steps[position - 1];
    bool all = true;
    for (auto it = step->actions.rbegin(); it != step->actions.rend(); ++it)
    {
        if (! (*it)->undo())
        {
            all = false;
            break;
        }
    }
    // After a failed action position stays, so the step still counts as done.
    if (all)
        --position;
    startNewStep = true;
    undoStateChanged.emit (canUndo(), canRedo());
    return true;
}

bool KVLUndoManager::redo()
{
    if (steps.empty() || position >= steps.size())
        return false;
    const std::shared_ptr<KVLActionSet> step = steps[position];
    bool all = true;
    for (const auto& action : step->actions)
    {
        if (! action->perform())
        {
            all = false;
            break;
        }
    }
    if (all)
        ++position;
    // Keeps a later add from joining the redone step.
    startNewStep = true;
    undoStateChanged.emit (canUndo(), canRedo());
    return true;
}
} // namespace juce
