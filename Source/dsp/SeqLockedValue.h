#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

/**
    A small value that writers on any thread replace as a whole and the audio thread copies
    without ever waiting. Writers are serialised among themselves by a mutex that the reader
    never touches; the reader sees either a complete old or a complete new value (a sequence
    counter tells it when a write overlapped its copy, and it then keeps what it had).
*/
template <typename Value>
class SeqLockedValue
{
    static_assert (std::is_trivially_copyable_v<Value>);
    static constexpr size_t numWords = (sizeof (Value) + sizeof (std::uint32_t) - 1) / sizeof (std::uint32_t);

public:
    SeqLockedValue() { store (Value {}); }

    /** Lets `change` edit the latest value, then publishes the result. Not for the audio thread. */
    template <typename Change>
    void modify (Change&& change)
    {
        const std::scoped_lock lock (writerLock);
        change (latest);
        storeLocked();
    }

    /** Replaces the value. Not for the audio thread. */
    void store (const Value& value)
    {
        modify ([&value] (Value& v) { v = value; });
    }

    /** The latest value, waiting for a running write. Not for the audio thread. */
    Value loadBlocking() const
    {
        const std::scoped_lock lock (writerLock);
        return latest;
    }

    /** The current sequence number; changes with every write. */
    std::uint32_t version() const noexcept { return sequence.load (std::memory_order_acquire); }

    /**
        Copies the value into `out` if it was written since `seenVersion` and no write is
        running; then updates `seenVersion` and returns true. Wait-free.
    */
    bool readIfChanged (Value& out, std::uint32_t& seenVersion) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0 || before == seenVersion)
            return false;

        // Acquire loads keep the second look at the counter after the copy; a word written by a
        // newer write brings that write's odd counter with it.
        std::array<std::uint32_t, numWords> copy;
        for (size_t i = 0; i < numWords; ++i)
            copy[i] = words[i].load (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) != before)
            return false;

        std::memcpy (static_cast<void*> (&out), copy.data(), sizeof (Value));
        seenVersion = before;
        return true;
    }

private:
    void storeLocked() noexcept
    {
        std::array<std::uint32_t, numWords> copy {};
        std::memcpy (copy.data(), &latest, sizeof (Value));

        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);

        for (size_t i = 0; i < numWords; ++i)
            words[i].store (copy[i], std::memory_order_release);

        sequence.store (start + 2, std::memory_order_release);
    }

    mutable std::mutex writerLock;
    Value latest {};
    std::array<std::atomic<std::uint32_t>, numWords> words {};
    std::atomic<std::uint32_t> sequence { 0 };
};
