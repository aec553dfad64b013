// SPDX-License-Identifier: Apache-2.0
#include "cli/answer_output.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tarn::cli {

Status printAnswer(std::ostream& out, const json::Value& answer) {
    // A notice that failed to go out before is no failure of the answer.
    out.clear();
    errno = 0;
    // Written a step at a time: a hostile answer's escaped text can be many times its size.
    if (json::writeTo(out, answer)) out << '\n';
    out.flush();
    if (!out) {
        const int code = errno;
        return makeError(std::string("правило сохранено, но ответ шлюза не удалось вывести: ") +
                         std::strerror(code));
    }
    return {};
}

}  // namespace tarn::cli
