// SPDX-License-Identifier: Apache-2.0
#include "auth/kerberos_client.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "auth/kdc_errors.h"
#include "auth/spnego_token.h"

namespace tarn::auth {
namespace {

// Gets Kerberos tickets for HTTP services with keytab keys and packs them into negotiation tokens.
// create builds the context, the in-memory keytab and cache and the client principal, then loads
// the keys; it does not contact a KDC. token drives the rest: it logs in if needed, fetches a
// service ticket, builds an AP-REQ from it and wraps that. The steps share one library context and
// one cache, which login fills and serviceTicket reads, so a login has to come first. Nothing here
// locks that state, so calls on one client must not overlap.
constexpr krb5_cksumtype kGssChecksumType = 0x8003;
// Confidentiality and integrity only: no mutual authentication, no delegation.
constexpr uint32_t kContextFlags = 16 | 32;

// Fills `data` with a malloc'd copy, the way the library frees it.
bool copyData(krb5_data& data, std::string_view bytes) {
    data.magic = KV5M_DATA;
    data.length = static_cast<unsigned int>(bytes.size());
    // malloc(0) may return null, which would look like a lack of memory, so empty input still asks
    // for one byte while its length stays 0.
    data.data = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (data.data == nullptr) return false;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(data.data, bytes.data(), bytes.size());
    return true;
}

// MEMORY names are shared by the whole process, so two clients with the same cache name would
// overwrite each other's tickets. The atomic counter serves both kinds: the first client gets
// "keytab-0" and "ccache-1" as its endings.
std::string memoryName(std::string_view kind) {
    static std::atomic<unsigned> next{0};
    return "MEMORY:tarn-block-" + std::string(kind) + "-" + std::to_string(next++);
}

// The form of the login failures: the kind of the innermost failure up front, then the
// failure itself.
Error structured(std::string_view kind, std::string_view text) {
    // The kind appears twice, as in "[Root cause: KDC_Error] KDC_Error: " followed by the text.
    return Error{"[Root cause: " + std::string(kind) + "] " + std::string(kind) + ": " +
                 std::string(text)};
}

// Picks out the library codes that mean no KDC could be located or reached, which loginError
// reports as a networking failure.
bool isUnreachable(krb5_error_code code) {
    return code == KRB5_KDC_UNREACH || code == KRB5_REALM_UNKNOWN ||
           code == KRB5_REALM_CANT_RESOLVE;
}

}  // namespace

// Each library object goes into its handle as soon as it exists, so a return at any step frees
// what was built so far along with the client.
Result<std::unique_ptr<KerberosClient>> KerberosClient::create(const PrincipalParts& principal,
                                                               const Keytab& keytab,
                                                               const Krb5Config& config) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<KerberosClient> client(new KerberosClient());
    client->config_ = config;
    client->realm_ = principal.realm;
    krb5_context context = nullptr;
    // A secure context ignores the environment: no trace file, no other configuration.
    krb5_error_code code =
        krb5_init_context_profile(config.profile(), KRB5_INIT_CONTEXT_SECURE, &context);
    // Stored before the code is checked, because libraryMessage reads the context from the member.
    client->context_.reset(context);
    if (code != 0) return makeError(client->libraryMessage(code));

    krb5_keytab memoryKeytab = nullptr;
    code = krb5_kt_resolve(context, memoryName("keytab").c_str(), &memoryKeytab);
    if (code != 0) return makeError(client->libraryMessage(code));
    client->keytab_ = KeytabHandle(memoryKeytab, {context});

    krb5_ccache cache = nullptr;
    code = krb5_cc_resolve(context, memoryName("ccache").c_str(), &cache);
    if (code != 0) return makeError(client->libraryMessage(code));
    client->cache_ = CacheHandle(cache, {context});

    auto name =
        client->principal(principal.realm, nameComponents(principal.name), KRB5_NT_PRINCIPAL);
    if (!name) return std::unexpected(name.error());
    client->client_ = std::move(*name);

    // Comes last because adding keys needs both the context and the open keytab. An empty keytab
    // passes here and is turned down by login.
    if (auto added = client->addKeys(keytab); !added) return std::unexpected(added.error());
    return client;
}

Result<PrincipalHandle> KerberosClient::principal(const std::string& realm,
                                                  const std::vector<std::string>& components,
                                                  krb5_int32 nameType) const {
    // Built field by field, so no character of a name is ever parsed as a separator.
    auto* raw = static_cast<krb5_principal_data*>(std::calloc(1, sizeof(krb5_principal_data)));
    if (raw == nullptr) return makeError("out of memory");
    // Ownership is taken before any field is filled, so the early returns below free a half-built
    // principal. The zeroed memory from calloc makes that possible: unset pointers are null and
    // the length is 0.
    PrincipalHandle built(raw, {context_.get()});
    raw->magic = KV5M_PRINCIPAL;
    raw->type = nameType;
    if (!copyData(raw->realm, realm)) return makeError("out of memory");
    // Skipped for an empty list, since calloc with a count of 0 may return null and be mistaken
    // for a lack of memory.
    if (!components.empty()) {
        raw->data = static_cast<krb5_data*>(std::calloc(components.size(), sizeof(krb5_data)));
        if (raw->data == nullptr) return makeError("out of memory");
    }
    // The length grows only after a component has been copied, so it counts just the finished ones
    // and cleanup stays within them. For "HTTP" and a host, they land at index 0 and 1 and the
    // length ends at 2.
    for (const std::string& component : components) {
        if (!copyData(raw->data[raw->length], component)) return makeError("out of memory");
        ++raw->length;
    }
    return built;
}

