#pragma once
// Signals and slots.
//
// A sender owns one KVLSignals::Signal<void(Args...)> per kind of
// notification; a receiver derives from KVLSignals::Trackable and connects one
// of its member functions:
//
//     signal.connect (this, &Receiver::onChanged);              // the signal's arguments, or none
//     signal.connect (this, &Receiver::onItem, itemId, std::placeholders::_1); // bound arguments
//
// emit() calls every connected slot in connection order. A connection ends when
// the receiver or the signal is destroyed; neither side unregisters by hand.
//
// No locks and plain reference counts: each signal and its receivers must be
// used by one thread at a time. A slot must not destroy the signal that calls
// it. Emission allocates nothing. A slot that throws ends the emission: the
// later slots are not called and the exception reaches the emitter.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace KVLSignals
{
// The library's own argument placeholder: ArgPlaceholder<N> passes the
// signal's N-th argument on.
template <int N>
struct ArgPlaceholder
{
};
} // namespace KVLSignals

namespace std
{
template <int N>
struct is_placeholder<KVLSignals::ArgPlaceholder<N>> : integral_constant<int, N>
{
};
} // namespace std

namespace KVLSignals
{
class Trackable;

namespace Lib
{
template <typename Result>
struct CollectorDefault;

// Results are not collected; an emission runs through all slots.
template <>
struct CollectorDefault<void>
{
    using CollectorResult = void;
};

template <typename Collector, typename S>
struct CollectorInvocation;

template <typename... Args>
struct CollectorInvocation<CollectorDefault<void>, void (Args...)>
{
    template <typename Slot>
    static void invoke (Slot& slot, Args... args)
    {
        slot (std::forward<Args> (args)...);
    }
};

class ConnectionBase
{
public:
    virtual ~ConnectionBase() = default;
    virtual void disconnect() = 0;
};

// One node of a signal's circular, doubly linked callback ring.
template <typename S>
struct CallbackLink
{
    CallbackLink* next = nullptr;
    CallbackLink* prev = nullptr;
    std::function<S> slot;
    int32_t refCount = 1;
    // Set when the link was taken out of the ring while still referenced (by
    // an emission that is calling it). An unlinked link keeps a reference on
    // the link that followed it, so a walk that continues from it never
    // reaches a freed link, even when that one is unlinked meanwhile too.
    bool holdsNext = false;
    // False once taken out of the ring; its slot is skipped from then on. The
    // slot itself is released with the link, so that a slot whose connection
    // ends while it runs is not destroyed under its own call.
    bool linked = true;

    void incref() noexcept { ++refCount; }

    static void decref (CallbackLink* link) noexcept
    {
        while (link != nullptr && --link->refCount <= 0)
        {
            CallbackLink* held = link->holdsNext ? link->next : nullptr;
            delete link;
            link = held;
        }
    }

    // Takes this link out of the ring and drops the ring's reference.
    void unlinkAndRelease() noexcept
    {
        linked = false;
        next->prev = prev;
        prev->next = next;
        next->incref();
        holdsNext = true;
        decref (this);
    }
};

template <typename S, typename Collector>
class ProtoSignal;

template <typename S, typename Collector>
class Connection final : public ConnectionBase
{
public:
    using Link = CallbackLink<S>;

    Connection (Link** ringHeadAddress, Link* link) noexcept : ringHead (ringHeadAddress), callbackLink (link) {}
    ~Connection() override { disconnect(); }

    void disconnect() override
    {
        if (ringHead == nullptr)
            return;
        Link* head = *ringHead;
        if (head != nullptr && head->next != head)
        {
            for (Link* l = head->next; l != head; l = l->next)
            {
                if (l == callbackLink)
                {
                    l->unlinkAndRelease();
                    break;
                }
            }
        }
        ringHead = nullptr;
    }

private:
    Link** ringHead;
    Link* callbackLink;
};

template <typename S, typename Collector>
class ProtoSignal;

template <typename... Args, typename Collector>
class ProtoSignal<void (Args...), Collector> : private CollectorInvocation<Collector, void (Args...)>
{
public:
    using Link = CallbackLink<void (Args...)>;

    ProtoSignal() = default;
    ProtoSignal (const ProtoSignal&) = delete;
    ProtoSignal& operator= (const ProtoSignal&) = delete;

    ~ProtoSignal() { teardown(); }

    void emit (Args... args)
    {
        Link* head = callbackRing;
        if (head == nullptr)
            return;
        // The walk holds a reference on the link it stands on, so neither it
        // nor (through the unlinked links' hold on their next) the link it
        // moves on to can be freed under it.
        // The hold is let go however the walk ends: a slot that throws leaves
        // the emission (the later slots are not called) without keeping its
        // link, and the slot with it, alive for good.
        struct Hold
        {
            Link* link;
            ~Hold() { Link::decref (link); }
        } hold { head->next };
        hold.link->incref();
        while (hold.link != head)
        {
            if (hold.link->linked && hold.link->slot)
                CollectorInvocation<Collector, void (Args...)>::invoke (hold.link->slot, args...);
            Link* following = hold.link->next;
            following->incref();
            Link::decref (hold.link);
            hold.link = following;
        }
    }

protected:
    // Appends a link with the slot just before the head (connection order).
    Link* addLink (std::function<void (Args...)> slot)
    {
        if (callbackRing == nullptr)
        {
            auto* head = new Link();
            head->refCount = 2;
            head->next = head;
            head->prev = head;
            callbackRing = head;
        }
        auto* link = new Link();
        link->slot = std::move (slot);
        link->prev = callbackRing->prev;
        link->next = callbackRing;
        callbackRing->prev->next = link;
        callbackRing->prev = link;
        return link;
    }

