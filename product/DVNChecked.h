/*
 * Keeps a value beside a validity flag: constructing or assigning from a T sets the flag, reset()
 * clears it, and both dereference operators go through get(), which tests it. The T object exists
 * even while the flag is false, so T needs a default constructor.
 */
#pragma once
// A checked optional: reading a value that is not there throws
// std::runtime_error("DVNChecked: value not valid").

#include <stdexcept>
#include <utility>

template <typename T>
class DVNChecked
{
public:
    DVNChecked() = default;
    DVNChecked (const T& v) : mValue (v), mValid (true) {}
    DVNChecked (T&& v) : mValue (std::move (v)), mValid (true) {}

    bool isValid() const noexcept { return mValid; }
    explicit operator bool() const noexcept { return mValid; }

    const T& get() const
    {
        if (! mValid)
            throw std::runtime_error ("DVNChecked: value not valid");
        return mValue;
    }
    T& get()
    {
        if (! mValid)
            throw std::runtime_error ("DVNChecked: value not valid");
        return mValue;
    }
    const T& operator*() const { return get(); }
    T& operator*() { return get(); }

    DVNChecked& operator= (const T& v) { mValue = v; mValid = true; return *this; }
    DVNChecked& operator= (T&& v) { mValue = std::move (v); mValid = true; return *this; }

    // Assigning a fresh T lets go of whatever the old value held.
    void reset() { mValue = T {}; mValid = false; }

    friend bool operator== (const DVNChecked& a, const DVNChecked& b)
    {
        // mValue is compared only when both sides are set.
        return a.mValid == b.mValid && (! a.mValid || a.mValue == b.mValue);
    }
    friend bool operator!= (const DVNChecked& a, const DVNChecked& b) { return ! (a == b); }

private:
    T mValue {};
    bool mValid = false;
};
