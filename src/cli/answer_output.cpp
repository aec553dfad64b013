/*
 * Prints a JSON value as one line on standard output and returns a failed write with the system's
 * reason.
 */
#include "cli/answer_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tarn::cli {

Status printAnswer(const json::Value& answer) {
    std::string line = json::write(answer) + "\n";
    std::fflush(stdout);
    clearerr(stdout);
    size_t written = std::fwrite(line.data(), 1, line.size(), stdout);
    // fwrite may only have filled the buffer, so the flush is what brings a full disk or closed
    // pipe to light.
    if (written != line.size() || std::fflush(stdout) != 0) {
        int code = errno;
        return makeError(std::string("правило сохранено, но ответ шлюза не удалось вывести: ") +
                         std::strerror(code));
    }
    return {};
}

}  // namespace tarn::cli
