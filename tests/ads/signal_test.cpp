/*
 * Checks the lifetime rules of signal connections: a handler hears emits only while its connection
 * object is alive and connected. Each case emits with connections dropped, moved or disconnected
 * and then checks what was heard.
 */
#include "engine/ads/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::ads::Connection;
using engine::ads::Signal;

TEST(Signal, DroppedOrMovedConnectionsDecideWhoHears) {
    Signal<int> s;
    std::vector<std::string> heard;
    Connection a = s.connect([&](int v) { heard.push_back("a" + std::to_string(v)); });
    {
        Connection b = s.connect([&](int v) { heard.push_back("b" + std::to_string(v)); });
        s.emit(1);
    }  // b dropped
    // The subscription follows the move: the handler stays registered under the new owner, so 2
    // still arrives as "a2".
    Connection moved = std::move(a);
    s.emit(2);
    moved.disconnect();
    s.emit(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2"}));
    EXPECT_EQ(s.size(), 0u);
}

TEST(Signal, HandlerMayUnsubscribeAnotherDuringEmit) {
    Signal<> s;
    int secondCalls = 0;
    Connection second;
    // The handler captures second by reference, so it can be registered before second is assigned.
    Connection first = s.connect([&] { second.disconnect(); });
    second = s.connect([&] { ++secondCalls; });
    s.emit();
    s.emit();
    EXPECT_EQ(secondCalls, 0);
}

TEST(Signal, ConnectionOutlivingItsSignalIsHarmless) {
    Connection c;
    {
        Signal<> s;
        c = s.connect([] {});
        EXPECT_TRUE(c.connected());
    }
    EXPECT_FALSE(c.connected());
    c.disconnect();
}
