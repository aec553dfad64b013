/*
 * Prints where a rule lists an address, then the networks that contain it, naming each place by
 * its position in the sender list.
 */
#include "rulecmd/check_report.h"

#include <string>

#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

// Positions are stored from 0 and shown from 1, so element 2 of a v3 rule reads "группа 3". Legacy
// entries are shown by number alone; a v3 group adds its description or says that it has none.
std::string placeText(const rule::Listing& listing, const rule::ListedPlace& place) {
    const auto number = std::to_string(place.element + 1);
    if (listing.layout == rule::RuleLayout::Legacy) return "запись " + number;
    const auto description =
        place.description ? "описание " + shownText(*place.description) : "без описания";
    return "группа " + number + ", " + description;
}

}  // namespace

void writeCheckReport(std::ostream& out, const rule::Listing& listing) {
    for (const auto& place : listing.places)
        out << "есть в правиле: " << placeText(listing, place) << '\n';
    // Covering networks are still printed after this line, so an address that is not listed itself
    // can be seen to fall within a listed network.
    if (!listing.listed()) out << "нет в правиле\n";
    for (const auto& cover : listing.covers)
        out << "входит в сеть " << shownText(cover.value) << ": " << placeText(listing, cover)
            << '\n';
}

}  // namespace tarn::rulecmd
