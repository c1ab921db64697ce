#pragma once

class StudentCommandLine;

// Answers a command line that does not open the window (help, version, session reset,
// usage error) on standard output or standard error and gives the process's exit code.
// Needs a QCoreApplication.
int answerCommandLine(const StudentCommandLine &commandLine);
