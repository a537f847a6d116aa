// How an entry that came from a desktop entry is started: the layer that reads desktop
// entries (desktop/, with GIO) plans the start, this layer carries it out. The plug-in and
// the dawnrun tool each install that planner once, before any run begins; without one, an
// entry starts its stored path and parameter as every entry did before.
//
// Any thread may plan; installing is meant for start-up, but is guarded all the same.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "launch/ApplicationActivation.h"
#include "launch/Process.h"

struct DesktopStartPlan {
    enum class Outcome {
        Start,       // start `request`
        EntryGone,   // no such desktop entry now: start the stored path and parameter
        CannotStart, // the entry is there but cannot be started here; `problem` says why
    };
    Outcome outcome = Outcome::EntryGone;
    // For Start: a D-Bus activatable application is activated at this address first, and
    // `request` started only when that fails (an empty argv: it has no Exec line).
    std::optional<ApplicationBusAddress> activation;
    LaunchRequest request;
    std::string problem; // for EntryGone and CannotStart, in the user's language
};

using DesktopStartPlanner = std::function<DesktopStartPlan(const std::string& desktopId)>;

// Replaces the planner (an empty one removes it).
void SetDesktopStartPlanner(DesktopStartPlanner planner);
// The plan for `desktopId`: EntryGone, saying there is no planner, when none is installed.
DesktopStartPlan PlanDesktopStart(const std::string& desktopId);
