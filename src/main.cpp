/*
 * Passes the command line to run_glyphor and exits with its result.
 */
#include "cli/options.h"

int main(int argc, char **argv)
{
    return run_glyphor(argc, argv);
}
