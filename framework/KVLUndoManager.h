#pragma once
// The plug-in's undo history: a list of steps (KVLActionSet), each holding one
// or more actions, and the number of steps that are done. The processor owns
// one for its whole life, so the history survives closing the editor; it is
// not saved with the plug-in state.
//
// Message thread only; no lock. Undo and redo set parameters, which reach the
// audio thread only through the parameters' atomics.

#include "framework/KVLSignals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace juce
{
// One undoable change. perform and undo return whether they succeeded.
class KVLUndoableAction
{
public:
    virtual ~KVLUndoableAction() = default;
    virtual bool perform() = 0;
    virtual bool undo() = 0;
};

// One step of the history: its actions in the order added and the wall-clock
// time (milliseconds) at which it was opened.
struct KVLActionSet
{
    std::vector<std::shared_ptr<KVLUndoableAction>> actions;
    int64_t creationTime = 0;
};

class KVLUndoManager
{
public:
    KVLUndoManager();
    virtual ~KVLUndoManager();

    KVLUndoManager (const KVLUndoManager&) = delete;
    KVLUndoManager& operator= (const KVLUndoManager&) = delete;

    // (canUndo, canRedo) after every add, undo and redo that did something,
    // and (false, false) once at destruction.
    KVLSignals::Signal<void (bool, bool)> undoStateChanged;

    // Takes the action over. performNow runs its perform first. Undone steps
    // are discarded; the action joins the last step unless the start-new-step
    // flag is set (or there is no step). Always returns true.
    bool add (KVLUndoableAction* action, bool performNow);
    // Undoes the last done step, its actions from the last added to the
    // first. False when nothing is done.
    bool undo();
    // Redoes the first undone step. False when nothing is undone.
    bool redo();

    bool canUndo() const noexcept { return ! steps.empty() && position != 0; }
    bool canRedo() const noexcept { return ! steps.empty() && position < steps.size(); }

    size_t getNumSteps() const noexcept { return steps.size(); }
    uint32_t getPosition() const noexcept { return position; }
    // Creation time of the last done step; 0 when no step is done.
    int64_t lastDoneStepCreationTime() const noexcept;

    // Set: the next added action opens a new step. Undo, redo and the
    // parameter manager set it; adding clears it.
    bool startNewStep = true;

    // Wall-clock milliseconds (seconds * 1000 + microseconds / 1000). The
    // clock can be replaced (tests); the parameter manager reads the same one.
    int64_t now() const;
    void setClock (std::function<int64_t()> clock);
    static int64_t wallClockMillis();

private:
    std::vector<std::shared_ptr<KVLActionSet>> steps;
    uint32_t position = 0;
    std::function<int64_t()> clockFunction;
};
} // namespace juce
