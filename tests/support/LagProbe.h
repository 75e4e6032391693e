#pragma once
// A probe of the event loop for the multi-process tests: with
// BRIMHOLT_LAG_PROBE=MS in the environment, a copy that does not come back
// to its event loop for MS milliseconds (1000 when the value is not a
// number) writes to its standard error, while it is held, where its GUI
// thread is (a stack every half of MS), and when it is free again how long
// the hold lasted; with BRIMHOLT_LAG_LOG=FOLDER as well, to a file of its
// own there instead. Without BRIMHOLT_LAG_PROBE it does nothing.
void startLagProbe(const char* who);
