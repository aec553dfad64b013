#include "gateway/tarn_client.h"

namespace tarn::gateway {

// The domain logins are accepted by the configuration but not built into this version yet.
Status TarnClient::loginNtlm() { return makeError("вход через NTLM в этой версии недоступен"); }

}  // namespace tarn::gateway
