#pragma once

#include "main_window.h"
#include "scripted_prompts.h"

#include <QTemporaryDir>

#include <memory>

// The window as the widget tests drive it: scripted prompts in place of every dialog,
// and a temporary folder of the test's own.
class WindowFixture
{
public:
    enum Option {
        Plain = 0,
        Shown = 1, // shown and exposed
        OwnOutputFolder = 2, // outputs go to "out" in the temporary folder
        OneAtATime = 4, // one file at a time, as on a machine of one core
    };

    ~WindowFixture() { close(); }

    void open(int options);
    void close();
    // Waits until every listed file is probed and the engine's listings have ended; says
    // what is still missing where they have not. The limit is for wine on a busy machine,
    // where each short child takes a second or more to start.
    bool wait_until_ready(int timeoutMs = 90000) const;

    std::unique_ptr<QTemporaryDir> dir;
    MainWindow *window = nullptr;
    ScriptedPrompts *prompts = nullptr; // owned by the window
};
