// SPDX-License-Identifier: Apache-2.0
#include "auth/kdc_errors.h"

#include <krb5/krb5.h>

#include <array>

namespace tarn::auth {
namespace {

// Turns Kerberos error numbers into readable text and maps library error codes back to protocol
// numbers. kdcErrorText looks a number up in a constant table, then appends the KDC's own text
// once printable has cleaned it. protocolErrorNumber works the other way round from the library:
// it yields the number that can then be handed to kdcErrorText, or nothing when the code lies
// outside the protocol's range. Neither function keeps state between calls, so they can be called
// in any order.
struct KdcError {
    uint32_t code;
    std::string_view name;
    std::string_view description;
};

// Rows are found by their code, not by their position, because the numbers have gaps: 30 is
// absent, so code 31 sits at index 30. The array size is deduced from the rows, so adding one
// needs no count changed. Codes must stay unique, since the lookup would let a later duplicate
// win.
constexpr std::array kKdcErrors = {
    KdcError{0, "KDC_ERR_NONE", "No error"},
    KdcError{1, "KDC_ERR_NAME_EXP", "Client's entry in database has expired"},
    KdcError{2, "KDC_ERR_SERVICE_EXP", "Server's entry in database has expired"},
    KdcError{3, "KDC_ERR_BAD_PVNO", "Requested protocol version number not supported"},
    KdcError{4, "KDC_ERR_C_OLD_MAST_KVNO", "Client's key encrypted in old master key"},
    KdcError{5, "KDC_ERR_S_OLD_MAST_KVNO", "Server's key encrypted in old master key"},
    KdcError{6, "KDC_ERR_C_PRINCIPAL_UNKNOWN", "Client not found in Kerberos database"},
    KdcError{7, "KDC_ERR_S_PRINCIPAL_UNKNOWN", "Server not found in Kerberos database"},
    KdcError{8, "KDC_ERR_PRINCIPAL_NOT_UNIQUE", "Multiple principal entries in database"},
    KdcError{9, "KDC_ERR_NULL_KEY", "The client or server has a null key"},
    KdcError{10, "KDC_ERR_CANNOT_POSTDATE", "Ticket not eligible for postdating"},
    KdcError{11, "KDC_ERR_NEVER_VALID", "Requested starttime is later than end time"},
    KdcError{12, "KDC_ERR_POLICY", "KDC policy rejects request"},
    KdcError{13, "KDC_ERR_BADOPTION", "KDC cannot accommodate requested option"},
    KdcError{14, "KDC_ERR_ETYPE_NOSUPP", "KDC has no support for encryption type"},
    KdcError{15, "KDC_ERR_SUMTYPE_NOSUPP", "KDC has no support for checksum type"},
    KdcError{16, "KDC_ERR_PADATA_TYPE_NOSUPP", "KDC has no support for padata type"},
    KdcError{17, "KDC_ERR_TRTYPE_NOSUPP", "KDC has no support for transited type"},
    KdcError{18, "KDC_ERR_CLIENT_REVOKED", "Clients credentials have been revoked"},
    KdcError{19, "KDC_ERR_SERVICE_REVOKED", "Credentials for server have been revoked"},
    KdcError{20, "KDC_ERR_TGT_REVOKED", "TGT has been revoked"},
    KdcError{21, "KDC_ERR_CLIENT_NOTYET", "Client not yet valid; try again later"},
    KdcError{22, "KDC_ERR_SERVICE_NOTYET", "Server not yet valid; try again later"},
    KdcError{23, "KDC_ERR_KEY_EXPIRED", "Password has expired; change password to reset"},
    KdcError{24, "KDC_ERR_PREAUTH_FAILED", "Pre-authentication information was invalid"},
    KdcError{25, "KDC_ERR_PREAUTH_REQUIRED", "Additional pre-authentication required"},
    KdcError{26, "KDC_ERR_SERVER_NOMATCH", "Requested server and ticket don't match"},
    KdcError{27, "KDC_ERR_MUST_USE_USER2USER", "Server principal valid for user2user only"},
    KdcError{28, "KDC_ERR_PATH_NOT_ACCEPTED", "KDC Policy rejects transited path"},
    KdcError{29, "KDC_ERR_SVC_UNAVAILABLE", "A service is not available"},
    KdcError{31, "KRB_AP_ERR_BAD_INTEGRITY", "Integrity check on decrypted field failed"},
    KdcError{32, "KRB_AP_ERR_TKT_EXPIRED", "Ticket expired"},
    KdcError{33, "KRB_AP_ERR_TKT_NYV", "Ticket not yet valid"},
    KdcError{34, "KRB_AP_ERR_REPEAT", "Request is a replay"},
    KdcError{35, "KRB_AP_ERR_NOT_US", "The ticket isn't for us"},
    KdcError{36, "KRB_AP_ERR_BADMATCH", "Ticket and authenticator don't match"},
    KdcError{37, "KRB_AP_ERR_SKEW", "Clock skew too great"},
    KdcError{38, "KRB_AP_ERR_BADADDR", "Incorrect net address"},
    KdcError{39, "KRB_AP_ERR_BADVERSION", "Protocol version mismatch"},
    KdcError{40, "KRB_AP_ERR_MSG_TYPE", "Invalid msg type"},
    KdcError{41, "KRB_AP_ERR_MODIFIED", "Message stream modified"},
    KdcError{42, "KRB_AP_ERR_BADORDER", "Message out of order"},
    KdcError{44, "KRB_AP_ERR_BADKEYVER", "Specified version of key is not available"},
    KdcError{45, "KRB_AP_ERR_NOKEY", "Service key not available"},
    KdcError{46, "KRB_AP_ERR_MUT_FAIL", "Mutual authentication failed"},
    KdcError{47, "KRB_AP_ERR_BADDIRECTION", "Incorrect message direction"},
    KdcError{48, "KRB_AP_ERR_METHOD", "Alternative authentication method required"},
    KdcError{49, "KRB_AP_ERR_BADSEQ", "Incorrect sequence number in message"},
    KdcError{50, "KRB_AP_ERR_INAPP_CKSUM", "Inappropriate type of checksum in message"},
    KdcError{51, "KRB_AP_PATH_NOT_ACCEPTED", "Policy rejects transited path"},
    KdcError{52, "KRB_ERR_RESPONSE_TOO_BIG", "Response too big for UDP; retry with TCP"},
    KdcError{60, "KRB_ERR_GENERIC", "Generic error (description in e-text)"},
    KdcError{61, "KRB_ERR_FIELD_TOOLONG", "Field is too long for this implementation"},
    KdcError{62, "KDC_ERROR_CLIENT_NOT_TRUSTED", "Reserved for PKINIT"},
    KdcError{63, "KDC_ERROR_KDC_NOT_TRUSTED", "Reserved for PKINIT"},
    KdcError{64, "KDC_ERROR_INVALID_SIG", "Reserved for PKINIT"},
    KdcError{65, "KDC_ERR_KEY_TOO_WEAK", "Reserved for PKINIT"},
    KdcError{66, "KDC_ERR_CERTIFICATE_MISMATCH", "Reserved for PKINIT"},
    KdcError{67, "KRB_AP_ERR_NO_TGT", "No TGT available to validate USER-TO-USER"},
    KdcError{68, "KDC_ERR_WRONG_REALM", "Reserved for future use"},
    KdcError{69, "KRB_AP_ERR_USER_TO_USER_REQUIRED", "Ticket must be for USER-TO-USER"},
    KdcError{70, "KDC_ERR_CANT_VERIFY_CERTIFICATE", "Reserved for PKINIT"},
    KdcError{71, "KDC_ERR_INVALID_CERTIFICATE", "Reserved for PKINIT"},
    KdcError{72, "KDC_ERR_REVOKED_CERTIFICATE", "Reserved for PKINIT"},
    KdcError{73, "KDC_ERR_REVOCATION_STATUS_UNKNOWN", "Reserved for PKINIT"},
    KdcError{74, "KDC_ERR_REVOCATION_STATUS_UNAVAILABLE", "Reserved for PKINIT"},
    KdcError{75, "KDC_ERR_CLIENT_NAME_MISMATCH", "Reserved for PKINIT"},
    KdcError{76, "KDC_ERR_KDC_NAME_MISMATCH", "Reserved for PKINIT"},
};

// The protocol's error numbers that the library maps into its own code table.
constexpr uint32_t kMaxProtocolError = 127;

// The KDC's e-text is outside input: control characters are shown as "?", and the NUL that
// some KDCs end it with is dropped.
std::string printable(std::string_view text) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::string shown(text);
    // Without the cast, a byte such as 0xC3 would be negative where char is signed, compare below
    // 0x20 and turn into "?". With it, bytes from 0x80 up pass unchanged, so UTF-8 text survives.
    // A NUL inside the text is still replaced: "a", NUL, "b", NUL becomes "a?b".
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

}  // namespace

// Builds the line in three parts: the number, the table's name and description, and the cleaned
// e-text. Code 37 with the e-text "late" gives "KRB Error: (37) KRB_AP_ERR_SKEW Clock skew too
// great - late".
std::string kdcErrorText(uint32_t code, std::string_view eText) {
    std::string text = "KRB Error: (" + std::to_string(code) + ") ";
    // Null means that no row matched; otherwise it points into the constant table, so nothing has
    // to be freed.
    const KdcError* known = nullptr;
    for (const KdcError& entry : kKdcErrors)
        if (entry.code == code) known = &entry;
    if (known != nullptr) {
        text += std::string(known->name) + " " + std::string(known->description);
    } else {
        // Reached for the gaps in the table, such as 30 or 43, and for numbers above 76. The
        // number itself is already in the text, so it is not lost.
        text += "UNKNOWN_CODE Error code not defined in RFC 4120";
    }
    // Cleaning comes before the emptiness test, so an e-text made only of NULs adds no dangling "
    // - ".
    const std::string shown = printable(eText);
    if (!shown.empty()) text += " - " + shown;
    return text;
}

// Protocol errors sit at the start of the library's krb5 table, so subtracting the table's base
// recovers the number: base + 24 gives 24. The base is a large negative value, which puts 0 and
// errno values far above the accepted range.
std::optional<uint32_t> protocolErrorNumber(long libraryCode) {
    const long number = libraryCode - ERROR_TABLE_BASE_krb5;
    // The range is tested while the value is still signed, because a negative difference would
    // wrap to a large unsigned number. Library conditions later in the same table, such as
    // KRB5_KDC_UNREACH, exceed 127 and give nullopt.
    if (number < 0 || number > static_cast<long>(kMaxProtocolError)) return std::nullopt;
    return static_cast<uint32_t>(number);
}

}  // namespace tarn::auth
