#pragma once

#include <QString>

#include <memory>

// Keeps the machine awake while held: on Linux an inhibitor lock from logind on the
// system bus, on Windows the execution state of the thread that holds it. Taking it
// never blocks; where the service is missing the program runs without it, and says so
// once in the log.
class SleepInhibitor
{
public:
    // `busAddress` names a D-Bus bus to ask in place of the system bus; for tests.
    explicit SleepInhibitor(const QString &busAddress = {});
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor &) = delete;
    SleepInhibitor &operator=(const SleepInhibitor &) = delete;

    void acquire();
    void release();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
