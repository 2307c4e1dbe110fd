#pragma once

// Hands the memory a closed editor freed back to the system.
//
// The editor's window-sized buffers (the panes' kept artwork, the driver's textures, render
// targets and window buffers) are large, and the C library keeps large freed blocks in its
// heaps once it has seen a few come and go. Over many openings in one host those freed blocks
// pile up in resident memory. Returning the free pages after each closing keeps a host that
// opens and closes the editor all session at the footprint of one editor.

// Returns the free pages now (message thread; never the audio thread).
void returnFreedMemoryToSystem() noexcept;

// Returns them once the message thread is next idle: the host releases the editor's window,
// and with it the driver's window buffers, after the editor itself is gone.
void returnFreedMemoryToSystemSoon();

// Declared as the editor's first base, so that it is destroyed after everything else the
// editor owns.
struct KVLReturnsFreedMemoryWhenGone
{
    KVLReturnsFreedMemoryWhenGone() = default;
    KVLReturnsFreedMemoryWhenGone (const KVLReturnsFreedMemoryWhenGone&) = delete;
    KVLReturnsFreedMemoryWhenGone& operator= (const KVLReturnsFreedMemoryWhenGone&) = delete;
    ~KVLReturnsFreedMemoryWhenGone() { returnFreedMemoryToSystemSoon(); }
};
