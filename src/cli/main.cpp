#include "cli/driver.h"

int main(int argc, char** argv) { return tarn::cli::runMain(argc, argv); }
