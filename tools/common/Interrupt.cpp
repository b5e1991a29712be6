/*
 * Records stop signals in two variables that the handler sets and the program polls.
 */
#include "tools/common/Interrupt.h"

#include <signal.h>

namespace qv {
namespace {

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_count = 0;

// Touches nothing but volatile sig_atomic_t variables, since little else is allowed in a handler.
// A later signal replaces the number of an earlier one.
void OnSignal(int signal_number) {
    g_signal = signal_number;
    g_count = g_count + 1;
}

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() { return g_signal; }

int InterruptCount() { return g_count; }

int InterruptedExitStatus(int signal_number) { return 128 + signal_number; }

void ClearInterrupt() {
    g_signal = 0;
    g_count = 0;
}

}  // namespace qv
