#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/startup/command_line.h"
#include "app/startup/single_instance.h"

namespace talvora {

class CleanStop;
class ServiceLocator;
class TerminationSignals;

// The first steps of every start, before anything opens the boxes: the command line, and
// whether another assistant of this user already runs. A later start hands its command over and
// ends; the first one keeps the instance lock and, once the application exists, listens for
// later starts and stops cleanly however it is asked to.
class Launch {
public:
    // Help, version, a mistake on the command line and every later start end here, with
    // exitCode() set; needs no display.
    static Launch prepare(int argc, char** argv, const std::string& version);

    Launch(Launch&&) noexcept;
    Launch& operator=(Launch&&) noexcept;
    ~Launch();

    std::optional<int> exitCode() const { return _exitCode; }
    InstanceCommand command() const { return _command; }

    // Once the application object exists, before the start-up: listens for later starts and
    // turns SIGTERM, SIGINT and every quit request into a clean stop.
    void serve(ServiceLocator& registry);

    // Before the root view is handed to the window manager: a start with --hide stays in the
    // tray.
    void prepareWindow(ServiceLocator& registry) const;

private:
    Launch() = default;

    InstanceCommand _command = InstanceCommand::start;
    std::optional<int> _exitCode;
    std::optional<InstanceAddress> _address;
    std::optional<InstanceLock> _lock;
    std::unique_ptr<CleanStop> _stop;
    std::unique_ptr<TerminationSignals> _signals;
    std::unique_ptr<InstanceServer> _server;
};

}  // namespace talvora
