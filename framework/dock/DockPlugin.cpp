/*
 * Lets a Dock plug-in find its own file and ask the application looper to attach or detach its
 * views. Requests travel as messages, so the looper has to be set first; without one they are
 * dropped.
 */
#include "dock/DockPlugin.h"

#include <unistd.h>

#include "core/Message.h"

namespace os {

DockPlugin::~DockPlugin() = default;

Path DockPlugin::GetPath() const {
    int fd = open_image_file(pluginId);
    if (fd < 0)
        return Path();
    char buffer[4096];
    status_t result = get_directory_path(fd, buffer, sizeof(buffer));
    // Closed before the result is checked, so both outcomes release the descriptor.
    close(fd);
    if (result != OK)
        return Path();
    return Path(String(buffer));
}

void DockPlugin::AddView(View* view) {
    if (!app)
        return;
    Message message(DOCK_ADD_VIEW);
    // The message carries bare addresses: plug-in and view must outlive its handling.
    message.AddPointer("plugin", this);
    message.AddPointer("view", view);
    app->PostMessage(message, app, nullptr);
}

void DockPlugin::RemoveView(View* view, int thread) {
    if (!app)
        return;
    Message message(DOCK_REMOVE_VIEW);
    message.AddPointer("plugin", this);
    message.AddPointer("view", view);
    message.AddInt32("thread", thread);
    app->PostMessage(message, app, nullptr);
}

} // namespace os
