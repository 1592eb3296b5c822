// Faults injected per call. Entries name a middleware call, optionally which call of it
// fails and the status it returns instead of running:
//   <call>          every call fails with -1
//   <call>@<n>      only the n-th call (counted from 1 over the process) fails
//   <call>=<code>   the call returns <code> (decimal or 0x hex) without running
// Entries come from ATSC_SIM_FAULTS (separated by commas or blanks) and from the file named
// by ATSC_SIM_FAULT_FILE (one per line, '#' comments), which is read again on every call
// so a test can arm and disarm faults while the program runs.
#pragma once

#include <cstdint>

// Counts one call of `call`; true when it must fail, with the status to return in *code.
bool sim_fault(const char* call, int32_t* code);

// Returns the armed status from the calling function when `call` must fail.
#define SIM_FAULT_RETURN(call)                               \
    do {                                                     \
        int32_t fault_code;                                  \
        if (sim_fault(call, &fault_code)) return fault_code; \
    } while (0)
