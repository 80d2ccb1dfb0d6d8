#ifndef GALVORANCE_CRASHREPORT_H
#define GALVORANCE_CRASHREPORT_H

// What a crash leaves for the launcher's developers: on a fatal signal one
// line on standard error and in the log (standard output), naming the
// program's build ID and the stack's addresses in the program, which its
// debug file maps to lines; then the signal's default action, so that a core
// file is still made. src/unix/ holds it for Linux; elsewhere it does nothing
// (src/generic/).
void ReportCrashes();

#endif // GALVORANCE_CRASHREPORT_H
