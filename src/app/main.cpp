/*
 * Runs the application and ends the process with its status.
 */
#include "app/run.h"

int main(int argc, char** argv) { zorva::end_process(zorva::run(argc, argv)); }
