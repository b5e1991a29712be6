/*
 * Passes the command line and stderr to Run and returns its result.
 */
#include <cstdio>

#include "tools/qvdec/Run.h"

int main(int argc, char** argv) { return qvdec::Run(argc, argv, stderr); }
