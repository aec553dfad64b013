#include "cli/answer_output.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tarn::cli {

Status printAnswer(std::ostream& out, const json::Value& answer) {
    std::string line = json::write(answer) + "\n";
    // A notice that failed to go out before is no failure of the answer.
    out.clear();
    errno = 0;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    if (!out) {
        const int code = errno;
        return makeError(std::string("правило сохранено, но ответ шлюза не удалось вывести: ") +
                         std::strerror(code));
    }
    return {};
}

}  // namespace tarn::cli
