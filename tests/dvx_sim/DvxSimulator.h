// Starts the python3 DVX device simulator as a child process and talks to it through its control lines.
#pragma once

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef DVX_SIM_SCRIPT
#error "DVX_SIM_SCRIPT must name the simulator script"
#endif

namespace dvxsim {

class Simulator {
public:
    // `arguments` go to the script (for example "--baud", "115200"). The simulator serves on a new
    // pseudo-terminal whose port path is `port` unless "--tty PATH" is given.
    explicit Simulator(const std::vector<std::string>& arguments = {}) {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid = ::fork();
        if (pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::vector<std::string> args{"/usr/bin/python3", DVX_SIM_SCRIPT};
            args.insert(args.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = ::fdopen(toChild[1], "w");
        out = ::fdopen(fromChild[0], "r");
        const std::string first = line();
        if (first.rfind("PTY ", 0) != 0) {
            throw std::runtime_error("simulator did not start: " + first);
        }
        port = first.substr(4);
    }

    ~Simulator() {
        if (in != nullptr) {
            std::fputs("quit\n", in);
            std::fclose(in);
        }
        int status = 0;
        for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
            ::usleep(10000);
        }
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (out != nullptr) {
            std::fclose(out);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Sends one control line and returns the simulator's answer ("ok", "ok ...", "error").
    std::string control(const std::string& command) {
        std::fputs((command + "\n").c_str(), in);
        std::fflush(in);
        return line();
    }

    std::string port;

private:
    std::string line() {
        std::string text;
        int c;
        while ((c = std::fgetc(out)) != EOF && c != '\n') {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    pid_t pid = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;
};

} // namespace dvxsim
