/*
 * Prints a sender-list difference as text, in up to four sections: addresses that return,
 * addresses that go, then groups in the same order. writeSenderDifference settles the case of no
 * difference first, and both section writers skip empty lists, so no heading stands over nothing.
 */
#include "rulecmd/difference_report.h"

#include <string>
#include <vector>

#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

void writeAddresses(std::ostream& out, const char* title,
                    const std::vector<rule::Address>& addresses) {
    if (addresses.empty()) return;
    out << title << ": " << addresses.size() << '\n';
    for (const auto& address : addresses) {
        const auto* label = address.kind == rule::AddressKind::Email ? "e-mail" : "IP";
        // Six columns fit the longer label, "e-mail", so the addresses under both labels start in
        // the same column.
        out << "  " << padRight(label, 6) << "  " << shownText(address.text) << '\n';
    }
}

void writeGroups(std::ostream& out, const char* title, const std::vector<std::string>& groups) {
    if (groups.empty()) return;
    out << title << ": " << groups.size() << '\n';
    for (const auto& description : groups)
        out << "  " << (description.empty() ? "без описания" : shownText(description)) << '\n';
}

}  // namespace

void writeSenderDifference(std::ostream& out, const rule::SenderDifference& difference) {
    if (difference.empty()) {
        out << "список отправителей не изменится\n";
        return;
    }
    writeAddresses(out, "вернутся адреса", difference.addressesBack);
    writeAddresses(out, "уйдут адреса", difference.addressesGone);
    writeGroups(out, "вернутся группы", difference.groupsBack);
    writeGroups(out, "уйдут группы", difference.groupsGone);
}

}  // namespace tarn::rulecmd
