#include <vector>

#include "json/json.h"

namespace tarn::json {

void keepUntilExit(Value&& value) {
    // Never destroyed: a static vector of its own would give the trees back at exit after all.
    static auto* const kept = new std::vector<Value>;
    kept->push_back(std::move(value));
}

}  // namespace tarn::json
