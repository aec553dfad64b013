// SPDX-License-Identifier: Apache-2.0
// krb5.conf checks. Input: the bytes of a krb5.conf file, loaded through a memory file so the
// reader sees a real path. A load either fails with a message or gives a configuration whose
// realm lookup answers for any host; a [realms] section that opens with a v4 setting is refused.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/krb5_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("krb5.conf", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = tarn::auth::loadKrb5Config("/proc/self/fd/" + std::to_string(fd));
    if (config) {
        if (text.starts_with("[realms]\nv4_")) __builtin_trap();
        for (const char* host : {"gw.example.com", ".example.com", "", ".", "a..b."})
            (void)config->hostRealm(host, "FALLBACK");
    } else if (config.error().message.empty()) {
        __builtin_trap();
    }
    close(fd);
    return 0;
}
