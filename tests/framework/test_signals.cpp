/*
 * Checks how signals deliver calls and how connections end. Slots run during emit in the order
 * they were connected; in the tests with a log they append their name and arguments, so one
 * comparison shows which ran, when and with what. Receivers derive from Trackable, which ends
 * their connections on destruction. Signals, receivers and copies are destroyed in different
 * orders, also from inside a running slot, to check that no dead receiver is called and the
 * emission goes on.
 */
#include "framework/KVLSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Keeps a reference to the log, so the log must outlive the receiver; the tests therefore declare
// it first. A copy writes to the same log under the same name.
struct Receiver : KVLSignals::Trackable
{
    explicit Receiver (Log& l, std::string n = "r") : log (l), name (std::move (n)) {}
    void none() { log.push_back (name + ":none"); }
    void withInt (int v) { log.push_back (name + ":" + std::to_string (v)); }
    // The cast drops the decimals: 2.0f is logged as 2, where to_string on a float would give
    // 2.000000.
    void withTwo (int a, float b) { log.push_back (name + ":" + std::to_string (a) + "," + std::to_string (int (b))); }
    void withBound (int id, int v) { log.push_back (name + ":" + std::to_string (id) + "/" + std::to_string (v)); }
    void flag (bool f) { log.push_back (name + (f ? ":true" : ":false")); }
    Log& log;
    std::string name;
};

TEST (Signals, EmittingWithoutConnectionsDoesNothing)
{
    KVLSignals::Signal<void (int)> signal;
    signal.emit (3);
    SUCCEED();
}

TEST (Signals, SlotsRunInConnectionOrderWithArgumentsOrWithout)
{
    Log log;
    Receiver a (log, "a"), b (log, "b");
    KVLSignals::Signal<void (unsigned int)> signal;
    signal.connect (&a, &Receiver::withInt); // unsigned reaches an int parameter
    signal.connect (&b, &Receiver::none);    // arguments dropped
    signal.connect (&a, &Receiver::withInt); // twice: called twice
    signal.emit (7u);
    EXPECT_EQ (log, (Log { "a:7", "b:none", "a:7" }));
}

TEST (Signals, BoundArgumentsAndPlaceholders)
{
    Log log;
    Receiver r (log);
    KVLSignals::Signal<void (unsigned int, unsigned int)> clicked;
    // The slot gets the bound 42 and, through _1, the first emitted value; the second is dropped,
    // so emitting 5 and 9 logs r:42/5.
    clicked.connect (&r, &Receiver::withBound, 42, std::placeholders::_1);
    KVLSignals::Signal<void()> plain;
    plain.connect (&r, &Receiver::flag, false);
    KVLSignals::Signal<void (int, float)> two;
    two.connect (&r, &Receiver::withTwo);
    clicked.emit (5u, 9u);
    plain.emit();
    two.emit (1, 2.0f);
    EXPECT_EQ (log, (Log { "r:42/5", "r:false", "r:1,2" }));
}

TEST (Signals, DestroyedReceiverIsNeverCalledAndSignalDiesLater)
{
    Log log;
    KVLSignals::Signal<void (int)> signal;
    auto r = std::make_unique<Receiver> (log);
    Receiver keep (log, "k");
    signal.connect (r.get(), &Receiver::withInt);
    signal.connect (&keep, &Receiver::withInt);
    r.reset();
    signal.emit (1);
    EXPECT_EQ (log, (Log { "k:1" }));
}

TEST (Signals, DestroyedSignalLeavesReceiversHarmless)
{
    Log log;
    Receiver r (log);
    {
        KVLSignals::Signal<void()> signal;
        signal.connect (&r, &Receiver::none);
        signal.emit();
    }
    // r's destructor finds the connection gone.
    EXPECT_EQ (log.size(), 1u);
}

TEST (Signals, SlotConnectedDuringEmissionRunsInTheSameEmission)
{
    Log log;
    KVLSignals::Signal<void()> signal;
    Receiver late (log, "late");
    struct Connector : KVLSignals::Trackable
    {
        KVLSignals::Signal<void()>* signal;
        Receiver* late;
        // Without this flag, each further emission would connect late once more, and it would be
        // called that many times over.
        bool done = false;
        void run()
        {
            if (! done)
            {
                done = true;
                signal->connect (late, &Receiver::none);
            }
        }
    } connector;
    connector.signal = &signal;
    connector.late = &late;
    signal.connect (&connector, &Connector::run);
    // The new link is added behind the running one, so the emission still reaches it before it
    // ends.
    signal.emit();
    EXPECT_EQ (log, (Log { "late:none" }));
}

// A receiver whose slot destroys receivers (itself or others).
struct Destroyer : KVLSignals::Trackable
{
    std::vector<std::unique_ptr<Receiver>>* victims = nullptr;
    std::unique_ptr<Destroyer>* self = nullptr;
    Log* log = nullptr;
    void run()
    {
        log->push_back ("destroyer");
        if (victims != nullptr)
            victims->clear();
        // Has to come last: once self is reset, this object is gone and its members may not be
        // touched. That is why the log entry and the victims are dealt with before it.
        if (self != nullptr)
            self->reset(); // destroys this receiver during its own call
    }
};

TEST (Signals, SlotDestroyingALaterReceiverPreventsItsCall)
{
    Log log;
    KVLSignals::Signal<void()> signal;
    std::vector<std::unique_ptr<Receiver>> victims;
    victims.push_back (std::make_unique<Receiver> (log, "v1"));
    victims.push_back (std::make_unique<Receiver> (log, "v2"));
    Destroyer d;
    d.victims = &victims;
    d.log = &log;
    Receiver after (log, "after");
    // Connected first, so the two victims are the links right after the one that is running when
    // they die. The emission has to step over both and still reach the last receiver.
    signal.connect (&d, &Destroyer::run);
    signal.connect (victims[0].get(), &Receiver::none);
    signal.connect (victims[1].get(), &Receiver::none);
    signal.connect (&after, &Receiver::none);
    signal.emit();
    EXPECT_EQ (log, (Log { "destroyer", "after:none" }));
    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "destroyer", "after:none" }));
}

