// Aligned arrays.
#include "vector/DVNArray.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
// Stands in where the system headers lack the constant. A kernel that does not know the request
// makes madvise fail, and populatePages then touches the pages itself.
#define MADV_POPULATE_WRITE 23
#endif

namespace
{
template <typename T>
void fillElements(T* data, unsigned int n, T value)
{
    for (unsigned int i = 0; i < n; ++i)
        data[i] = value;
}

// Overload resolution on the element type picks the filler. These must be declared before the
// templates below, since a call with built-in types finds only overloads already visible there.
void fillStorage(float* data, unsigned int n, float value) { vDVN_simd->vFill(data, value, n); }
void fillStorage(double* data, unsigned int n, double value) { vDVN_simd->vFill(data, value, n); }
void fillStorage(unsigned int* data, unsigned int n, unsigned int value) { fillElements(data, n, value); }
void fillStorage(int* data, unsigned int n, int value) { vDSP_vfilli(&value, data, 1, n); }
void fillStorage(short* data, unsigned int n, short value) { fillElements(data, n, value); }
void fillStorage(char* data, unsigned int n, char value)
{
    if (n != 0)
        std::memset(data, static_cast<unsigned char>(value), n);
}

template <typename T>
std::size_t byteSize(unsigned int count)
{
    // Widened before multiplying: with a 64-bit size_t, 0x40000000 floats give 4294967296 bytes,
    // where 32-bit arithmetic would wrap to 0.
    return static_cast<std::size_t>(count) * sizeof(T);
}

std::size_t pageSize() noexcept
{
    static const std::size_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<std::size_t>(s) : std::size_t(4096);
    }();
    return size;
}

std::size_t mappedLength(std::size_t bytes) noexcept
{
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 9095 / 4096 = 2 pages, or
    // 8192, while 4096 stays 4096.
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

// Fresh zero-filled pages of their own, page aligned (above any kernel alignment).
void* mapPages(std::size_t bytes)
{
    void* p = mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

// Needs the same byte count that mapPages was given, so that both round to the same length.
void unmapPages(void* p, std::size_t bytes) noexcept { munmap(p, mappedLength(bytes)); }

// Faults every page in for writing, keeping the contents: one call where the
// kernel offers it, else a write of each page's first byte onto itself.
void populatePages(void* p, std::size_t bytes) noexcept
{
    const std::size_t length = mappedLength(bytes);
    if (madvise(p, length, MADV_POPULATE_WRITE) == 0)
        return;
    // The volatile access keeps the compiler from dropping a store that changes nothing.
    volatile unsigned char* bytesOf = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < length; i += pageSize())
        bytesOf[i] = bytesOf[i];
}
} // namespace

// Expects the array to hold no storage, as it overwrites mData without freeing it. A failed
// allocation throws before mData and mSize are set. Heap blocks come back uninitialised, mapped
// ones zeroed.
template <typename T>
void DVNArray<T>::allocateStorage(unsigned int count)
{
    if (count == 0)
        return;
    // The alignment is asked for anew at every allocation: a kernel installed
    // later may need a different one.
    const std::size_t alignment = vDVN_alignment();
    const std::size_t bytes = byteSize<T>(count);
    void* p = nullptr;
    if (bytes >= kDVNFreshPageBytes)
    {
        p = mapPages(bytes);
        mMapped = true;
    }
    else if (posix_memalign(&p, alignment, bytes) != 0)
    {
        throw std::bad_alloc();
    }
    mData = static_cast<T*>(p);
    mSize = count;
}

template <typename T>
DVNArray<T>::DVNArray(unsigned int count, bool zero)
{
    allocateStorage(count);
    if (mMapped)
        prefault(); // already zero; resident now, as a clear would have made it
    else if (zero)
        clear();
}

// Large arrays keep their pages unfaulted, so the cost of each falls on its first use unless
// prefault() is called. Heap blocks hold arbitrary bytes and must be cleared.
template <typename T>
DVNArray<T>::DVNArray(unsigned int count, DVNUntouchedZeros)
{
    allocateStorage(count);
    if (!mMapped)
        clear();
}

template <typename T>
DVNArray<T>::DVNArray(unsigned int count, const T& value)
{
    allocateStorage(count);
    // No prefault is needed, because the fill writes every element and so touches the pages.
    fill(value);
}

template <typename T>
void DVNArray<T>::prefault() noexcept
{
    if (mMapped && mData != nullptr)
        populatePages(mData, byteSize<T>(mSize));
}

template <typename T>
DVNArray<T>::DVNArray(const DVNArray& other)
{
    allocateStorage(other.mSize);
    if (mSize != 0)
        std::memcpy(mData, other.mData, byteSize<T>(mSize));
}

template <typename T>
DVNArray<T>& DVNArray<T>::operator=(const DVNArray& other)
{
    // Without this, self-assignment would reach the equal-size branch and memcpy a block onto
    // itself, which is undefined.
    if (this == &other)
        return *this;
    // Equal sizes reuse the block, so pointers into it stay valid.
    if (mSize == other.mSize)
    {
        if (mSize != 0)
            std::memcpy(mData, other.mData, byteSize<T>(mSize));
        return *this;
    }
    // The old block goes first, which limits peak memory; if the new allocation throws, the array
    // is left empty.
    freeArray();
    allocateStorage(other.mSize);
    if (mSize != 0)
        std::memcpy(mData, other.mData, byteSize<T>(mSize));
    return *this;
}

template <typename T>
DVNArray<T>::~DVNArray()
{
    freeArray();
}

// Drops the old contents even when the count is unchanged. The result is true only for a count of
// zero; failure to allocate is reported by std::bad_alloc.
template <typename T>
bool DVNArray<T>::allocateArray(unsigned int count)
{
    freeArray();
    allocateStorage(count);
    prefault();
    return count == 0;
}

template <typename T>
void DVNArray<T>::freeArray() noexcept
{
    // Saved before the reset because unmapping needs the length.
    const unsigned int size = mSize;
    mSize = 0;
    if (mData != nullptr)
    {
        if (mMapped)
            unmapPages(mData, byteSize<T>(size));
        else
            std::free(mData);
        mData = nullptr;
    }
    // allocateStorage only ever sets this flag, so a stale true would send a later heap block to
    // munmap.
    mMapped = false;
}

template <typename T>
void DVNArray<T>::clear() noexcept
{
    if (mSize != 0)
        std::memset(mData, 0, byteSize<T>(mSize));
}

template <typename T>
void DVNArray<T>::fill(T value)
{
    if (mSize != 0)
        fillStorage(mData, mSize, value);
}

template <typename T>
T& DVNArray<T>::at(std::size_t i)
{
    // A negative index converts to a huge std::size_t and is rejected here too; an empty array
    // rejects every index.
    if (i >= mSize)
        throw std::out_of_range("DVNArray::at() : index is out of range");
    return mData[i];
}

template <typename T>
const T& DVNArray<T>::at(std::size_t i) const
{
    if (i >= mSize)
        throw std::out_of_range("DVNArray::at() : index is out of range");
    return mData[i];
}

// The member templates are defined in this source file, so other files can link only against the
// element types listed. A new type also needs a fillStorage overload.
template class DVNArray<float>;
template class DVNArray<double>;
template class DVNArray<unsigned int>;
template class DVNArray<int>;
template class DVNArray<char>;
template class DVNArray<short>;
