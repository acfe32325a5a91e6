#pragma once

#include "TestNetwork.h"

#include <gtest/gtest.h>

namespace TestSupport
{
// The base of every test that needs the test network (such tests are named
// Net...): it moves the test's own thread into the host namespace for the life
// of the fixture, so that whatever the test creates (thread pools, sockets) lives
// there, and skips the test with the reason when the network is not there.
class NetworkTest : public testing::Test
{
protected:
    NetworkTest();
    ~NetworkTest() override;

    void SetUp() override;

private:
    std::string unavailable;
    int originalNamespace = -1;
};
} // namespace TestSupport
