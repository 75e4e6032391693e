#include "pieces/UnitArena.h"

#include <cstdint>
#include <new>

namespace {

// A unit that finds the arena full, or asks for more alignment than it was
// made with, has a heap block of its own.
void* heapBlock(std::size_t bytes, std::size_t align) {
    if (align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes);
    return ::operator new(bytes, std::align_val_t(align));
}

void freeHeapBlock(void* p, std::size_t align) noexcept {
    if (align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(p);
    else
        ::operator delete(p, std::align_val_t(align));
}

} // namespace

UnitArena::UnitArena(std::size_t bytes) : size(bytes) {}

UnitArena* UnitArena::make(std::size_t bytes) { return new (::operator new(sizeof(UnitArena) + bytes)) UnitArena(bytes); }

bool UnitArena::holds(const void* p) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(room());
    return at >= begin && at < begin + size;
}

void* UnitArena::allocate(std::size_t bytes, std::size_t align) {
    // The room is handed out by one thread, the one reading the records;
    // only the references are shared.
    const auto begin = reinterpret_cast<std::uintptr_t>(room());
    const std::uintptr_t at = (begin + used + align - 1) & ~std::uintptr_t(align - 1);
    void* p = nullptr;
    if (align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && at + bytes <= begin + size) {
        used = at + bytes - begin;
        p = reinterpret_cast<void*>(at);
    } else {
        p = heapBlock(bytes, align);
    }
    // A unit in a heap block of its own holds the arena too: giving it back
    // asks the arena where it came from.
    retain();
    return p;
}

void UnitArena::deallocate(void* p, std::size_t align) noexcept {
    if (!holds(p)) freeHeapBlock(p, align);
    release();
}

void UnitArena::release() noexcept {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~UnitArena();
    ::operator delete(static_cast<void*>(this));
}
