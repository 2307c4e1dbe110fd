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

#include <cstddef>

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
    void allocateStorage(unsigned int count);

    unsigned int mSize = 0;
    T* mData = nullptr;
};

extern template class DVNArray<float>;
extern template class DVNArray<double>;
extern template class DVNArray<unsigned int>;
extern template class DVNArray<int>;
extern template class DVNArray<char>;
extern template class DVNArray<short>;
