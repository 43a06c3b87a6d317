/*
 * Passes the command line to parseArguments, then prints the help, reports a usage error or runs
 * the stamp, and returns the matching exit status.
 */
#include "tools/orvane-stamp/StampRun.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto command = orvane::stamptool::parseArguments(arguments);
    if (command.help) {
        std::cout << orvane::stamptool::usage();
        return orvane::stamptool::succeeded;
    }
    if (!command.options) {
        std::cerr << "orvane-stamp: " << command.error << "\n\n" << orvane::stamptool::usage();
        return orvane::stamptool::badSetup;
    }
    // The progress bar is drawn only when standard error is a terminal.
    return orvane::stamptool::run(*command.options, std::cout, std::cerr, isatty(STDERR_FILENO));
}
