// The signal handler sees only a fixed buffer and a flag: unlink and raise are safe in a handler.
#include "stop_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

char g_path[4096];
volatile sig_atomic_t g_armed = 0;

void remove_and_stop(int signal_number) {
    if (g_armed) ::unlink(g_path);
    ::raise(signal_number);  // the handler was reset on entry: the signal now ends the process
}

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = remove_and_stop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGHUP, SIGINT, SIGTERM}) ::sigaction(s, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void remove_on_stop(const std::string& path) {
    install();
    g_armed = 0;
    if (path.size() >= sizeof g_path) return;  // no such path can be opened anyway
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    g_armed = 1;
}

void keep_on_stop() { g_armed = 0; }