    void teardown() noexcept
    {
        Link* head = callbackRing;
        if (head == nullptr)
            return;
        while (head->next != head)
            head->next->unlinkAndRelease();
        callbackRing = nullptr;
        Link::decref (head);
        Link::decref (head);
    }

    Link* callbackRing = nullptr;
};

template <typename M>
struct MemberArity;
template <typename C, typename R, typename... A>
struct MemberArity<R (C::*) (A...)> : std::integral_constant<size_t, sizeof...(A)> { };
template <typename C, typename R, typename... A>
struct MemberArity<R (C::*) (A...) const> : std::integral_constant<size_t, sizeof...(A)> { };
template <typename C, typename R, typename... A>
struct MemberArity<R (C::*) (A...) noexcept> : std::integral_constant<size_t, sizeof...(A)> { };
template <typename C, typename R, typename... A>
struct MemberArity<R (C::*) (A...) const noexcept> : std::integral_constant<size_t, sizeof...(A)> { };
} // namespace Lib

// Base of every receiver: ends its live connections when destroyed.
class Trackable
{
public:
    Trackable() = default;
    // A copy is a new receiver without connections.
    Trackable (const Trackable&) : Trackable() {}
    Trackable& operator= (const Trackable&) { return *this; }

    virtual ~Trackable()
    {
        for (auto& weak : trackedConnections)
            if (auto connection = weak.lock())
                connection->disconnect();
    }

private:
    template <typename S>
    friend class Signal;

    std::vector<std::weak_ptr<Lib::ConnectionBase>> trackedConnections;
};

template <typename S>
class Signal;

template <typename... Args>
class Signal<void (Args...)> : public Lib::ProtoSignal<void (Args...), Lib::CollectorDefault<void>>
{
    using Base = Lib::ProtoSignal<void (Args...), Lib::CollectorDefault<void>>;
    using ConnectionType = Lib::Connection<void (Args...), Lib::CollectorDefault<void>>;

public:
    Signal() = default;
    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    virtual ~Signal()
    {
        // Each connection dies with its last strong reference and unlinks its slot.
        while (! connections.empty())
            connections.pop_back();
        // Base tears the ring down.
    }

    // method takes the signal's arguments (each convertible from the
    // signal's) or none, in which case the arguments are dropped.
    template <typename Receiver, typename Method>
    void connect (Receiver* receiver, Method method)
    {
        constexpr size_t arity = Lib::MemberArity<Method>::value;
        static_assert (arity == 0 || arity == sizeof...(Args),
                       "the member function takes the signal's arguments or none");
        if constexpr (arity == 0)
            addConnection (receiver, std::function<void (Args...)> (std::bind (method, receiver)));
        else
            addConnection (receiver, makeForwardingSlot (receiver, method, std::index_sequence_for<Args...> {}));
    }

    // method takes the given bound arguments (fixed values, copied into the
    // slot, and std::placeholders for the signal's arguments).
    template <typename Receiver, typename Method, typename First, typename... Rest>
    void connect (Receiver* receiver, Method method, First&& first, Rest&&... rest)
    {
        addConnection (receiver,
                       std::function<void (Args...)> (std::bind (method, receiver, std::forward<First> (first),
                                                                 std::forward<Rest> (rest)...)));
    }

    // Number of connections ever made (ended ones included).
    size_t connectionCount() const noexcept { return connections.size(); }

private:
    template <typename Receiver, typename Method, size_t... I>
    static std::function<void (Args...)> makeForwardingSlot (Receiver* receiver, Method method,
                                                             std::index_sequence<I...>)
    {
        return std::function<void (Args...)> (std::bind (method, receiver, ArgPlaceholder<int (I) + 1> {}...));
    }

    template <typename Receiver>
    void addConnection (Receiver* receiver, std::function<void (Args...)> slot)
    {
        static_assert (std::is_base_of<Trackable, Receiver>::value, "receivers derive from KVLSignals::Trackable");
        auto* link = this->addLink (std::move (slot));
        std::shared_ptr<ConnectionType> connection;
        try
        {
            connection = std::make_shared<ConnectionType> (&this->callbackRing, link);
        }
        catch (...)
        {
            link->unlinkAndRelease();
            throw;
        }
        // If either push_back throws, the connection dies and unlinks its slot.
        Trackable& trackable = *receiver;
        trackable.trackedConnections.push_back (connection);
        connections.push_back (std::move (connection));
    }

    std::vector<std::shared_ptr<ConnectionType>> connections;
};
} // namespace KVLSignals