Status KerberosClient::addKeys(const Keytab& keytab) {
    for (const KeytabEntry& source : keytab.entries) {
        // Name types are signed in the library but stored unsigned in the keytab entry; the cast
        // turns 0xFFFFFF80 back into -128.
        auto name =
            principal(source.realm, source.components, static_cast<krb5_int32>(source.nameType));
        if (!name) return std::unexpected(name.error());
        // The entry only borrows: the principal belongs to `name` and the key bytes to `source`.
        // It must therefore not be released with the library's own entry cleanup, which would free
        // both a second time.
        krb5_keytab_entry entry{};
        entry.magic = KV5M_KEYTAB_ENTRY;
        entry.principal = name->get();
        entry.timestamp = static_cast<krb5_timestamp>(source.timestamp);
        entry.vno = source.kvno;
        entry.key.magic = KV5M_KEYBLOCK;
        entry.key.enctype = source.enctype;
        entry.key.length = static_cast<unsigned int>(source.key.size());
        // The library copies the key; it never writes through this pointer.
        entry.key.contents = const_cast<krb5_octet*>(source.key.data());
        if (krb5_error_code code = krb5_kt_add_entry(context_.get(), keytab_.get(), &entry))
            return makeError(libraryMessage(code));
    }
    // Set only once every entry is in, so a failure part way leaves it at 0.
    keyCount_ = keytab.entries.size();
    return {};
}

// The library keeps detailed text for the latest failure in the context, so call this before
// another library call can replace it. The text is copied because the message is freed before
// returning.
std::string KerberosClient::libraryMessage(krb5_error_code code) const {
    const char* message = krb5_get_error_message(context_.get(), code);
    std::string text = message != nullptr ? message : "Kerberos error " + std::to_string(code);
    krb5_free_error_message(context_.get(), message);
    return text;
}

// Runs the exchange with the keytab's keys, then puts the resulting ticket into the cache for
// serviceTicket to use.
Status KerberosClient::login() {
    if (keyCount_ == 0)
        return makeError("client has neither a keytab nor a password set and no session");
    krb5_context context = context_.get();
    krb5_init_creds_context raw = nullptr;
    // The null prompter means nobody is asked for a password, the start time 0 means a ticket
    // valid from now, and null options leave the library's defaults.
    krb5_error_code code =
        krb5_init_creds_init(context, client_.get(), nullptr, nullptr, 0, nullptr, &raw);
    if (code != 0) return std::unexpected(loginError(code, nullptr));
    InitCredsHandle request(raw, {context});
    code = krb5_init_creds_set_keytab(context, raw, keytab_.get());
    // Drives the whole exchange, including the further round when the KDC first answers that
    // pre-authentication is required.
    if (code == 0) code = krb5_init_creds_get(context, raw);
    if (code != 0) return std::unexpected(loginError(code, raw));

    // Zeroed so that releasing its contents below is valid even when fetching the credentials
    // fails.
    krb5_creds creds{};
    code = krb5_init_creds_get_creds(context, raw, &creds);
    // Initializing empties the cache, service tickets included, and records its owner, which
    // serviceTicket reads back. It has to precede the store, or the new ticket would be wiped.
    if (code == 0) code = krb5_cc_initialize(context, cache_.get(), creds.client);
    if (code == 0) code = krb5_cc_store_cred(context, cache_.get(), &creds);
    ticketEnd_ = creds.times.endtime;
    krb5_free_cred_contents(context, &creds);
    if (code != 0) return std::unexpected(loginError(code, nullptr));
    loggedIn_ = true;
    return {};
}

// Tries the causes from most to least specific: the KDC's own error, then an unreachable KDC, then
// anything else. `request` is null when there is no exchange to ask for a reply.
Error KerberosClient::loginError(krb5_error_code code, krb5_init_creds_context request) {
    // Without the KDC's last reply the library's code alone tells the cause, so a failure to
    // fetch that reply is not a failure of its own.
    krb5_error* reply = nullptr;
    if (request != nullptr && krb5_init_creds_get_error(context_.get(), request, &reply) != 0)
        reply = nullptr;
    // Frees the reply on every return path; the e-text view below points into it and is valid only
    // while this handle lives.
    ErrorHandle kdcReply(reply, {context_.get()});
    // The last error the KDC sent is the cause only when it is the one that ended the exchange.
    if (reply != nullptr && protocolErrorNumber(code) == reply->error) {
        std::string_view eText(reply->text.data, reply->text.length);
        return structured("KDC_Error", "AS Exchange Error: kerberos error response from KDC: " +
                                           kdcErrorText(reply->error, eText));
    }
    if (isUnreachable(code)) {
        return structured("Networking_Error", "AS Exchange Error: failed sending AS_REQ to KDC: " +
                                                  libraryMessage(code));
    }
    return structured("KRBMessage_Handling_Error", "AS Exchange Error: " + libraryMessage(code));
}

