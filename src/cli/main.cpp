// SPDX-License-Identifier: Apache-2.0
#include "cli/driver.h"

int main(int argc, char** argv) {
    return tarn::tool::enterProcess(argc, argv, tarn::cli::runTarnBlock);
}
