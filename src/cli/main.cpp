#include <cstdio>
#include <new>

#include "cli/driver.h"

// Memory that runs out anywhere in the run ends it like any other failure: a message and
// status 1, not an abort.
int main(int argc, char** argv) {
    try {
        return tarn::cli::runMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // A fixed text, written without allocating: there is no memory left to format one.
        std::fputs("не хватило памяти\n", stderr);
        return 1;
    }
}
