#pragma once

#include <array>
#include <atomic>
#include <type_traits>

/**
    Hands whole values from one writer thread to one reader thread, wait-free on both sides and
    without copying under contention: the writer fills its own slot and swaps it with the middle
    one; the reader swaps its slot with the middle one when that holds a value it has not taken.
    Each side only ever touches the slot it holds, so a value is never read while it is written,
    and the reader always takes the newest value published.
*/
template <typename Value>
class TripleBuffer
{
    static_assert (std::is_trivially_copyable_v<Value>);

public:
    /** Writer: the slot to fill before publish(). It holds an older value, not the last published. */
    Value& back() noexcept { return slots[backIndex]; }

    /** Writer: hands the back slot over as the newest value. */
    void publish() noexcept
    {
        backIndex = middle.exchange (backIndex | fresh, std::memory_order_acq_rel) & indexMask;
    }

    /** Reader: takes the newest published value if there is one it has not taken; true then. */
    bool take() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & fresh) == 0)
            return false;

        frontIndex = middle.exchange (frontIndex, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    /** Reader: the value taken last. */
    const Value& front() const noexcept { return slots[frontIndex]; }

private:
    static constexpr unsigned indexMask = 3, fresh = 4;

    std::array<Value, 3> slots {};
    std::atomic<unsigned> middle { 1 };
    unsigned backIndex = 0, frontIndex = 2;
};
