#pragma once
// DVNArray<T>: owning, fixed-size array whose storage starts on the alignment
// of the active kernel (vDVN_alignment(): 16, 32 or 64 bytes), so that kernel
// operations take their aligned paths on it.
//
// Instantiated for float, double, unsigned int, int, char and short.
// The size changes only when the storage is replaced as a whole; there is no
// growth and no resize that keeps contents. Moving an array copies it.
//
// Allocation happens in the constructors, allocateArray and copy assignment
// between arrays of different sizes; clear, fill, element access and copy
// assignment between arrays of equal size neither allocate nor release.
// Not safe for concurrent modification.
//
// Storage of kDVNFreshPageBytes or more is not taken from the heap: it is a
// private anonymous mapping of its own (fresh zero-filled pages, page
// aligned), returned to the system as soon as the array releases it, so large
// sample memory never lingers in the allocator's heap. Such storage starts
// zero without being cleared. The ordinary constructors have its pages
// written (faulted in) at once, as clearing used to; an array made with
// kDVNUntouchedZeros leaves them untouched until they are first written or
// prefault() runs, so an instance that is built but never used costs no
// memory.

#include <cstddef>

// Storage at or above this size comes from its own mapping (see above).
inline constexpr std::size_t kDVNFreshPageBytes = std::size_t(128) << 10;

// Tag for zero-filled storage whose pages stay untouched until written.
struct DVNUntouchedZeros
{
};
inline constexpr DVNUntouchedZeros kDVNUntouchedZeros{};

template <typename T>
class DVNArray
{
public:
    using value_type = T;
    using const_iterator = const T*;

    // Empty array: no storage.
    DVNArray() noexcept = default;
    // count elements; every byte set to 0 when zero is true, otherwise the
    // contents are unspecified. count 0 allocates nothing.
    DVNArray(unsigned int count, bool zero);
    // count elements, all zero; large storage (see above) is left untouched
    // until written or prefault() runs. Small storage is cleared at once.
    DVNArray(unsigned int count, DVNUntouchedZeros);
    // count elements, each set to value.
    DVNArray(unsigned int count, const T& value);
    DVNArray(const DVNArray& other);
    // Copies other. When the sizes are equal the bytes are copied into the
    // existing storage (its address does not change); otherwise the storage
    // is released and replaced. If that allocation fails the target is left
    // empty and std::bad_alloc propagates.
    DVNArray& operator=(const DVNArray& other);
    ~DVNArray();

    // Releases the storage and allocates count elements with unspecified
    // contents. Returns true when nothing was allocated (count 0: the array
    // is left empty), false when storage was allocated. Throws std::bad_alloc
    // (the array is then empty).
    bool allocateArray(unsigned int count);
    // Releases the storage; the array is empty afterwards.
    void freeArray() noexcept;
    // Sets every byte to 0; the size is unchanged.
    void clear() noexcept;
    // Sets every element to value.
    void fill(T value);
    // Writes every page of mapped storage once, keeping the contents, so that
    // later writes take no page faults. Heap storage is already resident:
    // nothing to do. Not for the audio thread (it may take many faults).
    void prefault() noexcept;
    // The storage is a mapping of its own (kDVNFreshPageBytes or more).
    bool isMapped() const noexcept { return mMapped; }

    // Element i, unchecked.
    T& operator[](std::size_t i) noexcept { return mData[i]; }
    const T& operator[](std::size_t i) const noexcept { return mData[i]; }
    // Element i; throws std::out_of_range "DVNArray::at() : index is out of range"
    // when i >= size().
    T& at(std::size_t i);
    const T& at(std::size_t i) const;

    // The storage pointer (lvalue arrays only: a temporary does not convert).
    operator T*() & noexcept { return mData; }
    operator const T*() const& noexcept { return mData; }
    operator T*() && = delete;
    operator const T*() const&& = delete;
    T* data() noexcept { return mData; }
    const T* data() const noexcept { return mData; }

    unsigned int size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }

    const_iterator begin() const noexcept { return mData; }
    const_iterator end() const noexcept { return mData + mSize; }
    // Copies of the first and last element; the array must not be empty.
    T front() const noexcept { return mData[0]; }
    T back() const noexcept { return mData[mSize - 1]; }

private:
    // Leaves mapped storage untouched (zero); heap storage has unspecified contents.
    void allocateStorage(unsigned int count);

    unsigned int mSize = 0;
    T* mData = nullptr;
    bool mMapped = false;
};

extern template class DVNArray<float>;
extern template class DVNArray<double>;
extern template class DVNArray<unsigned int>;
extern template class DVNArray<int>;
extern template class DVNArray<char>;
extern template class DVNArray<short>;
