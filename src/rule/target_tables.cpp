#include "rule/target_tables.h"

namespace tarn::rule {

const std::map<std::string, std::string> v3TargetKeys = {
    {"email", "m"},
    {"ip", "i"},
};

const std::map<std::string, std::string> legacyTargetTypes = {
    {"email", "EMailMask"},
    {"ip", "CIDR"},
};

Result<std::string> lookupTarget(const std::map<std::string, std::string>& table,
                                 const std::string& targetType) {
    const auto found = table.find(targetType);
    if (found == table.end()) return makeError("неизвестный targetType: " + targetType);
    return found->second;
}

const std::string& v3KeyOf(AddressKind kind) {
    return v3TargetKeys.find(std::string(targetTypeOf(kind)))->second;
}

const std::string& legacyTypeOf(AddressKind kind) {
    return legacyTargetTypes.find(std::string(targetTypeOf(kind)))->second;
}

}  // namespace tarn::rule
