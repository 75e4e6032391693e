/*
 * Entry point: passes the command line to Program::run and exits with its result.
 */
#include "app/Program.h"

int main(int argc, char** argv) { return Program::run(argc, argv); }
