#include "http/message.h"

#include "common/ascii_case.h"

namespace tarn::http {

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& h : list_)
        if (equalsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

std::vector<std::string> Headers::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& h : list_)
        if (equalsIgnoreCase(h.name, name)) out.push_back(h.value);
    return out;
}

void Headers::set(std::string_view name, std::string_view value) {
    remove(name);
    add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
    list_.push_back({std::string(name), std::string(value)});
}

void Headers::remove(std::string_view name) {
    std::erase_if(list_, [&](const Header& h) { return equalsIgnoreCase(h.name, name); });
}

bool Headers::has(std::string_view name) const { return get(name).has_value(); }

}  // namespace tarn::http
