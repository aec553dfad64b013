#include "gateway/tarn_client.h"

namespace tarn::gateway {

// The Kerberos login is accepted by the configuration but not built into this version yet.
Status TarnClient::loginKerberos() {
    return makeError("вход через Kerberos в этой версии недоступен");
}

}  // namespace tarn::gateway
