// Another program's drag, as a file manager starts one: a client of its own on the X server
// that speaks the source side of XDND to one target window and hands over a text/uri-list.
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "XProbe.h"

class XdndSource {
public:
    explicit XdndSource(const std::string& display);

    struct Outcome {
        bool statusSeen = false; // the target answered the position
        bool accepted = false;   // ... and would take the drop
        bool asked = false;      // it asked for the data
        bool finished = false;   // XdndFinished came
        bool finishedAccepted = false;
    };
    // Enter, one position at the root point (x, y), then the drop. `types` are offered in the
    // enter message when there are at most three, else through XdndTypeList.
    Outcome Drop(xcb_window_t target, int x, int y, const std::vector<std::string>& types,
                 const std::string& uriList);

private:
    void Send(xcb_window_t target, const char* type, uint32_t l0, uint32_t l1, uint32_t l2,
              uint32_t l3, uint32_t l4);
    void Answer(const xcb_selection_request_event_t& request, const std::string& uriList);
    EventPointer NextClientMessage(const char* type);

    XProbe probe;
    xcb_window_t window = 0;
};
