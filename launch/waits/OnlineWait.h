// Waits until the machine has a default route, IPv4 or IPv6: a route netlink socket that
// joins the route groups first and then asks for the routes there are, so a route added in
// between is seen either way.
#pragma once

#include "launch/ReadinessCondition.h"

class OnlineWait : public ReadinessCondition {
public:
    OnlineWait();
    ~OnlineWait() override;
    OnlineWait(const OnlineWait&) = delete;
    OnlineWait& operator=(const OnlineWait&) = delete;

    int GetFd() const override { return socketFd; }
    bool Holds() override;

private:
    void RequestRoutes();
    void ReadMessages();

    int socketFd = -1;
    bool online = false;
};
