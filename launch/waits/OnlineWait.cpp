/*
 * Tells when the machine has a default route, by listening to the kernel's routing messages over
 * netlink. The constructor subscribes to IPv4 and IPv6 route changes and then asks for the routes
 * already there; answers and notifications arrive on one socket and pass the same test. Holds()
 * takes in what has arrived without blocking, and one match settles it.
 */
#include "launch/waits/OnlineWait.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned ROUTE_GROUPS = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;

// A default route that carries traffic: no destination prefix, in the main table, unicast.
bool IsDefaultRoute(const nlmsghdr* header) {
    // The length is checked before the payload is read as an rtmsg. A removed route comes as
    // RTM_DELROUTE and fails the type test.
    if (header->nlmsg_type != RTM_NEWROUTE || header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return false;
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    return route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN &&
           route->rtm_type == RTN_UNICAST;
}

} // namespace

OnlineWait::OnlineWait() {
    socketFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (socketFd < 0)
        return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = ROUTE_GROUPS;
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socketFd);
        socketFd = -1;
        return;
    }
    // Asked only after the bind has joined the groups: a route added before the dump is in it, and
    // a later one is notified.
    RequestRoutes();
}

OnlineWait::~OnlineWait() {
    if (socketFd >= 0)
        close(socketFd);
}

void OnlineWait::RequestRoutes() {
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.route.rtm_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    sendto(socketFd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
           sizeof kernel);
}

void OnlineWait::ReadMessages() {
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        ssize_t length = recv(socketFd, buffer, sizeof buffer, 0);
        // The socket is non-blocking, so an empty queue ends the loop here with EAGAIN.
        if (length <= 0) {
            // ENOBUFS: notifications were lost; what is there now is asked for again.
            if (length < 0 && errno == ENOBUFS)
                RequestRoutes();
            return;
        }
        int left = int(length);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (IsDefaultRoute(header))
                online = true;
        }
    }
}

bool OnlineWait::Holds() {
    // Once set, online stays set even if the route goes away, and the socket is no longer read.
    // Without a socket the condition never holds.
    if (socketFd >= 0 && !online)
        ReadMessages();
    return online;
}
