/*
 * Gives KVLUndoManager actions that log each perform and undo, then compares the log with the
 * expected order. Actions are grouped into steps through the startNewStep flag: the first add on a
 * fresh manager opens a step and clears the flag, and later adds join that step until the flag is
 * set again or an undo or redo has run. Some tests also connect a StateLog to undoStateChanged,
 * which receives the pair (can undo, can redo). The last two tests cover the time stored with a
 * step and its unit.
 */
#include <chrono>
#include "framework/KVLUndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using juce::KVLUndoManager;

namespace
{
using Log = std::vector<std::string>;

// Writes "do:<name>" / "undo:<name>" and answers with the given results.
struct LoggedAction : juce::KVLUndoableAction
{
    LoggedAction (Log& l, std::string n, bool performResult = true, bool undoResult = true)
        : log (l), name (std::move (n)), performOk (performResult), undoOk (undoResult) {}
    bool perform() override
    {
        log.push_back ("do:" + name);
        return performOk;
    }
    bool undo() override
    {
        log.push_back ("undo:" + name);
        return undoOk;
    }
    // A reference, so the log has to outlive the actions. The tests declare it before the manager,
    // which is therefore destroyed first.
    Log& log;
    std::string name;
    bool performOk, undoOk;
};

struct StateLog : KVLSignals::Trackable
{
    void changed (bool u, bool r) { states.emplace_back (u, r); }
    std::vector<std::pair<bool, bool>> states;
};

// Adds one action as a step of its own.
void addStep (KVLUndoManager& m, Log& log, const std::string& name)
{
    // Without this, consecutive calls would join one step, and a single undo would take back all
    // of them.
    m.startNewStep = true;
    m.add (new LoggedAction (log, name), false);
}
} // namespace

TEST (UndoManager, FreshManagerHasNothingToUndoOrRedoAndSaysNothing)
{
    KVLUndoManager m;
    StateLog s;
    m.undoStateChanged.connect (&s, &StateLog::changed);
    EXPECT_FALSE (m.undo());
    EXPECT_FALSE (m.redo());
    EXPECT_TRUE (s.states.empty());
}

TEST (UndoManager, AddUndoRedoSignalTheirStates)
{
    Log log;
    KVLUndoManager m;
    StateLog s;
    m.undoStateChanged.connect (&s, &StateLog::changed);
    EXPECT_TRUE (m.add (new LoggedAction (log, "a"), false));
    EXPECT_TRUE (log.empty()); // not performed
    EXPECT_TRUE (m.undo());
    EXPECT_TRUE (m.redo());
    EXPECT_EQ (log, (Log { "undo:a", "do:a" }));
    // One pair per call: the add leaves only undo possible, the undo only redo, and the redo
    // brings back the first state.
    EXPECT_EQ (s.states, (std::vector<std::pair<bool, bool>> { { true, false }, { false, true }, { true, false } }));
    EXPECT_FALSE (m.redo());
}

TEST (UndoManager, PerformNowRunsTheActionFirst)
{
    Log log;
    KVLUndoManager m;
    m.add (new LoggedAction (log, "a"), true);
    EXPECT_EQ (log, (Log { "do:a" }));
}

TEST (UndoManager, AddingAfterUndoDiscardsEveryUndoneStep)
{
    Log log;
    KVLUndoManager m;
    addStep (m, log, "a");
    addStep (m, log, "b");
    addStep (m, log, "c");
    m.undo();
    m.undo();
    // Two undos leave only "a" done, so "d" takes the place of "b" and "c" and the count goes from
    // 3 to 2.
    addStep (m, log, "d");
    EXPECT_FALSE (m.canRedo());
    EXPECT_EQ (m.getNumSteps(), 2u);
    // Drops the "undo:c" and "undo:b" entries, so the comparison below covers only the undos after
    // "d".
    log.clear();
    EXPECT_TRUE (m.undo());
    EXPECT_TRUE (m.undo());
    EXPECT_FALSE (m.undo());
    EXPECT_EQ (log, (Log { "undo:d", "undo:a" }));
}

TEST (UndoManager, ActionsAddedWhileTheFlagStaysClearFormOneStepUndoneLastFirst)
{
    Log log;
    KVLUndoManager m;
    m.add (new LoggedAction (log, "a"), false);
    m.add (new LoggedAction (log, "b"), false); // flag cleared by the first add
    EXPECT_EQ (m.getNumSteps(), 1u);
    m.undo();
    EXPECT_EQ (log, (Log { "undo:b", "undo:a" }));
    m.redo();
    EXPECT_EQ (log, (Log { "undo:b", "undo:a", "do:a", "do:b" }));
}

TEST (UndoManager, UndoAndRedoMakeTheNextActionOpenANewStep)
{
    Log log;
    KVLUndoManager m;
    m.add (new LoggedAction (log, "a"), false);
    m.undo();
    EXPECT_TRUE (m.startNewStep);
    m.redo();
    m.add (new LoggedAction (log, "b"), false);
    EXPECT_EQ (m.getNumSteps(), 2u);
}

TEST (UndoManager, AFailingActionStopsTheStepWhereItIsButStillReportsTrue)
{
    Log log;
    KVLUndoManager m;
    StateLog s;
    m.undoStateChanged.connect (&s, &StateLog::changed);
    m.add (new LoggedAction (log, "a"), false);
    m.add (new LoggedAction (log, "b", true, false), false);
    // Undo starts with "b", which reports failure, so "a" is never reached. The return value says
    // that a step was there to undo, not that it was fully undone.
    EXPECT_TRUE (m.undo());
    EXPECT_EQ (log, (Log { "undo:b" }));
    EXPECT_EQ (m.getPosition(), 1u);
    EXPECT_EQ (s.states.back(), std::make_pair (true, false));
}

TEST (UndoManager, MoreThanAThousandStepsAllUndo)
{
    Log log;
    KVLUndoManager m;
    for (int i = 0; i < 1200; ++i)
        addStep (m, log, std::to_string (i));
    int undone = 0;
    while (m.undo())
        ++undone;
    // A manager that dropped its oldest steps would stop short of 1200, and the last entry would
    // not be "undo:0".
    EXPECT_EQ (undone, 1200);
    EXPECT_EQ (log.back(), "undo:0");
}

TEST (UndoManager, StepsCarryTheirOpeningTimeAndDestructionSignalsOnce)
{
    Log log;
    StateLog s;
    int64_t clock = 1000;
    {
        KVLUndoManager m;
        // The clock is captured by reference, so assigning to the variable moves the manager's
        // time.
        m.setClock ([&clock] { return clock; });
        EXPECT_EQ (m.lastDoneStepCreationTime(), 0);
        m.add (new LoggedAction (log, "a"), false);
        clock = 1400;
        m.add (new LoggedAction (log, "b"), false); // joins: time of the opening
        EXPECT_EQ (m.lastDoneStepCreationTime(), 1000);
        // Connected after both adds, so the log holds only what destruction sends. The StateLog is
        // declared outside the block and is still alive to receive it.
        m.undoStateChanged.connect (&s, &StateLog::changed);
    }
    EXPECT_EQ (s.states, (std::vector<std::pair<bool, bool>> { { false, false } }));
}

TEST (UndoManager, WallClockIsMilliseconds)
{
    const auto systemMillis = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    };
    // Reading the system clock before and after brackets the result; a value in seconds or
    // microseconds would fall outside the range.
    const int64_t before = systemMillis();
    const int64_t a = KVLUndoManager::wallClockMillis();
    const int64_t after = systemMillis();
    EXPECT_GE (a, before);
    EXPECT_LE (a, after);
}
