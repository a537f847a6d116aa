// Painting on the headless display: a full paint of the Dawnrun dock view (its gradient band
// and icon, presented), and one scroll step of an editor-sized os::ListView holding 1000
// rows of three columns. Both are timed as the window's own thread would run them: the
// window locked, the view damaged, the window flushed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "PluginHost.h"
#include "gui/Desktop.h"
#include "gui/Window.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/ListViewRow.h"

namespace {

os::Window* ShownWindow(const os::Rect& frame, os::View* view) {
    auto* window = new os::Window(frame, "bench_paint", "Bench");
    window->Run();
    window->AddChild(view);
    window->Show();
    os::Desktop::Get().WaitIdle();
    return window;
}

void DockViewPaint(benchmark::State& state, os::View* view) {
    os::Window* window = view->GetWindow();
    for (auto _ : state) {
        window->Lock();
        view->Invalidate();
        window->Flush();
        window->Unlock();
    }
}

void ListViewScrollStep(benchmark::State& state, os::ListView* list) {
    os::Window* window = list->GetWindow();
    float step = list->GetRowHeight();
    float position = 0;
    for (auto _ : state) {
        window->Lock();
        position += step;
        if (position > list->GetRowHeight() * float(list->GetRowCount() - 20))
            position = 0;
        list->ScrollToRow(position);
        window->Flush();
        window->Unlock();
    }
}

os::ListView* ListOf(int count) {
    auto* list = new os::ListView(os::Rect(0, 0, 399, 299), "LaunchList");
    list->InsertColumn("Name", 120);
    list->InsertColumn("Path", 180);
    list->InsertColumn("Parameter", 100);
    for (int i = 0; i < count; ++i) {
        auto* row = new os::ListViewStringRow;
        row->AppendString(os::String::Format("Program %i", i));
        row->AppendString(os::String::Format("/usr/bin/program-%i", i));
        row->AppendString("--option value");
        list->InsertRow(row, false);
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    os::Desktop::StartHeadless();
    PrepareHome({}, {});
    // The dock view painted in a window of its own size: attaching it starts an (empty)
    // start-up run and loads the icon, as on the Dock's strip.
    os::View* dockView = LoadDawnrunView();
    dockView->MoveTo(os::Point(0, 0));
    dockView->ResizeTo(23, 23); // pixels 0 to 23
    ShownWindow(os::Rect(0, 0, 23, 23), dockView);
    // The reference: a list of 40 rows, two screens, scrolled the same way.
    os::ListView* list = ListOf(1000);
    ShownWindow(os::Rect(100, 100, 499, 399), list);
    os::ListView* shortList = ListOf(40);
    ShownWindow(os::Rect(100, 100, 499, 399), shortList);

    benchmark::RegisterBenchmark("dock_paint", DockViewPaint, dockView);
    benchmark::RegisterBenchmark("list_scroll/1000", ListViewScrollStep, list);
    benchmark::RegisterBenchmark("list_scroll/40", ListViewScrollStep, shortList);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    _exit(0);
}
