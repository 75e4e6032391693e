#pragma once
// Room for the units one read of unit records makes, taken from the heap in
// one piece. A restore makes hundreds of units at once: each in a heap block
// of its own costs a call into the allocator to make it and another to free
// it, and scatters the board over memory.
//
// Every unit made here holds the arena through its shared_ptr's control block,
// where its allocator lives, and the reader holds it while it reads. The arena
// goes back to the heap when the last of them lets go: a unit kept by a window
// or a queue past the end of its game stays valid, and the room of a unit
// destroyed earlier is not reused before then. A unit that finds the arena
// full takes a heap block of its own, as any other unit does.
#include <atomic>
#include <cstddef>
#include <new>

class UnitArena {
public:
    // An arena with room for this many bytes of units, held once by the
    // caller (see UnitArenaHold).
    static UnitArena* make(std::size_t bytes);
    UnitArena(const UnitArena&) = delete;
    UnitArena& operator=(const UnitArena&) = delete;

    // Memory for one unit and its control block. Each allocation holds the
    // arena until it is given back.
    void* allocate(std::size_t size, std::size_t align);
    void deallocate(void* p, std::size_t align) noexcept;

    // References held now: the reader's and one per unit not yet given back.
    long holders() const noexcept { return refs.load(std::memory_order_relaxed); }
    // Whether p lies in the arena's own room.
    bool holds(const void* p) const noexcept;

    void retain() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept;

private:
    explicit UnitArena(std::size_t bytes);
    ~UnitArena() = default;
    std::byte* room() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
    const std::byte* room() const noexcept { return reinterpret_cast<const std::byte*>(this + 1); }

    std::atomic<long> refs{1};
    std::size_t used = 0;
    const std::size_t size;
};

// The reader's hold on an arena while it fills it.
class UnitArenaHold {
public:
    explicit UnitArenaHold(std::size_t bytes) : arena(UnitArena::make(bytes)) {}
    ~UnitArenaHold() { arena->release(); }
    UnitArenaHold(const UnitArenaHold&) = delete;
    UnitArenaHold& operator=(const UnitArenaHold&) = delete;
    UnitArena* get() const noexcept { return arena; }

private:
    UnitArena* arena;
};

// The allocator std::allocate_shared makes a unit and its control block with.
template <class T>
class UnitArenaAllocator {
public:
    using value_type = T;
    explicit UnitArenaAllocator(UnitArena* arena) noexcept : arena(arena) {}
    template <class U>
    UnitArenaAllocator(const UnitArenaAllocator<U>& other) noexcept : arena(other.arena) {}

    T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { arena->deallocate(p, alignof(T)); }

    template <class U>
    bool operator==(const UnitArenaAllocator<U>& other) const noexcept {
        return arena == other.arena;
    }

private:
    template <class U>
    friend class UnitArenaAllocator;
    UnitArena* arena;
};
