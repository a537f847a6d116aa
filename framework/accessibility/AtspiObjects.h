// os::AtspiObjects: the application's objects on the accessibility bus, answered from the
// trees the windows published (AccessibleStore): the application itself at
// /org/a11y/atspi/accessible/root, and every window, view and part below
// /org/a11y/atspi/accessible/<id>, with the interfaces Accessible, Application, Component,
// Action, Text, EditableText, Table and Selection, each where the node has what it needs.
// What would change a view (an action, a selection, a field's text) is sent to the view's
// window as a request; the answer says it was sent, and the window carries it out next.
//
// Threading: HandleCall runs on the bus thread; SetDesktop may be called from any thread.
#pragma once

#include <mutex>
#include <optional>

#include "accessibility/AccessibleStore.h"
#include "core/String.h"

struct sd_bus_message;

namespace os {

class SessionBus;

class AtspiObjects {
public:
    static constexpr const char* PATH_PREFIX = "/org/a11y/atspi/accessible";
    static constexpr const char* NULL_PATH = "/org/a11y/atspi/null";

    // Observers: both outlive the objects.
    AtspiObjects(SessionBus* bus, const AccessibleStore* store, const String& applicationName);

    // The registry's desktop, the application's parent, as Embed answered.
    void SetDesktop(const String& busName, const String& path);
    // Answers a call to one of the objects; false when there is no such object.
    bool HandleCall(sd_bus_message* call);

    static String PathOf(const String& id);
    static std::optional<String> IdOf(const char* path);

private:
    struct Target; // the object a call is for
    struct Reply;  // builds the answer

    bool Dispatch(sd_bus_message* call, const Target& target, const String& interface,
                  const String& member);
    bool Accessible(sd_bus_message* call, const Target& target, const String& member);
    bool Application(sd_bus_message* call, const String& member);
    bool Component(sd_bus_message* call, const Target& target, const String& member);
    bool Action(sd_bus_message* call, const Target& target, const String& member);
    bool Text(sd_bus_message* call, const Target& target, const String& member);
    bool EditableText(sd_bus_message* call, const Target& target, const String& member);
    bool Table(sd_bus_message* call, const Target& target, const String& member);
    bool Selection(sd_bus_message* call, const Target& target, const String& member);
    bool Properties(sd_bus_message* call, const Target& target, const String& member);
    bool Introspect(sd_bus_message* call, const Target& target);

    // Appends one property's value as a variant; false when the interface has no such one.
    bool AppendProperty(sd_bus_message* reply, const Target& target, const String& interface,
                        const String& name);
    std::vector<String> InterfacesOf(const Target& target) const;
    std::vector<String> PropertyNames(const String& interface) const;
    int AppendReference(sd_bus_message* message, const String& id);
    int AppendParent(sd_bus_message* message, const Target& target);
    int AppendChildren(sd_bus_message* message, const Target& target);
    // Sends a request to the node's window; true when it went.
    bool Send(const Target& target, int kind, int index = 0, const String& text = "");

    SessionBus* bus;
    const AccessibleStore* store;
    const String applicationName;
    std::mutex lock;
    String desktopName; // guarded by lock
    String desktopPath = NULL_PATH;
    int32_t applicationId = 0; // the registry's number for us; bus thread only
};

} // namespace os