// Uses the library's clock, which includes any offset to the KDC's time held in the context. The
// comparison is strict: with an end time of 1000, a ticket is reused at 999 and replaced at 1000.
Status KerberosClient::loginWhenExpired() {
    krb5_timestamp now = 0;
    if (krb5_error_code code = krb5_timeofday(context_.get(), &now))
        return makeError(libraryMessage(code));
    // Kerberos times are unsigned seconds since the epoch.
    if (loggedIn_ && static_cast<uint32_t>(now) < static_cast<uint32_t>(ticketEnd_)) return {};
    return login();
}

Result<CredsHandle> KerberosClient::serviceTicket(const std::string& serviceHost) {
    krb5_context context = context_.get();
    // For "web.corp.example" the lookups are that name, ".corp.example" and ".example"; if none
    // matches, the client's own realm is used.
    auto realm = config_.hostRealm(serviceHost, realm_);
    if (!realm) return std::unexpected(realm.error());
    auto server = principal(*realm, {"HTTP", serviceHost}, KRB5_NT_PRINCIPAL);
    if (!server) return std::unexpected(server.error());

    krb5_principal cached = nullptr;
    krb5_error_code code = krb5_cc_get_principal(context, cache_.get(), &cached);
    if (code != 0) return makeError(libraryMessage(code));
    // Owns the principal that `wanted` borrows below, so it must outlive the request for
    // credentials.
    PrincipalHandle owner(cached, {context});

    krb5_creds wanted{};
    wanted.client = cached;
    wanted.server = server->get();
    krb5_creds* found = nullptr;
    // Takes a still valid ticket from the cache, or gets one by a TGS exchange and caches it.
    code = krb5_get_credentials(context, 0, cache_.get(), &wanted, &found);
    if (code != 0) {
        const std::string spn = "HTTP/" + serviceHost;
        // Only codes in the protocol's range count as a KDC answer, and no e-text is available
        // here. Unlike in loginError, an unreachable KDC gets no kind of its own and falls to the
        // general case.
        if (auto number = protocolErrorNumber(code)) {
            return std::unexpected(structured(
                "KDC_Error",
                "TGS Exchange Error: kerberos error response from KDC when requesting for " + spn +
                    ": " + kdcErrorText(*number)));
        }
        return std::unexpected(
            structured("KRBMessage_Handling_Error",
                       "TGS Exchange Error: requesting for " + spn + ": " + libraryMessage(code)));
    }
    return CredsHandle(found, {context});
}

// Builds the AP-REQ for a ticket with a fresh authentication context, so no state carries over
// from one request to the next.
Result<std::string> KerberosClient::apRequest(const krb5_creds& ticket) {
    krb5_context context = context_.get();
    krb5_auth_context raw = nullptr;
    krb5_error_code code = krb5_auth_con_init(context, &raw);
    if (code != 0) return makeError(libraryMessage(code));
    AuthContextHandle auth(raw, {context});
    // With this checksum type the library puts the given bytes into the authenticator as they
    // are, which is how the GSS-API mechanism carries its bindings and flags.
    code = krb5_auth_con_set_req_cksumtype(context, raw, kGssChecksumType);
    if (code != 0) return makeError(libraryMessage(code));

    std::string checksum = gssChecksum(kContextFlags);
    // Borrows the bytes of `checksum`, which must stay alive and unchanged until the request is
    // made.
    krb5_data in{KV5M_DATA, static_cast<unsigned int>(checksum.size()), checksum.data()};
    krb5_data out{};
    code = krb5_mk_req_extended(context, &raw, 0, &in, const_cast<krb5_creds*>(&ticket), &out);
    if (code != 0) return makeError(libraryMessage(code));
    // Copied by length because the request is binary and may contain zero bytes; the library's
    // buffer is freed right after.
    std::string request(out.data, out.length);
    krb5_free_data_contents(context, &out);
    return request;
}

// The prefix added to an error tells whether the login or a later step failed. On success the
// AP-REQ is wrapped twice, first as a Kerberos initial token and then as a NegTokenInit.
Result<std::string> KerberosClient::token(const std::string& serviceHost) {
    if (auto fresh = loginWhenExpired(); !fresh)
        return std::unexpected(wrap("could not acquire client credential: ", fresh.error()));
    auto ticket = serviceTicket(serviceHost);
    if (!ticket) return std::unexpected(wrap("could not initialize context: ", ticket.error()));
    auto request = apRequest(**ticket);
    if (!request) return std::unexpected(wrap("could not initialize context: ", request.error()));
    return negTokenInit(krb5InitialToken(*request));
}

}  // namespace tarn::auth
