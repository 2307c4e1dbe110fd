// The drawn components' triple buffer between a writer thread and a reader thread, as a
// component publishes on the message thread and its painter reads on the render thread: the
// reader sees only whole records, never an older one after a newer. Labelled "threads": the
// ThreadSanitizer build runs it.

#include "ui/toolkit/DVNDataMover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace juce;

TEST (DataMover, ReaderNeverSeesATornRecordAcrossThreads)
{
    struct Rec { int a = 0, b = 0, c = 0; };
    DVNDataMover<Rec> mover;
    std::atomic<bool> started { false }, stop { false };
    std::atomic<int> torn { 0 }, older { 0 }, fresh { 0 };
    std::thread reader ([&] {
        started = true;
        int last = -1;
        while (! stop.load())
            if (auto r = mover.read(); r.record != nullptr)
            {
                if (r.record->a != r.record->b || r.record->b != r.record->c)
                    torn.fetch_add (1);
                if (r.record->a < last)
                    older.fetch_add (1);
                if (r.freshness == DVNDataMover<Rec>::Freshness::fresh)
                    fresh.fetch_add (1);
                last = r.record->a;
            }
    });
    while (! started.load())
        std::this_thread::yield();
    // At least 200000 records, and on until the reader has taken 1000 of them fresh.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    for (int i = 0; i < 200000 || (fresh.load() < 1000 && std::chrono::steady_clock::now() < deadline); ++i)
    {
        mover.pending = { i, i, i };
        mover.publish();
    }
    stop.store (true);
    reader.join();
    EXPECT_EQ (torn.load(), 0) << "records read half-written";
    EXPECT_EQ (older.load(), 0) << "records read after newer ones";
    EXPECT_GE (fresh.load(), 1000) << "the reader hardly raced the writer";
}
