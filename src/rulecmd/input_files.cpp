// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/input_files.h"

#include <unistd.h>

#include "common/whole_file.h"

namespace tarn::rulecmd {
namespace {

// Reads a whole input, from a file or standard input, and passes it to the parser for its kind:
// readFeed for a feed, json::readWhole for a backup. Both readers go through readInput with their
// own size limit, and word an input over that limit themselves before leaving other failures to
// readFailure.
bool isStandardInput(const std::string& path) { return path.empty() || path == "-"; }

std::expected<SecretBytes, FileFailure> readInput(const std::string& path, size_t limit) {
    return isStandardInput(path) ? readDescriptor(STDIN_FILENO, limit)
                                 : readFileOrPipe(path, limit);
}

// In the form tarn-block gives a --cacert file that cannot be read.
Error readFailure(const std::string& path, const FileFailure& failure) {
    // The same test chose the source in readInput, so the message names what was really read.
    if (isStandardInput(path))
        return Error{"не удалось прочитать стандартный ввод: " + failure.reason};
    if (failure.wrongKind) {
        return Error{"не удалось прочитать --file " + path +
                     ": не обычный файл и не канал с пишущим процессом"};
    }
    return Error{"не удалось прочитать --file " + path + ": " + failure.text(path)};
}

}  // namespace

Result<Feed> readFeedInput(const std::string& path, FeedReading reading) {
    auto text = readInput(path, kMaxFeedBytes);
    if (!text && text.error().tooLarge) return std::unexpected(feedTooLarge());
    if (!text) return std::unexpected(readFailure(path, text.error()));
    // The feed holds copies of the lines it keeps, so it may outlive this buffer.
    return readFeed(text->view(), reading);
}

Result<json::Document> readBackup(const std::string& path) {
    auto text = readInput(path, kMaxBackupBytes);
    if (!text && text.error().tooLarge) {
        return makeError("резервная копия больше " + std::to_string(kMaxBackupBytes >> 20) +
                         " МиБ");
    }
    if (!text) return std::unexpected(readFailure(path, text.error()));
    // The parser gets its own copy, since the buffer ends with this function while the document is
    // returned.
    auto backup = json::readWhole(std::string(text->view()));
    if (!backup) return std::unexpected(wrap("резервная копия: ", backup.error()));
    if (!backup->root().isObject())
        return makeError("резервная копия: ожидался один JSON-объект, вывод show --json");
    return backup;
}

}  // namespace tarn::rulecmd
