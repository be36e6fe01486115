// Runs one analyzer simulator until it is killed, for manual runs of the
// application:  RK720N_PORTS=$(rk720sim ...)  (the path is the first line).
#include "rk720sim/simulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Prints the option summary to stderr. It is called for --help, for an unknown option, and when an
// option's value is missing.
void usage() {
    std::cerr << "usage: rk720sim [--model 7321-4|7323-4|7340-3] [--firmware TEXT]\n"
                 "                [--baud 4800|9600|19200|38400|115200|0] [--pace]\n"
                 "                [--noise DBM] [--carrier MHZ:DBM]... [--link PATH] [--loss N]\n"
                 "                [--verbose]\n"
                 "Prints the device path of the analyzer's port, then serves it until killed.\n"
                 "--link makes PATH a symbolic link to the port (as a udev rule names an\n"
                 "adapter) and prints it in place of the pty's own name.\n"
                 "--baud 0 accepts any line rate; --carrier replaces the default carriers;\n"
                 "--loss N loses one byte in N on the line, either way.\n";
}

}  // namespace

// Parses the options into a Config, blocks the stop signals, then starts the simulator and prints
// its device path. It then waits for one stop signal and stops the simulator. Exit codes are 2 for
// a bad option or value, 1 when start fails, and 0 after --help or a stop signal.
int main(int argc, char** argv) {
    rk720sim::Config config;
    bool verbose = false;
    bool carriersGiven = false;
    int lossOneIn = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value and advances i past it, so the loop does
        // not read the value again as an option. If the option is the last argument, it prints
        // usage and exits with 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // std::stoi and std::stod throw on text that does not start with a number or is out of
        // range. The catch below turns that into a "bad value" message naming the option.
        try {
            if (a == "--model") config.model = value();
            else if (a == "--firmware") config.firmware = value();
            else if (a == "--baud") config.baud = std::stoi(value());
            else if (a == "--pace") config.pace = true;
            else if (a == "--noise") config.noiseFloorDbm = std::stod(value());
            else if (a == "--carrier") {
                // Splits at the first colon: the text before it and the text after it are each
                // read as a number, so "100.5:-20" gives 100.5 and -20.
                const std::string v = value();
                const auto colon = v.find(':');
                if (colon == std::string::npos) throw std::invalid_argument(v);
                // The first --carrier drops the default carriers and later ones add to the list,
                // so repeating the option builds a whole new set.
                if (!carriersGiven) config.carriers.clear();
                carriersGiven = true;
                config.carriers.push_back({std::stod(v.substr(0, colon)), std::stod(v.substr(colon + 1))});
            } else if (a == "--link") config.linkPath = value();
            else if (a == "--loss") lossOneIn = std::stoi(value());
            else if (a == "--verbose") verbose = true;
            else if (a == "--help" || a == "-h") {
                usage();
                return 0;
            } else {
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "rk720sim: bad value for " << a << "\n";
            return 2;
        }
    }

    // Block the stop signals before the worker starts so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // The Simulator's worker thread inherits this mask when it is created below. So none of these
    // signals can reach it with its default action and end the process before stop() runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    rk720sim::Simulator sim(config);
    if (verbose)
        sim.setCommandObserver([](const std::string& cmd) { std::cerr << "<< " << cmd << "\n"; });
    std::string error;
    if (!sim.start(&error)) {
        std::cerr << "rk720sim: " << error << "\n";
        return 1;
    }
    // Set after start. With 0 the line loses nothing.
    sim.setLineLoss(lossOneIn);
    // std::endl flushes, so a reader of the pipe gets the path while the process keeps running.
    std::cout << sim.devicePath() << std::endl;

    int sig = 0;
    // Returns on the first of SIGINT, SIGTERM or SIGHUP. stop() then joins the worker, closes the
    // pty and removes any --link symlink.
    sigwait(&stopSignals, &sig);
    sim.stop();
    return 0;
}
