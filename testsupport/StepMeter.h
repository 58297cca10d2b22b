#pragma once
// What one step of the main thread's event loop costs: the thread's processor time and the
// pages of memory it touched for the first time (its minor page faults) while one event is
// delivered. A step is the delivery of one event by the loop, with every event sent within
// it; a nested loop run by a handler (a modal dialog, processEvents) ends the handler's step
// at each of its turns, so each of the nested loop's events is a step of its own. A stream
// read in many small steps shows as many small steps however fast it runs, and one step that
// takes in megabytes shows as one, on any machine: no clock samples the thread, so nothing
// depends on how often a timer gets its turn.
//
// Measuring needs the application object to be a StepApplication (the Qt test mains make
// one); a watch without it fails its test rather than see nothing.

#include <QApplication>
#include <QList>

namespace vltest {

// The most any one step cost while a sink was registered.
struct StepSink {
    double longestMs = 0;
    qint64 mostFaults = 0;
    qint64 steps = 0;
    // The longest step's event: its receiver's class and the event's type (for a report).
    const char *longestClass = "";
    int longestType = 0;
    // Only the steps whose event goes to an object of this class (its meta-object's name),
    // when set: the cost of one object's part of a run.
    const char *onlyClass = nullptr;
};

class StepMeter {
public:
    // Whether steps are measured in this process (the application is a StepApplication).
    [[nodiscard]] static bool installed();
    // A sink receives every step that ends while it is registered.
    static void add(StepSink *sink);
    static void remove(StepSink *sink);
    // What the step under way has cost so far (zero outside any step).
    [[nodiscard]] static double openMs();
    [[nodiscard]] static qint64 openFaults();

    // The application's hooks: an event's delivery begins and ends; the loop takes a turn.
    static void enter(const QObject *receiver, const QEvent *event);
    static void leave();
    static void turn();

    [[nodiscard]] static double threadMs();
    [[nodiscard]] static qint64 threadFaults();
};

// The application object of the Qt tests and benchmarks: every event it delivers on the
// main thread is measured as StepMeter says.
class StepApplication : public QApplication {
public:
    StepApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vltest