TEST (Signals, SlotDestroyingItsOwnReceiverAndTheNextLetsEmissionGoOn)
{
    Log log;
    KVLSignals::Signal<void()> signal;
    std::vector<std::unique_ptr<Receiver>> victims;
    victims.push_back (std::make_unique<Receiver> (log, "next"));
    auto d = std::make_unique<Destroyer>();
    // Gives the slot the address of its own owning pointer, so that the reset inside run destroys
    // the receiver and leaves d null for the check below.
    d->self = &d;
    d->victims = &victims;
    d->log = &log;
    Receiver after (log, "after");
    signal.connect (d.get(), &Destroyer::run);
    signal.connect (victims[0].get(), &Receiver::none);
    signal.connect (&after, &Receiver::none);
    signal.emit();
    EXPECT_EQ (d, nullptr);
    EXPECT_EQ (log, (Log { "destroyer", "after:none" }));
    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "after:none" }));
}


TEST (Signals, ConnectionDisconnectIsIdempotent)
{
    using Link = KVLSignals::Lib::CallbackLink<void()>;
    using Conn = KVLSignals::Lib::Connection<void(), KVLSignals::Lib::CollectorDefault<void>>;
    // Derives from the signal base to reach addLink and the ring pointer, which the Connection
    // below is built from.
    struct Probe : KVLSignals::Lib::ProtoSignal<void(), KVLSignals::Lib::CollectorDefault<void>>
    {
        Link* add (std::function<void()> f) { return addLink (std::move (f)); }
        Link** ring() { return &callbackRing; }
    } proto;
    int a = 0, b = 0;
    Link* la = proto.add ([&] { ++a; });
    proto.add ([&] { ++b; });
    {
        Conn connection (proto.ring(), la);
        connection.disconnect();
        // The link is already out of the ring; a second removal must neither fail nor take out its
        // neighbour, which b == 1 confirms.
        connection.disconnect();
    } // the destructor disconnects again: nothing
    proto.emit();
    EXPECT_EQ (a, 0);
    EXPECT_EQ (b, 1);
}

TEST (Signals, TrackableCopyHasNoConnections)
{
    Log log;
    KVLSignals::Signal<void()> signal;
    auto original = std::make_unique<Receiver> (log, "o");
    signal.connect (original.get(), &Receiver::none);
    {
        Receiver copy (*original);
    } // destroying the copy must not end the original's connection
    signal.emit();
    EXPECT_EQ (log, (Log { "o:none" }));
}

// A value argument reaches every slot as its own copy (a slot that moves from
// it leaves the next slot's copy whole); a reference argument is one object.
TEST (Signals, ValueArgumentsAreCopiedPerSlotReferencesShared)
{
    struct Taker : KVLSignals::Trackable
    {
        void take (std::string s) { taken.push_back (std::move (s)); }
        // Stores the address and not the text, so that the test can tell one shared object from
        // equal copies.
        void see (const std::string& s) { seen.push_back (&s); }
        std::vector<std::string> taken;
        std::vector<const std::string*> seen;
    } a, b;
    KVLSignals::Signal<void (std::string)> byValue;
    byValue.connect (&a, &Taker::take);
    byValue.connect (&b, &Taker::take);
    // Forty characters exceed the usual small-string buffer, so moving takes the storage and
    // empties the source. Were the argument shared, b would receive an empty string.
    byValue.emit (std::string (40, 'x'));
    EXPECT_EQ (a.taken, (std::vector<std::string> { std::string (40, 'x') }));
    EXPECT_EQ (b.taken, (std::vector<std::string> { std::string (40, 'x') }));

    KVLSignals::Signal<void (const std::string&)> byReference;
    byReference.connect (&a, &Taker::see);
    byReference.connect (&b, &Taker::see);
    const std::string text = "same";
    byReference.emit (text);
    ASSERT_EQ (a.seen.size(), 1u);
    EXPECT_EQ (a.seen[0], &text);
    EXPECT_EQ (b.seen[0], &text);
}
// A slot that throws ends the emission (the later slots are not called) and
// the exception reaches the emitter; the thrower's link, and the slot with
// what it holds, are still released when the connection ends.
TEST (Signals, ASlotThatThrowsLeavesNothingBehind)
{
    struct Thrower : KVLSignals::Trackable
    {
        void fail (std::shared_ptr<int>, int) { throw std::runtime_error ("slot failed"); }
    };
    Log log;
    auto held = std::make_shared<int> (1);
    // Watches the integer without owning it. Once held is moved into the connection, the slot is
    // the only owner, so expiry shows that the slot was released.
    const std::weak_ptr<int> watch = held;
    {
        KVLSignals::Signal<void (int)> signal;
        Receiver later (log, "later");
        {
            Thrower thrower;
            signal.connect (&thrower, &Thrower::fail, std::move (held), std::placeholders::_1);
            signal.connect (&later, &Receiver::withInt);
            EXPECT_THROW (signal.emit (1), std::runtime_error);
            EXPECT_TRUE (log.empty());
            // Throws again, because an exception ends the emission but not the connection.
            EXPECT_THROW (signal.emit (2), std::runtime_error);
        }
        EXPECT_TRUE (watch.expired()) << "the throwing slot outlived its receiver";
        signal.emit (3);
        EXPECT_EQ (log, (Log { "later:3" }));
    }
}

} // namespace
