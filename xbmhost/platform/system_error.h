// A failed system call's answer, kept as a value from the call to the message.
#pragma once

#include <string>

struct SystemError {
    int number = 0;          // errno's value; 0: the call succeeded
    unsigned long native = 0; // Windows: the code of a call that answers in its own codes
};

inline bool failed(const SystemError& e) {
    return e.number != 0 || e.native != 0;
}

// errno's value as an error; EIO when a call failed without saying why.
SystemError errnoError(int number);
// errno as the last call left it.
SystemError lastErrnoError();

// The words of a native code (Windows' FormatMessage; unused elsewhere).
std::string nativeReason(unsigned long code);
// The system's words for the error ("it is a folder" for a folder where a
// file was wanted, as the rest of the host says it); safe on any thread.
std::string systemReason(const SystemError& e);
// "cannot WHAT (REASON)", and with "TARGET: " before it, the line a failed
// file operation gives.
std::string cannotReason(const std::string& what, const SystemError& e);
std::string cannotMessage(const std::string& target, const std::string& what,
                          const SystemError& e);
