/*
 * Tests a triple buffer that passes a 64-int value from a writer to a reader. The writer fills
 * back() and publishes it. The reader's take() reports whether anything newer has arrived and then
 * exposes it through front(). Each value is filled with a single number, so a value whose first
 * and last words differ was read while it was being written.
 */
#include "gl/TripleBuffer.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct Value
{
    std::array<int, 64> words {};
};

Value valueOf (int n)
{
    Value value;
    value.words.fill (n);
    return value;
}

void publish (TripleBuffer<Value>& buffer, int n)
{
    buffer.back() = valueOf (n);
    buffer.publish();
}
} // namespace

TEST (TripleBuffer, TheReaderTakesTheNewestValueOnce)
{
    TripleBuffer<Value> buffer;
    EXPECT_FALSE (buffer.take()) << "nothing published yet";

    publish (buffer, 1);
    publish (buffer, 2);
    ASSERT_TRUE (buffer.take());
    EXPECT_EQ (buffer.front().words[0], 2) << "the newest of two";
    EXPECT_FALSE (buffer.take()) << "taken already";
    EXPECT_EQ (buffer.front().words[0], 2) << "kept until a newer one";

    publish (buffer, 3);
    ASSERT_TRUE (buffer.take());
    EXPECT_EQ (buffer.front().words[0], 3);
}

// A writer publishing as fast as it can: every value taken is whole, none older than the last.
TEST (TripleBuffer, ValuesCrossThreadsWholeAndInOrder)
{
    TripleBuffer<Value> buffer;
    constexpr int count = 200000;
    std::thread writer ([&buffer] {
        for (int n = 1; n <= count; ++n)
            publish (buffer, n);
    });

    auto last = 0, torn = 0, backwards = 0;

    // The loop ends once the reader sees the writer's last value. Values in between may be
    // skipped, since only the newest published value is taken.
    while (last < count)
    {
        if (! buffer.take())
            continue;

        const auto& value = buffer.front();
        torn += value.words.front() != value.words.back() ? 1 : 0;
        backwards += value.words.front() < last ? 1 : 0;
        last = value.words.front();
    }

    writer.join();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
}
