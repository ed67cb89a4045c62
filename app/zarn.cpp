/*
 * Process entry point: passes the arguments to bv::entry and returns its result.
 */
#include "app/main_routine.hpp"

int main(int argc, char** argv) {
    return bv::entry(argc, argv);
}
