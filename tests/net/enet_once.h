#pragma once
// ENet started once for a whole test program that speaks to the server
// itself, and stopped after its last test.

#include <enet/enet.h>
#include <gtest/gtest.h>

namespace nettest {

struct EnetOnce : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(enet_initialize(), 0); }
    void TearDown() override { enet_deinitialize(); }
};
// Inline: one per program, however many of its files include this.
inline const auto* const kEnetOnce = ::testing::AddGlobalTestEnvironment(new EnetOnce);

}  // namespace nettest
